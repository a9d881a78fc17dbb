/*
 * Moves presets between the plain form of one instrument and a slot of Sonarium. The form lies in
 * two places that must change together: the identifiers (mId, mSlots, mSlotLists) and the key in
 * front of the names in mValues and mStrings. ConvertPresetToSonariumSlot nests a preset and adds
 * the key; ConvertSonariumSlotToPluginSingle takes one slot out and strips it. Slots count from 1,
 * and where slot 0 is accepted it means the preset itself. The other functions clear a slot,
 * rename a child's values, or bring variation, mode and the Algorithm value up to date.
 */
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/presetdata.h"

#include "basictools/clog.h"

#include <cmath>
#include <cstring>

namespace Velmora::JuceVelmoraLib {

// Compared with plain names, so the slot key must not yet be added, or must already be stripped,
// when a mapping is shifted.
const char* const kHardwareMappedPrefix = "__HW_Mapped__";

namespace {

constexpr std::uint32_t kSonariumSlotCount = 2;
constexpr std::int32_t kSlot2MappingOffset = 20;
constexpr std::int32_t kAlgorithmInstrumentIndex = 25;
// 1/31, the step between 32 evenly spaced values from 0 to 1.
constexpr float kOneThirtyFirst = 0.032258064f;

std::string SlotKey(std::uint32_t slot)
{
    return GetSlotNames(static_cast<int>(slot), kSonariumInstrumentIndex).key;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // A text shorter than the prefix gives false, as compare stops at the end of the text.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A hardware mapping of slot 2 is stored `offset` higher than in a plain preset. Values of
// fewer than 4 bytes hold no number and are kept as they are; -1 (not mapped) never moves.
std::string ShiftHardwareMapping(const std::string& name, const std::string& value, std::int32_t offset)
{
    if (!StartsWith(name, kHardwareMappedPrefix) || value.size() < 4)
        return value;
    // The number is the first four bytes, lowest byte first, whatever the byte order of the
    // machine. Bytes 5 0 0 0 with offset 20 become 25 0 0 0; any further bytes are kept.
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>(value[static_cast<size_t>(i)]);
    if (static_cast<std::int32_t>(bits) == -1)
        return value;
    // Unsigned addition wraps, so the offset -20 takes 25 back to 5 without signed overflow.
    bits += static_cast<std::uint32_t>(offset);
    std::string shifted = value;
    for (size_t i = 0; i < 4; ++i)
        shifted[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return shifted;
}

} // namespace

// A Sonarium preset in mode 1 counts as Sonarium itself. In another mode the instrument of its
// first slot is returned, or 0 if it has no slots.
std::int32_t PresetData::GetSingleInstrumentId(const PresetData& preset)
{
    if (preset.mId.mInstrumentIndex != kSonariumInstrumentIndex)
        return preset.mId.mInstrumentIndex;
    std::int32_t instrument = 0;
    if (preset.mSlots.empty())
        VLOG_LOC("preset", kLogError, "This preset is a Single of Sonarium, it should have children - ",
                 preset.mId.ToDebugString());
    else
        instrument = preset.mSlots[0].mInstrumentIndex;
    return preset.mId.mMode == 1 ? kSonariumInstrumentIndex : instrument;
}

std::int32_t PresetData::GetInstrumentIdOnSlot(const PresetData& preset, std::uint32_t slot)
{
    if (slot == 0)
        return preset.mId.mInstrumentIndex;
    if (slot <= preset.mSlots.size())
        return preset.mSlots[slot - 1].mInstrumentIndex;
    VLOG("preset", kLogInfo, "Cannot get instrument on slot ", slot, " - only ", preset.mSlots.size(),
         " slots availables");
    return 0;
}

// For slot 2 the old mId moves to mSlots[1], the old mSlots to mSlotLists[1], and each name gets
// the key of slot 2 in front. The outer mId keeps its name and other fields; only instrument and
// mode change. A refused slot leaves the preset untouched.
bool PresetData::ConvertPresetToSonariumSlot(PresetData& preset, std::uint32_t slot, std::int32_t mode)
{
    if (slot == 0)
    {
        VLOG("preset", kLogInfo, "Cannot load a preset on slot 0 ", preset.mId.ToDebugString());
        return false;
    }
    if (slot > kSonariumSlotCount)
    {
        VLOG_LOC("preset", kLogError, "Cannot convert on slot bigger than 2 (sonarium slots nb)",
                 preset.mId.ToDebugString());
        return false;
    }
    // Both are copied first, because the lines below overwrite the members they come from.
    PresetDataId formerId = preset.mId;
    std::vector<PresetDataId> formerSlots = preset.mSlots;
    preset.mSlots.assign(kSonariumSlotCount, PresetDataId());
    preset.mSlotLists.assign(kSonariumSlotCount, std::vector<PresetDataId>());
    preset.mSlots[slot - 1] = std::move(formerId);
    preset.mSlotLists[slot - 1] = std::move(formerSlots);
    preset.mId.mInstrumentIndex = kSonariumInstrumentIndex;
    preset.mId.mMode = mode;

    const std::string key = SlotKey(slot);
    std::map<std::string, float> values;
    // All names get the same key, so no two can collide. A new map is filled because the keys of a
    // map cannot be changed in place.
    for (const auto& [name, value] : preset.mValues)
        values[key + name] = value;
    std::map<std::string, std::string> strings;
    for (const auto& [name, value] : preset.mStrings)
        strings[key + name] = slot == 2 ? ShiftHardwareMapping(name, value, kSlot2MappingOffset) : value;
    preset.mValues = std::move(values);
    preset.mStrings = std::move(strings);
    return true;
}

bool PresetData::ConvertSonariumSlotToPluginSingle(PresetData& preset, std::uint32_t slot)
{
    if (slot == 0)
    {
        VLOG("preset", kLogInfo, "Cannot convert slot 0 (Not supported) - ", preset.mId.ToDebugString());
        return false;
    }
    if (preset.mId.mInstrumentIndex != kSonariumInstrumentIndex)
    {
        VLOG_LOC("preset", kLogError, "Can convert ONLY Sonarium - ", preset.mId.ToDebugString());
        return false;
    }
    // A preset in mode 0 has only slot 1 to give, even if mSlots holds more entries.
    if (slot != 1 && preset.mId.mMode == 0)
    {
        VLOG_LOC("preset", kLogError, "Cannot convert slot ", slot, " as the current slot is a Single - ",
                 preset.mId.ToDebugString());
        return false;
    }
    if (slot > preset.mSlots.size())
    {
        VLOG_LOC("preset", kLogError, "Trying to extract slot ", slot, " to single when preset only has ",
                 preset.mSlots.size(), " children - ", preset.mId.ToDebugString());
        return false;
    }
    // Copied before mSlots is replaced by the children of this slot.
    PresetDataId slotId = preset.mSlots[slot - 1];
    std::vector<PresetDataId> children;
    // A slot without a list of its own has no children, which is not an error.
    if (slot <= preset.mSlotLists.size())
        children = preset.mSlotLists[slot - 1];
    preset.mId = std::move(slotId);
    preset.mSlots = std::move(children);
    preset.mSlotLists.resize(preset.mSlots.size());

    const std::string key = SlotKey(slot);
    std::map<std::string, float> values;
    // Values of the other slot and values without a slot key are dropped here.
    for (const auto& [name, value] : preset.mValues)
        if (StartsWith(name, key))
            values[name.substr(key.size())] = value;
    std::map<std::string, std::string> strings;
    for (const auto& [name, value] : preset.mStrings)
    {
        if (!StartsWith(name, key))
            continue;
        const std::string plain = name.substr(key.size());
        // Undoes the shift: a mapping stored as 25 in slot 2 becomes 5 again.
        strings[plain] = slot == 2 ? ShiftHardwareMapping(plain, value, -kSlot2MappingOffset) : value;
    }
    preset.mValues = std::move(values);
    preset.mStrings = std::move(strings);
    return true;
}

bool PresetData::RemoveSlot(PresetData& preset, std::uint32_t slot)
{
    if (slot == 0)
    {
        VLOG_LOC("preset", kLogError, "This preset is a Single - cannot remove slot - ", preset.mId.ToDebugString());
        return false;
    }
    if (preset.mId.mInstrumentIndex != kSonariumInstrumentIndex)
    {
        VLOG_LOC("preset", kLogError, "Can remove slot ONLY on Sonarium - ", preset.mId.ToDebugString());
        return false;
    }
    if (slot > preset.mSlots.size())
    {
        VLOG_LOC("preset", kLogError, "Trying to remove slot ", slot, " when preset only has ", preset.mSlots.size(),
                 " children - ", preset.mId.ToDebugString());
        return false;
    }
    // The entry is emptied, not erased, so the other slot keeps its number: after slot 1 is
    // removed, slot 2 is still mSlots[1].
    preset.mSlots[slot - 1] = PresetDataId();
    if (slot <= preset.mSlotLists.size())
        preset.mSlotLists[slot - 1].clear();
    const std::string key = SlotKey(slot);
    std::erase_if(preset.mValues, [&key](const auto& entry) { return StartsWith(entry.first, key); });
    std::erase_if(preset.mStrings, [&key](const auto& entry) { return StartsWith(entry.first, key); });
    return true;
}

// Expects plain names without a slot key. Only the source child's values remain, under the
// target's key; those of other children, the target's old ones included, are dropped. When it
// returns false the preset is unchanged.
bool PresetData::ConvertPresetChildXToChildY(PresetData& preset, std::int32_t childX, std::int32_t childY)
{
    if (childX == childY)
    {
        VLOG("preset", kLogInfo, "Do not convert when src and dest are identical");
        return false;
    }
    const int instrument = preset.mId.mInstrumentIndex;
    if (GetSlotNames(0, instrument).key.empty())
    {
        VLOG_LOC("preset", kLogError, "Cannot convert slot when no instrument specified - ",
                 preset.mId.ToDebugString());
        return false;
    }
    const std::string source = GetChildKey(childX, instrument);
    const std::string target = GetChildKey(childY, instrument);
    std::map<std::string, float> values;
    for (const auto& [name, value] : preset.mValues)
        if (StartsWith(name, source))
            values[target + name.substr(source.size())] = value;
    std::map<std::string, std::string> strings;
    for (const auto& [name, value] : preset.mStrings)
        if (StartsWith(name, source))
            strings[target + name.substr(source.size())] = value;
    preset.mValues = std::move(values);
    preset.mStrings = std::move(strings);
    return true;
}

// Derives the variation from a parameter value between 0 and 1. If the preset lacks that
// parameter, the result is false with index 0 and the mode unchanged. An instrument without a
// table entry gets index 0 and true.
bool PresetData::ComputeVariation(PresetData& preset)
{
    PresetDataId& id = preset.mId;
    id.mVariationIndex = 0;
    const auto& table = InstrumentVariationTable();
    const auto entry = table.find(id.mInstrumentIndex);
    if (entry != table.end())
    {
        const auto value = preset.mValues.find(entry->second.parameterName);
        if (value == preset.mValues.end())
            return false;
        const int count = static_cast<int>(entry->second.variationNames.size());
        int index = 0;
        if (count > 0)
        {
            // With 4 names, 0.5 gives 2.0 and index 2, while 1.0 gives 4.0 and is held at index 3.
            // The limits and NaN are handled before the cast, since converting a float that does
            // not fit into an int is undefined.
            const float scaled = static_cast<float>(count) * value->second;
            if (std::isnan(scaled) || scaled <= 0.0f)
                index = 0;
            else if (scaled >= static_cast<float>(count - 1))
                index = count - 1;
            else
                index = static_cast<int>(scaled);
        }
        id.mVariationIndex = index;
    }
    if (id.mInstrumentIndex == kHalxInstrumentIndex)
        id.mMode = id.mVariationIndex != 0 ? 1 : 0;
    return true;
}

// Turns an Algorithm value stored in steps of 1/32 into steps of 1/31: 0.5 is 16/32 and becomes
// 16/31, about 0.516. A value that is a whole number of neither step is kept.
bool PresetData::RefreshAlgorithmValue(PresetData& preset, std::uint32_t slot)
{
    PresetDataId* id = nullptr;
    if (slot == 0)
        id = &preset.mId;
    else if (slot <= preset.mSlots.size())
        id = &preset.mSlots[slot - 1];
    if (id == nullptr || id->mInstrumentIndex != kAlgorithmInstrumentIndex)
        return true;

    const std::string name = slot == 0 ? std::string("Algorithm") : SlotKey(slot) + "Algorithm";
    const auto found = preset.mValues.find(name);
    if (found == preset.mValues.end())
        return true; // nothing to refresh for a preset without the value
    const float value = found->second;
    const float times32 = value * 32.0f;
    if (std::isfinite(times32) && std::floor(times32) == times32)
        found->second = times32 * kOneThirtyFirst;
    // Tests the original value again and must come second, so that steps of 1/31 win where both
    // fit: 1.0 would become 32/31 above, and is set back to about 1 here.
    const float times31 = value * 31.0f;
    if (std::isfinite(times31) && std::floor(times31) == times31)
        found->second = times31 * kOneThirtyFirst;
    id->mMode = id->mVariationIndex != 0 ? 1 : 0;
    return true;
}

bool PresetData::RefreshAllSlots(PresetData& preset)
{
    preset.mId.NormaliseType();
    RefreshAlgorithmValue(preset, 0);
    for (PresetDataId& slotId : preset.mSlots)
        slotId.NormaliseType();
    // Starts at 1, because slot 0 is the preset itself and was refreshed above.
    for (std::uint32_t slot = 1; slot <= preset.mSlots.size(); ++slot)
        RefreshAlgorithmValue(preset, slot);
    return true;
}

} // namespace Velmora::JuceVelmoraLib
