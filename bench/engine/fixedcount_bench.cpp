// The cases of library_bench for a fixed number of host blocks each, so that instruction
// counts of two libraries compare like with like (valgrind --tool=callgrind
// --toggle-collect='*TimedRender*', total / timed renders; HALX_BENCH_CALLS prints the
// renders). HALX_ENGINE_LIBRARY picks the library.
#include "bench/engine/defaultprogram.h"

#include <benchmark/benchmark.h>

namespace {

using namespace halxbench;

void Held(benchmark::State& state) {
    Engine e;
    if (!e.Ready()) {
        state.SkipWithError("the engine library did not load");
        return;
    }
    HoldNotes(e, static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(TimedRender(e));
}
BENCHMARK(Held)->Arg(32)->Iterations(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(Held)->Arg(1)->Iterations(400)->Unit(benchmark::kMicrosecond);

// 4000 host blocks are 21 s of audio, 170 steps.
void Arpeggio(benchmark::State& state) {
    Engine e;
    if (!e.Ready()) {
        state.SkipWithError("the engine library did not load");
        return;
    }
    halxbench::Arpeggio arpeggio;
    for (auto _ : state) {
        arpeggio.Next(e);
        benchmark::DoNotOptimize(TimedRender(e));
    }
}
BENCHMARK(Arpeggio)->Iterations(4000)->Unit(benchmark::kMicrosecond);

// No note playing, after a chord's tail has ended.
void Silent(benchmark::State& state) {
    Engine e;
    if (!e.Ready()) {
        state.SkipWithError("the engine library did not load");
        return;
    }
    if (!PlayToSilence(e, 1875)) {
        state.SkipWithError("the release tail did not end within a minute");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(TimedRender(e));
}
BENCHMARK(Silent)->Iterations(3000)->Unit(benchmark::kMicrosecond);

} // namespace
