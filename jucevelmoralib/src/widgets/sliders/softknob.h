#pragma once

// A slider drawn as a ring knob ("softknob"): the ring from -angle to +angle (12 o'clock is 0,
// clockwise positive) in the background colour and the value arc in the foreground colour, from
// the start of the sweep or, when bipolar, from 12 o'clock.

#include "jucevelmoralib/src/widgets/sliders/islider.h"

namespace Velmora::JuceVelmoraLib {

class SoftKnob : public ISlider
{
public:
    SoftKnob(const std::string& name, const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
             const std::vector<std::uint32_t>& paramIds)
        : ISlider(name, attributes, generator, paramIds)
    {
    }

    void Paint(juce::Graphics& graphics) override;
    juce::Rectangle<float> GetThumbBounds(float value, int thumbSize) override;
    void DrawRange(juce::Graphics& graphics, float start, float length, juce::Colour colour, juce::Colour overlay) override;
    void DrawThumb(juce::Graphics& graphics, float value, juce::Colour colour, juce::Colour overlay) override;
    void RepaintBetween(float a, float b) override;
    void DrawThumbAt(juce::Graphics& graphics, float low, float high, float value, juce::Colour colour,
                     juce::Colour overlay) override;
    void ReadViewAttributes(const XmlNode* node, UIBuilderContext& context) override;

    // Fills the band from radius rho * (outer - thickness) to rho * outer over the normalized
    // range [start, start + length]; with value-wrap the part past an end comes in at the other.
    void DrawArc(juce::Graphics& graphics, float start, float length, juce::Colour colour, float outer, float thickness);
    // The pointer triangle and its transform for the value.
    juce::Path GetPointerPath(float value, juce::AffineTransform& transform);
    // min(H div 2, W div 2) - 2.
    float GetRadius() const { return static_cast<float>(std::min(getHeight() / 2, getWidth() / 2) - 2); }
    bool IsFullCircle() const;

    float mAngle = 2.6703539f; // half the sweep, radians
    float mRingThickness = 0.4f;
    float mInnerRingThickness = 0.133f;
    bool mIsBipolar = false;

private:
    void DrawArcOnce(juce::Graphics& graphics, float start, float length, juce::Colour colour, float outer,
                     float thickness, int depth);
};

} // namespace Velmora::JuceVelmoraLib
