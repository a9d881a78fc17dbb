#pragma once

// The rules by which the host's MIDI mapping query is answered: the receive-channel filter,
// the MIDI CC helper parameter ids (16 channels x 130 controllers) and the choice between a
// reserved controller parameter and its "OnlySlot1_" / "OnlySlot2_" variants.

#include <cstdint>
#include <string>

namespace Velmora::JuceVelmoraLib::MidiMappingRules {

// int(n x value) clamped to 0..n-1; 0 without names.
std::int32_t Selection(std::int32_t nbNames, float value);

// The "MIDI Channel" selection ("All" then 1..16) lets the channel (0..15) through.
bool ChannelAccepted(std::int32_t nbNames, float value, std::int32_t channel);

// A slot listens on the channel when its channel parameter has no names, or its selection is
// "All" or the channel.
bool SlotListens(std::int32_t nbNames, float value, std::int32_t channel);

enum class SlotRoute
{
    kBoth,      // the reserved parameter itself
    kOnlySlot1, // "OnlySlot1_" + its name
    kOnlySlot2, // "OnlySlot2_" + its name
    kNone       // refused
};

SlotRoute RouteForChannel(bool slot1Listens, bool slot2Listens);
// The parameter name the route answers with ("" for kNone).
std::string RoutedParamName(SlotRoute route, const std::string& reservedName);

// firstHelper + channel x 130 + controller; false outside the table.
bool HelperId(std::uint32_t firstHelper, std::int32_t controller, std::int32_t channel, std::uint32_t& outId);
// The cell of a helper id; false for an id outside the helper block.
bool HelperCell(std::uint32_t firstHelper, std::uint32_t id, std::int32_t& outController, std::int32_t& outChannel);

} // namespace Velmora::JuceVelmoraLib::MidiMappingRules
