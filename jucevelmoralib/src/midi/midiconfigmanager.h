#pragma once

// The MIDI learn table: for every channel and controller, which parameter it drives, in which
// range, whether it is relative and how its values take over from the parameter. Two lists of
// named tables (user configurations and hardware-controller configurations), their files and
// the takeover of incoming controller values.

#include "basictools/xmltools.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::JuceVelmoraLib {

namespace MidiAssignmentConfig {
constexpr std::int32_t kNbChannels = 16;
// 0..127 control changes, 128 channel aftertouch, 129 pitch bend.
constexpr std::int32_t kNbControllersPerChannel = 130;
constexpr std::int32_t kNbAssignableControllers = kNbChannels * kNbControllersPerChannel;
constexpr std::int32_t kAftertouchController = 128;
constexpr std::int32_t kPitchBendController = 129;
} // namespace MidiAssignmentConfig

enum TakeoverMode : std::int32_t
{
    kTakeoverNone = 0,           // jump to the controller value
    kTakeoverHook = 1,           // wait until the controller crosses the parameter value
    kTakeoverScale = 2,          // move proportionally until both meet
    kTakeoverLegacyRelative = 3, // sign-and-magnitude encoder
    kTakeoverGlobal = 4          // the manager's global mode
};

// "none", "hook", "scale", "legacy_relative", "global"; "" for other values.
const char* TakeoverModeName(std::int32_t mode);
// Exact (case-sensitive) names only.
bool TakeoverModeFromName(std::string_view name, std::int32_t& mode);

// One cell of the table.
struct MidiAssignmentEntry
{
    bool assigned = false;
    std::int32_t paramId = -1;
    std::int32_t relative = -1;
    std::uint8_t min = 0;   // 0..127 for 0..1
    std::uint8_t max = 127; // 0..127 for 0..1
    std::int32_t takeover = kTakeoverNone;

    bool IsAssigned() const { return assigned && paramId != -1; }
};

constexpr std::size_t kMidiConfigNameSize = 128; // NUL included

// One named configuration: a plain value, copied whole. A fresh record is all zero.
struct MidiConfigRecord
{
    MidiConfigRecord();

    // The name, cut to 127 bytes (StoredName: what SetName keeps of a name).
    void SetName(std::string_view name);
    static std::string StoredName(std::string_view name);
    std::string GetName() const;
    bool HasName(std::string_view name) const;

    MidiAssignmentEntry& Cell(std::int32_t controller, std::int32_t channel)
    {
        return entries[static_cast<std::size_t>(channel * MidiAssignmentConfig::kNbControllersPerChannel + controller)];
    }
    const MidiAssignmentEntry& Cell(std::int32_t controller, std::int32_t channel) const
    {
        return entries[static_cast<std::size_t>(channel * MidiAssignmentConfig::kNbControllersPerChannel + controller)];
    }

    char name[kMidiConfigNameSize];
    MidiAssignmentEntry entries[MidiAssignmentConfig::kNbAssignableControllers];
};

// Runtime takeover state of one cell.
struct TakeoverState
{
    float lastControllerValue = -1.0f;
    float lastParameterValue = -1.0f;
    std::int32_t caughtUp = 0;
};

// Parameter name to id; -1 for an unknown name.
using ParamIdFromName = std::function<std::int32_t(const std::string&)>;

enum class MidiConfigList
{
    kUser,
    kController
};

// Reads every "midiconfig" child of parent, in document order (refused "assignment" elements
// are logged and skipped).
void GetMidiConfigsFromXmlDocument(XmlNode* parent, const ParamIdFromName& resolver,
                                   std::vector<MidiConfigRecord>& outConfigs);
// Appends one "midiconfig" element for the record.
void AddMidiConfigToXmlDocument(XmlDocument* document, XmlNode* parent, const MidiConfigRecord& record);

// The 24-byte record (little-endian) that tells the audio component about a changed cell.
struct MidiAssignmentMessage
{
    static constexpr std::size_t kSize = 24;

    std::int32_t paramId = -1;
    std::int32_t controller = -1; // -1: the parameter is unassigned
    std::int32_t channel = -1;
    float min = 0.0f;
    float max = 1.0f;
    std::uint8_t relative = 0;

    std::array<std::uint8_t, kSize> Encode() const;
    // False (out untouched) unless size is kSize.
    static bool Decode(const void* data, std::size_t size, MidiAssignmentMessage& out);

    bool operator==(const MidiAssignmentMessage&) const = default;
};

class MidiConfigManager
{
public:
    MidiConfigManager();
    MidiConfigManager(const MidiConfigManager&) = delete;
    MidiConfigManager& operator=(const MidiConfigManager&) = delete;

    virtual ~MidiConfigManager();
    virtual void DeleteMIDIConfig(const std::string& name);
    virtual void SetMIDIConfig(const std::string& name, const MidiConfigRecord& record, MidiConfigList list);
    virtual void SetMIDIConfig(const std::string& name, const MidiConfigRecord& record);
    virtual bool ExistsMIDIConfig(const std::string& name, MidiConfigList list) const;
    virtual bool ExistsMIDIConfig(const std::string& name) const;
    // The record of that name, else the empty record. Valid until the list or the record changes.
    virtual const MidiConfigRecord& GetMIDIConfig(const std::string& name, MidiConfigList list) const;
    virtual const MidiConfigRecord& GetMIDIConfig(const std::string& name) const;
    virtual std::vector<std::string> GetMIDIConfigNames() const;
    virtual std::int32_t GetNbMIDIConfigs() const;
    virtual const MidiConfigRecord& GetCurrentMIDIConfig() const;
    virtual const std::string& GetCurrentMIDIConfigName() const;
    virtual void SetCurrentMIDIConfig(const std::string& name);
    virtual bool SaveMIDIConfigs(const std::string& path);
    virtual bool LoadMIDIConfigs(const std::string& path, bool toControllerList, const ParamIdFromName& resolver);
    virtual bool LoadMIDIConfigs(const std::string& path);
    virtual bool ExportCurrentMIDIConfigOnFile(const std::string& path, const std::string& name);
    virtual bool ImportMIDIConfigFromFile(const std::string& path);
    virtual const std::string& GetCurrentControllerMIDIConfigName() const;
    virtual void SetCurrentControllerMIDIConfig(const std::string& name);
    // Throws CException when the file cannot be loaded.
    virtual void LoadControllerMIDIConfigs(const std::string& path, const ParamIdFromName& resolver);
    virtual const MidiConfigRecord& GetCurrentControllerMIDIConfig() const;
    virtual bool ExistsControllerMIDIConfig(const std::string& name) const;
    virtual void SetMIDICCRelative(bool relative, std::int32_t controller, std::int32_t channel);
    virtual void SetMIDICCMinMax(float min, float max, std::int32_t controller, std::int32_t channel);
    // controller -1 unassigns the first cell that holds paramId.
    virtual bool SetMIDICCAssigned(std::int32_t paramId, std::int32_t controller, std::int32_t channel);
    virtual std::int32_t FindMIDIConfigIndex(const std::string& name, MidiConfigList list) const;

    // Copies the current configuration to "Currently Used" and makes that current.
    void SwitchToCurrentlyUsedConfig();
    // First assigned cell of the current configuration that holds paramId; -1, -1 when none.
    void GetMIDICCAssigned(std::int32_t paramId, std::int32_t& outController, std::int32_t& outChannel) const;
    std::int32_t ControllerIndex(std::int32_t controller, std::int32_t channel) const;
    void ResetTakeoverState(std::int32_t controller, std::int32_t channel);
    void ResetAllTakeoverStates();
    // Takeover of one controller value (already scaled into the cell's range); true when
    // parameterValue holds the value to apply. Audio thread: allocates nothing.
    bool ComputeValueFromCC(std::int32_t controller, std::int32_t channel, std::int32_t mode, float value,
                            float& parameterValue);

    std::int32_t GetGlobalTakeoverMode() const { return mGlobalTakeoverMode; }
    // Modes above 2 are ignored (the global mode is never itself global or relative).
    void SetGlobalTakeoverMode(std::int32_t mode);
    const TakeoverState& GetTakeoverState(std::int32_t controller, std::int32_t channel) const;

    // --- incoming controller values (both sides; allocation-free) ---------------------------
    // The cell that drives (controller, channel): the current user configuration's when it is
    // assigned there, else the current controller configuration's; null when neither has one
    // or the address is outside the table.
    const MidiAssignmentEntry* FindIncomingAssignment(std::int32_t controller, std::int32_t channel) const;
    // min + raw * (max - min) with the cell's bounds.
    static float ScaledControllerValue(const MidiAssignmentEntry& cell, float raw);
    // The parameter value that a raw controller value (0..1, the host's normalized value) gives
    // the cell's parameter whose value is current; false when nothing is to be applied (takeover
    // still waiting). Relative and legacy-relative cells step from the current value.
    bool ComputeParamValueFromIncomingCC(const MidiAssignmentEntry& cell, std::int32_t controller,
                                         std::int32_t channel, float raw, float current, float& outValue);

    // --- MIDI learn -------------------------------------------------------------------------
    // The parameter of the current configuration's cell, -1 when the cell is unused or outside.
    std::int32_t GetAssignedParamId(std::int32_t controller, std::int32_t channel) const;
    // Binds paramId to the controller that just moved: the cell's other parameter is unassigned,
    // then paramId itself, then paramId is assigned to the cell, each through SetMIDICCAssigned
    // (so an override publishes every change). False when nothing changes (paramId -1, the cell
    // outside the table, or paramId already on that cell).
    bool LearnAssignment(std::int32_t paramId, std::int32_t controller, std::int32_t channel);

    // --- assignment messages ----------------------------------------------------------------
    // The message that tells the other side about paramId's cell at (controller, channel) of
    // the current configuration; controller -1 gives the unassignment message.
    MidiAssignmentMessage BuildAssignmentMessage(std::int32_t paramId, std::int32_t controller,
                                                 std::int32_t channel) const;
    // Applies a received message (assign, relative, range; controller -1 releases the parameter
    // from every cell); false for a message whose controller or channel lies outside the table
    // (nothing changes).
    bool ApplyAssignmentMessage(const MidiAssignmentMessage& message);

    static constexpr const char* kDefaultConfigName = "Default";
    static constexpr const char* kEmptyConfigName = "Empty";
    static constexpr const char* kCurrentlyUsedConfigName = "Currently Used";

protected:
    // A list's records are shared with every manager of the process that holds an equal one;
    // an edit works on the manager's own copy (EditableCurrent).
    using RecordList = std::vector<std::shared_ptr<const MidiConfigRecord>>;

    std::string mCurrentConfigName;
    RecordList mConfigs;
    std::string mCurrentControllerConfigName;
    RecordList mControllerConfigs;
    std::int32_t mGlobalTakeoverMode = kTakeoverNone;
    std::array<TakeoverState, MidiAssignmentConfig::kNbAssignableControllers> mTakeoverStates;

private:
    RecordList& List(MidiConfigList list);
    const RecordList& List(MidiConfigList list) const;
    // The current user record to edit (created under the current name when absent).
    MidiConfigRecord& EditableCurrent();
    void UpdateCurrentIndexes();
    bool WriteDocument(const std::string& path, const std::string& defaultName, const MidiConfigRecord* single);

    // Positions of the current records in their lists (-1 when none), kept up to date by every
    // change of a list or a current name.
    std::int32_t mCurrentIndex = -1;
    std::int32_t mCurrentControllerIndex = -1;
};

} // namespace Velmora::JuceVelmoraLib
