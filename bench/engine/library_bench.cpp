// The engine library as a host drives it (dlopen, GetProcessorFactory, the
// processor interface): the default program at 48 kHz in host blocks of 256
// samples, cut into the engine's blocks of 32. "realtime_x" is seconds of audio
// per second of the thread's CPU time over the timed loop (the engine calls and
// a peak scan of each block).
#include "engine/include/halcyonx/processorinterface.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

using namespace Velmora::Processor;

namespace {

constexpr double kRate = 48000.0;
constexpr int kHostBlock = 256;

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// The largest magnitude of two channels as the largest of the magnitudes' bit
// patterns (the same order for every float but NaN, which comes out above
// infinity): a loop the compiler vectorises, built for AVX2 where the processor
// has it, so the harness adds little to what it measures.
__attribute__((target_clones("avx2", "default"))) float Peak(const float* left, const float* right) {
    std::int32_t top = 0;
    for (int i = 0; i < kHostBlock; ++i) {
        std::int32_t a, b;
        std::memcpy(&a, &left[i], sizeof a);
        std::memcpy(&b, &right[i], sizeof b);
        a &= 0x7FFFFFFF;
        b &= 0x7FFFFFFF;
        top = top > a ? top : a;
        top = top > b ? top : b;
    }
    float peak;
    std::memcpy(&peak, &top, sizeof peak);
    return peak;
}

class Engine {
public:
    Engine() {
        // HALX_ENGINE_LIBRARY in the environment points at another build (before/after runs).
        const char* path = std::getenv("HALX_ENGINE_LIBRARY");
        mHandle = dlopen(path != nullptr && *path != '\0' ? path : HALX_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (mHandle == nullptr)
            return;
        auto get = reinterpret_cast<GetProcessorFactoryFn>(dlsym(mHandle, kGetProcessorFactoryName));
        if (get == nullptr)
            return;
        IProcessorFactory* factory = get();
        if (factory == nullptr)
            return;
        mProcessor = factory->CreateProcessor();
        delete factory;
        mV2 = dynamic_cast<IProcessor_V2*>(mProcessor);
        if (mV2 == nullptr || !mProcessor->Initialize(nullptr))
            return;
        ProcessSetup setup;
        setup.mSampleRate = static_cast<float>(kRate);
        mReady = mProcessor->Setup(&setup);
    }
    ~Engine() {
        if (mProcessor != nullptr) {
            mProcessor->Terminate();
            delete mProcessor;
        }
        if (mHandle != nullptr)
            dlclose(mHandle);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool Ready() const { return mReady; }

    void Note(int key, bool on) {
        MidiPacket p;
        p.mStatus = on ? 0x90 : 0x80;
        p.mData1 = static_cast<std::uint8_t>(key);
        p.mData2 = on ? 100 : 0;
        mV2->ProcessMidiMessage(&p);
    }

    // One host block; returns its peak level.
    float Render() {
        for (int start = 0; start < kHostBlock; start += 32) {
            float* ch[2] = {mLeft + start, mRight + start};
            EngineProcessData data{};
            data.mOutputs = ch;
            data.mNumOutputs = 2;
            data.mNumSamples = 32;
            data.mTimeInfo.mSampleRate = static_cast<float>(kRate);
            data.mTimeInfo.mTempo = 120.0f;
            mV2->ProcessBlock(&data);
        }
        return Peak(mLeft, mRight);
    }

private:
    void* mHandle = nullptr;
    IProcessor* mProcessor = nullptr;
    IProcessor_V2* mV2 = nullptr;
    bool mReady = false;
    float mLeft[kHostBlock] = {};
    float mRight[kHostBlock] = {};
};

// The timed renders go through here, so a profiler can count them alone
// (valgrind --tool=callgrind --toggle-collect='*TimedRender*'); with
// HALX_BENCH_CALLS set, their number is printed at exit.
std::int64_t gTimedRenders = 0;
struct CallReport {
    ~CallReport() {
        if (std::getenv("HALX_BENCH_CALLS") != nullptr)
            std::fprintf(stderr, "timed renders: %lld\n", static_cast<long long>(gTimedRenders));
    }
} gCallReport;

__attribute__((noinline)) float TimedRender(Engine& e) {
    ++gTimedRenders;
    return e.Render();
}

void Report(benchmark::State& state, std::int64_t blocks, double cpu, float peak) {
    const double audio = static_cast<double>(blocks) * kHostBlock / kRate;
    state.counters["realtime_x"] = cpu > 0.0 ? audio / cpu : 0.0;
    state.counters["peak"] = peak;
    state.SetItemsProcessed(blocks * kHostBlock);
}

// Held notes (argument: how many), after one second of attack.
void BM_DefaultProgramHeld(benchmark::State& state) {
    Engine e;
    if (!e.Ready()) {
        state.SkipWithError("the engine library did not load");
        return;
    }
    const int notes = static_cast<int>(state.range(0));
    for (int n = 0; n < notes; ++n)
        e.Note(36 + 2 * n, true);
    for (int b = 0; b < 200; ++b)
        e.Render();
    std::int64_t blocks = 0;
    float peak = 0.0f;
    const double cpu0 = ThreadSeconds();
    for (auto _ : state) {
        peak = std::max(peak, TimedRender(e));
        ++blocks;
    }
    Report(state, blocks, ThreadSeconds() - cpu0, peak);
}
BENCHMARK(BM_DefaultProgramHeld)->Arg(32)->Arg(1)->Unit(benchmark::kMicrosecond);

// A 16th-note arpeggio at 120 bpm (0.125 s a step, each note held for half its step)
// over a C major chord of two octaves.
void BM_DefaultProgramArpeggio(benchmark::State& state) {
    Engine e;
    if (!e.Ready()) {
        state.SkipWithError("the engine library did not load");
        return;
    }
    constexpr int kKeys[8] = {48, 52, 55, 60, 64, 67, 72, 67};
    constexpr std::int64_t kStep = static_cast<std::int64_t>(kRate * 0.125);
    std::int64_t sample = 0;
    int step = -1;
    int sounding = -1;
    std::int64_t blocks = 0;
    float peak = 0.0f;
    const double cpu0 = ThreadSeconds();
    for (auto _ : state) {
        const std::int64_t now = sample / kStep;
        if (now != step) {
            step = static_cast<int>(now);
            sounding = kKeys[step % 8];
            e.Note(sounding, true);
        } else if (sounding >= 0 && sample % kStep >= kStep / 2) {
            e.Note(sounding, false);
            sounding = -1;
        }
        peak = std::max(peak, TimedRender(e));
        sample += kHostBlock;
        ++blocks;
    }
    Report(state, blocks, ThreadSeconds() - cpu0, peak);
}
BENCHMARK(BM_DefaultProgramArpeggio)->Unit(benchmark::kMicrosecond);

// No note playing: a chord was played and released and every tail has ended
// (ten seconds of silence at the output).
void BM_DefaultProgramSilent(benchmark::State& state) {
    Engine e;
    if (!e.Ready()) {
        state.SkipWithError("the engine library did not load");
        return;
    }
    for (int key : {48, 52, 55, 60})
        e.Note(key, true);
    for (int b = 0; b < 200; ++b)
        e.Render();
    for (int key : {48, 52, 55, 60})
        e.Note(key, false);
    const int quietBlocks = static_cast<int>(10.0 * kRate / kHostBlock);
    int quiet = 0;
    for (int b = 0; b < 60 * static_cast<int>(kRate / kHostBlock) && quiet < quietBlocks; ++b)
        quiet = e.Render() == 0.0f ? quiet + 1 : 0;
    if (quiet < quietBlocks) {
        state.SkipWithError("the release tail did not end within a minute");
        return;
    }
    std::int64_t blocks = 0;
    float peak = 0.0f;
    const double cpu0 = ThreadSeconds();
    for (auto _ : state) {
        peak = std::max(peak, TimedRender(e));
        ++blocks;
    }
    Report(state, blocks, ThreadSeconds() - cpu0, peak);
}
BENCHMARK(BM_DefaultProgramSilent)->Unit(benchmark::kMicrosecond);

} // namespace
