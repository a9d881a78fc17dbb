// What the plug-in's wrapper and a host add to the engine a host block: the built bundle played
// through juce::VST3PluginFormat (Juce: with that host's own per-block work, such as its scan of
// every parameter's change flag) or through its VST3 interfaces directly, as a lean host calls
// process (Direct), beside the bundle's engine library driven directly (the plug-in's engine
// handler, the defaults of its contents file, engine blocks of 32) with the plug-in's start-up
// sound (the first featured preset, its engine keys set straight into the engine). Both run at
// 48 kHz with host blocks of 256 samples and render in turn, 16 host blocks a side, each turn
// timed on the thread's CPU clock; each side reads its block's peak the same way, to show that
// both play alike; the side that renders first changes every turn, as the second finds less of
// its own code and data in the caches. Null sets a second engine in the plug-in's place: what it
// shows is the measurement's own error. Cases: silence (no note since start-up), one held
// note and 32 held notes. "overhead_us" is the plug-in's CPU time less the engine's a host block,
// "overhead_pct" that difference as a share of the plug-in's time.
#include "bench/support/startpreset.h"
#include "src/tests/directinstance.h"
#include "engine/include/halcyonx/processorinterface.h"
#include "wrapperlib/src/params/parameterdescriptors.h"
#include "wrapperlib/src/velmoraprocessor/contentloader.h"
#include "wrapperlib/src/velmoraprocessor/pluginhandler.h"
#include "wrapperlib/src/velmoraprocessor/rebufferizer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace WL = Velmora::WrapperLib;
using namespace Velmora::Processor;
using namespace Steinberg;

using PluginTest::kBundle;
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kWarmUpBlocks = 400;   // after the notes, before anything is timed
constexpr std::uint8_t kVelocity = 127;

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

int Note(int n) { return 36 + 2 * n; }

// The largest magnitude of a host block as the largest bit pattern without the sign, a loop
// that runs in vectors: the same few nanoseconds on either side.
float PeakOf(const float* samples) {
    std::int32_t top = 0;
    for (int i = 0; i < kBlock; ++i) {
        std::int32_t bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        bits &= 0x7FFFFFFF;
        top = top > bits ? top : bits;
    }
    float peak;
    std::memcpy(&peak, &top, sizeof peak);
    return peak;
}

class PluginRig {
public:
    bool Start(int notes, std::string& error) {
        juce::String message;
        mInstance = PluginTest::LoadBundle(kRate, kBlock, &message);
        if (mInstance == nullptr) {
            error = message.toStdString();
            return false;
        }
        mInstance->prepareToPlay(kRate, kBlock);
        mBuffer.setSize(2, kBlock);
        for (int b = 0; b < 16; ++b)
            Render();
        for (int n = 0; n < notes; ++n)
            mMidi.addEvent(juce::MidiMessage::noteOn(1, Note(n), kVelocity), 0);
        for (int b = 0; b < kWarmUpBlocks; ++b) {
            Render();
            mMidi.clear();
        }
        return true;
    }

    // JUCE's hosting clears the channels the plug-in has no input for.
    void Render() { mInstance->processBlock(mBuffer, mMidi); }
    float Peak() const { return mBuffer.getMagnitude(0, 0, kBlock); }

    ~PluginRig() {
        if (mInstance != nullptr)
            mInstance->releaseResources();
    }

private:
    juce::ScopedJuceInitialiser_GUI mJuce;
    std::unique_ptr<juce::AudioPluginInstance> mInstance;
    juce::AudioBuffer<float> mBuffer;
    juce::MidiBuffer mMidi;
};

// The bundle's component and controller from its factory, connected, set up and activated.
class DirectRig {
public:
    bool Start(int notes, std::string& error) {
        if (PluginTest::BundleFactory() == nullptr) {
            error = "bundle not found";
            return false;
        }
        mInstance = std::make_unique<PluginTest::DirectInstance>(kBlock, kRate);
        if (!mInstance->Valid()) {
            error = "no instance";
            return false;
        }
        PluginTest::Block& block = mInstance->GetBlock();
        block.mEvents.mEvents.reserve(64);
        for (int b = 0; b < 16; ++b)
            Render();
        for (int n = 0; n < notes; ++n)
            block.mEvents.Note(true, 0, static_cast<std::int16_t>(Note(n)), 1.0f);
        for (int b = 0; b < kWarmUpBlocks; ++b) {
            Render();
            block.mEvents.mEvents.clear();
        }
        return true;
    }

    void Render() { mInstance->Process(); }
    float Peak() const { return PeakOf(mInstance->GetBlock().mLeft.data()); }

private:
    std::unique_ptr<PluginTest::DirectInstance> mInstance;
};

// The bundle's contents file, read once per process by the plug-in's reader.
const WL::InstrumentParamDesc* Contents() {
    static const bool loaded = [] {
        WL::ContentLoader loader(0, {});
        return loader.Load(kBundle + "/Contents/Resources/halcyonx_vst3.xml", "") == WL::ContentLoader::kReadOk;
    }();
    return loaded ? &WL::InstrumentParamDescArray::GetInstance()->At(0) : nullptr;
}

class EngineRig {
public:
    bool Start(int notes, std::string& error) {
        const WL::InstrumentParamDesc* contents = Contents();
        if (contents == nullptr) {
            error = "the contents reader refused the bundle's contents file";
            return false;
        }
        const std::string path = kBundle + "/Contents/x86_64-linux/halcyonxProcessor.so";
        mLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto get = mLibrary != nullptr
                       ? reinterpret_cast<GetProcessorFactoryFn>(dlsym(mLibrary, kGetProcessorFactoryName))
                       : nullptr;
        if (get == nullptr) {
            error = "engine not found";
            return false;
        }
        mFactory.reset(get());
        mHandler = std::make_unique<WL::PlugInHandler>("halcyonxProcessor", mFactory.get());
        ProcessSetup setup;
        setup.mSampleRate = static_cast<float>(kRate);
        if (!mHandler->initialize(false) || (mEngine = dynamic_cast<IProcessor_V2*>(mHandler->GetProcessor())) == nullptr ||
            !mHandler->setupProcessing(&setup)) {
            error = "engine did not start";
            return false;
        }
        SendDefaults(*contents);
        if (!BenchSupport::ApplyStartPreset(kBundle, *mEngine, error))
            return false;
        mOutputs[0] = mLeft;
        mOutputs[1] = mRight;
        mRecord.mHeader.mSampleRate = mRecord.mTimeInfo.mSampleRate = static_cast<float>(kRate);
        mRecord.mHeader.mTempo = mRecord.mTimeInfo.mTempo = 120.0f;
        mRecord.mOutputs = mOutputs;
        mRecord.mNumOutputs = 2;
        mRecord.mNumSamples = 32;
        for (int b = 0; b < 16; ++b)
            Render();
        for (int n = 0; n < notes; ++n) {
            MidiPacket packet;
            packet.mStatus = 0x90;
            packet.mData1 = static_cast<std::uint8_t>(Note(n));
            packet.mData2 = kVelocity;
            mEngine->ProcessMidiMessage(&packet);
        }
        for (int b = 0; b < kWarmUpBlocks; ++b)
            Render();
        return true;
    }

    // The engine blocks of one host block, as the plug-in's re-blocking calls them, each into
    // its place of the host block, then the engine's reports.
    void Render() {
        WL::ScopedFlushDenormals flush;
        for (int b = 0; b < kBlock / 32; ++b) {
            mOutputs[0] = mLeft + 32 * b;
            mOutputs[1] = mRight + 32 * b;
            mEngine->BeginParameterChanges();
            mEngine->EndParameterChanges();
            mEngine->ProcessBlock(&mRecord);
        }
        // The engine's reports of the host block, which every host of it takes.
        ParameterPacket* params = nullptr;
        DataPacket* data = nullptr;
        MidiPacket* midi = nullptr;
        std::uint32_t count = 0;
        mEngine->GetOutputParameterChanges(&params, &count);
        mEngine->GetOutputParameterData(&data, &count);
        mEngine->GetOutputMidiEvents(&midi, &count);
    }
    float Peak() const { return PeakOf(mLeft); }

    ~EngineRig() {
        mHandler.reset();
        mFactory.reset();
        if (mLibrary != nullptr)
            dlclose(mLibrary);
    }

private:
    // Every engine-bound default of the main processor, as when the plug-in binds its
    // parameters to a fresh engine.
    void SendDefaults(const WL::InstrumentParamDesc& contents) {
        for (const auto* list : {&contents.mVstParamDescriptors, &contents.mInternalParamDescriptors})
            for (const WL::ParamDescriptor& source : *list) {
                std::uint32_t engineId = 0;
                if (source.mProcessorId != 0 || !source.mTransmitToEngine || source.mProcessorParamName.empty() ||
                    !mHandler->GetParameterIdByName(source.mProcessorParamName, engineId) ||
                    source.HasFlag(WL::kIgnoreOnLoad))
                    continue;
                WL::ParamDescriptor desc = source;
                desc.mProcessorParamId = static_cast<std::int32_t>(engineId);
                if (desc.mData.IsFloat()) {
                    WL::ParameterPacket packet;
                    if (mHandler->CreateParameterPacket(desc, desc.mData.GetFloat(), packet))
                        mHandler->SetParameter(packet.mId, packet.mValue);
                } else {
                    const void* data = nullptr;
                    std::uint32_t size32 = 0;
                    desc.mData.GetRawData(data, size32);
                    const std::uint64_t size = size32;
                    mHandler->SetParameterData(engineId, data, &size);
                }
            }
    }

    void* mLibrary = nullptr;
    std::unique_ptr<IProcessorFactory> mFactory;
    std::unique_ptr<WL::PlugInHandler> mHandler;
    IProcessor_V2* mEngine = nullptr;
    float mLeft[kBlock] = {}, mRight[kBlock] = {};
    float* mOutputs[2] = {nullptr, nullptr};
    EngineProcessData mRecord;
};

// Argument: held notes (0: silence).
template <class Rig>
void HostOverhead(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    std::string error;
    Rig plugin;
    EngineRig engine;
    if (!plugin.Start(notes, error) || !engine.Start(notes, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    double pluginCpu = 0.0, engineCpu = 0.0;
    float pluginPeak = 0.0f, enginePeak = 0.0f;
    // The oscillators' start phases come from the clock: the same sound peaks a little
    // differently, a different one far more.
    std::int64_t blocks = 0;
    // Batches of kTurn host blocks a side, so the clock's own cost stays small beside them.
    constexpr int kTurn = 16;
    // kTurn host blocks of one side, timed, its peak kept.
    auto turn = [](auto& rig, double& cpu, float& peak) {
        const double t0 = ThreadSeconds();
        for (int b = 0; b < kTurn; ++b) {
            rig.Render();
            peak = std::max(peak, rig.Peak());
        }
        cpu += ThreadSeconds() - t0;
    };
    bool pluginFirst = true;
    for (auto _ : state) {
        if (pluginFirst) {
            turn(plugin, pluginCpu, pluginPeak);
            turn(engine, engineCpu, enginePeak);
        } else {
            turn(engine, engineCpu, enginePeak);
            turn(plugin, pluginCpu, pluginPeak);
        }
        pluginFirst = !pluginFirst;
        blocks += kTurn;
    }
    if ((pluginPeak > 0.0f) != (enginePeak > 0.0f) || (notes > 0 && pluginPeak == 0.0f) ||
        std::fabs(pluginPeak - enginePeak) > 0.2f * std::max(pluginPeak, enginePeak)) {
        state.SkipWithError(("the plug-in and the engine do not play alike " + std::to_string(pluginPeak) + " " + std::to_string(enginePeak)).c_str());
        return;
    }
    const double n = static_cast<double>(blocks);
    state.counters["plugin_us"] = 1e6 * pluginCpu / n;
    state.counters["engine_us"] = 1e6 * engineCpu / n;
    state.counters["overhead_us"] = 1e6 * (pluginCpu - engineCpu) / n;
    state.counters["plugin_peak"] = pluginPeak;
    state.counters["engine_peak"] = enginePeak;
    state.counters["overhead_pct"] = pluginCpu > 0.0 ? 100.0 * (pluginCpu - engineCpu) / pluginCpu : 0.0;
}
void BM_HostOverheadJuce(benchmark::State& state) { HostOverhead<PluginRig>(state); }
void BM_HostOverheadDirect(benchmark::State& state) { HostOverhead<DirectRig>(state); }
void BM_HostOverheadNull(benchmark::State& state) { HostOverhead<EngineRig>(state); }
BENCHMARK(BM_HostOverheadJuce)->Arg(0)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HostOverheadDirect)->Arg(0)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HostOverheadNull)->Arg(0)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond);

} // namespace
