#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// One instrument of the catalogue shared with the maker's other products.
struct InstrumentCatalogueEntry
{
    std::string name;
    std::int32_t version = 0;
    std::string id;
    std::int32_t category = 0;
    std::string suffix;
};

constexpr std::uint32_t kInstrumentCatalogueSize = 37;
// Preset queries use one past the end for "every instrument".
constexpr std::int32_t kAnyInstrumentIndex = 37;
// Catalogue index of the preset-player host, whose presets hold other instruments' presets.
constexpr std::int32_t kSonariumInstrumentIndex = 1;
// Catalogue index of this product.
constexpr std::int32_t kHalxInstrumentIndex = 7;
// Display name of this product.
extern const char* const kProductDisplayName;

using InstrumentCatalogueArray = std::array<InstrumentCatalogueEntry, kInstrumentCatalogueSize>;

// Variations (sub-types) of an instrument: the parameter that selects one, their names and
// whether the browser lists the instrument once per variation.
struct InstrumentVariationEntry
{
    std::string parameterName;
    std::vector<std::string> variationNames;
    bool expands = false;
};

// Key prefix of the parameters of one child of a multi preset and the label shown for it.
struct SlotNames
{
    std::string key;
    std::string label;
};

// The start-up tables. Each is built on first use and never changes afterwards.
const InstrumentCatalogueArray& InstrumentCatalogue();
const std::map<std::int32_t, InstrumentVariationEntry>& InstrumentVariationTable();
// Browser category names, index = category: "All", "Synths", "Pianos", "Organs", "Multi".
const std::array<std::string, 5>& BrowserCategoryNames();
// Default preset types and characteristics per category (index = category).
const std::array<std::vector<std::string>, 5>& DefaultPresetTypes();
const std::array<std::vector<std::string>, 5>& DefaultPresetCharacteristics();
// The characteristic the browser sorts ahead of all others.
extern const char* const kVintageFactoryCharacteristic;
// Old preset type name to its current name.
const std::map<std::string, std::string>& TypeRenameTable();
// Older instrument index to its successor.
const std::map<std::int32_t, std::int32_t>& LegacyInstrumentMap();
// Instrument index to a pair of version numbers (the second one is shown).
const std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>>& InstrumentVersionPairs();

// Lookups. Out-of-range indices give empty texts and zeros; names that match nothing give 0.
std::string GetInstrumentName(std::uint32_t index);
std::int32_t GetInstrumentVersionNumber(std::uint32_t index);
std::int32_t GetInstrumentCategory(std::uint32_t index);
std::int32_t GetInstrumentIndexFromName(const std::string& name);
std::string GetInstrumentDisplayName(std::uint32_t index);
std::int32_t GetInstrumentIndexFromDisplayName(const std::string& displayName);
std::int32_t GetProductInstrumentIndex();

// Key and label of child `child` of a preset of instrument `instrumentIndex`.
SlotNames GetSlotNames(int child, int instrumentIndex);
// Prefix of the parameter names of child `child` (0 the first) inside one instrument preset;
// for this product the engine's program keys "PROG1_" and "PROG2_".
std::string GetChildKey(int child, int instrumentIndex);

// Number of browser variations over instrument 0 and the distinct instruments of the list
// (decimal texts; a text that is not a number throws std::invalid_argument / std::out_of_range).
int CountInstrumentVariations(const std::vector<std::string>& instrumentIndices);

struct InstrumentVariation
{
    int globalIndex = 0;
    std::string name;
};

// Position of one variation of one instrument among all variations of the list.
InstrumentVariation GetInstrumentVariation(const std::vector<std::string>& instrumentIndices, int instrumentIndex,
                                           int variation);

} // namespace Velmora::JuceVelmoraLib
