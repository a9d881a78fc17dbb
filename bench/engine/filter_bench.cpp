// One filter slot of 1-32 voices rendered together (RenderFilters) on noise, its cutoff
// input moving from block to block as an envelope's would. A fixed number of blocks a
// run, so that instruction counts (callgrind) compare from build to build.
// Arguments: model (2 ladder, 0 high-pass), voices.
#include "engine/src/kernel/connections.h"
#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/moduletypes.h"
#include "engine/src/modules/filtermodule.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace halcyonx;

namespace {

constexpr int kSlot = 5;

// Holds what one RenderFilters call reads: a context, one parameter block and one pair of
// connections shared by the voices, and for each voice a record, an audio input and a cutoff
// value. The constructor links these by raw pointers into the vectors, so the vectors must not be
// resized afterwards.
class FilterSlot {
public:
    FilterSlot(int model, int voices) : mVoices(voices) {
        mContext->bufferPool.Reset();
        mContext->sampleRate = 48000.0f;
        mContext->samplesPerMs = 48.0f;
        mContext->driftAmount.store(0.5f);
        // Parameter p sits at word p + 2. The first two words stay zero and are left out of the
        // count, so 20 words pass as 18 parameters.
        std::vector<std::uint16_t> words(20, 0);
        words[2 + 3] = 8;
        words[2 + 7] = 9000;
        words[2 + 8] = 12000;
        words[2 + 11] = model == 2 ? 1 : 4;
        words[2 + 17] = static_cast<std::uint16_t>(model);
        LoadModuleParameters(4, words.data(), static_cast<int>(words.size()) - 2, &mBlock, mContext.get());
        mAudio.reserve(voices);
        mCutoff.resize(voices);
        for (int v = 0; v < voices; ++v) {
            AudioOutput o{};
            o.word = kOutputAudio | (kNoBuffer << 12);
            o.pool = &mContext->bufferPool;
            AcquireOutputBuffer(o);
            mAudio.push_back(o);
            mCutoff[v] = {kOutputControl, 0.0f};
            // The vector may move its unique_ptrs as it grows, but the byte arrays stay in place,
            // so the pointers kept in mRecords remain valid.
            mStorage.push_back(std::make_unique<std::byte[]>(1024));
            std::memset(mStorage.back().get(), 0, 1024);
            auto* r = reinterpret_cast<ModuleRecord*>(mStorage.back().get());
            CreateModule(r, 4, &mBlock, v, mContext.get());
            AcquireOutputBuffer(static_cast<FilterRecord*>(r)->output);
            mRecords.push_back(r);
        }
        // Connection 0 feeds input 0 and connection 1 feeds input 1. The source lists below must
        // keep that order, audio then cutoff, and mCounts gives both inputs one connection.
        const int inputs[2] = {0, 1};
        const int amounts[2] = {16384, 9000};
        for (int k = 0; k < 2; ++k) {
            mConnections[k].descriptor = ConnectionDescriptor::Make(0, 0, 0, 0, 0, kSlot, inputs[k], 0);
            mConnections[k].amount = static_cast<std::int16_t>(amounts[k]);
        }
        mSources.resize(voices);
        for (int v = 0; v < voices; ++v)
            mSources[v] = {&mAudio[v], &mCutoff[v]};
        for (int v = 0; v < voices; ++v)
            mSourceLists.push_back(mSources[v].data());
        for (int v = 0; v < voices; ++v) {
            float* in = mAudio[v].Buffer();
            for (int i = 0; i < kBlockSamples; ++i) {
                // The seed runs on from voice to voice, so their noise differs, within about 0.43
                // either side of zero. It is written once and filtered again by each Render.
                mSeed = mSeed * 1664525u + 1013904223u;
                in[i] = static_cast<float>(static_cast<std::int32_t>(mSeed)) * 2.0e-10f;
            }
        }
    }

    __attribute__((noinline)) void Render() {
        // mSources points at these elements, so setting the value is enough to move the cutoff.
        // The first call gives voice 0 0.8 and voice 1 0.72; the factor is negative above voice
        // 10.
        for (int v = 0; v < mVoices; ++v)
            mCutoff[v].value = mLevel * (1.0f - 0.1f * static_cast<float>(v));
        // From 0.8 the level falls to about 0.76 over the 50 untimed blocks and to about 0.10
        // after the 2000 timed ones.
        mLevel *= 0.999f;
        RenderFilters(mRecords.data(), mSourceLists.data(), mVoices, mConnections, mCounts);
    }
    float Sample() const { return static_cast<FilterRecord*>(mRecords[0])->output.Buffer()[7]; }

private:
    std::unique_ptr<KernelContext> mContext = std::make_unique<KernelContext>();
    ModuleParameterBlock mBlock{};
    int mVoices;
    std::vector<std::unique_ptr<std::byte[]>> mStorage;
    std::vector<ModuleRecord*> mRecords;
    std::vector<AudioOutput> mAudio;
    std::vector<ModuleOutput> mCutoff;
    std::vector<std::vector<ModuleOutput*>> mSources;
    std::vector<ModuleOutput* const*> mSourceLists;
    ConnectionRecord mConnections[2];
    std::uint8_t mCounts[16] = {1, 1, 0, 0};
    std::uint32_t mSeed = 12345u;
    float mLevel = 0.8f;
};

void BM_FilterSlot(benchmark::State& state) {
    FilterSlot slot(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (int b = 0; b < 50; ++b)
        slot.Render();
    for (auto _ : state) {
        slot.Render();
        benchmark::DoNotOptimize(slot.Sample());
    }
}
BENCHMARK(BM_FilterSlot)
    ->ArgsProduct({{2, 0}, {1, 2, 3, 4, 32}})
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

} // namespace
