#pragma once

// A slider drawn as a filled bar ("softbar"): the track in the background colour, the value in
// the foreground colour (from the bar's origin, or from its centre when bipolar), an optional
// centre line, the border around the inner bar and the MIDI-learn overlay.

#include "jucevelmoralib/src/widgets/sliders/islider.h"

namespace Velmora::JuceVelmoraLib {

class SoftBar : public ISlider
{
public:
    SoftBar(const std::string& name, const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
            const std::vector<std::uint32_t>& paramIds)
        : ISlider(name, attributes, generator, paramIds)
    {
    }

    void UpdateAfterChildrenLoading() override;
    void Paint(juce::Graphics& graphics) override;
    juce::Rectangle<float> GetThumbBounds(float value, int thumbSize) override;
    void DrawRange(juce::Graphics& graphics, float start, float length, juce::Colour colour, juce::Colour overlay) override;
    void DrawThumb(juce::Graphics& graphics, float value, juce::Colour colour, juce::Colour overlay) override;
    void RepaintBetween(float a, float b) override;
    void ReadViewAttributes(const XmlNode* node, UIBuilderContext& context) override;

    // The one-pixel line of the value across the inner bar (the bar's thumb).
    juce::Rectangle<float> GetValueRectangle(float value);
    juce::Rectangle<float> GetInnerRectangle() const;

    float mInnerWidth = 1.0f;  // a fraction of the width once the children are loaded
    float mInnerHeight = 1.0f; // a fraction of the height likewise
    bool mIsBipolar = false;
    bool mIsFullPosition = true;
    juce::Colour mCenterColour{0x00FFFFFFu};
};

} // namespace Velmora::JuceVelmoraLib
