// The first editor request of a fresh instance: the edit controller builds the product GUI
// from its description (look and feel, images at the chosen resolution, every page and
// control) and hands the host its view. Only that request is timed; the instance is made and
// destroyed outside the timing.
#include "src/tests/editortesthost.h"

#include <benchmark/benchmark.h>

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

} // namespace
