/*
 * Exercises the PresetData operations that move a plain preset into a slot of a host preset and
 * back, remove a slot, renumber child parameters and refresh derived id fields. A slot's content
 * lives in two places that must stay in step: key prefixes such as `_Slot2_` in mValues and
 * mStrings, and the entry at slot number minus one in mSlots and mSlotLists. The operations edit
 * the preset in place and report refusal by returning false and logging. Tests that look at
 * messages clear mSink just before the call, so that logging from the setup does not count.
 */
#include "presettestutil.h"

#include "jucevelmoralib/src/preset/presetdata.h"

#include <gmock/gmock.h>

using namespace Velmora::JuceVelmoraLib;
using namespace PresetTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Stores the number as 4 bytes, least significant first, whatever the byte order of the machine:
// 270 (0x10E) gives 0E 01 00 00.
std::string Mapping(std::int32_t value)
{
    std::string bytes(4, '\0');
    // Going through unsigned wraps modulo 2^32, so a negative number is shifted as plain bits: -30
    // becomes 0xFFFFFFE2 and is stored as E2 FF FF FF.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return bytes;
}

// Starting preset with one entry of every kind a conversion has to carry: an identity, a child, a
// float, a mapping string and an ordinary string. Instrument 7 differs from 1, the number a host
// preset gets.
PresetData PlainPreset(std::int32_t mapping)
{
    PresetData preset;
    preset.mId.mName = "Deep";
    preset.mId.mPack = "Bass";
    preset.mId.mInstrumentIndex = 7;
    preset.mSlots = {PresetDataId()};
    preset.mSlots[0].mName = "Child";
    preset.mValues["Cutoff"] = 0.5f;
    // The key, not the content, marks this as a mapping string; "Text" below is the counterpart
    // that must pass through with its value unchanged.
    preset.mStrings["__HW_Mapped__Cutoff"] = Mapping(mapping);
    preset.mStrings["Text"] = "hello";
    return preset;
}

class Slots : public LoggedTest
{
};

} // namespace

TEST_F(Slots, ConvertIntoASlotAndBack)
{
    // Kept const as the reference for the whole round trip, because the conversions overwrite
    // their argument.
    const PresetData plain = PlainPreset(5);
    PresetData multi = plain;
    // The arguments are the slot, counted from 1, and the mode of the resulting host. Mode 1 gives
    // a host with two slots, mode 0 a single host.
    ASSERT_TRUE(PresetData::ConvertPresetToSonariumSlot(multi, 2, 1));
    EXPECT_EQ(multi.mId.mInstrumentIndex, 1);
    EXPECT_EQ(multi.mId.mMode, 1);
    EXPECT_EQ(multi.mId.mName, "Deep") << "the rest of the identity stays";
    // ASSERT rather than EXPECT: the lines below index both vectors, so the test has to stop if
    // the sizes are wrong.
    ASSERT_EQ(multi.mSlots.size(), 2u);
    ASSERT_EQ(multi.mSlotLists.size(), 2u);
    // Slot 2 is index 1. Index 0 belongs to slot 1, which received nothing and keeps a default id.
    EXPECT_TRUE(multi.mSlots[0] == PresetDataId());
    // The identity from before the conversion, instrument 7 included, is parked in the slot;
    // extraction needs it to rebuild the plain preset.
    EXPECT_TRUE(multi.mSlots[1] == plain.mId);
    EXPECT_TRUE(multi.mSlotLists[0].empty());
    // The preset's own children move one level down, from mSlots to the child list of the slot,
    // since mSlots now holds the host's slots.
    ASSERT_EQ(multi.mSlotLists[1].size(), 1u);
    EXPECT_EQ(multi.mSlotLists[1][0].mName, "Child");
    // Comparing the whole map also proves that the key without prefix is gone.
    EXPECT_EQ(multi.mValues, (std::map<std::string, float>{{"_Slot2_Cutoff", 0.5f}}));
    // Mapping numbers are shifted by 20 in slot 2: 5 becomes 25.
    EXPECT_EQ(multi.mStrings.at("_Slot2___HW_Mapped__Cutoff"), Mapping(25));
    EXPECT_EQ(multi.mStrings.at("_Slot2_Text"), "hello");
    // Together with the two lookups above, a size of 2 shows that no string was left under its old
    // key.
    EXPECT_EQ(multi.mStrings.size(), 2u);

    // Entries of slot 1 and of the host player are dropped when slot 2 comes out.
    multi.mValues["_Slot1_Cutoff"] = 0.1f;
    // A key without slot prefix belongs to the host itself, so it must not reach the extracted
    // preset.
    multi.mValues["Volume"] = 0.9f;
    multi.mStrings["_Slot1___HW_Mapped__Cutoff"] = Mapping(3);
    PresetData single = multi;
    ASSERT_TRUE(PresetData::ConvertSonariumSlotToPluginSingle(single, 2));
    EXPECT_TRUE(single.mId == plain.mId);
    EXPECT_EQ(single.mValues, plain.mValues);
    // Covers the reverse shift as well: the mapping number goes from 25 back to 5.
    EXPECT_EQ(single.mStrings, plain.mStrings);
    ASSERT_EQ(single.mSlots.size(), 1u);
    EXPECT_EQ(single.mSlots[0].mName, "Child");
    EXPECT_EQ(single.mSlotLists.size(), 1u) << "child lists follow the number of slots";

    // Slot 1 keeps mapping numbers as they are.
    PresetData inSlot1 = plain;
    ASSERT_TRUE(PresetData::ConvertPresetToSonariumSlot(inSlot1, 1, 1));
    EXPECT_EQ(inSlot1.mStrings.at("_Slot1___HW_Mapped__Cutoff"), Mapping(5));
    ASSERT_TRUE(PresetData::ConvertSonariumSlotToPluginSingle(inSlot1, 1));
    EXPECT_EQ(inSlot1.mStrings.at("__HW_Mapped__Cutoff"), Mapping(5));
}

// Sends every row through slot 2 and back. The number in the first 4 bytes goes up by 20 on the
// way in and down by 20 on the way out, except -1, which stands for "not mapped" and stays as it
// is.
TEST_F(Slots, HardwareMappingRule)
{
    struct Case
    {
        const char* what;
        std::string stored;
        std::string inSlot2;
    };
    // 250 + 20 = 270 no longer fits one byte, so FA 00 00 00 must become 0E 01 00 00; adding to
    // the first byte alone would fail that row. The short byte strings pass their length
    // explicitly, because a zero byte would otherwise end them early.
    const Case cases[] = {
        {"number", Mapping(5), Mapping(25)},
        {"not mapped", Mapping(-1), Mapping(-1)},
        {"zero", Mapping(0), Mapping(20)},
        {"carry into the next byte", Mapping(250), Mapping(270)},
        {"negative other than -1", Mapping(-30), Mapping(-10)},
        {"extra bytes are kept", Mapping(1) + "tail", Mapping(21) + "tail"},
        // Fewer than 4 bytes hold no number: copied unchanged, never read past the value.
        {"empty", "", ""},
        {"one byte", std::string("\x05", 1), std::string("\x05", 1)},
        {"three bytes", std::string("\x05\x00\x00", 3), std::string("\x05\x00\x00", 3)},
    };
    for (const Case& c : cases)
    {
        PresetData preset;
        preset.mId.mInstrumentIndex = 7;
        preset.mStrings["__HW_Mapped__X"] = c.stored;
        // Holds the same 4 bytes as a mapping of 5, so an implementation that judged by content
        // instead of by key would be caught.
        preset.mStrings["Other"] = Mapping(5);
        ASSERT_TRUE(PresetData::ConvertPresetToSonariumSlot(preset, 2, 1)) << c.what;
        EXPECT_EQ(preset.mStrings.at("_Slot2___HW_Mapped__X"), c.inSlot2) << c.what;
        EXPECT_EQ(preset.mStrings.at("_Slot2_Other"), Mapping(5)) << "only mapping strings move";
        // Runs on the already converted preset, so the last check compares with the string the row
        // started from.
        ASSERT_TRUE(PresetData::ConvertSonariumSlotToPluginSingle(preset, 2)) << c.what;
        EXPECT_EQ(preset.mStrings.at("__HW_Mapped__X"), c.stored) << c.what;
    }
}

// Each row sets up a preset, tries an operation that must be refused, and checks three things: a
// false result, unchanged content and exactly one log line with the right level and text.
TEST_F(Slots, RefusalsChangeNothing)
{
    struct Case
    {
        const char* what;
        std::function<bool(PresetData&)> operation;
        // Brings the plain preset into the state the refusal needs; it runs before the snapshot is
        // taken.
        std::function<void(PresetData&)> prepare;
        // Expected text. A trailing blank means that the debug text of the preset's id follows it.
        std::string message;
        const char* level;
    };
    // Slot 1 with mode 1: a host with two slots, which makes slot 3 the first missing one.
    const auto asMulti = [](PresetData& p) { PresetData::ConvertPresetToSonariumSlot(p, 1, 1); };
    // Same slot but mode 0, which makes the host a Single; asking it for slot 2 must then be
    // refused.
    const auto asSingleHost = [](PresetData& p) { PresetData::ConvertPresetToSonariumSlot(p, 1, 0); };
    const auto none = [](PresetData&) {};
    const Case cases[] = {
        {"slot 0", [](PresetData& p) { return PresetData::ConvertPresetToSonariumSlot(p, 0, 1); }, none,
         "Cannot load a preset on slot 0 ", "info"},
        {"slot 3", [](PresetData& p) { return PresetData::ConvertPresetToSonariumSlot(p, 3, 1); }, none,
         "Cannot convert on slot bigger than 2 (sonarium slots nb)", "error"},
        {"extract slot 0", [](PresetData& p) { return PresetData::ConvertSonariumSlotToPluginSingle(p, 0); }, asMulti,
         "Cannot convert slot 0 (Not supported) - ", "info"},
        {"extract from a plain preset",
         [](PresetData& p) { return PresetData::ConvertSonariumSlotToPluginSingle(p, 1); }, none,
         "Can convert ONLY Sonarium - ", "error"},
        {"extract slot 2 of a single", [](PresetData& p) { return PresetData::ConvertSonariumSlotToPluginSingle(p, 2); },
         asSingleHost, "Cannot convert slot 2 as the current slot is a Single - ", "error"},
        {"extract a missing slot", [](PresetData& p) { return PresetData::ConvertSonariumSlotToPluginSingle(p, 3); },
         asMulti, "Trying to extract slot 3 to single when preset only has 2 children - ", "error"},
        {"remove slot 0", [](PresetData& p) { return PresetData::RemoveSlot(p, 0); }, asMulti,
         "This preset is a Single - cannot remove slot - ", "error"},
        {"remove from a plain preset", [](PresetData& p) { return PresetData::RemoveSlot(p, 1); }, none,
         "Can remove slot ONLY on Sonarium - ", "error"},
        {"remove a missing slot", [](PresetData& p) { return PresetData::RemoveSlot(p, 3); }, asMulti,
         "Trying to remove slot 3 when preset only has 2 children - ", "error"},
        {"same child", [](PresetData& p) { return PresetData::ConvertPresetChildXToChildY(p, 0, 0); }, none,
         "Do not convert when src and dest are identical", "info"},
        {"children of the host", [](PresetData& p) { return PresetData::ConvertPresetChildXToChildY(p, 0, 1); },
         asMulti, "Cannot convert slot when no instrument specified - ", "error"},
    };
    for (const Case& c : cases)
    {
        PresetData preset = PlainPreset(5);
        c.prepare(preset);
        // Taken after prepare, because the comparison is about what the refused operation did, not
        // about the setup.
        const PresetData before = preset;
        // Drops whatever prepare logged; the count of one line below would otherwise include it.
        mSink.Clear();
        EXPECT_FALSE(c.operation(preset)) << c.what;
        EXPECT_TRUE(preset.HasSameContent(before)) << c.what;
        ASSERT_EQ(mSink.Lines().size(), 1u) << c.what;
        const std::string line = mSink.Lines()[0];
        const std::string message = mSink.Messages()[0];
        // The level is part of the formatted line but not of the bare message, so the two are
        // checked on different strings.
        EXPECT_THAT(line, HasSubstr(std::string("| ") + c.level)) << c.what;
        // Errors carry a function tag in front of the text, so they are matched by substring. Info
        // messages have no tag and are compared whole.
        if (std::string(c.level) == "error")
        {
            EXPECT_THAT(message, HasSubstr(" [ Velmora::JuceVelmoraLib::PresetData::")) << c.what;
            EXPECT_THAT(message, HasSubstr(" ] " + c.message + preset.mId.ToDebugString())) << c.what;
        }
        else if (c.message.back() == ' ')
            EXPECT_EQ(message, c.message + preset.mId.ToDebugString()) << c.what;
        else
            EXPECT_EQ(message, c.message) << c.what;
    }
}

TEST_F(Slots, RemoveSlotKeepsTheOthers)
{
    PresetData preset;
    preset.mId.mInstrumentIndex = 1;
    preset.mId.mMode = 1;
    preset.mSlots = {PresetDataId(), PresetDataId()};
    preset.mSlots[0].mName = "One";
    preset.mSlots[1].mName = "Two";
    preset.mSlotLists = {{PresetDataId()}, {PresetDataId()}};
    // `_Slot10_A` guards the prefix match: it starts with `_Slot1` but not with `_Slot1_`, so
    // removing slot 1 must leave it alone.
    preset.mValues = {{"_Slot1_A", 1.0f}, {"_Slot2_A", 2.0f}, {"Volume", 0.5f}, {"_Slot10_A", 3.0f}};
    preset.mStrings = {{"_Slot1_S", "x"}, {"_Slot2_S", "y"}};
    ASSERT_TRUE(PresetData::RemoveSlot(preset, 1));
    // The slot is emptied, not erased. Erasing it would turn slot 2 into slot 1 while its keys
    // still say `_Slot2_`.
    EXPECT_TRUE(preset.mSlots[0] == PresetDataId());
    EXPECT_EQ(preset.mSlots[1].mName, "Two");
    EXPECT_TRUE(preset.mSlotLists[0].empty());
    EXPECT_EQ(preset.mSlotLists[1].size(), 1u);
    EXPECT_EQ(preset.mValues, (std::map<std::string, float>{{"_Slot2_A", 2.0f}, {"Volume", 0.5f}, {"_Slot10_A", 3.0f}}));
    EXPECT_EQ(preset.mStrings, (std::map<std::string, std::string>{{"_Slot2_S", "y"}}));
}

// Counterpart of the refusal for slot 2 of a single host: with mode 0, slot 1 can still be
// extracted.
TEST_F(Slots, ExtractSlotOneOfASingleHostPreset)
{
    PresetData preset = PlainPreset(5);
    ASSERT_TRUE(PresetData::ConvertPresetToSonariumSlot(preset, 1, 0));
    EXPECT_TRUE(PresetData::ConvertSonariumSlotToPluginSingle(preset, 1)) << "slot 1 works whatever the mode";
    // While hosted the preset had instrument 1; the 7 comes back from the id stored in the slot.
    EXPECT_EQ(preset.mId.mInstrumentIndex, 7);
}

// Moves the parameters of one child to another by rewriting key prefixes. The prefix depends on
// the instrument: `PROG` keys for instrument 7, `Voice` keys for 13.
TEST_F(Slots, ChildConversion)
{
    PresetData preset;
    preset.mId.mInstrumentIndex = 7;
    // Child n is stored under the key of number n + 1: the upper part is PROG1_, the lower PROG2_.
    preset.mValues = {{"PROG1_Cutoff", 0.25f}, {"PROG2_Cutoff", 0.75f}, {"Master", 1.0f}};
    preset.mStrings = {{"PROG1_Name", "up"}, {"Other", "x"}};
    ASSERT_TRUE(PresetData::ConvertPresetChildXToChildY(preset, 0, 1));
    // The 0.25 of child 0 takes over the key of child 1. The old 0.75 is dropped, and so is
    // "Master", which belongs to no child.
    EXPECT_EQ(preset.mValues, (std::map<std::string, float>{{"PROG2_Cutoff", 0.25f}}));
    EXPECT_EQ(preset.mStrings, (std::map<std::string, std::string>{{"PROG2_Name", "up"}}));

    PresetData voices;
    voices.mId.mInstrumentIndex = 13;
    // Child 10 is stored under `Voice11_` and child 2 under `Voice3_`. `Voice1_` is child 0,
    // neither source nor target, and must disappear without being mistaken for `Voice11_`.
    voices.mValues = {{"Voice11_Level", 0.5f}, {"Voice1_Level", 0.1f}};
    ASSERT_TRUE(PresetData::ConvertPresetChildXToChildY(voices, 10, 2));
    EXPECT_EQ(voices.mValues, (std::map<std::string, float>{{"Voice3_Level", 0.5f}}));
}

TEST_F(Slots, InstrumentOfSlots)
{
    PresetData preset = PlainPreset(5);
    EXPECT_EQ(PresetData::GetSingleInstrumentId(preset), 7);
    ASSERT_TRUE(PresetData::ConvertPresetToSonariumSlot(preset, 1, 0));
    EXPECT_EQ(PresetData::GetSingleInstrumentId(preset), 7) << "host single: the instrument of slot 1";
    // Changing the mode alone switches the answer from the instrument in slot 1 to that of the
    // host.
    preset.mId.mMode = 1;
    EXPECT_EQ(PresetData::GetSingleInstrumentId(preset), 1);
    // Slot 0 means the preset itself; slots from 1 on are looked up at index slot - 1.
    EXPECT_EQ(PresetData::GetInstrumentIdOnSlot(preset, 0), 1);
    EXPECT_EQ(PresetData::GetInstrumentIdOnSlot(preset, 1), 7);
    // Slot 2 holds no preset, so the result is 0. Slot 3 below also gives 0 but logs a message,
    // because it lies outside the slots.
    EXPECT_EQ(PresetData::GetInstrumentIdOnSlot(preset, 2), 0);
    mSink.Clear();
    EXPECT_EQ(PresetData::GetInstrumentIdOnSlot(preset, 3), 0);
    EXPECT_THAT(mSink.Messages(), ElementsAre("Cannot get instrument on slot 3 - only 2 slots availables"));

    // A host without any slot entries: the lookup of slot 1 has to give 0 and one message instead
    // of indexing an empty vector.
    PresetData empty;
    empty.mId.mInstrumentIndex = 1;
    mSink.Clear();
    EXPECT_EQ(PresetData::GetSingleInstrumentId(empty), 0);
    ASSERT_EQ(mSink.Messages().size(), 1u);
    EXPECT_THAT(mSink.Messages()[0], HasSubstr("This preset is a Single of Sonarium, it should have children - "));
}

// Derives the variation index from a parameter that depends on the instrument. Values outside 0 to
// 1 end at the nearest variation: for instrument 6, -0.5 gives 0 and 7.0 gives 2. A missing
// parameter gives false, while instruments that need none succeed.
TEST_F(Slots, ComputeVariation)
{
    struct Case
    {
        int instrument;
        const char* parameter;
        float value;
        bool result;
        int variation;
        int mode;
    };
    const Case cases[] = {
        {6, "SYNTH_MODE", 0.99f, true, 2, 9},   {6, "SYNTH_MODE", 1.0f, true, 2, 9},
        {6, "SYNTH_MODE", 0.0f, true, 0, 9},    {6, "SYNTH_MODE", 0.5f, true, 1, 9},
        {6, "SYNTH_MODE", -0.5f, true, 0, 9},   {6, "SYNTH_MODE", 7.0f, true, 2, 9},
        {6, "Missing", 0.5f, false, 0, 9},      {16, "Mic Setup Type", 0.6f, true, 1, 9},
        {7, "Anything", 0.7f, true, 0, 0},      {3, "Anything", 0.7f, true, 0, 9},
    };
    for (const Case& c : cases)
    {
        PresetData preset;
        preset.mId.mInstrumentIndex = c.instrument;
        // A mode that no row computes, so the rows expecting 9 prove it was left alone; instrument
        // 7 resets it to 0.
        preset.mId.mMode = 9;
        preset.mValues[c.parameter] = c.value;
        EXPECT_EQ(PresetData::ComputeVariation(preset), c.result) << c.instrument << " " << c.value;
        EXPECT_EQ(preset.mId.mVariationIndex, c.variation) << c.instrument << " " << c.value;
        EXPECT_EQ(preset.mId.mMode, c.mode) << c.instrument << " " << c.value;
    }
}

TEST_F(Slots, AlgorithmValueAndRefresh)
{
    struct Case
    {
        float stored;
        float expected;
    };
    // 0.5 becomes step 16 of 31, about 0.516, and 0.25 becomes step 8, about 0.258. 0.3 lies
    // between steps 9 and 10 and still must stay as it is, so this is not a general rounding to
    // steps.
    const Case cases[] = {
        {0.5f, 16 * 0.032258064f}, {1.0f, 1.0f}, {0.25f, 8 * 0.032258064f}, {0.3f, 0.3f}, {0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        PresetData preset;
        preset.mId.mInstrumentIndex = 25;
        preset.mId.mVariationIndex = 1;
        preset.mValues["Algorithm"] = c.stored;
        EXPECT_TRUE(PresetData::RefreshAlgorithmValue(preset, 0));
        EXPECT_FLOAT_EQ(preset.mValues.at("Algorithm"), c.expected) << c.stored;
        // The refresh also sets the mode, here to the variation index 1; slot 2 of the host below
        // goes from mode 1 to 0 with variation 0.
        EXPECT_EQ(preset.mId.mMode, 1);
    }
    EXPECT_EQ(1.0f, 31 * 0.032258064f) << "31/31 is exactly 1 in single precision";

    // Host preset: slot 2 holds instrument 25, its value carries the slot prefix.
    PresetData host;
    host.mId.mInstrumentIndex = 1;
    host.mId.mType = "Guitar";
    host.mSlots = {PresetDataId(), PresetDataId()};
    host.mSlots[0].mType = "Percussive";
    host.mSlots[1].mInstrumentIndex = 25;
    host.mSlots[1].mVariationIndex = 0;
    host.mSlots[1].mMode = 1;
    // The same value with and without prefix: the refresh has to change the one of slot 2 and
    // leave the host's own.
    host.mValues = {{"_Slot2_Algorithm", 0.5f}, {"Algorithm", 0.5f}};
    EXPECT_TRUE(PresetData::RefreshAllSlots(host));
    // RefreshAllSlots also rewrites type names, both on the host and on the ids in its slots.
    EXPECT_EQ(host.mId.mType, "Keys");
    EXPECT_EQ(host.mSlots[0].mType, "Percussion");
    EXPECT_FLOAT_EQ(host.mValues.at("_Slot2_Algorithm"), 16 * 0.032258064f);
    EXPECT_EQ(host.mValues.at("Algorithm"), 0.5f) << "the host itself is not instrument 25";
    EXPECT_EQ(host.mSlots[1].mMode, 0);

    // A preset of instrument 25 without the value is left alone.
    PresetData without;
    without.mId.mInstrumentIndex = 25;
    without.mId.mMode = 1;
    EXPECT_TRUE(PresetData::RefreshAllSlots(without));
    // Guards against a lookup through operator[], which would add an "Algorithm" entry of 0 to the
    // map.
    EXPECT_TRUE(without.mValues.empty());
    EXPECT_EQ(without.mId.mMode, 1);
}
