/*
 * Renders the LFO and LFO delay modules block by block in a harness and checks their records,
 * outputs, parameters and replies. The Lfo and Delay fixtures set the sample rate, load a
 * parameter array, create the module and then connect its sources, so a test just sets source
 * values and renders. A block is 32 samples, 0.667 ms at 48 kHz, and most expected block counts
 * come from that. Gate codes play the notes. Some tests write to the record or parameters directly
 * to reach a state the parameter words can't give. The last test compares LfoAdvance and
 * LfoSettleValues with full renders.
 */
#include "singlemodulefixture.h"

#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/modules/lfomodule.h"
#include "engine/src/modules/lfowaveforms.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace halxtest8;

namespace {

constexpr int kSlotLfo = 23;
constexpr int kSlotDelay0 = 29;

// The double fields are 0..1 values that LfoWords scales with Raw; the int fields go in unscaled.
// A waveform of -1 leaves its output untouched, so by default just output 0 runs, as a sine.
struct LfoSetup {
    double rate = 0.5;   // parameter 8 as 0..1
    int sync = 0;
    int variant = 8;
    double delay = 0.0;
    double fade = 0.0;
    double freeRunning = 0.0;
    int wave[3] = {2, -1, -1};
};

std::vector<std::int16_t> LfoWords(const LfoSetup& s) {
    // The index of each word is its parameter number, up to 18 for the third waveform. Words not
    // set here stay 0.
    std::vector<std::int16_t> w(19, 0);
    w[3] = static_cast<std::int16_t>(s.variant);
    w[8] = Raw(s.rate);
    w[11] = static_cast<std::int16_t>(s.sync);
    w[13] = Raw(s.delay);
    w[14] = Raw(s.fade);
    w[15] = Raw(s.freeRunning);
    for (int k = 0; k < 3; ++k)
        w[16 + k] = static_cast<std::int16_t>(s.wave[k]);
    return w;
}

struct Lfo : ModuleHarness {
    Source gate, rateMod, sampleSource;
    explicit Lfo(const LfoSetup& s, float sampleRate = 48000.0f, HalcyonXKernel* kernel = nullptr)
        : ModuleHarness(kLfoType, kSlotLfo, 6, kernel) {
        // The rate must be known before the parameters are worked out, because the sample-and-hold
        // period is counted in samples: 48000 / 20 Hz = 2400.
        Kernel().SetSampleRate(sampleRate);
        Load(LfoWords(s));
        Create();
        Connect(0, gate);
        Connect(2, rateMod);
        Connect(5, sampleSource);
        // Gives each output a user, since an output without one is not computed.
        for (int k = 0; k < 3; ++k)
            Use(k);
    }
    // This is the module's live record, so tests can also write to it to change state between
    // blocks.
    LfoRecord& Rec() { return Record<LfoRecord>(); }
    float Out(int k) { return Output(k).value; }
    // Renders n blocks with the gate held (a note on first when noteOn).
    void Run(int n, bool noteOn = false) {
        for (int b = 0; b < n; ++b) {
            // The gate has to be set before the render that reads it. Run(5, true) gives one
            // rising block and four held ones; the note is not released.
            gate.Gate(noteOn && b == 0 ? kGateRising : kGateHeld);
            Render();
        }
    }
};

// Rising zero crossings per second of output k over the given seconds.
double MeasureHz(Lfo& lfo, int k, double seconds, float sampleRate = 48000.0f) {
    // For example, 20 seconds at 48 kHz are 30000 blocks.
    const int blocks = static_cast<int>(seconds * sampleRate / 32.0);
    int crossings = 0;
    float previous = lfo.Out(k);
    for (int b = 0; b < blocks; ++b) {
        lfo.Run(1);
        const float now = lfo.Out(k);
        // A value landing exactly on zero counts once, as the next block no longer has a negative
        // previous value. The count can be off by one, so the result is good to 1 / seconds: 0.05
        // Hz over 20 seconds.
        if (previous < 0.0f && now >= 0.0f)
            ++crossings;
        previous = now;
    }
    return crossings / seconds;
}

} // namespace

TEST(Lfo, WaveformTables) {
    // The top 8 bits of the phase pick one of 256 entries and the low 24 bits are the fraction.
    // Entry 256 repeats entry 0, so interpolation above entry 255 runs smoothly into the next
    // cycle.
    const auto& t = kLfoTables.shapes;
    EXPECT_FLOAT_EQ(t[kLfoRisingSaw][0], -1.0f);
    EXPECT_FLOAT_EQ(t[kLfoRisingSaw][255], 1.0f);
    EXPECT_FLOAT_EQ(t[kLfoRisingSaw][256], -1.0f);
    EXPECT_FLOAT_EQ(t[kLfoSquare][127], 1.0f);
    EXPECT_FLOAT_EQ(t[kLfoSquare][128], -1.0f);
    EXPECT_FLOAT_EQ(t[kLfoSquare][256], 1.0f);
    EXPECT_FLOAT_EQ(t[kLfoSine][64], 1.0f);
    EXPECT_NEAR(t[kLfoSine][128], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(t[kLfoSine][256], 0.0f);
    EXPECT_FLOAT_EQ(t[kLfoTriangle][32], 0.5f);
    EXPECT_FLOAT_EQ(t[kLfoTriangle][64], 1.0f);
    EXPECT_FLOAT_EQ(t[kLfoTriangle][128], 0.0f);
    EXPECT_FLOAT_EQ(t[kLfoTriangle][192], -1.0f);
    EXPECT_FLOAT_EQ(t[kLfoTriangle][256], 0.0f);
    // Interpolation between entries 64 and 65 of the triangle.
    EXPECT_FLOAT_EQ(LfoTableValue(t[kLfoTriangle], (64u << 24) | 0x800000u), 1.0f - 0.5f / 64.0f);
}

TEST(Lfo, SyncedRatesFollowTheTempo) {
    struct Case {
        double value;
        float tempo;
        double hz;
    };
    // Division 1 (v in 0.4375..0.5), -2 (0.375..0.4375: one cycle per two beats), -4, and 4 at 90 bpm.
    const Case cases[] = {{0.45, 120.0f, 2.0}, {0.40, 120.0f, 1.0}, {0.27, 120.0f, 0.5}, {0.66, 90.0f, 6.0}};
    // 120 bpm is 2 beats a second, so divisions 1, -2 and -4 give 2, 1 and 0.5 Hz. 90 bpm is 1.5
    // beats a second, and division 4 makes that 6 Hz.
    for (const Case& c : cases) {
        LfoSetup s;
        s.rate = c.value;
        s.sync = 1;
        Lfo lfo(s);
        lfo.Context().tempo = c.tempo;
        lfo.Run(1, true);
        lfo.Run(20);   // fade-in done
        // Crossings over 20 seconds resolve 0.05 Hz, hence the tolerance of 0.06. The record's own
        // rate is then checked far more closely.
        EXPECT_NEAR(MeasureHz(lfo, 0, 20.0), c.hz, 0.06) << c.value;
        EXPECT_NEAR(lfo.Rec().rate, c.hz, 1e-4) << c.value;
    }
}

TEST(Lfo, FreeRateAndRateModulation) {
    struct Case {
        double value;
        float modulation;
        float hz;
    };
    // 0.01 Hz x 256 = 2.56 Hz; 1 Hz x 256 stops at 20 Hz; 20 Hz at the top of the curve.
    const Case cases[] = {{0.0, 1.0f, 2.56f}, {0.5, 1.0f, 20.0f}, {1.0, 0.0f, 20.0f}, {0.5, -0.5f, 1.0f / 16.0f},
                          {0.0, -4.0f, 0.001f}};
    // A modulation of m multiplies the rate by 256 to the power m. With -0.5 the factor is 1/16,
    // so 1 Hz becomes 0.0625 Hz; with -4 the result is far below the floor of 0.001 Hz and stops
    // there.
    for (const Case& c : cases) {
        LfoSetup s;
        s.rate = c.value;
        Lfo lfo(s);
        lfo.rateMod.Set(c.modulation);
        lfo.Run(2);
        // The tolerance is relative because the expected rates run from 0.001 to 20 Hz.
        EXPECT_NEAR(lfo.Rec().rate, c.hz, c.hz * 1e-4f) << c.value << " " << c.modulation;
    }
    LfoSetup s;
    s.rate = 0.8;   // x = 8: 5 Hz
    Lfo lfo(s);
    lfo.Run(20);
    EXPECT_NEAR(MeasureHz(lfo, 0, 10.0), 5.0, 0.11);
}

TEST(Lfo, NoteOnRestartsThePhaseAndWaveformsReadTheOldPhase) {
    LfoSetup s;
    s.rate = 0.8;   // 5 Hz
    s.wave[0] = 2;  // sine
    s.wave[1] = 1;  // square
    s.wave[2] = 0;  // falling saw
    s.fade = 0.0;
    Lfo lfo(s);
    // Moves the phase away from 0 and completes the fade, so that the restart below can be seen.
    lfo.Run(37);
    ASSERT_FLOAT_EQ(lfo.Rec().fadeLevel, 1.0f);
    lfo.Rec().fadeStarted = 1;
    // The 32-bit phase is one cycle, and a block adds rate x 2^32 x 32 / sample rate. At 5 Hz and
    // 48 kHz that is 14316557 after truncation, about 300 blocks a cycle.
    EXPECT_EQ(BlockPhaseStep(5.0, 48000.0), static_cast<std::uint32_t>(5.0 * 4294967296.0 * 32.0 / 48000.0));

    // Note on: the phase restarts at 0 and the fade level at 0, so this block's outputs are 0.
    lfo.gate.Gate(kGateRising);
    lfo.Render();
    // Exactly one step: the phase went to 0, the outputs were read there, and then the block moved
    // it on.
    EXPECT_EQ(lfo.Rec().phase, BlockPhaseStep(lfo.Rec().rate, 48000.0));
    EXPECT_FLOAT_EQ(lfo.Out(0), 0.0f);
    // Run until the fade is complete, then compare with the tables at the block's old phase.
    lfo.Run(8);
    ASSERT_FLOAT_EQ(lfo.Rec().fadeLevel, 1.0f);
    // A cycle is about 300 blocks, so 400 blocks also take the phase through its wrap.
    for (int b = 0; b < 400; ++b) {
        // Must be taken before the render, which uses this phase for the outputs and then advances
        // it.
        const std::uint32_t phase = lfo.Rec().phase;
        lfo.Run(1);
        EXPECT_FLOAT_EQ(lfo.Out(0), LfoTableValue(kLfoTables.shapes[kLfoSine], phase));
        EXPECT_FLOAT_EQ(lfo.Out(1), LfoTableValue(kLfoTables.shapes[kLfoSquare], phase));
        // Waveform 0 has no table of its own; it is the rising saw negated.
        EXPECT_FLOAT_EQ(lfo.Out(2), -LfoTableValue(kLfoTables.shapes[kLfoRisingSaw], phase));
    }

    // The first values after a restart: sine 0, square +1, falling saw +1 (level aside).
    EXPECT_FLOAT_EQ(LfoTableValue(kLfoTables.shapes[kLfoSine], 0), 0.0f);
    EXPECT_FLOAT_EQ(LfoTableValue(kLfoTables.shapes[kLfoSquare], 0), 1.0f);
    EXPECT_FLOAT_EQ(-LfoTableValue(kLfoTables.shapes[kLfoRisingSaw], 0), 1.0f);
}

TEST(Lfo, FreeRunningKeepsThePhase) {
    LfoSetup s;
    s.rate = 0.8;
    s.freeRunning = 1.0;
    Lfo lfo(s);
    lfo.Run(10);
    const std::uint32_t before = lfo.Rec().phase;
    lfo.gate.Gate(kGateRising);
    lfo.Render();
    // The note on adds the usual step and does not reset the phase. Unsigned arithmetic wraps here
    // just as the phase does.
    EXPECT_EQ(lfo.Rec().phase, before + BlockPhaseStep(lfo.Rec().rate, 48000.0));
    // Free running spares the phase but not the fade, which still starts again from 0 and has
    // gained one increment by the end of the block.
    EXPECT_FLOAT_EQ(lfo.Rec().fadeLevel, 0.0f + lfo.Rec().fadeIncrement);
}

TEST(Lfo, UncomputedAndCopiedOutputs) {
    LfoSetup s;
    s.rate = 0.8;
    s.wave[0] = 1;
    s.wave[1] = 4;    // no shape: repeats output 0's value
    s.wave[2] = -1;   // left as it is
    Lfo lfo(s);
    // A marker value: it survives the renders only if waveform -1 writes nothing.
    lfo.Output(2).value = 0.25f;
    lfo.Run(40);
    EXPECT_FLOAT_EQ(lfo.Out(1), lfo.Out(0));
    EXPECT_FLOAT_EQ(lfo.Out(2), 0.25f);

    // Output 0 has no consumer: it stays, and output 1 (code 6) starts from 0.
    LfoSetup t;
    t.rate = 0.8;
    t.wave[0] = 1;
    t.wave[1] = 6;
    Lfo lfo2(t);
    // Without a user, output 0 is skipped and its 0.5 is not passed on. The value to repeat starts
    // at 0 in each block, which is what output 1 gets.
    lfo2.Output(0).SetUsers(0);
    lfo2.Output(0).value = 0.5f;
    lfo2.Run(40);
    EXPECT_FLOAT_EQ(lfo2.Out(0), 0.5f);
    EXPECT_FLOAT_EQ(lfo2.Out(1), 0.0f);

    // Without an input table nothing happens at all.
    const std::uint32_t phase = lfo2.Rec().phase;
    // Renders without the input table; the phase staying put shows that the module returned early.
    lfo2.Render(false);
    EXPECT_EQ(lfo2.Rec().phase, phase);
}

TEST(Lfo, SampleAndHoldTakesItsInputOncePerFreeCycle) {
    LfoSetup s;
    s.rate = 1.0;   // 20 Hz: the hold period is 2400 samples (75 blocks) at 48 kHz
    s.wave[0] = 5;
    Lfo lfo(s);
    EXPECT_EQ(lfo.Params<LfoParameters>().holdPeriod, 2400);
    lfo.sampleSource.Set(0.6f);
    lfo.Run(2);   // clocks 0 and 32 both lie within 33 samples of a period start
    lfo.sampleSource.Set(0.8f);
    lfo.Run(20);
    ASSERT_FLOAT_EQ(lfo.Rec().fadeLevel, 1.0f);
    // Blocks 22 to 74 still give 0.3, half of the 0.6 taken at the start, although the input has
    // been 0.8 since block 2.
    for (int b = 22; b < 75; ++b) {
        lfo.Run(1);
        ASSERT_FLOAT_EQ(lfo.Out(0), 0.3f) << b;
    }
    // 75 x 32 = 2400 samples is the start of the next period, so 0.8 is taken and halved.
    lfo.Run(1);   // block 75: clock 2400
    EXPECT_FLOAT_EQ(lfo.Out(0), 0.4f);

    // An audio source gives its first sample, halved.
    ModuleHarness raw(kLfoType, kSlotLfo, 6);
    raw.Kernel().SetSampleRate(48000.0f);
    raw.Load(LfoWords(s));
    raw.Create();
    raw.Use(0);
    AudioBufferPool& pool = raw.Context().bufferPool;
    const int cell = pool.Pop();
    ASSERT_GE(cell, 0);
    AudioOutput a;
    // The word combines the audio flag with the pool cell's index, stored from bit 12 up.
    a.word = kOutputAudio | (static_cast<std::uint32_t>(cell) << 12);
    a.value = 0.0f;
    a.pool = &pool;
    a.Buffer()[0] = -0.5f;
    // The second sample and the control value of 0 differ from the first sample, so reading either
    // of them would not give -0.25.
    a.Buffer()[1] = 0.9f;
    Source g;
    g.Gate(kGateHeld);
    raw.Connect(0, g);
    raw.Connect(5, &a);
    // Twenty blocks are enough to finish the fade, so the level no longer scales the output.
    for (int b = 0; b < 20; ++b)
        raw.Render();
    EXPECT_FLOAT_EQ(raw.Output(0).value, -0.25f);
    // Gives the cell back to the pool it came from.
    pool.Push(cell);
}

TEST(Lfo, FadeInAfterTheDelay) {
    LfoSetup s;
    s.rate = 0.8;
    s.wave[0] = 1;
    s.fade = 0.5;   // variant 8: 770 ms
    Lfo lfo(s);
    ASSERT_FLOAT_EQ(lfo.Params<LfoParameters>().fadeMs, 770.0f);
    // A delay word of 0 still means 1 ms, not none.
    ASSERT_FLOAT_EQ(lfo.Params<LfoParameters>().delayMs, 1.0f);
    const double blockMs = 32000.0 / 48000.0;
    float previous = 0.0f;
    int reachedAt = -1;
    for (int b = 0; b < 2000; ++b) {
        lfo.Run(1, b == 0);
        const float level = lfo.Rec().fadeLevel;
        ASSERT_GE(level, previous) << b;
        ASSERT_LE(level, 1.0f);
        // 385 ms is half the fade time. It falls in block 577, where the level should be near (385
        // - 1) / 770, just under 0.5.
        if (b == static_cast<int>(385.0 / blockMs)) {
            EXPECT_NEAR(level, 0.5f, 0.02f);
        }
        if (reachedAt < 0 && level >= 1.0f)
            reachedAt = b;
        previous = level;
    }
    // 1 ms of delay and 770 ms of fade. The tolerance covers a few blocks, since the level moves
    // once a block.
    EXPECT_NEAR(reachedAt * blockMs, 771.0, 3.0);

    // A later note on fades in again and reaches full level by the fade time.
    lfo.Run(1, true);
    EXPECT_FLOAT_EQ(lfo.Out(0), 0.0f);
    // Starts at 1 to count the note-on block rendered just above.
    int blocks = 1;
    // The limit turns a fade that stalls into a failed check instead of an endless loop.
    while (lfo.Rec().fadeLevel < 1.0f && blocks < 3000) {
        lfo.Run(1);
        ++blocks;
    }
    EXPECT_LE(blocks * blockMs, 772.0);
    EXPECT_GE(blocks * blockMs, 700.0);
}

TEST(Lfo, ZeroOrSpentFadeTimeGivesFullLevelAtOnce) {
    struct Case {
        float delayMs;
        float fadeMs;
    };
    // Fade 0 on the first start, fade equal to the delay clock, negative remaining time, NaN.
    const Case cases[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 2.0f / 3.0f}, {5.0f, 1.0f}, {0.0f, NAN}};
    for (const Case& c : cases) {
        LfoSetup s;
        s.rate = 0.8;
        s.wave[0] = 1;
        Lfo lfo(s);
        // Written straight into the parameters because the curves can't give these values: variant
        // 8 starts at 1 ms for the delay and 3.5 ms for the fade. At 48 kHz the 2/3 ms case is
        // exactly one block.
        lfo.Params<LfoParameters>().delayMs = c.delayMs;
        lfo.Params<LfoParameters>().fadeMs = c.fadeMs;
        lfo.Run(12);           // the first start
        lfo.Run(1, true);      // a second note: the remaining fade time applies
        for (int b = 0; b < 12; ++b) {
            lfo.Run(1);
            // A remaining time of zero must not end up as a division by zero: an infinite or NaN
            // increment would spoil the level and then the output.
            ASSERT_TRUE(std::isfinite(lfo.Rec().fadeIncrement)) << c.fadeMs;
            ASSERT_GE(lfo.Rec().fadeLevel, 0.0f);
            ASSERT_LE(lfo.Rec().fadeLevel, 1.0f);
            ASSERT_TRUE(std::isfinite(lfo.Out(0)));
        }
        EXPECT_FLOAT_EQ(lfo.Rec().fadeLevel, 1.0f) << c.delayMs << " " << c.fadeMs;
    }
}

TEST(Lfo, DelayAndFadeCurves) {
    // Variant 8 delay: 13 points; the fade reads the 11-point curve (never past its end).
    EXPECT_FLOAT_EQ(LfoDelayMs(8, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(LfoDelayMs(8, 1.0f), 11173.0f);
    // With 13 points, 0.5 lands on point 6 (0.5 x 12). As a fade the same curve uses 11 points, so
    // there 0.6 lands on point 6 (0.6 x 10); that is why 4195 appears again below.
    EXPECT_FLOAT_EQ(LfoDelayMs(8, 0.5f), 4195.0f);
    EXPECT_FLOAT_EQ(LfoFadeMs(8, 0.0f), 3.5f);
    EXPECT_FLOAT_EQ(LfoFadeMs(8, 0.95f), 36662.5f);
    EXPECT_FLOAT_EQ(LfoFadeMs(8, 1.0f), 38500.0f);
    float previous = 0.0f;
    for (int i = 0; i <= 1000; ++i) {
        const float ms = LfoFadeMs(8, static_cast<float>(i) / 1000.0f);
        // The curve must not fall; the small factor leaves room for float rounding between points.
        ASSERT_GE(ms, previous * 0.99999f) << i;
        ASSERT_LE(ms, 38500.0f);
        previous = ms;
    }
    // Other variants: the 11-point delay curve and the first 11 points of the 13-point one as fade.
    EXPECT_FLOAT_EQ(LfoDelayMs(3, 1.0f), 38500.0f);
    EXPECT_FLOAT_EQ(LfoFadeMs(3, 1.0f), 4901.0f);
    EXPECT_FLOAT_EQ(LfoFadeMs(3, 0.6f), 4195.0f);
    // Values below the range are held at the bottom of the curve.
    EXPECT_FLOAT_EQ(LfoRateHz(-1.0f), 0.01f);
    EXPECT_FLOAT_EQ(LfoRateHz(0.55f), 1.4f);
}

TEST(Lfo, SetParameterDisplays) {
    LfoSetup s;
    Lfo lfo(s);
    struct Case {
        int parameter;
        int value;
        bool reported;
        float display;
        int kind;
    };
    // The cases share one LFO and run in order. Setting parameter 11 turns sync on, so parameter 8
    // reports Hz before it and the tempo division after it.
    const Case cases[] = {
        {3, 8, true, 8.0f, 7},
        {8, Raw(0.8), true, LfoRateHz(Raw(0.8) / 16384.0f), 1},
        {10, 8192, true, 0.5f, 4},
        {13, 0, true, 1.0f, 5},
        {14, Raw(0.5), true, 770.0f, 5},
        {16, 5, true, 5.0f, 11},
        {12, 4000, false, 0.0f, -1},
        {9, 3, false, 0.0f, -1},
        {11, 1, true, 1.0f, 11},
        {8, Raw(0.45), true, 1.0f, 3},   // synced now: the division
        {8, Raw(0.40), true, -2.0f, 3},
        {8, Raw(0.27), true, -4.0f, 3},
    };
    for (const Case& c : cases) {
        const auto r = lfo.Set(c.parameter, c.value);
        EXPECT_EQ(r.reported, c.reported) << c.parameter;
        if (c.reported) {
            EXPECT_FLOAT_EQ(r.display, c.display) << c.parameter;
            EXPECT_EQ(r.kind, c.kind) << c.parameter;
        }
    }
    const auto& p = lfo.Params<LfoParameters>();
    EXPECT_FLOAT_EQ(p.parameter12, 4000.0f / 16384.0f);
    // The last rate case set 0.27, so that value is the one to expect in the parameters.
    const float rate = LfoRateHz(Raw(0.27) / 16384.0f);
    EXPECT_FLOAT_EQ(p.rate, rate);   // parameter 12 left the rate alone
    EXPECT_EQ(p.waveform[0], 5);
    // The hold period follows the free rate even while the LFO is synced.
    EXPECT_EQ(p.holdPeriod, static_cast<int>(48000.0 / static_cast<double>(rate)));
}

TEST(Lfo, IndicatorEveryFiftyOneBlocks) {
    struct Case {
        int wave;
        bool used;
        std::int32_t expected;
    };
    // Square at the start of its cycle reports +1; no computed output reports 0.
    const Case cases[] = {{1, true, 16384}, {1, false, 8192}, {-1, true, 8192}};
    // The indicator sends +1 as 16384 and 0 as 8192, the middle of its range.
    for (const Case& c : cases) {
        LfoSetup s;
        s.rate = 0.0;   // 0.01 Hz: the square stays at +1
        s.wave[0] = c.wave;
        Lfo lfo(s);
        if (!c.used)
            lfo.Output(0).SetUsers(0);
        // Fifty blocks send nothing and the 51st sends one reply, about every 34 ms at 48 kHz. The
        // second round below shows that the counter starts again.
        lfo.Run(50);
        EXPECT_TRUE(lfo.TakeData().empty());
        lfo.Run(1);
        const auto data = lfo.TakeData();
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(data[0].program, 1);
        EXPECT_EQ(data[0].slot, kSlotLfo);
        ASSERT_EQ(data[0].payload.size(), 4u);
        EXPECT_EQ(ReadI32(data[0].payload, 0), c.expected);
        lfo.Run(50);
        EXPECT_TRUE(lfo.TakeData().empty());
        lfo.Run(1);
        EXPECT_EQ(lfo.TakeData().size(), 1u);
    }
}

TEST(Lfo, IndicatorReachesTheOutputParameter) {
    halxtest::SpyFilter filter;
    ASSERT_TRUE(filter.Initialise());
    LfoSetup s;
    s.rate = 0.0;
    s.wave[0] = 1;
    // The LFO runs on the filter's kernel, so that its replies can reach the filter. The filter is
    // declared first and so outlives the LFO.
    Lfo lfo(s, 48000.0f, filter.Kernel());
    lfo.Run(51);
    lfo.Deliver();
    // Program 1 fills the upper set; its LFO indicator is output value 5.
    EXPECT_FLOAT_EQ(filter.OutputValue(5), 1.0f);
}

TEST(Lfo, NoTempoOrExtremeInputsStayFinite) {
    struct Case {
        float tempo;
        double rate;
        float modulation;
    };
    const Case cases[] = {{0.0f, 0.45, 0.0f},  {-120.0f, 0.45, 0.0f}, {NAN, 0.40, 0.0f},     {INFINITY, 0.99, 0.0f},
                          {120.0f, 0.0, 1e9f}, {120.0f, 1.0, -1e9f},  {120.0f, 0.45, NAN},   {1e-30f, 0.0, 0.0f}};
    for (const Case& c : cases) {
        // Each case runs free and synced, because tempo and rate value matter in different modes.
        for (int sync = 0; sync < 2; ++sync) {
            LfoSetup s;
            s.rate = c.rate;
            s.sync = sync;
            s.wave[0] = 2;
            s.wave[1] = 5;
            Lfo lfo(s);
            lfo.Context().tempo = c.tempo;
            lfo.rateMod.Set(c.modulation);
            lfo.sampleSource.Set(0.5f);
            lfo.Run(300, true);
            // Comparisons with NaN are false, so this range check also rejects a NaN rate.
            EXPECT_TRUE(lfo.Rec().rate >= 0.001f && lfo.Rec().rate <= 20.0f) << c.tempo << " " << sync;
            EXPECT_TRUE(std::isfinite(lfo.Out(0)));
            EXPECT_TRUE(std::isfinite(lfo.Out(1)));
        }
    }
    // Tempo 0 while synced: the rate stops at its floor.
    LfoSetup s;
    s.rate = 0.45;
    s.sync = 1;
    Lfo lfo(s);
    lfo.Context().tempo = 0.0f;
    lfo.Run(2);
    EXPECT_FLOAT_EQ(lfo.Rec().rate, 0.001f);
}

TEST(Lfo, PhaseStepWrapsForAnyRateAndSampleRate) {
    constexpr double kTwo32 = 4294967296.0;
    struct Case {
        double rate;
        double sr;
    };
    const Case cases[] = {{20.0, 44100.0}, {20.0, 100.0}, {12800.0, 48000.0}, {1e12, 8000.0}, {-3.0, 48000.0}};
    for (const Case& c : cases) {
        // Works out the step modulo one cycle. 20 Hz at a sample rate of 100 is 6.4 cycles a
        // block, of which 0.4 x 2^32 = 1717986918 remains.
        const double exact = std::fmod(c.rate * kTwo32 * 32.0 / c.sr, kTwo32);
        // fmod keeps the sign of its first argument, so a negative rate needs one cycle added to
        // give the unsigned step that moves the phase back.
        const double wrapped = exact < 0.0 ? exact + kTwo32 : exact;
        EXPECT_EQ(BlockPhaseStep(c.rate, c.sr), static_cast<std::uint32_t>(wrapped)) << c.rate << " " << c.sr;
    }
    // Inputs without a usable step give 0, so the phase stands still. Converting such a double to
    // an unsigned integer would be undefined behaviour.
    EXPECT_EQ(BlockPhaseStep(INFINITY, 48000.0), 0u);
    EXPECT_EQ(BlockPhaseStep(NAN, 48000.0), 0u);
    EXPECT_EQ(BlockPhaseStep(1.0, 0.0), 0u);
}

// --- LFO delay -------------------------------------------------------------------

namespace {

// Input 0 is the LFO value and input 1 the gate. The source stays at 0.8 unless a test changes it,
// so the output shows 0.8 at full level.
struct Delay : ModuleHarness {
    Source lfo, gate;
    Delay(double delay, double fall, int fallOnRelease) : ModuleHarness(kLfoDelayType, kSlotDelay0, 2) {
        Kernel().SetSampleRate(48000.0f);
        std::vector<std::int16_t> w(12, 0);
        w[7] = Raw(delay);
        w[8] = Raw(fall);
        w[10] = static_cast<std::int16_t>(fallOnRelease);
        Load(w);
        Create();
        Connect(0, lfo);
        Connect(1, gate);
        lfo.Set(0.8f);
    }
    LfoDelayRecord& Rec() { return Record<LfoDelayRecord>(); }
    void Block(std::uint32_t code) {
        gate.Gate(code);
        Render();
    }
};

} // namespace

TEST(LfoDelay, WaitRiseAndFullLevel) {
    Delay d(1.0 / 6.0, 0.0, 0);   // D = 10 ms: wait 3.33 ms, rise 6.67 ms
    const auto& p = d.Params<LfoDelayParameters>();
    EXPECT_NEAR(p.waitMs, 10.0 / 3.0, 1e-2);
    EXPECT_NEAR(p.riseMs, 2.0 * p.waitMs, 1e-9);
    EXPECT_EQ(d.Rec().stage, kDelayOff);
    d.Block(kGateRising);
    EXPECT_FLOAT_EQ(d.Output(0).value, 0.0f);
    int waited = 1;
    while (d.Rec().stage == kDelayWaiting) {
        // The block that leaves the waiting stage still has to give 0, because the output is
        // checked after every block here.
        d.Block(kGateHeld);
        ++waited;
        ASSERT_FLOAT_EQ(d.Output(0).value, 0.0f);
    }
    // Rounded up because the stage can change only once a block; waited starts at 1 for the
    // note-on block.
    EXPECT_EQ(waited, static_cast<int>(std::ceil(p.waitMs / (32000.0 / 48000.0))));   // about 3.33 ms
    float previous = 0.0f;
    int rising = 0;
    while (d.Rec().stage != kDelayFull && rising < 100) {
        d.Block(kGateHeld);
        ++rising;
        ASSERT_GE(d.Output(0).value, previous);
        previous = d.Output(0).value;
    }
    // 6.67 ms of rise is 10 blocks, plus one that switches to the full stage.
    EXPECT_NEAR(rising, 11, 1);
    EXPECT_FLOAT_EQ(d.Output(0).value, 0.8f);
    // A note off without parameter 10 keeps the full level.
    d.Block(kGateFalling);
    d.Block(kGateIdle);
    EXPECT_FLOAT_EQ(d.Output(0).value, 0.8f);
    // The LFO value is followed at full level.
    d.lfo.Set(-0.3f);
    d.Block(kGateIdle);
    EXPECT_FLOAT_EQ(d.Output(0).value, -0.3f);
}

TEST(LfoDelay, ShortestDelayAndFallOnRelease) {
    Delay d(0.0, 0.5, 1);
    const auto& p = d.Params<LfoDelayParameters>();
    // The shortest delay is 0.1 ms, again split one to two. Both parts are shorter than a block,
    // so the note on and three held blocks are enough to reach full level.
    EXPECT_NEAR(p.waitMs, 0.0333333333, 1e-9);
    EXPECT_NEAR(p.riseMs, 0.0666666666, 1e-9);
    // Half the range is 0.01 + 0.5 x 999.99, about 500 ms.
    EXPECT_NEAR(p.fallMs, 0.01f + 0.5f * 999.99f, 1e-3f);
    d.Block(kGateRising);
    d.Block(kGateHeld);
    d.Block(kGateHeld);
    d.Block(kGateHeld);
    EXPECT_EQ(d.Rec().stage, kDelayFull);
    EXPECT_FLOAT_EQ(d.Output(0).value, 0.8f);
    d.Block(kGateFalling);
    EXPECT_EQ(d.Rec().stage, kDelayFalling);
    int blocks = 1;
    while (d.Rec().stage != kDelayOff && blocks < 2000) {
        d.Block(kGateIdle);
        ++blocks;
    }
    // 500 ms of 0.667 ms blocks, plus the block that switches the stage off.
    EXPECT_NEAR(blocks, 752, 2);
    EXPECT_FLOAT_EQ(d.Output(0).value, 0.0f);
}

TEST(LfoDelay, WithoutGateTheOutputIsZero) {
    ModuleHarness h(kLfoDelayType, kSlotDelay0, 2);
    h.Load(std::vector<std::int16_t>(12, 0));
    h.Create();
    Source lfo;
    lfo.Set(1.0f);
    h.Connect(0, lfo);
    // Put in beforehand so that a module that wrote nothing would leave 0.7. The delay has to
    // write 0 both without a gate and without an input table.
    h.Output(0).value = 0.7f;
    h.Render();
    EXPECT_FLOAT_EQ(h.Output(0).value, 0.0f);
    h.Output(0).value = 0.7f;
    h.Render(false);
    EXPECT_FLOAT_EQ(h.Output(0).value, 0.0f);
}

TEST(LfoDelay, SetParameterDisplays) {
    Delay d(0.0, 0.0, 0);
    auto r = d.Set(7, 16384);
    EXPECT_TRUE(r.reported);
    // The longest delay is 11842 ms, but the display is two thirds of it, about 7894.67 ms, which
    // equals the rise time.
    EXPECT_NEAR(r.display, 11842.0 * 0.666666666, 0.01);
    EXPECT_EQ(r.kind, 5);
    r = d.Set(8, 16384);
    EXPECT_FLOAT_EQ(r.display, 1000.0f);
    EXPECT_EQ(r.kind, 5);
    r = d.Set(8, -8000);   // below the range: the shortest fall
    EXPECT_FLOAT_EQ(r.display, 0.01f);
    r = d.Set(11, 1);
    EXPECT_FLOAT_EQ(r.display, 1.0f);
    EXPECT_EQ(r.kind, 8);
    // Setting parameter 10 on a running module neither reports nor changes the flag, which keeps
    // the value loaded with the words.
    EXPECT_FALSE(d.Set(10, 1).reported);
    EXPECT_EQ(d.Params<LfoDelayParameters>().fallOnRelease, 0);
}

// Blocks that only move the LFO on (nothing reads its values) leave it where full
// renders leave it: every state field bit for bit after every block, the values a
// settled copy gives equal to the full render's, the same indicator replies, and
// the next full blocks identical. Runs of such blocks fall across note ons, the
// delay and fade, sample-and-hold periods and rate modulation.
TEST(Lfo, MovingOnWithoutValuesMatchesFullRenders) {
    struct Case {
        const char* name;
        LfoSetup setup;
        bool rateModulated;
    };
    std::vector<Case> cases;
    {
        LfoSetup s;
        s.rate = 0.8;
        s.delay = 0.3;
        s.fade = 0.4;
        s.freeRunning = 1.0;
        s.wave[0] = 2;
        s.wave[1] = 5;
        s.wave[2] = 4;   // repeats the previous output's waveform
        // Each push copies the setup, so the later cases inherit whatever is not set again: the
        // second still has rate 0.8, delay 0.3 and fade 0.4.
        cases.push_back({"free sine, hold, copy", s, false});
        s.freeRunning = 0.0;
        s.wave[0] = 3;
        s.wave[1] = 0;
        s.wave[2] = 1;
        cases.push_back({"restarting, modulated rate", s, true});
        s.rate = 1.0;
        s.wave[0] = 5;
        s.wave[1] = -1;
        s.wave[2] = 5;
        s.delay = 0.0;
        s.fade = 0.0;
        cases.push_back({"fast hold", s, false});
    }
    // Comparing bits is stricter than comparing floats: 0 and -0 differ, and a NaN matches a NaN
    // of the same pattern.
    auto bits = [](float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lfo full(c.setup);
        Lfo moved(c.setup);
        Lfo settled(c.setup);   // takes a copy of `moved` and settles it
        std::uint32_t noise = 12345u;
        int quietBlocks = 0;
        for (int b = 0; b < 6000; ++b) {
            // A fixed seed gives the same input in every run. The top 24 bits fit a float exactly
            // and are mapped to -0.5 up to just under 0.5.
            noise = noise * 1664525u + 1013904223u;
            const float sample = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
            // A note starts every 900 blocks and gets one falling block halfway through.
            const std::uint32_t gate = b % 900 == 0 ? kGateRising : b % 900 == 450 ? kGateFalling : kGateHeld;
            const float rate = c.rateModulated ? 0.3f * std::sin(0.001f * static_cast<float>(b)) : 0.0f;
            for (Lfo* l : {&full, &moved}) {
                l->gate.Gate(gate);
                l->sampleSource.Set(sample);
                l->rateMod.Set(rate);
            }
            // Blocks go in runs of 41, one full run and then three quiet ones, so 123 quiet blocks
            // follow each other. The note ons after block 0 all land in quiet runs.
            const bool quiet = (b / 41) % 4 != 0;
            full.Render();
            if (quiet) {
                moved.RenderBy(&LfoAdvance);
                ++quietBlocks;
            } else {
                // Quiet blocks leave the output values behind, so they are settled before full
                // rendering takes over again.
                LfoSettleValues(moved.RecordPtr());
                moved.Render();
            }
            const LfoRecord& f = full.Rec();
            const LfoRecord& m = moved.Rec();
            ASSERT_EQ(m.phase, f.phase) << "block " << b;
            ASSERT_EQ(bits(m.rate), bits(f.rate)) << "block " << b;
            ASSERT_EQ(bits(m.fadeLevel), bits(f.fadeLevel)) << "block " << b;
            ASSERT_EQ(bits(m.fadeIncrement), bits(f.fadeIncrement)) << "block " << b;
            ASSERT_EQ(bits(m.delayClockMs), bits(f.delayClockMs)) << "block " << b;
            ASSERT_EQ(m.fadeStarted, f.fadeStarted) << "block " << b;
            ASSERT_EQ(bits(m.heldValue), bits(f.heldValue)) << "block " << b;
            ASSERT_EQ(m.sampleClock, f.sampleClock) << "block " << b;
            ASSERT_EQ(m.indicatorCounter, f.indicatorCounter) << "block " << b;
            // Settles a copy, not the moved LFO itself, whose values must stay unsettled through
            // the quiet run for the test to mean anything.
            std::memcpy(static_cast<void*>(settled.RecordPtr()), moved.RecordPtr(), sizeof(LfoRecord));
            LfoSettleValues(settled.RecordPtr());
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(bits(settled.Out(k)), bits(full.Out(k))) << "block " << b << " output " << k;
        }
        // 36 rounds of 164 blocks give 4428 quiet ones and the remaining 96 blocks add 55, so 4483
        // in all.
        EXPECT_GT(quietBlocks, 4000);
        const auto fullReplies = full.TakeData();
        const auto movedReplies = moved.TakeData();
        ASSERT_EQ(movedReplies.size(), fullReplies.size());
        // One reply every 51 blocks makes 117 over 6000, so the comparison below can't pass on
        // empty lists.
        EXPECT_GT(fullReplies.size(), 100u);
        for (std::size_t i = 0; i < fullReplies.size(); ++i)
            EXPECT_EQ(movedReplies[i].payload, fullReplies[i].payload) << "reply " << i;
    }
}
