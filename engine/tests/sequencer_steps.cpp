#include "singlemodulefixture.h"

#include "engine/src/modules/sequencermodule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace halxtest8;

namespace {

constexpr int kSlotSequencer = 24;
constexpr double kBlockMs = 32000.0 / 48000.0;

struct LineSetup {
    int range = 12;
    double glide = 0.0, attack = 0.0, level = 1.0, decay = 0.0;
    std::uint32_t accent = 0, glideMask = 0, trigger = 0xFFFFFFFFu;
    double values[32] = {};   // -1 .. 1
};

struct SeqSetup {
    int report = 1;
    int lines = 1;
    int rateRaw = 8192;   // 120 steps per minute before the quantize factor
    int quantizeRaw = 16; // q = 4
    int loopStart = 0;
    int last = 7;
    double swing = 0.0;
    int order = kSeqForward;
    int sync = 1;
    int restart = 1;
    int stop = 0;
    LineSetup line[3];
};

std::vector<std::int16_t> SeqWords(const SeqSetup& s) {
    std::vector<std::int16_t> w(kSequencerParameters, 0);
    w[7] = static_cast<std::int16_t>(s.report);
    w[8] = static_cast<std::int16_t>(s.lines);
    w[9] = static_cast<std::int16_t>(s.rateRaw);
    w[10] = static_cast<std::int16_t>(s.quantizeRaw);
    w[11] = static_cast<std::int16_t>(s.loopStart);
    w[12] = static_cast<std::int16_t>(s.last);
    w[13] = Raw(s.swing);
    w[14] = static_cast<std::int16_t>(s.order);
    w[15] = static_cast<std::int16_t>(s.sync);
    w[16] = static_cast<std::int16_t>(s.restart);
    w[17] = static_cast<std::int16_t>(s.stop);
    for (int l = 0; l < 3; ++l) {
        const int b = kSequencerLineBase + kSequencerLineStride * l;
        const LineSetup& ls = s.line[l];
        w[b] = static_cast<std::int16_t>(ls.range);
        w[b + 1] = Raw(ls.glide);
        w[b + 2] = Raw(ls.attack);
        w[b + 3] = Raw(ls.level);
        w[b + 4] = Raw(ls.decay);
        for (int j = 0; j < 32; ++j) {
            w[b + 5 + j] = static_cast<std::int16_t>((ls.accent >> j) & 1u);
            w[b + 37 + j] = static_cast<std::int16_t>((ls.glideMask >> j) & 1u);
            w[b + 69 + j] = static_cast<std::int16_t>((ls.trigger >> j) & 1u);
            w[b + 101 + j] = Raw((ls.values[j] + 1.0) * 0.5);
        }
    }
    return w;
}

struct Seq : ModuleHarness {
    Source trigger, stretch;
    explicit Seq(const SeqSetup& s) : ModuleHarness(kSequencerType, kSlotSequencer, 2) {
        Kernel().SetSampleRate(48000.0f);
        Load(SeqWords(s));
        Create();
        Connect(0, trigger);
        Connect(1, stretch);
        trigger.Gate(kGateIdle);
    }
    SequencerRecord& Rec() { return Record<SequencerRecord>(); }
    int Step() { return Rec().Current(); }
    float Out(int k) { return Output(k).value; }
    void Block(std::uint32_t code = kGateHeld) {
        trigger.Gate(code);
        Render();
    }
    // Block numbers (from the call) at which the current step changed, and the steps played.
    void Collect(int blocks, std::vector<int>& at, std::vector<int>& steps) {
        for (int b = 0; b < blocks; ++b) {
            const auto before = Rec().state;
            const float acc = Rec().accumulator;
            Block();
            if (Rec().state != before || Rec().accumulator < acc) {
                at.push_back(b);
                steps.push_back(Step());
            }
        }
    }
};

// Steps played from a start trigger (which plays the first one) for n steps.
std::vector<int> PlayOrder(SeqSetup s, int n) {
    s.rateRaw = 16383;
    s.quantizeRaw = 32767;   // steps far shorter than a block: one per block
    s.sync = 0;
    Seq q(s);
    std::vector<int> steps;
    q.Block(kGateRising);
    steps.push_back(q.Step());
    while (static_cast<int>(steps.size()) < n) {
        q.Block();
        steps.push_back(q.Step());
    }
    return steps;
}

} // namespace

TEST(Sequencer, StepLengthAtTempoAndFreeRate) {
    struct Case {
        int sync;
        float tempo;
        int rateRaw;
        int quantizeRaw;
        double stepMs;
    };
    // 120 bpm, q = 4: 125 ms; free 60 steps a minute with q = 2: 500 ms; 90 bpm, q = 1: 666.7 ms.
    const Case cases[] = {{1, 120.0f, 0, 16, 125.0}, {0, 0.0f, 4096, 8, 500.0}, {1, 90.0f, 0, 4, 60000.0 / 90.0}};
    for (const Case& c : cases) {
        SeqSetup s;
        s.sync = c.sync;
        s.rateRaw = c.rateRaw;
        s.quantizeRaw = c.quantizeRaw;
        Seq q(s);
        q.Context().tempo = c.tempo;
        q.Block(kGateRising);
        std::vector<int> at, steps;
        const int n = 8;
        q.Collect(static_cast<int>(c.stepMs * (n + 0.5) / kBlockMs), at, steps);
        ASSERT_EQ(at.size(), static_cast<std::size_t>(n)) << c.stepMs;
        // The grid does not drift: step k falls within a block of k step lengths.
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR((at[static_cast<std::size_t>(k)] + 1) * kBlockMs, (k + 1) * c.stepMs, 1.01 * kBlockMs)
                << c.stepMs << " " << k;
    }
}

TEST(Sequencer, SwingAlternatesLongAndShortSteps) {
    SeqSetup s;
    s.swing = 0.5;
    Seq q(s);
    q.Block(kGateRising);
    std::vector<int> at, steps;
    q.Collect(static_cast<int>(2000.0 / kBlockMs), at, steps);
    ASSERT_GE(at.size(), 8u);
    // A restart sets the swing phase: the step it plays is long (187.5 ms), the next short.
    int previous = -1;
    for (std::size_t k = 0; k < at.size(); ++k) {
        const double length = (at[k] - previous) * kBlockMs;
        EXPECT_NEAR(length, k % 2 == 0 ? 187.5 : 62.5, 1.5 * kBlockMs) << k;
        previous = at[k];
    }
    // Long and short together keep the 250 ms grid of two steps.
    EXPECT_NEAR((at[7] - at[5]) * kBlockMs, 250.0, 1.01 * kBlockMs);

    // The duration input stretches the steps by 1 + g1.
    SeqSetup t;
    Seq r(t);
    r.stretch.Set(1.0f);
    r.Block(kGateRising);
    std::vector<int> at2, steps2;
    r.Collect(static_cast<int>(1100.0 / kBlockMs), at2, steps2);
    ASSERT_EQ(at2.size(), 4u);
    EXPECT_NEAR((at2[3] - at2[2]) * kBlockMs, 250.0, 1.01 * kBlockMs);
}

TEST(Sequencer, PlayingOrders) {
    struct Case {
        int order;
        int loopStart;
        int last;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {kSeqForward, 4, 7, {0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 4}},
        {kSeqBackward, 4, 7, {7, 6, 5, 4, 3, 2, 1, 0, 7, 6}},
        {kSeqPingPong, 0, 3, {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2}},
        {kSeqPingPong, 0, 0, {0, 0, 0, 0}},   // one step: never below 0
        {kSeqOrderNone, 0, 5, {0, 0, 0}},     // the restart's step 0 stays
        {kSeqForward, 0, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SeqSetup s;
        s.order = c.order;
        s.loopStart = c.loopStart;
        s.last = c.last;
        const auto got = PlayOrder(s, static_cast<int>(c.expected.size()));
        EXPECT_EQ(got, c.expected) << "order " << c.order << " last " << c.last;
    }
}

TEST(Sequencer, FirstStepWithoutRestartIsTheLoopStart) {
    SeqSetup s;
    s.restart = 0;
    s.loopStart = 4;
    s.last = 7;
    EXPECT_EQ(PlayOrder(s, 6), (std::vector<int>{4, 5, 6, 7, 4, 5}));
    s.order = kSeqOrderNone;   // no order: the initial step (the last one) stays
    EXPECT_EQ(PlayOrder(s, 3), (std::vector<int>{7, 7, 7}));
}

TEST(Sequencer, RandomOrderNeverRepeatsAStep) {
    SeqSetup s;
    s.order = kSeqRandom;
    s.last = 3;
    const auto steps = PlayOrder(s, 400);
    std::set<int> seen;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        ASSERT_GE(steps[k], 0);
        ASSERT_LE(steps[k], 3);
        if (k > 1) {   // the start block plays its own draw; after it no step repeats
            ASSERT_NE(steps[k], steps[k - 1]) << k;
        }
        seen.insert(steps[k]);
    }
    EXPECT_EQ(seen.size(), 4u);
    s.last = 1;
    const auto two = PlayOrder(s, 50);
    for (std::size_t k = 2; k < two.size(); ++k)
        ASSERT_NE(two[k], two[k - 1]);
    s.last = 0;
    EXPECT_EQ(PlayOrder(s, 5), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST(Sequencer, QuantisedValuesAndGates) {
    SeqSetup s;
    s.last = 3;
    LineSetup& l = s.line[0];
    l.values[0] = 0.5;
    l.values[1] = -0.5;
    l.values[2] = 1.0;
    l.values[3] = 0.0;
    l.trigger = 0b0101;   // steps 0 and 2
    s.rateRaw = 16383;
    s.quantizeRaw = 32767;
    s.sync = 0;
    Seq q(s);
    struct Expect {
        int step;
        float raw, quantised;
        std::uint32_t gate;
    };
    const Expect expected[] = {{0, 0.5f, 6.0f / 48.0f, kGateRising},
                               {1, -0.5f, -6.0f / 48.0f, kGateIdle},
                               {2, 1.0f, 12.0f / 48.0f, kGateRising},
                               {3, 0.0f, 0.0f, kGateIdle}};
    q.Block(kGateRising);
    for (const Expect& e : expected) {
        ASSERT_EQ(q.Step(), e.step);
        EXPECT_NEAR(q.Out(0), e.raw, 1e-4f) << e.step;
        EXPECT_FLOAT_EQ(q.Out(1), e.quantised) << e.step;
        EXPECT_EQ(q.Output(3).Code(), e.gate) << e.step;
        q.Block();
    }

    // A gate set at a step reads "held" one block later.
    SeqSetup slow;
    slow.line[0].trigger = 1;
    Seq r(slow);
    r.Block(kGateRising);
    EXPECT_EQ(r.Output(3).Code(), kGateRising);
    r.Block();
    EXPECT_EQ(r.Output(3).Code(), kGateHeld);
    r.Block();
    EXPECT_EQ(r.Output(3).Code(), kGateHeld);
}

TEST(Sequencer, GlideFollowsTheCurve) {
    EXPECT_FLOAT_EQ(SequencerCurve(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(SequencerCurve(31.0f), 0.0f);
    EXPECT_FLOAT_EQ(SequencerCurve(100.0f), 0.0f);
    const double tail = std::exp(-3.1);
    EXPECT_NEAR(SequencerCurve(10.0f), (std::exp(-1.0) - tail) / (1.0 - tail), 1e-6);
    EXPECT_NEAR(SequencerCurve(10.5f), 0.5f * (SequencerCurve(10.0f) + SequencerCurve(11.0f)), 1e-6);
    EXPECT_FLOAT_EQ(SequencerTimeMs(0.0f), 0.001f);
    EXPECT_FLOAT_EQ(SequencerTimeMs(0.5f), 240.0f);
    EXPECT_FLOAT_EQ(SequencerTimeMs(2.0f), 13600.0f);

    SeqSetup s;
    s.last = 1;
    LineSetup& l = s.line[0];
    l.values[0] = -1.0;
    l.values[1] = 1.0;
    l.glideMask = 0b01;       // step 0 glides into step 1
    l.glide = 5.0 / 12.0;     // 120 ms
    Seq q(s);
    q.Block(kGateRising);
    EXPECT_FLOAT_EQ(q.Out(0), -1.0f);   // step 0: step 1 (the previous of a restart) has no glide
    while (q.Step() != 1)
        q.Block();
    // The first block of step 1 starts at the previous value.
    EXPECT_NEAR(q.Out(0), -1.0f, 1e-5f);
    float previous = q.Out(0);
    int blocks = 0;
    while (q.Out(0) < 1.0f && blocks < 1000) {
        q.Block();
        ++blocks;
        ASSERT_GE(q.Out(0), previous);
        previous = q.Out(0);
        if (blocks == 36) {   // 24 ms: t = 32 x 24 / 120 = 6.4
            const float c = SequencerCurve(static_cast<float>(32.0 / 120.0 * 36 * kBlockMs));
            EXPECT_NEAR(q.Out(0), 1.0f + (-1.0f - 1.0f) * c, 5e-4f);
        }
    }
    EXPECT_NEAR(blocks * kBlockMs, 120.0 * 31.0 / 32.0, kBlockMs);
    // The quantised output glides the same way (12 semitones up).
    EXPECT_FLOAT_EQ(q.Out(1), 12.0f / 48.0f);
}

TEST(Sequencer, Accents) {
    SeqSetup s;
    s.last = 3;
    s.line[0].accent = 0b0101;
    s.line[0].attack = 1.0 / 12.0;   // 7.5 ms
    s.line[0].decay = 2.0 / 12.0;    // 15 ms
    s.line[0].level = 0.75;
    Seq q(s);
    q.Block(kGateRising);
    EXPECT_EQ(q.Rec().lines[0].accentStage, 1);
    EXPECT_FLOAT_EQ(q.Out(2), 0.0f);   // 0.75 x (1 - c(0))
    float peak = 0.0f;
    int blocks = 1;
    while (q.Rec().lines[0].accentStage != 0 && blocks < 200) {
        q.Block();
        ++blocks;
        peak = std::max(peak, q.Out(2));
    }
    EXPECT_FLOAT_EQ(peak, 0.75f);
    EXPECT_NEAR(blocks * kBlockMs, 7.5 + 15.0, 4 * kBlockMs);   // each stage ends a block after its time
    EXPECT_NEAR(q.Out(2), 0.0f, 1e-6f);

    // An attack shorter than a block starts in the decay stage at full level.
    SeqSetup t;
    t.line[0].accent = 1;
    t.line[0].attack = 0.0;
    t.line[0].decay = 0.5;
    t.line[0].level = 0.5;
    Seq r(t);
    r.Block(kGateRising);
    EXPECT_EQ(r.Rec().lines[0].accentStage, 2);
    EXPECT_FLOAT_EQ(r.Out(2), 0.5f);
}

TEST(Sequencer, StopAndIdleTriggers) {
    SeqSetup s;
    s.stop = 1;
    s.line[0].values[0] = 0.5;
    s.line[0].accent = 1;
    s.line[0].decay = 1.0;
    s.line[0].attack = 0.0;
    Seq q(s);
    q.Block(kGateRising);
    ASSERT_NE(q.Out(0), 0.0f);
    ASSERT_EQ(q.Output(3).Code(), kGateRising);
    q.Block(kGateFalling);   // stop: values cleared, the gate stays (it ages to held here)
    EXPECT_FLOAT_EQ(q.Out(0), 0.0f);
    EXPECT_FLOAT_EQ(q.Out(1), 0.0f);
    EXPECT_FLOAT_EQ(q.Out(2), 0.0f);
    EXPECT_EQ(q.Output(3).Code(), kGateHeld);
    q.Block(kGateIdle);
    EXPECT_EQ(q.Output(3).Code(), kGateIdle);
    EXPECT_EQ(q.Rec().state & kSeqRunning, 0u);

    // Without the stop flag a note off keeps the sequence running.
    s.stop = 0;
    Seq r(s);
    r.Block(kGateRising);
    r.Block(kGateFalling);
    r.Block(kGateIdle);
    EXPECT_NE(r.Rec().state & kSeqRunning, 0u);
    EXPECT_NE(r.Out(0), 0.0f);

    // Without a trigger connection nothing happens.
    ModuleHarness h(kSequencerType, kSlotSequencer, 2);
    h.Load(SeqWords(s));
    h.Create();
    h.Render();
    EXPECT_EQ(h.Record<SequencerRecord>().accumulator, 512.0f);
}

TEST(Sequencer, CurrentStepReachesItsOutputParameter) {
    SeqSetup s;
    s.last = 7;
    Seq q(s);
    q.Block(kGateRising);
    auto data = q.TakeData();
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].slot, kSlotSequencer);
    EXPECT_EQ(data[0].program, 1);
    EXPECT_EQ(ReadI32(data[0].payload, 0), 0);
    for (int b = 0; b < static_cast<int>(300.0 / kBlockMs); ++b)
        q.Block();
    data = q.TakeData();
    ASSERT_EQ(data.size(), 2u);   // steps at 125 and 250 ms
    EXPECT_EQ(ReadI32(data[1].payload, 0), 2);

    // Through the audio filter: the step times 1/31 in the upper set's sequencer value.
    halxtest::SpyFilter filter;
    ASSERT_TRUE(filter.Initialise());
    ModuleHarness h(kSequencerType, kSlotSequencer, 2, filter.Kernel());
    h.Kernel().SetSampleRate(48000.0f);
    s.restart = 0;
    s.loopStart = 3;
    h.Load(SeqWords(s));
    h.Create();
    Source trigger;
    trigger.Gate(kGateRising);
    h.Connect(0, trigger);
    h.Render();
    h.Deliver();
    EXPECT_FLOAT_EQ(filter.OutputValue(4), 3.0f * (1.0f / 31.0f));

    // Without the report flag nothing is sent.
    s.report = 0;
    Seq quiet(s);
    quiet.Block(kGateRising);
    EXPECT_TRUE(quiet.TakeData().empty());
}

TEST(Sequencer, NoTempoZeroRatesAndExtremeModulation) {
    struct Case {
        int sync;
        float tempo;
        int rateRaw;
        int quantizeRaw;
        float stretch;
        bool steps;
    };
    const Case cases[] = {
        {1, 0.0f, 0, 16, 0.0f, false},      {1, NAN, 0, 16, 0.0f, false},      {1, -50.0f, 0, 16, 0.0f, false},
        {0, 0.0f, 0, 16, 0.0f, false},      {0, 0.0f, 8192, 0, 0.0f, false},   {0, 0.0f, -8192, 16, 0.0f, false},
        {1, 120.0f, 0, 16, -1.0f, true},    {1, 120.0f, 0, 16, -50.0f, true},  {1, 120.0f, 0, 16, NAN, true},
        {1, 1e30f, 0, 128, 0.0f, true},     {1, INFINITY, 0, 16, 0.0f, false}, {1, 120.0f, 0, 16, 1e30f, false},
    };
    for (const Case& c : cases) {
        SeqSetup s;
        s.sync = c.sync;
        s.rateRaw = c.rateRaw;
        s.quantizeRaw = c.quantizeRaw;
        s.restart = 0;
        Seq q(s);
        q.Context().tempo = c.tempo;
        q.stretch.Set(c.stretch);
        q.Block(kGateRising);   // the first running block always plays a step
        const int first = q.Step();
        int changes = 0;
        for (int b = 0; b < 400; ++b) {
            const int before = q.Step();
            q.Block();
            changes += q.Step() != before ? 1 : 0;
            ASSERT_TRUE(std::isfinite(q.Rec().accumulator));
            ASSERT_LE(q.Rec().accumulator, 1024.0f);
            for (int k = 0; k < 12; ++k)
                ASSERT_TRUE(std::isfinite(q.Out(k)));
        }
        EXPECT_EQ(first, 0);
        EXPECT_EQ(changes > 0, c.steps) << c.sync << " " << c.tempo << " " << c.stretch;
    }
}

TEST(Sequencer, SetParameters) {
    SeqSetup s;
    Seq q(s);
    struct Case {
        int parameter;
        int value;
        bool reported;
        float display;
        int kind;
    };
    const Case cases[] = {
        {7, 0, false, 0.0f, 11},          {9, 8192, true, 120.0f, 2},          {9, 0, true, 0.001f, 2},
        {13, 16384, true, 98.0f, 9},      {13, 4096, true, 25.0f, 9},          {12, 35, true, 35.0f, 11},
        {19, 8192, true, 240.0f, 5},      {21, 4096, true, 0.25f, 4},          {151 + 2, 16384, true, 13600.0f, 5},
        {417, 1, false, 0.0f, 11},        {18 + 101 + 5, 16384, true, 16384.0f, 11},
        {18 + 5 + 3, 3, true, 3.0f, 11},  {18 + 69 + 3, 2, true, 2.0f, 11},    {284 + 37 + 31, 1, true, 1.0f, 11},
    };
    for (const Case& c : cases) {
        const auto r = q.Set(c.parameter, c.value);
        EXPECT_EQ(r.reported, c.reported) << c.parameter;
        if (c.reported) {
            EXPECT_FLOAT_EQ(r.display, c.display) << c.parameter;
            EXPECT_EQ(r.kind, c.kind) << c.parameter;
        }
    }
    const auto& p = q.Params<SequencerParameters>();
    EXPECT_EQ(p.LastStep(), 3);   // 35 & 31
    EXPECT_FLOAT_EQ(p.swing, 0.25f);
    EXPECT_FLOAT_EQ(p.lines[0].values[5], 1.0f);
    EXPECT_NE(p.lines[0].accentMask & (1u << 3), 0u);   // odd sets the bit
    EXPECT_EQ(p.lines[0].triggerMask & (1u << 3), 0u);  // even clears it
    EXPECT_NE(p.lines[2].glideMask & (1u << 31), 0u);
    EXPECT_FLOAT_EQ(p.lines[1].attackMs, 13600.0f);

    // A load with fewer lines keeps the other lines' fields but marks them inactive.
    s.lines = 3;
    s.line[2].values[0] = 0.5;
    q.Load(SeqWords(s));
    EXPECT_EQ(p.lines[2].active, 1);
    s.lines = 1;
    s.line[2].values[0] = -0.5;
    s.line[2].range = 24;
    q.Load(SeqWords(s));
    EXPECT_EQ(p.lines[2].active, 0);
    EXPECT_NEAR(p.lines[2].values[0], 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(p.lines[2].range, 24.0f);
}
