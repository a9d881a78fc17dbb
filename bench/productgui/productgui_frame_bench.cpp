// The product GUI description built in this process through the product builder over the
// contents file's parameters: the whole build, and one frame of each page painted at the
// largest resolution (the busiest is the sequencer page). Skipped without an X display.
#include "src/controller/gui/support/productguibuild.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace ProductGui;

bool Ready(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr)
    {
        state.SkipWithError("no display");
        return false;
    }
    static juce::ScopedJuceInitialiser_GUI* juceInit = new juce::ScopedJuceInitialiser_GUI();
    (void)juceInit;
    return true;
}

void BM_BuildWholeGui(benchmark::State& state)
{
    if (!Ready(state))
        return;
    ProductGuiBuild build;
    if (!build.Load())
    {
        state.SkipWithError("the contents file did not load");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        build.MakeBuilder();
        state.ResumeTiming();
        if (!build.Build(GuiFile()))
        {
            state.SkipWithError("the description did not build");
            return;
        }
    }
}
BENCHMARK(BM_BuildWholeGui)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PageFrame(benchmark::State& state)
{
    if (!Ready(state))
        return;
    ProductGuiBuild build;
    if (!build.Load() || !build.Build(GuiFile()))
    {
        state.SkipWithError("the description did not build");
        return;
    }
    const std::string& page = Pages()[static_cast<std::size_t>(state.range(0))];
    build.ShowOnly(page);
    state.SetLabel(page);
    juce::Image image(juce::Image::ARGB, build.mRoot->getWidth(), build.mRoot->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        build.mRoot->paintEntireComponent(g, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PageFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
