#pragma once

// The edit controller's MIDI side: the MIDI learn table (the controller's assignment manager,
// whose every change is sent to the audio component as a 24-byte record), the answer to the
// host's MIDI mapping queries, the values of incoming controllers, the learn step, and the
// controller's reactions to its own control parameters (keyboard keys and colours, the split
// learned from a key, the hardware controller, the keyboard part texts, the preset browser
// commands with their rest values and display texts). Message thread only.

#include "jucevelmoralib/src/midi/imidiassignmentmanager.h"
#include "wrapperlib/src/midi/hardwarekeyboard.h"
#include "wrapperlib/src/params/paramvalue.h"

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace Velmora {
class NKSHostNotifier;
}

namespace Velmora::JuceVelmoraLib {
class PresetBrowserController;
class SmartComponent;
}

namespace Velmora::WrapperLib {

class BaseController;
class BaseParameter;
class ParamDescriptor;

class ControllerMidi : public JuceVelmoraLib::IMidiAssignmentManager
{
public:
    // 64/127: the centre of a relative controller and the rest value of the step controls.
    static constexpr float kStepRest = 0.503937f;

    explicit ControllerMidi(BaseController& owner);

    // --- the host's MIDI mapping --------------------------------------------------------------
    // The parameter that stands for a controller on a channel: slot 0's reserved parameter of
    // that controller number, else the MIDI CC helper; kResultFalse when the channel is not
    // received or the address is outside the table. Any thread: answered from the table below
    // (made under the message-manager lock on the first call).
    Steinberg::tresult GetMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                   Steinberg::Vst::CtrlNumber controller,
                                                   Steinberg::Vst::ParamID& outId);
    // Rebuilds the answers (message thread): after start-up and whenever a receive channel
    // changes.
    void RefreshMappingAnswers();
    // A helper parameter moved by the host (controllers other than 0 and 32): the learn step,
    // then the value goes to the assigned parameter.
    Steinberg::tresult OnIncomingControllerValue(std::uint32_t helperId, std::int32_t controller,
                                                 std::int32_t channel, double value);

    // --- MIDI learn ---------------------------------------------------------------------------
    // Binds the parameter chosen for learning to the controller that has just moved.
    void OnMidiCCAssignmentChanged(std::int32_t controller, std::int32_t channel);
    // The id chosen for learning, or -1.
    std::int32_t MIDICCAssignmentParamChanged();
    // The parameter of the current table's cell, -1 when the cell is not used.
    std::int32_t GetAssignedParamId(std::int32_t controller, std::int32_t channel) const
    {
        return MidiConfigManager::GetAssignedParamId(controller, channel);
    }
    // The GUI touched a parameter in learn or mapping mode.
    void SetLastSelectedParameterId(std::uint32_t paramId, bool unassign, JuceVelmoraLib::SmartComponent* component);

    // --- the assignment manager: every change is told to the audio component ------------------
    void SetMIDICCRelative(bool relative, std::int32_t controller, std::int32_t channel) override;
    void SetMIDICCMinMax(float min, float max, std::int32_t controller, std::int32_t channel) override;
    // controller -1 unassigns the parameter on every channel.
    bool SetMIDICCAssigned(std::int32_t paramId, std::int32_t controller, std::int32_t channel) override;
    bool IsMidiLearnActive() override;
    std::uint32_t GetMidiLearnParamId() override;
    std::uint32_t GetMidiAssignmentParamId() override;
    std::string GetParamName(std::int32_t paramId) override;

    // --- reactions to the controller's own parameters -----------------------------------------
    void OnParamChanged(std::uint32_t paramId, const ParamValue* value, std::int32_t kind);
    // A standalone host reports the MIDI input it opened (flag 0): the hardware controller that
    // has that input becomes current and "MIDI Controller" follows.
    void OnStandaloneMidiInputChanged(std::int32_t flag, const std::string& inputName);
    // A touched control is routed to the parts whose selector is held; the display tells which.
    void ShowKeyboardPartMode(std::uint32_t paramId);
    // Steps the octave of part 1 or 2.
    void ShiftPartOctave(std::int32_t part, std::int32_t step);

    // The keyboard-part flags are the hardware's three select buttons ("ControllerTabSelect1"
    // and the two after it) as the mapping manager holds them: while button 0 is held a played
    // key learns the split; buttons 1 and 2 are the part selectors, which choose the slots the
    // octave commands step and the parts a touched control is routed to.
    bool IsKeyboardPartFlagSet(std::int32_t flag) const;
    bool IsAnyKeyboardPartFlagSet() const
    {
        return IsKeyboardPartFlagSet(0) || IsKeyboardPartFlagSet(1) || IsKeyboardPartFlagSet(2);
    }
    bool IsPartSelectorPressed(std::int32_t part) const { return IsKeyboardPartFlagSet(part); }
    // Set by a part action while a selector is held; the mapping manager clears it once none is.
    bool GetPartActionMarker() const;
    // Where key states and key colours go (the host's keyboard display); null: nowhere.
    void SetKeyStateNotifier(NKSHostNotifier* notifier)
    {
        mKeyNotifier = notifier;
        mSentColours.fill(-1);
    }
    const HardwareKeyboard::KeyColours& GetKeyColours() const { return mKeyColours; }
    // Every key's colour again (after the host starts listening); changes alone go otherwise.
    void ResendKeyColours();
    // True once a played key set or cleared the split.
    bool WasSplitLearned() const { return mSplitLearned; }
    // The preset manager's browser controller; null while there is none (said once in the log).
    JuceVelmoraLib::PresetBrowserController* GetBrowserController();

private:
    // One answer per channel and controller: bit 32 set when the answer is kResultOk.
    static constexpr std::uint64_t kAnswerOk = 1ull << 32;
    std::uint64_t ComputeAnswer(std::int32_t channel, std::int32_t controller) const;

    BaseParameter* Param(std::int32_t id) const;
    float FloatValue(std::int32_t id, float fallback) const;
    std::int32_t SelectionOf(std::int32_t id) const;
    void SendRecord(const JuceVelmoraLib::MidiAssignmentMessage& message);
    void AskHostForMappingRestart();
    void Post(int kind, int changeKind, std::uint32_t id, const ParamValue& value);
    void DisplayText(const std::string& text);
    void ReactToKey(std::int32_t key, float value);
    void MarkPartAction();
    void ReactToTable(std::uint32_t id, float value, std::int32_t kind);
    // The browser parameters: true when the id is one of them.
    bool ReactToBrowserParameter(std::uint32_t id, float value, std::int32_t kind);
    void ReactWithoutBrowser(std::uint32_t id, float value, std::int32_t kind, bool step, bool hardwareFilter);
    void LogBrowserMissing();
    void UpdateKeyColours(std::uint32_t id, float value);
    void SendKeyColours();

    BaseController& mOwner;
    std::array<std::atomic<std::uint64_t>, JuceVelmoraLib::MidiAssignmentConfig::kNbAssignableControllers> mAnswers{};
    std::atomic<std::int32_t> mChannelSelection{0}; // 0 = every channel
    std::atomic<bool> mAnswersReady{false};
    HardwareKeyboard::SplitLearnRecord mSplit;
    HardwareKeyboard::KeyColours mKeyColours{};
    std::array<std::int32_t, HardwareKeyboard::kNbKeys> mSentColours{};
    NKSHostNotifier* mKeyNotifier = nullptr;
    bool mSplitLearned = false;
    bool mBrowserMissingLogged = false;
};

} // namespace Velmora::WrapperLib
