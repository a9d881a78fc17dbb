// Engine host figures. Speeds are ratios to real time (seconds of audio per second of CPU);
// "peak_rss_kb" is the process's peak resident size.
#include "basictools/resources.h"
#include "wrapperlib/src/velmoraprocessor/host/tests/hosttestsupport.h"
#include "wrapperlib/src/velmoraprocessor/pluginsmanager.h"
#include "wrapperlib/src/velmoraprocessor/processdatamanager.h"
#include "wrapperlib/src/velmoraprocessor/rebufferizer.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>

namespace {

using namespace HostTest;

// The kernel keeps this as a high-water mark, in kilobytes on Linux. It never falls while the
// process runs, so a benchmark's figure includes the peaks of those that ran before it.
double PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss);
}

// Call this after the timing loop, when the iteration count is final. The rate flag divides the
// seconds of audio by the elapsed CPU time: 1,000 iterations of 512 samples at 48 kHz are 10.67 s
// of audio, and 0.1 s of CPU for them gives about 107.
void ReportRealTime(benchmark::State& state, double sampleRate, std::int64_t samplesPerIteration)
{
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(samplesPerIteration) / sampleRate * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["peak_rss_kb"] = PeakRssKb();
}

// An engine that only writes silence: what is left is the re-blocking.
class NullEngine : public Velmora::Processor::IProcessor_V3
{
public:
    NullEngine() { mInfo = ProcessorInfo{1, 2, 0, 0, 32, 3}; }
    const ProcessorInfo* GetInfo() override { return &mInfo; }
    bool Process(EngineProcessData*) override { return false; }
    bool Setup(const ProcessSetup*) override { return true; }
    bool Initialize(IProcessorHandler*, std::uint64_t, std::uint64_t) override { return true; }
    bool Terminate() override { return true; }
    bool GetParameter(std::uint32_t, float*) override { return false; }
    bool SetParameter(std::uint32_t, float) override { return true; }
    bool GetParameterInfo(std::uint32_t, ParamInfo*) override { return false; }
    std::uint32_t GetInterfaceVersion() override { return 3; }
    std::uint32_t GetParameterCount() override { return 1; }
    bool ReservedV2A() override { return false; }
    bool ProcessMidiMessage(const MidiPacket*) override { return true; }
    bool DoInitialize() override { return true; }
    bool DoTerminate() override { return true; }
    bool ReservedV2B() override { return false; }
    bool BeginParameterChanges() override { return true; }
    bool EndParameterChanges() override { return true; }
    // The three output queries return false and leave the caller's pointers and counts as they
    // were, so these hold nothing to read afterwards.
    bool GetOutputParameterChanges(ParameterPacket**, std::uint32_t*) override { return false; }
    bool GetOutputParameterData(Velmora::Processor::DataPacket**, std::uint32_t*) override { return false; }
    bool GetOutputMidiEvents(MidiPacket**, std::uint32_t*) override { return false; }
    std::uint32_t GetPreferredBlockSize(float) override { return 32; }
    // Writes exactly the number of samples the record asks for into each of its outputs, so the
    // cost of the fill follows the block the re-blocking hands over.
    bool ProcessBlock(EngineProcessData* data) override
    {
        for (std::uint32_t c = 0; c < data->mNumOutputs; ++c)
            std::fill(data->mOutputs[c], data->mOutputs[c] + data->mNumSamples, 0.0f);
        return true;
    }
};

void BM_RebufferizerOverhead(benchmark::State& state)
{
    const auto samples = static_cast<std::uint32_t>(state.range(0));
    NullEngine engine;
    auto rebufferizer = std::make_unique<Rebufferizer>();
    rebufferizer->Init(*engine.GetInfo());
    rebufferizer->SetBlockSize(32);
    std::vector<float> left(samples), right(samples);
    float* outs[2] = {left.data(), right.data()};
    // One record serves all iterations. It points at the two vectors through outs, so neither may
    // be resized while the loop runs.
    EngineProcessData record;
    record.mOutputs = outs;
    record.mNumOutputs = 2;
    record.mNumSamples = samples;
    record.mTimeInfo.mSampleRate = 48000.0f;
    record.mTimeInfo.mTempo = 120.0f;
    for (auto _ : state)
    {
        rebufferizer->RunEngine(&record, &engine);
        benchmark::DoNotOptimize(left.data());
    }
    ReportRealTime(state, 48000.0, samples);
}
// The sizes lie on and around the engine block of 32: 31 and 33 never line up with it in one call,
// while 64, 512 and 4096 are whole multiples (2, 16 and 128 blocks).
BENCHMARK(BM_RebufferizerOverhead)->Arg(1)->Arg(31)->Arg(32)->Arg(33)->Arg(64)->Arg(512)->Arg(4096);

// The plug-in's process path around one engine: mixer, host conversion, engine handler.
struct Host
{
    // The order matters: the resources path, the instrument description and the library's
    // descriptor are in place before LoadPlugIns runs. The first two go into process-wide
    // singletons, so they outlive this object and the next Host writes to them again.
    Host(const std::string& bin, const std::string& root, const std::string& lib)
    {
        Velmora::Resources::GetInstance()->AddNewResourcesPath(bin + "/");
        auto* array = InstrumentParamDescArray::GetInstance();
        array->Resize(1);
        BuildInstrument(array->At(0), 0);
        descriptors.Add(lib, "Main", true);
        manager.SetLibraryRoot(root);
        manager.Init(&component, &descriptors);
        manager.LoadPlugIns();
        dataManager.SetUp(&component);
        component.mHasProcessed = true;
    }
    // Hands one setup to both the mixer and the manager, so the two cannot run at different rates.
    void SetRate(float rate)
    {
        ProcessSetup setup;
        setup.mSampleRate = rate;
        mixer.GetProcessSetup() = setup;
        manager.SetUpProcessing(&setup);
    }
    // Members are destroyed in reverse order: the mixer, which points at the two managers, goes
    // first, and the component and descriptors that the managers were given go last. Keep this
    // order when adding members.
    FakeAudioComponent component;
    ProcessorDescriptors descriptors;
    PlugInsManager manager;
    ProcessDataManager dataManager;
    PlugInsMixer mixer{&dataManager, &manager};
};

void BM_FullProcessRealEngine(benchmark::State& state)
{
    const double rate = static_cast<double>(state.range(0));
    const auto samples = static_cast<std::int32_t>(state.range(1));
    Host host(kRealBin, kRealBundle, "halcyonxProcessor.so");
    // The null test comes first, as the second test calls through the handler. Returning here
    // leaves the timing loop unentered.
    if (host.manager.GetPlugInHandler(0) == nullptr || !host.manager.GetPlugInHandler(0)->IsInitialized())
    {
        state.SkipWithError("the engine library did not load");
        return;
    }
    host.SetRate(static_cast<float>(rate));
    HostBlock block(samples, 0);
    block.mContext.sampleRate = rate;
    // Sixteen notes, two semitones apart, from 40 to 70.
    for (int note = 0; note < 16; ++note)
        block.mEvents.NoteOn(0, 0, static_cast<std::int16_t>(40 + 2 * note), 0.8f);
    // This untimed block delivers the note-ons. The events are then cleared, since the same block
    // is processed in every iteration and would otherwise start the 16 notes again each time.
    host.mixer.Process(block.mData);
    block.mEvents.mEvents.clear();
    int ticks = 0;
    for (auto _ : state)
    {
        host.mixer.Process(block.mData);
        // The timer callback runs by hand after blocks 64, 128 and so on, outside the timing.
        // Pausing the clock has a cost of its own, so it is not done for every block.
        if (++ticks % 64 == 0)
        {
            state.PauseTiming();
            host.dataManager.timerCallback();
            state.ResumeTiming();
        }
    }
    ReportRealTime(state, rate, samples);
}
// For scale, 64 samples last 1,333 microseconds at 48 kHz and 667 at 96 kHz; 512 samples last
// 10,667 and 5,333.
BENCHMARK(BM_FullProcessRealEngine)
    ->Args({48000, 64})
    ->Args({48000, 512})
    ->Args({96000, 64})
    ->Args({96000, 512})
    ->Unit(benchmark::kMicrosecond);

// Host-side conversion only (no engine call): parameter changes per 512-sample block.
void BM_HostConversion(benchmark::State& state)
{
    const auto changes = static_cast<int>(state.range(0));
    Host host(kMockBin, kMockBundle, "mockengine_v2.so");
    if (host.manager.GetPlugInHandler(0) == nullptr)
    {
        state.SkipWithError("the mock engine did not load");
        return;
    }
    HostBlock block(512);
    // Spreads the changes over the block in rising order: with 100 of them the offsets run 0, 5,
    // 10 up to 506, and with 1,000 neighbours share offsets and the last is 511, still inside the
    // block. Even steps go to kGain (0, 0.2 to 0.8) and odd ones to kMode (0.1 to 0.9), so
    // successive values of one parameter always differ.
    for (int i = 0; i < changes; ++i)
        block.mChanges.Add(Vst(0, (i % 2) == 0 ? Layout::kGain : Layout::kMode), (i * 512) / std::max(changes, 1),
                           (i % 10) / 10.0);
    float* outs[2] = {};
    float* ins[4] = {};
    int ticks = 0;
    for (auto _ : state)
    {
        // A new record each time, so that no packet count or pointer carries over from the block
        // before.
        EngineProcessData record;
        record.mOutputs = outs;
        record.mInputs = ins;
        host.dataManager.SetUpVelmoraProcessData(block.mData, &record, 0, &host.manager);
        host.dataManager.TearDownVelmoraProcessData(&record, 0, &host.manager);
        benchmark::DoNotOptimize(record.mNumParameterPackets);
        // Drained more often than in the engine benchmark, as a block can carry 1,000 changes: up
        // to 16,000 go through between two callbacks.
        if (++ticks % 16 == 0)
        {
            state.PauseTiming();
            host.dataManager.timerCallback(); // drains the values kept for the component's store
            state.ResumeTiming();
        }
    }
    ReportRealTime(state, 48000.0, 512);
}
// Argument 0 gives the fixed cost of a block, to be taken off the other two for the cost of the
// changes.
BENCHMARK(BM_HostConversion)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
