/*
 * Holds the fixed instrument tables and answers lookups against them. An instrument is known by
 * its row number in the catalogue, and the other tables and the slot naming refer to it by that
 * number. Display names are composed from a row's name, suffix and version, and the reverse lookup
 * composes them again to compare. The variation functions turn a list of index texts into a sorted
 * set and give an expanding instrument as many consecutive positions as it has variations.
 */
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"

#include "basictools/numbertools.h"

#include <set>

namespace Velmora::JuceVelmoraLib {

// Must equal the composed display name of row 7, "Halx" + " V" + "3". If that row changes without
// this text, GetProductInstrumentIndex finds no match and returns 0.
const char* const kProductDisplayName = "Halx V3";
const char* const kVintageFactoryCharacteristic = "Vintage Factory";

namespace {

// Row 15 has version 2 but is shown without it: "Rundell V", not "Rundell V2".
constexpr std::uint32_t kVersionlessDisplayIndex = 15;

// Index 0 is put in first, so an empty list still yields one instrument, and repeated texts
// collapse: {"7", "6", "7"} becomes {0, 6, 7}. GetInstrumentVariation relies on the ascending
// order.
std::set<int> InstrumentSet(const std::vector<std::string>& instrumentIndices)
{
    std::set<int> indices{0};
    for (const std::string& text : instrumentIndices)
        indices.insert(Stoi(text));
    return indices;
}

// An instrument takes one position unless its table entry expands. Index 6 gives 3; index 26 gives
// 1 despite its three names, because expands is false; index 7 gives 1 because it has no entry.
int VariationCount(int index)
{
    const auto& table = InstrumentVariationTable();
    const auto entry = table.find(index);
    if (entry != table.end() && entry->second.expands)
        return static_cast<int>(entry->second.variationNames.size());
    return 1;
}

} // namespace

// The tables are never destroyed: the preset browser's scan thread may still read them while a
// host that exits with a live instance runs the exit handlers.
const InstrumentCatalogueArray& InstrumentCatalogue()
{
    // The row position is the instrument index, used as a literal number by the variation table,
    // the legacy map and the switch in GetSlotNames. Inserting a row in the middle would shift the
    // indices after it, so a new instrument belongs at the end, with kInstrumentCatalogueSize and
    // kAnyInstrumentIndex raised together.
    static const auto& catalogue = *new InstrumentCatalogueArray{{
        {"", 0, "", 0, ""},
        {"Sonarium", 3, "sonarium", 4, " "},
        {"Orvell", 3, "orvell", 1, " V"},
        {"Tessin", 3, "tessin", 1, " V"},
        {"Brisa", 3, "brisa", 1, " V"},
        {"Kelmar", 3, "kelmar", 1, " V"},
        {"Quorin", 3, "quorin", 1, " V"},
        {"Halx", 3, "halcyonx", 1, " V"},
        {"Dovrin", 2, "dovrin", 1, " V"},
        {"Amberlin", 2, "amberlin", 2, " V"},
        {"Glint", 0, "glint", 0, " V"},
        {"Harrow Vesper", 2, "harrowvesper", 3, " V"},
        {"Lumeda", 2, "lumeda", 1, " V"},
        {"Gridane", 2, "gridane", 1, " V"},
        {"Vellon", 1, "vellon", 3, " V"},
        {"Rundell", 2, "rundell", 1, " V"},
        {"Tolvane", 1, "tolvane", 2, ""},
        {"Carrow", 1, "carrow", 2, " V"},
        {"Penmar", 1, "penmar", 3, " V"},
        {"Dummy Vst3", 1, "dummyvst3", 1, ""},
        {"Dummy FX", 1, "dummyfx", 0, " V"},
        {"Ellery Processor", 1, "elleryprocessor", 2, ""},
        {"Wexa", 1, "wexa", 1, ""},
        {"Sorrel", 1, "sorrel", 2, " V"},
        {"Tessin-Filter", 1, "tessinfilter", 0, ""},
        {"Yarrow", 1, "yarrow", 1, " V"},
        {"Nimbra", 1, "nimbra", 1, " V"},
        {"Fenwick Atelier", 1, "fenwickatelier", 1, " V"},
        {"Tolvane", 2, "tolvanetwo", 2, ""},
        {"Quell-Pre", 1, "quellpre", 0, ""},
        {"Ibsen-Pre", 1, "ibsenpre", 0, ""},
        {"Dovrin-Filter", 1, "dovrinfilter", 0, ""},
        {"Gridane-Filter", 1, "gridanefilter", 0, ""},
        {"Zephyr-Pre", 1, "zephyrpre", 0, ""},
        {"VST Shell", 1, "vstshell", 0, ""},
        {"Jessamy", 1, "jessamy", 1, " V"},
        {"Ulmer", 1, "ulmer", 1, " V"},
    }};
    return catalogue;
}

// Keyed by catalogue index. Where expands is set, the number of names is also the number of
// browser positions, so adding a name there moves the global positions of the instruments that
// follow.
const std::map<std::int32_t, InstrumentVariationEntry>& InstrumentVariationTable()
{
    static const auto& table = *new std::map<std::int32_t, InstrumentVariationEntry>{
        {0, {"", {"Undefined"}, false}},
        {6, {"SYNTH_MODE", {"Quorin Alpha", "Quorin Beta", "Quorin Beta"}, true}},
        {16, {"Mic Setup Type", {"Piano Upright", "Piano Grand"}, true}},
        {17, {"Keyboard Model", {"Stage", "Suitcase"}, true}},
        {26, {"Voice1_Nimbra_Voice_EditMode", {"Nimbra", "Nimbra", "Nimbra"}, false}},
        {28, {"Mic Setup Type", {"Piano Upright", "Piano Grand"}, true}},
        {29, {"Variations", {"Stereo", "Mono"}, false}},
        {30, {"Variations", {"Stereo", "Mono"}, false}},
        {33, {"Variations", {"Stereo", "Mono"}, false}},
    };
    return table;
}

const std::array<std::string, 5>& BrowserCategoryNames()
{
    static const auto& names = *new std::array<std::string, 5>{"All", "Synths", "Pianos", "Organs", "Multi"};
    return names;
}

const std::array<std::vector<std::string>, 5>& DefaultPresetTypes()
{
    // The lambda lets categories share a list: pianos and organs take keys, synths and multi take
    // synths.
    static const auto& types = *new std::array<std::vector<std::string>, 5>([] {
        const std::vector<std::string> synths = {"Bass", "Brass",    "Keys", "Lead",    "Organ",   "Pad",
                                                 "Percussion", "Sequence", "SFX", "Strings", "Template"};
        const std::vector<std::string> keys = {"Standard", "Processed", "Experimental"};
        return std::array<std::vector<std::string>, 5>{std::vector<std::string>{}, synths, keys, keys, synths};
    }());
    return types;
}

const std::array<std::vector<std::string>, 5>& DefaultPresetCharacteristics()
{
    static const auto& characteristics = *new std::array<std::vector<std::string>, 5>([] {
        const std::vector<std::string> synths = {
            kVintageFactoryCharacteristic, "Acid", "Aggressive", "Ambient", "Bizarre", "Bright", "Complex", "Dark",
            "Digital", "Ensemble", "Evolving", "FM", "Funky", "Hard", "Initial", "Long", "Noise", "Quiet", "Short",
            "Simple", "Soft", "Soundtrack", "Multi/Split"};
        const std::vector<std::string> pianos = {"Ambient", "Amp",  "Bizarre", "Bright",  "Clean",   "Dark",
                                                 "Mellow",  "Overdrive", "Phase", "Thin", "Vibrato", "Wah"};
        const std::vector<std::string> organs = {"Additive", "Amp",      "Bright",   "Dark",   "Leslie",
                                                 "Long Release", "Overdrive", "Phase", "Pop/Rock", "Reverb",
                                                 "Sequence", "Thin",     "Vibrato"};
        return std::array<std::vector<std::string>, 5>{std::vector<std::string>{}, synths, pianos, organs, synths};
    }());
    return characteristics;
}

const std::map<std::string, std::string>& TypeRenameTable()
{
    static const auto& table =
        *new std::map<std::string, std::string>{{"Guitar", "Keys"}, {"Percussive", "Percussion"}};
    return table;
}

// Both indices are rows named "Tolvane": 16 is version 1 and 28 is version 2.
const std::map<std::int32_t, std::int32_t>& LegacyInstrumentMap()
{
    static const auto& table = *new std::map<std::int32_t, std::int32_t>{{16, 28}};
    return table;
}

const std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>>& InstrumentVersionPairs()
{
    static const auto& table = *new std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>>{{1, {2, 3}}};
    return table;
}

std::string GetInstrumentName(std::uint32_t index)
{
    return index < kInstrumentCatalogueSize ? InstrumentCatalogue()[index].name : std::string();
}

std::int32_t GetInstrumentVersionNumber(std::uint32_t index)
{
    return index < kInstrumentCatalogueSize ? InstrumentCatalogue()[index].version : 0;
}

std::int32_t GetInstrumentCategory(std::uint32_t index)
{
    return index < kInstrumentCatalogueSize ? InstrumentCatalogue()[index].category : 0;
}

// Returns the first match, so "Tolvane", which stands in rows 16 and 28, gives 16.
std::int32_t GetInstrumentIndexFromName(const std::string& name)
{
    const InstrumentCatalogueArray& catalogue = InstrumentCatalogue();
    for (std::uint32_t i = 0; i < kInstrumentCatalogueSize; ++i)
        if (catalogue[i].name == name)
            return static_cast<std::int32_t>(i);
    return 0;
}

// Joins name and suffix and appends the version from 2 upwards: row 8 gives "Dovrin V2", row 14
// with version 1 gives "Vellon V", and row 1, whose suffix is a single space, gives "Sonarium 3".
std::string GetInstrumentDisplayName(std::uint32_t index)
{
    if (index == 0 || index >= kInstrumentCatalogueSize)
        return {};
    const InstrumentCatalogueEntry& entry = InstrumentCatalogue()[index];
    std::string display = entry.name + entry.suffix;
    if (index != kVersionlessDisplayIndex && entry.version >= 2)
        display += std::to_string(entry.version);
    return display;
}

std::int32_t GetInstrumentIndexFromDisplayName(const std::string& displayName)
{
    for (std::uint32_t i = 0; i < kInstrumentCatalogueSize; ++i)
        if (GetInstrumentDisplayName(i) == displayName)
            return static_cast<std::int32_t>(i);
    return 0;
}

std::int32_t GetProductInstrumentIndex()
{
    return GetInstrumentIndexFromDisplayName(kProductDisplayName);
}

// Numbering differs per instrument. Index 1 counts from 1 and uses the same number twice, child 2
// being "_Slot2_" and "Part 2". Indices 4, 13 and 26 put child in the key but child + 1 in the
// label, so child 0 of index 4 is "Patch0_" and "Patch 1". An instrument without a case gets empty
// texts.
SlotNames GetSlotNames(int child, int instrumentIndex)
{
    const std::string number = std::to_string(child);
    switch (instrumentIndex)
    {
    case 1:
        if (child == 0)
            return {};
        return {"_Slot" + number + "_", "Part " + number};
    case 4:
        return {"Patch" + number + "_", "Patch " + std::to_string(child + 1)};
    case 7:
        // The engine's programs: child 0 (Upper) is "PROG1_", child 1 (Lower) "PROG2_".
        return {"PROG" + std::to_string(child + 1) + "_", child == 0 ? "Upper" : "Lower"};
    case 13:
    case 26:
        return {"Voice" + number + "_", "Voice " + std::to_string(child + 1)};
    default:
        return {};
    }
}

std::string GetChildKey(int child, int instrumentIndex)
{
    // This product numbers its keys from child 0; the other instruments' presets store
    // child n under the key of number n + 1.
    if (instrumentIndex == kHalxInstrumentIndex)
        return GetSlotNames(child, instrumentIndex).key;
    // Child 0 of index 1 becomes "_Slot1_", and child 0 of index 13 becomes "Voice1_".
    return GetSlotNames(child + 1, instrumentIndex).key;
}

int CountInstrumentVariations(const std::vector<std::string>& instrumentIndices)
{
    int count = 0;
    for (int index : InstrumentSet(instrumentIndices))
        count += VariationCount(index);
    return count;
}

// The position is the sum of the counts of all lower indices plus the variation. With {"6", "7"},
// index 7 starts at 1 + 3 = 4, and variation 2 of index 6 is 1 + 2 = 3.
InstrumentVariation GetInstrumentVariation(const std::vector<std::string>& instrumentIndices, int instrumentIndex,
                                           int variation)
{
    const std::set<int> indices = InstrumentSet(instrumentIndices);
    int total = 0;
    for (int index : indices)
    {
        if (index >= instrumentIndex)
            break;
        total += VariationCount(index);
    }
    // An instrument outside the list gives position 0, which is also the position of instrument 0,
    // so the number alone does not tell the two apart.
    if (indices.count(instrumentIndex) == 0)
        return {};
    InstrumentVariation result{total, GetInstrumentName(static_cast<std::uint32_t>(instrumentIndex))};
    // A negative variation asks for the instrument as a whole, and the check must precede the cast
    // to size_t, which would turn -1 into a huge number. A variation past the last name keeps the
    // instrument's own name and first position.
    if (variation >= 0)
    {
        const auto& table = InstrumentVariationTable();
        const auto entry = table.find(instrumentIndex);
        if (entry != table.end() && entry->second.expands &&
            entry->second.variationNames.size() > static_cast<size_t>(variation))
        {
            result.name = entry->second.variationNames[static_cast<size_t>(variation)];
            result.globalIndex += variation;
        }
    }
    return result;
}

} // namespace Velmora::JuceVelmoraLib
