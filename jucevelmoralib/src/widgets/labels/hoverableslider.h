#pragma once

// An image-strip knob that swaps to a second, larger strip ("hover-image") while the pointer is
// over it, drawing the normal strip centred at its size relative to the hover one; it hit-tests
// against a circle ("hit-radius") and the normal image's alpha.

#include "jucevelmoralib/src/widgets/sliders/slider.h"

namespace Velmora::JuceVelmoraLib {

class HoverableSlider : public Slider
{
public:
    HoverableSlider(const std::string& name, const SliderAttributes& attributes,
                    IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds);
    ~HoverableSlider() override;

    // Factory of "hoverable_knob".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    bool hitTest(int x, int y) override;
    void Paint(juce::Graphics& graphics) override;

    // Where the current strip's frame is drawn: the whole component for the hover strip; the
    // normal strip centred at its width over the hover frame's (the whole component when the
    // hover strip has no such frame).
    juce::Rectangle<int> ImageArea();
    const std::string& GetCurrentImageName() const { return mCurrentImageName; }
    float GetHitRadius() const { return mHitRadius; }
    void SetHitRadius(float radius) { mHitRadius = radius; }

private:
    std::string mCurrentImageName = "image";
    float mHitRadius = 1.0f;
};

} // namespace Velmora::JuceVelmoraLib
