// Oscillator mixer, noise source and voice output amplifier.
#include "modulerig.h"

#include "engine/src/kernel/denormalguard.h"
#include "engine/src/modules/noisemodule.h"
#include "engine/src/modules/voiceoutputmodule.h"

#include <cstring>
#include <xmmintrin.h>

using namespace halcyonx;
using moduletest::Harness;

TEST(OscillatorMixerLevels, LevelCurveAmountsAndEmptyInputs) {
    std::vector<int> p(12, 0);
    p[7] = 8192;    // 0.5 maps to 0.95
    p[8] = 16384;   // 1.0 maps to 10
    Harness h(9, p, 48000.0f, 0, 9);
    float* out = h.Connect(0);
    h.Render();
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(out[i], 0.0f);   // no connections: zeros
    float* a = h.AddAudio(0, 16384);
    float* b = h.AddAudio(1, 8192);
    float* c = h.AddAudio(2, 0);   // amount 0: skipped
    for (int i = 0; i < 32; ++i) {
        a[i] = 1.0f;
        b[i] = 0.1f;
        c[i] = 100.0f;
    }
    h.Render();
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR(out[i], 0.95f + 0.5f * 10.0f * 0.1f, 1e-6f);
    float d = 0.0f;
    int kind = -1;
    ASSERT_TRUE(h.Set(7, 8192, &d, &kind));
    EXPECT_FLOAT_EQ(d, -12.0f);
    EXPECT_EQ(kind, 11);
    ASSERT_TRUE(h.Set(9, 16384, &d, &kind));
    EXPECT_EQ(kind, 0);
}

namespace {

std::vector<int> NoiseParams(std::vector<int> modes, int format = 8) {
    std::vector<int> p(17, 0);
    p[3] = format;
    for (int k = 0; k < 5; ++k) {
        p[7 + k] = 16384;
        p[12 + k] = k < static_cast<int>(modes.size()) ? modes[static_cast<std::size_t>(k)] : -1;
    }
    return p;
}

} // namespace

TEST(Noise, WhiteNoiseFollowsTheCongruentialSequence) {
    Harness h(44, NoiseParams({2}), 48000.0f, 0, 26);
    float* out = h.Connect(0);
    std::uint32_t state = 0;
    float lo = 2.0f, hi = 0.0f;
    for (int b = 0; b < 2000; ++b) {
        h.Render();
        for (int i = 0; i < 32; ++i) {
            state = state * 296314169u + 970633518u;
            if (b == 0 && i == 0) {
                EXPECT_EQ(state, 970633518u);
            }
            const float expected = static_cast<float>(static_cast<double>(state) / 4294967296.0 + 0.5);
            // Bit for bit: the conversion is exact up to the one rounding to float.
            ASSERT_EQ(out[i], std::min(expected, 1.4999999f)) << "block " << b << " sample " << i;
            lo = std::min(lo, out[i]);
            hi = std::max(hi, out[i]);
        }
    }
    EXPECT_GE(lo, 0.5f);
    EXPECT_LT(hi, 1.5f);
}

// A block rendered for its first sample only leaves the source where a full
// render leaves it: the next full blocks match sample for sample, through the
// loops' wrap points and with outputs sharing a table.
TEST(Noise, FirstSampleRenderKeepsTheFullRendersSequence) {
    const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {3}, {0, 3, 2, 0, 1}};
    auto bits = [](float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (const auto& modes : cases) {
        SCOPED_TRACE(::testing::Message() << "modes of " << modes.size() << " outputs, first " << modes[0]);
        Harness full(44, NoiseParams(modes), 48000.0f, 0, 26);
        Harness part(44, NoiseParams(modes), 48000.0f, 0, 26);
        float* a[5] = {};
        float* b[5] = {};
        for (std::size_t k = 0; k < modes.size(); ++k) {
            a[k] = full.Connect(static_cast<int>(k));
            b[k] = part.Connect(static_cast<int>(k));
        }
        for (int block = 0; block < 3000; ++block) {
            full.Render();
            const bool firstOnly = block % 7 < 4;
            if (firstOnly)
                NoiseRenderFirstSample(part.record);
            else
                part.Render();
            for (std::size_t k = 0; k < modes.size(); ++k)
                for (int i = 0; i < (firstOnly ? 1 : 32); ++i)
                    ASSERT_EQ(bits(a[k][i]), bits(b[k][i])) << "block " << block << " output " << k << " sample " << i;
        }
    }
}

TEST(Noise, TablesLoopsAndSharedPositions) {
    // Tables: deterministic, peak about 0.71, the stated lengths; family 1, made once a rate
    // that plays it is set, holds family 0's samples at every fourth place.
    PrepareModuleTypesForRate(96000.0f);
    for (int which : {0, 1, 2}) {
        const float* t = NoiseTable(0, which);
        const float* fine = NoiseTable(1, which);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(fine, nullptr);
        ASSERT_EQ(NoiseTableLength(1, which), kNoiseRateFactor * NoiseTableLength(0, which));
        float peak = 0.0f;
        for (int i = 0; i < NoiseTableLength(0, which); ++i) {
            peak = std::max(peak, std::fabs(t[i]));
            ASSERT_EQ(fine[kNoiseRateFactor * i], t[i]) << which << ", " << i;
        }
        EXPECT_NEAR(peak, 0.71f, 1e-4f);
    }
    EXPECT_EQ(NoiseTableLength(0, 0), 88100);
    EXPECT_EQ(NoiseTableLength(0, 2), 15938);

    // Modes 0 and 1 at 44.1 and 48 kHz play the table, the white one scaled by
    // sqrt(sr / 44100) (the same power per hertz at every rate), the pink one not. At 88.2,
    // 96, 176.4 and 192 kHz a loop lasts as long as at 44.1 or 48 kHz, and every second or
    // fourth sample is the lower rate's.
    struct Rate {
        float sr, base;
    };
    for (const Rate rate : {Rate{44100.0f, 44100.0f}, Rate{48000.0f, 48000.0f}, Rate{88200.0f, 44100.0f},
                            Rate{96000.0f, 48000.0f}, Rate{176400.0f, 44100.0f}, Rate{192000.0f, 48000.0f}})
        for (int mode : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << rate.sr << " Hz, mode " << mode);
            Harness h(44, NoiseParams({mode}), rate.sr, 0, 26);
            float* out = h.Connect(0);
            const auto times = static_cast<long>(rate.sr / rate.base);
            const long loop = 88100 * times;
            const float* table = NoiseTable(0, mode);
            const float scale = mode == 0 ? std::sqrt(rate.base / 44100.0f) : 1.0f;
            std::vector<float> played;
            while (static_cast<long>(played.size()) < loop + 200) {
                h.Render();
                played.insert(played.end(), out, out + 32);
            }
            for (long n = 0; n < static_cast<long>(played.size()); ++n) {
                if (n % times == 0) {
                    ASSERT_EQ(played[static_cast<std::size_t>(n)], scale * table[n / times % 88100]) << n;
                }
                if (n >= loop) {
                    ASSERT_EQ(played[static_cast<std::size_t>(n)], played[static_cast<std::size_t>(n - loop)]) << n;
                }
            }
        }
    // Two outputs in mode 1 read consecutive stretches; mode 5 writes nothing.
    Harness h(44, NoiseParams({1, 1, 5}), 48000.0f, 0, 26);
    float* o0 = h.Connect(0);
    float* o1 = h.Connect(1);
    float* o2 = h.Connect(2);
    o2[3] = 9.0f;
    h.Render();
    const float* B = NoiseTable(0, 1);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(o0[i], B[i]);
        EXPECT_EQ(o1[i], B[32 + i]);
    }
    EXPECT_EQ(o2[3], 9.0f);
    // Mode 3: the short (white) loop plus a dither of 5e-6 .. 1.5e-5.
    Harness c(44, NoiseParams({3}), 48000.0f, 0, 26);
    float* oc = c.Connect(0);
    c.Render();
    for (int i = 0; i < 32; ++i) {
        const float d = oc[i] - std::sqrt(48000.0f / 44100.0f) * NoiseTable(0, 2)[i];
        EXPECT_GE(d, 4.9e-6f);
        EXPECT_LE(d, 1.51e-5f);
    }
    // A format word other than 8 chooses no table: silence.
    Harness s(44, NoiseParams({0}, 7), 48000.0f, 0, 26);
    float* os = s.Connect(0);
    s.Render();
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(os[i], 0.0f);
}

namespace {

struct VoiceOut {
    Harness h;
    float d1[32] = {}, d2[32] = {};
    float* in;
    ModuleOutput* tremolo;
    ModuleOutput* envelope;
    // The programs' layout: A from the filter, tremolo on group 2 (amount t), envelope 2 on group 4.
    VoiceOut(int level, int tremoloAmount) : h(7, Params(level), 48000.0f, 0, 8) {
        in = h.AddAudio(0);
        tremolo = h.AddControl(2, 0.0f, tremoloAmount);
        envelope = h.AddControl(4, 1.0f);
        SetVoiceOutputDestinations(h.record, d1, d2);
    }
    static std::vector<int> Params(int level) {
        std::vector<int> p(11, 0);
        p[7] = level;
        return p;
    }
};

} // namespace

TEST(VoiceOutput, GainRampLevelAndCopy) {
    VoiceOut v(12288, 0);   // level 0.75: +0 dB, gain 1
    const float level = v.h.block.As<VoiceOutputParameters>().level;
    EXPECT_NEAR(level, 1.0f, 1e-6f);
    for (int i = 0; i < 32; ++i)
        v.in[i] = 1.0f;
    v.envelope->value = 0.0f;
    v.h.Render();   // the first render only stores the gain
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(v.d1[i], 0.0f);
    v.envelope->value = 1.0f;   // the gain moves from 0 to 1: a linear ramp
    v.h.Render();
    for (int i = 0; i < 32; ++i) {
        EXPECT_NEAR(v.d1[i], 0.125f * static_cast<float>(i) / 32.0f, 1e-6f);
        EXPECT_EQ(v.d2[i], v.d1[i]);
    }
    v.h.Render();   // adds into the bus
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR(v.d1[i], 0.125f * static_cast<float>(i) / 32.0f + 0.125f, 1e-6f);
    EXPECT_EQ(v.h.Audio(0).Buffer(), nullptr);   // output 0 stays untouched

    // A tremolo amount of 1 with the source at -1: gain 1 - (1 + 1) / 2 = 0; below that it clamps.
    VoiceOut t(12288, 16384);
    t.tremolo->value = -2.0f;
    t.h.Render();
    EXPECT_EQ(t.h.As<VoiceOutputRecord>().previousGain, 0.0f);
    // A control source on the audio input skips the block (no copy to the second buffer).
    Harness bad(7, VoiceOut::Params(12288), 48000.0f, 0, 8);
    float a[32] = {}, b[32];
    for (float& x : b)
        x = 3.0f;
    bad.AddControl(0, 1.0f);
    SetVoiceOutputDestinations(bad.record, a, b);
    bad.Render();
    EXPECT_EQ(b[0], 3.0f);
}

TEST(DenormalGuard, GuardFlushesAndRestores) {
    const unsigned before = _mm_getcsr();
    _mm_setcsr(before & ~(DenormalGuard::kFlushToZero | DenormalGuard::kDenormalsAreZero));
    const unsigned caller = _mm_getcsr();
    {
        const DenormalGuard guard;
        EXPECT_EQ(_mm_getcsr() & DenormalGuard::kFlushToZero, DenormalGuard::kFlushToZero);
        EXPECT_EQ(_mm_getcsr() & DenormalGuard::kDenormalsAreZero, DenormalGuard::kDenormalsAreZero);
        volatile float tiny = 1e-38f;
        volatile float r = tiny * 0.01f;   // would be a denormal
        EXPECT_EQ(r, 0.0f);
    }
    EXPECT_EQ(_mm_getcsr(), caller);
    _mm_setcsr(before);
}
