#include "engine/src/modules/phasermodules.h"
#include "effectrig.h"

#include <gtest/gtest.h>

namespace {

using namespace fx9;

// Insert phaser: 6 inputs (0 audio, 2-5 rate, frequency, feedback, depth modulation).
struct Insert {
    EffectRig rig;
    explicit Insert(double sr = 44100.0) : rig(38, 6, sr) {
        std::vector<std::int16_t> w(20, 0);
        w[7] = 1;
        w[9] = W(0.5);
        w[10] = W(0.5);
        w[11] = W(0.5);
        w[13] = W(1.0);
        w[14] = 2;
        w[18] = W(0.75);
        rig.Load(w);
        rig.AddAudioInput(0, 1.0);
    }
    PhaserRecord& R() { return rig.Record<PhaserRecord>(); }
};

struct Stereo {
    EffectRig rig{40, 10};
    Stereo() {
        std::vector<std::int16_t> w(30, 0);
        for (int side = 0; side < 2; ++side) {
            w[static_cast<std::size_t>(9 + 5 * side)] = W(0.5);
            w[static_cast<std::size_t>(10 + 5 * side)] = W(0.5);
            w[static_cast<std::size_t>(12 + 5 * side)] = W(0.5);
            w[static_cast<std::size_t>(11 + 5 * side)] = 2;
        }
        w[25] = W(1.0);
        w[28] = W(0.75);
        rig.Load(w);
        rig.AddAudioInput(0, 1.0);
        rig.AddAudioInput(1, 1.0);
    }
};

TEST(Phaser, BypassAndStageChain) {
    Insert by;
    by.rig.Set(19, 1);
    by.rig.Set(18, W(1.0));
    by.rig.Create({0});
    const auto in = Noise(640);
    auto out = by.rig.Run({in}, in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(out[0][i], in[i]);

    // Every stage inverts a constant: tap n gives (-1)^n times the input, fully wet.
    for (int tap = 1; tap <= 6; ++tap) {
        Insert p;
        p.rig.Set(7, tap);
        p.rig.Set(10, 0);
        p.rig.Create({0});
        const std::vector<float> dc(44100, 0.01f);
        out = p.rig.Run({dc}, dc.size());
        EXPECT_NEAR(out[0].back(), tap % 2 == 1 ? -0.01f : 0.01f, 1e-4) << tap;
    }
    // A tap outside 1..6 keeps the last tap value; no input connection gives silence.
    Insert none;
    none.rig.Set(7, 9);
    none.rig.Create({0});
    out = none.rig.Run({in}, 64);
    EXPECT_EQ(out[0][63], 0.0f);
}

TEST(Phaser, CutoffLimitsAndSyncRate) {
    struct Case {
        int shape;
        float cutoff;
    };
    // The square LFO sits at +1 on phase 0, the saw at -1.
    for (const Case c : {Case{1, 16000.0f}, Case{0, 10.0f}}) {
        Insert p;
        p.rig.Set(14, c.shape);
        p.rig.Set(10, W(1.0));
        p.rig.AddControlInput(5, 5.0f);   // depth 6
        p.rig.Create({0});
        p.rig.RunSilence(1);
        EXPECT_EQ(p.R().cutoff, c.cutoff) << c.shape;
    }

    Insert s;
    s.rig.Set(17, 1);
    const auto shown = s.rig.Set(11, W(0.5));
    EXPECT_FLOAT_EQ(shown.value, 2.0f);
    EXPECT_EQ(shown.kind, 3);
    s.rig.Create({0});
    s.rig.RunSilence(200);
    EXPECT_NEAR(s.R().rate, 4.0f, 1e-4);   // two cycles per beat at 120 bpm
}

TEST(Phaser, LfoFollowsTheActualSampleRate) {
    for (float r : {0.001f, 0.5f, 3.5f, 50.0f})
        EXPECT_EQ(PhaserBlockStep(r, 44100.0f), static_cast<std::uint32_t>(std::trunc(r * 3116812.25f))) << r;
    // Once the rate has settled, a quarter second moves the phase by a quarter cycle of 1 Hz at
    // every sample rate (the reference constant is 1.00009 times 2^32 x 32 / 44100).
    for (double sr : {44100.0, 48000.0, 96000.0}) {
        Insert p(sr);
        p.rig.Set(11, W(0.5));
        EXPECT_FLOAT_EQ(p.rig.Params<PhaserParameters>().freeRate, 1.0f);
        p.rig.Create({0});
        p.rig.RunSilence(400);
        const std::uint32_t before = p.R().phase;
        const int blocks = static_cast<int>(std::lround(sr / 32.0 / 4.0));
        p.rig.RunSilence(blocks);
        const double moved = static_cast<double>(static_cast<std::uint32_t>(p.R().phase - before));
        const double expected = blocks * 32.0 / sr * 4294967296.0 * (3116812.25 / (4294967296.0 * 32.0 / 44100.0));
        EXPECT_NEAR(moved / expected, 1.0, 1e-5) << sr;
    }
}

TEST(StereoPhaser, DefinedPhasesBypassAndOppositeSweeps) {
    const auto in = Noise(32 * 40);
    // Stale record memory does not change the result: the LFO phases start at 0.
    Stereo clean, stale;
    clean.rig.Create({0, 1}, 0);
    stale.rig.Create({0, 1}, 0x5A);
    EXPECT_EQ(stale.rig.Record<StereoPhaserRecord>().phase[0], 0u);
    EXPECT_EQ(GetModuleOutput(stale.rig.RawRecord(), 2), nullptr);
    const auto a = clean.rig.Run({in, in}, in.size());
    const auto b = stale.rig.Run({in, in}, in.size());
    EXPECT_EQ(a, b);
    // Sweeping in opposite directions, the sides differ for equal inputs.
    EXPECT_NE(a[0], a[1]);

    // Zero depth: both sides carry the same wet signal.
    Stereo flat;
    flat.rig.Set(10, 0);
    flat.rig.Set(15, 0);
    flat.rig.Create();
    const auto f = flat.rig.Run({in, in}, in.size());
    EXPECT_EQ(f[0], f[1]);

    Stereo by;
    by.rig.Set(29, 1);
    by.rig.Create();
    const auto right = Noise(in.size(), 0.5f, 3);
    const auto o = by.rig.Run({in, right}, in.size());
    EXPECT_EQ(o[0], in);
    EXPECT_EQ(o[1], right);

    const auto cross = by.rig.Set(22, 2);
    EXPECT_TRUE(cross.reported);
    EXPECT_EQ(by.rig.Params<StereoPhaserParameters>().crossFeed, 2);
}

} // namespace
