// The preset database against a presets folder of 10,000 generated presets: the first full
// update, a re-scan with nothing changed, and one preset saved while the update runs.

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/presetdata.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace Velmora::JuceVelmoraLib;

constexpr int kPresetCount = 10000;

// A presets folder generated once per process, removed at exit.
class PresetsFolder
{
public:
    PresetsFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "halx-presetdb-XXXXXX").string();
        mPath = ::mkdtemp(pattern.data());
        const char* types[] = {"Lead", "Bass", "Pad", "Keys", "Brass"};
        const char* characteristics[] = {"Bright", "Dark", "Warm", "Wide", "Vintage"};
        for (int i = 0; i < kPresetCount; ++i)
        {
            PresetData preset;
            preset.mId.mName = "Preset " + std::to_string(i);
            preset.mId.mPack = "Pack " + std::to_string(i % 40);
            preset.mId.mIsFactory = i % 4 != 0;
            preset.mId.mType = types[i % 5];
            preset.mId.mSoundDesigner = "Designer " + std::to_string(i % 12);
            preset.mId.mCharacteristics = {characteristics[i % 5], characteristics[(i / 5) % 5]};
            preset.mId.mInstrumentIndex = kHalxInstrumentIndex;
            preset.mId.mInstrumentVersion = "3";
            for (int p = 0; p < 40; ++p)
                preset.mValues["Param" + std::to_string(p)] = static_cast<float>((i + p) % 100) / 100.0f;
            preset.SaveToFile(mPath + "/" + kProductDisplayName);
        }
    }
    ~PresetsFolder()
    {
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    const std::string& Path() const { return mPath; }
    std::string Database() const { return mPath + "/db.db3"; }
    void RemoveDatabase() const
    {
        for (const char* suffix : {"", "-wal", "-shm", ".lock"})
            fs::remove(Database() + suffix);
    }

private:
    std::string mPath;
};

const PresetsFolder& Folder()
{
    static PresetsFolder folder;
    return folder;
}

void WaitForUpdate(PresetBrowserController& controller)
{
    while (controller.IsBackgroundUpdatePending())
    {
        controller.timerCallback(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The schema's progress lines go to the standard output; keep them out of the report.
class QuietOutput
{
public:
    QuietOutput() { mSaved = std::cout.rdbuf(mSink.rdbuf()); }
    ~QuietOutput() { std::cout.rdbuf(mSaved); }

private:
    std::ostringstream mSink;
    std::streambuf* mSaved;
};

void BM_FirstScan(benchmark::State& state)
{
    const PresetsFolder& folder = Folder();
    QuietOutput quiet;
    for (auto _ : state)
    {
        state.PauseTiming();
        folder.RemoveDatabase();
        state.ResumeTiming();
        PresetBrowserController controller(folder.Database(), nullptr, {kProductDisplayName});
        WaitForUpdate(controller);
    }
    state.counters["presets"] = kPresetCount;
}
BENCHMARK(BM_FirstScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RescanUnchanged(benchmark::State& state)
{
    const PresetsFolder& folder = Folder();
    QuietOutput quiet;
    folder.RemoveDatabase();
    PresetBrowserController controller(folder.Database(), nullptr, {kProductDisplayName});
    WaitForUpdate(controller);
    const std::string root = NormalisedPresetPath(folder.Path() + "/" + kProductDisplayName);
    for (auto _ : state)
    {
        StoredPresetFiles stored;
        controller.GetDatabase().execute("SELECT file_path, time_last_save, key_id FROM Preset_Id",
                                         CollectStoredPresetFiles, &stored);
        controller.processPresetsFiles(root, true, stored, "", true, false);
        benchmark::DoNotOptimize(stored.size());
    }
}
BENCHMARK(BM_RescanUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

// Time of one save on the message thread while the background update fills the database.
void BM_SaveDuringScan(benchmark::State& state)
{
    const PresetsFolder& folder = Folder();
    QuietOutput quiet;
    PresetData saved;
    saved.mId.mName = "Saved";
    saved.mId.mPack = "Mine";
    saved.mId.mInstrumentIndex = kHalxInstrumentIndex;
    saved.SaveToFile(folder.Path() + "/" + kProductDisplayName);
    const std::string path = saved.mId.GetFilePath(folder.Path() + "/" + kProductDisplayName);
    for (auto _ : state)
    {
        state.PauseTiming();
        folder.RemoveDatabase();
        PresetBrowserController controller(folder.Database(), nullptr, {kProductDisplayName});
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the scan is under way
        state.ResumeTiming();
        const int key = controller.AddOrUpdatePreset(saved.mId, path, 0, true);
        state.PauseTiming();
        if (key <= 0)
            state.SkipWithError("save failed");
        WaitForUpdate(controller);
        state.ResumeTiming();
    }
    fs::remove(path);
}
BENCHMARK(BM_SaveDuringScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The browser answers each filter change with one query over the 10,000 presets.
class FilterBench
{
public:
    FilterBench()
    {
        QuietOutput quiet;
        const PresetsFolder& folder = Folder();
        folder.RemoveDatabase();
        mController = std::make_unique<PresetBrowserController>(folder.Database(), nullptr,
                                                                std::vector<std::string>{kProductDisplayName});
        WaitForUpdate(*mController);
    }
    PresetBrowserController& Controller() { return *mController; }

private:
    std::unique_ptr<PresetBrowserController> mController;
};

FilterBench& Filters()
{
    static FilterBench bench;
    return bench;
}

enum FilterState
{
    kNoFilter,
    kSearch,
    kSearchWithQuote,
    kTwoStyles,
    kTwoTypes,
    kBankAndType,
    kFavouritesFirstByName,
    kMultiMode,
    kCategory,
    kByDesigner,
    kByBankDescending,
    kByInstrument,
};

void BM_FilterState(benchmark::State& state)
{
    PresetBrowserController& controller = Filters().Controller();
    controller.ClearAllFilters(false);
    controller.SetSearchText("");
    controller.OnFavouritesButton(0);
    switch (state.range(0))
    {
    case kSearch: controller.SetSearchText("set 12"); break;
    case kSearchWithQuote: controller.SetSearchText("it's"); break;
    case kTwoStyles:
        controller.GetStylesColumn().SetSelectedItems({"Bright", "Warm"}, false);
        break;
    case kTwoTypes: controller.GetTypesColumn().SetSelectedItems({"Bass", "Lead"}, false); break;
    case kBankAndType:
        controller.GetBanksColumn().SetSelectedItems({"Pack 7"}, false);
        controller.GetTypesColumn().SetSelectedItems({"Pad"}, false);
        break;
    case kFavouritesFirstByName:
        controller.OnFavouritesButton(1);
        controller.OnSortColumnClicked(false, 1, true);
        break;
    case kMultiMode: controller.SetMultiMode(1); break;
    case kCategory: controller.SetCategory(1); break;
    case kByDesigner: controller.OnSortColumnClicked(true, 1, true); break;
    case kByBankDescending: controller.OnSortColumnClicked(true, 2, false); break;
    case kByInstrument: controller.OnSortColumnClicked(true, 3, true); break;
    default: break;
    }
    for (auto _ : state)
    {
        controller.RunFilterQuery();
        benchmark::DoNotOptimize(controller.GetResultRows().size());
    }
    state.counters["rows"] = static_cast<double>(controller.GetResultRows().size());
    controller.SetMultiMode(0);
    controller.SetCategory(0);
    controller.OnSortColumnClicked(false, 0, true);
}
BENCHMARK(BM_FilterState)
    ->Arg(kNoFilter)
    ->Arg(kSearch)
    ->Arg(kSearchWithQuote)
    ->Arg(kTwoStyles)
    ->Arg(kTwoTypes)
    ->Arg(kBankAndType)
    ->Arg(kFavouritesFirstByName)
    ->Arg(kMultiMode)
    ->Arg(kCategory)
    ->Arg(kByDesigner)
    ->Arg(kByBankDescending)
    ->Arg(kByInstrument)
    ->Unit(benchmark::kMillisecond);

// One keystroke in the search bar: the query of the new text.
void BM_SearchKeystroke(benchmark::State& state)
{
    PresetBrowserController& controller = Filters().Controller();
    controller.ClearAllFilters(false);
    const std::string typed = "Preset 123";
    size_t length = 1;
    for (auto _ : state)
    {
        controller.SetSearchText(typed.substr(0, length));
        controller.RunFilterQuery();
        length = length % typed.size() + 1;
    }
    controller.SetSearchText("");
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// The same keystroke through the browser's entry point: the query, then the filter columns.
void BM_SearchKeystrokeRefilter(benchmark::State& state)
{
    PresetBrowserController& controller = Filters().Controller();
    controller.ClearAllFilters(false);
    const std::string typed = "Preset 123";
    size_t length = 1;
    for (auto _ : state)
    {
        controller.SetSearchText(typed.substr(0, length));
        controller.filterResultList(true, true);
        length = length % typed.size() + 1;
    }
    controller.SetSearchText("");
}
BENCHMARK(BM_SearchKeystrokeRefilter)->Unit(benchmark::kMillisecond);

} // namespace
