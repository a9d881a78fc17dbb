#pragma once

// Drives the LEDs, value rings and display of hardware MIDI controllers: reads the controllers
// file, keeps the current controller's output port open and turns changes of the parameters
// its actions name into system-exclusive messages. Message thread only.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/midi/midiconfigmanager.h"
#include "wrapperlib/src/midi/hardwaremessages.h"
#include "wrapperlib/src/midi/midioutputport.h"
#include "wrapperlib/src/params/baseparameter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

class IParamManager;

// Change kinds that the manager tells apart (the listeners' origin codes).
constexpr std::int32_t kChangeFromHost = 0;
constexpr std::int32_t kChangeFromMidiController = 5;
constexpr std::int32_t kChangeMidiTakeoverTarget = 6;

enum OutputMidiActionType : std::int32_t
{
    kActionSetValue = 0,
    kActionSetLed = 1,
    kActionSetLedColor = 2,
    kActionLcd = 3,
    kActionSendCurrentValues = 4,
    kActionTypeCount = 5
};

// "set_value", "set_led", "set_led_color", "lcd", "send_current_values"; "" otherwise.
const char* OutputMidiActionTypeName(std::int32_t type);

enum OutputMidiCcMode : std::int32_t
{
    kCcModeNormal = 0,
    kCcModeTransmitFromCc = 1,
    kCcModeOnlyFromCc = 2
};

struct OutputMidiAction
{
    std::int32_t type = kActionSetValue;
    std::int32_t version = 1;
    std::uint32_t paramId = 0xFFFFFFFFu; // none for init actions
    std::uint32_t itemId = 0;            // 0 when the action uses the item list
    std::vector<std::int32_t> items;     // 0 stands for "all items off"
    std::int32_t onValue = -1;
    std::int32_t ccMode = kCcModeNormal;
    std::int64_t lastCcTimeNs = 0;
};

struct OutputMidiController
{
    std::string name;
    std::vector<std::string> outputNames;
    std::vector<std::string> inputNames;
    std::vector<OutputMidiAction> paramActions;
    std::vector<OutputMidiAction> initActions;
    bool openOutput = true;
    std::int32_t selectedPort = -1;
    std::uint32_t flags = 0;

    static constexpr std::uint32_t kFlagDisplayValues = 1u;
    bool DisplaysValues() const { return (flags & kFlagDisplayValues) != 0; }
};

class OutputMidiManager : public IParamListener
{
public:
    // After a change that came from a MIDI controller, other changes of that parameter are not
    // sent for this long (the hardware must not echo its own knob).
    static constexpr std::int64_t kCcHoldOffMs = 50;

    // Devices default to JUCE's MIDI outputs.
    explicit OutputMidiManager(IParamManager* paramManager, std::unique_ptr<IMidiOutputDevices> devices = nullptr);
    ~OutputMidiManager() override;

    // --- the controllers file ---------------------------------------------------------------
    // Parse errors are logged, leave no controller and are thrown on; CException for every
    // error of the content (the controllers read before it stay listed).
    bool LoadControllersFile(const std::string& path, const JuceVelmoraLib::ParamIdFromName& lookup);
    bool LoadMIDIControllers(XmlNode* rootnode, const std::string& path, const JuceVelmoraLib::ParamIdFromName& lookup);
    static std::vector<std::string> ParseControllerNames(const std::string& path);

    // --- controllers and ports --------------------------------------------------------------
    std::string ScanOutputDevices();
    const OutputMidiController& FindController(const std::string& name) const;
    void SelectController(const OutputMidiController& controller, std::int32_t portIndex);
    std::string GetSelectedInputName() const;
    // The first controller (list order) whose input names hold the name, with the name's
    // position in that list; null when none does.
    const OutputMidiController* FindControllerByInputName(const std::string& inputName, std::int32_t& outPosition) const;
    const std::string& GetCurrentControllerName() const { return mCurrentName; }
    // The current controller (the empty controller when none is listed under the current name).
    const OutputMidiController& GetCurrentController() const;
    const std::vector<std::unique_ptr<OutputMidiController>>& GetControllers() const { return mControllers; }
    bool HasOpenOutput() const { return mOutput != nullptr; }

    // Every parameter that a param action of any listed controller names, each once, in the
    // order of first use.
    std::vector<std::uint32_t> GetActionParamIds() const;

    // --- sending ----------------------------------------------------------------------------
    void ParamChangedNotification(std::uint32_t paramId, const ParamValue& value, std::int32_t flags);
    void OnParamValueChanged(std::uint32_t paramId, const ParamValue* value, std::int32_t originCode) override;
    void SendAction(const OutputMidiAction& action, const ParamValue& value);
    void SendCurrentValues();

    // Refuses (false) an id with a byte of 0x80 or more.
    bool SetManufacturerId(const HardwareMessages::ManufacturerId& id);
    const HardwareMessages::ManufacturerId& GetManufacturerId() const { return mManufacturerId; }

private:
    void SendMidiMessage(const std::uint8_t* data, std::size_t size);
    void SendItemMessage(const OutputMidiAction& action, std::uint8_t commandV1, std::uint8_t commandV2,
                         std::uint32_t item, std::uint32_t value);
    void SetValue(const OutputMidiAction& action, const ParamValue& value);
    void SetLed(const OutputMidiAction& action, const ParamValue& value);
    void SetLedColor(const OutputMidiAction& action, const ParamValue& value);
    void DisplayString(const OutputMidiAction& action, const ParamValue& value);
    void ItemListOff(const OutputMidiAction& action, std::uint8_t commandV1, std::uint8_t commandV2, float v,
                     const char* what, const char* unit);

    void LoadControllerActions(XmlNode* node, OutputMidiController& controller,
                               const JuceVelmoraLib::ParamIdFromName& lookup);
    std::int32_t ParseActionVersion(const XmlNode* node, std::int32_t type, const std::string& typeText,
                                    const std::string& controller);
    void ReadActionAttributes(const XmlNode* node, OutputMidiAction& action, const std::string& typeText,
                              const std::string& controller, const std::string& paramName, bool forParam);

    static void Pause1Ms();

    IParamManager* mParamManager;
    std::unique_ptr<IMidiOutputDevices> mDevices;
    std::string mCurrentName;
    std::vector<std::unique_ptr<OutputMidiController>> mControllers;
    OutputMidiController mEmptyController;
    std::unique_ptr<IMidiOutputPort> mOutput;
    HardwareMessages::ManufacturerId mManufacturerId;
};

} // namespace Velmora::WrapperLib
