// The stereo effects of the FX units, each record rendered alone on noise at 48 kHz
// in the engine's blocks of 32 samples. "realtime_x" is seconds of audio per second of
// the thread's CPU time.
#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/modulepool.h"
#include "engine/src/kernel/moduletypes.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

using namespace halcyonx;

namespace {

constexpr double kRate = 48000.0;

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// One effect record with audio inputs left and right (or left only) and both outputs taken.
class EffectRecord {
public:
    // sides may be at most 2, the size of mInputs, and no more than inputs, the size of mCounts.
    // The early returns, for an unregistered type and for a failed allocation, leave mRecord null,
    // which Ready() reports and the destructor skips.
    EffectRecord(int type, int inputs, const std::vector<std::int16_t>& words, int sides)
        : mContext(std::make_unique<KernelContext>()), mBlock(std::make_unique<ModuleParameterBlock>()),
          mCounts(static_cast<std::size_t>(inputs), 0) {
        mContext->bufferPool.Reset();
        mContext->sampleRate = static_cast<float>(kRate);
        // The reciprocal, the doubled rate and the samples per millisecond (48) are stored beside
        // the rate, so the four have to change together.
        mContext->invSampleRate = static_cast<float>(1.0 / kRate);
        mContext->twiceSampleRate = static_cast<float>(2.0 * kRate);
        mContext->samplesPerMs = static_cast<float>(kRate * 0.001);
        std::memset(mBlock.get(), 0, sizeof(ModuleParameterBlock));
        const ModuleTypeOps* ops = FindModuleType(type);
        if (ops == nullptr)
            return;
        // Parameter p goes to word p + 2, so a benchmark's w[7] lands in word 9. The count passed
        // on leaves out the two leading zero words.
        std::vector<std::uint16_t> data(words.size() + 2, 0);
        for (std::size_t p = 0; p < words.size(); ++p)
            data[p + 2] = static_cast<std::uint16_t>(words[p]);
        LoadModuleParameters(type, data.data(), static_cast<int>(words.size()), mBlock.get(), mContext.get());
        for (int side = 0; side < sides; ++side) {
            InitAudioOutputs(&mInputs[side], 1, mContext.get());
            AcquireOutputBuffer(mInputs[side]);
            ConnectionRecord r;
            // Connections and sources grow in step, so entry side of mRecords belongs to
            // mSources[side]. An input with no side connected keeps its count of 0.
            r.descriptor = ConnectionDescriptor::Make(0, 0, 0, 0, 0, 0, side, 0);
            r.amount = 16384;
            mRecords.push_back(r);
            mSources.push_back(&mInputs[side]);
            mCounts[static_cast<std::size_t>(side)] = 1;
        }
        mPool = std::make_unique<ModulePool>(ops->recordSize, 1);
        mRecord = static_cast<ModuleRecord*>(mPool->Allocate());
        if (mRecord == nullptr)
            return;
        CreateModule(mRecord, type, mBlock.get(), 0, mContext.get());
        // Buffers are acquired before the first Render, which reads output 0. The null and kind
        // checks must come before the cast, since only an audio output may be treated as an
        // AudioOutput.
        for (int k = 0; k < 2; ++k)
            if (ModuleOutput* out = GetModuleOutput(mRecord, k); out != nullptr && out->Kind() == kOutputAudio)
                AcquireOutputBuffer(*static_cast<AudioOutput*>(out));
    }
    // The record is destroyed in the body, while the pool, parameter block and context it was made
    // with still exist; members are released only afterwards.
    ~EffectRecord() {
        if (mRecord != nullptr)
            DestroyModule(mRecord);
    }
    EffectRecord(const EffectRecord&) = delete;
    EffectRecord& operator=(const EffectRecord&) = delete;

    bool Ready() const { return mRecord != nullptr; }

    void Render() {
        for (std::size_t side = 0; side < mSources.size(); ++side) {
            float* b = mInputs[side].Buffer();
            for (int i = 0; i < kBlockSamples; ++i) {
                // The top 24 bits of the state convert to float exactly, giving values from -0.25
                // to just under 0.25. The noise is made anew for each block inside Render, so its
                // cost is part of the timed figure.
                mNoise = mNoise * 1664525u + 1013904223u;
                b[i] = (static_cast<float>(mNoise >> 8) / 16777216.0f - 0.5f) * 0.5f;
            }
        }
        RenderModuleRecord(mRecord, mRecords.data(), mSources.data(), mCounts.data());
        benchmark::DoNotOptimize(OutputBuffer(GetModuleOutput(mRecord, 0))[0]);
    }

private:
    std::unique_ptr<KernelContext> mContext;
    std::unique_ptr<ModuleParameterBlock> mBlock;
    std::unique_ptr<ModulePool> mPool;
    ModuleRecord* mRecord = nullptr;
    AudioOutput mInputs[2];
    std::vector<ConnectionRecord> mRecords;
    std::vector<ModuleOutput*> mSources;
    std::vector<std::uint8_t> mCounts;
    std::uint32_t mNoise = 1;
};

// Fixed point with 16384 as 1.0, truncated toward zero: W(0.75) is 12288 and W(0.7) is 11468. v
// must stay below 2.0, where the product reaches 32768 and no longer fits 16 bits.
std::int16_t W(double v) { return static_cast<std::int16_t>(v * 16384.0); }

void Run(benchmark::State& state, int type, int inputs, const std::vector<std::int16_t>& words, int sides = 2) {
    EffectRecord e(type, inputs, words, sides);
    if (!e.Ready()) {
        state.SkipWithError("the effect is not registered");
        return;
    }
    for (int b = 0; b < 200; ++b)
        e.Render();
    std::int64_t blocks = 0;
    // Read after the warm-up, so construction and the first 200 blocks are not counted. At 32
    // samples a block, 1500 blocks are one second of audio, and 0.01 s of CPU time for them would
    // report 100.
    const double cpu0 = ThreadSeconds();
    for (auto _ : state) {
        e.Render();
        ++blocks;
    }
    const double cpu = ThreadSeconds() - cpu0;
    state.counters["realtime_x"] = cpu > 0.0 ? static_cast<double>(blocks) * kBlockSamples / kRate / cpu : 0.0;
    state.SetItemsProcessed(blocks * kBlockSamples);
}

void BM_Reverb(benchmark::State& state) {
    std::vector<std::int16_t> w(17, 0);
    w[7] = W(0.8);
    w[9] = W(0.7);
    w[11] = W(0.4);
    w[12] = W(0.3);
    w[13] = W(0.5);
    // Stored as a plain integer, not scaled by W like the values around it.
    w[14] = 1;
    w[15] = W(0.75);
    Run(state, 29, 10, w);
}
BENCHMARK(BM_Reverb)->Unit(benchmark::kMicrosecond);

void BM_StereoDelay(benchmark::State& state) {
    std::vector<std::int16_t> w(20, 0);
    w[7] = W(0.3);
    w[8] = W(0.5);
    w[9] = W(0.5);
    w[10] = W(0.5);
    w[14] = W(0.6);
    w[17] = W(0.5);
    w[18] = W(0.75);
    Run(state, 28, 10, w);
}
BENCHMARK(BM_StereoDelay)->Unit(benchmark::kMicrosecond);

// Argument: 1 mono (four taps), 2 stereo.
void BM_ChorusFlanger(benchmark::State& state) {
    std::vector<std::int16_t> w(20, 0);
    for (int p = 7; p < 20; ++p)
        w[static_cast<std::size_t>(p)] = W(0.5);
    // Has to follow the loop, which also writes w[7]; the 3 is stored unscaled.
    w[7] = 3;
    Run(state, 24, 6, w, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_ChorusFlanger)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_StereoPhaser(benchmark::State& state) {
    std::vector<std::int16_t> w(20, 0);
    for (int p = 7; p < 20; ++p)
        w[static_cast<std::size_t>(p)] = W(0.5);
    Run(state, 40, 10, w);
}
BENCHMARK(BM_StereoPhaser)->Unit(benchmark::kMicrosecond);

} // namespace
