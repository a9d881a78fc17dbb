/*
 * Turns normalized parameter values into channel routing and converts between helper ids and table
 * cells, without keeping state. Selection feeds ChannelAccepted, which SlotListens consults when
 * there are names; RouteForChannel combines two listening flags and RoutedParamName turns the
 * route into a name. HelperId and HelperCell are inverses, so both must keep the same
 * channel-by-channel layout.
 */
#include "jucevelmoralib/src/midi/midimappingrules.h"

#include "jucevelmoralib/src/midi/midiconfigmanager.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib::MidiMappingRules {

using namespace MidiAssignmentConfig;

std::int32_t Selection(std::int32_t nbNames, float value)
{
    // NaN and infinity stop here because converting them to an integer is undefined.
    if (nbNames <= 0 || !std::isfinite(value))
        return 0;
    const float scaled = static_cast<float>(nbNames) * value;
    if (scaled <= 0.0f)
        return 0;
    // With 17 names, 0.5 gives 8.5 and so 8, while 1.0 gives 17 and is held at 16.
    return std::min(static_cast<std::int32_t>(scaled), nbNames - 1);
}

bool ChannelAccepted(std::int32_t nbNames, float value, std::int32_t channel)
{
    const std::int32_t selection = Selection(nbNames, value);
    return selection == 0 || selection == channel + 1;
}

bool SlotListens(std::int32_t nbNames, float value, std::int32_t channel)
{
    return nbNames <= 0 || ChannelAccepted(nbNames, value, channel);
}

SlotRoute RouteForChannel(bool slot1Listens, bool slot2Listens)
{
    if (slot1Listens && slot2Listens)
        return SlotRoute::kBoth;
    if (slot1Listens)
        return SlotRoute::kOnlySlot1;
    if (slot2Listens)
        return SlotRoute::kOnlySlot2;
    return SlotRoute::kNone;
}

std::string RoutedParamName(SlotRoute route, const std::string& reservedName)
{
    switch (route)
    {
    case SlotRoute::kBoth:
        return reservedName;
    case SlotRoute::kOnlySlot1:
        return "OnlySlot1_" + reservedName;
    case SlotRoute::kOnlySlot2:
        return "OnlySlot2_" + reservedName;
    case SlotRoute::kNone:
        break;
    }
    return std::string();
}

bool HelperId(std::uint32_t firstHelper, std::int32_t controller, std::int32_t channel, std::uint32_t& outId)
{
    if (controller < 0 || controller >= kNbControllersPerChannel || channel < 0 || channel >= kNbChannels)
        return false;
    // Controller 7 on channel 2 gets offset 2 x 130 + 7 = 267.
    outId = firstHelper + static_cast<std::uint32_t>(channel * kNbControllersPerChannel + controller);
    return true;
}

bool HelperCell(std::uint32_t firstHelper, std::uint32_t id, std::int32_t& outController, std::int32_t& outChannel)
{
    // The first test comes before the subtraction because the unsigned difference would wrap. The
    // last accepted offset is 2079: controller 129, channel 15.
    if (id < firstHelper || id - firstHelper >= static_cast<std::uint32_t>(kNbAssignableControllers))
        return false;
    const auto place = static_cast<std::int32_t>(id - firstHelper);
    outController = place % kNbControllersPerChannel;
    outChannel = place / kNbControllersPerChannel;
    return true;
}

} // namespace Velmora::JuceVelmoraLib::MidiMappingRules
