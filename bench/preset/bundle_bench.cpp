// Import of a preset bundle of 1,000 presets: reading the bundle, and reading it and storing
// every preset as a user preset (unique names, one file each) in an empty presets folder.
// Peak resident size is reported as the counter "peak_rss_mb".

#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/preset/presetbundle.h"
#include "tools/presetgen/factorypresets.h"

#include "basictools/clog.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace Velmora;
using namespace Velmora::JuceVelmoraLib;

constexpr std::size_t kPresets = 1000;

// A folder of its own below the temp folder, removed at exit.
struct Workspace
{
    Workspace()
    {
        std::string pattern = (fs::temp_directory_path() / "halx-preset-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        root = pattern;
        bundle = root + "/bench.bundle";
        std::vector<PresetData> presets =
            PresetGen::MakeBulkPresets(kPresets, ContentsGen::ProbeEngine(HALX_ENGINE_LIBRARY));
        if (!Export(bundle, presets, SPlaylists{}, {}))
            throw std::runtime_error("the bundle could not be written");
    }
    ~Workspace()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string root;
    std::string bundle;
};

Workspace& Shared()
{
    static Workspace workspace;
    return workspace;
}

double PeakRssMegabytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ReadBundle(benchmark::State& state)
{
    Workspace& work = Shared();
    for (auto _ : state)
    {
        std::vector<PresetData> presets;
        SPlaylists playlists;
        if (!Import(work.bundle, presets, playlists, {}, work.root) || presets.size() != kPresets)
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(presets.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPresets));
    state.counters["peak_rss_mb"] = PeakRssMegabytes();
}
BENCHMARK(BM_ReadBundle)->Unit(benchmark::kMillisecond);

void BM_ImportBundleIntoPresetsFolder(benchmark::State& state)
{
    Workspace& work = Shared();
    int round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string folder = work.root + "/presets" + std::to_string(round++);
        IPresetManager manager;
        manager.mPresetsRoot = folder;
        state.ResumeTiming();

        std::vector<PresetData> presets;
        SPlaylists playlists;
        Import(work.bundle, presets, playlists, {}, work.root);
        manager.AddPresetsToDataBase(presets, playlists, true);

        state.PauseTiming();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPresets));
    state.counters["peak_rss_mb"] = PeakRssMegabytes();
}
BENCHMARK(BM_ImportBundleIntoPresetsFolder)->Unit(benchmark::kMillisecond);

} // namespace
