/*
 * Measures the filter module from the outside: slopes, pass-band gain, resonance, cutoff mappings
 * and the values reported when a parameter word is set. A rendering test hands parameter words to
 * a Harness, connects the output, adds an input buffer, then fills that buffer and calls Render
 * for blocks of 32 samples. Filter state carries over from block to block, so the gain
 * measurements that are compared with each other use a fresh harness apiece.
 */
#include "modulerig.h"

#include "engine/src/modules/filtermodule.h"

using namespace halcyonx;
using moduletest::Harness;

namespace {

// Word 3 is the variant, word 11 the mode and word 17 the model; words not set here stay 0. Cutoff
// and resonance reach full scale at 16384.
std::vector<int> LowPass(int cutoff, int resonance, int mode) {
    std::vector<int> p(18, 0);
    p[3] = 8;
    p[7] = cutoff;
    p[8] = resonance;
    p[11] = mode;
    p[17] = 2;
    return p;
}

// Steady-state gain of a sine through the filter (RMS out / RMS in).
double SineGain(Harness& h, float* in, double hz, double sr) {
    // Phase runs on across blocks, so the sine has no jumps at block edges. At 48 kHz the 600
    // settling blocks last 0.4 s, which keeps the start-up transient out of both sums. Input and
    // output power cover the same samples, so the sample count cancels in the ratio.
    double phase = 0.0, inPower = 0.0, outPower = 0.0;
    float* out = h.Audio(0).Buffer();
    const int settle = 600, measure = 400;
    for (int b = 0; b < settle + measure; ++b) {
        for (int i = 0; i < 32; ++i) {
            in[i] = static_cast<float>(0.5 * std::sin(phase));
            phase += 2.0 * M_PI * hz / sr;
        }
        h.Render();
        if (b >= settle)
            for (int i = 0; i < 32; ++i) {
                inPower += in[i] * in[i];
                outPower += out[i] * out[i];
            }
    }
    return std::sqrt(outPower / inPower);
}

double Db(double g) { return 20.0 * std::log10(g); }

} // namespace

TEST(FilterGain, LowPassSlopesAboveCutoff) {
    // Cutoff word 7509: position 5.5 of the table, 632.5 Hz.
    const double sr = 48000.0;
    for (int mode : {0, 1}) {
        double gains[3];
        // These are 4, 8 and 16 times the 632.5 Hz cutoff, one octave apart, so each difference in
        // dB is a slope per octave. A constant gain such as mode 0's 1.1 drops out of the
        // difference.
        const double freqs[3] = {2530.0, 5060.0, 10120.0};
        for (int k = 0; k < 3; ++k) {
            Harness h(4, LowPass(7509, 0, mode), 48000.0f, 0, 5);
            h.Connect(0);
            float* in = h.AddAudio(0);
            gains[k] = SineGain(h, in, freqs[k], sr);
        }
        const double slope1 = Db(gains[0]) - Db(gains[1]);
        const double slope2 = Db(gains[1]) - Db(gains[2]);
        const double expected = mode == 0 ? 12.0 : 24.0;
        EXPECT_NEAR(slope1, expected, 1.5) << "mode " << mode;
        EXPECT_NEAR(slope2, expected, 2.5) << "mode " << mode;
    }
    // Far below the cutoff the gain is about the input gain (1.1 in mode 0, 1.0 in mode 1).
    for (int mode : {0, 1}) {
        Harness h(4, LowPass(7509, 0, mode), 48000.0f, 0, 5);
        h.Connect(0);
        float* in = h.AddAudio(0);
        EXPECT_NEAR(SineGain(h, in, 50.0, sr), mode == 0 ? 1.1 : 1.0, 0.05);
        EXPECT_FLOAT_EQ(h.block.As<FilterParameters>().gain, mode == 0 ? 1.1f : 1.0f);
    }
}

TEST(FilterGain, ResonanceIsLimitedAndStable) {
    float d = 0.0f;
    int kind = -1;
    Harness h(4, LowPass(7509, 0, 1), 48000.0f, 0, 5);
    // The harness was built with resonance 0; this call raises it to full scale, and the impulse
    // below is rendered with that setting.
    ASSERT_TRUE(h.Set(8, 16384, &d, &kind));
    EXPECT_NEAR(d, 3.53582f, 1e-5f);
    EXPECT_EQ(kind, 4);
    h.Connect(0);
    float* in = h.AddAudio(0);
    // An impulse into the maximal resonance: it rings, stays bounded and dies away.
    float peak = 0.0f, tail = 0.0f;
    for (int b = 0; b < 3000; ++b) {
        for (int i = 0; i < 32; ++i)
            in[i] = (b == 100 && i == 0) ? 1.0f : 0.0f;
        h.Render();
        for (int i = 0; i < 32; ++i) {
            const float v = h.Audio(0).Buffer()[i];
            // The finite check has to be separate: std::max(peak, NaN) returns peak, so a NaN
            // would leave both maxima unchanged.
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
            // The tail covers the last 99 blocks, about 1.9 s after the impulse in block 100.
            if (b > 2900)
                tail = std::max(tail, std::fabs(v));
        }
    }
    EXPECT_GT(peak, 0.01f);
    EXPECT_LT(peak, 2.0f);
    EXPECT_LT(tail, peak * 0.05f);
    // The resonance peak lies near the cutoff: the gain there exceeds the pass band.
    Harness r(4, LowPass(7509, 16384, 1), 48000.0f, 0, 5);
    r.Connect(0);
    float* rin = r.AddAudio(0);
    const double atCutoff = SineGain(r, rin, 632.5, 48000.0);
    Harness q(4, LowPass(7509, 16384, 1), 48000.0f, 0, 5);
    q.Connect(0);
    float* qin = q.AddAudio(0);
    EXPECT_GT(atCutoff, 2.0 * SineGain(q, qin, 60.0, 48000.0));
}

TEST(FilterGain, MappingsAndHighPass) {
    struct Case {
        int mode;
        float hz;
    };
    // The same full-scale word maps to a different frequency depending on the mode; mode 4 gives 5
    // x 1.059^82, about 550 Hz. Only the loaded parameters are read, so nothing is rendered.
    for (const Case c : {Case{0, 16050.0f}, Case{1, 16050.0f}, Case{4, 5.0f * std::pow(1.059f, 82.0f)},
                         Case{6, 2914.0f}}) {
        Harness h(4, LowPass(16384, 0, c.mode), 48000.0f, 0, 4);
        EXPECT_NEAR(h.block.As<FilterParameters>().cutoff, c.hz, c.hz * 1e-5f) << c.mode;
    }
    // The programs' high-pass: variant 8, mode 6, model 0, cutoff 163/16384, about 16.5 Hz.
    std::vector<int> p(18, 0);
    p[3] = 8;
    p[7] = 163;
    p[11] = 6;
    Harness h(4, p, 48000.0f, 0, 4);
    EXPECT_NEAR(h.block.As<FilterParameters>().cutoff, 16.5f, 0.1f);
    h.Connect(0);
    float* in = h.AddAudio(0);
    for (int i = 0; i < 32; ++i)
        in[i] = 1.0f;
    for (int b = 0; b < 2000; ++b)
        h.Render();
    EXPECT_NEAR(h.Audio(0).Buffer()[31], 0.0f, 1e-4f);   // a constant settles to 0
    // Far above the cutoff the high-pass passes 0.25 of the input.
    float* out = h.Audio(0).Buffer();
    // The same harness carries on from the settled constant, and the first 301 blocks are left out
    // of the maximum. At 3000 Hz a cycle is 16 samples, so the nearest sample misses a crest by at
    // most 11.25 degrees: 0.25 could read as 0.245, still within the tolerance.
    double phase = 0.0, amp = 0.0;
    for (int b = 0; b < 400; ++b) {
        for (int i = 0; i < 32; ++i) {
            in[i] = static_cast<float>(std::sin(phase));
            phase += 2.0 * M_PI * 3000.0 / 48000.0;
        }
        h.Render();
        if (b > 300)
            for (int i = 0; i < 32; ++i)
                amp = std::max(amp, static_cast<double>(std::fabs(out[i])));
    }
    EXPECT_NEAR(amp, 0.25, 0.01);
}

TEST(FilterGain, SetReportsAndIgnores) {
    Harness h(4, LowPass(8192, 0, 1), 48000.0f, 0, 5);
    float d = 0.0f;
    int kind = -1;
    ASSERT_TRUE(h.Set(7, 16384, &d, &kind));
    EXPECT_FLOAT_EQ(d, 16050.0f);
    EXPECT_EQ(kind, 1);
    ASSERT_TRUE(h.Set(11, 0, &d, &kind));
    EXPECT_EQ(kind, 11);
    EXPECT_FLOAT_EQ(h.block.As<FilterParameters>().gain, 1.1f);
    EXPECT_FLOAT_EQ(h.block.As<FilterParameters>().mix[2], 1.0f);
    // The expected level is the 1.1 gain in decibels, about 0.83 dB, so this check belongs after
    // the switch to mode 0.
    ASSERT_TRUE(h.Set(13, 0, &d, &kind));
    EXPECT_FLOAT_EQ(d, 20.0f * std::log10(1.1f));
    EXPECT_FALSE(h.Set(5, 1));
    EXPECT_FALSE(h.Set(18, 1));
    // A model other than 0 and 2 leaves the output unwritten.
    auto p = LowPass(8192, 0, 1);
    p[17] = 3;
    Harness u(4, p, 48000.0f, 0, 5);
    float* out = u.Connect(0);
    // The 7 is a marker: even a render that wrote silence would replace it.
    out[5] = 7.0f;
    float* in = u.AddAudio(0);
    in[5] = 1.0f;
    u.Render();
    EXPECT_EQ(out[5], 7.0f);
}
