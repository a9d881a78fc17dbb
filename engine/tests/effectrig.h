// A single effect module record driven directly: parameter loads and sets,
// audio and control inputs, block rendering.
#pragma once

#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/modulepool.h"
#include "engine/src/kernel/moduletypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace fx9 {

using namespace halcyonx;

// All four fields derive from the same rate and must change together. The arithmetic is done in
// double and narrowed once per field; 44100 gives 44.1 samples per millisecond.
inline void SetRate(KernelContext& c, double sr) {
    c.sampleRate = static_cast<float>(sr);
    c.invSampleRate = static_cast<float>(1.0 / sr);
    c.twiceSampleRate = static_cast<float>(2.0 * sr);
    c.samplesPerMs = static_cast<float>(sr * 0.001);
}

// Load and Set fill the parameter block, the Add calls build the connection list, and Create makes
// the record that rendering needs. Parameters may still be changed after Create, since the block
// is handed to the record by pointer.
class EffectRig {
public:
    // `inputs` is the module's number of inputs (the size of its input-count slice).
    EffectRig(int type, int inputs, double sampleRate = 44100.0, int capacity = 1)
        : mType(type), mContext(std::make_unique<KernelContext>()), mBlock(std::make_unique<ModuleParameterBlock>()),
          mCounts(static_cast<std::size_t>(inputs), 0) {
        mContext->bufferPool.Reset();
        SetRate(*mContext, sampleRate);
        const ModuleTypeOps* ops = FindModuleType(type);
        // The lookup gives null for an unregistered type, and the record size needed for the pool
        // comes from this entry.
        if (ops == nullptr)
            throw std::runtime_error("module type not registered");
        mPool = std::make_unique<ModulePool>(ops->recordSize, capacity);
        // Parameters that are neither loaded nor set therefore start from zero bytes.
        std::memset(mBlock.get(), 0, sizeof(ModuleParameterBlock));
    }
    // Runs before the members are destroyed, so the pool element and the context still exist here.
    // A record already given back by Release is null and is skipped.
    ~EffectRig() {
        if (mRecord != nullptr)
            DestroyModule(mRecord);
    }

    KernelContext& Context() { return *mContext; }
    ModuleParameterBlock& Block() { return *mBlock; }
    ModulePool& Pool() { return *mPool; }
    template <class T> T& Params() { return mBlock->As<T>(); }
    // The cast is unchecked: T must be the record type of mType, and Create must have succeeded
    // first.
    template <class T> T& Record() { return *static_cast<T*>(mRecord); }
    ModuleRecord* RawRecord() { return mRecord; }

    // Loads a parameter array of `count` words (parameter p = words[p]).
    void Load(const std::vector<std::int16_t>& words) {
        // Two leading words stay zero and the parameters follow, so parameter 8 travels in
        // data[10].
        std::vector<std::uint16_t> data(words.size() + 2, 0);
        for (std::size_t p = 0; p < words.size(); ++p)
            data[p + 2] = static_cast<std::uint16_t>(words[p]);
        LoadModuleParameters(mType, data.data(), static_cast<int>(words.size()), mBlock.get(), mContext.get());
    }
    struct Shown {
        bool reported;
        float value;
        int kind;
    };
    Shown Set(int parameter, int value) {
        // Kind starts at -1 because 0 is a real kind, the one the distortion level reports.
        Shown s{false, 0.0f, -1};
        s.reported = SetModuleParameter(mType, static_cast<std::int16_t>(value), parameter, &s.value, &s.kind,
                                        mBlock.get(), mContext.get());
        return s;
    }
    // 1.0 is 16384, and the cast truncates: 0.3 becomes 4915, not 4915.2.
    Shown SetV(int parameter, double v) { return Set(parameter, static_cast<int>(v * 16384.0)); }

    // Inputs must be added in input order.
    int AddAudioInput(int input, double amount = 1.0) {
        // Held by unique_ptr so that the address stored in mSources stays valid when mAudio grows.
        // The returned index counts audio sources in the order added, which is not the input
        // number.
        auto src = std::make_unique<AudioOutput>();
        InitAudioOutputs(src.get(), 1, mContext.get());
        AcquireOutputBuffer(*src);
        AddConnection(input, amount, src.get());
        mAudio.push_back(std::move(src));
        return static_cast<int>(mAudio.size()) - 1;
    }
    // Rendering here never rewrites the value, so it holds from block to block. The caller may
    // change it through the returned pointer, but the rig keeps ownership.
    ModuleOutput* AddControlInput(int input, float value, double amount = 1.0) {
        auto src = std::make_unique<ModuleOutput>();
        src->word = kOutputControl;
        src->value = value;
        AddConnection(input, amount, src.get());
        mControl.push_back(std::move(src));
        return mControl.back().get();
    }

    // Takes a record from the pool, creates it and gives outputs buffers.
    void Create(std::initializer_list<int> outputs = {0, 1}, int fill = -1) {
        // A failed ASSERT leaves only Create, not the calling test, and mRecord then stays as it
        // was. Release an existing record before calling this again, as the rig tracks just one.
        void* element = mPool->Allocate();
        ASSERT_NE(element, nullptr);
        // A fill of 0 or more overwrites the whole element first, to imitate stale memory. The
        // default -1 keeps whatever the element held, which is how a record made after Release
        // meets its old contents.
        if (fill >= 0)
            std::memset(element, fill, FindModuleType(mType)->recordSize);
        mRecord = static_cast<ModuleRecord*>(element);
        CreateModule(mRecord, mType, mBlock.get(), 0, mContext.get());
        for (int k : outputs) {
            ModuleOutput* out = GetModuleOutput(mRecord, k);
            ASSERT_NE(out, nullptr);
            AcquireOutputBuffer(*static_cast<AudioOutput*>(out));
        }
    }
    // Destroys and frees the record; the next Create reuses the same element.
    void Release() {
        DestroyModule(mRecord);
        mPool->Free(mRecord);
        // Keeps the destructor from destroying the freed record a second time.
        mRecord = nullptr;
    }

    // Renders one block; `in[k]` feeds audio source k (may be null for silence).
    void RenderBlock(const float* const* in) {
        // Each source buffer is rewritten in full, with zeros where there is no input, so the
        // previous block is never heard again.
        for (std::size_t k = 0; k < mAudio.size(); ++k) {
            float* b = mAudio[k]->Buffer();
            for (int i = 0; i < kBlockSamples; ++i)
                b[i] = in != nullptr && in[k] != nullptr ? in[k][i] : 0.0f;
        }
        // Without connections the lists are passed as null; the counts, all zero then, are still
        // passed.
        const bool any = !mRecords.empty();
        RenderModuleRecord(mRecord, any ? mRecords.data() : nullptr, any ? mSources.data() : nullptr,
                           mCounts.data());
    }
    const float* Out(int k) { return OutputBuffer(GetModuleOutput(mRecord, k)); }

    // Runs whole signals (lengths rounded up to blocks); returns outputs 0 and 1.
    std::vector<std::vector<float>> Run(const std::vector<std::vector<float>>& in, std::size_t samples) {
        // An output without a buffer keeps these zeros.
        std::vector<std::vector<float>> out(2, std::vector<float>(samples, 0.0f));
        // The last block is rendered whole even when only part of it is returned, so the record's
        // state may be ahead of the output when another Run follows.
        for (std::size_t start = 0; start < samples; start += kBlockSamples) {
            std::vector<std::vector<float>> block(mAudio.size(), std::vector<float>(kBlockSamples, 0.0f));
            std::vector<const float*> ptr(mAudio.size());
            for (std::size_t k = 0; k < mAudio.size(); ++k) {
                for (int i = 0; i < kBlockSamples; ++i) {
                    const std::size_t n = start + static_cast<std::size_t>(i);
                    // A missing or short input signal is padded with silence, which lets callers
                    // pass {} for an unused input.
                    block[k][static_cast<std::size_t>(i)] = k < in.size() && n < in[k].size() ? in[k][n] : 0.0f;
                }
                ptr[k] = block[k].data();
            }
            RenderBlock(ptr.empty() ? nullptr : ptr.data());
            for (int o = 0; o < 2; ++o) {
                const float* b = Out(o);
                if (b == nullptr)
                    continue;
                for (int i = 0; i < kBlockSamples && start + static_cast<std::size_t>(i) < samples; ++i)
                    out[static_cast<std::size_t>(o)][start + static_cast<std::size_t>(i)] = b[i];
            }
        }
        return out;
    }
    void RunSilence(int blocks) {
        for (int b = 0; b < blocks; ++b)
            RenderBlock(nullptr);
    }

private:
    void AddConnection(int input, double amount, ModuleOutput* src) {
        ConnectionRecord r;
        r.descriptor = ConnectionDescriptor::Make(0, 0, 0, 0, 0, 0, input, 0);
        // 1.0 is stored as 16384, so an amount must stay below 2.0 to fit 16 bits.
        r.amount = static_cast<std::int16_t>(std::lround(amount * 16384.0));
        mRecords.push_back(r);
        mSources.push_back(src);
        // The counts divide the flat lists among the inputs: audio on 0 and control on 2 of four
        // inputs gives 1, 0, 1, 0. The index is not checked against the size.
        mCounts[static_cast<std::size_t>(input)]++;
    }

    int mType;
    // Declared ahead of the pool and the sources, so it is destroyed after them.
    std::unique_ptr<KernelContext> mContext;
    std::unique_ptr<ModuleParameterBlock> mBlock;
    std::unique_ptr<ModulePool> mPool;
    ModuleRecord* mRecord = nullptr;
    std::vector<std::unique_ptr<AudioOutput>> mAudio;
    std::vector<std::unique_ptr<ModuleOutput>> mControl;
    std::vector<ConnectionRecord> mRecords;
    std::vector<ModuleOutput*> mSources;
    std::vector<std::uint8_t> mCounts;
};

inline std::vector<float> Noise(std::size_t n, float amplitude = 0.5f, unsigned seed = 7) {
    // The fixed seed makes equal arguments give equal signals; pass another seed for a different
    // one.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> v(n);
    for (float& x : v)
        x = d(gen);
    return v;
}

inline std::vector<float> Sine(std::size_t n, double frequency, double sampleRate, float amplitude = 0.5f) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / sampleRate));
    return v;
}

inline std::vector<float> Impulse(std::size_t n, std::size_t at = 0, float value = 1.0f) {
    std::vector<float> v(n, 0.0f);
    // The position must be below n, as it is not checked.
    v[at] = value;
    return v;
}

// Amplitude of the component at `frequency` in x[from..] (single-bin DFT).
inline double Amplitude(const std::vector<float>& x, std::size_t from, double frequency, double sampleRate) {
    std::complex<double> acc = 0.0;
    // `from` must be below the signal length, or there are no samples to average. The factor 2/n
    // returns a sine's peak, so a 0.5 sine reads about 0.5 over many periods.
    const std::size_t n = x.size() - from;
    for (std::size_t i = from; i < x.size(); ++i)
        acc += static_cast<double>(x[i]) *
               std::exp(std::complex<double>(0.0, -2.0 * M_PI * frequency * static_cast<double>(i) / sampleRate));
    return 2.0 * std::abs(acc) / static_cast<double>(n);
}

inline double Energy(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double e = 0.0;
    // The range is half open and clipped to the signal. Squares are summed in double, where even
    // the smallest float does not vanish, so a result of exactly 0 means that each sample was 0.
    for (std::size_t i = from; i < to && i < x.size(); ++i)
        e += static_cast<double>(x[i]) * x[i];
    return e;
}

// First index at or after `from` whose magnitude exceeds `threshold`, or -1.
inline long FirstAbove(const std::vector<float>& x, std::size_t from, float threshold = 0.0f) {
    // The comparison is strict, so the default threshold finds the first sample that is not zero.
    for (std::size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold)
            return static_cast<long>(i);
    return -1;
}

// Parameter word of a 0..1 value as the host side writes it.
inline std::int16_t W(double v) { return static_cast<std::int16_t>(v * 16384.0); }

} // namespace fx9
