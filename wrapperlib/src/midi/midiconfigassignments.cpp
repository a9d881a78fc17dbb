#include "wrapperlib/src/midi/midiconfigassignments.h"

namespace Velmora::WrapperLib {

namespace {

using JuceVelmoraLib::MidiAssignmentConfig::kNbControllersPerChannel;

std::int32_t ControllerOf(std::uint32_t place)
{
    return static_cast<std::int32_t>(place % kNbControllersPerChannel);
}

std::int32_t ChannelOf(std::uint32_t place)
{
    return static_cast<std::int32_t>(place / kNbControllersPerChannel);
}

} // namespace

MidiAssignmentEntry MidiConfigAssignments::GetAssignment(std::uint32_t place) const
{
    MidiAssignmentEntry entry;
    const JuceVelmoraLib::MidiAssignmentEntry* cell = mManager.FindIncomingAssignment(ControllerOf(place), ChannelOf(place));
    if (cell == nullptr)
        return entry;
    entry.mAssigned = true;
    entry.mTarget = static_cast<std::uint32_t>(cell->paramId);
    entry.mRelative = cell->relative == 1 ? 1 : 0;
    entry.mMin = cell->min;
    entry.mMax = cell->max;
    entry.mTakeoverMode = cell->takeover;
    return entry;
}

bool MidiConfigAssignments::ComputeValueFromCC(std::int32_t controller, std::int32_t channel, std::int32_t mode,
                                               float value, float& inOutValue)
{
    return mManager.ComputeValueFromCC(controller, channel, mode, value, inOutValue);
}

bool MidiConfigAssignments::ComputeParamValue(std::uint32_t place, float raw, float current, float& outValue)
{
    const std::int32_t controller = ControllerOf(place);
    const std::int32_t channel = ChannelOf(place);
    const JuceVelmoraLib::MidiAssignmentEntry* cell = mManager.FindIncomingAssignment(controller, channel);
    if (cell == nullptr)
        return false;
    return mManager.ComputeParamValueFromIncomingCC(*cell, controller, channel, raw, current, outValue);
}

} // namespace Velmora::WrapperLib
