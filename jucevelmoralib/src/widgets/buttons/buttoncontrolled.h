#pragma once

// A button bound to one parameter: pressing writes its "on" or "off" value inside an edit
// gesture, and every change of the parameter sets the shown state. ButtonTimerReset fades the
// button out over "automatic-reset-ms" when the parameter returns to "off".

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"

#include <juce_events/juce_events.h>

namespace Velmora::JuceVelmoraLib {

class ButtonControlled;

class ButtonTimerReset : public juce::Timer
{
public:
    explicit ButtonTimerReset(ButtonControlled* owner) : mOwner(owner) {}
    ~ButtonTimerReset() override { stopTimer(); }

    void timerCallback() override;
    // The fade's start: steps and start level from resetMs and the button's state.
    void Prepare(bool buttonOn);

    int mResetMs = 0;
    int mSteps = 0;
    float mStartLevel = 0.0f;

private:
    ButtonControlled* mOwner; // not owned
};

class ButtonControlled : public Button, public IViewControlled
{
public:
    ButtonControlled(const std::string& name, bool toggle, IParameterControllerGenerator* generator,
                     std::uint32_t paramId);
    ~ButtonControlled() override;

    // Factory of "buttoncontrolled" and "icon-buttoncontrolled".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    void SetButtonControlledAttributes(const XmlNode* node, DirovirarizOV::UIBuilderContext& context);

    void SetState(bool on) override;
    void ApplyStateToParameter() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void UpdateAfterChildrenLoading() override;
    void Paint(juce::Graphics& graphics) override;

    bool IsInverted() const { return mInvert; }
    float GetStateOnValue() const { return mStateOnValue; }
    float GetStateOffValue() const { return mStateOffValue; }
    bool IsMidiOnly() const { return mMidiOnly; }
    ButtonTimerReset& GetResetTimer() { return mReset; }
    void SetResetMs(int ms) { mReset.mResetMs = ms; }
    void SetStateValues(float on, float off)
    {
        mStateOnValue = on;
        mStateOffValue = off;
    }
    void SetInvert(bool invert) { mInvert = invert; }
    void SetMidiOnly(bool midiOnly) { mMidiOnly = midiOnly; }
    // The base state change, writing nothing back (the fade uses it).
    void ShowState(bool on) { Button::SetState(on); }
    void ApplyLevel(float level);

    // The MIDI-learn overlay of the parameter is up: clicks select it instead of changing it.
    bool IsLearnOverlayShown();
    // Paints the learn overlay over the state image (shared with the circular button).
    static void PaintLearnOverlay(juce::Graphics& graphics, Button& button, IViewControlled& binding,
                                  const juce::Image& stateImage);

protected:
    void DoMouseDown(const juce::MouseEvent& event) override;
    void DoMouseUp(const juce::MouseEvent& event) override;
    float ClampedValue();
    void ShowParameter();

    bool mInvert = false;
    float mStateOnValue = 1.0f;
    float mStateOffValue = 0.0f;
    bool mMidiOnly = false;
    bool mMidiReportedState = false;
    ButtonTimerReset mReset{this};
};

} // namespace Velmora::JuceVelmoraLib
