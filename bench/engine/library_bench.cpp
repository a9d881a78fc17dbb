// The engine library as a host drives it: the default program at 48 kHz in host blocks
// of 256 samples (defaultprogram.h). "realtime_x" is seconds of audio per second of the
// thread's CPU time over the timed loop (the engine calls and a peak scan of each block).
#include "bench/engine/defaultprogram.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>

namespace {

using namespace halxbench;

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

void Report(benchmark::State& state, std::int64_t blocks, double cpu, float peak) {
    const double audio = static_cast<double>(blocks) * kHostBlock / kRate;
    state.counters["realtime_x"] = cpu > 0.0 ? audio / cpu : 0.0;
    state.counters["peak"] = peak;
    state.SetItemsProcessed(blocks * kHostBlock);
}

// Held notes (argument: how many), after one second of attack.
void BM_DefaultProgramHeld(benchmark::State& state) {
    Engine e;
    if (!e.Ready()) {
        state.SkipWithError("the engine library did not load");
        return;
    }
    HoldNotes(e, static_cast<int>(state.range(0)));
    std::int64_t blocks = 0;
    float peak = 0.0f;
    const double cpu0 = ThreadSeconds();
    for (auto _ : state) {
        peak = std::max(peak, TimedRender(e));
        ++blocks;
    }
    Report(state, blocks, ThreadSeconds() - cpu0, peak);
}
BENCHMARK(BM_DefaultProgramHeld)->Arg(32)->Arg(1)->Unit(benchmark::kMicrosecond);

// A 16th-note arpeggio at 120 bpm over a C major chord of two octaves.
void BM_DefaultProgramArpeggio(benchmark::State& state) {
    Engine e;
    if (!e.Ready()) {
        state.SkipWithError("the engine library did not load");
        return;
    }
    Arpeggio arpeggio;
    std::int64_t blocks = 0;
    float peak = 0.0f;
    const double cpu0 = ThreadSeconds();
    for (auto _ : state) {
        arpeggio.Next(e);
        peak = std::max(peak, TimedRender(e));
        ++blocks;
    }
    Report(state, blocks, ThreadSeconds() - cpu0, peak);
}
BENCHMARK(BM_DefaultProgramArpeggio)->Unit(benchmark::kMicrosecond);

// No note playing: a chord was played and released and every tail has ended
// (ten seconds of silence at the output).
void BM_DefaultProgramSilent(benchmark::State& state) {
    Engine e;
    if (!e.Ready()) {
        state.SkipWithError("the engine library did not load");
        return;
    }
    if (!PlayToSilence(e, static_cast<int>(10.0 * kRate / kHostBlock))) {
        state.SkipWithError("the release tail did not end within a minute");
        return;
    }
    std::int64_t blocks = 0;
    float peak = 0.0f;
    const double cpu0 = ThreadSeconds();
    for (auto _ : state) {
        peak = std::max(peak, TimedRender(e));
        ++blocks;
    }
    Report(state, blocks, ThreadSeconds() - cpu0, peak);
}
BENCHMARK(BM_DefaultProgramSilent)->Unit(benchmark::kMicrosecond);

} // namespace
