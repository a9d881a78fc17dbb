// The whole plug-in (the built bundle through JUCE's VST3 hosting) against the engine library
// alone, held notes at 48 kHz, host blocks of 64, 256 and 1024 samples. Both report seconds of
// audio per second of thread CPU; the plug-in side's share is the ratio of the two figures.
#include "engine/include/halcyonx/processorinterface.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kBundle = HALX_BUNDLE_DIR;
constexpr double kRate = 48000.0;

double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

void Report(benchmark::State& state, std::int64_t samples, double cpu)
{
    state.counters["realtime_x"] = cpu > 0.0 ? static_cast<double>(samples) / kRate / cpu : 0.0;
    state.SetItemsProcessed(samples);
}

// --- the plug-in ----------------------------------------------------------------------------

void BM_PluginThroughJuceHost(benchmark::State& state)
{
    const int notes = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, juce::String(kBundle));
    if (types.isEmpty())
    {
        state.SkipWithError("bundle not found");
        return;
    }
    juce::String error;
    auto instance = format.createInstanceFromDescription(*types[0], kRate, block, error);
    if (instance == nullptr)
    {
        state.SkipWithError(error.toRawUTF8());
        return;
    }
    instance->prepareToPlay(kRate, block);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    // Notes in the very first samples after start-up are lost further down the engine path:
    // start with silence, as a host's transport does.
    for (int b = 0; b < 4096 / block; ++b)
    {
        buffer.clear();
        instance->processBlock(buffer, midi);
    }
    for (int n = 0; n < notes; ++n)
        midi.addEvent(juce::MidiMessage::noteOn(1, 36 + 2 * n, 0.8f), 0);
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
        samples += block;
    }
    Report(state, samples, ThreadSeconds() - cpu0);
    state.counters["level"] = buffer.getRMSLevel(0, 0, block);
    instance->releaseResources();
}

// --- the engine alone -----------------------------------------------------------------------

class QuietHandler : public Velmora::Processor::IProcessorHandler
{
public:
    void Log(const char*, int) override {}
    void DumpData(const void*, std::uint64_t) override {}
};

void BM_EngineAlone(benchmark::State& state)
{
    using namespace Velmora::Processor;
    const int notes = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    const std::string path = kBundle + "/Contents/x86_64-linux/halcyonxProcessor.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto get = library != nullptr ? reinterpret_cast<GetProcessorFactoryFn>(dlsym(library, kGetProcessorFactoryName))
                                  : nullptr;
    if (get == nullptr)
    {
        state.SkipWithError("engine not found");
        return;
    }
    std::unique_ptr<IProcessorFactory> factory(get());
    std::unique_ptr<IProcessor> processor(factory->CreateProcessor());
    auto* engine = dynamic_cast<IProcessor_V2*>(processor.get());
    QuietHandler handler;
    if (engine == nullptr || !engine->Initialize(&handler))
    {
        state.SkipWithError("engine did not initialise");
        return;
    }
    ProcessSetup setup;
    setup.mSampleRate = static_cast<float>(kRate);
    engine->Setup(&setup);
    const std::uint32_t engineBlock = engine->GetInfo()->mBlockSize > 0 ? engine->GetInfo()->mBlockSize : 32;
    std::vector<float> left(engineBlock), right(engineBlock);
    float* outputs[2] = {left.data(), right.data()};
    EngineProcessData record;
    record.mHeader.mSampleRate = static_cast<float>(kRate);
    record.mTimeInfo.mSampleRate = static_cast<float>(kRate);
    record.mHeader.mTempo = record.mTimeInfo.mTempo = 120.0f;
    record.mOutputs = outputs;
    record.mNumOutputs = 2;
    record.mNumSamples = engineBlock;
    const auto renderBlock = [&] {
        engine->BeginParameterChanges();
        engine->EndParameterChanges();
        engine->ProcessBlock(&record);
    };
    for (int n = 0; n < notes; ++n)
    {
        MidiPacket packet;
        packet.mStatus = 0x90;
        packet.mData1 = static_cast<std::uint8_t>(36 + 2 * n);
        packet.mData2 = 100;
        engine->ProcessMidiMessage(&packet);
    }
    for (int b = 0; b < 64 * 8; ++b)
        renderBlock();
    const int perHostBlock = block / static_cast<int>(engineBlock);
    std::int64_t samples = 0;
    const double cpu0 = ThreadSeconds();
    for (auto _ : state)
    {
        for (int b = 0; b < perHostBlock; ++b)
            renderBlock();
        benchmark::DoNotOptimize(left[0]);
        samples += block;
    }
    Report(state, samples, ThreadSeconds() - cpu0);
    double sum = 0.0;
    for (float v : left)
        sum += static_cast<double>(v) * v;
    state.counters["level"] = std::sqrt(sum / static_cast<double>(left.size()));
    engine->Terminate();
    processor.reset();
    factory.reset();
    dlclose(library);
}

void Args(benchmark::internal::Benchmark* b)
{
    for (int notes : {16, 32})
        for (int block : {64, 256, 1024})
            b->Args({notes, block});
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_EngineAlone)->Apply(Args);
BENCHMARK(BM_PluginThroughJuceHost)->Apply(Args);

} // namespace
