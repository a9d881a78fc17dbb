#include "engine/src/modules/ringmodmodule.h"
#include "effectrig.h"

#include <gtest/gtest.h>

namespace {

using namespace fx9;

// Ring modulator: 6 inputs; input 0 the gate (not read), 1 audio, 2 the modulator, 3-5 controls.
struct Ring {
    EffectRig rig{13, 6};
    explicit Ring(bool external = false, double amount = 1.0) {
        std::vector<std::int16_t> w(18, 0);
        w[7] = W(0.6);    // 600 Hz
        w[8] = W(0.8);    // offset 0.2
        w[15] = W(1.0);
        w[16] = W(0.75);
        rig.Load(w);
        rig.AddControlInput(0, 0.0f);   // the voice gate
        rig.AddAudioInput(1, amount);
        if (external)
            rig.AddAudioInput(2, 1.0);
    }
    RingModRecord& R() { return rig.Record<RingModRecord>(); }
};

// Zero crossings of x from `from` on.
int Crossings(const std::vector<float>& x, std::size_t from) {
    int n = 0;
    for (std::size_t i = from + 1; i < x.size(); ++i)
        if ((x[i - 1] < 0.0f) != (x[i] < 0.0f))
            ++n;
    return n;
}

TEST(RingMod, CarrierFrequencyAndRingModulation) {
    Ring ring;
    const auto shown = ring.rig.SetV(7, 2.0 / 3.0);
    ASSERT_TRUE(shown.reported);
    EXPECT_EQ(shown.kind, 1);
    ring.rig.Set(17, 0);   // bypass off: the mix jumps to its target
    ring.rig.Create({0});
    // A constant input shows the carrier itself: 0.6 x 1.4 = 0.84 in amplitude.
    const std::vector<float> dc(44100, 1.0f);
    auto out = ring.rig.Run({dc}, dc.size());
    EXPECT_NEAR(Crossings(out[0], 0) / 2.0, shown.value, 2.0);
    EXPECT_NEAR(Amplitude(out[0], 4410, shown.value, 44100.0), 0.84, 0.02);

    // Offset 0.2: pure ring modulation, the input's own frequency vanishes.
    Ring rm;
    rm.rig.Set(17, 0);
    rm.rig.SetV(7, 2.0 / 3.0);
    rm.rig.Create({0});
    const auto tone = Sine(44100, 300.0, 44100.0, 0.5f);
    out = rm.rig.Run({tone}, tone.size());
    const double fc = rm.R().frequency;
    EXPECT_LT(Amplitude(out[0], 4410, 300.0, 44100.0), 0.01);
    EXPECT_NEAR(Amplitude(out[0], 4410, fc + 300.0, 44100.0), 0.5 * 0.84 / 2.0, 0.01);

    // Offset 1.6: the carrier runs from -2.8 to 0, amplitude modulation keeps the input.
    Ring am;
    am.rig.Set(17, 0);
    am.rig.SetV(7, 2.0 / 3.0);
    EXPECT_FLOAT_EQ(am.rig.Set(8, 0).value, 1.6f);
    am.rig.Create({0});
    out = am.rig.Run({tone}, tone.size());
    EXPECT_NEAR(Amplitude(out[0], 4410, 300.0, 44100.0), 0.5 * 0.84, 0.02);
    EXPECT_NEAR(Amplitude(out[0], 4410, fc + 300.0, 44100.0), 0.5 * 0.84 / 2.0, 0.01);
}

TEST(RingMod, FrequencyLimitMixBypassAndExternalModulator) {
    Ring ring;
    ring.rig.Set(7, W(1.0));
    ring.rig.AddControlInput(3, 1.0f);
    ring.rig.Create({0});
    ring.rig.RunSilence(1);
    EXPECT_EQ(ring.R().frequency, 3000.0f);

    // Mix 0: the input passes times the level; bypass after the jump flag: exactly the input.
    const auto in = Noise(640);
    Ring dry(false, 0.5);
    dry.rig.Set(15, 0);
    dry.rig.Set(16, W(1.0));
    dry.rig.Create({0});
    auto out = dry.rig.Run({in}, in.size());
    const float L = dry.rig.Params<RingModParameters>().level;
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(out[0][i], 0.5f * in[i] * L);

    Ring by(false, 0.5);
    by.rig.Set(17, 0);
    by.rig.Set(17, 1);
    by.rig.Create({0});
    out = by.rig.Run({in}, in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(out[0][i], 0.5f * in[i]);

    // Without the jump flag the mix glides: after one block it has moved 1 %.
    Ring glide;
    glide.rig.Create({0});
    glide.rig.RunSilence(1);
    EXPECT_FLOAT_EQ(glide.R().smoothedMix, 0.01f);

    // External modulator: a x (b mix + 1 - mix), no level, no bypass.
    Ring ext(true);
    ext.rig.Set(15, W(0.5));
    ext.rig.Set(16, 0);
    ext.rig.Set(17, 1);
    ext.rig.Create({0});
    const auto mod = Noise(640, 1.0f, 99);
    out = ext.rig.Run({in, mod}, in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_FLOAT_EQ(out[0][i], in[i] * (mod[i] * 0.5f + 0.5f));
}

TEST(RingMod, LoadClearsBypassAndSetReports) {
    Ring ring;
    ring.rig.Set(17, 1);
    EXPECT_EQ(ring.rig.Params<RingModParameters>().bypass, 1);
    ring.rig.Load(std::vector<std::int16_t>(18, 0));
    EXPECT_EQ(ring.rig.Params<RingModParameters>().bypass, 0);
    EXPECT_FLOAT_EQ(ring.rig.Params<RingModParameters>().frequency, 0.01f);
    const auto mix = ring.rig.Set(15, W(0.25));
    EXPECT_FLOAT_EQ(mix.value, 25.0f);
    EXPECT_EQ(mix.kind, 9);
    EXPECT_EQ(ring.rig.Set(3, 5).kind, 7);
    EXPECT_FALSE(ring.rig.Set(10, 1).reported);
    EXPECT_FALSE(ring.rig.Set(18, 1).reported);
}

} // namespace
