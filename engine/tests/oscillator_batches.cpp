// Oscillator voices rendered together (RenderOscillators: shared set-up, saws, pulses,
// sines, sync streams, triangle ramps and stages and post filters in lanes) against the
// same voices rendered one by one.
#include "modulerig.h"

#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/modules/oscillatormodule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

using namespace halcyonx;
using moduletest::Harness;
using moduletest::VoicesInputs;

namespace {

// Oscillator words of the given range and sync (output 0 saw).
std::vector<int> Params(int range, int sync) { return moduletest::OscParams(kRoleSaw, range, sync); }

// The roles of outputs 0 and 1 (kRoleNone: output 1 has none and no buffer).
struct Roles {
    int first = kRoleSaw;
    int second = kRoleNone;
};

struct BatchCase {
    const char* name;
    bool audioPitch;      // an audio source on the pitch input: the per-sample path
    int audioAmount;      // its amount (0: the cross-modulation link of the programs)
};

// One voice twice: `single` renders alone, `batched` with the other voices.
struct VoicePair {
    std::unique_ptr<Harness> single, batched;
    ModuleOutput* key[2] = {};
    ModuleOutput* lfo[2] = {};
    ModuleOutput* width[2] = {};
    float* pitchAudio[2] = {};
    float* inputB[2] = {};
};

class Batch {
public:
    Batch(const BatchCase& c, int voices, float sr, Roles roles = {}) : mCase(c) {
        for (int v = 0; v < voices; ++v) {
            VoicePair p;
            // Ranges differ between voices (the saws wrap at different samples), so does the voice number.
            auto params = moduletest::OscParams(roles.first, v % 3, 0);
            params[13] = roles.second;
            for (int k = 0; k < 2; ++k) {
                auto h = std::make_unique<Harness>(3, params, sr, v);
                h->Connect(0);
                if (roles.second != kRoleNone)
                    h->Connect(1);
                h->Connect(4);
                p.key[k] = h->AddControl(0, 0.0f, 16384, 0x31);
                p.lfo[k] = h->AddControl(0, 0.0f, 0, 0x72);   // zero amount, a curve that is not zero there
                if (c.audioPitch)
                    p.pitchAudio[k] = h->AddAudio(0, c.audioAmount, 0x31);
                p.width[k] = h->AddControl(2, 0.0f, 12288);
                p.inputB[k] = h->AddAudio(5, -24576);
                (k == 0 ? p.single : p.batched) = std::move(h);
            }
            // The same start phases (they come from the clock at creation).
            auto& a = p.single->As<OscillatorRecord>();
            auto& b = p.batched->As<OscillatorRecord>();
            b.sawPhase = a.sawPhase;
            b.syncPhase = a.syncPhase;
            mVoices.push_back(std::move(p));
        }
    }

    // Block b's source values, different per voice.
    void Feed(int block) {
        for (std::size_t v = 0; v < mVoices.size(); ++v) {
            VoicePair& p = mVoices[v];
            const float t = static_cast<float>(block) + 0.37f * static_cast<float>(v);
            for (int k = 0; k < 2; ++k) {
                p.key[k]->value = (static_cast<float>(v * 5) - 20.0f) / 48.0f + (block >= 30 ? 0.01f * std::sin(t) : 0.0f);
                p.lfo[k]->value = std::sin(0.3f * t);
                p.width[k]->value = 0.5f + 0.4f * std::sin(0.1f * t);
                for (int i = 0; i < 32; ++i) {
                    const float s = static_cast<float>(block * 32 + i) * 0.01f + static_cast<float>(v);
                    p.inputB[k][i] = 0.001f * std::sin(s);
                    if (p.pitchAudio[k] != nullptr)
                        p.pitchAudio[k][i] = std::sin(3.0f * s);
                }
                // Non-finite samples on the pitch source now and then (zero amount: NaN pitch).
                if (p.pitchAudio[k] != nullptr && block % 17 == 5 && v % 2 == 1)
                    p.pitchAudio[k][block % 32] = block % 2 == 0 ? std::numeric_limits<float>::infinity()
                                                                 : std::numeric_limits<float>::quiet_NaN();
            }
        }
    }

    // The shared connection list changes (amount and shape of the key, the width's amount).
    void EditConnections(int amount, int shape, int widthAmount) {
        for (VoicePair& p : mVoices)
            for (Harness* h : {p.single.get(), p.batched.get()}) {
                h->groups[0][0].rec.amount = static_cast<std::int16_t>(amount);
                h->groups[0][0].rec.shape = static_cast<std::uint16_t>(shape);
                h->groups[2][0].rec.amount = static_cast<std::int16_t>(widthAmount);
            }
    }

    void Render() {
        for (VoicePair& p : mVoices)
            p.single->Render();
        std::vector<Harness*> batched;
        for (VoicePair& p : mVoices)
            batched.push_back(p.batched.get());
        VoicesInputs in(batched);
        RenderOscillators(in.voices.data(), in.sources.data(), static_cast<int>(in.voices.size()), in.records.data(),
                          in.counts);
    }

    // Where the two renders of a voice first differ in outputs 0 and 4 (-1: nowhere).
    int FirstDifference(int& voice, int& output) const {
        for (std::size_t v = 0; v < mVoices.size(); ++v)
            for (int o : {0, 4}) {
                const float* a = mVoices[v].single->Audio(o).Buffer();
                const float* b = mVoices[v].batched->Audio(o).Buffer();
                if (std::memcmp(a, b, 32 * sizeof(float)) != 0) {
                    voice = static_cast<int>(v);
                    output = o;
                    for (int i = 0; i < 32; ++i)
                        if (std::memcmp(a + i, b + i, sizeof(float)) != 0)
                            return i;
                }
            }
        return -1;
    }

    // The largest difference between the two renders of a voice over outputs 0, 1 and 4.
    float LargestDifference() {
        float worst = 0.0f;
        for (VoicePair& p : mVoices)
            for (int o : {0, 1, 4}) {
                const float* a = p.single->Audio(o).Buffer();
                const float* b = p.batched->Audio(o).Buffer();
                if (a == nullptr || b == nullptr)
                    continue;
                for (int i = 0; i < 32; ++i) {
                    const float d = std::fabs(a[i] - b[i]);
                    worst = d == d ? std::max(worst, d) : std::numeric_limits<float>::infinity();
                }
            }
        return worst;
    }

    float Energy() const {
        float e = 0.0f;
        for (const VoicePair& p : mVoices)
            for (int i = 0; i < 32; ++i)
                e += p.batched->Audio(0).Buffer()[i] * p.batched->Audio(0).Buffer()[i];
        return e;
    }

private:
    BatchCase mCase;
    std::vector<VoicePair> mVoices;
};

const BatchCase kCases[] = {
    {"block pitch", false, 0},
    {"per-sample pitch, zero amount", true, 0},
    {"per-sample pitch, audio-rate modulation", true, 300},
};

} // namespace

// Every lane group size at both widths; the connection list is edited mid-run (the kept
// connection factors must follow) and the pitch source carries non-finite samples. At
// 192 kHz the new per-sample saws hold silent at their start for several blocks.
TEST(OscillatorBatches, VoicesTogetherRenderAsVoicesAlone) {
    const bool saved = VoiceLanesUseAvx();
    for (const bool avx : {false, true}) {
        if (avx && !ProcessorHasAvx())
            continue;
        SetVoiceLanesAvx(avx);
        for (const float sr : {48000.0f, 192000.0f})
            for (const BatchCase& c : kCases)
                for (int voices : {1, 2, 3, 4, 5, 7, 8, 9, 12, 16, 19}) {
                    Batch batch(c, voices, sr);
                    float energy = 0.0f;
                    for (int b = 0; b < 80; ++b) {
                        if (b == 40)
                            batch.EditConnections(12000, 0x21, 16384);
                        if (b == 60)
                            batch.EditConnections(16384, 0x31, 8000);
                        batch.Feed(b);
                        batch.Render();
                        int voice = -1, output = -1;
                        const int at = batch.FirstDifference(voice, output);
                        ASSERT_EQ(at, -1) << c.name << ", " << voices << " voices, " << (avx ? "AVX" : "SSE2")
                                          << ", " << sr << " Hz, block " << b << ", voice " << voice << ", output "
                                          << output;
                        energy += batch.Energy();
                    }
                    EXPECT_GT(energy, 1.0f) << c.name << ", " << voices << " voices, " << sr << " Hz";
                }
    }
    SetVoiceLanesAvx(saved);
}

// Triangles, rectangles and sines rendered together (their generators and the triangle's
// output stage in lanes) against the same voices one by one, at several rates; each voice
// plays another pitch and the pulse width sweeps. The largest difference is printed in dBFS
// (none: -inf).
TEST(OscillatorBatches, TrianglesRectanglesAndSinesTogetherRenderAsAlone) {
    const bool saved = VoiceLanesUseAvx();
    const Roles kRoles[] = {{kRoleTriangle, kRoleNone}, {kRolePulse, kRoleNone}, {kRoleSine, kRoleNone},
                            {kRolePulse, kRoleTriangle}, {kRoleTriangle, kRoleSine}};
    float worst = 0.0f;
    for (const bool avx : {false, true}) {
        if (avx && !ProcessorHasAvx())
            continue;
        SetVoiceLanesAvx(avx);
        for (const float sr : {44100.0f, 48000.0f, 96000.0f, 192000.0f})
            for (const BatchCase& c : kCases)
                for (const Roles& roles : kRoles)
                    for (int voices : {1, 3, 4, 6, 9, 16, 19}) {
                        Batch batch(c, voices, sr, roles);
                        float energy = 0.0f, difference = 0.0f;
                        for (int b = 0; b < 60; ++b) {
                            if (b == 30)
                                batch.EditConnections(12000, 0x21, 16384);
                            batch.Feed(b);
                            batch.Render();
                            difference = std::max(difference, batch.LargestDifference());
                            energy += batch.Energy();
                        }
                        worst = std::max(worst, difference);
                        EXPECT_EQ(difference, 0.0f) << c.name << ", roles " << roles.first << "/" << roles.second
                                                    << ", " << voices << " voices, " << (avx ? "AVX" : "SSE2")
                                                    << ", " << sr << " Hz";
                        EXPECT_GT(energy, 0.01f) << c.name << ", roles " << roles.first << "/" << roles.second
                                                 << ", " << voices << " voices, " << sr << " Hz";
                    }
    }
    SetVoiceLanesAvx(saved);
    std::printf("largest difference of the voices rendered together: %.1f dBFS\n",
                20.0 * std::log10(static_cast<double>(worst)));
}

// A zero-amount audio source on the pitch input modulates nothing while its samples are
// finite; a non-finite sample still reaches the pitch sum (as NaN, i.e. 0 semitones there).
TEST(OscillatorBatches, ZeroAmountPitchSourceWithNonFiniteSamples) {
    for (const float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        std::unique_ptr<Harness> h[2];
        float* pitch[2];
        for (int k = 0; k < 2; ++k) {
            h[k] = std::make_unique<Harness>(3, Params(0, 0), 48000.0f);
            h[k]->Connect(0);
            h[k]->AddControl(0, 12.0f / 48.0f, 16384, 0x31);
            pitch[k] = h[k]->AddAudio(0, 0, 0x31);
        }
        h[1]->As<OscillatorRecord>().sawPhase = h[0]->As<OscillatorRecord>().sawPhase;
        bool differed = false;
        for (int b = 0; b < 8; ++b) {
            for (int k = 0; k < 2; ++k)
                for (int i = 0; i < 32; ++i)
                    pitch[k][i] = 0.25f * static_cast<float>(i % 5);
            if (b == 3)
                pitch[1][7] = bad;
            h[0]->Render();
            h[1]->Render();
            const bool same = std::memcmp(h[0]->Audio(0).Buffer(), h[1]->Audio(0).Buffer(), 32 * sizeof(float)) == 0;
            // The ring delays the saw by one block, but the band-limited step of an edge
            // reaches back into the half being read: block 3 may already differ.
            if (b <= 2) {
                EXPECT_TRUE(same) << b;
            }
            differed = differed || !same;
        }
        EXPECT_TRUE(differed) << bad;
    }
}

// The mixer keeps its gains between blocks: a level set between two blocks is heard in the
// next one, for every input and back again.
TEST(OscillatorMixer, LevelSetBetweenBlocksIsHeardInTheNext) {
    std::vector<int> p(12, 0);
    for (int k = 0; k < 5; ++k)
        p[7 + k] = 8192;   // 0.5: gain 0.95
    Harness h(9, p, 48000.0f, 0, 9);
    float* out = h.Connect(0);
    float* in[5];
    for (int k = 0; k < 5; ++k) {
        in[k] = h.AddAudio(k, 16384);
        for (int i = 0; i < 32; ++i)
            in[k][i] = k == 0 ? 1.0f : 0.0f;
    }
    struct Step {
        int input, value;
        float expected;   // output with input `input` alone at 1.0
    };
    const Step steps[] = {
        {0, 8192, 0.95f}, {0, 16384, 10.0f}, {0, 0, 0.0001f}, {0, 8192, 0.95f}, {3, 16384, 10.0f}, {4, 4096, 0.475f},
    };
    for (const Step& s : steps) {
        for (int k = 0; k < 5; ++k)
            for (int i = 0; i < 32; ++i)
                in[k][i] = k == s.input ? 1.0f : 0.0f;
        ASSERT_TRUE(h.Set(7 + s.input, s.value));
        h.Render();
        for (int i = 0; i < 32; ++i)
            ASSERT_NEAR(out[i], s.expected, 1e-5f) << "input " << s.input << " level " << s.value;
    }
}
