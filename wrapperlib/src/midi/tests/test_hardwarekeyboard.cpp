/*
 * Checks the arithmetic behind a hardware keyboard's key colours, list selections, split learning
 * and octave shifts with plain numbers and no device. The colour functions paint a KeyColours map
 * in place, and Runs folds the map into its colour changes so that a mismatch names the key where
 * a zone starts. Split learning carries its state from call to call in one SplitLearnRecord, so
 * the order of those calls matters. The selection and octave helpers take everything they need as
 * arguments.
 */
#include "wrapperlib/src/midi/hardwarekeyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace Velmora::WrapperLib::HardwareKeyboard;

namespace {

// The colour map as runs: (first key, colour) for each change of colour.
std::vector<std::pair<int, int>> Runs(const KeyColours& keys)
{
    // Keys coloured 1, 1, 6 give {0, 1}, {2, 6}. A run has no end of its own: it lasts until the
    // next entry, and the last one reaches the final key.
    std::vector<std::pair<int, int>> runs;
    for (int k = 0; k < kNbKeys; ++k)
        if (runs.empty() || runs.back().second != keys[static_cast<std::size_t>(k)])
            runs.emplace_back(k, keys[static_cast<std::size_t>(k)]);
    return runs;
}

KeyColours Blank()
{
    KeyColours keys;
    // Zero then shows up in Runs wherever a function left a key untouched.
    keys.fill(0);
    return keys;
}

TEST(KeyColourMaps, SplitBassFirstPlayableAndFixedColours)
{
    // The map is not blanked between the split and bass calls, so each expected list also proves
    // that the call repaints every key. Out-of-range split values are clamped: -2 acts like 0 and
    // leaves no lower zone.
    KeyColours keys = Blank();
    ApplySplit(keys, true, 0.5f);
    EXPECT_EQ(Runs(keys), (std::vector<std::pair<int, int>>{{0, 1}, {64, 6}}));
    ApplySplit(keys, true, 1.0f);
    EXPECT_EQ(Runs(keys), (std::vector<std::pair<int, int>>{{0, 1}}));
    ApplySplit(keys, true, -2.0f);
    EXPECT_EQ(Runs(keys), (std::vector<std::pair<int, int>>{{0, 6}}));
    ApplySplit(keys, false, 0.5f);
    EXPECT_EQ(Runs(keys), (std::vector<std::pair<int, int>>{{0, 16}}));

    // Only keys 21 to 108 are coloured as playable; the rest get 17. The last argument moves the
    // border between the two zones from key 48 to key 60 and has no visible effect when the split
    // is off.
    ApplyBass(keys, true, false);
    EXPECT_EQ(Runs(keys), (std::vector<std::pair<int, int>>{{0, 17}, {21, 1}, {48, 6}, {109, 17}}));
    ApplyBass(keys, true, true);
    EXPECT_EQ(Runs(keys), (std::vector<std::pair<int, int>>{{0, 17}, {21, 1}, {60, 6}, {109, 17}}));
    ApplyBass(keys, false, true);
    EXPECT_EQ(Runs(keys), (std::vector<std::pair<int, int>>{{0, 17}, {21, 16}, {109, 17}}));

    // This function paints only the keys below the given note and keeps the others, so it needs a
    // fresh map to show the border at key 3.
    keys = Blank();
    ApplyFirstPlayableNote(keys, 3);
    EXPECT_EQ(Runs(keys), (std::vector<std::pair<int, int>>{{0, 17}, {3, 0}}));
    ApplyFirstPlayableNote(keys, 500); // past the keyboard: every key, nothing beyond
    EXPECT_EQ(Runs(keys), (std::vector<std::pair<int, int>>{{0, 17}}));

    // Both sides of each border are checked: 21 and 108 are the first and last of the 88 playable
    // keys.
    EXPECT_EQ(FixedKeyColour(20), 17);
    EXPECT_EQ(FixedKeyColour(21), 16);
    EXPECT_EQ(FixedKeyColour(108), 16);
    EXPECT_EQ(FixedKeyColour(109), 17);
}

TEST(KeyColourMaps, MidiModes)
{
    const struct
    {
        float modeValue;
        // Split values are fractions of 129, and the zone starts one key below the scaled number:
        // 45/129 starts colour 1 at key 44, and 70/129 starts colour 6 at key 69.
        float lower;
        float upper;
        std::vector<std::pair<int, int>> runs;
    } cases[] = {
        {0.0f, 0, 0, {{0, 17}, {36, 6}, {85, 17}}},
        {1.0f, 0, 0, {{0, 17}, {36, 6}, {85, 17}}},
        {0.25f, 0.0f, 0.0f, {{0, 17}, {36, 6}, {85, 17}}},                    // both splits at 0
        {0.25f, 45.0f / 129, 70.0f / 129, {{0, 17}, {36, 10}, {44, 1}, {69, 6}, {85, 17}}},
        {0.25f, 1.0f, 1.0f, {{0, 17}, {36, 10}, {49, 17}}}, // splits at the top stay inside the keyboard
        {0.5f, 0, 0, {{0, 17}, {36, 10}, {49, 17}}},
        {0.75f, 0, 0, {{0, 17}, {36, 1}, {85, 17}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.modeValue);
        KeyColours keys = Blank();
        ApplyMidiMode(keys, MidiMode(c.modeValue), c.lower, c.upper);
        EXPECT_EQ(Runs(keys), c.runs);
    }
    // MidiMode limits its result to 0..4, so an unknown mode can only be passed in directly; it
    // colours the whole keyboard 16.
    KeyColours keys = Blank();
    ApplyMidiMode(keys, 9, 0, 0);
    EXPECT_EQ(Runs(keys), (std::vector<std::pair<int, int>>{{0, 16}}));
    EXPECT_EQ(MidiMode(2.0f), 4);
    EXPECT_EQ(MidiMode(-1.0f), 0);
}

TEST(KeyboardIndexMaths, SelectionsStepsAndFilterDisplay)
{
    EXPECT_EQ(Selection(17, 0.0f), 0);
    EXPECT_EQ(Selection(17, 1.0f), 16);
    EXPECT_EQ(Selection(17, 3.0f), 16);
    EXPECT_EQ(Selection(0, 0.5f), 0);
    // The inverse of Selection divides by the last index, not by the count: entry 2 of 5 gives 2 /
    // 4 = 0.5.
    EXPECT_FLOAT_EQ(SelectionValue(2, 5), 0.5f);
    EXPECT_FLOAT_EQ(SelectionValue(9, 5), 1.0f); // past the list: the last entry
    EXPECT_FLOAT_EQ(SelectionValue(-3, 5), 0.0f);
    EXPECT_FLOAT_EQ(SelectionValue(0, 1), 0.0f); // one entry: no division by zero
    EXPECT_FLOAT_EQ(SelectionValue(0, 0), 0.0f);

    // 64/127 is the rest position. Only the direction counts, not the distance: 63/127 and 0 both
    // give -1.
    EXPECT_EQ(Step(64.0f / 127.0f), 0);
    EXPECT_EQ(Step(63.0f / 127.0f), -1);
    EXPECT_EQ(Step(0.0f), -1);
    EXPECT_EQ(Step(1.0f), 1);

    // w = int(v x 128) / 2: 0.5 gives w 32.
    EXPECT_EQ(NextFilterSelection(0.5f, 40, 5), 33);
    // The usual result is w + 1, which is 33 here. When that entry is already selected the result
    // is 0 instead, so the same press toggles the filter off its entry.
    EXPECT_EQ(NextFilterSelection(0.5f, 40, 33), 0); // w is the current selection's predecessor
    EXPECT_EQ(NextFilterSelection(0.5f, 10, 5), 9);  // clamped to the list
    EXPECT_EQ(NextFilterSelection(0.5f, 0, 5), 0);
}

TEST(KeyboardSplitLearn, LearnRepeatAndTurnOff)
{
    SplitLearnRecord record;
    // The two zones meet without overlapping: slot 1 ends at key 59 and slot 2 starts at the
    // learned key 60.
    SplitChange change = LearnSplit(record, 60, 0.8f);
    EXPECT_TRUE(change.changed);
    EXPECT_FLOAT_EQ(change.slot1Low, 0.0f);
    EXPECT_FLOAT_EQ(change.slot1High, 59.0f / 127.0f);
    EXPECT_FLOAT_EQ(change.slot2Low, 60.0f / 127.0f);
    EXPECT_FLOAT_EQ(change.slot2High, 1.0f);
    EXPECT_EQ(change.text, "Split Point:\nC3");

    EXPECT_FALSE(LearnSplit(record, 60, 0.8f).changed); // the same event again

    change = LearnSplit(record, 60, 0.5f); // another velocity: the split goes off
    EXPECT_TRUE(change.changed);
    // With the split off both slots cover the full range, so slot 1 ends at 1 and slot 2 starts at
    // 0.
    EXPECT_FLOAT_EQ(change.slot1High, 1.0f);
    EXPECT_FLOAT_EQ(change.slot2Low, 0.0f);
    EXPECT_EQ(change.text, "Split Point:\nOff");
    EXPECT_FALSE(record.pending);

    // The lowest key never posts a negative note.
    change = LearnSplit(record, 0, 0.9f);
    EXPECT_TRUE(change.changed);
    // One key below 0 would be -1, so the upper end of slot 1 is held at 0 and both zones contain
    // key 0.
    EXPECT_FLOAT_EQ(change.slot1High, 0.0f);
    EXPECT_FLOAT_EQ(change.slot2Low, 0.0f);
    change = LearnSplit(record, 300, 0.9f);
    EXPECT_FLOAT_EQ(change.slot2Low, 1.0f);
}

TEST(KeyboardParts, ThePartTextsAndOctaves)
{
    const struct
    {
        bool part1;
        bool part2;
        const char* text;
    } cases[] = {
        {true, true, "Part 1 + 2 : On"},
        {false, true, "Part2 On (1 Off)"},
        {true, false, "Part1 On (2 Off)"},
        {false, false, "Disabled"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PartModeDisplay("Cutoff", c.part1, c.part2), std::string("Cutoff:\n") + c.text);

    // Five octave names: -2 .. +2.
    OctaveShift shift = ShiftOctave(5, 0.5f, 1); // index 2 -> 3
    // 0.5 over five names is index 2; one step up gives 3, and the value is 3 / 4 = 0.75.
    EXPECT_EQ(shift.index, 3);
    EXPECT_FLOAT_EQ(shift.value, 0.75f);
    shift = ShiftOctave(5, 1.0f, 1); // the top stays the top
    EXPECT_EQ(shift.index, 4);
    EXPECT_FLOAT_EQ(shift.value, 1.0f);
    shift = ShiftOctave(5, 0.0f, -1);
    EXPECT_EQ(shift.index, 0);
    shift = ShiftOctave(1, 0.7f, 1); // a single name: always value 0
    EXPECT_EQ(shift.index, 0);
    EXPECT_FLOAT_EQ(shift.value, 0.0f);
    // An empty list has no last index to divide by, so the value is 0 here too.
    shift = ShiftOctave(0, 0.7f, 1);
    EXPECT_FLOAT_EQ(shift.value, 0.0f);
    EXPECT_EQ(OctaveDisplay(2, "+1"), "Part 2 Oct:\n+1");
}

} // namespace
