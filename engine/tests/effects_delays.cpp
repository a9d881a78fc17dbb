#include "engine/src/modules/chorusflangermodule.h"
#include "engine/src/modules/stereodelaymodule.h"
#include "enginetestsupport.h"
#include "effectrig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace fx9;

// Chorus/flanger: 6 inputs (0 left, 1 right, 2-5 delay, rate, depth, feedback modulation).
struct Chorus {
    EffectRig rig;
    explicit Chorus(bool stereo = false) : rig(24, 6) {
        std::vector<std::int16_t> w(20, 0);
        w[8] = W(0.5);
        w[9] = W(0.5);
        w[17] = W(1.0);
        w[18] = W(0.75);
        rig.Load(w);
        rig.AddAudioInput(0, 1.0);
        if (stereo)
            rig.AddAudioInput(1, 1.0);
    }
    ChorusFlangerRecord& R() { return rig.Record<ChorusFlangerRecord>(); }
};

TEST(ChorusFlanger, TapsOfMonoAndStereoOperation) {
    struct Case {
        int taps;
        double sum;
    };
    for (const Case c : {Case{0, 1.0}, Case{1, 2.0}, Case{3, 4.0}}) {
        SCOPED_TRACE(c.taps);
        Chorus ch;
        ch.rig.Set(7, c.taps);
        ch.rig.Create({0});
        ch.rig.RunSilence(2500);   // the mix has glided to 1
        const auto out = ch.rig.Run({Impulse(256)}, 256);
        EXPECT_EQ(FirstAbove(out[0], 0, 1e-4f), 5);
        double sum = 0.0;
        for (float v : out[0])
            sum += v;
        EXPECT_NEAR(sum, c.sum, 1e-3);
        if (c.taps == 0) {
            EXPECT_NEAR(out[0][5], 1.0f, 1e-5);
            EXPECT_NEAR(Energy(out[0], 6, 256), 0.0, 1e-12);
        }
    }
    // Stereo: four lines a side summed at half level; the left input stays on the left.
    Chorus st(true);
    st.rig.Create();
    st.rig.RunSilence(2500);
    const auto out = st.rig.Run({Impulse(256), {}}, 256);
    double left = 0.0;
    for (float v : out[0])
        left += v;
    EXPECT_NEAR(left, 2.0, 1e-3);
    EXPECT_EQ(FirstAbove(out[0], 0, 1e-4f), 5);
    EXPECT_EQ(Energy(out[1], 0, 256), 0.0);
}

TEST(ChorusFlanger, FeedbackLimitBypassAndLoad) {
    Chorus ch;
    EXPECT_FLOAT_EQ(ch.rig.Set(12, W(1.0)).value, 0.9f);
    ch.rig.AddControlInput(5, 1.0f);
    ch.rig.Create({0});
    ch.rig.RunSilence(2000);
    EXPECT_EQ(ch.R().feedback, 0.99f);

    Chorus by;
    by.rig.Set(19, 1);
    by.rig.Set(18, W(1.0));
    by.rig.Create({0});
    const auto in = Noise(640);
    const auto out = by.rig.Run({in}, in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(out[0][i], in[i]);

    std::vector<std::int16_t> w(20, 0);
    w[7] = 2;
    w[16] = 1;
    w[9] = W(0.5);
    ch.rig.Load(w);
    const auto& p = ch.rig.Params<ChorusFlangerParameters>();
    EXPECT_EQ(p.taps, 2);
    EXPECT_EQ(p.sync, 1);
    EXPECT_FLOAT_EQ(p.division, 2.0f);
    EXPECT_EQ(ch.rig.Set(9, W(0.5)).kind, 3);
    EXPECT_FALSE(ch.rig.Set(15, 1).reported);
}

TEST(ChorusFlanger, ReleasingARecordForgetsItsLinesWithoutClearingThem) {
    Chorus ch(true);
    ch.rig.Set(12, W(1.0));
    ch.rig.Create();
    const auto noise = Noise(32 * 400);
    ch.rig.Run({noise, noise}, noise.size());
    ch.rig.Release();
    ch.rig.Create();   // the same pool element, carrying the marker
    auto& r = ch.R();
    EXPECT_EQ(r.marker, kChorusMarker);
    // The old samples are still in memory (nothing was cleared)...
    int stale = 0;
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < kChorusLineLength; j += 64)
            stale += r.lines[k].samples[j] != 0.0 ? 1 : 0;
    EXPECT_GT(stale, 8 * 100);
    // ...but not heard: silence in, silence out, as with cleared lines.
    const auto out = ch.rig.Run({}, 32 * 600);
    EXPECT_EQ(Energy(out[0], 0, out[0].size()), 0.0);
    EXPECT_EQ(Energy(out[1], 0, out[1].size()), 0.0);
}

// A record created again over itself (no release between) keeps what its lines
// hold and restarts writing at 0, in constant time: positions never written
// still read as 0 and are not cleared. Two records differ only in what those
// positions hold in memory; they must render the same and the marks must stay.
TEST(ChorusFlanger, RecreatingWithoutAReleaseTouchesNoLineMemory) {
    Chorus marked(true), plain(true);
    marked.rig.Set(12, W(0.8));
    plain.rig.Set(12, W(0.8));
    marked.rig.Create();
    plain.rig.Create();
    const auto noise = Noise(32 * 40);   // fewer samples than a line holds
    marked.rig.Run({noise, noise}, noise.size());
    plain.rig.Run({noise, noise}, noise.size());
    const double kMark = std::nan("");
    const std::uint32_t written = marked.R().lineState[0].write;
    ASSERT_GT(written, 0u);
    for (auto& line : marked.R().lines)
        std::fill(line.samples + written, line.samples + kChorusLineLength, kMark);

    for (Chorus* c : {&marked, &plain}) {
        CreateModule(c->rig.RawRecord(), 24, &c->rig.Block(), 0, &c->rig.Context());
        for (int k = 0; k < 2; ++k)
            AcquireOutputBuffer(*static_cast<AudioOutput*>(GetModuleOutput(c->rig.RawRecord(), k)));
    }
    for (const auto& line : marked.R().lines)
        for (int j = static_cast<int>(written); j < kChorusLineLength; j += 97)
            ASSERT_TRUE(std::isnan(line.samples[j])) << j;

    const auto more = Noise(32 * 300, 0.5f, 11);
    const auto a = marked.rig.Run({more, more}, more.size());
    const auto b = plain.rig.Run({more, more}, more.size());
    EXPECT_GT(Energy(a[0], 0, a[0].size()), 0.0);
    for (int side = 0; side < 2; ++side)
        for (std::size_t i = 0; i < a[0].size(); ++i)
            ASSERT_EQ(a[static_cast<std::size_t>(side)][i], b[static_cast<std::size_t>(side)][i]) << side << " " << i;
}

// Stereo delay: the FX unit's 10 inputs, 0 and 1 audio.
struct Delay {
    EffectRig rig;
    explicit Delay(double sr = 44100.0, double time = 0.0, int capacity = 1) : rig(28, 10, sr, capacity) {
        std::vector<std::int16_t> w(21, 0);
        w[7] = w[8] = W(time);
        w[14] = W(1.0);
        w[17] = W(1.0);
        w[19] = W(0.75);
        rig.Load(w);
        rig.AddAudioInput(0, 1.0);
        rig.AddAudioInput(1, 1.0);
    }
    StereoDelayRecord& R() { return rig.Record<StereoDelayRecord>(); }
    StereoDelayParameters& P() { return rig.Params<StereoDelayParameters>(); }
};

TEST(StereoDelay, ImpulsesLandAtTheirDelaysOnTheCrossedOutputs) {
    struct Case {
        double time;
        long delay;
    };
    for (const Case c : {Case{0.0, 400}, Case{0.5, 12800}}) {
        SCOPED_TRACE(c.delay);
        Delay d(44100.0, c.time);
        d.rig.Set(8, W(1.0));   // side 1 at 176400 samples
        EXPECT_FLOAT_EQ(d.P().time[1], 176400.0f);
        d.rig.Create();
        const std::size_t n = static_cast<std::size_t>(c.delay) + 512;
        const auto out = d.rig.Run({Impulse(n), {}}, n);
        // Input 0 goes to output 1, dry at 0 and wet at the delay; output 0 stays silent.
        EXPECT_NE(out[1][0], 0.0f);
        EXPECT_EQ(FirstAbove(out[1], 1), c.delay);
        EXPECT_EQ(Energy(out[0], 0, n), 0.0);
    }
    // Feedback 0: each input sample is heard once more, then nothing.
    Delay once;
    once.rig.Create();
    const auto out = once.rig.Run({{}, Impulse(2000)}, 2000);
    EXPECT_EQ(FirstAbove(out[0], 1), 400);
    EXPECT_LT(Energy(out[0], 600, 2000), 1e-20);
}

TEST(StereoDelay, SyncedTimesAreClampedToTheLine) {
    const auto set = [](Delay& d, double tempo, int divisionWordTimes) {
        d.rig.Context().tempo = static_cast<float>(tempo);
        d.rig.Set(18, 1);
        d.rig.Set(7, divisionWordTimes);
        d.rig.Set(8, divisionWordTimes);
    };
    // Division 1 at 120 bpm: half a second.
    for (double sr : {44100.0, 48000.0}) {
        Delay d(sr);
        set(d, 120.0, W(0.45));
        EXPECT_EQ(d.rig.Set(7, W(0.45)).kind, 3);
        double t[2];
        StereoDelayTargetTimes(d.P(), static_cast<float>(sr), 120.0f, t);
        EXPECT_NEAR(t[0], sr / 2.0, 0.01);
    }
    // Tempo 0 and a slow tempo at 96 kHz would pass the line's end: clamped.
    struct Case {
        double sr, tempo;
    };
    for (const Case c : {Case{44100.0, 0.0}, Case{96000.0, 20.0}}) {
        Delay d(c.sr);
        set(d, c.tempo, 0);   // division -8
        double t[2];
        StereoDelayTargetTimes(d.P(), static_cast<float>(c.sr), static_cast<float>(c.tempo), t);
        EXPECT_EQ(t[0], StereoDelayMaxTime(static_cast<float>(c.sr)));
        EXPECT_EQ(t[1], StereoDelayMaxTime(static_cast<float>(c.sr)));
    }
    // 16 s at 44.1 kHz; at higher rates as long as the line allows.
    EXPECT_EQ(StereoDelayMaxTime(44100.0f), kStereoDelayMaxTime);
    EXPECT_EQ(StereoDelayMaxTime(96000.0f), kStereoDelayLineLength - 2);
    // And rendered: the echo of tempo 0 lands at the longest delay the line holds.
    Delay d;
    set(d, 0.0, 0);
    d.rig.Create();
    const std::size_t n = kStereoDelayLineLength + 64;
    const auto out = d.rig.Run({Impulse(n), {}}, n);
    EXPECT_EQ(FirstAbove(out[1], 1), static_cast<long>(kStereoDelayMaxTime));
}

TEST(StereoDelay, LinkBypassAndAFreshRecordOverStaleMemory) {
    Delay d;
    d.rig.Set(16, 1);
    d.rig.Set(7, W(0.3));
    d.rig.Set(9, W(0.4));
    d.rig.Set(11, W(0.5));
    EXPECT_EQ(d.P().time[1], d.P().time[0]);
    EXPECT_EQ(d.P().feedback[1], d.P().feedback[0]);
    EXPECT_FLOAT_EQ(d.P().cross[1], 0.25f);
    std::vector<std::int16_t> w(21, 0);
    w[16] = 1;
    d.rig.Load(w);
    EXPECT_EQ(d.P().link, 0);
    const auto ms = d.rig.Set(8, W(1.0));
    EXPECT_NEAR(ms.value, 4000.0f, 0.01f);
    EXPECT_EQ(ms.kind, 5);

    Delay by;
    by.rig.Set(20, 1);
    by.rig.Create();
    const auto a = Noise(640, 0.5f, 1), b = Noise(640, 0.5f, 2);
    const auto out = by.rig.Run({a, b}, a.size());
    EXPECT_EQ(out[0], b);
    EXPECT_EQ(out[1], a);

    // Switching a unit to delay takes a record whose memory holds anything: nothing is
    // cleared, nothing stale is heard.
    Delay fresh(44100.0, 0.0, 1);
    fresh.rig.Create({0, 1}, 0x41);
    EXPECT_NE(fresh.R().lines[0].samples[kStereoDelayLineLength - 1], 0.0);
    const auto silent = fresh.rig.Run({}, 32 * 200);
    EXPECT_EQ(Energy(silent[0], 0, silent[0].size()), 0.0);
    EXPECT_EQ(Energy(silent[1], 0, silent[1].size()), 0.0);
}

TEST(StereoDelay, TheKernelHasFiveClassSixRecords) {
    auto k = halxtest::MakeSpyKernel();
    ModulePool& pool = k->Pool(6);
    EXPECT_EQ(pool.Capacity(), 5);
    EXPECT_GE(pool.RecordSize(), sizeof(StereoDelayRecord));
    std::vector<void*> taken;
    while (void* e = pool.Allocate())
        taken.push_back(e);
    EXPECT_LE(taken.size(), 5u);
    EXPECT_EQ(pool.Allocate(), nullptr);
    for (void* e : taken)
        pool.Free(e);
    EXPECT_EQ(pool.FreeCount(), static_cast<int>(taken.size()));
}

// The damping filter runs at twice the sample rate: its coefficient at 44.1 kHz is the fixed
// 88,200 Hz form, and at other rates the same cutoff gives the coefficient of that rate.
TEST(StereoDelay, DampingFollowsTheSampleRate) {
    const float kPiF = 3.14159265358979323846f;
    for (const float fc : {200.0f, 2000.0f, 12000.0f}) {
        SCOPED_TRACE(fc);
        const float at44 = static_cast<float>(2.0 * std::sin(3.14159265358979323846 * std::min(fc / 88200.0f, 0.25f)));
        EXPECT_EQ(halcyonx::StereoDelayDampingCoefficient(fc, 44100.0f), at44);
        // A cutoff scaled with the rate keeps its coefficient.
        EXPECT_FLOAT_EQ(halcyonx::StereoDelayDampingCoefficient(fc * 96000.0f / 44100.0f, 96000.0f), at44);
        EXPECT_NEAR(halcyonx::StereoDelayDampingCoefficient(fc, 48000.0f), 2.0f * std::sin(kPiF * fc / 96000.0f), 1e-6f);
    }
}

} // namespace
