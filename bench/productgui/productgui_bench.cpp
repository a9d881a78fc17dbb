// The bundle's editor in JUCE's VST3 host: the product GUI built by a fresh instance's first
// editor request (only that request is timed; the instance is made and destroyed outside the
// timing), and the CPU an open editor adds to an idle host.
#include "src/tests/editortesthost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using namespace PluginTest;

void BM_BuildProductGui(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr || !PrepareDisplay())
    {
        state.SkipWithError("no display");
        return;
    }
    static juce::ScopedJuceInitialiser_GUI* juceInit = new juce::ScopedJuceInitialiser_GUI();
    (void)juceInit;
    for (auto _ : state)
    {
        state.PauseTiming();
        juce::String error;
        std::unique_ptr<juce::AudioPluginInstance> instance = LoadBundle(48000.0, 512, &error);
        if (instance == nullptr)
        {
            state.SkipWithError("the bundle did not load");
            return;
        }
        Pump(50);
        state.ResumeTiming();
        std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
        state.PauseTiming();
        if (editor == nullptr)
        {
            state.SkipWithError("no editor");
            return;
        }
        editor.reset();
        Pump(20);
        instance.reset();
        Pump(20);
        state.ResumeTiming();
    }
}
// Each instance takes a while to make, so a few rounds are enough.
BENCHMARK(BM_BuildProductGui)->Unit(benchmark::kMillisecond)->Iterations(5);

// The process's CPU seconds per wall second while the host's message loop runs, first with
// the instance alone, then with its editor open: "editor_share" is what the open editor adds
// (0.01 is 1 % of one core), apart from what the host's own loop takes ("host_share").
void BM_IdleEditorCost(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr || !PrepareDisplay())
    {
        state.SkipWithError("no display");
        return;
    }
    static juce::ScopedJuceInitialiser_GUI* juceInit = new juce::ScopedJuceInitialiser_GUI();
    (void)juceInit;
    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> instance = LoadBundle(48000.0, 512, &error);
    if (instance == nullptr)
    {
        state.SkipWithError("the bundle did not load");
        return;
    }
    const int milliseconds = static_cast<int>(state.range(0));
    const auto share = [milliseconds] {
        const double cpuStart = ProcessCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        Pump(milliseconds);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        return wall > 0.0 ? (ProcessCpuSeconds() - cpuStart) / wall : 0.0;
    };
    double host = 0.0, withEditor = 0.0;
    for (auto _ : state)
    {
        Pump(500);
        host = share();
        EditorWindow window(*instance);
        if (!window)
        {
            state.SkipWithError("no editor");
            return;
        }
        Pump(1000);
        withEditor = share();
    }
    state.counters["host_share"] = host;
    state.counters["editor_share"] = withEditor - host;
    instance.reset();
    Pump(20);
}
BENCHMARK(BM_IdleEditorCost)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
