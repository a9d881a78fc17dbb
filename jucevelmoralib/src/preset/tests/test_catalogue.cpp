/*
 * Checks the instrument catalogue against a hand-written copy of its 37 rows, so a change to a row
 * has to be made in both places. Lookups run from index to text and back, and index 0 is the empty
 * entry that also answers for "not found". Later tests cover slot keys and labels, the counting
 * and numbering of variations, and the start-up tables. The tests share nothing but the constant
 * table, so their order does not matter.
 */
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

using namespace Velmora::JuceVelmoraLib;

namespace {

// The display name is written out because name and version do not determine it: version 2 gives
// "Dovrin V2" but also "Rundell V" and "Tolvane2", and version 3 gives "Sonarium 3" without a V.
struct Row
{
    const char* name;
    int version;
    int category;
    const char* display;
};

// Every row of the catalogue: name, version, category and the display name it yields.
const Row kRows[37] = {
    {"", 0, 0, ""},
    {"Sonarium", 3, 4, "Sonarium 3"},
    {"Orvell", 3, 1, "Orvell V3"},
    {"Tessin", 3, 1, "Tessin V3"},
    {"Brisa", 3, 1, "Brisa V3"},
    {"Kelmar", 3, 1, "Kelmar V3"},
    {"Quorin", 3, 1, "Quorin V3"},
    {"Halx", 3, 1, "Halx V3"},
    {"Dovrin", 2, 1, "Dovrin V2"},
    {"Amberlin", 2, 2, "Amberlin V2"},
    {"Glint", 0, 0, "Glint V"},
    {"Harrow Vesper", 2, 3, "Harrow Vesper V2"},
    {"Lumeda", 2, 1, "Lumeda V2"},
    {"Gridane", 2, 1, "Gridane V2"},
    {"Vellon", 1, 3, "Vellon V"},
    {"Rundell", 2, 1, "Rundell V"},
    {"Tolvane", 1, 2, "Tolvane"},
    {"Carrow", 1, 2, "Carrow V"},
    {"Penmar", 1, 3, "Penmar V"},
    {"Dummy Vst3", 1, 1, "Dummy Vst3"},
    {"Dummy FX", 1, 0, "Dummy FX V"},
    {"Ellery Processor", 1, 2, "Ellery Processor"},
    {"Wexa", 1, 1, "Wexa"},
    {"Sorrel", 1, 2, "Sorrel V"},
    {"Tessin-Filter", 1, 0, "Tessin-Filter"},
    {"Yarrow", 1, 1, "Yarrow V"},
    {"Nimbra", 1, 1, "Nimbra V"},
    {"Fenwick Atelier", 1, 1, "Fenwick Atelier V"},
    {"Tolvane", 2, 2, "Tolvane2"},
    {"Quell-Pre", 1, 0, "Quell-Pre"},
    {"Ibsen-Pre", 1, 0, "Ibsen-Pre"},
    {"Dovrin-Filter", 1, 0, "Dovrin-Filter"},
    {"Gridane-Filter", 1, 0, "Gridane-Filter"},
    {"Zephyr-Pre", 1, 0, "Zephyr-Pre"},
    {"VST Shell", 1, 0, "VST Shell"},
    {"Jessamy", 1, 1, "Jessamy V"},
    {"Ulmer", 1, 1, "Ulmer V"},
};

} // namespace

TEST(InstrumentCatalogue, EveryRowGivesItsNameVersionCategoryAndDisplayName)
{
    for (std::uint32_t i = 0; i < 37; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(GetInstrumentName(i), kRows[i].name);
        EXPECT_EQ(GetInstrumentVersionNumber(i), kRows[i].version);
        EXPECT_EQ(GetInstrumentCategory(i), kRows[i].category);
        EXPECT_EQ(GetInstrumentDisplayName(i), kRows[i].display);
        // Display names are unique except for the empty entry, so the reverse lookup finds the row.
        if (i != 0)
        {
            EXPECT_EQ(GetInstrumentIndexFromDisplayName(kRows[i].display), static_cast<int>(i));
        }
    }
    // The identifier is data of its own and cannot be computed from the name: row 7 is "Halx" but
    // its identifier is "halcyonx".
    EXPECT_EQ(InstrumentCatalogue()[7].id, "halcyonx");
    std::set<std::string> ids;
    // Row 0 is left out, which leaves 36 identifiers. Rows 16 and 28 share the name Tolvane, so
    // the size of the set also proves that their identifiers differ.
    for (std::uint32_t i = 1; i < 37; ++i)
    {
        const std::string& id = InstrumentCatalogue()[i].id;
        EXPECT_FALSE(id.empty()) << i;
        EXPECT_EQ(id.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ "), std::string::npos) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 36u) << "identifiers must be distinct";
}

TEST(InstrumentCatalogue, NameLookupsTakeTheFirstExactMatch)
{
    // 0 answers both the empty text and an unknown one, so a caller cannot tell a miss from the
    // empty entry.
    EXPECT_EQ(GetInstrumentIndexFromName(""), 0);
    EXPECT_EQ(GetInstrumentIndexFromName("Halx"), 7);
    EXPECT_EQ(GetInstrumentIndexFromName("halx"), 0);
    EXPECT_EQ(GetInstrumentIndexFromName("Tolvane"), 16) << "rows 16 and 28 share the name";
    EXPECT_EQ(GetInstrumentIndexFromName("Nothing"), 0);
    EXPECT_EQ(GetInstrumentIndexFromDisplayName("Halx V3"), 7);
    EXPECT_EQ(GetInstrumentIndexFromDisplayName("halx v3"), 0);
    // The two lookups do not fall back on each other: "Halx" is the name of row 7 but no row's
    // display name.
    EXPECT_EQ(GetInstrumentIndexFromDisplayName("Halx"), 0);
    EXPECT_EQ(GetInstrumentIndexFromDisplayName(""), 0);
    EXPECT_EQ(GetProductInstrumentIndex(), 7);
    EXPECT_STREQ(kProductDisplayName, "Halx V3");
}

TEST(InstrumentCatalogue, OutOfRangeIndicesGiveEmptyValues)
{
    // 37 is the first index past the table, and 0xFFFFFFFF is what -1 becomes as a 32-bit unsigned
    // index, so an unset index of -1 also yields empty values.
    for (std::uint32_t index : {37u, 38u, 1000u, 0xFFFFFFFFu})
    {
        EXPECT_EQ(GetInstrumentName(index), "");
        EXPECT_EQ(GetInstrumentDisplayName(index), "");
        EXPECT_EQ(GetInstrumentVersionNumber(index), 0);
        EXPECT_EQ(GetInstrumentCategory(index), 0);
    }
}

TEST(InstrumentCatalogue, SlotNamesPerInstrument)
{
    struct Case
    {
        int child;
        int instrument;
        const char* key;
        const char* label;
    };
    // Numbering differs by instrument. For 4, 13 and 26 the key counts from 0 and the label from
    // 1, so child 2 of 4 gives Patch2_ and Patch 3. For 1 both use the child number itself, and
    // child 0 has no slot. For 7 the key is the child plus one; child 0 is Upper, children 1 and 5
    // are Lower. Instruments 0, 2 and 37 give two empty strings.
    const Case cases[] = {
        {0, 1, "", ""},          {1, 1, "_Slot1_", "Part 1"},    {3, 1, "_Slot3_", "Part 3"},
        {0, 4, "Patch0_", "Patch 1"}, {2, 4, "Patch2_", "Patch 3"},
        {0, 7, "PROG1_", "Upper"}, {1, 7, "PROG2_", "Lower"},   {5, 7, "PROG6_", "Lower"},
        {0, 13, "Voice0_", "Voice 1"}, {11, 13, "Voice11_", "Voice 12"},
        {9, 26, "Voice9_", "Voice 10"},
        {0, 0, "", ""},          {1, 2, "", ""},                {0, 37, "", ""},
    };
    for (const Case& c : cases)
    {
        const SlotNames names = GetSlotNames(c.child, c.instrument);
        EXPECT_EQ(names.key, c.key) << c.child << " " << c.instrument;
        EXPECT_EQ(names.label, c.label) << c.child << " " << c.instrument;
    }

    // A child of this product carries the engine's program key and the label shown for it.
    EXPECT_EQ(GetChildKey(0, 7), "PROG1_");
    EXPECT_EQ(GetChildKey(1, 7), "PROG2_");
    for (int child = 0; child < 2; ++child)
        EXPECT_EQ(GetChildKey(child, 7), GetSlotNames(child, 7).key);
    // Other instruments keep their stored numbering.
    EXPECT_EQ(GetChildKey(0, 13), "Voice1_");
    // The stored keys do not match GetSlotNames for these two: child 0 of 13 is Voice1_ here and
    // Voice0_ there, and child 0 of 1 is _Slot1_ here and empty there. One function cannot replace
    // the other.
    EXPECT_EQ(GetChildKey(0, 1), "_Slot1_");
}

TEST(InstrumentCatalogue, VariationCounts)
{
    // The empty entry 0 is counted whether or not it is listed, so the result is 1 plus the counts
    // of the distinct others: 7 gives 1 + 1 = 2, and 6 gives 1 + 3 = 4.
    EXPECT_EQ(CountInstrumentVariations({}), 1);
    EXPECT_EQ(CountInstrumentVariations({"7"}), 2);
    EXPECT_EQ(CountInstrumentVariations({"7", "7", "0"}), 2) << "duplicates count once";
    EXPECT_EQ(CountInstrumentVariations({"6"}), 4) << "three names, one of them twice";
    EXPECT_EQ(CountInstrumentVariations({"26"}), 2) << "entry without expansion counts once";
    EXPECT_EQ(CountInstrumentVariations({"16", "28", "7"}), 6);
    EXPECT_EQ(CountInstrumentVariations({" 17"}), 3) << "leading blanks are allowed";
    // The texts are parsed as numbers and a bad one is not skipped: text without digits and a
    // value beyond int leave as two different exceptions, which a caller has to expect.
    EXPECT_THROW(CountInstrumentVariations({"x"}), std::invalid_argument);
    EXPECT_THROW(CountInstrumentVariations({"99999999999"}), std::out_of_range);
    try
    {
        CountInstrumentVariations({"abc"});
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "invalid stoi argument");
    }
}

TEST(InstrumentCatalogue, VariationPositions)
{
    // Positions follow ascending instrument index, not the order of the list. Position 0 belongs
    // to the empty entry, so the first listed instrument starts at 1.
    InstrumentVariation v = GetInstrumentVariation({"7"}, 7, 0);
    EXPECT_EQ(v.globalIndex, 1);
    EXPECT_EQ(v.name, "Halx");

    v = GetInstrumentVariation({"7", "16", "6"}, 16, 1);
    // 0 counts 1, 6 counts 3, 7 counts 1: 16 starts at 5, its variation 1 is 6.
    EXPECT_EQ(v.globalIndex, 6);
    EXPECT_EQ(v.name, "Piano Grand");

    v = GetInstrumentVariation({"16"}, 16, 5);
    EXPECT_EQ(v.globalIndex, 1) << "a variation past the list keeps the instrument's start";
    EXPECT_EQ(v.name, "Tolvane");

    v = GetInstrumentVariation({"26"}, 26, 2);
    EXPECT_EQ(v.globalIndex, 1) << "entries without expansion have no separate variations";
    EXPECT_EQ(v.name, "Nimbra");

    // An instrument that is not in the list gives position 0, the same as the empty entry, and no
    // name.
    v = GetInstrumentVariation({"7"}, 13, 0);
    EXPECT_EQ(v.globalIndex, 0);
    EXPECT_EQ(v.name, "");
}

TEST(InstrumentCatalogue, StartUpTables)
{
    EXPECT_THAT(BrowserCategoryNames(), ::testing::ElementsAre("All", "Synths", "Pianos", "Organs", "Multi"));
    EXPECT_TRUE(DefaultPresetTypes()[0].empty());
    EXPECT_EQ(DefaultPresetTypes()[1].size(), 11u);
    EXPECT_EQ(DefaultPresetTypes()[1], DefaultPresetTypes()[4]);
    EXPECT_THAT(DefaultPresetTypes()[2], ::testing::ElementsAre("Standard", "Processed", "Experimental"));
    EXPECT_EQ(DefaultPresetTypes()[2], DefaultPresetTypes()[3]);
    EXPECT_EQ(DefaultPresetCharacteristics()[1].size(), 23u);
    EXPECT_EQ(DefaultPresetCharacteristics()[1].front(), kVintageFactoryCharacteristic);
    EXPECT_EQ(DefaultPresetCharacteristics()[1].back(), "Multi/Split");
    EXPECT_EQ(DefaultPresetCharacteristics()[1], DefaultPresetCharacteristics()[4]);
    EXPECT_EQ(DefaultPresetCharacteristics()[2].size(), 12u);
    EXPECT_EQ(DefaultPresetCharacteristics()[3].size(), 13u);
    EXPECT_EQ(InstrumentVariationTable().size(), 9u);
    // With no entry in this table, instrument 7 counts as one variation that carries the
    // instrument's own name.
    EXPECT_EQ(InstrumentVariationTable().count(7), 0u);
    EXPECT_THAT(InstrumentVariationTable().at(0).variationNames, ::testing::ElementsAre("Undefined"));
    EXPECT_EQ(TypeRenameTable().size(), 2u);
    EXPECT_EQ(LegacyInstrumentMap().at(16), 28);
    EXPECT_EQ(InstrumentVersionPairs().at(1), std::make_pair(2, 3));
}
