/*
 * Paints 128-entry key colour tables and converts between normalised control values and list
 * indices. Ranges are painted through Fill, and a later call overwrites an earlier one, so the
 * order of the calls decides where ranges overlap. Nothing is remembered here between calls:
 * LearnSplit keeps its memory in the record the caller passes in.
 */
#include "wrapperlib/src/midi/hardwarekeyboard.h"

#include "basictools/numbertools.h"

#include <algorithm>
#include <cmath>

namespace Velmora::WrapperLib::HardwareKeyboard {

namespace {

std::int32_t RoundedTimes(float value, float factor)
{
    // NaN would pass through the clamp, so it is caught first. Limiting the value to -4..4 keeps
    // the product small enough for the integer cast. Halves round away from zero: 0.375 x 4 = 1.5
    // gives 2.
    if (!std::isfinite(value))
        return 0;
    return static_cast<std::int32_t>(std::lround(std::clamp(value, -4.0f, 4.0f) * factor));
}

} // namespace

void Fill(KeyColours& keys, std::int32_t first, std::int32_t last, std::uint8_t colour)
{
    // An empty range paints nothing, which callers rely on: ApplyFirstPlayableNote with n = 0 asks
    // for 0..-1 and leaves the table unchanged.
    first = std::max(first, 0);
    last = std::min(last, kNbKeys - 1);
    for (std::int32_t k = first; k <= last; ++k)
        keys[static_cast<std::size_t>(k)] = colour;
}

void ApplyFirstPlayableNote(KeyColours& keys, std::int32_t n)
{
    Fill(keys, 0, n - 1, kColourOutside);
}

std::uint8_t FixedKeyColour(std::int32_t key)
{
    return key < 21 || key > 108 ? kColourOutside : kColourNeutral;
}

void ApplySplit(KeyColours& keys, bool splitOn, float splitPoint)
{
    if (!splitOn)
    {
        keys.fill(kColourNeutral);
        return;
    }
    // 0.5 gives p = 64, so keys 0..63 are lower and 64..127 upper. 1.0 gives p = 128, which leaves
    // the upper range empty.
    const std::int32_t p = std::isfinite(splitPoint) ? static_cast<std::int32_t>(std::clamp(splitPoint, 0.0f, 1.0f) * 128.0f) : 0;
    Fill(keys, 0, p - 1, kColourLowerPart);
    Fill(keys, p, kNbKeys - 1, kColourUpperPart);
}

void ApplyBass(KeyColours& keys, bool bassOn, bool greyKeys)
{
    Fill(keys, 0, 20, kColourOutside);
    if (bassOn)
    {
        // w is the first upper key, so the lower part covers 21..47, or 21..59 with grey keys.
        const std::int32_t w = greyKeys ? 60 : 48;
        Fill(keys, 21, w - 1, kColourLowerPart);
        Fill(keys, w, 108, kColourUpperPart);
    }
    else
        Fill(keys, 21, 108, kColourNeutral);
    Fill(keys, 109, 127, kColourOutside);
}

std::int32_t MidiMode(float value)
{
    return std::clamp(RoundedTimes(value, 4.0f), 0, 4);
}

void ApplyMidiMode(KeyColours& keys, std::int32_t mode, float lowerSplit, float upperSplit)
{
    keys.fill(kColourOutside);
    switch (mode)
    {
    case 0:
    case 4:
        Fill(keys, 36, 84, kColourUpperPart);
        break;
    case 1:
    {
        // With splits of 0.35 and 0.5, h = 45 and e = 65, so j = 44 and m = 64: bass 36..43, lower
        // 44..63, upper 64..84. The bass part ends at key 48 at the latest, and an m of 85 leaves
        // no upper part. The upper part is painted last and wins where the splits cross.
        const std::int32_t h = std::clamp(RoundedTimes(lowerSplit, 129.0f), 0, 129);
        const std::int32_t e = std::clamp(RoundedTimes(upperSplit, 129.0f), 0, 129);
        const std::int32_t j = std::max(h - 1, 36);
        const std::int32_t m = std::clamp(e - 1, 36, 85);
        Fill(keys, 36, std::min(j, 49) - 1, kColourBassPart);
        Fill(keys, j, m - 1, kColourLowerPart);
        Fill(keys, m, 84, kColourUpperPart);
        break;
    }
    case 2:
        Fill(keys, 36, 48, kColourBassPart);
        break;
    case 3:
        Fill(keys, 36, 84, kColourLowerPart);
        break;
    default:
        keys.fill(kColourNeutral);
        break;
    }
}

std::int32_t Selection(std::int32_t n, float value)
{
    if (n <= 0 || !std::isfinite(value))
        return 0;
    // The limits are tested as floats because casting an out-of-range float to an integer is
    // undefined. For n = 5, 0.5 gives 2.5 and so index 2, while 1.0 gives index 4 rather than 5.
    const float scaled = static_cast<float>(n) * value;
    if (scaled <= 0.0f)
        return 0;
    if (scaled >= static_cast<float>(n))
        return n - 1;
    return std::min(static_cast<std::int32_t>(scaled), n - 1);
}

float SelectionValue(std::int32_t selection, std::int32_t n)
{
    if (n <= 1)
        return 0.0f;
    // Selection turns this value back into the same index: 3 of 5 gives 0.75, and 5 x 0.75 = 3.75
    // truncates to 3.
    return static_cast<float>(std::clamp(selection, 0, n - 1)) / static_cast<float>(n - 1);
}

std::int32_t Step(float value)
{
    // 64/127 is the resting point: 63/127 gives -1 and 65/127 gives 1.
    return std::clamp(RoundedTimes(value, 127.0f) - 64, -1, 1);
}

std::int32_t NextFilterSelection(float value, std::int32_t n, std::int32_t current)
{
    if (n <= 0)
        return 0;
    const std::int32_t w = std::isfinite(value) ? static_cast<std::int32_t>(std::clamp(value, 0.0f, 1.0f) * 128.0f) / 2 : 0;
    // Choosing the current selection again returns to 0. With value 3/127, w is 1, so the result
    // is 2, or 0 if 2 was already current.
    const std::int32_t next = w == current - 1 ? 0 : w + 1;
    return std::clamp(next, 0, n - 1);
}

SplitChange LearnSplit(SplitLearnRecord& record, std::int32_t key, float value)
{
    SplitChange change;
    key = std::clamp(key, 0, kNbKeys - 1);
    // Only an exact repeat of key and value is ignored. A fresh record holds key 0 and value 0, so
    // that event also counts as a repeat.
    if (key == record.key && value == record.value)
        return change;
    change.changed = true;
    // The same key with another value while pending turns the split off, and both slots keep their
    // full 0..1 defaults. Key 60 first sets slot 1 up to 59/127 and slot 2 from 60/127; the second
    // event clears this, and a third sets it again.
    if (record.pending && key == record.key)
    {
        record = {false, static_cast<std::uint8_t>(key), value};
        change.text = "Split Point:\nOff";
        return change;
    }
    record = {true, static_cast<std::uint8_t>(key), value};
    // A split on the lowest key leaves slot 1 on that key alone rather than on a negative note.
    change.slot1High = static_cast<float>(std::max(key - 1, 0)) / 127.0f;
    change.slot2Low = static_cast<float>(key) / 127.0f;
    change.text = "Split Point:\n" + MidiNoteName(key);
    return change;
}

const char* PartModeText(bool part1Pressed, bool part2Pressed)
{
    if (part1Pressed && part2Pressed)
        return "Part 1 + 2 : On";
    if (part2Pressed)
        return "Part2 On (1 Off)";
    if (part1Pressed)
        return "Part1 On (2 Off)";
    return "Disabled";
}

std::string PartModeDisplay(const std::string& title, bool part1Pressed, bool part2Pressed)
{
    return title + ":\n" + PartModeText(part1Pressed, part2Pressed);
}

OctaveShift ShiftOctave(std::int32_t n, float v, std::int32_t step)
{
    OctaveShift shift;
    if (n <= 0)
        return shift;
    const std::int32_t current = Selection(n, v);
    // Steps stop at the ends of the list instead of wrapping.
    shift.index = std::clamp(current + step, 0, n - 1);
    shift.value = SelectionValue(shift.index, n);
    return shift;
}

std::string OctaveDisplay(std::int32_t part, const std::string& octaveName)
{
    return "Part " + std::to_string(part) + " Oct:\n" + octaveName;
}

} // namespace Velmora::WrapperLib::HardwareKeyboard
