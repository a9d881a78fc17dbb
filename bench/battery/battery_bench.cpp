// A representative pass of the plug-in battery (an instance created, block sizes from 1 to
// 4,096 with a chord and its release, 100 rounds of automation, the instance destroyed), and the
// plug-in's real-time factor at 32 held notes, 48 kHz, blocks of 256 through JUCE's VST3 host.
#include "src/tests/plugintesthost.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace PluginTest;
using namespace Steinberg;

constexpr double kRate = 48000.0;

double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

Vst::IAudioProcessor* ProcessorOf(juce::AudioPluginInstance& instance, Vst::IComponent*& component)
{
    component = ComponentOf(instance);
    Vst::IAudioProcessor* processor = nullptr;
    if (component != nullptr)
        component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
    if (processor != nullptr)
        processor->release();
    return processor;
}

void BM_BatteryPass(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<Vst::ParamID> ids;
    float peak = 0.0f;
    for (auto _ : state)
    {
        auto instance = LoadBundle(kRate, 4096);
        if (instance == nullptr)
        {
            state.SkipWithError("bundle not found");
            return;
        }
        if (ids.empty())
            for (auto* parameter : instance->getParameters())
                if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
                    ids.push_back(static_cast<Vst::ParamID>(hosted->getParameterID().getLargeIntValue()));
        Vst::IComponent* component = nullptr;
        Vst::IAudioProcessor* processor = ProcessorOf(*instance, component);
        Block block(4096);
        block.mContext.sampleRate = kRate;
        block.mEvents.mEvents.reserve(64);
        for (int size : {1, 7, 32, 64, 100, 256, 511, 1024, 4096})
        {
            processor->setProcessing(false);
            component->setActive(false);
            Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, size, kRate};
            processor->setupProcessing(setup);
            component->setActive(true);
            processor->setProcessing(true);
            block.mData.numSamples = size;
            const int total = static_cast<int>(kRate * 1.25);
            for (int at = 0, n = 0; at < total; at += size, ++n)
            {
                block.mEvents.mEvents.clear();
                const bool release = at <= 12000 && at + size > 12000;   // the chord's end
                for (std::int16_t pitch : {48, 55, 64})
                    if (n == 0 || release)
                        block.mEvents.Note(n == 0, n == 0 ? 0 : 12000 - at, pitch);
                processor->process(block.mData);
                if (at < 12000)
                    peak = std::max(peak, block.Peak(0, static_cast<std::size_t>(size)));
            }
        }
        std::mt19937 random(29);
        block.mData.numSamples = 256;
        for (int round = 0; round < 100; ++round)
        {
            block.mChanges.mQueues.clear();
            Steinberg::int32 index = 0;
            block.mChanges.addParameterData(ids[random() % ids.size()], index)
                ->addPoint(static_cast<Steinberg::int32>(random() % 256), (random() % 1000) / 1000.0, index);
            block.mEvents.mEvents.clear();
            if (round % 10 == 0)
                block.mEvents.Note(true, static_cast<std::int32_t>(random() % 256),
                                   static_cast<std::int16_t>(40 + random() % 40));
            processor->process(block.mData);
        }
        block.mChanges.mQueues.clear();
        processor->setProcessing(false);
        component->setActive(false);
        instance.reset();
    }
    state.counters["peak"] = peak;
}

void BM_PluginRealTime(benchmark::State& state)
{
    const int notes = static_cast<int>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    juce::ScopedJuceInitialiser_GUI juce;
    auto instance = LoadBundle(kRate, size);
    if (instance == nullptr)
    {
        state.SkipWithError("bundle not found");
        return;
    }
    instance->prepareToPlay(kRate, size);
    juce::AudioBuffer<float> buffer(2, size);
    juce::MidiBuffer midi;
    for (int n = 0; n < notes; ++n)
        midi.addEvent(juce::MidiMessage::noteOn(1, 36 + 2 * n, 0.8f), n);
    for (int b = 0; b < 64; ++b)
    {
        buffer.clear();
        instance->processBlock(buffer, midi);
        midi.clear();
    }
    std::int64_t samples = 0;
    const double cpu0 = ThreadSeconds();
    for (auto _ : state)
    {
        instance->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0)[0]);
        samples += size;
    }
    const double cpu = ThreadSeconds() - cpu0;
    state.counters["realtime_x"] = cpu > 0.0 ? static_cast<double>(samples) / kRate / cpu : 0.0;
    state.counters["level"] = buffer.getRMSLevel(0, 0, size);
    instance->releaseResources();
}

} // namespace

BENCHMARK(BM_BatteryPass)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PluginRealTime)->Args({32, 256})->Unit(benchmark::kMicrosecond);
