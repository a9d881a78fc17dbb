#pragma once

// An on/off button bound to a parameter that is also a modulation destination: while the
// modulation manager's assign mode is on, a click toggles the second ("mod amount") on/off
// parameter instead, and "HasModulation" (int) reports it; an optional third parameter of four
// states tells whether an assign source drives the button (it is then disabled and drawn with
// "img-assigned-on" or "img-assigned-off").

#include "jucevelmoralib/src/actions/modulationmanager.h"
#include "jucevelmoralib/src/widgets/buttons/buttoncontrolled.h"

#include <memory>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class ModulableButton : public ButtonControlled, public ModulationManagerDest
{
public:
    // Parameters: on/off, mod amount (2 items), optional feedback (4 items).
    ModulableButton(const std::string& name, bool toggle, IParameterControllerGenerator* generator,
                    const std::vector<std::uint32_t>& paramIds);
    ~ModulableButton() override;

    // Factory of "modbutton".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void UpdateViewFromModel(std::uint32_t paramId) override;
    std::string GetTooltip() override;
    void Paint(juce::Graphics& graphics) override;
    void ToggleModulation();

    // ---- ModulationManagerDest ----
    int GetAmountParamIdx() override { return 1; }
    int GetActivatedParamIdx() override { return -1; }
    float GetNeutralAmount() override { return 0.0f; }
    // Switches the assign mode.
    void ShowModulation(bool shown) override { SetModulationMode(shown); }
    void SetModulationMode(bool on);

    bool IsInModulationMode() const { return mModMode; }
    int GetFeedbackState() const { return mFeedbackState; }
    void SetModColour(juce::Colour colour) { mModColour = colour; }

protected:
    void DoMouseDown(const juce::MouseEvent& event) override;
    void DoMouseUp(const juce::MouseEvent& event) override;

private:
    std::uint32_t IdAt(std::size_t index) const { return index < mIds.size() ? mIds[index] : kNoParam; }
    IParameterController* At(std::size_t index);
    bool HasModAmount();
    bool AssignedState() const { return mFeedbackState == 1 || mFeedbackState == 2; }

    std::vector<std::uint32_t> mIds;
    bool mModMode = false;
    bool mHasFeedback = false;
    juce::Colour mModColour{0xffe88723u};
    DirovirarizOV::SignalInt mHasModulation;
    int mFeedbackState = 0;
};

} // namespace Velmora::JuceVelmoraLib
