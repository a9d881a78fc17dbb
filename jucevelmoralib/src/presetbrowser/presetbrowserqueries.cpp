// Result list query, look-ups and playlists of the browser controller.

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "jucevelmoralib/src/presetbrowser/presetqueries.h"

#include "basictools/clog.h"
#include "basictools/ctiming.h"

#include <cstdlib>
#include <optional>

namespace Velmora::JuceVelmoraLib {

std::string PresetBrowserController::GetBaseCondition(bool /*columnItems*/)
{
    return "(pi.hide_in_browser = 0)";
}

void PresetBrowserController::RunFilterQuery()
{
    if (mModel == nullptr)
        return;
    CTiming timing("Time to filterPresetList", kLogNotice, true);
    mShownPlaylist = -1;
    Database& db = mModel->mDatabase;

    std::ostringstream base;
    if (mMultiMode != 0)
        AppendCondition(base, "(instrument_key!='1')");
    AppendCondition(base, GetBaseCondition(false));
    AppendCondition(base, BuildLegacyClause(mInstrumentIndex, mShowLegacyProducts));

    std::vector<std::string> keys;
    for (const std::string& key : mModel->mInstrumentKeys)
        if (mInstrumentCategory == 0
            || GetInstrumentCategory(static_cast<std::uint32_t>(std::stoi(key))) == mInstrumentCategory)
            keys.push_back(key);
    const std::string instrumentClause = BuildInstrumentClause(keys, true, mShowLegacyProducts);

    SqlParams params;
    std::string searchClause;
    if (!mSearchText.empty())
    {
        // The typed text is bound: quotes and zero bytes stay text, % and _ keep their meaning.
        searchClause = " LOWER(pi.name) LIKE LOWER('%' || ? || '%') ";
        params.emplace_back(mSearchText);
    }
    std::ostringstream where;
    where << base.str();
    AppendCondition(where, instrumentClause);
    AppendCondition(where, searchClause);

    const std::string query = std::string("SELECT DISTINCT(pi.key_id),") + kFilterColumns + " FROM Preset_Id pi "
        + kStandardJoins + where.str()
        + BuildOrderBy(mFavouritesFirst != 0, mPrimarySortKey, mPrimaryDescending, mSecondarySortKey,
                       mSecondaryDescending);
    VLOG("database", kLogDebug, "[Filter Query] ", query);
    mModel->mResultRows.clear();
    mModel->mBrowsePosition = -1;
    db.execute(query, params, CollectResultRow, &mModel->mResultRows);

    std::ostringstream available;
    available << base.str();
    AppendCondition(available, searchClause);
    std::vector<std::string> instruments;
    db.execute(std::string("SELECT DISTINCT v.instrument_id FROM Preset_Id pi ") + kStandardJoins + available.str(),
               params, CollectFirstValues, &instruments);
    for (size_t c = 1; c < mCategoryEntries.size(); ++c)
        mCategoryEntries[c].available = false;
    for (const std::string& value : instruments)
    {
        const int index = std::atoi(value.c_str());
        if (index >= 0 && index < static_cast<int>(kInstrumentCatalogueSize))
        {
            const int category = GetInstrumentCategory(static_cast<std::uint32_t>(index));
            if (category >= 1 && category <= 4)
                mCategoryEntries[static_cast<size_t>(category)].available = true;
        }
    }
}

void PresetBrowserController::ShowPlaylistContent(std::int32_t position)
{
    if (mModel == nullptr)
        return;
    SelectPlaylist(position);
    mShownPlaylist = position;
    mModel->mResultRows.clear();
    mModel->mBrowsePosition = -1;
    mModel->mDatabase.execute(std::string("SELECT pi.key_id,") + kFilterColumns
                                  + " FROM Preset_Playlists ppl LEFT OUTER JOIN Preset_id pi ON pi.key_id = "
                                    "ppl.preset_key "
                                  + kOuterJoins
                                  + " INNER JOIN Playlists pl ON pl.key_id = ppl.playlist_key WHERE pl.idx = ? and "
                                    "pl.instrument_id = ? ORDER BY ppl.idx ASC",
                              {std::int64_t{position}, std::int64_t{mInstrumentIndex}}, CollectResultRow,
                              &mModel->mResultRows);
}

PresetDataId PresetBrowserController::GetPresetIdWhere(const std::string& condition, const SqlParams& params)
{
    OnePresetId result;
    if (mModel == nullptr)
        return result.id;
    Database& db = mModel->mDatabase;
    db.execute(std::string(kPresetInfoSelect) + (condition.empty() ? "" : " WHERE " + condition), params,
               CollectOnePresetId, &result);
    result.id.mVariationIndex = PresetRows(db).GetVariationIndexOfKey(result.id.mVariationIndex);
    if (!result.key.empty())
    {
        const SqlParams key{std::int64_t{std::atoll(result.key.c_str())}};
        db.execute("SELECT name FROM Characteristics WHERE key_id IN (SELECT Characteristic_key FROM "
                   "Preset_Characteristics WHERE preset_key IN (?) )",
                   key, CollectTexts, &result.id.mCharacteristics);
        result.id.mMetadata.clear();
        db.execute("SELECT name,value FROM Preset_Metadata WHERE preset_key = ?", key, CollectNameValue,
                   &result.id.mMetadata);
    }
    return result.id;
}

PresetDataId PresetBrowserController::GetPresetIdByKey(std::int32_t key)
{
    return GetPresetIdWhere("pi.key_id=?", {std::int64_t{static_cast<std::uint32_t>(key)}});
}

std::string PresetBrowserController::GetPresetFilePath(const PresetDataId& id)
{
    std::string path;
    if (mModel != nullptr)
        mModel->mDatabase.executeText(
            "SELECT file_path FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE pi.name=? AND "
            "pi.instrument_key=? AND p.factory=? AND p.name=?",
            {id.mName, std::int64_t{static_cast<std::uint32_t>(id.mInstrumentIndex)},
             std::int64_t{id.mIsFactory ? 1 : 0}, id.mPack},
            path);
    return path;
}

bool PresetBrowserController::PresetNameExists(const std::string& name)
{
    std::string path;
    if (mModel != nullptr)
        mModel->mDatabase.executeText("SELECT file_path FROM Preset_Id WHERE name=?", {name}, path);
    return !path.empty();
}

bool PresetBrowserController::PackExists(const std::string& name)
{
    std::string found;
    if (mModel != nullptr)
        mModel->mDatabase.executeText("SELECT name FROM Packs WHERE name=?", {name}, found);
    return !found.empty();
}

std::uint64_t PresetBrowserController::CountAllPresets()
{
    std::uint64_t count = 0;
    if (mModel != nullptr && mModel->mDatabase.execute("SELECT COUNT(key_id) FROM Preset_Id", CollectUnsigned, &count) != 0)
        count = 0;
    return count;
}

std::uint64_t PresetBrowserController::CountInstrumentPresets()
{
    std::uint64_t count = 0;
    if (mModel != nullptr
        && mModel->mDatabase.execute(
               "SELECT COUNT(pi.key_id) FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE "
                   + BuildInstrumentClause(mModel->mInstrumentKeys, true, false),
               CollectUnsigned, &count)
            != 0)
        count = 0;
    return count;
}

// Playlists ---------------------------------------------------------------------------------

void PresetBrowserController::SavePlaylists()
{
    // While the full update runs, the file is written once it has been taken in (or when the
    // controller goes).
    if (mBackgroundUpdate.valid() || !mPlaylistHooks.saveToFile)
        return;
    try
    {
        mPlaylistHooks.saveToFile();
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "Saving the playlists failed : ", error.what());
    }
}

std::string PresetBrowserController::PlaylistKey(std::int32_t position)
{
    std::string key;
    mModel->mDatabase.executeText("SELECT key_id FROM Playlists WHERE idx = ? AND instrument_id = ?",
                                  {std::int64_t{position}, std::int64_t{mInstrumentIndex}}, key);
    return key;
}

void PresetBrowserController::UpdatePlaylist(const std::string& name, std::int32_t position, bool reloadColumn)
{
    if (mModel == nullptr || name.empty() || position < 0)
        return;
    Database& db = mModel->mDatabase;
    const std::string key = PlaylistKey(position);
    if (!key.empty())
        db.execute("UPDATE Playlists SET name = ? WHERE key_id = ?", {name, std::int64_t{std::atoll(key.c_str())}});
    else
    {
        // The playlist and its 128 positions appear together or not at all.
        Transaction transaction(db);
        db.execute("INSERT INTO Playlists (name, idx, instrument_id) VALUES (?, ?, ?)",
                   {name, std::int64_t{position}, std::int64_t{mInstrumentIndex}});
        const std::int64_t created = std::atoll(PlaylistKey(position).c_str());
        std::string sql = "INSERT INTO Preset_Playlists (preset_key, playlist_key, idx) VALUES ";
        for (int i = 0; i < 128; ++i)
            sql += (i == 0 ? "(-1, " : ",(-1, ") + std::to_string(created) + ", " + std::to_string(i) + ")";
        if (created != 0)
            db.execute(sql);
        transaction.Commit();
    }
    SavePlaylists();
    if (reloadColumn)
        ReloadPlaylistColumn();
}

void PresetBrowserController::SetPlaylistEntry(const std::string& path, std::int32_t position, std::int32_t entry,
                                               bool reloadColumn)
{
    if (mModel == nullptr)
        return;
    Database& db = mModel->mDatabase;
    const std::string playlist = PlaylistKey(position);
    std::string preset;
    if (!path.empty())
        db.executeText("SELECT key_id FROM Preset_Id WHERE file_path = ?", {NormalisedPresetPath(path)}, preset);
    if (!playlist.empty())
    {
        const std::int64_t playlistKey = std::atoll(playlist.c_str());
        std::string entryKey;
        db.executeText("SELECT key_id FROM Preset_Playlists WHERE idx = ? AND playlist_key = ?",
                       {std::int64_t{entry}, playlistKey}, entryKey);
        const std::int64_t presetKey = preset.empty() ? -1 : std::atoll(preset.c_str());
        if (!entryKey.empty())
            db.execute("UPDATE Preset_Playlists SET preset_key = ? WHERE key_id = ?",
                       {presetKey, std::int64_t{std::atoll(entryKey.c_str())}});
        else if (!preset.empty())
            db.execute("INSERT OR IGNORE INTO Preset_Playlists (preset_key, playlist_key, idx) VALUES (?, ?, ?)",
                       {presetKey, playlistKey, std::int64_t{entry}});
    }
    SavePlaylists();
    if (reloadColumn)
        ReloadPlaylistColumn();
}

void PresetBrowserController::DeletePlaylist(std::int32_t position, bool reloadColumn)
{
    if (mModel == nullptr)
        return;
    Database& db = mModel->mDatabase;
    const std::string key = PlaylistKey(position);
    if (!key.empty())
    {
        const SqlParams params{std::int64_t{std::atoll(key.c_str())}};
        Transaction transaction(db);
        // Both deletions or neither.
        if (db.execute("DELETE FROM Preset_Playlists WHERE playlist_key = ?", params) == 0
            && db.execute("DELETE FROM Playlists WHERE key_id = ?", params) == 0)
            transaction.Commit();
    }
    SavePlaylists();
    if (position == mSelectedPlaylist)
        SelectPlaylist(-1);
    if (reloadColumn)
        ReloadPlaylistColumn();
}

void PresetBrowserController::DeleteAllPlaylists()
{
    if (mModel == nullptr)
        return;
    Database& db = mModel->mDatabase;
    const SqlParams instrument{std::int64_t{mInstrumentIndex}};
    Transaction transaction(db);
    if (db.execute("DELETE FROM Preset_Playlists WHERE playlist_key IN (SELECT key_id FROM Playlists WHERE "
                   "instrument_id = ?)",
                   instrument)
            == 0
        && db.execute("DELETE FROM Playlists WHERE instrument_id = ?", instrument) == 0)
        transaction.Commit();
    SavePlaylists();
}

void PresetBrowserController::RemovePresetFromPlaylist(const std::string& path, std::int32_t position)
{
    if (mModel == nullptr)
        return;
    Database& db = mModel->mDatabase;
    const std::string playlist = PlaylistKey(position);
    std::string preset;
    db.executeText("SELECT key_id FROM Preset_Id WHERE file_path = ?", {NormalisedPresetPath(path)}, preset);
    if (!playlist.empty() && !preset.empty())
        db.execute("UPDATE Preset_Playlists SET preset_key = -1 WHERE preset_key = ? AND playlist_key = ?",
                   {std::int64_t{std::atoll(preset.c_str())}, std::int64_t{std::atoll(playlist.c_str())}});
    SavePlaylists();
}

namespace {

int CollectPlaylistSummary(void* destination, int count, char** values, char**)
{
    if (count >= 3)
        static_cast<std::vector<PlaylistSummary>*>(destination)
            ->push_back({values[1] != nullptr ? values[1] : "", std::atoi(values[0] != nullptr ? values[0] : ""),
                         std::atoi(values[2] != nullptr ? values[2] : "")});
    return 0;
}

int CollectPlaylistOfPreset(void* destination, int count, char** values, char**)
{
    if (count >= 2)
        static_cast<std::vector<PlaylistOfPreset>*>(destination)
            ->push_back({std::atoi(values[1] != nullptr ? values[1] : ""), values[0] != nullptr ? values[0] : ""});
    return 0;
}

int CollectPlaylistEntry(void* destination, int count, char** values, char**)
{
    if (count >= 2)
        static_cast<std::vector<PlaylistEntry>*>(destination)
            ->push_back({std::atoi(values[0] != nullptr ? values[0] : ""), values[1] != nullptr ? values[1] : ""});
    return 0;
}

} // namespace

std::vector<PlaylistSummary> PresetBrowserController::GetPlaylists()
{
    std::vector<PlaylistSummary> playlists;
    if (mModel != nullptr)
        mModel->mDatabase.execute(
            "SELECT pl.idx, pl.name, SUM(CASE WHEN pi.file_path != '' THEN 1 ELSE 0 END) FROM Preset_Playlists pp "
            "INNER JOIN Playlists pl ON pl.key_id =  pp.playlist_key LEFT OUTER JOIN Preset_id pi ON pi.key_id = "
            "pp.preset_key WHERE instrument_id = ? GROUP BY pl.idx ORDER BY pl.idx ASC",
            {std::int64_t{mInstrumentIndex}}, CollectPlaylistSummary, &playlists);
    return playlists;
}

std::vector<PlaylistOfPreset> PresetBrowserController::GetPlaylistsOfPreset(const std::string& path)
{
    std::vector<PlaylistOfPreset> playlists;
    if (mModel == nullptr || path.empty())
        return playlists;
    mModel->mDatabase.execute(
        "SELECT DISTINCT(p.name), p.idx FROM Playlists p INNER JOIN Preset_Playlists pp ON pp.playlist_key = "
        "p.key_id INNER JOIN Preset_id pi ON pi.key_id = pp.preset_key WHERE pi.file_path = ? ORDER BY p.idx ASC",
        {NormalisedPresetPath(path)}, CollectPlaylistOfPreset, &playlists);
    return playlists;
}

std::vector<PlaylistEntry> PresetBrowserController::GetPlaylistEntries(std::int32_t position)
{
    std::vector<PlaylistEntry> entries;
    entries.reserve(128);
    if (mModel != nullptr)
        mModel->mDatabase.execute(
            "SELECT pp.idx, pi.file_path FROM Preset_Playlists pp INNER JOIN Playlists pl ON pl.key_id =  "
            "pp.playlist_key LEFT OUTER JOIN Preset_id pi ON pi.key_id = pp.preset_key WHERE instrument_id = ? AND "
            "pl.idx = ? ORDER BY pp.idx ASC",
            {std::int64_t{mInstrumentIndex}, std::int64_t{position}}, CollectPlaylistEntry, &entries);
    return entries;
}

void PresetBrowserController::MovePlaylist(const std::string& name, std::int32_t from, std::int32_t to,
                                           bool reloadColumn)
{
    if (mModel == nullptr)
        return;
    mModel->mDatabase.execute("UPDATE Playlists SET idx = ? WHERE idx= ? AND name = ? AND instrument_id = ?",
                              {std::int64_t{to}, std::int64_t{from}, name, std::int64_t{mInstrumentIndex}});
    SavePlaylists();
    if (from == mSelectedPlaylist)
        SelectPlaylist(to);
    if (reloadColumn)
        ReloadPlaylistColumn();
}

std::int32_t PresetBrowserController::GetPlaylistAppendIndex(std::int32_t position)
{
    bool exists = false;
    for (const PlaylistSummary& playlist : GetPlaylists())
        exists = exists || playlist.idx == position;
    if (!exists)
        return -1;
    const std::vector<PlaylistEntry> entries = GetPlaylistEntries(position);
    for (size_t i = entries.size(); i-- > 0;)
    {
        if (!entries[i].filePath.empty() && entries[i].idx < 128)
        {
            const auto n = static_cast<std::int32_t>(i + 1);
            return n < 128 ? n : -1;
        }
    }
    return 0;
}

void PresetBrowserController::ConcatenatePlaylistItems()
{
    if (mModel == nullptr)
        return;
    const std::int32_t playlist = mSelectedPlaylist;
    std::int32_t hole = -1;
    const std::vector<PresetResultRow> rows = mModel->mResultRows;
    for (size_t j = 0; j < rows.size(); ++j)
    {
        const auto row = static_cast<std::int32_t>(j);
        const std::string& path = rows[j].path;
        if (!path.empty() && hole != -1)
        {
            SetPlaylistEntry(path, playlist, hole, true);
            SetPlaylistEntry("", playlist, row, true);
            if (mSelectedEntry == row)
                mSelectedEntry = hole;
            ++hole;
        }
        else if (path.empty() && hole == -1)
            hole = row;
    }
    filterResultList(true, true);
}

void PresetBrowserController::ResetPlaylistIndexes()
{
    std::int32_t next = 0;
    for (const PlaylistSummary& playlist : GetPlaylists())
    {
        if (playlist.idx == next)
            ++next;
        else if (playlist.idx > next)
        {
            MovePlaylist(playlist.name, playlist.idx, next, false);
            ++next;
        }
    }
    SavePlaylists();
    ReloadPlaylistColumn();
}

void PresetBrowserController::MovePlaylistEntry(std::int32_t target, std::int32_t source, bool swap)
{
    if (mModel == nullptr)
        return;
    const auto& rows = mModel->mResultRows;
    const auto count = static_cast<std::int32_t>(rows.size());
    if (target < 0 || target >= count || source < 0 || source >= count)
        return;
    const std::int32_t playlist = mSelectedPlaylist;
    const PresetResultRow sourceRow = rows[static_cast<size_t>(source)];
    const PresetResultRow targetRow = rows[static_cast<size_t>(target)];
    const std::string& sourcePath = sourceRow.path;
    const std::string& targetPath = targetRow.path;
    VLOG("preset", kLogNotice, "Update preset ", sourceRow.id.ToDebugString(), " on playlist ", playlist, " at idx ",
         target);
    SetPlaylistEntry(sourcePath, playlist, target, true);
    if (swap)
        SetPlaylistEntry(targetPath, playlist, source, true);
    if (source == mSelectedEntry)
        mSelectedEntry = target;
    else if (target == mSelectedEntry)
        mSelectedEntry = source;
    filterResultList(true, false);
}

void PresetBrowserController::ClearPlaylistEntries(const std::vector<std::int32_t>& rows)
{
    if (mModel == nullptr)
        return;
    const std::int32_t playlist = mSelectedPlaylist;
    for (std::int32_t row : rows)
    {
        if (row < 0 || row >= static_cast<std::int32_t>(mModel->mResultRows.size()))
            continue;
        VLOG("preset", kLogNotice, "Clean preset on playlist ", playlist, " at idx ", row);
        SetPlaylistEntry("", playlist, row, true);
    }
    filterResultList(true, false);
}

} // namespace Velmora::JuceVelmoraLib
