/*
 * Builds the pieces of SQL for listing and looking up presets, and turns the rows that come back
 * into preset identifiers, lists and maps. The pieces share the table aliases pi, t, i, p, v and
 * sd, so conditions and sort keys work only in a query that joins the tables under those names.
 * The collectors read columns by position, which ties them to the order of kFilterColumns and
 * kPresetInfoSelect. A change to a column list therefore needs the same change in its reader.
 */
#include "jucevelmoralib/src/presetbrowser/presetqueries.h"

#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"

#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

namespace {

// Instrument key to the product that supersedes it.
const std::map<int, int>& LegacyInstrumentTable()
{
    // A static inside the function is built on first use, so no other static initialiser can meet
    // it unbuilt.
    static const std::map<int, int> table{{16, 28}};
    return table;
}

// Database nulls arrive as null pointers, which neither std::string nor atoi accepts; as empty
// text they become "" or 0.
const char* Value(char** values, int index)
{
    return values[index] != nullptr ? values[index] : "";
}

} // namespace

// These are 16 columns, while CollectResultRow expects 17 and starts reading at index 1: the query
// has to put one value in front of them.
const char* const kFilterColumns =
    " pi.name AS pName, t.name AS tName, p.name AS pkName, pi.key_id AS pKey, pi.file_path AS pPath, sd.name AS "
    "sdName, p.name AS packName, t.name AS typeName, i.name AS iName, pi.key_id AS pID, pi.instrument_key, "
    "pi.favorite, p.factory, pi.mode, pi.featured_idx, v.variation_idx ";

// Inner joins drop a preset as soon as one of its five look-up rows is missing, for example when
// its variation key has no row in Variations.
const char* const kStandardJoins =
    "INNER JOIN Types t ON t.key_id = pi.type INNER JOIN Instruments i ON i.key_id = pi.instrument_key INNER JOIN "
    "Packs p ON p.key_id = pi.pack INNER JOIN Variations v ON v.key_id = pi.instrument_variation_key_id INNER JOIN "
    "Sound_Designers sd ON sd.key_id = pi.sound_designer ";

// Same aliases as the standard joins, but a preset with missing look-up rows stays in the result,
// with nulls in their columns.
const char* const kOuterJoins =
    "LEFT OUTER JOIN Types t ON t.key_id = pi.type LEFT OUTER JOIN Instruments i ON i.key_id = pi.instrument_key "
    "LEFT OUTER JOIN Packs p ON p.key_id = pi.pack LEFT OUTER JOIN Variations v ON v.key_id = "
    "pi.instrument_variation_key_id LEFT OUTER JOIN Sound_Designers sd ON sd.key_id = pi.sound_designer ";

const char* const kPresetInfoSelect =
    "SELECT pi.key_id, pi.name AS presetName, i.key_id AS instruID, i.version AS instruVers, sd.name AS sdName, "
    "t.name AS typeName, p.name AS pkName, pi.favorite AS pFav, p.factory as pkFactory, pi.comment, pi.mode, "
    "pi.time_last_save, pi.instrument_variation_key_id  FROM Preset_Id pi  INNER JOIN Instruments i ON i.key_id = "
    "pi.instrument_key INNER JOIN Types t ON t.key_id = pi.type INNER JOIN Sound_Designers sd ON sd.key_id = "
    "pi.sound_designer INNER JOIN Packs p ON p.key_id = pi.pack ";

// The stream has to hold conditions only. If the SELECT text had been written to it, the position
// would no longer be 0 and the first condition would start with AND.
void AppendCondition(std::ostringstream& query, const std::string& condition)
{
    if (condition.empty())
        return;
    query << (query.tellp() <= 0 ? " WHERE " : " AND ") << condition;
}

// Keys "5" and "26" with modeRule give "((pi.instrument_key='5') OR (pi.instrument_key='26' AND
// pi.mode=1))". The outer brackets hold the OR terms together when the legacy condition is joined
// with AND. Without keys the neutral condition is returned alone, with no legacy condition.
std::string BuildInstrumentClause(const std::vector<std::string>& keys, bool modeRule, bool legacyShown)
{
    if (keys.empty())
        return "(0=0)";
    std::string clause;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        // Keys are catalogue indices: written back as numbers, never as given text.
        const int key = std::atoi(keys[i].c_str());
        clause += i == 0 ? "(" : " OR ";
        clause += "(pi.instrument_key='" + std::to_string(key) + "'";
        if (key == 26 && modeRule)
            clause += " AND pi.mode=1";
        clause += ")";
    }
    clause += ")";
    const std::string legacy = BuildLegacyClause(GetProductInstrumentIndex(), legacyShown);
    if (!legacy.empty())
        clause += " AND " + legacy;
    return clause;
}

// The clause keeps superseded presets out. For product 28 it is "(pi.instrument_key!='16')"; for
// kSonariumInstrumentIndex presets of 16 still pass if they sit in a factory pack not named
// Factory or Templates, which needs Packs joined as p. Other products get an empty clause.
std::string BuildLegacyClause(std::int32_t productIndex, bool showLegacy)
{
    if (showLegacy)
        return "";
    std::string clause;
    for (const auto& [key, product] : LegacyInstrumentTable())
    {
        std::string term;
        const std::string notKey = "pi.instrument_key!='" + std::to_string(key) + "'";
        if (productIndex == product)
            term = notKey;
        else if (productIndex == kSonariumInstrumentIndex)
            term = "(" + notKey + " OR (p.factory=1 AND p.name!='Factory' AND p.name!='Templates'))";
        if (term.empty())
            continue;
        clause += clause.empty() ? "(" : " AND ";
        clause += term;
    }
    return clause.empty() ? clause : clause + ")";
}

std::string SortKeyExpression(std::int32_t mode)
{
    switch (mode)
    {
    case kSortName: return "LOWER(pi.name)";
    case kSortType: return "LOWER(t.name)";
    case kSortDesigner: return "LOWER(sd.name)";
    case kSortInstrument: return "LOWER(i.name)";
    case kSortBank: return "LOWER(p.name)";
    // Two sort terms in one expression: WithDirection adds its word at the end, so it applies to
    // the name, and featured_idx stays ascending either way.
    case kSortFeatured: return "pi.featured_idx, LOWER(pi.name)";
    default: return "";
    }
}

std::string WithDirection(const std::string& expression, bool descending)
{
    if (expression.empty())
        return "";
    return expression + (descending ? " DESC " : " ASC ");
}

// An unknown first key gives no ordering at all, and an unknown second key leaves the first one
// alone. Favourites come first only when both keys are known.
std::string BuildOrderBy(bool favouritesFirst, std::int32_t key1, bool descending1, std::int32_t key2,
                         bool descending2)
{
    const std::string first = WithDirection(SortKeyExpression(key1), descending1);
    if (first.empty())
        return "";
    const std::string second = WithDirection(SortKeyExpression(key2), descending2);
    if (second.empty())
        return " ORDER BY " + first;
    return " ORDER BY " + std::string(favouritesFirst ? " favorite DESC, " : "") + first + ", " + second;
}

// Positions follow kPresetInfoSelect, whose column 0, the key, is left to the caller.
// Characteristics, product ids and metadata are not in the row and keep whatever id held before.
void ReadPresetIdFromInfoRow(PresetDataId& id, char** values)
{
    id.mName = Value(values, 1);
    id.mInstrumentIndex = std::atoi(Value(values, 2));
    id.mInstrumentVersion = Value(values, 3);
    id.mSoundDesigner = Value(values, 4);
    id.mType = Value(values, 5);
    id.mPack = Value(values, 6);
    id.mIsFavorite = std::string(Value(values, 7)) == "1";
    id.mIsFactory = std::string(Value(values, 8)) == "1";
    id.mComment = Value(values, 9);
    id.mMode = std::atoi(Value(values, 10));
    id.mTimeLastSave = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::atoi(Value(values, 11))));
    // Holds a Variations key at this point, not an index; PresetRows::GetVariationIndexOfKey
    // translates one into the other.
    id.mVariationIndex = std::atoi(Value(values, 12));
}

// Column 0 and columns 7 to 10 are not read. Unlike the info row, column 16 carries the variation
// index itself, with null read as 0.
int CollectResultRow(void* destination, int count, char** values, char**)
{
    if (count != 17)
        return 0;
    auto& rows = *static_cast<std::vector<PresetResultRow>*>(destination);
    PresetResultRow& row = rows.emplace_back();
    row.id.mName = Value(values, 1);
    row.id.mType = Value(values, 2);
    row.id.mPack = Value(values, 3);
    row.id.mSoundDesigner = Value(values, 6);
    row.path = Value(values, 5);
    row.key = std::atoi(Value(values, 4));
    row.id.mInstrumentIndex = std::atoi(Value(values, 11));
    row.id.mMode = std::atoi(Value(values, 14));
    row.id.mVariationIndex = std::atoi(values[16] != nullptr ? values[16] : "0");
    row.id.mIsFavorite = std::string(Value(values, 12)) == "1";
    row.id.mIsFactory = std::string(Value(values, 13)) == "1";
    // kDBNbPresetFeaturedMax is the stored mark for a preset outside the featured list, so that
    // value and null both mean not featured.
    row.featured = values[15] != nullptr && std::atoi(values[15]) != kDBNbPresetFeaturedMax;
    return 0;
}

// Null values are skipped, so the list can be shorter than the number of rows.
int CollectFirstValues(void* destination, int count, char** values, char**)
{
    if (count >= 1 && values[0] != nullptr)
        static_cast<std::vector<std::string>*>(destination)->emplace_back(values[0]);
    return 0;
}

int CollectOnePresetId(void* destination, int count, char** values, char**)
{
    if (count < 13)
        return 0;
    auto* result = static_cast<OnePresetId*>(destination);
    // Starts from a fresh identifier, so nothing of an earlier row survives. When several rows
    // arrive, the last one is the result.
    result->id = PresetDataId{};
    ReadPresetIdFromInfoRow(result->id, values);
    result->key = Value(values, 0);
    return 0;
}

// emplace keeps the value of the first row when a name comes twice.
int CollectNameValue(void* destination, int count, char** values, char**)
{
    if (count == 2)
        static_cast<std::map<std::string, std::string>*>(destination)->emplace(Value(values, 0), Value(values, 1));
    return 0;
}

} // namespace Velmora::JuceVelmoraLib
