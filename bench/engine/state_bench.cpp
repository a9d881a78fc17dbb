// Engine state: GetState and SetState time and blob size; the cost on the audio
// thread of a stereo FX type change (the block that runs the type's default set).
#include "engine/src/processor/halcyonxprocessor.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

using namespace Velmora::Processor;

namespace {

std::unique_ptr<HalcyonXProcessor> MakeProcessor() {
    auto p = std::make_unique<HalcyonXProcessor>();
    p->Initialize(nullptr, 0, 0);
    ProcessSetup setup;
    setup.mSampleRate = 48000.0f;
    p->Setup(&setup);
    // A state with some content: effects on both lines of both programs and two FX units.
    for (std::uint32_t id : {249u, 333u, 588u, 672u})
        p->SetParameter(id, 0.6f);
    p->SetParameter(936, 0.5f);
    p->SetParameter(951, 0.75f);
    return p;
}

struct Block {
    float left[32] = {}, right[32] = {};
    float* channels[2] = {left, right};
    EngineProcessData data{};
    Block() {
        data.mOutputs = channels;
        data.mNumOutputs = 2;
        data.mNumSamples = 32;
        data.mTimeInfo.mTempo = 120.0f;
    }
};

void BM_GetState(benchmark::State& state) {
    auto p = MakeProcessor();
    std::vector<std::uint8_t> blob;
    std::uint64_t size = 0;
    for (auto _ : state) {
        size = 0;
        p->GetState(nullptr, &size);
        blob.resize(size);
        p->GetState(blob.data(), &size);
        benchmark::DoNotOptimize(blob.data());
    }
    state.counters["blob_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_GetState)->Unit(benchmark::kMicrosecond);

void BM_SetState(benchmark::State& state) {
    auto p = MakeProcessor();
    std::uint64_t size = 0;
    p->GetState(nullptr, &size);
    std::vector<std::uint8_t> blob(size);
    p->GetState(blob.data(), &size);
    Block b;
    for (auto _ : state) {
        const bool ok = p->SetState(blob.data(), blob.size());
        benchmark::DoNotOptimize(ok);
        // The messages the load posted run in the next block.
        state.PauseTiming();
        p->ProcessBlock(&b.data);
        state.ResumeTiming();
    }
    state.counters["blob_bytes"] = static_cast<double>(blob.size());
}
BENCHMARK(BM_SetState)->Unit(benchmark::kMicrosecond);

// One block after an FX type change (the kernel loads the new type's parameters),
// against a plain block (argument 0).
void BM_FxTypeChangeBlock(benchmark::State& state) {
    auto p = MakeProcessor();
    Block b;
    for (int i = 0; i < 16; ++i)
        p->ProcessBlock(&b.data);
    int type = 0;
    for (auto _ : state) {
        if (state.range(0) != 0) {
            state.PauseTiming();
            type = (type + 1) % 5;
            p->SetParameter(936, 0.25f * static_cast<float>(type));
            state.ResumeTiming();
        }
        p->ProcessBlock(&b.data);
        benchmark::DoNotOptimize(b.left[0]);
    }
}
BENCHMARK(BM_FxTypeChangeBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The host-side cost of the type change itself (selector, default set, stored values).
void BM_FxTypeChangeParameter(benchmark::State& state) {
    auto p = MakeProcessor();
    Block b;
    int type = 0;
    for (auto _ : state) {
        type = (type + 1) % 5;
        p->SetParameter(936, 0.25f * static_cast<float>(type));
        state.PauseTiming();
        p->ProcessBlock(&b.data);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FxTypeChangeParameter)->Unit(benchmark::kMicrosecond);

} // namespace
