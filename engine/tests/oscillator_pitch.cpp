/*
 * Plays the oscillator through the test harness and compares its pitch, spectrum and stored state
 * with values worked out in closed form. The audio tests set parameter words, connect an output,
 * add the inputs and then render blocks of 32 samples. Small helpers turn a key into a pitch
 * input, gather the blocks into one signal, and give the frequency and harmonic purity to compare
 * with. Besides the audio, the tests read the record directly: its increment is in cycles per
 * sample, so increment times sample rate is the pitch in Hz.
 */
#include "modulerig.h"

#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/modules/oscillatormodule.h"

using namespace halcyonx;
using moduletest::Harness;

using moduletest::OscParams;

namespace {

// Pitch input as the voice control gives it: keyboard follow (key - 60) / 48 at scale 48.
void AddKey(Harness& h, int key) { h.AddControl(0, static_cast<float>(key - 60) / 48.0f, 16384, 0x31); }

// Per-sample pitch: an audio-rate source with amount 0 in group 0 (the cross-modulation link).
float* AddAudioRatePitch(Harness& h) { return h.AddAudio(0, 0, 0x31); }

// Drops the first skip blocks so that start-up does not colour the measurement, then returns
// blocks x 32 samples: 256 blocks give 8192. The callers connect the output before they call this.
std::vector<float> RenderBlocks(Harness& h, int blocks, int output = 0, int skip = 4) {
    // Fetched once and read after each Render, so this relies on the module writing every block
    // into the same buffer.
    float* out = h.Audio(output).Buffer();
    std::vector<float> x;
    for (int b = 0; b < blocks + skip; ++b) {
        h.Render();
        if (b >= skip)
            x.insert(x.end(), out, out + 32);
    }
    return x;
}

// Key 60 at range 0 gives 440 x 2 x 0.2973 = 261.6 Hz. A range step is 12 semitones, so key 36 at
// range 2 is -24 + 24 = 0 and gives 261.6 Hz too.
double ExpectedFrequency(int key, int range) {
    return 440.0 * 2.0 * 0.2973 * SemitoneRatio(static_cast<float>(range * 12)) *
           SemitoneRatio(static_cast<float>(key - 60));
}

// Share of power outside +-2 bins of the harmonics of f0.
double InharmonicShare(const std::vector<double>& mag, double sr, double f0) {
    // Takes the bins to span 0 to half the sample rate evenly.
    const double binHz = sr / (2.0 * static_cast<double>(mag.size()));
    double total = 0.0, off = 0.0;
    // The lowest three bins hold the offset and what leaks from it, which is neither harmonic nor
    // aliasing.
    for (std::size_t i = 3; i < mag.size(); ++i) {
        const double hz = static_cast<double>(i) * binHz;
        const double p = mag[i] * mag[i];
        total += p;
        const double k = std::round(hz / f0);
        // Without the k < 1 test, power below half of f0 would be measured against harmonic 0 and
        // could pass as harmonic.
        if (k < 1.0 || std::fabs(hz - k * f0) > 2.5 * binHz)
            off += p;
    }
    // A silent signal gives 0 / 0, a NaN, on which both EXPECT_LT and EXPECT_GT fail, so silence
    // cannot pass.
    return off / total;
}

} // namespace

TEST(OscillatorPitch, SpectralPeakAtThePitchOfKeyAndRange) {
    struct Case {
        int key, range;
        bool perSample;
    };
    // Range and key offset each other in several cases: key 81 at range -1 and key 57 at range 1
    // both land 9 semitones up, at 440 Hz like key 69 at range 0.
    const Case cases[] = {{69, 0, false}, {60, 0, false}, {48, 1, false}, {81, -1, false}, {36, 2, false},
                          {69, 0, true},  {57, 1, true},  {84, 0, true}};
    for (const Case& c : cases) {
        Harness h(3, OscParams(kRoleSaw, c.range), 48000.0f);
        h.Connect(0);
        AddKey(h, c.key);
        if (c.perSample)
            AddAudioRatePitch(h);
        const auto x = RenderBlocks(h, 256);
        const double peak = moduletest::PeakFrequency(moduletest::Spectrum(x), 48000.0);
        const double expected = ExpectedFrequency(c.key, c.range);
        // The spectral peak is only as fine as the bins, hence 0.4 % (1.8 Hz at 440 Hz); the
        // increment below is checked to 0.01 %.
        EXPECT_NEAR(peak, expected, expected * 0.004) << "key " << c.key << " range " << c.range;
        EXPECT_NEAR(h.As<OscillatorRecord>().increment * 48000.0f, expected, expected * 1e-4);
    }
}

TEST(OscillatorPitch, A440FromPitchNine) {
    Harness h(3, OscParams(), 44100.0f);
    h.Connect(0);
    h.AddControl(0, 9.0f);
    h.Render();
    const float F = h.As<OscillatorRecord>().increment * 44100.0f;
    EXPECT_NEAR(F, 440.0f * 2.0f * 0.2973f * SemitoneRatio(9.0f), 0.01f);
    // 261.624 x 2^(9/12) = 439.997 Hz, so the constant 0.2973 puts pitch 9 on A440 to well within
    // the tolerance.
    EXPECT_NEAR(F, 440.0f, 0.5f);
}

TEST(OscillatorPitch, SawAliasingStaysLow) {
    // A high saw (key 96, about 4.2 kHz) in both pitch modes, against a naive saw.
    const double sr = 48000.0;
    for (bool perSample : {false, true}) {
        Harness h(3, OscParams(), 48000.0f);
        h.Connect(0);
        AddKey(h, 96);
        if (perSample)
            AddAudioRatePitch(h);
        const auto x = RenderBlocks(h, 256);
        // Key 96 is 36 semitones above key 60, so f0 is 261.6 x 8, about 2093 Hz.
        const double f0 = ExpectedFrequency(96, 0);
        const double share = InharmonicShare(moduletest::Spectrum(x), sr, f0);
        // The per-sample path is allowed 50 times the inharmonic share of the block path.
        EXPECT_LT(share, perSample ? 1.5e-2 : 3e-4) << "per-sample " << perSample;

        std::vector<float> naive(x.size());
        double ph = 0.0;
        for (float& v : naive) {
            v = static_cast<float>(ph - 0.5);
            ph = std::fmod(ph + f0 / sr, 1.0);
        }
        // The naive saw jumps without any band limiting. Requiring it to be 4 or 100 times worse
        // also shows that the measure responds to aliasing at all.
        EXPECT_GT(InharmonicShare(moduletest::Spectrum(naive), sr, f0), share * (perSample ? 4.0 : 100.0));
    }
}

TEST(OscillatorPitch, HardSyncLocksTheSlaveToTheMaster) {
    const double sr = 48000.0;
    // Master: key 48 (about 130.8 Hz) with its sync stream; slave: key 65 with sync on or off.
    for (int syncOn : {0, 1}) {
        Harness master(3, OscParams(), 48000.0f);
        // Only the sync stream gets a buffer; the master's own wave is not needed.
        master.Connect(4);
        AddKey(master, 48);
        Harness slave(3, OscParams(kRoleSaw, 0, syncOn), 48000.0f);
        // Share the master's buffer pool so its stream is readable.
        slave.Connect(0);
        AddKey(slave, 65);
        // The slave is given the address of the master's output. The master is declared first, so
        // it is destroyed last and outlives the slave.
        slave.AddSource(3, &master.Audio(4));
        std::vector<float> x;
        for (int b = 0; b < 256 + 4; ++b) {
            // The master renders first so that the slave reads the sync events of the same block.
            master.Render();
            slave.Render();
            if (b >= 4)
                x.insert(x.end(), slave.Audio(0).Buffer(), slave.Audio(0).Buffer() + 32);
        }
        const auto mag = moduletest::Spectrum(x);
        const double fMaster = ExpectedFrequency(48, 0);
        const double share = InharmonicShare(mag, sr, fMaster);
        if (syncOn != 0) {
            EXPECT_LT(share, 0.02);   // periodic at the master's rate
        } else {
            // The free slave runs at 349.2 Hz, 2.67 times the master, so its fundamental misses
            // the master's harmonics. Its third harmonic, 1047.7 Hz, falls beside the master's
            // eighth at 1046.5 Hz, which is why the bound is not close to 1.
            EXPECT_GT(share, 0.5);
            EXPECT_NEAR(moduletest::PeakFrequency(mag, sr), ExpectedFrequency(65, 0), 2.0);
        }
    }
}

TEST(OscillatorPitch, PulseWidthShapesTheHarmonics) {
    const double sr = 48000.0;
    // Model 0 takes the width unmapped.
    for (int widthWord : {8192, 12288}) {
        auto p = OscParams(kRolePulse);
        p[3] = 0;
        p[8] = widthWord;
        Harness h(3, p, 48000.0f);
        h.Connect(0);
        AddKey(h, 57);
        const auto x = RenderBlocks(h, 256, 0, 40);
        int high = 0;
        // Counting positive samples gives the duty cycle as long as the pulse's two levels lie on
        // either side of zero.
        for (float v : x)
            high += v > 0.0f ? 1 : 0;
        const double duty = static_cast<double>(high) / static_cast<double>(x.size());
        const auto mag = moduletest::Spectrum(x);
        const double f0 = ExpectedFrequency(57, 0);
        const double h1 = moduletest::MagnitudeAt(mag, sr, f0), h2 = moduletest::MagnitudeAt(mag, sr, 2 * f0),
                     h4 = moduletest::MagnitudeAt(mag, sr, 4 * f0);
        if (widthWord == 8192) {
            EXPECT_NEAR(duty, 0.5, 0.02);
            EXPECT_LT(h2 / h1, 0.01);   // a square: no even harmonics
        } else {
            EXPECT_NEAR(duty, 0.75, 0.02);
            EXPECT_NEAR(h2 / h1, 1.0 / std::sqrt(2.0), 0.1);   // |sin(2 pi w) / 2| / |sin(pi w)|
            // Harmonic k of a pulse of width w goes as |sin(pi k w)| / k; at w = 0.75 and k = 4
            // that is sin(3 pi) = 0.
            EXPECT_LT(h4 / h1, 0.02);
        }
    }
}

TEST(OscillatorPitch, PulseWidthModulationInput) {
    // With the width input's sum at +1 the target is 0.506 whatever the amount; parameter 8 is ignored.
    for (int amount : {4096, 16384}) {
        auto p = OscParams(kRolePulse);
        p[8] = 16000;
        Harness h(3, p, 48000.0f);
        h.Connect(0);
        AddKey(h, 60);
        // The value is scaled up by what the amount takes away: 4 x 4096 / 16384 = 1, so both
        // amounts give the same sum.
        h.AddControl(2, 1.0f / (static_cast<float>(amount) / 16384.0f), amount);
        h.Render();
        EXPECT_NEAR(h.As<OscillatorRecord>().widthTarget, 0.506f, 1e-6f);
        EXPECT_NEAR(h.As<OscillatorRecord>().widthSmoothed, 0.506f, 1e-6f);   // first block: no smoothing
    }
    // Without it the smoothed width moves 5 % per block towards the mapped parameter.
    auto p = OscParams(kRolePulse);
    p[8] = 16384;   // model 8: the width curve's last point
    Harness h(3, p, 48000.0f);
    h.Connect(0);
    AddKey(h, 60);
    h.Render();
    EXPECT_FLOAT_EQ(h.As<OscillatorRecord>().widthSmoothed, 0.97012f);
    h.Set(8, 0);
    h.Render();
    // The first block took the width over whole; this one moves it by 0.466034 x 0.05, from
    // 0.97012 to 0.94682.
    EXPECT_NEAR(h.As<OscillatorRecord>().widthSmoothed, 0.97012 - (0.97012 - 0.504086) * 0.05, 1e-6);
}

TEST(OscillatorPitch, BlockPitchTriangleIsATriangle) {
    // Triangle role alone, block pitch, no sync: the triangle integrates its own square.
    const double sr = 48000.0;
    Harness h(3, OscParams(kRoleTriangle), 48000.0f);
    h.Connect(0);
    AddKey(h, 57);
    // The integrator needs time to settle, so 400 blocks (12800 samples) are dropped before the
    // shape and the mean are measured.
    const auto x = RenderBlocks(h, 512, 0, 400);
    const auto mag = moduletest::Spectrum(x);
    const double f0 = ExpectedFrequency(57, 0);
    const double h1 = moduletest::MagnitudeAt(mag, sr, f0), h2 = moduletest::MagnitudeAt(mag, sr, 2 * f0),
                 h3 = moduletest::MagnitudeAt(mag, sr, 3 * f0), h5 = moduletest::MagnitudeAt(mag, sr, 5 * f0);
    EXPECT_NEAR(moduletest::PeakFrequency(mag, sr), f0, 1.0);
    // A triangle's odd harmonics fall as 1 / k^2, where those of a square would fall as 1 / k and
    // give 1/3 here.
    EXPECT_NEAR(h3 / h1, 1.0 / 9.0, 0.02);
    EXPECT_NEAR(h5 / h1, 1.0 / 25.0, 0.01);
    EXPECT_LT(h2 / h1, 0.02);   // only the small ramp blend has even harmonics
    float peak = 0.0f, mean = 0.0f;
    for (float v : x) {
        peak = std::max(peak, std::fabs(v));
        mean += v;
    }
    mean /= static_cast<float>(x.size());
    EXPECT_GT(peak, 0.3f);
    EXPECT_LT(peak, 1.5f);
    EXPECT_LT(std::fabs(mean), 0.05f * peak);
}

TEST(OscillatorPitch, FrequencyClamps) {
    struct Case {
        float pitch;
        bool perSample;
        float expected;
    };
    // Pitch 0 is 261.6 Hz; 18500 Hz is about 73.6 semitones above.
    const double semisTo = 12.0 * std::log2(18500.0 / (440.0 * 2.0 * 0.2973));
    const double semis19k = 12.0 * std::log2(19100.0 / (440.0 * 2.0 * 0.2973));
    // Pitch 100 asks for about 84 kHz and -100 for about 0.8 Hz. On the per-sample path 18500 Hz
    // passes while 19100 Hz drops to 17900 Hz, so its threshold lies above the value it clamps to.
    // The expected -1 only selects the other check below.
    const Case cases[] = {{100.0f, false, 17900.0f},
                          {-100.0f, false, 4.0f},
                          {static_cast<float>(semisTo), true, -1.0f},   // passes unchanged
                          {static_cast<float>(semis19k), true, 17900.0f},
                          {-100.0f, true, 4.0f}};
    for (const Case& c : cases) {
        Harness h(3, OscParams(), 48000.0f);
        h.Connect(0);
        h.AddControl(0, c.pitch);
        if (c.perSample)
            AddAudioRatePitch(h);
        h.Render();
        const float F = h.As<OscillatorRecord>().increment * 48000.0f;
        if (c.expected > 0.0f)
            EXPECT_NEAR(F, c.expected, 0.05f) << c.pitch;
        else
            EXPECT_NEAR(F, 18500.0f, 30.0f) << c.pitch;
    }
}

TEST(OscillatorPitch, LowFrequencyModeAndVoiceSpread) {
    auto p = OscParams();
    p[17] = 1;
    Harness lf(3, p, 48000.0f);
    lf.Connect(0);
    lf.AddControl(0, 30.0f);
    lf.Render();
    const float base = lf.block.As<OscillatorParameters>().baseFactor;
    // Input 30 gives 26 x base here; the semitone curve would give 440 x base x 2^(30/12), about
    // 2489 x base.
    EXPECT_NEAR(lf.As<OscillatorRecord>().increment * 48000.0f, base * 26.0f, 1e-3f);

    for (int voice : {0, 1, 2}) {
        Harness h(3, OscParams(), 48000.0f, voice);
        h.Connect(0);
        h.AddControl(0, 0.0f);
        h.Render();
        const float F = h.As<OscillatorRecord>().increment * 48000.0f;
        const float centre = 440.0f * h.block.As<OscillatorParameters>().baseFactor;
        // The spread is an offset in Hz, not a ratio: voice 1 gets ln 2 x 0.042 = +0.0291 Hz and
        // voice 2 gets -ln 3 x 0.042 = -0.0461 Hz.
        const float expected = voice == 0 ? 0.0f : (voice == 1 ? 1.0f : -1.0f) * std::log(voice + 1.0f) * 0.3f * 0.14f;
        EXPECT_NEAR(F - centre, expected, 2e-4f) << voice;
    }
}

TEST(OscillatorPitch, OnlyTheFirstOutputWithABufferReceivesAudio) {
    auto p = OscParams();
    p[13] = kRoleSaw;
    Harness h(3, p, 48000.0f);
    float* out1 = h.Connect(1);
    float* sync = h.Connect(4);
    AddKey(h, 60);
    for (int b = 0; b < 40; ++b)
        h.Render();
    float energy = 0.0f;
    bool event = false;
    for (int i = 0; i < 32; ++i) {
        energy += out1[i] * out1[i];
        event = event || sync[i] != 0.0f;
    }
    EXPECT_GT(energy, 0.01f);
    // Output 4 keeps the sync stream: offsets in 1/64 sample, zero elsewhere.
    int events = 0;
    for (int b = 0; b < 10; ++b) {
        h.Render();
        for (int i = 0; i < 32; ++i)
            if (sync[i] != 0.0f) {
                ++events;
                // Zero means no event in this sample, so an event's offset has to be above zero.
                EXPECT_GT(sync[i], 0.0f);
                EXPECT_LE(sync[i], 64.0f);
            }
    }
    const double expectedEvents = 320.0 * ExpectedFrequency(60, 0) / 48000.0;
    // 320 samples hold 1.74 periods of 261.6 Hz, so one to three events pass, depending on the
    // phase.
    EXPECT_NEAR(events, expectedEvents, 1.5);

    // Output 4 alone with role 5 passes input A.
    auto q = OscParams(kRoleNone);
    q[16] = kRoleExternal;
    Harness e(3, q, 48000.0f);
    float* only = e.Connect(4);
    // Amount 8192 is a gain of 8192 / 16384 = 0.5, hence the halved ramp expected below.
    float* a = e.AddAudio(4, 8192);
    for (int i = 0; i < 32; ++i)
        a[i] = static_cast<float>(i);
    e.Render();
    for (int i = 0; i < 32; ++i)
        EXPECT_FLOAT_EQ(only[i], 0.5f * static_cast<float>(i));
}

TEST(OscillatorPitch, StepInsertionAtOffsetZero) {
    OscillatorRing ring{};
    ring.write = 10;
    InsertStep(ring, 0.0f, 1.0f);
    const float expected[] = {0.000024f, 0.066657f, 0.554626f, 1.169903f, 1.005473f};
    // The step covers the 31 slots before the write position. 10 - 31 is -21, which the mask wraps
    // to slot 43, so these five are slots 43 to 47.
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(ring.samples[(10 - 31 + k) & 63], expected[k], 1e-6f);
    EXPECT_NEAR(ring.samples[9], 1.0f, 3e-4f);   // the newest sample
    EXPECT_EQ(ring.samples[10], 0.0f);           // the write slot is untouched
    const float* step = BandLimitedStep();
    EXPECT_FLOAT_EQ(step[2111], 1.0f);
}

TEST(OscillatorPitch, SetReportsDisplayValues) {
    Harness h(3, OscParams(), 48000.0f);
    float d = 0.0f;
    int kind = -1;
    ASSERT_TRUE(h.Set(10, 16384, &d, &kind));   // coarse v = 1: +24 semitones
    EXPECT_EQ(kind, 6);
    // ln 4 x 17.316 = 24.005, which truncates to 24; the factor sits slightly above 12 / ln 2 =
    // 17.3123, which keeps the result from falling to 23.
    EXPECT_FLOAT_EQ(d, std::trunc(std::log(SemitoneRatio(24.0f)) * 17.316f));
    ASSERT_TRUE(h.Set(9, 16384, &d, &kind));
    EXPECT_FLOAT_EQ(d, 1.05f);
    EXPECT_EQ(kind, 4);
    ASSERT_TRUE(h.Set(7, 2, &d, &kind));
    EXPECT_FLOAT_EQ(d, 24.0f);
    EXPECT_EQ(kind, 11);
    ASSERT_TRUE(h.Set(16, 5, &d, &kind));
    EXPECT_EQ(kind, 8);
    EXPECT_FALSE(h.Set(19, 1));
    // Parameters 19 and 5 are refused, and the base factor checked next shows only the accepted
    // changes.
    EXPECT_FALSE(h.Set(5, 1));
    // Range 2, fine 1.05, coarse +24: base factor 2 x ratio(24) x 0.2973 x 1.05 x ratio(24).
    EXPECT_FLOAT_EQ(h.block.As<OscillatorParameters>().baseFactor,
                    2.0f * SemitoneRatio(24.0f) * 0.2973f * 1.05f * SemitoneRatio(24.0f));
    // The model recomputes the coarse factor only.
    const float before = h.block.As<OscillatorParameters>().baseFactor;
    ASSERT_TRUE(h.Set(3, 0, &d, &kind));
    EXPECT_EQ(kind, 7);
    EXPECT_FLOAT_EQ(h.block.As<OscillatorParameters>().baseFactor, before);
}

TEST(OscillatorPitch, ReusedRecordKeepsItsPhases) {
    Harness h(3, OscParams(), 48000.0f);
    h.Connect(0);
    AddKey(h, 60);
    for (int b = 0; b < 7; ++b)
        h.Render();
    auto& r = h.As<OscillatorRecord>();
    const float phase = r.sawPhase;
    const std::uint32_t read = r.ringA.read;
    // Creates the module again in the same record, so r still refers to it: the phase and ring
    // position carry over, while the ring's samples are cleared and the first-block mark is set.
    CreateModule(h.record, 3, &h.block, 0, h.context.get());
    EXPECT_EQ(r.sawPhase, phase);
    EXPECT_EQ(r.ringA.read, read);
    EXPECT_EQ(r.firstBlock, 1);
    for (float s : r.ringA.samples)
        EXPECT_EQ(s, 0.0f);
}

// The coarse tune's stored word is trunc(v x 16384) of the host's value (n + 12) / 36 for a whole
// n semitones: a hair below n for most n. It plays n, and the stored default (5242) plays 0.
TEST(OscillatorPitch, CoarseWordsPlayTheWholeSemitonesTheyName) {
    Harness h(3, OscParams(), 48000.0f);
    for (int n = -12; n <= 24; ++n) {
        const float value = static_cast<float>(n + 12) / 36.0f;
        // For n = 1, 13 / 36 x 16384 = 5916.4 is stored as 5916, which maps back to 0.999.
        // Truncating that would play 0, so the module has to round to the nearest semitone.
        const auto word = static_cast<std::int16_t>(std::trunc(value * 16384.0f));
        ASSERT_TRUE(h.Set(10, word));
        EXPECT_EQ(h.block.As<OscillatorParameters>().coarseSemitones, static_cast<float>(n)) << n;
    }
    // 5242 / 16384 x 36 - 12 = -0.48, just inside the half semitone that still rounds to 0.
    ASSERT_TRUE(h.Set(10, 5242));
    EXPECT_EQ(h.block.As<OscillatorParameters>().coarseSemitones, 0.0f);
}
