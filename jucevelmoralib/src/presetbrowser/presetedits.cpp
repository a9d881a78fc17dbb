// Preset edits, deletion and favourites of the browser controller.

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/preset/presetdata.h"
#include "jucevelmoralib/src/preset/safefile.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"

#include "basictools/clog.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <sys/stat.h>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;

namespace {

void Refuse(std::string* message, const std::string& text)
{
    VLOG("preset", kLogError, text);
    if (message != nullptr)
        *message = text;
}

} // namespace

std::string PresetBrowserController::GetFilePathOfKey(std::int64_t key)
{
    std::string path;
    if (mModel != nullptr)
        mModel->mDatabase.executeText("SELECT file_path FROM Preset_Id WHERE key_id = ?", {key}, path);
    return path;
}

std::string PresetBrowserController::GetPresetsRoot() const
{
    if (mModel == nullptr)
        return {};
    const std::string& databasePath = mModel->mDatabasePath;
    const size_t slash = databasePath.find_last_of("/\\");
    return slash == std::string::npos || slash == 0 ? std::string() : databasePath.substr(0, slash);
}

bool PresetBrowserController::IsInsidePresetsRoot(const std::string& path) const
{
    const std::string root = GetPresetsRoot();
    if (!root.empty() && !path.empty() && SafeFile::IsInsideFolder(fs::path(path), fs::path(root)))
        return true;
    VLOG_LOC("preset", kLogError, "Refused to act on a preset outside the presets folder ", root, " : ", path);
    return false;
}

void PresetBrowserController::RemovePresetRows(Database& db, std::int64_t keyValue)
{
    const SqlParams key{keyValue};
    db.execute("DELETE FROM `Preset_Id` WHERE key_id = ?", key);
    db.execute("DELETE FROM Preset_Characteristics WHERE preset_key = ?", key);
    db.execute("DELETE FROM Preset_ProductIds WHERE preset_key = ?", key);
    db.execute("DELETE FROM Preset_Metadata WHERE preset_key = ?", key);
    db.execute("UPDATE Preset_Playlists SET preset_key = -1 WHERE preset_key = ?", key);
}

bool PresetBrowserController::DeletePreset(std::int64_t key, const std::string& path)
{
    if (mModel == nullptr || !IsInsidePresetsRoot(path))
        return false;
    Database& db = mModel->mDatabase;
    Transaction transaction(db);
    // Without its transaction a removal that fails could not bring the rows back: nothing goes.
    if (!transaction.IsOpen())
    {
        VLOG_LOC("preset", kLogError, "Failed to remove preset ", key, " : no transaction could be opened");
        return false;
    }
    RemovePresetRows(db, key);
    std::error_code error;
    fs::remove(path, error);
    if (error)
    {
        VLOG_LOC("preset", kLogError, "Failed to remove preset ", key, " with error : ", error.message());
        return false; // the rows come back with the rollback
    }
    if (transaction.Commit() != 0)
        return false;
    NoteDatabaseChange();
    return true;
}

bool PresetBrowserController::DeletePresetByPath(const std::string& path)
{
    if (mModel == nullptr)
        return false;
    std::string key;
    mModel->mDatabase.executeText("SELECT key_id FROM Preset_Id WHERE file_path = ?", {NormalisedPresetPath(path)}, key);
    if (key.empty())
    {
        if (!IsInsidePresetsRoot(path))
            return false;
        std::error_code error;
        fs::remove(path, error);
        return !error;
    }
    return DeletePreset(std::atoll(key.c_str()), path);
}

bool PresetBrowserController::DeleteUserPack(const std::string& pack, std::int32_t productIndex)
{
    if (mModel == nullptr || !IsValidPresetFileName(pack))
        return false;
    Database& db = mModel->mDatabase;
    std::string userPack;
    db.executeText("SELECT key_id FROM Packs WHERE name = ? AND factory = 0", {pack}, userPack);
    if (userPack.empty())
    {
        VLOG("preset", kLogError, "Only user packs can be deleted : ", pack);
        return false;
    }
    struct Preset
    {
        std::int64_t key;
        std::string path;
        std::int32_t instrument;
    };
    std::vector<std::string> values;
    db.execute("SELECT key_id, file_path, instrument_key FROM Preset_Id WHERE pack = ?",
               {std::int64_t{std::atoll(userPack.c_str())}}, CollectTexts, &values);
    bool deleted = true;
    for (size_t i = 0; i + 2 < values.size(); i += 3)
    {
        const Preset preset{std::atoll(values[i].c_str()), values[i + 1], std::atoi(values[i + 2].c_str())};
        if (preset.instrument == productIndex || productIndex == kSonariumInstrumentIndex)
            deleted = DeletePreset(preset.key, preset.path) && deleted;
    }
    const std::string& databasePath = mModel->mDatabasePath;
    const size_t slash = databasePath.find_last_of('/');
    const std::string description =
        (slash == std::string::npos ? std::string() : databasePath.substr(0, slash + 1)) + pack + ".json";
    std::error_code error;
    fs::remove(description, error);
    return deleted && !error;
}

void PresetBrowserController::RemoveUnusedPacksAndTypes(bool useTransaction)
{
    if (mModel != nullptr)
        PresetRows(mModel->mDatabase).RemoveUnusedPacksAndTypes(useTransaction);
}

void PresetBrowserController::SetFavorite(std::int64_t key, bool favorite)
{
    const std::string path = GetFilePathOfKey(key);
    PresetData preset;
    if (!IsInsidePresetsRoot(path) || !PresetData::ReadPresetFile(path, preset, true, true))
    {
        VLOG("preset", kLogError, "[PresetBrowserController::SetFavorite] Cannot read preset ", path);
        return;
    }
    preset.mId.mIsFavorite = favorite;
    // A factory preset keeps its file: the mark goes into its info file.
    const bool written =
        preset.mId.mIsFactory ? PresetData::WriteInfoFile(path, preset.mId) : PresetData::WritePresetFile(path, preset);
    if (!written)
        VLOG("preset", kLogError, "[PresetBrowserController::SetFavorite] Cannot write preset ", path);
}

void PresetBrowserController::SetFavorites(const std::vector<std::int64_t>& keys, bool favorite)
{
    if (mModel == nullptr || keys.empty())
        return;
    std::string sql = "UPDATE Preset_Id SET favorite = ? WHERE key_id IN (";
    SqlParams params{std::int64_t{favorite ? 1 : 0}};
    for (size_t i = 0; i < keys.size(); ++i)
    {
        sql += i == 0 ? "?" : ", ?";
        params.emplace_back(keys[i]);
    }
    mModel->mDatabase.execute(sql + ")", params);
    for (std::int64_t key : keys)
        SetFavorite(key, favorite);
    NoteDatabaseChange();
    if (PresetBrowserScreen* browser = Screen())
    {
        for (std::int32_t row : browser->GetSelectedRows())
            browser->SetRowFavourite(row, favorite);
        browser->RepaintResultList();
    }
}

std::int32_t PresetBrowserController::FindResultRow(const PresetDataId& id, std::int32_t hint) const
{
    if (mModel == nullptr)
        return -1;
    const auto& rows = mModel->mResultRows;
    const auto matches = [&](const PresetResultRow& row) {
        return row.id.mPack == id.mPack && row.id.mName == id.mName;
    };
    if (hint >= 0 && hint < static_cast<std::int32_t>(rows.size()) && matches(rows[static_cast<size_t>(hint)]))
        return hint;
    for (size_t i = 0; i < rows.size(); ++i)
        if (matches(rows[i]))
            return static_cast<std::int32_t>(i);
    return -1;
}

void PresetBrowserController::OnFavouriteClicked(std::int32_t row, bool favourite)
{
    if (mModel == nullptr || row < 0 || row >= static_cast<std::int32_t>(mModel->mResultRows.size()))
        return;
    SetFavorites({mModel->mResultRows[static_cast<size_t>(row)].key}, favourite);
    if (row == mModel->mCurrentRow && mManager != nullptr)
        mManager->NotifyListeners();
    filterResultList(true, false);
}

bool PresetBrowserController::IsFilteredBeyondOneType() const
{
    if (mTypesColumn.GetSelectedItems().size() >= 2)
        return true;
    return !mBanksColumn.GetSelectedItems().empty() || !mStylesColumn.GetSelectedItems().empty()
        || !mInstrumentsColumn.GetSelectedItems().empty() || !mSearchText.empty();
}

void PresetBrowserController::SelectRow(std::int32_t row)
{
    const PresetResultRow& result = mModel->mResultRows[static_cast<size_t>(row)];
    if (result.id.mInstrumentIndex != 0)
    {
        mModel->mCurrentPreset = result.id;
        mModel->mCurrentPresetPath = result.path;
        mModel->mCurrentRow = row;
        mModel->mBrowsePosition = -1;
    }
    if (mPlaylistMode)
        mPlaylistsColumn.mSelectedEntry = row;
}

void PresetBrowserController::SelectNextPresetFrom(std::int32_t row)
{
    if (mModel == nullptr || row < 0)
        return;
    for (auto i = static_cast<size_t>(row); i < mModel->mResultRows.size(); ++i)
        if (!mModel->mResultRows[i].path.empty())
        {
            SelectRow(static_cast<std::int32_t>(i));
            return;
        }
}

void PresetBrowserController::SelectPreviousPresetFrom(std::int32_t row)
{
    if (mModel == nullptr || row < 0)
        return;
    for (auto i = std::min(static_cast<size_t>(row) + 1, mModel->mResultRows.size()); i-- > 0;)
        if (!mModel->mResultRows[i].path.empty())
        {
            SelectRow(static_cast<std::int32_t>(i));
            return;
        }
}

bool PresetBrowserController::updatePreset(const PresetInfoEditData& info, std::int64_t key, bool applyComment,
                                           bool applyCharacteristics, std::string* message)
{
    if (mModel == nullptr)
        return false;
    Database& db = mModel->mDatabase;
    PresetRows rows(db);
    std::vector<std::string> stored;
    db.execute("SELECT file_path, sound_designer FROM Preset_Id WHERE key_id = ?", {key}, CollectTexts, &stored);
    // Another instance may have deleted it since the list showed it.
    if (stored.size() != 2)
    {
        Refuse(message, "The preset no longer exists: it was deleted or renamed elsewhere.");
        return false;
    }
    std::error_code error;
    const fs::path canonical = fs::canonical(stored[0], error);
    if (error)
    {
        Refuse(message, "The preset " + stored[0] + " no longer exists: it was deleted or renamed elsewhere.");
        return false;
    }
    const std::string path = canonical.generic_string();
    if (!IsInsidePresetsRoot(path))
    {
        Refuse(message, "The preset " + path + " is not in the presets folder.");
        return false;
    }
    if ((!info.name.empty() && !IsValidPresetName(info.name))
        || (!info.packName.empty() && !IsValidPresetFileName(info.packName)))
    {
        Refuse(message, "The name \"" + (info.name.empty() ? info.packName : info.name)
                            + "\" cannot be used for a preset or a pack.");
        return false;
    }
    const int designerKey =
        !info.soundDesigner.empty() ? rows.GetOrAddSoundDesigner(info.soundDesigner) : std::atoi(stored[1].c_str());
    std::vector<std::string> characteristics;
    db.execute("SELECT DISTINCT c.name FROM Characteristics c INNER JOIN Preset_Characteristics pc ON "
               "pc.characteristic_key = c.key_id WHERE pc.preset_key = ?",
               {key}, CollectTexts, &characteristics);

    PresetData preset;
    if (!PresetData::ReadPresetFile(path, preset, true, true))
    {
        Refuse(message, "The preset " + path + " cannot be read.");
        return false;
    }
    if (mSoundDesignMode)
        preset.mId.mIsFactory = true;
    const auto canonicalOf = [&](const std::string& file) {
        return file.empty() ? std::string() : fs::weakly_canonical(file, error).generic_string();
    };
    bool isCurrent = canonicalOf(mModel->mCurrentPresetPath) == path;
    // The model's path is not kept on every road to the current preset (a Save As): the
    // manager's current preset tells as well, else the next save writes its old information.
    if (!isCurrent && mBrowser != nullptr)
        if (IPresetManager* manager = mBrowser->GetPresetManager())
            isCurrent = canonicalOf(GetPresetFilePath(manager->mState.mPreset.mId)) == path;

    PresetDataId& id = preset.mId;
    if (!info.name.empty())
        id.mName = info.name;
    if (!info.soundDesigner.empty())
        id.mSoundDesigner = info.soundDesigner;
    if (!info.typeName.empty())
        id.mType = info.typeName;
    const bool packChanged = !info.packName.empty() && info.packName != id.mPack;
    if (!info.packName.empty())
        id.mPack = info.packName;
    if (applyCharacteristics)
        id.mCharacteristics = characteristics;
    id.mTimeLastSave = NowSeconds();
    if (applyComment)
        id.mComment = info.comment;
    if (!info.favorite.empty())
        id.mIsFavorite = info.favorite == "1";

    std::string folder = fs::path(path).parent_path().generic_string();
    if (packChanged)
    {
        const std::string& databasePath = mModel->mDatabasePath;
        folder = databasePath.substr(0, databasePath.find_last_of('/')) + "/"
            + GetInstrumentDisplayName(static_cast<std::uint32_t>(id.mInstrumentIndex)) + "/"
            + PackKindFolderName(id.mIsFactory) + "/" + id.mPack;
    }
    const std::string target = folder + "/" + id.mName;
    // A rename or move never replaces another preset.
    if (target != path && fs::exists(fs::symlink_status(target, error)))
    {
        Refuse(message, "A preset named \"" + id.mName + "\" already exists in the pack \"" + id.mPack + "\".");
        return false;
    }
    // Written (and read back) first; the old file goes only once the new one is in place.
    bool saved = false;
    try
    {
        saved = PresetData::WritePresetFile(target, preset);
    }
    catch (const std::exception& failure)
    {
        VLOG("preset", kLogError, failure.what());
    }
    if (!saved)
    {
        Refuse(message, "The preset " + target + " cannot be written.");
        return false;
    }
    if (target != path)
    {
        fs::remove(path, error);
        if (error)
            VLOG("preset", kLogError, "Removing ", path, " failed : ", error.message());
    }
    const std::string written = NormalisedPresetPath(target);
    if (isCurrent && id.mInstrumentIndex != 0)
    {
        mModel->mCurrentPreset = id;
        mModel->mCurrentPresetPath = written;
        mModel->mCurrentRow = -1;
        mModel->mBrowsePosition = -1;
    }
    if (isCurrent && mBrowser != nullptr)
        if (IPresetManager* manager = mBrowser->GetPresetManager())
            manager->SetCurrentPresetId(id, mInstrumentIndex);
    struct stat status{};
    const std::uint64_t time =
        ::stat(written.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_mtime) : id.mTimeLastSave;

    int typeKey = std::atoi(info.typeKey.c_str());
    if (typeKey == 0 && !info.typeName.empty())
        typeKey = rows.GetOrAddType(info.typeName);
    // The pack row of the preset's own kind: one name may be held by a factory and a user pack,
    // and the info's key, looked up by the name alone, may be the other kind's.
    int packKey = std::atoi(info.packKey.c_str());
    if (!info.packName.empty())
    {
        packKey = rows.FindPack(id.mPack, id.mIsFactory);
        if (packKey == 0)
            packKey = rows.GetOrAddPack(id.mPack, id.mIsFactory);
    }
    rows.UpdatePresetRow(key, designerKey, id, time, typeKey, packKey, std::atoi(info.variationKey.c_str()),
                         info.name, written, applyComment, false, false);
    NoteDatabaseChange();
    return true;
}

} // namespace Velmora::JuceVelmoraLib
