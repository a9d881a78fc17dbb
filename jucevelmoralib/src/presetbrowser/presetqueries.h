#pragma once

// SQL texts of the result list and the preset look-ups, and their row collectors. Outside
// texts never enter these texts: callers bind them as parameters.

#include "jucevelmoralib/src/preset/presetdataid.h"

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

struct PresetResultRow;

// " WHERE " for the first condition of the stream, " AND " for the next ones.
void AppendCondition(std::ostringstream& query, const std::string& condition);
// Presets of the given instruments (decimal catalogue indices); "(0=0)" without any. The
// presets of superseded instruments are left out unless legacyShown.
std::string BuildInstrumentClause(const std::vector<std::string>& keys, bool modeRule, bool legacyShown);
// Presets of instruments superseded by the running product (empty with show legacy).
std::string BuildLegacyClause(std::int32_t productIndex, bool showLegacy);
std::string SortKeyExpression(std::int32_t mode);
std::string WithDirection(const std::string& expression, bool descending);
std::string BuildOrderBy(bool favouritesFirst, std::int32_t key1, bool descending1, std::int32_t key2,
                         bool descending2);

extern const char* const kFilterColumns;
extern const char* const kStandardJoins;
extern const char* const kOuterJoins;
extern const char* const kPresetInfoSelect;

// Fills an identifier from one preset-info row (13 values; the variation column holds the
// variation's key).
void ReadPresetIdFromInfoRow(PresetDataId& id, char** values);

// Row collectors (destinations: vector<PresetResultRow>, vector<string>, the pair below, map).
int CollectResultRow(void* destination, int count, char** values, char** names);
int CollectFirstValues(void* destination, int count, char** values, char** names);
struct OnePresetId
{
    PresetDataId id;
    std::string key;
};
int CollectOnePresetId(void* destination, int count, char** values, char** names);
int CollectNameValue(void* destination, int count, char** values, char** names);

} // namespace Velmora::JuceVelmoraLib
