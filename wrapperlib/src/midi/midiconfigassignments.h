#pragma once

// The audio component's MIDI assignment table as the process data manager reads it: a
// MidiConfigManager behind IMidiAssignments. Audio thread; allocation-free.

#include "jucevelmoralib/src/midi/midiconfigmanager.h"
#include "wrapperlib/src/velmoraprocessor/processorhost.h"

#include <cstdint>

namespace Velmora::WrapperLib {

class MidiConfigAssignments : public IMidiAssignments
{
public:
    explicit MidiConfigAssignments(JuceVelmoraLib::MidiConfigManager& manager) : mManager(manager) {}

    // place = channel x 130 + controller; an unassigned entry (no target) outside the table.
    MidiAssignmentEntry GetAssignment(std::uint32_t place) const override;
    bool ComputeValueFromCC(std::int32_t controller, std::int32_t channel, std::int32_t mode, float value,
                            float& inOutValue) override;

    // The whole incoming-controller rule for the cell at place: the value that the host's raw
    // value gives the parameter whose value is current (relative and legacy-relative encoders
    // step from it); false when there is no cell or the takeover still waits.
    bool ComputeParamValue(std::uint32_t place, float raw, float current, float& outValue) override;

private:
    JuceVelmoraLib::MidiConfigManager& mManager;
};

} // namespace Velmora::WrapperLib
