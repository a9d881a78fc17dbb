/*
 * Checks the equalizer at two levels: its coefficient functions are evaluated directly as transfer
 * functions, and the whole module is run on noise, tones and silence through a test rig. The Eq
 * fixture loads a neutral parameter set with four bands at 0 dB, so a test changes just the words
 * it studies. A run then moves the record's smoothed frequencies, coefficients and filter
 * memories, which the tests read back. Parameters can be read right after loading, but record
 * state is read after Create.
 */
#include "engine/src/modules/parameqmodule.h"
#include "effectrig.h"

#include <gtest/gtest.h>

namespace {

using namespace fx9;

// |H| in dB of a biquad at a frequency.
double ResponseDb(const EqCoefficients& c, double f, double sr) {
    // z1 is a delay of one sample on the unit circle, so the polynomials below use powers of z^-1
    // with a leading denominator term of 1; a1 and a2 are added, not subtracted.
    const std::complex<double> z1 = std::exp(std::complex<double>(0.0, -2.0 * M_PI * f / sr));
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> h = (static_cast<double>(c.b0) + static_cast<double>(c.b1) * z1 +
                                    static_cast<double>(c.b2) * z2) /
                                   (1.0 + static_cast<double>(c.a1) * z1 + static_cast<double>(c.a2) * z2);
    return 20.0 * std::log10(std::abs(h));
}

// EQ: 12 inputs, input 0 audio, inputs 2-11 the modulations.
struct Eq {
    EffectRig rig;
    explicit Eq(double sr = 44100.0) : rig(34, 12, sr) {
        // A word's index is its parameter number, so w[10] and Set(10, ...) address the same
        // value.
        std::vector<std::int16_t> w(25, 0);
        w[7] = W(0.2);    // 100 Hz
        w[9] = W(0.4);    // 1000 Hz
        w[12] = W(0.5);   // 3500 Hz
        w[15] = W(0.6);   // 7000 Hz
        for (int p : {8, 10, 13, 16})
            w[static_cast<std::size_t>(p)] = W(0.5);   // factor 1: 0 dB
        w[11] = w[14] = W(0.2);
        for (int p = 17; p <= 20; ++p)
            w[static_cast<std::size_t>(p)] = 1;
        w[21] = W(1.0);
        // This level must come out as exactly 1, because the bypass test compares the output with
        // the input bit for bit; W(0.5) would give -12 dB.
        w[23] = W(0.75);
        rig.Load(w);
        rig.AddAudioInput(0, 1.0);
    }
    ParamEqRecord& R() { return rig.Record<ParamEqRecord>(); }
};

TEST(ParamEq, ZeroDecibelsIsFlatAndBypassPassesTheInput) {
    Eq eq;
    EXPECT_FLOAT_EQ(eq.rig.Params<ParamEqParameters>().gainDb[2], 0.0f);
    eq.rig.Create({0});
    const auto in = Noise(32 * 50);
    auto out = eq.rig.Run({in}, in.size());
    for (int b = 0; b < 4; ++b) {
        const EqCoefficients& c = eq.R().coefficients[b];
        EXPECT_EQ(c.b0, 1.0f) << b;
        // With b0 = 1 and equal b and a pairs, numerator and denominator cancel, so the band is
        // flat at every frequency whatever its cutoff.
        EXPECT_EQ(c.b1, c.a1) << b;
        EXPECT_EQ(c.b2, c.a2) << b;
    }
    // The recursion still rounds although the coefficients cancel, hence a tolerance here and
    // exact equality under bypass.
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[0][i], in[i], 1e-5) << i;

    // Bypass: strong bands, yet the scaled input passes exactly.
    Eq by;
    by.rig.Set(10, W(1.0));
    by.rig.Set(16, 0);
    by.rig.Set(24, 1);
    by.rig.Create({0});
    out = by.rig.Run({in}, in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(out[0][i], in[i]) << i;
    EXPECT_NE(by.R().memory[1].y1, 0.0);   // the filters keep running
}

TEST(ParamEq, BandShapesAtTheActualSampleRate) {
    struct Case {
        double sr, f;
    };
    for (const Case c : {Case{44100.0, 1000.0}, Case{48000.0, 1000.0}, Case{96000.0, 5000.0}}) {
        SCOPED_TRACE(testing::Message() << c.sr << " Hz, band at " << c.f);
        const double K = EqPrewarp(c.f, c.sr);
        for (double g : {12.0, -12.0}) {
            const EqCoefficients peak = EqPeak(K, g, 2.0);
            EXPECT_NEAR(ResponseDb(peak, c.f, c.sr), g, 0.01);
            EXPECT_NEAR(ResponseDb(peak, 10.0, c.sr), 0.0, 0.05);
            // The extreme of the peak lies at the band frequency, not at f * sr / 44100.
            EXPECT_GT(std::fabs(ResponseDb(peak, c.f, c.sr)), std::fabs(ResponseDb(peak, c.f * 1.05, c.sr)));
            // Magnitudes are compared so that the same check finds the top of a boost and the
            // bottom of a cut.
            EXPECT_GT(std::fabs(ResponseDb(peak, c.f, c.sr)), std::fabs(ResponseDb(peak, c.f / 1.05, c.sr)));
            const EqCoefficients low = EqLowShelf(K, g);
            EXPECT_NEAR(ResponseDb(low, 1.0, c.sr), g, 0.01);
            EXPECT_NEAR(ResponseDb(low, c.sr * 0.49, c.sr), 0.0, 0.3);
            // Prewarped at the actual rate, the shelf's corner reads the same at every rate.
            EXPECT_NEAR(std::fabs(ResponseDb(low, c.f, c.sr)), 9.2554, 0.01);
            const EqCoefficients high = EqHighShelf(K, g);
            EXPECT_NEAR(ResponseDb(high, 1.0, c.sr), 0.0, 0.01);
            EXPECT_NEAR(ResponseDb(high, c.sr * 0.4999, c.sr), g, 0.05);
            EXPECT_NEAR(std::fabs(ResponseDb(high, c.f, c.sr)), 9.2554, 0.01);
        }
    }
    // At 44.1 kHz the prewarp is exactly the reference constant.
    for (double f : {20.0, 100.0, 1000.0, 12345.0, 20000.0})
        EXPECT_EQ(EqPrewarp(f, 44100.0), std::tan(f * 7.123792734561627e-5)) << f;

    // Through the record at 48 kHz: peak 1 at +12 dB lifts a 1 kHz tone four times.
    Eq eq(48000.0);
    eq.rig.Set(10, W(1.0 / 18.0 * 12.0));   // factor 4
    eq.rig.Create({0});
    const auto in = Sine(48000, 1000.0, 48000.0, 0.1f);
    const auto out = eq.rig.Run({in}, in.size());
    EXPECT_NEAR(eq.R().frequency[1], 1000.0, 0.5);
    // An input amplitude of 0.1 times factor 4 gives 0.4; the factor is 12.04 dB, slightly more
    // than the nominal 12.
    EXPECT_NEAR(Amplitude(out[0], 24000, 1000.0, 48000.0), 0.4, 0.004);
}

TEST(ParamEq, BandFrequenciesGlideAndFollowModulation) {
    Eq eq;
    // The returned output is kept so that the modulation can be changed while the module runs.
    ModuleOutput* band2Mod = eq.rig.AddControlInput(4, 0.0f);
    eq.rig.Create({0});
    // 600 blocks of 32 samples are about 0.44 s, long enough for the glide to settle, so start is
    // a resting value.
    eq.rig.RunSilence(600);
    const double start = eq.R().frequency[1];
    ASSERT_NEAR(start, eq.rig.Params<ParamEqParameters>().frequency[1], 1e-3);
    eq.rig.Set(9, W(0.5));   // 3500 Hz
    eq.rig.Set(7, W(0.4));   // band 1: 1000 Hz
    eq.rig.RunSilence(1);
    // The first band reaches its new frequency within a single block, whereas the second one
    // glides.
    EXPECT_NEAR(eq.R().frequency[0], eq.rig.Params<ParamEqParameters>().frequency[0], 1e-3);
    eq.rig.RunSilence(21);
    const double share = (eq.R().frequency[1] - start) / (eq.rig.Params<ParamEqParameters>().frequency[1] - start);
    // After 1 + 21 = 22 blocks, about 16 ms, the glide has covered 1 - 1/e = 0.63 of the way: one
    // time constant.
    EXPECT_NEAR(share, 0.63, 0.01);

    // +0.12 of modulation is 12 semitones: twice the frequency, limited to 20 kHz.
    band2Mod->value = 0.12f;
    eq.rig.RunSilence(600);
    EXPECT_NEAR(eq.R().frequency[1], 2.0 * eq.rig.Params<ParamEqParameters>().frequency[1], 2.0);
    eq.rig.Set(9, W(0.8));   // 15000 Hz, doubled past the limit
    eq.rig.RunSilence(600);
    // 2 * 15000 = 30000 Hz is cut to the limit, and the stored frequency equals it exactly instead
    // of merely approaching it.
    EXPECT_EQ(eq.R().frequency[1], 20000.0);

    // A width modulated to zero keeps the filter finite.
    eq.rig.Set(10, W(1.0));
    eq.rig.AddControlInput(6, -1.0f);
    const auto out = eq.rig.Run({Noise(3200)}, 3200);
    for (float v : out[0])
        ASSERT_TRUE(std::isfinite(v));
}

TEST(ParamEq, SetReportsValuesAndUnits) {
    Eq eq;
    struct Case {
        int parameter, value;
        float shown;
        int kind;
    };
    const Case cases[] = {{7, W(0.4), 1000.0f, 1},  {8, W(1.0), 20.0f, 0}, {11, W(0.5), 0.5f, 4},
                          {17, 0, 0.0f, 8},         {21, W(0.25), 0.25f, 4}, {22, 3, 3.0f, 7},
                          {23, W(0.5), -12.0f, 0},  {24, 1, 1.0f, 8},     {16, 0, -20.0f, 0}};
    for (const Case& c : cases) {
        const auto s = eq.rig.Set(c.parameter, c.value);
        EXPECT_TRUE(s.reported) << c.parameter;
        // Frequencies get a wider tolerance because 0.4 of 16384 is 6553.6, which no whole word
        // can hold.
        EXPECT_NEAR(s.value, c.shown, c.kind == 1 ? 0.5 : 1e-3) << c.parameter;
        EXPECT_EQ(s.kind, c.kind) << c.parameter;
    }
    // The loop set parameter 11 to W(0.5): the display reports the plain 0.5, while the stored
    // parameters hold the converted 6.0.
    EXPECT_FLOAT_EQ(eq.rig.Params<ParamEqParameters>().q[0], 6.0f);
    // Parameters run from 7 to 24; a set just outside either end must report nothing.
    EXPECT_FALSE(eq.rig.Set(6, 1).reported);
    EXPECT_FALSE(eq.rig.Set(25, 1).reported);
}

} // namespace
