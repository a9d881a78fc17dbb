#pragma once

// A knob or fader bound to two parameters: a plain drag changes the first, a drag with the
// right button or Shift changes the second while the button is held; a double-click resets both.

#include "jucevelmoralib/src/widgets/sliders/slider.h"

namespace Velmora::JuceVelmoraLib {

class DoubleSlider : public Slider
{
public:
    // Builds a "double_knob" or "double_fader" element.
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name, UIBuilderContext& context);

    using Slider::Slider;

    // Makes parameter index the active one; throws when "discrete-value-offset" is set and that
    // parameter is continuous.
    void SelectParam(int index);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    float GetDragSensitivity(const juce::MouseEvent& event) override;

    // True between a press whose parameter could not be selected and the next press.
    bool IsPressRefused() const { return mPressRefused; }

private:
    // SelectParam for the mouse handlers: logs and answers false instead of throwing.
    bool TrySelectParam(int index);

    bool mPressRefused = false;
};

} // namespace Velmora::JuceVelmoraLib
