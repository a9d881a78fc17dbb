// A damaged or hostile preset database: the input is written as "db.db3" beside a presets
// folder of a few presets, then the browser controller opens it, brings it up to date with
// the folder, and its lists, filters, playlists and edits run over what it holds.
#include "fuzz/fuzzdriver.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/presetdata.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Velmora::JuceVelmoraLib;

std::string gFolder;   // presets root; the database lies in it
std::string gDatabase; // gFolder + "/db.db3"
std::vector<std::string> gPresetPaths;
long gOpened = 0;

void WriteBytes(const std::string& path, const void* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RemoveDatabaseFiles()
{
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal", ".damaged"})
        fs::remove(gDatabase + suffix, ignored);
}

std::string WritePreset(const std::string& name, const std::string& pack, bool factory, const std::string& type)
{
    PresetData preset;
    preset.mId.mName = name;
    preset.mId.mPack = pack;
    preset.mId.mIsFactory = factory;
    preset.mId.mType = type;
    preset.mId.mSoundDesigner = "Ada";
    preset.mId.mCharacteristics = {"Warm", "Bright"};
    preset.mId.mInstrumentIndex = kHalxInstrumentIndex;
    preset.mId.mInstrumentVersion = "3";
    preset.mValues["Cutoff"] = 0.5f;
    const std::string root = gFolder + "/" + kProductDisplayName;
    preset.SaveToFile(root);
    return preset.mId.GetFilePath(root);
}

// Runs timer 0 as the message thread does until the background update is taken in.
void WaitForUpdate(PresetBrowserController& controller)
{
    while (controller.IsBackgroundUpdatePending())
    {
        controller.timerCallback(0);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// What the browser does with a database once it is open.
void Browse(PresetBrowserController& controller)
{
    WaitForUpdate(controller);
    controller.UpdateSmartFilledControllers(true);
    controller.filterResultList(true, true);
    controller.CountAllPresets();
    controller.CountInstrumentPresets();
    for (std::int32_t kind = 0; kind < 3; ++kind)
        controller.GetPackNamesFor(kind, 2, 37);
    controller.GetTypeNames(2, "", 2, 37);
    std::vector<std::string> names;
    controller.GetCategoryTypeNames(names, 0);
    controller.GetCharacteristicNames(names, 0);
    controller.GetPresetsOfInstrument(2, 37);
    for (const PlaylistSummary& playlist : controller.GetPlaylists())
        controller.GetPlaylistEntries(playlist.idx);
    controller.GetPlaylistsOfPreset(gPresetPaths.front());
    controller.GetPresetIdByKey(1);
    controller.PresetNameExists("Pad 'one'");
    controller.PackExists("Factory");
    controller.SetSearchText("a'%_\"");
    controller.filterResultList(true, false);
    controller.SetSearchText("");
    for (int sort : {kSortName, kSortType, kSortDesigner, kSortInstrument, kSortBank, kSortFeatured})
        controller.OnSortColumnClicked(false, sort, sort % 2 == 0);
    controller.SetCategory(1);
    controller.SetCategory(0);
    const std::vector<PresetResultRow> rows = controller.GetResultRows();
    SRows<SBrowserRow> display;
    controller.FillDisplayRows(display, false, true);
    if (!rows.empty())
    {
        controller.SetFavorite(rows.front().key, true);
        controller.GetFilePathOfKey(rows.back().key);
        controller.StepBrowsePosition(1);
        controller.StepBrowsePosition(-3);
    }
    // Edits: a saved preset, a playlist written, moved and emptied.
    PresetDataId id;
    id.mName = "Saved";
    id.mPack = "My sounds";
    id.mInstrumentIndex = kHalxInstrumentIndex;
    controller.AddOrUpdatePreset(id, gPresetPaths.back(), 1, true);
    controller.UpdatePlaylist("Live", 0, false);
    controller.SetPlaylistEntry(gPresetPaths.front(), 0, 0, false);
    controller.SetPlaylistMode(true);
    controller.ShowPlaylistContent(0);
    controller.FillDisplayRows(display, true, true);
    controller.MovePlaylist("Live", 0, 3, false);
    controller.ConcatenatePlaylistItems();
    controller.SetPlaylistMode(false);
    std::vector<PresetData> presets;
    std::vector<SPlaylistInfo> playlists;
    controller.ExportPlaylists(presets, playlists);
    controller.RemoveUnusedPacksAndTypes(true);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // In memory where there is a tmpfs: the database syncs its file often.
    std::error_code error;
    const std::string base = fs::is_directory("/dev/shm", error) ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/halx-fuzz-db-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    gFolder = pattern;
    gDatabase = gFolder + "/db.db3";
    ::setenv("HOME", gFolder.c_str(), 1);
    gPresetPaths.push_back(WritePreset("Pad one", "Factory", true, "Pad"));
    gPresetPaths.push_back(WritePreset("Lead 'two'", "Factory", true, "Lead"));
    gPresetPaths.push_back(WritePreset("Bass three", "My sounds", false, "Bass"));
    // Seeds: the database the controller makes for this folder, and one that has been browsed
    // and edited (favourites, a playlist, a saved preset).
    for (int browsed = 0; browsed < 2; ++browsed)
    {
        RemoveDatabaseFiles();
        {
            PresetBrowserController controller(gDatabase, nullptr, {kProductDisplayName});
            WaitForUpdate(controller);
            if (browsed == 1)
                Browse(controller);
            Database compact(gDatabase);
            compact.Checkpoint(3);
        }
        {
            // Small pages keep the seeds small; the content is the controller's.
            Database compact(gDatabase);
            compact.execute("PRAGMA journal_mode=DELETE; PRAGMA page_size=512; VACUUM;");
        }
        const std::string bytes = ReadBytes(gDatabase);
        HalxFuzz::AddSeed(bytes.data(), bytes.size());
    }
    RemoveDatabaseFiles();
    for (const char* word : {"SQLite format 3", "CREATE TABLE", "Preset_Id", "Playlist", "file_path", "key_id",
                             "sqlite_master", "INTEGER", "TEXT", "PRIMARY KEY", "CREATE TRIGGER", "CREATE VIEW"})
        HalxFuzz::AddDictionaryWord(word);
    HalxFuzz::AtFinish([] {
        std::error_code ignored;
        fs::remove_all(gFolder, ignored);
    });
    std::atexit([] { std::fprintf(stderr, "fuzz_preset_database: %ld databases browsed\n", gOpened); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RemoveDatabaseFiles();
    WriteBytes(gDatabase, data, size);
    {
        PresetBrowserController controller(gDatabase, nullptr, {kProductDisplayName});
        Browse(controller);
        ++gOpened;
    }
    // The presets folder stays as it was: a hostile path in the database removed nothing.
    for (const std::string& path : gPresetPaths)
    {
        std::error_code error;
        if (!fs::exists(path, error))
        {
            std::fprintf(stderr, "a preset file went: %s\n", path.c_str());
            std::abort();
        }
    }
    return 0;
}
