// The factory presets' cost beside the default program's: two engines from the built library
// (48 kHz, host blocks of 256 samples cut into engine blocks of 32), one playing the default
// program and one a factory preset, each holding the same notes after a second of attack.
// The two render in turn, block by block, each block timed on the thread's CPU clock, so both
// see the same machine load. "of_default" is the preset's speed as a share of the default
// program's (1: as fast); "realtime_x" the preset's seconds of audio per CPU second.
// HALX_ENGINE_LIBRARY in the environment picks another build of the library.
#include "bench/presetcost/factorypresets.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

using halxbench::Engine;
using halxbench::kHostBlock;
using halxbench::kRate;
using halxbench::Presets;

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Argument 0: the preset's index (-1: the default program against itself); 1: held notes.
void BM_PresetBesideDefault(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    const int notes = static_cast<int>(state.range(1));
    Engine reference, preset;
    if (!reference.Ready() || !preset.Ready()) {
        state.SkipWithError("the engine library did not load");
        return;
    }
    if (index >= 0) {
        const halxbench::Preset& p = Presets()[static_cast<std::size_t>(index)];
        state.SetLabel(p.name);
        halxbench::Apply(preset, p);
    } else {
        state.SetLabel("default program");
    }
    halxbench::HoldNotes(reference, notes);
    halxbench::HoldNotes(preset, notes);
    double referenceCpu = 0.0, presetCpu = 0.0;
    float peak = 0.0f;
    std::int64_t blocks = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        benchmark::DoNotOptimize(reference.Render());
        const double t1 = ThreadSeconds();
        peak = std::max(peak, preset.Render());
        const double t2 = ThreadSeconds();
        referenceCpu += t1 - t0;
        presetCpu += t2 - t1;
        ++blocks;
    }
    const double audio = static_cast<double>(blocks) * kHostBlock / kRate;
    state.counters["realtime_x"] = presetCpu > 0.0 ? audio / presetCpu : 0.0;
    state.counters["default_x"] = referenceCpu > 0.0 ? audio / referenceCpu : 0.0;
    state.counters["of_default"] = presetCpu > 0.0 ? referenceCpu / presetCpu : 0.0;
    state.counters["peak"] = peak;
}

void PresetArguments(benchmark::internal::Benchmark* b) {
    b->Args({-1, 32});
    for (std::size_t i = 0; i < Presets().size(); ++i)
        b->Args({static_cast<std::int64_t>(i), 32});
}
BENCHMARK(BM_PresetBesideDefault)->Apply(PresetArguments)->Unit(benchmark::kMicrosecond);

} // namespace
