// Operations of the preset manager that change the form of the edited preset (single and
// multi, children) or work on lists of presets (import into the database, bundle export).

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/preset/presetbundle.h"
#include "jucevelmoralib/src/preset/safefile.h"
#include "jucevelmoralib/src/preset/uniquename.h"

#include "basictools/clog.h"

#include <filesystem>
#include <fstream>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;

namespace {

// Number of children a preset of the instrument has.
size_t ChildCount(std::int32_t instrumentIndex)
{
    switch (instrumentIndex)
    {
    case 13:
        return 12;
    case kHalxInstrumentIndex:
        return 2;
    case 26:
        return 10;
    case kSonariumInstrumentIndex:
        return 2;
    // No children: a children list assigned this count becomes empty.
    default:
        return 0;
    }
}

// Brackets a children operation with the loading state, on every exit path.
class LoadingScope
{
public:
    LoadingScope(IPresetManager& manager, std::int32_t slot) : mManager(manager), mSlot(slot)
    {
        // The slot is copied at construction, so the destructor ends the loading state of the same
        // slot even if the current slot has changed in between.
        mManager.SetPresetLoading(true, mSlot);
    }
    ~LoadingScope() { mManager.SetPresetLoading(false, mSlot); }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    IPresetManager& mManager;
    std::int32_t mSlot;
};

} // namespace

// Only the identifier changes here, with mode 1 marking a multi. The slots and the parameter
// values stay as they are.
bool IPresetManager::ConvertSingleToMulti()
{
    VLOG("preset", kLogNotice, "Convert Single On Slot 1 To Multi ", mState.mPreset.mId.ToDebugString());
    mState.mPreset.mId.mMode = 1;
    mState.mPreset.mId.mName = "New Multi";
    mState.mModified = true;
    PostNotification(kCurrentPresetChanged);
    return true;
}

bool IPresetManager::ConvertMultiToSingle(std::int32_t slot)
{
    VLOG("preset", kLogNotice, "Turn Multi to Single By removing slot ", slot);
    PresetData& current = mState.mPreset;
    current.mId.mMode = 0;
    // Slots count from 1, so slot 2 takes the name of mSlots[1]. With slot 0 or a slot past the
    // end the preset keeps its name.
    if (slot >= 1 && static_cast<size_t>(slot) <= current.mSlots.size())
        current.mId.mName = current.mSlots[static_cast<size_t>(slot) - 1].mName;
    PostNotification(kCurrentPresetChanged);
    return true;
}

// Instrument 13, for example, gets 12 children, and with copyFirstChild child 0 is then copied to
// children 1 to 11. An identifier already in mode 1 is left alone, so its children are not
// overwritten.
void IPresetManager::ConvertCurrentEditedPresetFromSingleToMulti(bool copyFirstChild)
{
    PresetDataId& id = GetCurrentSlotId();
    VLOG_LOC("preset", kLogError, "Convert Single To Multi ", id.ToDebugString());
    if (id.mMode == 1)
        return;
    std::vector<PresetDataId>& children = GetCurrentSlotChildren();
    const size_t count = ChildCount(id.mInstrumentIndex);
    // Each child starts as a copy of the identifier taken before mMode becomes 1, so the children
    // are not marked as multis themselves.
    children.assign(count, id);
    PresetData& current = mState.mPreset;
    // mSlotLists runs parallel to mSlots. Once the number of slots differs, the old lists no
    // longer match; clearing before the resize makes every new list empty.
    if (current.mSlots.size() != current.mSlotLists.size())
    {
        current.mSlotLists.clear();
        current.mSlotLists.resize(current.mSlots.size());
    }
    // The lists may have moved: take the identifier again.
    GetCurrentSlotId().mMode = 1;
    // CopyChild fetches the identifier again and so already sees mode 1.
    if (copyFirstChild)
        for (size_t child = 1; child < count; ++child)
            CopyChild(0, static_cast<std::int32_t>(child));
    UpdateSlotModeParameter(mCurrentSlot);
    PostNotification(kCurrentPresetChanged);
}

// The children list is kept. A later conversion back to multi assigns it afresh.
void IPresetManager::ConvertCurrentEditedPresetFromMultiToSingle()
{
    PresetDataId& id = GetCurrentSlotId();
    VLOG_LOC("preset", kLogError, "Convert Multi To Single ", id.ToDebugString());
    id.mMode = 0;
    UpdateSlotModeParameter(mCurrentSlot);
    PostNotification(kCurrentPresetChanged);
}

// Copies by renaming parameters: the source child's values are fetched, stripped of the slot key,
// renamed to the target child, given the slot key again and applied one by one. In slot 0 the
// names carry no slot key and both slot steps drop out. In slot 2 the shift of the hardware
// mappings cancels out, 20 down and then 20 up.
bool IPresetManager::CopyChild(std::int32_t sourceChild, std::int32_t targetChild)
{
    RequireParamWrapper();
    LoadingScope loading(*this, mCurrentSlot);
    const std::uint32_t slot = static_cast<std::uint32_t>(mCurrentSlot);
    PresetData preset = mPresetParamWrapper->FillChildPresetData(sourceChild, slot);
    if (slot != 0)
    {
        // A multi: a single host-player preset gives up only its slot 1.
        preset.mId.mInstrumentIndex = kSonariumInstrumentIndex;
        preset.mId.mMode = 1;
        // Two entries let slot 1 or 2 pass the range test of ConvertSonariumSlotToPluginSingle.
        preset.mSlots.assign(2, PresetDataId());
        preset.mSlotLists.assign(2, {});
        PresetData::ConvertSonariumSlotToPluginSingle(preset, slot);
    }
    // After the slot conversion mId is the empty identifier of a placeholder slot. The real one
    // must be back before the renaming, which takes the child keys from its instrument index.
    preset.mId = GetCurrentSlotId();
    PresetData::ConvertPresetChildXToChildY(preset, sourceChild, targetChild);
    PresetData::ConvertPresetToSonariumSlot(preset, slot, 2);
    // Only parameters of the target child are applied, although the renamed preset is a complete
    // PresetData.
    for (std::uint32_t id : mPresetParamWrapper->GetParameterIdsOfChild(targetChild, slot))
        mPresetParamWrapper->ApplyParameter(preset, id);
    return true;
}

// Applies a default-constructed preset to each parameter of the child. The child's entry in the
// children list is not changed.
bool IPresetManager::ResetChild(std::int32_t child)
{
    RequireParamWrapper();
    LoadingScope loading(*this, mCurrentSlot);
    const std::uint32_t slot = static_cast<std::uint32_t>(mCurrentSlot);
    for (std::uint32_t id : mPresetParamWrapper->GetParameterIdsOfChild(child, slot))
        mPresetParamWrapper->ApplyParameter(PresetData(), id);
    return true;
}

bool IPresetManager::LoadPresetIntoChild(const PresetDataId& id, std::int32_t sourceChild, std::int32_t targetChild)
{
    RequireParamWrapper();
    LoadingScope loading(*this, mCurrentSlot);
    const bool loaded = mPresetParamWrapper->LoadChildFromPresetFile(id, sourceChild, targetChild,
                                                                     static_cast<std::uint32_t>(mCurrentSlot));
    // The list is taken after the load, so nothing the load does to the lists can leave this
    // reference stale. The entry changes only on success and within range.
    std::vector<PresetDataId>& children = GetCurrentSlotChildren();
    if (loaded && targetChild >= 0 && static_cast<size_t>(targetChild) < children.size())
        children[static_cast<size_t>(targetChild)] = id;
    return loaded;
}

bool IPresetManager::WriteSlotPresetToTemporaryFile(std::string& path, std::int32_t slot)
{
    RequireParamWrapper();
    PresetData preset = mPresetParamWrapper->FillPresetData(static_cast<std::uint32_t>(slot));
    // Slot 0 is refused here and the preset stays whole, so all of it is written. For another slot
    // mId becomes the slot's own identifier, which is why the name is tested only afterwards.
    PresetData::ConvertSonariumSlotToPluginSingle(preset, static_cast<std::uint32_t>(slot));
    if (!IsValidPresetFileName(preset.mId.mName))
    {
        VLOG_LOC("preset", kLogError, "can not write a preset whose name is not a valid file name : ",
                 preset.mId.ToDebugString());
        return false;
    }
    // Set before the write, so it names the file even if writing fails. After a refused name the
    // caller's path is unchanged.
    path = mPresetsRoot + "/tmp/" + preset.mId.mName;
    return PresetData::WritePresetFile(path, preset);
}

// The factory flag is cleared in a copy, so a factory preset is tested against the user preset
// that would take its place.
bool IPresetManager::UserPresetExists(const PresetData& preset)
{
    PresetDataId user = preset.mId;
    user.mIsFactory = false;
    PresetBrowserAccess* access = GetPresetBrowserAccess();
    if (access != nullptr && !access->GetPresetFilePath(user).empty())
        return true;
    // A file the database does not know yet is not overwritten either.
    const std::string folder =
        mPresetsRoot + "/" + GetInstrumentDisplayName(static_cast<std::uint32_t>(user.mInstrumentIndex));
    std::error_code error;
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as
    // existing.
    return fs::exists(fs::symlink_status(user.GetFilePath(folder), error));
}

// Works in three passes: one pack name is settled for the whole batch, then each preset gets a
// free name and is saved, then the playlists are linked to the files. The presets are changed in
// place. The result lists, under their imported names, the presets that could not be stored.
std::vector<std::string> IPresetManager::AddPresetsToDataBase(std::vector<PresetData>& presets, SPlaylists& playlists,
                                                              bool keepInstrumentVersions)
{
    std::vector<std::string> notStored;
    // front() below needs at least one preset. Without one the playlists are not handled either.
    if (presets.empty())
        return notStored;
    // Imports are user presets: the flag is cleared before any test, so that the tests look
    // for the presets that a save would replace.
    for (PresetData& preset : presets)
        preset.mId.mIsFactory = false;

    // The pack of the first preset becomes the pack of all. It is settled before anything is
    // saved, or files of this same batch would count as clashes.
    std::string pack = presets.front().mId.mPack;
    for (const PresetData& preset : presets)
    {
        PresetData candidate = preset;
        candidate.mId.mPack = pack;
        // Tested under its own pack and under the common one. A single clash renames the pack for
        // the whole batch, so the search stops there.
        if (UserPresetExists(preset) || UserPresetExists(candidate))
        {
            pack = MakeUniquePackName(pack);
            break;
        }
    }

    const fs::path presetsRoot(mPresetsRoot);
    for (PresetData& preset : presets)
    {
        // Kept before any renaming, so the caller finds the failed preset under the name it passed
        // in.
        const std::string imported = preset.mId.mName;
        preset.mId.mPack = pack;
        // A clash is still possible after the pack was settled: of two presets with the same path
        // in one batch, the second meets the file saved for the first.
        if (UserPresetExists(preset))
        {
            const std::string base = preset.mId.mName;
            // Each try is tested on a copy, and preset gets its new name only at the end. A name
            // must be free both at its path and in the database.
            preset.mId.mName = MakeUniqueName(base, [this, &preset](const std::string& name) {
                PresetData candidate = preset;
                candidate.mId.mName = name;
                PresetBrowserAccess* access = GetPresetBrowserAccess();
                return UserPresetExists(candidate) || (access != nullptr && access->PresetNameExists(name));
            });
        }
        preset.mId.mIsFactory = false;
        const std::string folder =
            mPresetsRoot + "/" + GetInstrumentDisplayName(static_cast<std::uint32_t>(preset.mId.mInstrumentIndex));
        // Name and pack come from the import and become parts of a path, so both are tested and
        // the path must lie inside the presets root. A preset that fails is not saved, and the
        // loop goes on.
        const bool safe = IsValidPresetName(preset.mId.mName) && IsValidPresetFileName(preset.mId.mPack) &&
                          SafeFile::IsInsideFolder(preset.mId.GetFilePath(folder), presetsRoot);
        if (!safe || !SavePresetFileAndUpdatePresetList(preset, 0, keepInstrumentVersions))
        {
            VLOG_LOC("preset", kLogError, "Import : could not save to file ", preset.mId.ToDebugString());
            notStored.push_back(imported);
        }
    }

    // Comes after the saving, since an entry is linked only if its file can be opened.
    if (PresetBrowserAccess* access = GetPresetBrowserAccess())
    {
        for (const SPlaylistInfo& playlist : playlists.playlists)
        {
            access->UpdatePlaylist(playlist.name, playlist.idx, false);
            for (const SPresetInfo& entry : playlist.presets)
            {
                const std::string full = mPresetsRoot + "/" + entry.path;
                const bool inside = SafeFile::IsInsideFolder(full, presetsRoot);
                // Entry paths are relative to the presets root. One that leads outside it, or to a
                // file that does not open, is skipped and the rest of the playlist is still
                // linked.
                if (!inside || !std::ifstream(full, std::ios::binary).is_open())
                {
                    VLOG_LOC("preset", kLogError, "Import : could not find preset ", full, " for playlist ",
                             playlist.name);
                    continue;
                }
                access->SetPlaylistEntry(full, playlist.idx, entry.idx, false);
            }
        }
        access->UpdateSmartFilledControllers(true);
    }
    return notStored;
}

std::string IPresetManager::MakeUniquePresetName(const std::string& name)
{
    PresetBrowserAccess* access = GetPresetBrowserAccess();
    // Without a database there is nothing to compare with, so MakeUniqueName gets an empty
    // function.
    if (access == nullptr)
        return MakeUniqueName(name, {});
    return MakeUniqueName(name, [access](const std::string& candidate) { return access->PresetNameExists(candidate); });
}

std::string IPresetManager::MakeUniquePackName(const std::string& name)
{
    PresetBrowserAccess* access = GetPresetBrowserAccess();
    const std::string kindFolder = mPresetsRoot + "/" + GetInstrumentDisplayName(kHalxInstrumentIndex) + "/" +
                                   PackKindFolderName(false) + "/";
    // A candidate is taken if the database knows the pack or kindFolder has an entry of that name.
    // Without a database only the disk decides.
    return MakeUniqueName(name, [access, &kindFolder](const std::string& candidate) {
        std::error_code error;
        return (access != nullptr && access->PackExists(candidate)) ||
               fs::exists(fs::symlink_status(kindFolder + candidate, error));
    });
}

bool IPresetManager::ExportPresets(const std::string& path, std::vector<PresetData>& presets, SPlaylists& playlists)
{
    if (mPresetParamWrapper != nullptr)
    {
        mPresetParamWrapper->BeforeSave(mState.mPreset, 0);
        // The edited preset is exported with its current parameter values instead of those passed
        // in. It is recognised by name and pack, and only the first match is replaced.
        for (PresetData& preset : presets)
            if (preset.mId.mName == mState.mPreset.mId.mName && preset.mId.mPack == mState.mPreset.mId.mPack)
            {
                preset = mPresetParamWrapper->FillPresetData(0);
                break;
            }
    }
    return Export(path, presets, playlists, [this](PresetData& preset, std::vector<FileToExport>& files) {
        CollectFilesToExport(preset, files);
    });
}

// Without a database or a known path, out is left untouched.
bool IPresetManager::ReadPresetOfId(const PresetDataId& id, PresetData& out)
{
    PresetBrowserAccess* access = GetPresetBrowserAccess();
    if (access == nullptr)
        return false;
    const std::string path = access->GetPresetFilePath(id);
    if (path.empty())
        return false;
    return PresetData::ReadPresetFile(path, out, true, true);
}

} // namespace Velmora::JuceVelmoraLib
