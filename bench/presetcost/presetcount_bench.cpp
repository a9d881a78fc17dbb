// The factory presets and the default program for a fixed count of host blocks each, so that
// instruction counts compare like with like: 32 notes (36, 38, ...) struck at the first block and
// held for ten seconds (1,875 host blocks of 256 samples at 48 kHz), all of it counted. One case a
// process under callgrind (numbers as in --benchmark_list_tests: -1 the default program):
//   valgrind --tool=callgrind --toggle-collect='*TimedRender*' halx_presetcount_bench
//       --benchmark_filter='PresetHeld/<index>/'
// HALX_ENGINE_LIBRARY in the environment picks another build of the library. The figures
// measured are in README.md beside this file.
#include "bench/presetcost/factorypresets.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using namespace halxbench;

constexpr int kHeldBlocks = 1875;   // ten seconds at 48 kHz

// Argument: the preset's index (-1: the default program).
void PresetHeld(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    Engine e;
    if (!e.Ready()) {
        state.SkipWithError("the engine library did not load");
        return;
    }
    if (index >= 0) {
        const Preset& p = Presets()[static_cast<std::size_t>(index)];
        state.SetLabel(p.name);
        Apply(e, p);
    } else {
        state.SetLabel("default program");
    }
    for (int n = 0; n < 32; ++n)
        e.Note(36 + 2 * n, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(TimedRender(e));
}

void PresetArguments(benchmark::internal::Benchmark* b) {
    b->Arg(-1);
    for (std::size_t i = 0; i < Presets().size(); ++i)
        b->Arg(static_cast<std::int64_t>(i));
}
BENCHMARK(PresetHeld)->Apply(PresetArguments)->Iterations(kHeldBlocks)->Unit(benchmark::kMillisecond);

} // namespace
