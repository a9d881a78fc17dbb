#pragma once

// A touch strip bound to one parameter: the press point is the centre value 0.5, sliding right
// or left moves the parameter towards 1 or 0, and letting go springs it back to 0.5. A cursor
// image shows the value for one second after each change.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <juce_events/juce_events.h>

namespace Velmora::JuceVelmoraLib {

class Ribbon : public SmartComponent, public IViewControlled, public juce::Timer
{
public:
    static constexpr int kCursorMs = 1000;

    Ribbon(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId);
    ~Ribbon() override;

    // Factory of "ribbon".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void timerCallback() override;
    void Paint(juce::Graphics& graphics) override;

    bool IsActive() const { return mActive; }
    int GetTouchX() const { return mTouchX; }
    // The strip's travel: its width minus the cursor image's width.
    int GetTravel();
    // The cursor's left edge for the current value.
    int GetCursorX();

private:
    int TouchPoint(int travel) const { return mTouchX == -1 ? travel / 2 : mTouchX; }

    bool mActive = false;
    int mTouchX = -1;
};

} // namespace Velmora::JuceVelmoraLib
