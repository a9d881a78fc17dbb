#pragma once

// What the engine host (plug-ins manager, process data manager) needs of the audio component.
// The audio component implements these faces; tests use small fakes.

#include "wrapperlib/src/params/parameterdescriptors.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Velmora::WrapperLib {

class ParamMappingMgr;

// Entries of a slot's row of control parameter ids (0xFFFFFFFF = the control does not exist).
enum SlotControlIndex : std::uint32_t
{
    kSlotControlKeyboardNote1 = 0,
    kSlotControlPresetLoading = 4,
    kSlotControlStateSynchronisation = 8,
    kSlotControlLowNote = 9,
    kSlotControlHighNote = 10,
    kSlotControlMidiChannel = 11,
    kSlotControlTranspose = 12,
    kSlotControlTransposeOctave = 13,
    kSlotControlCount = 37
};

constexpr std::uint32_t kNoParamId = 0xFFFFFFFFu;
// Internal parameter 3 of slot 0: "All" followed by channels 1 to 16.
constexpr std::uint32_t kMidiChannelParamId = 0x80000003u;
// Internal parameter 5 of slot 0: the processing load.
constexpr std::uint32_t kCpuParamId = 0x80000005u;

// The parameter values and control ids of the audio component. Message thread, except
// CollectSlotParamsForControl, which the audio thread calls: it must neither lock nor grow
// the list beyond its reserved capacity.
class IParametersModifier
{
public:
    virtual ~IParametersModifier() = default;

    virtual InstrumentParamDescProxy* GetParamDescriptorsProxy() = 0;
    // Row 0 also carries the controls of slots 1 and 2 (low/high note, channel, transposition:
    // entries kSlotControlLowNote + 5 * (slot - 1) ...).
    virtual std::uint32_t GetSlotControlId(std::uint32_t row, std::uint32_t entry) const = 0;
    virtual float GetVstParameterValue(std::uint32_t id) = 0;
    virtual bool SetVstValue(std::uint32_t id, float value, std::int32_t inOrigin) = 0;
    // data points into the component's store (valid until the value changes).
    virtual bool GetInternalValue(std::uint32_t id, const void*& data, std::uint64_t& size) = 0;
    virtual bool SetInternalValue(std::uint32_t id, const void* data, std::uint64_t size, std::int32_t inOrigin) = 0;
    virtual float GetParamValueAsFloat(std::uint32_t id) = 0;
    virtual void CollectSlotParamsForControl(std::uint32_t controlId, std::vector<std::uint32_t>& outIds) = 0;
};

// One MIDI learn assignment of a helper place (16 channels x 130 controllers).
struct MidiAssignmentEntry
{
    bool mAssigned = false;
    std::uint32_t mTarget = kNoParamId;
    std::uint8_t mRelative = 0;
    std::uint8_t mMin = 0;
    std::uint8_t mMax = 127;
    std::int32_t mTakeoverMode = 0;
};

// The MIDI assignments as the audio thread reads them; lock-free and non-allocating.
class IMidiAssignments
{
public:
    virtual ~IMidiAssignments() = default;
    // The entry of the first table, or of the second when the first is unassigned or has no target.
    virtual MidiAssignmentEntry GetAssignment(std::uint32_t place) const = 0;
    // Take-over conversion of a controller value; true when inOutValue was set.
    virtual bool ComputeValueFromCC(std::int32_t controller, std::int32_t channel, std::int32_t mode, float value,
                                    float& inOutValue) = 0;
    // The value that the host's raw controller value (0..1) gives the place's parameter whose
    // value is current: the range, relative and legacy-relative encoders (which step from the
    // current value; take-over mode 3 decodes the raw value first) and the take-over; false
    // when there is no assignment or the take-over still waits.
    virtual bool ComputeParamValue(std::uint32_t place, float raw, float current, float& outValue)
    {
        const MidiAssignmentEntry entry = GetAssignment(place);
        if (!entry.mAssigned || entry.mTarget == kNoParamId)
            return false;
        const auto controller = static_cast<std::int32_t>(place % 130);
        const auto channel = static_cast<std::int32_t>(place / 130);
        const float low = static_cast<float>(entry.mMin) / 127.0f;
        const float high = static_cast<float>(entry.mMax) / 127.0f;
        if (entry.mTakeoverMode == 3 || entry.mRelative == 1)
        {
            float centred = raw;
            if (entry.mTakeoverMode == 3)
                ComputeValueFromCC(controller, channel, 3, raw, centred);
            const float stepped = current + (centred - 64.0f / 127.0f) * (high - low);
            outValue = std::clamp(stepped, std::min(low, high), std::max(low, high));
            return true;
        }
        const float target = low + raw * (high - low);
        if (entry.mTakeoverMode == 0)
        {
            outValue = target;
            return true;
        }
        float value = current;
        if (!ComputeValueFromCC(controller, channel, entry.mTakeoverMode, target, value))
            return false;
        outValue = value;
        return true;
    }
};

// The audio component as the process data manager and the mixer see it.
class IAudioComponent : public IParametersModifier
{
public:
    // True once a block was processed: values from the controller are then queued.
    virtual bool HasProcessed() const = 0;
    virtual int GetStateSyncStatus() const = 0;
    virtual bool IsStateLoading() const = 0;
    virtual bool IsControllerConnected() const = 0;
    virtual bool SendParamDataToController(const void* data, std::uint32_t size, std::uint32_t paramId) = 0;
    // True when the value had changed and was sent.
    virtual bool SendEngineValueToController(std::uint32_t slot, std::int32_t index) = 0;
    // The controller's mapping manager ("ContToProc"), or null.
    virtual ParamMappingMgr* GetControllerMappingMgr() = 0;
    virtual IMidiAssignments* GetMidiAssignments() = 0;
};

} // namespace Velmora::WrapperLib
