/*
 * Tests the distortion module at three levels: its transfer functions and oversampler called
 * directly, a single record rendered through the rig, and a whole kernel driven by messages. The
 * record tests start from one set of default parameters and change a few with Set before Create.
 * Derived values such as drive and wet gain are read back from the parameter block, modulated ones
 * from the record.
 */
#include "engine/src/modules/distortionmodule.h"
#include "enginetestsupport.h"
#include "effectrig.h"

#include <gtest/gtest.h>

namespace {

using namespace fx9;

// Distortion: 4 inputs, input 0 audio, input 2 the modulation sum.
struct Disto {
    EffectRig rig{32, 4};
    // The 19 words cover parameters 0 to 18. Here 7 feeds the feedback, 8 the drive, 9 the mode,
    // 12 the quality, 14 the wet mix, 15 the symmetry and 17 the level, where 0.75 means 0 dB.
    explicit Disto(int mode = 0, int quality = 0, double amount = 1.0) {
        std::vector<std::int16_t> w(19, 0);
        w[7] = W(0.5);
        w[8] = W(0.5);
        w[9] = static_cast<std::int16_t>(mode);
        w[10] = w[11] = W(0.5);
        w[12] = static_cast<std::int16_t>(quality);
        w[14] = W(0.5);
        w[15] = W(0.5);
        w[16] = W(0.5);
        w[17] = W(0.75);
        rig.Load(w);
        rig.AddAudioInput(0, amount);
    }
    DistortionParameters& P() { return rig.Params<DistortionParameters>(); }
};

TEST(Distortion, BypassPassesTheScaledInputExactly) {
    struct Case {
        int mode, quality;
    };
    // Quality 1 is included because bypass must also skip the oversampled path. An amount of 0.75
    // is stored as exactly 12288/16384, so the samples can be compared for equality.
    for (const Case c : {Case{0, 0}, Case{0, 1}, Case{2, 0}, Case{3, 0}, Case{3, 1}, Case{5, 0}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " quality " << c.quality);
        Disto d(c.mode, c.quality, 0.75);
        d.rig.Set(18, 1);
        d.rig.Set(17, W(1.0));   // a level that bypass must ignore
        d.rig.Create({0});
        const auto in = Noise(32 * 20);
        const auto out = d.rig.Run({in}, in.size());
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(out[0][i], 0.75f * in[i]) << i;
    }
}

TEST(Distortion, DryOnlyMixAppliesTheLevel) {
    Disto dry(0);
    dry.rig.Set(14, 0);
    dry.rig.Set(17, W(1.0));   // +12 dB
    dry.rig.Create({0});
    const auto in = Noise(256);
    const auto out = dry.rig.Run({in}, in.size());
    const float L = dry.P().level;
    EXPECT_NEAR(L, std::pow(10.0, 12.0 / 20.0), 1e-4);
    // The comparison starts at sample 0, so the level must be in force at once and not glide up
    // after Create. 12 dB is a gain of about 3.981.
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_FLOAT_EQ(out[0][i], in[i] * L);
}

TEST(Distortion, TransferCurvesOfTheModes) {
    // Mode 2 soft clipper, including the doubling below 2/3.
    EXPECT_FLOAT_EQ(DistortionSoftClip(0.2f), 0.4f);
    EXPECT_FLOAT_EQ(DistortionSoftClip(0.4f), 1.0f);
    // The curve is not monotonic: it gives 1.0 at 0.4, drops to 0.147 at 0.6 and is back at 2/3
    // for 1.0.
    EXPECT_NEAR(DistortionSoftClip(0.6f), 0.146667f, 1e-4);
    EXPECT_NEAR(DistortionSoftClip(1.0f), 2.0f / 3.0f, 1e-6);
    EXPECT_FLOAT_EQ(DistortionSoftClip(-0.2f), -0.4f);
    EXPECT_NEAR(DistortionSoftClip(-1.0f), -2.0f / 3.0f, 1e-6);
    // Mode 4 cubic limiter.
    EXPECT_FLOAT_EQ(DistortionCubic(0.5), 0.6875f);
    // These values fit 1.5x - 0.5x^3, which is 0.75 - 0.0625 = 0.6875 at 0.5 and reaches 1 at x =
    // 1; beyond that the output is held at the limit.
    EXPECT_FLOAT_EQ(DistortionCubic(1.0), 1.0f);
    EXPECT_FLOAT_EQ(DistortionCubic(-3.0), -1.0f);
    // Mode 6 ramp clipper.
    EXPECT_FLOAT_EQ(DistortionRamp(-0.5f), 0.0f);
    EXPECT_FLOAT_EQ(DistortionRamp(1.5f), 1.0f);
    EXPECT_NEAR(DistortionRamp(0.25f), 0.25f, 1e-6);
    EXPECT_FLOAT_EQ(DistortionRamp(1.0f), 1.0f);
    // Mode 0 series tanh: odd, close to tanh, saturating.
    for (float x : {0.1f, 0.5f, 1.0f}) {
        EXPECT_NEAR(DistortionTanh(x), std::tanh(x), 0.01) << x;
        EXPECT_FLOAT_EQ(DistortionTanh(-x), -DistortionTanh(x));
    }
    EXPECT_EQ(DistortionTanh(0.0f), 0.0f);
    EXPECT_NEAR(DistortionTanh(50.0f), 1.0f, 1e-6);

    // Through the record: mode 2, no feedback, drive 1, full wet, 0 dB: out = clip(x - S).
    Disto d(2);
    d.rig.Set(7, 0);
    d.rig.Set(8, 0);
    d.rig.Set(14, W(1.0));
    d.rig.Set(15, 0);
    // The lowest symmetry setting is 0.001 and not 0, so the inputs below are raised by that much:
    // 0.201 goes in, the clipper sees 0.2 and 0.4 comes out.
    EXPECT_FLOAT_EQ(d.P().symmetry, 0.001f);
    d.rig.Create({0});
    for (float a : {0.2f, 0.4f, 0.6f, -0.3f}) {
        const std::vector<float> in(32, a + 0.001f);
        const auto out = d.rig.Run({in}, 32);
        EXPECT_NEAR(out[0][31], DistortionSoftClip(a), 1e-5) << a;
    }
}

TEST(Distortion, DriveCurvesAndModulation) {
    Disto d(0);
    auto shown = d.rig.Set(8, 16384);
    EXPECT_TRUE(shown.reported);
    EXPECT_FLOAT_EQ(shown.value, 6.0f);
    EXPECT_EQ(shown.kind, 4);
    EXPECT_FLOAT_EQ(d.P().wetGain, 0.3f);
    // A modulation sum of 1 doubles the modulated drive only.
    d.rig.AddControlInput(2, 1.0f);
    d.rig.Create({0});
    // The modulated values are worked out while a block renders, so one block must run before they
    // are read.
    d.rig.RunSilence(1);
    auto& r = d.rig.Record<DistortionRecord>();
    // 6 * (1 + 1) = 12. The result is kept in the record while the parameter block stays at 6, so
    // modulation does not build up from block to block.
    EXPECT_FLOAT_EQ(r.modDrive, 12.0f);
    EXPECT_FLOAT_EQ(d.P().drive, 6.0f);
    EXPECT_FLOAT_EQ(r.modFeedback, 2.0f * d.P().feedback);

    // Mode 3's linear drive, the clean mode's tiny wet gain, the output level.
    Disto m3(3);
    EXPECT_NEAR(m3.P().drive, 6.359997 * 0.5 + 1.44, 1e-5);
    // Changing the mode must also derive the wet gain again, without parameter 8 being sent a
    // second time.
    EXPECT_FLOAT_EQ(m3.rig.Set(9, 1).value, 1.0f);
    EXPECT_FLOAT_EQ(m3.P().wetGain, 0.000001f);
    shown = m3.rig.Set(17, W(0.75));
    EXPECT_FLOAT_EQ(shown.value, 0.0f);
    EXPECT_EQ(shown.kind, 0);
    EXPECT_FLOAT_EQ(m3.P().level, 1.0f);
    EXPECT_FALSE(m3.rig.Set(6, 1).reported);
    EXPECT_FALSE(m3.rig.Set(19, 1).reported);
}

TEST(Distortion, OversamplerHasUnitPhaseGainAndRejectsImages) {
    DistortionOversampler os{};
    double s[4];
    for (int i = 0; i < 64; ++i)
        os.Push(0.5, s);
    // Each push yields four samples, one per filter phase. A constant input must settle to the
    // same value in all four, or the gain differences would add a tone of their own.
    for (double v : s)
        EXPECT_NEAR(v, 0.5, 1e-3);

    // A tone at 0.1 fs: its images at 0.9 fs and 1.1 fs (of the original rate) are suppressed.
    DistortionOversampler tone{};
    const int n = 4096;
    std::vector<float> up;
    for (int i = 0; i < n; ++i) {
        tone.Push(std::sin(2.0 * M_PI * 0.1 * i), s);
        for (double v : s)
            up.push_back(static_cast<float>(v));
    }
    // Frequencies are in units of the original rate, so the upsampled signal has rate 4. Skipping
    // 512 samples leaves out the first 128 pushes, while the filter fills.
    const double wanted = Amplitude(up, 512, 0.1, 4.0);
    EXPECT_NEAR(wanted, 1.0, 0.02);
    EXPECT_LT(Amplitude(up, 512, 0.9, 4.0), wanted * 1e-3);
    EXPECT_LT(Amplitude(up, 512, 1.1, 4.0), wanted * 1e-3);

    // Quality 1 renders through it: a driven 15 kHz tone folds far less of its third
    // harmonic (45 kHz) back to 900 Hz than at single rate.
    double foldedShare[2];
    for (int quality : {0, 1}) {
        Disto q(0, quality);
        q.rig.Set(14, W(1.0));
        q.rig.Set(8, W(1.0));
        q.rig.Create({0});
        const auto in = Sine(8192, 15000.0, 44100.0, 0.5f);
        const auto out = q.rig.Run({in}, in.size());
        // 45000 - 44100 = 900 Hz at single rate, whereas four times the rate can hold 45 kHz and
        // filter it out. Dividing by the 15 kHz amplitude keeps level differences between the
        // qualities out of the comparison.
        foldedShare[quality] = Amplitude(out[0], 2048, 900.0, 44100.0) / Amplitude(out[0], 2048, 15000.0, 44100.0);
    }
    // Makes sure that folding is present at quality 0; otherwise the next check would prove
    // little.
    EXPECT_GT(foldedShare[0], 0.01);
    EXPECT_LT(foldedShare[1], foldedShare[0] / 4.0);
}

TEST(Distortion, KernelMessagesSetAndLoadTheProgramBlock) {
    auto k = halxtest::MakeSpyKernel();
    halxtest::RecordingListener listener;
    k->AddListener(&listener);
    k->PostMessage(halxtest::SetParameterMessage(1, 0, 32, 1, 8, 16384, 7, 0));
    // A program load of slot 14: mode 2 with its own drive curve.
    std::vector<std::uint16_t> rest = {static_cast<std::uint16_t>((32 << 8) | 0), static_cast<std::uint16_t>((23 << 8) | 0), 0};
    // Three words come before the parameters, so parameter p is rest[p + 3]: drive is rest[11] and
    // mode is rest[12].
    for (int p = 0; p < 19; ++p)
        rest.push_back(static_cast<std::uint16_t>(p == 9 ? 2 : (p == 8 ? W(1.0) : 0)));
    const auto msg = halcyonx::KernelMessage::Make(22, 1, {rest[0], rest[1], rest[2], rest[3], rest[4], rest[5], rest[6],
                                                 rest[7], rest[8], rest[9], rest[10], rest[11], rest[12], rest[13],
                                                 rest[14], rest[15], rest[16], rest[17], rest[18], rest[19], rest[20],
                                                 rest[21]});
    k->PostMessage(msg);
    halxtest::RenderBlock(*k);
    k->ConsumeReplies();
    // Two messages were posted but only the parameter set produces a display; the program load is
    // silent.
    ASSERT_EQ(listener.displays.size(), 1u);
    EXPECT_FLOAT_EQ(listener.displays[0].value, 6.0f);
    EXPECT_EQ(listener.displays[0].unit, 4);
    EXPECT_EQ(listener.displays[0].slot, 15);
    const auto& p = k->GetProgram(0)->blocks[14].As<DistortionParameters>();
    EXPECT_EQ(p.mode, 2);
    // Full drive is 10 in mode 2 but 6 in mode 0. The drive word comes before the mode word, so
    // loading must know the mode before it derives the drive.
    EXPECT_FLOAT_EQ(p.drive, 10.0f);
    EXPECT_FLOAT_EQ(p.wetGain, 1.0f);
    EXPECT_FLOAT_EQ(k->GetProgram(0)->blocks[15].As<DistortionParameters>().drive, 6.0f);
    // The listener is declared after the kernel and so is destroyed first; removing it leaves the
    // kernel no dangling pointer.
    k->RemoveListener(&listener);
}

} // namespace
