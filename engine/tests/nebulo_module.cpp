/*
 * Checks a module of three LFOs, the third of which rotates the first two as a point in the plane.
 * A setup struct becomes parameter words, the fixture loads them, creates the module and wires its
 * gate and modulation inputs, and each test renders blocks and reads the record, outputs or
 * display messages. Outputs 0 to 2 are the LFOs, 3 their mean, 4 and 5 the rotated pair and 6 that
 * pair's mean. Timing figures assume 48 kHz and blocks of 32 samples.
 */
#include "singlemodulefixture.h"

#include "engine/src/modules/lfowaveforms.h"
#include "engine/src/modules/nebulomodule.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace halxtest8;

namespace {

constexpr int kSlotNebulo = 25;

// The defaults keep all three LFOs still: rate 0 holds the phase at 0, so one block shows each
// shape's starting value. Shape 0 is a rising saw, 1 a square and 2 a sine.
struct NebuloSetup {
    int shape[3] = {2, 2, 2};
    double rate[3] = {0.0, 0.0, 0.0};
    double angle = 0.0;   // 0..1 of a turn
    int sync = 0;
    int freeRunning = 0;
};

struct Nebulo : ModuleHarness {
    Source gate, lfo3Mod;
    explicit Nebulo(const NebuloSetup& s, HalcyonXKernel* kernel = nullptr)
        : ModuleHarness(kNebuloType, kSlotNebulo, 5, kernel) {
        Kernel().SetSampleRate(48000.0f);
        // Word index and parameter number are the same, so SetParameterDisplays uses these numbers
        // too. Words not set here stay 0.
        std::vector<std::int16_t> w(23, 0);
        for (int k = 0; k < 3; ++k) {
            w[8 + k] = static_cast<std::int16_t>(s.shape[k]);
            w[11 + k] = Raw(s.rate[k]);
        }
        w[20] = Raw(s.angle);
        w[21] = static_cast<std::int16_t>(s.sync);
        w[22] = static_cast<std::int16_t>(s.freeRunning);
        Load(w);
        Create();
        Connect(0, gate);
        Connect(3, lfo3Mod);
        // A held gate is no note on, so the phases run on from creation until a test sends
        // kGateRising.
        gate.Gate(kGateHeld);
        for (int k = 0; k < 7; ++k)
            Use(k);
    }
    NebuloRecord& Rec() { return Record<NebuloRecord>(); }
    float Out(int k) { return Output(k).value; }
    void Run(int n) {
        for (int b = 0; b < n; ++b)
            Render();
    }
};

} // namespace

TEST(Nebulo, RotationIdentities) {
    constexpr float a = 0.99999f;
    struct Case {
        int shape3;          // LFO 3 at phase 0: rising saw -1, sine 0, square +1
        double angle;
        float x, y;          // expected, with LFO 1 square (+1) and LFO 2 rising saw (-1)
    };
    const Case cases[] = {
        {0, 0.0, a, -a},     // theta = 0: X = a1, Y = a2
        {2, 0.0, -a, a},     // theta = pi: X = -a1, Y = -a2
        {1, 0.0, a, -a},     // theta = 2 pi
        {0, 0.25, a, a},     // theta = pi/2: X = -a2, Y = a1
    };
    // The expected values follow theta = (LFO 3 + 1) * pi + angle, X = a1 cos - a2 sin and Y = a1
    // sin + a2 cos.
    for (const Case& c : cases) {
        NebuloSetup s;
        s.shape[0] = 1;
        s.shape[1] = 0;
        s.shape[2] = c.shape3;
        s.angle = c.angle;
        Nebulo n(s);
        n.Run(1);
        EXPECT_NEAR(n.Out(0), a, 1e-6f);
        EXPECT_NEAR(n.Out(1), -a, 1e-6f);
        // Looser than the 1e-6 above because LFO 3 peaks at 0.99999: theta misses 0 or 2 pi by
        // about 3.1e-5, and X and Y shift by as much.
        EXPECT_NEAR(n.Out(4), c.x, 2e-4f) << c.shape3 << " " << c.angle;
        EXPECT_NEAR(n.Out(5), c.y, 2e-4f) << c.shape3 << " " << c.angle;
        EXPECT_NEAR(n.Out(3), (n.Out(0) + n.Out(1) + n.Out(2)) / 3.0f, 1e-6f);
        EXPECT_NEAR(n.Out(6), (n.Out(4) + n.Out(5)) * 0.5f, 1e-6f);
        // The rotation keeps the length of (a1, a2).
        EXPECT_NEAR(std::hypot(n.Out(4), n.Out(5)), std::hypot(n.Out(0), n.Out(1)), 1e-5f);
    }
}

TEST(Nebulo, RatesFreeAndSynced) {
    EXPECT_FLOAT_EQ(NebuloRateHz(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(NebuloRateHz(1.0f), 50.0f);
    EXPECT_FLOAT_EQ(NebuloRateHz(0.55f), 2.25f);
    EXPECT_FLOAT_EQ(NebuloDivision(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(NebuloDivision(-0.5f), 0.0f);
    EXPECT_FLOAT_EQ(NebuloDivision(0.01f), -8.0f);
    EXPECT_FLOAT_EQ(NebuloDivision(0.45f), 1.0f);
    EXPECT_FLOAT_EQ(NebuloDivision(1.0f), 9.0f);

    struct Case {
        double value;
        int sync;
        float tempo;
        float hz;
    };
    // 120 bpm is two beats a second, and 0.45 selects division 1, one cycle a beat, hence 2 Hz.
    // 0.27 gives one cycle in four beats, 0.5 Hz. A tempo of 0 or NaN has to stop a synced LFO.
    const Case cases[] = {{0.0, 0, 120.0f, 0.0f}, {0.0, 1, 120.0f, 0.0f}, {0.45, 1, 120.0f, 2.0f},
                          {0.27, 1, 120.0f, 0.5f}, {0.5625, 0, 120.0f, 2.5625f}, {0.45, 1, 0.0f, 0.0f},
                          {0.45, 1, NAN, 0.0f}};
    for (const Case& c : cases) {
        NebuloSetup s;
        s.rate[0] = s.rate[1] = s.rate[2] = c.value;
        s.sync = c.sync;
        Nebulo n(s);
        n.Context().tempo = c.tempo;
        n.Run(1);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(n.Rec().rate[k], c.hz) << c.value << " " << c.sync;
        // Phases start at 0, so after one block the phase is exactly one block step.
        EXPECT_EQ(n.Rec().phase[0], BlockPhaseStep(c.hz, 48000.0));
    }

    // Measured: LFO 1 synced to division 1 at 120 bpm crosses zero twice a second upwards.
    NebuloSetup s;
    s.rate[0] = 0.45;
    s.sync = 1;
    Nebulo n(s);
    int crossings = 0;
    // Starting below zero makes the first block count as a crossing. At 2 Hz they then fall at 0,
    // 0.5 and so on to 9.5 s, 20 in all; the tolerance covers one at the very end.
    float previous = -1.0f;
    for (int b = 0; b < 15000; ++b) {   // 10 s
        n.Run(1);
        if (previous < 0.0f && n.Out(0) >= 0.0f)
            ++crossings;
        previous = n.Out(0);
    }
    EXPECT_NEAR(crossings, 20, 1);
}

TEST(Nebulo, NoteOnRestartsUnlessFreeRunning) {
    for (int freeRunning = 0; freeRunning < 2; ++freeRunning) {
        NebuloSetup s;
        s.rate[0] = s.rate[1] = s.rate[2] = 0.5;
        s.freeRunning = freeRunning;
        Nebulo n(s);
        n.Run(10);
        const std::uint32_t before = n.Rec().phase[1];
        ASSERT_NE(before, 0u);
        n.gate.Gate(kGateRising);
        n.Run(1);
        const std::uint32_t step = BlockPhaseStep(1.0, 48000.0);
        // The restart comes before the block's step is added, so the phase reads one step, about
        // 2.86 million, and not 0. Free running, it reads eleven steps.
        EXPECT_EQ(n.Rec().phase[1], freeRunning != 0 ? before + step : step);
    }
}

TEST(Nebulo, Lfo3ModulationWrapsThePhaseWithoutOverflow) {
    // 50 Hz x 256^1 = 12,800 Hz: the block step is far above 2^32 and wraps.
    NebuloSetup s;
    s.rate[2] = 1.0;
    Nebulo n(s);
    n.lfo3Mod.Set(1.0f);
    std::uint32_t expected = 0;
    const std::uint32_t step = BlockPhaseStep(12800.0, 48000.0);
    // 12,800 Hz is 8.53 turns per block of 32 samples. The reduction modulo 2^32 comes first
    // because converting a double outside the uint32_t range is undefined.
    const double exact = std::fmod(12800.0 * 4294967296.0 * 32.0 / 48000.0, 4294967296.0);
    EXPECT_EQ(step, static_cast<std::uint32_t>(exact));
    for (int b = 0; b < 100; ++b) {
        n.Run(1);
        expected += step;
        ASSERT_EQ(n.Rec().phase[2], expected);
        ASSERT_TRUE(std::isfinite(n.Out(2)));
        ASSERT_LE(std::fabs(n.Out(2)), 1.0f);
    }
    // Any modulation value gives finite outputs.
    for (float m : {1e6f, -1e6f, NAN, INFINITY, -INFINITY, 3.0f}) {
        // 256^1e6 is beyond a float, so the rate stays finite only if the module bounds it. Three
        // blocks show whether a bad phase carries over.
        n.lfo3Mod.Set(m);
        n.Run(3);
        for (int k = 0; k < 7; ++k)
            EXPECT_TRUE(std::isfinite(n.Out(k))) << m << " " << k;
        EXPECT_TRUE(std::isfinite(n.Rec().rate[2])) << m;
    }
}

TEST(Nebulo, UnknownShapesAndUnusedOutputs) {
    NebuloSetup s;
    s.shape[0] = 7;
    s.shape[1] = -3;
    s.shape[2] = 2;
    Nebulo n(s);
    n.Output(6).SetUsers(0);
    // A marker: LFO 1 and 2 are 0 here, so a written output 6 would read 0. Finding 0.125 intact
    // shows that an output without users is left alone.
    n.Output(6).value = 0.125f;
    n.Run(3);
    EXPECT_FLOAT_EQ(n.Out(0), 0.0f);
    EXPECT_FLOAT_EQ(n.Out(1), 0.0f);
    EXPECT_FLOAT_EQ(n.Out(6), 0.125f);
    // Without an input table nothing changes.
    n.Output(0).value = 0.5f;
    // A full render would put 0 back into output 0, so the surviving 0.5 shows that nothing was
    // written.
    n.Render(false);
    EXPECT_FLOAT_EQ(n.Out(0), 0.5f);
}

TEST(Nebulo, DisplayFramesEveryFiftyFiveBlocks) {
    NebuloSetup s;
    s.shape[0] = 1;   // +1
    s.shape[1] = 0;   // -1
    s.shape[2] = 2;   // 0: theta = pi
    Nebulo n(s);
    // One message goes out per 55 blocks, about 36.7 ms, so 54 must yield nothing. The second
    // round below shows that the count starts again.
    n.Run(54);
    EXPECT_TRUE(n.TakeData().empty());
    n.Run(1);
    auto data = n.TakeData();
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].program, 1);
    EXPECT_EQ(data[0].slot, kSlotNebulo);
    ASSERT_EQ(data[0].payload.size(), 80u);
    const double x = -0.99999, y = 0.99999;
    // Fixed point with 16384 as 1.0: X maps to 0.15 and truncates to 2457, Y to 13926. The sine of
    // the float pi is slightly negative, so the last entry can land on 8191 instead of 8192; the
    // check allows 1.
    const std::int32_t expected[4] = {
        static_cast<std::int32_t>(static_cast<float>(x * 0.35 + 0.5) * 16384.0f),
        static_cast<std::int32_t>(static_cast<float>(y * 0.35 + 0.5) * 16384.0f),
        0,                                                     // (cos(pi) + 1) / 2
        static_cast<std::int32_t>(static_cast<float>((std::sin(3.1415927f) + 1.0) * 0.5) * 16384.0f)};
    // 80 bytes are five frames of four 32-bit values. The LFOs are still, which makes all five
    // frames equal.
    for (int f = 0; f < 5; ++f)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(ReadI32(data[0].payload, static_cast<std::size_t>(16 * f + 4 * k)), expected[k], 1)
                << f << " " << k;
    n.Run(54);
    EXPECT_TRUE(n.TakeData().empty());
    n.Run(1);
    EXPECT_EQ(n.TakeData().size(), 1u);
}

TEST(Nebulo, DisplayFramesReachTheOutputParameters) {
    // Declared before the module so that it is destroyed after it: the module runs on this
    // filter's kernel.
    halxtest::SpyFilter filter;
    ASSERT_TRUE(filter.Initialise());
    NebuloSetup s;
    s.shape[0] = 1;
    s.shape[1] = 0;
    s.shape[2] = 0;   // theta = 0: X = a1, Y = a2
    Nebulo n(s, filter.Kernel());
    n.Run(55);
    n.Deliver();
    EXPECT_NEAR(filter.OutputValue(0), 0.99999f * 0.35f + 0.5f, 1e-3f);
    EXPECT_NEAR(filter.OutputValue(1), -0.99999f * 0.35f + 0.5f, 1e-3f);
    EXPECT_NEAR(filter.OutputValue(2), 1.0f, 1e-3f);   // cosine
    EXPECT_NEAR(filter.OutputValue(3), 0.0f, 1e-3f);   // sine
}

TEST(Nebulo, SetParameterDisplays) {
    NebuloSetup s;
    Nebulo n(s);
    struct Case {
        int parameter;
        int value;
        bool reported;
        float display;
        int kind;
    };
    const Case cases[] = {
        {8, 3, true, 3.0f, 11},       {12, Raw(0.5625), true, 2.5625f, 1}, {14, 90, true, 90.0f, 10},
        {18, 250, true, 250.0f, 5},   {20, 16384, true, 16384 * 0.021972656f, 10},
        {22, 1, true, 1.0f, 11},      {21, 1, true, 1.0f, 11},         {12, Raw(0.40), true, -2.0f, 3},
        {7, 5, false, 0.0f, 11},      {23, 5, false, 0.0f, 11},
    };
    // The cases share one module and must stay in order. Parameter 12 shows 2.5625 Hz while sync
    // is off; once 21 has switched sync on, it shows a division, -2, with another kind.
    for (const Case& c : cases) {
        const auto r = n.Set(c.parameter, c.value);
        EXPECT_EQ(r.reported, c.reported) << c.parameter;
        EXPECT_EQ(r.kind, c.kind) << c.parameter;
        if (c.reported) {
            EXPECT_FLOAT_EQ(r.display, c.display) << c.parameter;
        }
    }
    EXPECT_NEAR(n.Set(20, 16384).display, 360.0f, 1e-3f);
    // Setting has to reach the parameter block as well as the display: 16384 * 0.0003834839 =
    // 6.283 rad, the angle that loading gives below.
    const auto& p = n.Params<NebuloParameters>();
    EXPECT_FLOAT_EQ(p.angle, 16384 * 0.0003834839f);
    EXPECT_EQ(p.shape[0], 3);
    EXPECT_FLOAT_EQ(p.degrees[0], 90.0f);
    EXPECT_EQ(p.freeRunning, 1);

    // The angle at load: a full word turns by 6.283 rad.
    NebuloSetup full;
    full.angle = 1.0;
    Nebulo m(full);
    EXPECT_FLOAT_EQ(m.Params<NebuloParameters>().angle, 6.283f);
}

// Blocks that only move the Nebulo on (nothing reads its values) leave it where full
// renders leave it: phases and rates bit for bit after every block, the values a
// settled copy gives equal to the full render's, the same display frames, and the
// next full blocks identical; through note ons, a modulated third LFO and a still one.
TEST(Nebulo, MovingOnWithoutValuesMatchesFullRenders) {
    struct Case {
        const char* name;
        NebuloSetup setup;
        bool modulated;
    };
    std::vector<Case> cases;
    {
        NebuloSetup s;
        s.shape[0] = 2;
        s.shape[1] = 3;
        s.shape[2] = 0;
        s.rate[0] = 0.55;
        s.rate[1] = 0.7;
        s.rate[2] = 0.4;
        s.angle = 0.3;
        cases.push_back({"restarting, modulated", s, true});
        s.freeRunning = 1;
        s.rate[2] = 0.0;   // a still third LFO keeps its angle
        cases.push_back({"free, still angle", s, false});
    }
    // Compares bit patterns, since == would call 0 and -0 equal.
    auto bits = [](float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Nebulo full(c.setup);
        Nebulo moved(c.setup);
        Nebulo settled(c.setup);   // takes a copy of `moved` and settles it
        int quietBlocks = 0;
        std::vector<std::vector<std::uint8_t>> fullReplies, movedReplies;
        auto collect = [](Nebulo& n, std::vector<std::vector<std::uint8_t>>& into) {
            for (auto& d : n.TakeData())
                into.push_back(std::move(d.payload));
        };
        for (int b = 0; b < 6000; ++b) {
            if (b % 50 == 0) {   // the reply buffer holds a few frames only
                collect(full, fullReplies);
                collect(moved, movedReplies);
            }
            const std::uint32_t gate = b % 700 == 0 ? kGateRising : b % 700 == 350 ? kGateFalling : kGateHeld;
            const float mod = c.modulated ? 0.4f * std::sin(0.002f * static_cast<float>(b)) : 0.0f;
            for (Nebulo* n : {&full, &moved}) {
                n->gate.Gate(gate);
                n->lfo3Mod.Set(mod);
            }
            // A cycle of 145 blocks: 29 full, then 116 that only move on. Over 6000 blocks that
            // makes 4782 quiet ones, which the count at the end guards.
            const bool quiet = (b / 29) % 5 != 0;
            full.Render();
            if (quiet) {
                moved.RenderBy(&NebuloAdvance);
                ++quietBlocks;
            } else {
                // Quiet blocks leave the output values behind the phases, so they are settled
                // before the full render. Within a full stretch this acts on values already
                // current and must change nothing.
                NebuloSettleValues(moved.RecordPtr());
                moved.Render();
            }
            const NebuloRecord& f = full.Rec();
            const NebuloRecord& m = moved.Rec();
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(m.phase[k], f.phase[k]) << "block " << b;
                ASSERT_EQ(bits(m.rate[k]), bits(f.rate[k])) << "block " << b;
            }
            ASSERT_EQ(m.blockCounter, f.blockCounter) << "block " << b;
            ASSERT_EQ(m.frameIndex, f.frameIndex) << "block " << b;
            ASSERT_EQ(std::memcmp(m.frames, f.frames, sizeof f.frames), 0) << "block " << b;
            // Settling a copy keeps the check from touching `moved`, so later quiet blocks still
            // start from unsettled values. `settled` is never rendered itself.
            std::memcpy(static_cast<void*>(settled.RecordPtr()), moved.RecordPtr(), sizeof(NebuloRecord));
            NebuloSettleValues(settled.RecordPtr());
            for (int k = 0; k < 7; ++k)
                ASSERT_EQ(bits(settled.Out(k)), bits(full.Out(k))) << "block " << b << " output " << k;
        }
        EXPECT_GT(quietBlocks, 4000);
        // Fetches the messages since the last collection at block 5950. 6000 blocks at 55 per
        // message give 109.
        collect(full, fullReplies);
        collect(moved, movedReplies);
        EXPECT_GT(fullReplies.size(), 100u);
        EXPECT_EQ(movedReplies, fullReplies);
    }
}
