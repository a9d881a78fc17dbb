// The oscilloscope's timer tick over an 80 ms window of a 96 kHz ring (read, trigger, resample,
// with the producer's block pushed first), and a drag step of the curve editor over 128 points
// for a freehand and a preview tool.

#include "basictools/audio/audioscopebuffer.h"
#include "bench/support/benchparams.h"
#include "jucevelmoralib/src/widgets/curves/curveeditor.h"
#include "jucevelmoralib/src/widgets/scopes/oscilloscope.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Velmora::Bench;
using namespace Velmora::JuceVelmoraLib;
using Velmora::ScopeStream;
using Velmora::ScopeStreamTable;

// Named, automatable data parameters whose written blocks reach the view.
const BenchParamOptions kOptions{
    .storesData = true, .dataParam = true, .automatable = true, .name = "p", .displayName = "p"};

template <class T>
std::string Bytes(const T* values, std::size_t count)
{
    return std::string(reinterpret_cast<const char*>(values), count * sizeof(T));
}

void BM_ScopeTick80msAt96k(benchmark::State& state)
{
    EnsureJuce();
    constexpr double kRate = 96000.0;
    ScopeStream stream;
    stream.Buffer().SetSampleRate(static_cast<float>(kRate));
    BenchParams store;
    const auto handle = ScopeStreamTable::ToBytes(stream.GetHandle());
    store.data[1] = Bytes(handle.data(), handle.size());
    const float notes[2] = {12.5f, 0.0f}; // a period of 80 ms
    store.data[2] = Bytes(notes, 2);
    BenchParamGenerator generator(store, kOptions);
    Oscilloscope scope("scope", &generator, {1, 2});
    std::int64_t now = 0;
    scope.SetClock([&now] { return now; });
    scope.setSize(800, 200);
    scope.SetTreatAsShowing(true);
    scope.UpdateAfterChildrenLoading();
    scope.UpdateViewFromModel(2);
    scope.UpdateViewFromModel(1);
    scope.stopTimer();
    scope.GetInitTimer().stopTimer();

    const int block = static_cast<int>(kRate * 0.02);
    std::vector<float> samples(static_cast<std::size_t>(block));
    long long position = 0;
    auto produce = [&] {
        for (int i = 0; i < block; ++i)
            samples[static_cast<std::size_t>(i)] =
                static_cast<float>(std::sin(2.0 * 3.14159265358979 * 12.5 * static_cast<double>(position + i) / kRate));
        position += block;
        stream.Buffer().Push(samples.data(), samples.size());
        now += 20000000;
    };
    for (int warm = 0; warm < 12; ++warm)
    {
        produce();
        scope.timerCallback();
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        produce();
        state.ResumeTiming();
        scope.timerCallback();
        benchmark::DoNotOptimize(scope.GetDisplayPoints().data());
    }
    state.counters["window_samples"] = scope.GetPeriodSamples();
    // Seconds of audio shown per second of CPU: 20 ms of signal per tick.
    state.counters["x_realtime"] = benchmark::Counter(0.02 * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScopeTick80msAt96k)->Unit(benchmark::kMicrosecond);

void BM_CurveEditorDrag(benchmark::State& state)
{
    EnsureJuce();
    constexpr int kPoints = 128;
    BenchParams store;
    std::vector<float> curve(kPoints, 0.0f);
    store.data[1] = Bytes(curve.data(), curve.size());
    BenchParamGenerator generator(store, kOptions);
    CurveEditor::Attributes attributes;
    CurveEditor editor("curve", {1}, {"Curve"}, attributes, &generator);
    editor.setSize(640, 200);
    editor.UpdateAfterChildrenLoading();
    editor.UpdateViewFromModel(IViewControlled::kNoParam);
    editor.SetTool(static_cast<int>(state.range(0)));
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    auto event = [&](float x, float y) {
        return juce::MouseEvent(source, {x, y}, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f,
                                0.0f, 0.0f, 0.0f, &editor, &editor, juce::Time(), {0.0f, 100.0f}, juce::Time(), 1, false);
    };
    editor.mouseDown(event(0.0f, 100.0f));
    float x = 0.0f;
    for (auto _ : state)
    {
        x = x >= 639.0f ? 1.0f : x + 7.0f;
        editor.mouseDrag(event(x, 100.0f + 80.0f * std::sin(x * 0.05f)));
        benchmark::DoNotOptimize(editor.GetCurvePath().getBounds());
    }
    editor.mouseUp(event(x, 100.0f));
}
BENCHMARK(BM_CurveEditorDrag)->Arg(CurveEditor::kDraw)->Arg(CurveEditor::kSine)->ArgName("tool");

} // namespace
