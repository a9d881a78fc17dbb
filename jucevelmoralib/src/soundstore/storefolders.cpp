// The sound store's folders: its temporary directory, the tests that tell whether a pack is
// downloaded or installed, the copy rules, the installation and the registration of a pack's
// presets in the database.

#include "jucevelmoralib/src/soundstore/soundstorecontroller.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/presetbrowser/presetdatabase.h"

#include "basictools/clog.h"
#include "basictools/ctiming.h"

#include <random>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;

// Temporary directory -----------------------------------------------------------------------

std::string SoundStoreController::MakeStoreTempDirectoryPath()
{
    // The path is only chosen here; nothing is created. An exception, for instance when the system
    // has no usable temporary folder, is logged and gives an empty path, which the two creating
    // methods below take as "no directory".
    try
    {
        const fs::path base = mFolders.temporaryBase.empty() ? fs::temp_directory_path() : fs::path(mFolders.temporaryBase);
        for (;;)
        {
            // Each "%" becomes one random hex digit and the hyphens stay, so a name looks like
            // "3fa0-91bc-07de-e452": 16 digits, 64 random bits.
            std::string name = "%%%%-%%%%-%%%%-%%%%";
            // Seeded afresh in each round, so a name that is already taken is followed by a
            // different draw.
            std::mt19937 random(std::random_device{}());
            for (char& c : name)
                if (c == '%')
                    c = "0123456789abcdef"[random() & 15];
            const fs::path candidate = base / name;
            std::error_code error;
            // symlink_status does not follow links, so even a link that points nowhere counts as a
            // taken name.
            const fs::file_status status = fs::symlink_status(candidate, error);
            // A name is accepted when nothing stands there, or when the status could not be read,
            // and then only if the same path with ".sound" added is free too. Otherwise the loop
            // draws again.
            if (status.type() == fs::file_type::not_found || error)
                if (!fs::exists(candidate.string() + ".sound", error))
                    return candidate.generic_string();
        }
    }
    catch (const std::exception& error)
    {
        VLOG("init", kLogError, "SoundStoreController: failed to get temporary directory path: ", error.what());
    }
    return {};
}

// The path is stored before the folder is made. If creation fails, the path stays set and
// EnsureStoreTempDirectory can try the same one again.
void SoundStoreController::CreateStoreTempDirectory()
{
    mTemporaryDirectory = MakeStoreTempDirectoryPath();
    if (mTemporaryDirectory.empty())
        return;
    std::error_code error;
    fs::create_directories(mTemporaryDirectory, error);
    if (error)
        VLOG("init", kLogError, "SoundStoreController: failed to create temporary directory: ", error.message());
}

// Restores the directory under its old path when it has vanished since start-up, so paths built
// from mTemporaryDirectory stay valid. An empty path means none was chosen, and none is chosen
// here.
void SoundStoreController::EnsureStoreTempDirectory()
{
    std::error_code error;
    if (!mTemporaryDirectory.empty() && !fs::exists(mTemporaryDirectory, error))
    {
        fs::create_directories(mTemporaryDirectory, error);
        if (error)
            VLOG("init", kLogError, "SoundStoreController: failed to create temporary directory: ", error.message());
    }
}

void SoundStoreController::RemoveStoreTempDirectory()
{
    // The error code is new for each folder, so a failure on the first is logged and the second is
    // still deleted. Empty and missing folders are passed over.
    for (const fs::path& folder : {mTemporaryDirectory, SavedSoundFolder()})
    {
        std::error_code error;
        if (!folder.empty() && fs::exists(folder, error))
            fs::remove_all(folder, error);
        if (error)
            VLOG("exit", kLogError, "SoundStoreController: failed to delete temporary directory: ", error.message());
    }
}

// Folders and tests -------------------------------------------------------------------------

fs::path SoundStoreController::GetPresetsFolder() const
{
    // The presets folder is whichever folder holds the database file: ".../Velmora/Presets/db.db3"
    // gives ".../Velmora/Presets". The cast is there only to call GetModel from a const method;
    // the model is just read.
    return fs::path(const_cast<SoundStoreController*>(this)->GetModel().mDatabasePath).parent_path();
}

fs::path SoundStoreController::GetSharedFolder() const
{
    // "Shared" is a sibling of the presets folder: ".../Velmora/Presets" leads to
    // ".../Velmora/Shared".
    return GetPresetsFolder().parent_path() / "Shared";
}

fs::path SoundStoreController::DownloadFolder() const
{
    // An empty or refused name never names a folder outside the temporary directory.
    if (!IsPlainPackName(mSelectedPack.name))
        return mTemporaryDirectory / ".refused";
    return mTemporaryDirectory / mSelectedPack.name;
}

bool SoundStoreController::IsPackInstalled()
{
    // The test pack counts as installed without a marker file, and this must come before the
    // marker test below.
    if (mSelectedPack.name == kTestPackName)
        return true;
    if (!IsPlainPackName(mSelectedPack.name))
        return false;
    std::error_code error;
    // The marker "<pack name>.json" in the presets folder is the whole proof of installation.
    // InstallCurrentPack copies it last, so a half-copied pack still answers false.
    return fs::exists(GetPresetsFolder() / (mSelectedPack.name + ".json"), error);
}

// Same marker test for a pack that need not be the selected one. The test pack gets no exemption
// here; it too needs a marker to count as installed.
bool SoundStoreController::IsPackInstalledById(std::int32_t productId)
{
    const std::string name = GetPackNameById(productId);
    if (!IsPlainPackName(name))
        return false;
    std::error_code error;
    return fs::exists(GetPresetsFolder() / (name + ".json"), error);
}

bool SoundStoreController::HasDownloadedContent()
{
    if (!IsPlainPackName(mSelectedPack.name))
        return false;
    std::error_code error;
    // Looks for the marker inside the download. InstallCurrentPack deletes the download's
    // "Presets" folder on success, so this turns false once the pack is installed.
    return fs::exists(DownloadFolder() / "Presets" / (mSelectedPack.name + ".json"), error);
}

bool SoundStoreController::IsPackContentAvailable()
{
    // Read once, because it also decides how the presets are registered: those still in the
    // download go in with the hidden flag set, those of an installed pack without it.
    const bool downloaded = HasDownloadedContent();
    if (!downloaded && !IsPackInstalled())
        return false;
    // The folder scan runs only while the result list has no rows, so repeated calls do not read
    // all preset files again.
    if (GetResultRows().empty())
        AddPackPresetsToDB(mSelectedPack.productId, downloaded);
    return true;
}

fs::path SoundStoreController::GetPackSharedFolder()
{
    const std::string name = IsPlainPackName(mSelectedPack.name) ? mSelectedPack.name : ".refused";
    // Shared files move from the download to the common folder on installation, so the place to
    // look depends on the marker. The test pack is always looked up in the common folder.
    if (IsPackInstalled())
        return GetSharedFolder() / name;
    return DownloadFolder() / "Shared" / name;
}

fs::path SoundStoreController::GetCurrentPackPath()
{
    // The name is looked up by product id instead of being taken from the selected record, then
    // passes the same name check as in DownloadFolder.
    const std::string name = GetPackNameById(mSelectedPack.productId);
    return mTemporaryDirectory / (IsPlainPackName(name) ? name : ".refused");
}

// Copies ------------------------------------------------------------------------------------

bool SoundStoreController::CopyStoreEntry(const fs::path& source, const fs::path& targetFolder)
{
    try
    {
        // The entry keeps its own name below the target folder: copying ".../Presets/Pads" into
        // "P" writes "P/Pads".
        const fs::path target = targetFolder / source.filename();
        // Both states are read without following links. A link in the source is therefore
        // recognised as one and refused, and cannot bring in content from outside the pack.
        const fs::file_status sourceStatus = fs::symlink_status(source);
        const fs::file_status targetStatus = fs::symlink_status(target);
        if (fs::is_symlink(sourceStatus))
        {
            VLOG("internal", kLogError, "Error when copying file:", source.string(), " is a link; not copied");
            return false;
        }
        if (fs::is_directory(sourceStatus))
        {
            // A file (or link) in the way of a folder goes; a folder there is merged with.
            if (fs::exists(targetStatus) && !fs::is_directory(targetStatus))
                fs::remove(target);
            // The status is read again because a blocking file may just have been removed. The
            // two-argument create_directory gives the new folder the attributes of the source
            // folder.
            if (!fs::is_directory(fs::symlink_status(target)))
            {
                fs::create_directory(target, source);
            }
            // The recursive call stands left of "&&" so that it runs even after an earlier entry
            // has failed. Turned round, the first failure would skip all remaining entries.
            bool copied = true;
            for (const fs::directory_entry& entry : fs::directory_iterator(source))
                copied = CopyStoreEntry(entry.path(), target) && copied;
            return copied;
        }
        if (fs::is_directory(targetStatus))
        {
            // Never remove a folder to place a file: the folder may hold the user's presets.
            VLOG("internal", kLogError, "Error when copying file:", source.string(), " would replace the folder ",
                 target.string());
            return false;
        }
        // A file of the same name is overwritten, so copying again after a partial failure
        // completes the earlier attempt.
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
        return true;
    }
    catch (const fs::filesystem_error& error)
    {
        // Each recursion level catches its own errors, so an entry that fails yields false to its
        // parent and its siblings are still copied.
        VLOG("internal", kLogError, "Error when copying file:", error.what());
    }
    return false;
}

// Copies the children and not the folder itself: "Samples/Night Pads/tone.wav" arrives as "Night
// Pads/tone.wav" below the target, with no "Samples" level. A source that is missing, a file or a
// link gives false.
bool SoundStoreController::CopyStoreFolderContents(const fs::path& source, const fs::path& targetFolder)
{
    try
    {
        if (!fs::is_directory(fs::symlink_status(source)))
            return false;
        bool copied = true;
        for (const fs::directory_entry& entry : fs::directory_iterator(source))
            copied = CopyStoreEntry(entry.path(), targetFolder) && copied;
        return copied;
    }
    catch (const fs::filesystem_error& error)
    {
        VLOG("internal", kLogError, "Error when copying file:", error.what());
    }
    return false;
}

// Installation ------------------------------------------------------------------------------

void SoundStoreController::InstallCurrentPack()
{
    CTiming timing("[SoundStore] InstallCurrentPack", kLogNotice, true);
    // While a download runs, or timer 3 has an interval set, the wish to install is only noted in
    // mInstallRequested and nothing is copied.
    if (mPackState == kPackDownloading || mStoreTimers->GetInterval(3) != 0)
    {
        mInstallRequested = true;
        return;
    }
    // With neither a download nor an installed copy the request is noted as well, and
    // UpdatePackState works out the state anew. When content exists, this call may also register
    // its presets.
    if (!IsPackContentAvailable())
    {
        mInstallRequested = true;
        UpdatePackState();
        return;
    }
    if (mPackState != kPackInstallable)
        return;
    // The marker is already there, so nothing is copied; only the state and the pending request
    // are brought into line.
    if (IsPackInstalled())
    {
        SetPackState(kPackInstalled);
        mInstallRequested = false;
        return;
    }
    try
    {
        if (!IsPlainPackName(mSelectedPack.name))
        {
            VLOG("internal", kLogError, "Error when installing downloaded preset pack:refused pack name ",
                 mSelectedPack.name);
            return;
        }
        const fs::path download = DownloadFolder();
        const fs::path presets = download / "Presets";
        const fs::path marker = presets / (mSelectedPack.name + ".json");
        // Both must be a real folder and a real file. A link in either place ends the installation
        // before anything is copied.
        if (!fs::is_directory(fs::symlink_status(presets)) || !fs::is_regular_file(fs::symlink_status(marker)))
            return;
        // The marker goes last: a pack counts as installed only once all its presets are in place.
        bool copied = true;
        // Entries are tried one by one even after a failure, and the marker is left out of this
        // pass.
        for (const fs::directory_entry& entry : fs::directory_iterator(presets))
            if (entry.path() != marker)
                copied = CopyStoreEntry(entry.path(), GetPresetsFolder()) && copied;
        // The short circuit matters: after a failed copy the marker is not even tried, so
        // IsPackInstalled stays false and the kept download can be installed again.
        if (!copied || !CopyStoreEntry(marker, GetPresetsFolder()))
        {
            VLOG("internal", kLogError, "Error when installing downloaded preset pack:",
                 "some presets could not be copied; the download is kept");
            return;
        }
        // Allowed only now that presets and marker are in place. From here on HasDownloadedContent
        // answers false.
        fs::remove_all(presets);
        const fs::path shared = download / "Shared" / mSelectedPack.name;
        if (fs::exists(shared))
        {
            std::error_code error;
            fs::create_directories(GetSharedFolder(), error);
            // The download's copy goes only after a complete transfer. A failure here, or with the
            // samples below, does not undo the installation, since the marker is already placed.
            if (CopyStoreEntry(shared, GetSharedFolder()))
                fs::remove_all(shared);
        }
        const fs::path samples = download / "Samples";
        // Without a samples root the samples stay in the download folder.
        if (fs::exists(samples) && !mFolders.samplesRoot.empty())
        {
            std::error_code error;
            fs::create_directories(mFolders.samplesRoot, error);
            if (CopyStoreFolderContents(samples, mFolders.samplesRoot))
                fs::remove_all(samples);
        }
        SetPackState(kPackInstalled);
        // Runs after the download's presets are gone and before the new scan. That scan then finds
        // the marker, reads the presets folder and registers the presets with the hidden flag off.
        removeMissingPresets();
        AddPackPresetsToDB(mSelectedPack.productId, false);
        if (mDetails != nullptr)
            mDetails->UpdateDescription(mSelectedPack);
        GetStoreBanksColumn().OnSelectionChanged();
        // Cleared at the very end, so an exception in any step above leaves the request as it was.
        mInstallRequested = false;
    }
    catch (const fs::filesystem_error& error)
    {
        VLOG("internal", kLogError, "Error when installing downloaded preset pack:", error.what());
    }
    catch (...)
    {
        VLOG("internal", kLogError, "Unknown error when installing downloaded preset pack");
    }
}

// Finds the pack's folder, then hands each of its subfolders to processPresetsFiles together with
// the files the database already knows. The hidden flag is passed through unchanged.
void SoundStoreController::AddPackPresetsToDB(std::int32_t productId, bool hidden)
{
    CTiming timing("[SoundStore] AddPackPresetsToDB " + std::to_string(productId), kLogNotice, true);
    try
    {
        std::string packName;
        // The name is looked up for this instrument only. Without a matching row packName stays
        // empty, which is accepted below.
        GetDatabase().executeText("SELECT name FROM Purchasable_Packs WHERE product_id = ? AND instrument_id = ?",
                                  {std::int64_t{productId}, std::int64_t{GetProductInstrumentIndex()}}, packName);
        // Throwing the type caught below skips the scan but still reaches filterResultList.
        if (!packName.empty() && !IsPlainPackName(packName))
            throw fs::filesystem_error("refused pack name " + packName, std::error_code());
        // An installed pack is read from the common presets folder, which holds other packs and
        // the user's presets too; otherwise only the pack's own download is scanned.
        const fs::path folder = IsPackInstalledById(productId)
            ? GetPresetsFolder()
            : mTemporaryDirectory / GetPackNameById(productId) / "Presets";
        const std::string root = NormalisedPresetPath(folder.generic_string());
        CTiming scan("[SoundStore] Processing Files " + std::to_string(productId), kLogNotice, true);
        // Loaded once before the loop, so one query serves all subfolders.
        StoredPresetFiles stored;
        GetDatabase().execute("SELECT file_path, time_last_save, key_id FROM Preset_Id", CollectStoredPresetFiles,
                              &stored);
        // Only real subfolders are processed. Files lying directly in the folder, such as the
        // marker, and links to folders are passed over.
        for (const fs::directory_entry& entry : fs::directory_iterator(root))
            if (fs::is_directory(fs::symlink_status(entry.path())))
                processPresetsFiles(NormalisedPresetPath(entry.path().generic_string()), true, stored, packName, true,
                                    hidden);
    }
    catch (const fs::filesystem_error& error)
    {
        VLOG("internal", kLogError, "Error when adding presets from downloaded pack:", error.what());
    }
    // Outside the try block, so the result list is rebuilt even when the scan failed.
    filterResultList(true, true);
}

} // namespace Velmora::JuceVelmoraLib
