#include "wrapperlib/src/vst3/midiconfigmanager.h"

#include "wrapperlib/src/vst3/iparammanager.h"

#include <algorithm>
#include <cmath>

namespace Velmora::WrapperLib {

MidiConfigManager::MidiConfigManager() : mPlaces(std::make_unique<std::array<Place, kNbPlaces>>())
{
}

bool MidiConfigManager::PlaceOf(std::int32_t controller, std::int32_t channel, std::uint32_t& place)
{
    if (controller < 0 || controller >= static_cast<std::int32_t>(kNbControllers) || channel < 0 ||
        channel >= static_cast<std::int32_t>(kNbChannels))
        return false;
    place = static_cast<std::uint32_t>(channel) * kNbControllers + static_cast<std::uint32_t>(controller);
    return true;
}

bool MidiConfigManager::SetMIDICCAssigned(std::uint32_t paramId, std::int32_t controller, std::int32_t channel)
{
    if (controller == -1)
    {
        for (Place& place : *mPlaces)
            if (place.mTarget.load() == paramId)
                place.mTarget.store(kNoParamId, std::memory_order_release);
        return true;
    }
    std::uint32_t place = 0;
    if (!PlaceOf(controller, channel, place))
        return false;
    (*mPlaces)[place].mTarget.store(paramId, std::memory_order_release);
    return true;
}

bool MidiConfigManager::SetMIDICCRelative(std::int32_t controller, std::int32_t channel, bool relative)
{
    std::uint32_t place = 0;
    if (!PlaceOf(controller, channel, place))
        return false;
    auto& shape = (*mPlaces)[place].mShape;
    const std::uint32_t old = shape.load();
    shape.store((old & ~0xFFu) | (relative ? 1u : 0u), std::memory_order_release);
    return true;
}

bool MidiConfigManager::SetMIDICCMinMax(std::int32_t controller, std::int32_t channel, float minimum, float maximum)
{
    std::uint32_t place = 0;
    if (!PlaceOf(controller, channel, place) || !std::isfinite(minimum) || !std::isfinite(maximum))
        return false;
    const auto toByte = [](float v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 127.0f));
    };
    auto& shape = (*mPlaces)[place].mShape;
    const std::uint32_t old = shape.load();
    shape.store((old & 0xFFu) | (toByte(minimum) << 8) | (toByte(maximum) << 16), std::memory_order_release);
    return true;
}

MidiAssignmentEntry MidiConfigManager::GetAssignment(std::uint32_t place) const
{
    MidiAssignmentEntry entry;
    if (place >= kNbPlaces)
        return entry;
    const Place& p = (*mPlaces)[place];
    entry.mTarget = p.mTarget.load(std::memory_order_acquire);
    entry.mAssigned = entry.mTarget != kNoParamId;
    const std::uint32_t shape = p.mShape.load(std::memory_order_acquire);
    entry.mRelative = static_cast<std::uint8_t>(shape & 0xFFu);
    entry.mMin = static_cast<std::uint8_t>((shape >> 8) & 0xFFu);
    entry.mMax = static_cast<std::uint8_t>((shape >> 16) & 0xFFu);
    entry.mTakeoverMode = mTakeOverMode.load(std::memory_order_relaxed);
    return entry;
}

bool MidiConfigManager::ComputeValueFromCC(std::int32_t controller, std::int32_t channel, std::int32_t /*mode*/,
                                           float value, float& inOutValue)
{
    std::uint32_t place = 0;
    if (!PlaceOf(controller, channel, place))
        return false;
    const MidiAssignmentEntry entry = GetAssignment(place);
    const float low = static_cast<float>(entry.mMin) / 127.0f;
    const float high = static_cast<float>(entry.mMax) / 127.0f;
    inOutValue = low + (high - low) * std::clamp(value, 0.0f, 1.0f);
    return true;
}

std::uint32_t MidiConfigManager::GetMidiAssignmentParamId()
{
    return kParamIdMidiAssignmentChanged;
}

} // namespace Velmora::WrapperLib
