// One board tick: 16 cables simulated (2 sub-steps each, as at the 25 ms timer) and redrawn when
// they moved.

#include "jucevelmoralib/src/widgets/cables/cable.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace Velmora::JuceVelmoraLib;

// Drives the cables with a made-up clock: the benchmark advances now by 25, passes it to Simulate
// and then calls RefreshIfMoved, so neither a timer nor real time takes part. EnsureJuce runs
// first because components need the toolkit, and its initialiser is never deleted, so it lasts
// until the process ends.
void EnsureJuce()
{
    static juce::ScopedJuceInitialiser_GUI* init = new juce::ScopedJuceInitialiser_GUI();
    (void)init;
}

void BM_SixteenCablesPerTick(benchmark::State& state)
{
    EnsureJuce();
    // Shared by address with all sixteen cables, so it is declared before them and destroyed after
    // them.
    CablePhysicsSettings settings;
    settings.fingerX = 200;
    settings.fingerY = 60;
    std::vector<std::unique_ptr<Cable>> cables;
    for (int i = 0; i < 16; ++i)
        cables.push_back(std::make_unique<Cable>("c", 10.0 * i, 0, 300.0 + 10.0 * i, 40, &settings));
    int now = 0;
    for (auto& cable : cables)
        cable->Simulate(now);
    for (auto _ : state)
    {
        now += 25;
        for (auto& cable : cables)
        {
            cable->Simulate(now);
            cable->RefreshIfMoved();
        }
        // Reached on the 801st tick, when now is 20025; the reset itself is left out of the
        // timing.
        if (now > 20000) // keep the cables swinging
        {
            state.PauseTiming();
            now = 0;
            for (int i = 0; i < 16; ++i)
                cables[static_cast<std::size_t>(i)]->Reset(10.0 * i, 0, 300.0 + 10.0 * i, 40);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(cables.front()->GetNodes().data());
    }
}
BENCHMARK(BM_SixteenCablesPerTick);

} // namespace

BENCHMARK_MAIN();
