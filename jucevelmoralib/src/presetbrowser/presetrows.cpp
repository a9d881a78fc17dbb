/*
 * Writes presets and the tables around them: packs, types, designers, instruments, variations,
 * characteristics, product ids and metadata. AddOrUpdatePreset creates missing look-up rows on its
 * way, while addPresetFromFile and updatePresetFromFile only search for them, so those have to
 * exist beforehand. Both routes turn names into keys, write the preset row, then link what hangs
 * on its key. A key of 0 stands for "no row" throughout. The populate methods fill variations and
 * featured positions, and RemoveUnusedPacksAndTypes deletes look-up rows no preset refers to.
 */
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/presetdata.h"
#include "jucevelmoralib/src/presetbrowser/presetdatabase.h"

#include "basictools/clog.h"
#include "basictools/ctiming.h"
#include "basictools/xmltools.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sys/stat.h>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;

namespace {

// Comma-separated "?" placeholders.
std::string Placeholders(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += i == 0 ? "?" : ",?";
    return text;
}

// Falls back to the current time when the file can't be examined, so a preset still gets a time.
std::uint64_t FileTimeOrNow(const std::string& path)
{
    struct stat status{};
    if (::stat(path.c_str(), &status) != 0)
        return NowSeconds();
    return static_cast<std::uint64_t>(status.st_mtime);
}


} // namespace

// An empty or non-numeric text becomes 0, which the callers read as "not found".
int PresetRows::QueryInt(const std::string& sql, const SqlParams& params)
{
    std::string text;
    mDb.executeText(sql, params, text);
    return std::atoi(text.c_str());
}

// The insert is ignored when it would break a uniqueness rule, so the key is always read back with
// a second query, whether the row is new or old. An empty name gives 0 without touching the table,
// and UpdatePresetRow takes 0 as "leave the column".
int PresetRows::GetOrAddPack(const std::string& name, bool factory)
{
    if (name.empty())
        return 0;
    mDb.execute("INSERT OR IGNORE INTO Packs (name, factory) VALUES (?, ?)", {name, std::int64_t{factory ? 1 : 0}});
    return FindPack(name, factory);
}

int PresetRows::GetOrAddSoundDesigner(const std::string& name)
{
    if (name.empty())
        return 0;
    mDb.execute("INSERT OR IGNORE INTO Sound_Designers (name) VALUES (?)", {name});
    return FindSoundDesigner(name);
}

int PresetRows::GetOrAddType(const std::string& name)
{
    if (name.empty())
        return 0;
    mDb.execute("INSERT OR IGNORE INTO Types (name) VALUES (?)", {name});
    return FindType(name);
}

// Name and flag both have to match, so a user pack is not found when the factory pack of that name
// is asked for.
int PresetRows::FindPack(const std::string& name, bool factory)
{
    return QueryInt("SELECT key_id FROM Packs WHERE name = ? AND factory = ?", {name, std::int64_t{factory ? 1 : 0}});
}

int PresetRows::FindSoundDesigner(const std::string& name)
{
    return QueryInt("SELECT key_id FROM Sound_Designers WHERE name = ?", {name});
}

int PresetRows::FindType(const std::string& name)
{
    return QueryInt("SELECT key_id FROM Types WHERE name = ?", {name});
}

// Replacing the row refreshes name, version and category from the catalogue. The key is the index
// itself, so presets that refer to the instrument still point to the right row. Index 0 gets no
// row.
void PresetRows::AddInstrument(std::int32_t index)
{
    if (index == 0)
        return;
    const auto entry = static_cast<std::uint32_t>(index);
    mDb.execute("INSERT OR REPLACE INTO Instruments (key_id, name, version, category_id) VALUES (?, ?, ?, ?)",
                {std::int64_t{index}, GetInstrumentName(entry), std::to_string(GetInstrumentVersionNumber(entry)),
                 std::int64_t{GetInstrumentCategory(entry)}});
}

// One statement for the whole list, with one placeholder per name; names already stored are
// ignored.
void PresetRows::AddCharacteristicNames(const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    std::string sql = "INSERT OR IGNORE INTO Characteristics (name) VALUES (?)";
    for (size_t i = 1; i < names.size(); ++i)
        sql += ", (?)";
    mDb.execute(sql, SqlParams(names.begin(), names.end()));
}

// Makes the preset's links equal to names, so an empty list removes them all. The names must exist
// in Characteristics and must not repeat: {"A", "A"} finds one key for two names and fails the
// count check. That check comes before any write, so a refusal leaves the old links as they were.
bool PresetRows::linkPresetToCharacteristics(const std::vector<std::string>& names, std::int64_t key)
{
    if (names.empty())
    {
        mDb.execute("DELETE FROM Preset_Characteristics WHERE preset_key = ?", {key});
        return true;
    }
    std::vector<std::string> keys;
    mDb.execute("SELECT key_id FROM Characteristics WHERE name IN (" + Placeholders(names.size()) + ")",
                SqlParams(names.begin(), names.end()), CollectTexts, &keys);
    if (keys.size() != names.size())
    {
        VLOG_LOC("database", kLogError, "Some characteristics are missing in the database");
        return false;
    }
    SqlParams params{key};
    params.insert(params.end(), keys.begin(), keys.end());
    // Only links that are no longer wanted are deleted; those that stay are skipped by the INSERT
    // OR IGNORE below. The preset key has to be the first parameter, ahead of the characteristic
    // keys.
    mDb.execute("DELETE FROM Preset_Characteristics WHERE preset_key = ? AND characteristic_key NOT IN ("
                    + Placeholders(keys.size()) + ")",
                params);
    std::string sql = "INSERT OR IGNORE INTO Preset_Characteristics (preset_key, characteristic_key) VALUES ";
    SqlParams pairs;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        sql += i == 0 ? "(?, ?)" : ", (?, ?)";
        pairs.emplace_back(key);
        pairs.emplace_back(std::int64_t{std::atoll(keys[i].c_str())});
    }
    mDb.execute(sql, pairs);
    return true;
}

// Same scheme as the characteristic links: delete what is not in ids, then add what is missing.
// The two statements need different parameter lists, the key once followed by the ids for the
// delete, and key and id in turn for the insert.
void PresetRows::WritePresetProductIds(std::int64_t key, const std::vector<std::int32_t>& ids)
{
    if (ids.empty())
    {
        mDb.execute("DELETE FROM Preset_ProductIds WHERE preset_key = ?", {key});
        return;
    }
    SqlParams params{key};
    std::string insert = "INSERT OR IGNORE INTO Preset_ProductIds (preset_key, product_id) VALUES ";
    SqlParams pairs;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        params.emplace_back(std::int64_t{ids[i]});
        insert += i == 0 ? "(?, ?)" : ", (?, ?)";
        pairs.emplace_back(key);
        pairs.emplace_back(std::int64_t{ids[i]});
    }
    mDb.execute("DELETE FROM Preset_ProductIds WHERE preset_key = ? AND product_id NOT IN (" + Placeholders(ids.size())
                    + ")",
                params);
    mDb.execute(insert, pairs);
}

// The old entries go first, so a name absent from metadata disappears; an empty map just clears
// them.
void PresetRows::WritePresetMetadata(std::int64_t key, const std::map<std::string, std::string>& metadata)
{
    mDb.execute("DELETE FROM Preset_Metadata WHERE preset_key = ?", {key});
    if (metadata.empty())
        return;
    std::string sql = "INSERT OR REPLACE INTO Preset_Metadata (preset_key, name, value) VALUES ";
    SqlParams params;
    bool first = true;
    for (const auto& [name, value] : metadata)
    {
        sql += first ? "(?, ?, ?)" : ", (?, ?, ?)";
        first = false;
        params.emplace_back(key);
        params.emplace_back(name);
        params.emplace_back(value);
    }
    mDb.execute(sql, params);
}

// Keys are written as given, so a 0 for an unknown type, pack or designer is stored, whereas
// UpdatePresetRow would skip it. featured_idx is not among the columns, so an existing row keeps
// its featured position.
int PresetRows::InsertPresetRow(const PresetDataId& id, int typeKey, int designerKey, int packKey, int variationKey,
                                const std::string& path, std::uint64_t time, bool hideInBrowser)
{
    const std::string normalised = NormalisedPresetPath(path);
    // An existing row of the path is updated in place: its key (and so its links and playlist
    // entries) stays.
    mDb.execute("INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, instrument_variation_key_id, "
                "file_path, time_last_save, comment, mode, favorite, hide_in_browser) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                "ON CONFLICT(file_path) DO UPDATE SET name = excluded.name, type = excluded.type, "
                "instrument_key = excluded.instrument_key, sound_designer = excluded.sound_designer, "
                "pack = excluded.pack, instrument_variation_key_id = excluded.instrument_variation_key_id, "
                "time_last_save = excluded.time_last_save, comment = excluded.comment, mode = excluded.mode, "
                "favorite = excluded.favorite, hide_in_browser = excluded.hide_in_browser",
                {id.mName, std::int64_t{typeKey}, std::int64_t{static_cast<std::uint32_t>(id.mInstrumentIndex)},
                 std::int64_t{designerKey}, std::int64_t{packKey}, std::int64_t{variationKey}, normalised,
                 std::to_string(time), id.mComment, std::to_string(id.mMode), std::int64_t{id.mIsFavorite ? 1 : 0},
                 std::int64_t{hideInBrowser ? 1 : 0}});
    // Reading the key by path works for a new row and for one updated through the conflict clause,
    // where an insert id would not.
    const int key = QueryInt("SELECT key_id FROM Preset_Id WHERE file_path = ?", {normalised});
    if (key != 0)
    {
        WritePresetProductIds(key, id.mProductIds);
        WritePresetMetadata(key, id.mMetadata);
    }
    return key;
}

// Builds the SET list from what is given: a key of 0 or an empty name or path leaves its column
// alone. With designerKey 0 and typeKey 3, the type changes and the designer stays. The instrument
// and the product ids are not touched here.
void PresetRows::UpdatePresetRow(std::int64_t key, int designerKey, const PresetDataId& id, std::uint64_t time,
                                 int typeKey, int packKey, int variationKey, const std::string& name,
                                 const std::string& path, bool writeComment, bool hideInBrowser, bool writeMetadata)
{
    // time_last_save is always set, so the fragments that follow can each begin with a comma.
    std::string sql = "UPDATE Preset_Id SET time_last_save = ?";
    SqlParams params{std::to_string(time)};
    // Adds text and value together, which keeps the placeholders and parameters in the same order.
    const auto add = [&](const char* column, SqlValue value) {
        sql += std::string(", ") + column + " = ?";
        params.push_back(std::move(value));
    };
    if (designerKey != 0)
        add("sound_designer", std::int64_t{designerKey});
    add("favorite", std::int64_t{id.mIsFavorite ? 1 : 0});
    if (writeComment)
        add("comment", id.mComment);
    if (typeKey != 0)
        add("type", std::int64_t{typeKey});
    if (packKey != 0)
        add("pack", std::int64_t{packKey});
    if (variationKey != 0)
        add("instrument_variation_key_id", std::int64_t{variationKey});
    if (!name.empty())
        add("name", name);
    if (!path.empty())
        add("file_path", NormalisedPresetPath(path));
    add("mode", std::to_string(id.mMode));
    add("hide_in_browser", std::int64_t{hideInBrowser ? 1 : 0});
    sql += " WHERE key_id = ?";
    // Has to be the last parameter, as the WHERE placeholder is the last in the text.
    params.emplace_back(key);
    mDb.execute(sql, params);
    if (writeMetadata)
        WritePresetMetadata(key, id.mMetadata);
}

// Returns the preset's key, or -1 on failure. Leaving before Commit undoes the work only when
// useTransaction is set; otherwise the caller's own transaction has to do it.
int PresetRows::AddOrUpdatePreset(const PresetDataId& id, const std::string& path, std::uint64_t time,
                                  bool useTransaction)
{
    std::optional<Transaction> transaction;
    if (useTransaction)
    {
        transaction.emplace(mDb);
        // Without the write lock nothing is written (the statements would each wait again).
        if (!transaction->IsOpen())
            return -1;
    }
    // Taken before the first write: the statements' results are not looked at one by one, and a
    // changed count at the end shows that one of them failed.
    const std::uint64_t failures = mDb.GetFailureCount();
    if (time == 0)
        time = FileTimeOrNow(path);
    AddInstrument(id.mInstrumentIndex);
    const int packKey = GetOrAddPack(id.mPack, id.mIsFactory);
    const int designerKey = GetOrAddSoundDesigner(id.mSoundDesigner);
    const int typeKey = GetOrAddType(id.mType);
    // Only looks the variation up. Its row comes from populateVariationsTable; without one the key
    // is 0 and an update leaves the stored variation as it is.
    const int variationKey = GetVariationKey(id.mVariationIndex, static_cast<std::uint32_t>(id.mInstrumentIndex), false);
    const std::string normalised = NormalisedPresetPath(path);
    int key = QueryInt("SELECT key_id FROM Preset_Id WHERE file_path = ?", {normalised});
    // Both branches pass false for hideInBrowser, so a hidden preset that goes through here is
    // shown again.
    if (key != 0)
        UpdatePresetRow(key, designerKey, id, time, typeKey, packKey, variationKey, id.mName, normalised, true, false,
                        true);
    else
        key = InsertPresetRow(id, typeKey, designerKey, packKey, variationKey, normalised, time, false);
    // The names have to be in the table before the link step, which refuses a list with unknown
    // ones.
    AddCharacteristicNames(id.mCharacteristics);
    if (key != 0)
        linkPresetToCharacteristics(id.mCharacteristics, key);
    // A statement that failed (a full disk) leaves nothing of the row: the transaction rolls back.
    if (mDb.GetFailureCount() != failures || key == 0)
        return -1;
    if (transaction && transaction->Commit() != 0)
        return -1;
    return key;
}

// Only looks up pack, designer and type, so these have to be added earlier: an unknown name gives
// key 0, and the row is stored with it. Exceptions end here and become -1.
int PresetRows::addPresetFromFile(const PresetDataId& id, const std::string& path, std::uint64_t time,
                                  bool useTransaction, bool hideInBrowser)
{
    try
    {
        // Lives inside the try block, so an exception destroys it, uncommitted, before the handler
        // runs.
        std::optional<Transaction> transaction;
        if (useTransaction)
            transaction.emplace(mDb);
        if (time == 0)
            time = FileTimeOrNow(path);
        const int packKey = FindPack(id.mPack, id.mIsFactory);
        const int designerKey = FindSoundDesigner(id.mSoundDesigner);
        const int typeKey = FindType(id.mType);
        const int variationKey =
            GetVariationKey(id.mVariationIndex, static_cast<std::uint32_t>(id.mInstrumentIndex), false);
        const int key = InsertPresetRow(id, typeKey, designerKey, packKey, variationKey, path, time, hideInBrowser);
        if (key != 0)
            linkPresetToCharacteristics(id.mCharacteristics, key);
        if (transaction && transaction->Commit() != 0)
            return -1;
        return key != 0 ? key : -1;
    }
    catch (const std::exception&)
    {
        VLOG("database", kLogError, "Error on addPresetFromFile ", id.ToDebugString());
        return -1;
    }
}

// Opens no transaction, so a caller that wants its several statements to succeed or fail together
// has to hold one. The time is written as given; a 0 is not replaced by the file time as in
// addPresetFromFile.
void PresetRows::updatePresetFromFile(const PresetDataId& id, std::int64_t key, std::uint64_t time, bool hideInBrowser)
{
    try
    {
        const int packKey = FindPack(id.mPack, id.mIsFactory);
        const int designerKey = FindSoundDesigner(id.mSoundDesigner);
        const int typeKey = FindType(id.mType);
        const int variationKey =
            GetVariationKey(id.mVariationIndex, static_cast<std::uint32_t>(id.mInstrumentIndex), false);
        // The empty name and path leave both columns unchanged. Product ids are written separately
        // below because UpdatePresetRow doesn't handle them.
        UpdatePresetRow(key, designerKey, id, time, typeKey, packKey, variationKey, "", "", true, hideInBrowser, true);
        linkPresetToCharacteristics(id.mCharacteristics, key);
        WritePresetProductIds(key, id.mProductIds);
    }
    catch (const std::exception&)
    {
        VLOG("database", kLogError, "Error on updatePresetFromFile ", id.ToDebugString());
    }
}

namespace {

// Receives the one row GetVariationKey looks for; key stays 0 when the query finds none.
struct VariationRow
{
    int key = 0;
    std::string name;
};

int CollectVariationRow(void* destination, int count, char** values, char**)
{
    if (count == 2)
    {
        auto* row = static_cast<VariationRow*>(destination);
        row->key = std::atoi(values[0] != nullptr ? values[0] : "");
        row->name = values[1] != nullptr ? values[1] : "";
    }
    return 0;
}

} // namespace

// Finds the row for a variation and, with addOrRename, creates it or corrects its name. An
// instrument without an entry in the variation table has a single variation, index 0 under its own
// name, whatever index is asked for. With three names in the entry, index 2 picks the third, and
// index 3 gives kUndefinedVariationKey before any query.
int PresetRows::GetVariationKey(std::int32_t variation, std::uint32_t instrument, bool addOrRename)
{
    std::string name = GetInstrumentName(instrument);
    const auto& table = InstrumentVariationTable();
    const auto entry = table.find(static_cast<std::int32_t>(instrument));
    if (entry == table.end())
        variation = 0;
    else
    {
        if (variation < 0 || variation >= static_cast<std::int32_t>(entry->second.variationNames.size()))
            return kUndefinedVariationKey;
        name = entry->second.variationNames[static_cast<size_t>(variation)];
    }
    VariationRow row;
    mDb.execute("SELECT key_id,name FROM Variations WHERE variation_idx = ? AND instrument_id = ?",
                {std::int64_t{variation}, std::int64_t{instrument}}, CollectVariationRow, &row);
    // Renaming keeps the key, so presets linked to the variation stay linked. The returned key is
    // the one read above, 0 for a row added just now; callers here that use the key pass false.
    if (addOrRename)
    {
        if (row.key != 0 && row.name != name)
            mDb.execute("UPDATE Variations SET name = ? WHERE key_id = ?", {name, std::int64_t{row.key}});
        else if (row.key == 0)
            mDb.execute("INSERT OR IGNORE INTO Variations (name, variation_idx, instrument_id) VALUES (?, ?, ?)",
                        {name, std::int64_t{variation}, std::int64_t{instrument}});
    }
    return row.key;
}

// Can run again: rows that are already right are left alone. It has to come before presets are
// stored, since they only look their variation up.
void PresetRows::populateVariationsTable()
{
    const auto& table = InstrumentVariationTable();
    for (std::uint32_t i = 0; i < kInstrumentCatalogueSize; ++i)
    {
        const auto entry = table.find(static_cast<std::int32_t>(i));
        if (entry == table.end())
            GetVariationKey(0, i, true);
        else
            for (size_t j = 0; j < entry->second.variationNames.size(); ++j)
                GetVariationKey(static_cast<std::int32_t>(j), i, true);
    }
}

// Works only on presets still marked with kUndefinedVariationKey. The paths are collected before
// the first update, so the loop doesn't change rows that a running query is reading.
void PresetRows::populateVariations()
{
    CTiming timing("populate Variations", kLogNotice, true);
    for (const auto& [index, entry] : InstrumentVariationTable())
    {
        std::vector<std::string> paths;
        mDb.execute("SELECT file_path FROM Preset_Id WHERE instrument_key = ? AND instrument_variation_key_id = ?",
                    {std::int64_t{index}, std::int64_t{kUndefinedVariationKey}}, CollectTexts, &paths);
        for (const std::string& path : paths)
            updatePresetVariation(path);
    }
}

// The path has to match the stored file_path exactly, as it is not normalised here. If the file
// can't be read the row keeps its mark, and the next populateVariations tries it again.
bool PresetRows::updatePresetVariation(const std::string& path)
{
    PresetData preset;
    if (!PresetData::ReadPresetFile(path, preset, true, true))
        return false;
    // Comes before the key look-up, which uses the variation index of the preset.
    PresetData::ComputeVariation(preset);
    const int key = GetVariationKey(preset.mId.mVariationIndex, static_cast<std::uint32_t>(preset.mId.mInstrumentIndex),
                                    false);
    mDb.execute("UPDATE Preset_Id SET instrument_variation_key_id = ? WHERE file_path = ?", {std::int64_t{key}, path});
    // For this instrument the mode is rewritten as well, reduced to 0 or 1: a mode of 3 is stored
    // as "1".
    if (preset.mId.mInstrumentIndex == kHalxInstrumentIndex)
        mDb.execute("UPDATE Preset_Id SET mode = ? WHERE file_path = ?",
                    {std::string(preset.mId.mMode != 0 ? "1" : "0"), path});
    return true;
}

// An unknown key gives 0, which can't be told from a real index 0.
int PresetRows::GetVariationIndexOfKey(int key)
{
    return QueryInt("SELECT variation_idx FROM Variations WHERE key_id = ?", {std::int64_t{key}});
}

namespace {

int CollectFeatured(void* destination, int count, char** values, char**)
{
    if (count == 2 && values[0] != nullptr)
        (*static_cast<std::map<std::string, int>*>(destination))[values[0]] = std::atoi(values[1] ? values[1] : "");
    return 0;
}

} // namespace

// Compares the positions wanted by the list with the stored ones and writes only the differences.
// If the list can't be read, the stored positions stay.
void PresetRows::populateFeatured(const std::string& presetsFolder)
{
    CTiming timing("populate Featured", kLogNotice, true);
    // The canonical path is absolute and free of links, and has to agree with the stored file
    // paths for the look-ups below to match. fs::canonical throws when the folder doesn't exist.
    const std::string folder = fs::canonical(fs::path(presetsFolder)).generic_string();
    XMLReader reader(folder + "/presets.featured.xml");
    if (!reader.IsValid())
        return;
    // The wanted order comes from the list alone: position i for its i-th item (the first
    // occurrence of a path counts), 10000 for every other preset.
    std::map<std::string, int> wanted;
    int items = 0;
    for (XmlNode* item = reader.GetRootNode()->first_node("item"); item != nullptr; item = item->next_sibling("item"))
    {
        // Counts repeated items too, so positions can have gaps: the items a, b, a, c give a 1, b
        // 2 and c 4.
        ++items;
        const XmlAttribute* attribute = item->first_attribute("path");
        // Joined without a separator, so the attribute has to bring its own leading slash.
        const std::string path = folder + (attribute != nullptr ? attribute->value() : "");
        wanted.emplace(path, items);
    }
    std::map<std::string, int> current;
    mDb.execute("SELECT file_path, featured_idx FROM Preset_Id WHERE featured_idx != ?",
                {std::int64_t{kDBNbPresetFeaturedMax}}, CollectFeatured, &current);
    Transaction transaction(mDb);
    // Presets that dropped out of the list go back to the "not featured" value.
    for (const auto& [path, position] : current)
        if (wanted.count(path) == 0)
            mDb.execute("UPDATE Preset_Id SET featured_idx = ? WHERE file_path = ?",
                        {std::int64_t{kDBNbPresetFeaturedMax}, path});
    for (const auto& [path, position] : wanted)
    {
        // A path is written when it has no stored position or a different one. If no preset has
        // that path, the update simply matches no row.
        const auto stored = current.find(path);
        if (stored == current.end() || stored->second != position)
            mDb.execute("UPDATE Preset_Id SET featured_idx = ? WHERE file_path = ?", {std::int64_t{position}, path});
    }
    transaction.Commit();
    // Positions have to stay below kDBNbPresetFeaturedMax, since a preset at that value would
    // count as not featured.
    if (items >= kDBNbPresetFeaturedMax - 1)
        VLOG("database", kLogError, "Too many featured presets defined - you should increase kDBNbPresetFeaturedMax");
}

// Best run once presets are in place: a pack or type just created without a preset is removed as
// well. If a subquery returned a NULL, NOT IN would never be true and that statement would delete
// nothing.
void PresetRows::RemoveUnusedPacksAndTypes(bool useTransaction)
{
    std::optional<Transaction> transaction;
    if (useTransaction)
        transaction.emplace(mDb);
    // The user pack stays even when empty.
    mDb.execute("DELETE FROM Packs WHERE key_id NOT IN (SELECT DISTINCT pack FROM Preset_Id) AND name != 'User'");
    mDb.execute("DELETE FROM Types WHERE key_id NOT IN (SELECT DISTINCT type FROM Preset_Id)");
    // SQLite ignores case in table names, so this is the Sound_Designers table used elsewhere.
    mDb.execute("DELETE FROM Sound_designers WHERE key_id NOT IN (SELECT DISTINCT sound_designer FROM Preset_Id)");
    // Looks at the links, not at the presets, so a characteristic stays as long as a row in
    // Preset_Characteristics names it.
    mDb.execute("DELETE FROM Characteristics WHERE key_id NOT IN (SELECT DISTINCT characteristic_key FROM "
                "Preset_Characteristics)");
    if (transaction)
        transaction->Commit();
}

} // namespace Velmora::JuceVelmoraLib
