// MIDI through the built bundle, loaded as a host loads it (module, audio component, edit
// controller): a host's scan of the MIDI mapping (every controller of every channel), and the
// audio component applying learned controllers, 1,000 controller points per 512-sample block
// spread over 100 learned assignments while a chord sounds (seconds of audio per second of
// thread CPU spent in the process calls).
#include "jucevelmoralib/src/midi/midiconfigmanager.h"
#include "src/tests/directinstance.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

using namespace PluginTest;
using namespace Steinberg;

constexpr std::uint32_t kAssignmentRecord = 0x80000004u;
constexpr int kBlock = 512;
constexpr int kAssignments = 100;
constexpr int kPointsPerBlock = 1000;

double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// The bundle hosted directly, one block processed.
class Plugin
{
public:
    Plugin()
    {
        if (!mDirect.Valid())
            return;
        mController = mDirect.Controller();
        mProcessor = mDirect.Processor();
        mMapping = mDirect.Mapping();
        mProcessor->process(mBlock.mData);
        mReady = mMapping != nullptr;
    }
    // The assignment record as the controller sends it after learning.
    void Learn(std::int32_t paramId, std::int32_t controller, std::int32_t channel, bool relative)
    {
        Velmora::JuceVelmoraLib::MidiAssignmentMessage record;
        record.paramId = paramId;
        record.controller = controller;
        record.channel = channel;
        record.relative = relative ? 1 : 0;
        const auto bytes = record.Encode();
        Vst::IConnectionPoint* componentPoint = nullptr;
        mDirect.Component()->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&componentPoint));
        Message* message = MakeParamMessage(kAssignmentRecord, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        componentPoint->notify(message);
        message->release();
        componentPoint->release();
    }

private:
    DirectInstance mDirect{kBlock, 48000.0};

public:
    bool mReady = false;
    Vst::IEditController* mController = nullptr;
    Vst::IAudioProcessor* mProcessor = nullptr;
    Vst::IMidiMapping* mMapping = nullptr;
    Block& mBlock = mDirect.GetBlock();
};

void BM_MidiMappingScan(benchmark::State& state)
{
    Plugin plugin;
    if (!plugin.mReady)
    {
        state.SkipWithError("the bundle did not load");
        return;
    }
    std::int64_t answered = 0;
    for (auto _ : state)
        for (int16 channel = 0; channel < 16; ++channel)
            for (int16 controller = 0; controller < 130; ++controller)
            {
                Vst::ParamID id = 0;
                answered += plugin.mMapping->getMidiControllerAssignment(0, channel, controller, id) == kResultOk;
                benchmark::DoNotOptimize(id);
            }
    state.counters["answers"] = benchmark::Counter(static_cast<double>(answered), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MidiMappingScan)->Unit(benchmark::kMillisecond);

void BM_LearnedControllersInTheAudioComponent(benchmark::State& state)
{
    Plugin plugin;
    if (!plugin.mReady)
    {
        state.SkipWithError("the bundle did not load");
        return;
    }
    // 100 learned controllers (every tenth relative) over the first host parameters of the
    // engine, the helpers the host moves for them, and a held chord.
    Vst::ParamID helpers[kAssignments] = {};
    int learned = 0;
    for (int32 index = 0; index < plugin.mController->getParameterCount() && learned < kAssignments; ++index)
    {
        Vst::ParameterInfo info{};
        plugin.mController->getParameterInfo(index, info);
        if (info.id < 14 || (info.flags & Vst::ParameterInfo::kCanAutomate) == 0)
            continue; // the host's own controllers come first
        const int16 channel = static_cast<int16>(learned % 16);
        const int16 controller = static_cast<int16>(3 + learned / 16);
        if (plugin.mMapping->getMidiControllerAssignment(0, channel, controller, helpers[learned]) != kResultOk)
            continue;
        plugin.Learn(static_cast<std::int32_t>(info.id), controller, channel, learned % 10 == 9);
        ++learned;
    }
    if (learned < kAssignments)
    {
        state.SkipWithError("not enough host parameters to learn");
        return;
    }
    Block& block = plugin.mBlock;
    block.mEvents.mEvents.reserve(8);
    for (std::int16_t note : {48, 55, 60, 64})
        block.mEvents.Note(true, 0, note, 0.8f);
    for (int q = 0; q < kAssignments; ++q)
    {
        int32 index = 0;
        block.mChanges.addParameterData(helpers[q], index);
    }
    for (auto& queue : block.mChanges.mQueues)
        queue.mPoints.reserve(kPointsPerBlock / kAssignments);
    int round = 0;
    const auto fill = [&] {
        for (int p = 0; p < kPointsPerBlock; ++p)
        {
            auto& queue = block.mChanges.mQueues[static_cast<std::size_t>(p % kAssignments)];
            if (p < kAssignments)
                queue.mPoints.clear();
            const double value = ((p * 37 + round * 11) % 128) / 127.0;
            queue.mPoints.emplace_back(static_cast<int32>((p / kAssignments) * (kBlock / 10)), value);
        }
        ++round;
    };
    for (int n = 0; n < 32; ++n)
    {
        fill();
        plugin.mProcessor->process(block.mData);
        block.mEvents.mEvents.clear();
    }
    double cpu = 0.0;
    std::int64_t samples = 0;
    for (auto _ : state)
    {
        fill();
        const double start = ThreadSeconds();
        plugin.mProcessor->process(block.mData);
        cpu += ThreadSeconds() - start;
        samples += kBlock;
    }
    state.counters["realtime_ratio"] = cpu > 0.0 ? static_cast<double>(samples) / 48000.0 / cpu : 0.0;
    state.counters["points_per_block"] = kPointsPerBlock;
}
BENCHMARK(BM_LearnedControllersInTheAudioComponent)->Unit(benchmark::kMicrosecond);

} // namespace
