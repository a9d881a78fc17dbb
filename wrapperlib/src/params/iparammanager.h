#pragma once

// The edit controller's parameter manager: how the parameter model, the mapping manager and
// the GUI parameter controllers read, set and observe parameters by id. Message thread only.

#include "wrapperlib/src/params/baseparameter.h"
#include "wrapperlib/src/params/paramvalue.h"

#include <cstdint>
#include <string>

namespace Velmora::JuceVelmoraLib {
class IMidiAssignmentManager;
class SmartComponent;
} // namespace Velmora::JuceVelmoraLib

namespace Velmora::WrapperLib {

// Reserved parameters reached through IParamManager::GetReservedParam.
enum ReservedParamIndex : int
{
    kReservedControllerTabSelect1 = 3,
    kReservedMapAssignModeOn = 13,
    kReservedMapControllerTab = 14,
    kReservedMacroEdited = 15,
    kReservedMacroAssignIndex = 16,
    kReservedCurrentMapAssignTargetParamId = 17,
    kReservedParamCount = 37
};

// Reserved per-slot internal parameters (IParamManager::GetReservedSlotInternalParam).
constexpr int kReservedSlotMidiController = 2;

// Mandatory internal parameters of slot 0.
constexpr std::uint32_t kParamIdMidiAssign = 0x80000001u;
constexpr std::uint32_t kParamIdCurrentParamIdSelectedForMidiCCAssignment = 0x80000002u;
constexpr std::uint32_t kParamIdMidiAssignmentChanged = 0x80000004u;
// Size of a MIDI assignment record: parameter id, controller, channel, range and mode.
constexpr std::uint64_t kMidiAssignmentRecordSize = 24;

// Origin codes of parameter changes.
enum OriginCode : std::int32_t
{
    kOriginController = 2,   // the edit controller, or the mapping manager's own settings
    kOriginFromEngine = 3,   // read back from an engine
    kOriginProcessor = 4,    // the audio component itself
    kOriginMacroCopy = 5,    // a view's macro parameter copied to its entries
    kOriginNotifyOnly = 6,   // listeners are told, nothing is stored
    kOriginMapping = 7,      // mapping propagation
    kOriginMappingSync = 8,  // mapping propagation after an amount change, direct sources
    kOriginPresetApply = 9   // a preset applied inside the audio component
};

class IParamManager
{
public:
    virtual ~IParamManager() = default;

    virtual JuceVelmoraLib::IMidiAssignmentManager* GetMidiAssignmentManager() = 0;
    virtual void SetLastSelectedParameterId(std::uint32_t paramId, bool pressed,
                                            JuceVelmoraLib::SmartComponent* owner) = 0;
    virtual void BeginEdit(std::int32_t originCode, std::uint32_t paramId) = 0;
    virtual void EndEdit(std::int32_t originCode, std::uint32_t paramId) = 0;
    // Stores and notifies (origin 6: notifies only); false for an unknown id or a value that
    // the descriptor does not allow.
    virtual bool SetParamFromX(std::int32_t originCode, std::uint32_t paramId, const ParamValue& value) = 0;
    virtual void NotifyPerformEdit(std::uint32_t paramId, JuceVelmoraLib::SmartComponent* owner) = 0;
    virtual void NotifyBeginEdit(std::uint32_t paramId, JuceVelmoraLib::SmartComponent* owner) = 0;
    virtual void NotifyEndEdit(std::uint32_t paramId, JuceVelmoraLib::SmartComponent* owner) = 0;
    virtual void SetParamTitle(std::uint32_t paramId, const std::string& title) = 0;
    // Registers the listener on the parameter and returns a fresh origin code for it.
    virtual std::int32_t AddListener(std::uint32_t paramId, IParamListener* listener) = 0;
    virtual void RemoveListener(std::uint32_t paramId, IParamListener* listener) = 0;
    virtual void ChangeListenerParam(IParamListener* listener, std::uint32_t oldParamId, std::uint32_t newParamId) = 0;
    // std::out_of_range "ParamInterface <id> not found" for an unknown id.
    virtual ParamInterface* GetParamInterface(std::uint32_t paramId) = 0;
    // Null when absent.
    virtual BaseParameter* GetReservedParam(int index) = 0;
    // std::out_of_range when absent.
    virtual BaseParameter* GetReservedSlotInternalParam(int index, int slot) = 0;
};

} // namespace Velmora::WrapperLib
