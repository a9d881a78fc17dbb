#include "engine/src/modules/reverbmodule.h"
#include "effectrig.h"

#include <gtest/gtest.h>

namespace {

using namespace fx9;

struct Reverb {
    EffectRig rig;
    explicit Reverb(double sr = 44100.0, double size = 0.8) : rig(29, 10, sr) {
        std::vector<std::int16_t> w(17, 0);
        w[7] = W(size);
        w[9] = W(1.0);
        w[12] = 0;        // 1 ms
        w[13] = W(1.0);
        w[15] = W(0.75);
        rig.Load(w);
        rig.AddAudioInput(0, 1.0);
        rig.AddAudioInput(1, 1.0);
    }
    ReverbRecord& R() { return rig.Record<ReverbRecord>(); }
};

TEST(Reverb, BypassAndStereoBehaviour) {
    const auto a = Noise(640, 0.5f, 5), b = Noise(640, 0.5f, 6);
    Reverb by;
    by.rig.Set(16, 1);
    by.rig.Create();
    auto out = by.rig.Run({a, b}, a.size());
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(out[1], b);

    // Stereo off: both outputs carry the same sum; stereo on: they differ.
    const auto in = Noise(32 * 300, 0.5f, 8);
    Reverb mono;
    mono.rig.Set(14, 0);
    mono.rig.Create();
    out = mono.rig.Run({in, in}, in.size());
    EXPECT_EQ(out[0], out[1]);
    Reverb stereo;
    stereo.rig.Create();
    out = stereo.rig.Run({in, in}, in.size());
    EXPECT_NE(out[0], out[1]);

    // A left impulse reaches the left output through lines 0-3 first; the right side
    // hears it only through the feedback mix, later.
    Reverb left;
    left.rig.Create();
    left.rig.RunSilence(1500);   // the wet share has glided in
    out = left.rig.Run({Impulse(20000), {}}, 20000);
    const long firstLeft = FirstAbove(out[0], 1, 1e-6f);
    const long firstRight = FirstAbove(out[1], 1, 1e-6f);
    ASSERT_GT(firstLeft, 0);
    ASSERT_GT(firstRight, 0);
    EXPECT_GE(firstLeft, 44 + 2473);
    EXPECT_LT(firstLeft, 44 + 2473 + 80);
    EXPECT_GT(firstRight, firstLeft + 1900);
}

TEST(Reverb, DecayFollowsTheSize) {
    std::vector<double> late;
    for (double size : {0.0, 0.5, 1.0}) {
        Reverb r(44100.0, 0.0);
        r.rig.SetV(7, size);   // 0.95 x
        r.rig.Create();
        r.rig.RunSilence(1500);
        const auto out = r.rig.Run({Impulse(88200), Impulse(88200)}, 88200);
        const double early = Energy(out[0], 0, 10000);
        const double e1 = Energy(out[0], 20000, 40000);
        const double e2 = Energy(out[0], 40000, 60000);
        EXPECT_GT(early, 1e-3) << size;
        if (size == 0.0) {
            // Only the modulated taps of the input: nothing after the longest line.
            EXPECT_LT(Energy(out[0], 6000, 88200), 1e-20);
        } else {
            EXPECT_GT(e1, e2) << size;
            EXPECT_GT(e2, 0.0) << size;
        }
        late.push_back(e1);
    }
    EXPECT_GT(late[2], late[1] * 10.0);
}

TEST(Reverb, DefinedRandomStartAndForgottenLines) {
    const auto in = Noise(32 * 2000, 0.5f, 11);
    Reverb clean, stale;
    clean.rig.Create({0, 1}, 0);
    stale.rig.Create({0, 1}, 0x77);
    EXPECT_EQ(stale.R().random, kReverbRandomSeed);
    EXPECT_NE(stale.R().lines[3].samples[100], 0.0);   // untouched memory
    // Silence over stale memory stays silent.
    auto out = stale.rig.Run({}, 32 * 400);
    EXPECT_EQ(Energy(out[0], 0, out[0].size()) + Energy(out[1], 0, out[1].size()), 0.0);
    // Same input, same output, whatever the memory held before.
    stale.rig.Release();
    stale.rig.Create();
    const auto x = clean.rig.Run({in, in}, in.size());
    const auto y = stale.rig.Run({in, in}, in.size());
    EXPECT_EQ(x, y);
    // Every line drew a target at the first sample.
    EXPECT_NE(clean.R().target[0], 0.3213210105895996);
}

TEST(Reverb, HighPassAndPreDelayFollowTheSampleRate) {
    for (double f : {60.0, 200.0, 400.0}) {
        const ReverbHighPass hp = ReverbHighPassCoefficients(f, 44100.0);
        const double K = std::tan(f * M_PI / 44100.0);
        const double n = 1.0 / (1.0 + std::sqrt(2.0) * K + K * K);
        EXPECT_EQ(hp.b0, n);
        EXPECT_EQ(hp.a1, 2.0 * (K * K - 1.0) * n);
        for (double sr : {48000.0, 96000.0}) {
            const ReverbHighPass h = ReverbHighPassCoefficients(f, sr);
            const std::complex<double> z1 = std::exp(std::complex<double>(0.0, -2.0 * M_PI * f / sr));
            const std::complex<double> H =
                (h.b0 + h.b1 * z1 + h.b0 * z1 * z1) / (1.0 + h.a1 * z1 + h.a2 * z1 * z1);
            EXPECT_NEAR(std::abs(H), std::sqrt(0.5), 1e-6) << sr;   // -3 dB at the corner
        }
    }

    // 200 ms of pre-delay at 48 kHz: 9600 samples before the shortest line, which
    // is 1933 samples at 44.1 kHz and as long in time at 48 kHz (2104 samples).
    Reverb r(48000.0, 0.0);
    r.rig.Set(12, W(1.0));
    r.rig.Create();
    EXPECT_FLOAT_EQ(r.R().smoothedPreDelay, 9600.0f);
    r.rig.RunSilence(1500);
    const auto out = r.rig.Run({Impulse(14000), Impulse(14000)}, 14000);
    const long first = FirstAbove(out[1], 1, 1e-6f);
    EXPECT_GE(first, 9600 + 2104);
    EXPECT_LT(first, 9600 + 2104 + 87);
}

} // namespace
