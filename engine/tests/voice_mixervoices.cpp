// Oscillator mixer voices of one slot rendered in one call against the same voices rendered
// one by one: parameter blocks that differ between voices, inputs without a buffer or an
// amount, a voice that reads its own output, an output without a buffer, no connections,
// output and source buffers moved between blocks.
#include "modulerig.h"

#include "engine/src/kernel/dspfunctions.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace halcyonx;
using moduletest::Harness;
using moduletest::VoicesInputs;

namespace {

// Mixer words with the given five levels (parameters 7-11).
std::vector<int> Levels(int a, int b, int c, int d, int e) {
    std::vector<int> p(12, 0);
    const int levels[5] = {a, b, c, d, e};
    for (int k = 0; k < 5; ++k)
        p[7 + k] = levels[k];
    return p;
}

AudioOutput* LastSource(Harness& h, int group) { return static_cast<AudioOutput*>(h.groups[group].back().src); }

// Gives `out` a buffer at another index (the freed one goes to a holder); returns the old one.
float* MoveBuffer(AudioOutput& out, std::vector<std::unique_ptr<AudioOutput>>& holders) {
    float* old = out.Buffer();
    auto holder = std::make_unique<AudioOutput>();
    holder->word = kOutputAudio | (kNoBuffer << 12);
    holder->pool = out.pool;
    const std::uint32_t before = out.BufferIndex();
    ReleaseOutputBuffer(out);
    AcquireOutputBuffer(*holder);
    AcquireOutputBuffer(out);
    out.word = (out.word & ~0xFu) | kOutputAudio;   // the release left the kind bits cleared
    EXPECT_NE(out.BufferIndex(), before);
    holders.push_back(std::move(holder));
    return old;
}

// Amounts of inputs 0-4 (input 2 has no connection; input 4's amount is 0 in every voice).
constexpr int kAmounts[5] = {16384, -9000, 0, 5000, 0};

struct Voice {
    std::unique_ptr<Harness> single, batched;
    AudioOutput* in[2][5] = {};   // the audio sources of each side's inputs
    bool own = false;      // input 1 reads the mixer's own output
    bool buffer = true;    // the output has a buffer
};

class Voices {
public:
    // blocks: parameter blocks the voices take in turn (voice v: block (v / 2) % blocks).
    Voices(int count, int blocks, bool connected) : mConnected(connected) {
        const std::vector<int> levels[3] = {Levels(16384, 8192, 4096, 12000, 300), Levels(3000, 16384, 0, 700, 9000),
                                            Levels(0, 1, 16383, 16384, 8192)};
        for (int s = 0; s < blocks; ++s)
            mShared.push_back(std::make_unique<Harness>(9, levels[s]));
        for (int v = 0; v < count; ++v) {
            Voice voice;
            voice.own = v % 7 == 4;
            voice.buffer = v % 11 != 6;
            const int s = (v / 2) % blocks;
            for (int k = 0; k < 2; ++k) {
                auto h = std::make_unique<Harness>(9, levels[s], 48000.0f, v);
                if (voice.buffer)
                    h->Connect(0);
                if (connected) {
                    h->AddAudio(0, kAmounts[0]);
                    voice.in[k][0] = LastSource(*h, 0);
                    if (voice.own)
                        h->AddSource(1, &h->Audio(0), kAmounts[1]);
                    else
                    {
                        h->AddAudio(1, kAmounts[1]);
                        voice.in[k][1] = LastSource(*h, 1);
                    }
                    // Voice 1's input 3 is a control output: no samples to add.
                    if (v == 1)
                        h->AddControl(3, 0.5f, kAmounts[3]);
                    else
                    {
                        h->AddAudio(3, kAmounts[3]);
                        voice.in[k][3] = LastSource(*h, 3);
                    }
                    h->AddAudio(4, kAmounts[4]);
                    voice.in[k][4] = LastSource(*h, 4);
                }
                (k == 0 ? voice.single : voice.batched) = std::move(h);
            }
            // The batched voices share their slot's blocks.
            voice.batched->record->block = &mShared[static_cast<std::size_t>(s)]->block;
            mVoices.push_back(std::move(voice));
        }
    }

    void Feed(int block) {
        for (std::size_t v = 0; v < mVoices.size(); ++v)
            for (int k = 0; k < 2; ++k) {
                for (int input = 0; input < 5; ++input) {
                    float* in = mVoices[v].in[k][input] != nullptr ? mVoices[v].in[k][input]->Buffer() : nullptr;
                    if (in == nullptr)
                        continue;
                    for (int i = 0; i < 32; ++i) {
                        const float t = static_cast<float>(block * 32 + i) + 0.37f * static_cast<float>(v);
                        // Magnitudes far apart: another order of the additions rounds differently.
                        in[i] = input == 0 ? 1.0e6f + 0.37f * t : std::sin(0.01f * t * static_cast<float>(input + 1));
                    }
                }
                // Something to be overwritten or cleared.
                if (float* out = mVoices[v].batched->Audio(0).Buffer(); out != nullptr && block == 0)
                    for (int i = 0; i < 32; ++i)
                        out[i] = mVoices[v].single->Audio(0).Buffer()[i] = 7.0f + static_cast<float>(i);
            }
    }

    // A level of the shared first block changes (as a parameter set does), in both renders.
    void SetLevel(int input, int value) {
        mShared[0]->Set(7 + input, value);
        for (std::size_t v = 0; v < mVoices.size(); ++v)
            if ((v / 2) % mShared.size() == 0)
                mVoices[v].single->Set(7 + input, value);
    }

    // Every output with a buffer of one side (the voices alone or the voices in one call) is
    // given a buffer at another index; the old ones are filled with a mark that must stay.
    void MoveOutputs(bool batched) {
        mOld.clear();
        for (Voice& voice : mVoices) {
            Harness& h = batched ? *voice.batched : *voice.single;
            if (h.Audio(0).Buffer() == nullptr)
                continue;
            float* old = MoveBuffer(h.Audio(0), mHolders);
            for (int i = 0; i < 32; ++i)
                old[i] = 123.0f;
            mOld.push_back(old);
        }
    }

    // The same for the audio sources of one side; their old buffers hold other samples.
    void MoveSources(bool batched) {
        for (Voice& voice : mVoices)
            for (AudioOutput* src : voice.in[batched ? 1 : 0])
                if (src != nullptr) {
                    float* old = MoveBuffer(*src, mHolders);
                    for (int i = 0; i < 32; ++i)
                        old[i] = -5.0e5f;
                }
    }

    // Whether a buffer given up by MoveOutputs was written.
    bool OldWritten() const {
        for (const float* old : mOld)
            for (int i = 0; i < 32; ++i)
                if (old[i] != 123.0f)
                    return true;
        return false;
    }

    void Render(ModuleRenderVoicesFunction renderVoices) {
        for (Voice& voice : mVoices)
            voice.single->Render();
        std::vector<Harness*> batched;
        for (Voice& voice : mVoices)
            batched.push_back(voice.batched.get());
        VoicesInputs in(batched);
        if (!mConnected)
            std::fill(in.sources.begin(), in.sources.end(), nullptr);
        renderVoices(in.voices.data(), in.sources.data(), static_cast<int>(in.voices.size()),
                     mConnected ? in.records.data() : nullptr, mConnected ? in.counts : nullptr);
    }

    // The first voice and sample where the two renders differ (-1: none).
    int FirstDifference(int& sample) const {
        for (std::size_t v = 0; v < mVoices.size(); ++v) {
            const float* a = mVoices[v].single->Audio(0).Buffer();
            const float* b = mVoices[v].batched->Audio(0).Buffer();
            if ((a == nullptr) != (b == nullptr))
                return static_cast<int>(v);
            for (int i = 0; a != nullptr && i < 32; ++i)
                if (std::memcmp(a + i, b + i, sizeof(float)) != 0) {
                    sample = i;
                    return static_cast<int>(v);
                }
        }
        return -1;
    }

private:
    bool mConnected;
    std::vector<std::unique_ptr<Harness>> mShared;
    std::vector<Voice> mVoices;
    std::vector<float*> mOld;
    std::vector<std::unique_ptr<AudioOutput>> mHolders;
};

} // namespace

TEST(OscillatorMixerVoices, VoicesInOneCallRenderAsVoicesAlone) {
    const ModuleTypeOps* ops = FindModuleType(9);
    ASSERT_NE(ops, nullptr);
    ASSERT_NE(ops->renderVoices, nullptr);
    const bool saved = VoiceLanesUseAvx();
    for (const bool avx : {false, true}) {
        if (avx && !ProcessorHasAvx())
            continue;
        SetVoiceLanesAvx(avx);
        for (const bool connected : {true, false})
            for (int blocks : {1, 3})
                for (int count : {1, 2, 3, 8, 13, 32}) {
                    Voices voices(count, blocks, connected);
                    for (int b = 0; b < 6; ++b) {
                        if (b == 3)
                            voices.SetLevel(1, 2000);
                        if (b == 4)
                            voices.SetLevel(0, 0);
                        // The kernel moves output buffers between blocks: once in one call, once alone.
                        if (b == 2 || b == 5)
                            voices.MoveOutputs(b == 2);
                        if (b == 1 || b == 3)
                            voices.MoveSources(b == 1);
                        voices.Feed(b);
                        voices.Render(ops->renderVoices);
                        ASSERT_FALSE(voices.OldWritten()) << count << " voices, block " << b;
                        int sample = -1;
                        const int v = voices.FirstDifference(sample);
                        ASSERT_EQ(v, -1) << count << " voices, " << blocks << " blocks, "
                                         << (connected ? "connected" : "no connections") << ", "
                                         << (avx ? "AVX" : "SSE2") << ", block " << b << ", sample " << sample;
                    }
                }
    }
    SetVoiceLanesAvx(saved);
}
