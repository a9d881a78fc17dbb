// The default program through the built library, as library_bench drives it, for a
// fixed number of host blocks a case: instruction counts of two libraries compare like
// with like (valgrind --tool=callgrind --toggle-collect='*TimedRender*', total / timed
// renders). HALX_ENGINE_LIBRARY picks the library.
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

void Held(benchmark::State& state) {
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
    for (auto _ : state)
        benchmark::DoNotOptimize(TimedRender(e));
}
BENCHMARK(Held)->Arg(32)->Iterations(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(Held)->Arg(1)->Iterations(400)->Unit(benchmark::kMicrosecond);

// The 16th-note arpeggio of library_bench: 4000 host blocks are 21 s of audio, 170 steps.
void Arpeggio(benchmark::State& state) {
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
        benchmark::DoNotOptimize(TimedRender(e));
        sample += kHostBlock;
    }
}
BENCHMARK(Arpeggio)->Iterations(4000)->Unit(benchmark::kMicrosecond);

// No note playing, after a chord's tail has ended.
void Silent(benchmark::State& state) {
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
    int quiet = 0;
    for (int b = 0; b < 60 * static_cast<int>(kRate / kHostBlock) && quiet < 1875; ++b)
        quiet = e.Render() == 0.0f ? quiet + 1 : 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(TimedRender(e));
}
BENCHMARK(Silent)->Iterations(3000)->Unit(benchmark::kMicrosecond);

} // namespace
