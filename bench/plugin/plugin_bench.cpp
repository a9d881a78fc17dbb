// The whole plug-in (the built bundle through JUCE's VST3 hosting) against the engine library
// alone, held notes at 48 kHz, host blocks of 64, 256 and 1024 samples. Both report seconds of
// audio per second of thread CPU spent in the process calls; the plug-in side's share is the
// ratio of the two figures.
//
// Both sides play the same patch: the engine-alone side reads the bundle's processor contents
// file through the plug-in's own reader and sends every engine-bound default to the engine
// through the plug-in's engine handler, as the plug-in does when it places the engine in its
// slot, then the plug-in's start-up preset. Both follow the same schedule (silence, the notes at one sample, a warm-up), and each
// set-up checks that the two sides' output levels over the last four seconds of the warm-up
// agree within 5 %: the engine takes each oscillator's start phase from its clock, so one patch
// played twice differs by a few per cent there, while two different patches differ far more.
#include "bench/support/startpreset.h"
#include "engine/include/halcyonx/processorinterface.h"
#include "src/tests/plugintesthost.h"
#include "wrapperlib/src/params/parameterdescriptors.h"
#include "wrapperlib/src/velmoraprocessor/contentloader.h"
#include "wrapperlib/src/velmoraprocessor/pluginhandler.h"
#include "wrapperlib/src/velmoraprocessor/rebufferizer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace WL = Velmora::WrapperLib;
using namespace Velmora::Processor;

using PluginTest::kBundle;
constexpr double kRate = 48000.0;
// The schedule, in samples; each is a multiple of every host block.
constexpr int kSilence = 4096;      // notes right after start-up are lost further down the engine path
constexpr int kWarmUp = 229376;     // after the notes, before anything is measured
constexpr int kLevelWindow = 196608; // the end of the warm-up, where the level is read
constexpr int kBatch = 4096;        // audio rendered per benchmark iteration
constexpr std::uint8_t kVelocity = 127; // exact through the host's normalised velocity
constexpr double kLevelTolerance = 0.05;

double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

int Note(int n) { return 36 + 2 * n; }

// Sum of squares of one channel over the last kLevelWindow samples of the warm-up.
struct LevelMeter
{
    double mSum = 0.0;
    std::int64_t mCount = 0;
    void Add(const float* samples, int count)
    {
        for (int i = 0; i < count; ++i)
            mSum += static_cast<double>(samples[i]) * samples[i];
        mCount += count;
    }
    double Rms() const { return mCount > 0 ? std::sqrt(mSum / static_cast<double>(mCount)) : 0.0; }
};

// --- the plug-in ----------------------------------------------------------------------------

class PluginRig
{
public:
    // Loads the bundle, plays the schedule and returns false with error set on failure.
    bool Start(int notes, int block, std::string& error)
    {
        mBlock = block;
        juce::String message;
        mInstance = PluginTest::LoadBundle(kRate, block, &message);
        if (mInstance == nullptr)
        {
            error = message.toStdString();
            return false;
        }
        mInstance->prepareToPlay(kRate, block);
        mBuffer.setSize(2, block);
        for (int b = 0; b < kSilence / block; ++b)
            Render();
        for (int n = 0; n < notes; ++n)
            mMidi.addEvent(juce::MidiMessage::noteOn(1, Note(n), kVelocity), 0);
        LevelMeter meter;
        for (int b = 0; b < kWarmUp / block; ++b)
        {
            Render();
            mMidi.clear();
            if (b >= (kWarmUp - kLevelWindow) / block)
                meter.Add(mBuffer.getReadPointer(0), block);
        }
        mLevel = meter.Rms();
        return true;
    }

    void Render()
    {
        mBuffer.clear();
        mInstance->processBlock(mBuffer, mMidi);
    }

    // Thread CPU seconds of the process calls of one batch.
    double RenderBatch()
    {
        double cpu = 0.0;
        for (int b = 0; b < kBatch / mBlock; ++b)
        {
            mBuffer.clear();
            const double t0 = ThreadSeconds();
            mInstance->processBlock(mBuffer, mMidi);
            cpu += ThreadSeconds() - t0;
        }
        benchmark::DoNotOptimize(mBuffer.getReadPointer(0)[0]);
        return cpu;
    }

    double Level() const { return mLevel; }

    ~PluginRig()
    {
        if (mInstance != nullptr)
            mInstance->releaseResources();
    }

private:
    juce::ScopedJuceInitialiser_GUI mJuce;
    std::unique_ptr<juce::AudioPluginInstance> mInstance;
    juce::AudioBuffer<float> mBuffer;
    juce::MidiBuffer mMidi;
    int mBlock = 0;
    double mLevel = 0.0;
};

// --- the engine alone -----------------------------------------------------------------------

// The bundle's contents file, read once per process by the plug-in's reader.
const WL::InstrumentParamDesc* Contents(std::string& error)
{
    static const bool loaded = [] {
        WL::ContentLoader loader(0, {});
        return loader.Load(kBundle + "/Contents/Resources/halcyonx_vst3.xml", "") == WL::ContentLoader::kReadOk;
    }();
    if (!loaded)
    {
        error = "the contents reader refused the bundle's contents file";
        return nullptr;
    }
    return &WL::InstrumentParamDescArray::GetInstance()->At(0);
}

class EngineRig
{
public:
    bool Start(int notes, int block, std::string& error)
    {
        const WL::InstrumentParamDesc* contents = Contents(error);
        if (contents == nullptr)
            return false;
        const std::string path = kBundle + "/Contents/x86_64-linux/halcyonxProcessor.so";
        mLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto get = mLibrary != nullptr
                       ? reinterpret_cast<GetProcessorFactoryFn>(dlsym(mLibrary, kGetProcessorFactoryName))
                       : nullptr;
        if (get == nullptr)
        {
            error = "engine not found";
            return false;
        }
        mFactory.reset(get());
        mHandler = std::make_unique<WL::PlugInHandler>("halcyonxProcessor", mFactory.get());
        if (!mHandler->initialize(false))
        {
            error = "engine did not initialise";
            return false;
        }
        mEngine = dynamic_cast<IProcessor_V2*>(mHandler->GetProcessor());
        ProcessSetup setup;
        setup.mSampleRate = static_cast<float>(kRate);
        if (mEngine == nullptr || !mHandler->setupProcessing(&setup))
        {
            error = "engine did not set up";
            return false;
        }
        if (!SendDefaults(*contents, error) || !BenchSupport::ApplyStartPreset(kBundle, *mEngine, error))
            return false;

        mBlock = block;
        mEngineBlock = mEngine->GetInfo()->mBlockSize > 0 ? mEngine->GetInfo()->mBlockSize : 32;
        if (block % static_cast<int>(mEngineBlock) != 0)
        {
            error = "host block is not a multiple of the engine's block";
            return false;
        }
        mLeft.assign(mEngineBlock, 0.0f);
        mRight.assign(mEngineBlock, 0.0f);
        mOutputs[0] = mLeft.data();
        mOutputs[1] = mRight.data();
        mRecord.mHeader.mSampleRate = static_cast<float>(kRate);
        mRecord.mTimeInfo.mSampleRate = static_cast<float>(kRate);
        mRecord.mHeader.mTempo = mRecord.mTimeInfo.mTempo = 120.0f;
        mRecord.mOutputs = mOutputs;
        mRecord.mNumOutputs = 2;
        mRecord.mNumSamples = mEngineBlock;

        for (int b = 0; b < kSilence / block; ++b)
            RenderHostBlock(nullptr);
        for (int n = 0; n < notes; ++n)
        {
            MidiPacket packet;
            packet.mStatus = 0x90;
            packet.mData1 = static_cast<std::uint8_t>(Note(n));
            packet.mData2 = kVelocity;
            mEngine->ProcessMidiMessage(&packet);
        }
        LevelMeter meter;
        for (int b = 0; b < kWarmUp / block; ++b)
            RenderHostBlock(b >= (kWarmUp - kLevelWindow) / block ? &meter : nullptr);
        mLevel = meter.Rms();
        return true;
    }

    // The engine blocks of one host block, as the plug-in's re-blocking calls them.
    void RenderHostBlock(LevelMeter* meter)
    {
        WL::ScopedFlushDenormals flush;
        for (std::uint32_t b = 0; b < static_cast<std::uint32_t>(mBlock) / mEngineBlock; ++b)
        {
            mEngine->BeginParameterChanges();
            mEngine->EndParameterChanges();
            mEngine->ProcessBlock(&mRecord);
            if (meter != nullptr)
                meter->Add(mLeft.data(), static_cast<int>(mEngineBlock));
        }
    }

    double RenderBatch()
    {
        double cpu = 0.0;
        for (int b = 0; b < kBatch / mBlock; ++b)
        {
            const double t0 = ThreadSeconds();
            RenderHostBlock(nullptr);
            cpu += ThreadSeconds() - t0;
        }
        benchmark::DoNotOptimize(mLeft[0]);
        return cpu;
    }

    double Level() const { return mLevel; }

    ~EngineRig()
    {
        mHandler.reset();
        mFactory.reset();
        if (mLibrary != nullptr)
            dlclose(mLibrary);
    }

private:
    // Every engine-bound default of the main processor, converted by the handler exactly as when
    // the plug-in binds its parameters to a fresh engine.
    bool SendDefaults(const WL::InstrumentParamDesc& contents, std::string& error)
    {
        const auto send = [&](const std::vector<WL::ParamDescriptor>& list) {
            for (const WL::ParamDescriptor& source : list)
            {
                if (source.mProcessorId != 0 || !source.mTransmitToEngine || source.mProcessorParamName.empty())
                    continue;
                std::uint32_t engineId = 0;
                if (!mHandler->GetParameterIdByName(source.mProcessorParamName, engineId))
                {
                    error = "the engine lacks " + source.mProcessorParamName;
                    return false;
                }
                if (source.HasFlag(WL::kIgnoreOnLoad))
                    continue;
                WL::ParamDescriptor desc = source;
                desc.mProcessorParamId = static_cast<std::int32_t>(engineId);
                bool sent = false;
                if (desc.mData.IsFloat())
                {
                    WL::ParameterPacket packet;
                    sent = mHandler->CreateParameterPacket(desc, desc.mData.GetFloat(), packet) &&
                           mHandler->SetParameter(packet.mId, packet.mValue);
                }
                else
                {
                    const void* data = nullptr;
                    std::uint32_t size32 = 0;
                    desc.mData.GetRawData(data, size32);
                    const std::uint64_t size = size32;
                    sent = mHandler->SetParameterData(engineId, data, &size);
                }
                if (!sent)
                {
                    error = "the engine refused the default of " + desc.mName;
                    return false;
                }
            }
            return true;
        };
        return send(contents.mVstParamDescriptors) && send(contents.mInternalParamDescriptors);
    }

    void* mLibrary = nullptr;
    std::unique_ptr<IProcessorFactory> mFactory;
    std::unique_ptr<WL::PlugInHandler> mHandler;
    IProcessor_V2* mEngine = nullptr;
    std::uint32_t mEngineBlock = 32;
    std::vector<float> mLeft, mRight;
    float* mOutputs[2] = {nullptr, nullptr};
    EngineProcessData mRecord;
    int mBlock = 0;
    double mLevel = 0.0;
};

// --- the comparison -------------------------------------------------------------------------

// Whether the two sides play the same sound with this schedule: both levels are measured once
// per case and side, and every repetition of the case gets that one verdict (empty: they do).
template <typename Rig, typename OtherRig>
const std::string& Verdict(int notes, int block, double level)
{
    static std::map<std::pair<int, int>, std::string> verdicts;
    const auto key = std::make_pair(notes, block);
    auto it = verdicts.find(key);
    if (it != verdicts.end())
        return it->second;
    std::string error;
    OtherRig other;
    if (other.Start(notes, block, error))
    {
        const double otherLevel = other.Level();
        if (std::fabs(level - otherLevel) > kLevelTolerance * std::max(level, otherLevel))
            error = "the two sides play different sounds: level " + std::to_string(level) + " against " +
                    std::to_string(otherLevel);
    }
    return verdicts.emplace(key, error).first->second;
}

template <typename Rig, typename OtherRig>
void Run(benchmark::State& state)
{
    const int notes = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    std::string error;
    Rig rig;
    if (!rig.Start(notes, block, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const double level = rig.Level();
    const std::string& verdict = Verdict<Rig, OtherRig>(notes, block, level);
    if (!verdict.empty())
    {
        state.SkipWithError(verdict.c_str());
        return;
    }
    std::int64_t samples = 0;
    double cpu = 0.0;
    for (auto _ : state)
    {
        const double seconds = rig.RenderBatch();
        state.SetIterationTime(seconds);
        cpu += seconds;
        samples += kBatch;
    }
    state.counters["realtime_x"] = cpu > 0.0 ? static_cast<double>(samples) / kRate / cpu : 0.0;
    state.counters["level"] = level;
    state.SetItemsProcessed(samples);
}

void BM_EngineAlone(benchmark::State& state) { Run<EngineRig, PluginRig>(state); }
void BM_PluginThroughJuceHost(benchmark::State& state) { Run<PluginRig, EngineRig>(state); }

void Args(benchmark::internal::Benchmark* b)
{
    for (int notes : {16, 32})
        for (int block : {64, 256, 1024})
            b->Args({notes, block});
    b->Unit(benchmark::kMicrosecond)->UseManualTime();
}

BENCHMARK(BM_EngineAlone)->Apply(Args);
BENCHMARK(BM_PluginThroughJuceHost)->Apply(Args);

} // namespace
