/*
 * Checks the kernel from outside: its state after construction, the values derived from the sample
 * rate, clock stamping, transport gate, test tone, controller messages, program start and reset,
 * and the note-off hold queue. The tests make their own kernels, so none depends on another's
 * state. Some effects show only after a block has been rendered, while messages given to
 * ExecuteMessage are checked straight after the call. The tone tests collect blocks into one long
 * signal and measure its peak and frequency.
 */
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

using namespace halcyonx;
using halxtest::MakeSpyKernel;
using halxtest::RenderBlock;

namespace {

// Renders consecutive blocks of 32 frames into one signal, so 256 blocks give 8192 samples. It
// plays whatever the kernel produces, silence included, and advances the kernel's state. The right
// channel is handed back only on request.
std::vector<float> RenderTone(SoftwareKernel& k, int blocks, std::vector<float>* right = nullptr) {
    std::vector<float> left(static_cast<std::size_t>(blocks) * 32);
    std::vector<float> r(left.size());
    for (int b = 0; b < blocks; ++b)
        RenderBlock(k, left.data() + 32 * b, r.data() + 32 * b);
    if (right != nullptr)
        *right = r;
    return left;
}

// Frequency of the strongest sine by a Goertzel scan refined around the peak.
double PeakFrequency(const std::vector<float>& x, double sr) {
    // Correlates the signal with a complex sine at f. The squared magnitude is not normalised, so
    // it serves only to compare frequencies over the same signal.
    auto power = [&](double f) {
        std::complex<double> acc = 0;
        for (std::size_t n = 0; n < x.size(); ++n)
            acc += static_cast<double>(x[n]) * std::polar(1.0, -2.0 * std::numbers::pi * f * n / sr);
        return std::norm(acc);
    };
    double best = 0, bestPower = -1;
    // A 1 Hz grid is fine enough to land on the main peak: 8192 samples resolve about 5 Hz at 44.1
    // kHz and 12 Hz at 96 kHz. A silent signal would return 300, since zero power beats only the
    // initial -1.
    for (double f = 300; f <= 600; f += 1.0)
        if (double p = power(f); p > bestPower) {
            bestPower = p;
            best = f;
        }
    // Nine halvings, from 0.5 down to about 0.002 Hz, can move the result by almost 1 Hz in total.
    // That covers the gap between grid points and ends far below the 0.05 Hz tolerance of the
    // tests.
    for (double step = 0.5; step > 0.001; step /= 2) {
        const double lo = power(best - step), hi = power(best + step);
        if (lo > bestPower) {
            best -= step;
            bestPower = lo;
        } else if (hi > bestPower) {
            best += step;
            bestPower = hi;
        }
    }
    return best;
}

} // namespace

TEST(Kernel, ConstructionDefaults) {
    auto k = MakeSpyKernel();
    const KernelContext& c = k->Context();
    EXPECT_FLOAT_EQ(c.sampleRate, 44100.0f);
    EXPECT_FLOAT_EQ(c.tempo, 120.0f);
    EXPECT_FLOAT_EQ(c.tuningReference.load(), 440.0f);
    EXPECT_FLOAT_EQ(c.voiceSpread[3], 0.5458f);
    EXPECT_FLOAT_EQ(c.slotSpread[40], 0.4797f);
    EXPECT_EQ(k->SequencerChannel(), 1);
    for (int p = 0; p < kNumPrograms; ++p) {
        EXPECT_EQ(k->GetProgram(p)->index, p);
        EXPECT_EQ(k->GetProgram(p)->Assign().highKey, 127);
        EXPECT_EQ(k->GetProgram(p)->Assign().voiceCount, 32);
    }
    for (int i = 0; i < kNumVoices; ++i) {
        EXPECT_EQ(k->GetVoice(i).Index(), i);
        EXPECT_EQ(k->GetVoice(i).Owner(), kNoOwner);
        EXPECT_EQ(k->GetVoice(i).State(), kVoiceFree);
    }
    // The global render order of the fixed routing: collector, FX units, master.
    const ConnectionManager& g = k->GlobalConnections();
    // Fatal on a mismatch, because the loop below reads five entries.
    ASSERT_EQ(g.RenderCount(), 5);
    const int order[] = {39, 35, 36, 37, 34};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(g.RenderSlot(i), order[i]);
    ASSERT_NE(k->GlobalRecord(32), nullptr);
    ASSERT_NE(k->GlobalRecord(39), nullptr);
    // The collector's four program buses feed the master, so each holds a buffer.
    float* buses[32] = {};
    // The array starts zeroed, so a position the kernel does not fill reads as null.
    k->GetProgramOutputs(buses);
    for (int pos : {0, 1, 8, 9})
        EXPECT_NE(buses[pos], nullptr) << pos;
    EXPECT_EQ(buses[2], nullptr);
}

// The expected values follow from the rate: 96000 / 1000 = 96 samples per millisecond, and 32 /
// 96000 = about 0.000333 seconds per block.
TEST(Kernel, SampleRateConstants) {
    auto k = MakeSpyKernel();
    k->SetSampleRate(96000.0);
    const KernelContext& c = k->Context();
    EXPECT_FLOAT_EQ(c.sampleRate, 96000.0f);
    EXPECT_FLOAT_EQ(c.invSampleRate, static_cast<float>(1.0 / 96000.0));
    EXPECT_FLOAT_EQ(c.twiceSampleRate, 192000.0f);
    EXPECT_FLOAT_EQ(c.samplesPerMs, 96.0f);
    EXPECT_FLOAT_EQ(c.blockDuration, static_cast<float>(32.0 / 96000.0));
}

TEST(Kernel, ClockIsStampedAtEachBlock) {
    auto k = MakeSpyKernel();
    // A static can be used in the lambda without a capture, and the test can still change it
    // between blocks.
    static std::int64_t ticks;
    ticks = 1000; // set on every run: the static outlives a repeat in the same process
    k->SetClock({[](void*) { return ticks; }, nullptr});
    RenderBlock(*k);
    EXPECT_EQ(k->Context().blockTicks, 1000);
    ticks = 123456789;
    RenderBlock(*k);
    EXPECT_EQ(k->Context().blockTicks, 123456789);
}

// The level follows start and stop at once, but the gate code moves on only with rendered blocks:
// 1 in the first block after the start, 2 while running, 3 in the first block after the stop, then
// 0.
TEST(Kernel, TransportDrivesTheGlobalGate) {
    auto k = MakeSpyKernel();
    k->TransportStart();
    EXPECT_FLOAT_EQ(k->TransportLevel(), 1.0f);
    std::vector<std::uint32_t> codes;
    for (int i = 0; i < 3; ++i) {
        RenderBlock(*k);
        codes.push_back(k->GlobalGateCode());
    }
    k->TransportStop();
    EXPECT_FLOAT_EQ(k->TransportLevel(), 0.0f);
    for (int i = 0; i < 2; ++i) {
        RenderBlock(*k);
        codes.push_back(k->GlobalGateCode());
    }
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{1, 2, 2, 3, 0}));
}

TEST(Kernel, SilentWithoutVoicesOrTone) {
    auto k = MakeSpyKernel();
    std::vector<float> right;
    const std::vector<float> left = RenderTone(*k, 8, &right);
    for (std::size_t i = 0; i < left.size(); ++i) {
        ASSERT_EQ(left[i], 0.0f);
        ASSERT_EQ(right[i], 0.0f);
    }
}

TEST(Kernel, TestToneAmplitudeAndFrequency) {
    for (double sr : {44100.0, 48000.0, 96000.0}) {
        auto k = MakeSpyKernel();
        k->SetSampleRate(sr);
        k->SetTestTone(true);
        std::vector<float> right;
        const std::vector<float> left = RenderTone(*k, 256, &right);
        float peak = 0;
        for (float v : left)
            peak = std::max(peak, std::fabs(v));
        // The highest sample can fall slightly short of the true crest, hence the tolerance.
        EXPECT_NEAR(peak, 0.2f, 0.001f) << sr;
        EXPECT_EQ(left, right);
        // 2764.52 is the angular frequency in radians per second, so the pitch is about 439.987 Hz
        // rather than exactly 440.
        EXPECT_NEAR(PeakFrequency(left, sr), 2764.52 / (2 * std::numbers::pi), 0.05) << sr;
        // Sample 1 lies one step past phase zero, which pins the start of the tone as well: at
        // 44.1 kHz it is 0.2 * sin(0.0627), about 0.0125.
        EXPECT_NEAR(left[1], 0.2 * std::sin(2764.52 / sr), 1e-6) << sr;
    }
}

TEST(Kernel, TestTonePhaseBelongsToEachKernel) {
    auto a = MakeSpyKernel();
    auto b = MakeSpyKernel();
    a->SetTestTone(true);
    b->SetTestTone(true);
    RenderTone(*a, 100);   // a runs on; b must not notice
    const std::vector<float> fromB = RenderTone(*b, 4);
    auto fresh = MakeSpyKernel();
    fresh->SetTestTone(true);
    EXPECT_EQ(fromB, RenderTone(*fresh, 4));
    // The tone counts only while it is on.
    a->SetTestTone(false);
    // Exact equality is intended: ten blocks with the tone off must not advance the phase at all.
    const double phase = a->Tone().Phase();
    RenderTone(*a, 10);
    EXPECT_EQ(a->Tone().Phase(), phase);
}

TEST(Kernel, TestToneKeepsItsPitchOverLongRuns) {
    // After about 200 hours at 44.1 kHz the tone still has its frequency and amplitude.
    auto k = MakeSpyKernel();
    k->SetTestTone(true);
    // 31,752,000,000 samples do not fit in 32 bits; the ull suffix makes the whole product 64-bit.
    const std::uint64_t skipped = 44100ull * 3600 * 200;
    // Moves the phase on without rendering. The step is the inverse of the kernel's default rate,
    // so the tone rendered next continues at the same speed.
    k->Tone().Skip(skipped, 1.0 / 44100.0);
    const std::vector<float> x = RenderTone(*k, 256);
    float peak = 0;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.2f, 0.001f);
    EXPECT_NEAR(PeakFrequency(x, 44100.0), 2764.52 / (2 * std::numbers::pi), 0.05);
    // The phase stays where the continuous tone would be.
    const long double expected = std::fmod(2764.52L * skipped / 44100.0L, 2 * std::numbers::pi_v<long double>);
    // Comparing sines instead of phases keeps an angle just below a full turn close to one just
    // above zero. The continuous phase here is about 1.99 billion radians, so the reference is
    // reduced in long double.
    EXPECT_NEAR(std::sin(static_cast<double>(expected)) * 0.2, x[0], 1e-4);
}

TEST(Kernel, PitchBendAndPressureMessages) {
    auto k = MakeSpyKernel();
    struct Case {
        std::uint16_t word;
        float bend;
    };
    for (const Case& c : {Case{16384, 0.0f}, Case{0, -1.0f}, Case{32766, 0.99987793f}}) {
        // The low byte is the message code and the high byte the part, counted from 1: part 2 is
        // program index 1. The bend is (word - 16384) / 16384, so 32766 gives 16382 / 16384 =
        // 0.99987793.
        const std::uint16_t words[2] = {36 | (2 << 8), c.word};
        EXPECT_EQ(k->ExecuteMessage(words, 2), 0);
        EXPECT_NEAR(k->GetProgram(1)->pitchBend, c.bend, 1e-5f);
    }
    // Part 0 must leave program 1 alone; applied there, the word 0 would have turned its bend to
    // -1.
    const std::uint16_t global[2] = {36, 0};
    k->ExecuteMessage(global, 2);
    EXPECT_NEAR(k->GetProgram(1)->pitchBend, 0.99987793f, 1e-5f);
    // The pressure value sits in the high byte of the second word, and 127 maps to full scale.
    const std::uint16_t pressure[2] = {41 | (1 << 8), 127 << 8};
    k->ExecuteMessage(pressure, 2);
    EXPECT_NEAR(k->GetProgram(1)->channelPressure, 1.0f, 1e-6f);
    const std::uint16_t badPart[2] = {41 | (4 << 8), 127 << 8};
    EXPECT_EQ(k->ExecuteMessage(badPart, 2), 0);
}

TEST(Kernel, StartAndResetPrograms) {
    auto k = MakeSpyKernel();
    // With part 0, the start message enables program 1 but not program 2, which needs its own
    // message with part 3. Reset with part 0 clears the four programs checked.
    const std::uint16_t startAll = 34;
    k->ExecuteMessage(&startAll, 1);
    EXPECT_EQ(k->GetProgram(0)->built, 1);
    EXPECT_EQ(k->GetProgram(1)->enabled, 1);
    EXPECT_EQ(k->GetProgram(2)->enabled, 0);
    const std::uint16_t start3 = 34 | (3 << 8);
    k->ExecuteMessage(&start3, 1);
    EXPECT_EQ(k->GetProgram(2)->enabled, 1);
    const std::uint16_t resetAll = 32;
    k->ExecuteMessage(&resetAll, 1);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(k->GetProgram(p)->enabled, 0);
        EXPECT_EQ(k->GetProgram(p)->built, 0);
    }
}

TEST(Kernel, HoldRingKeepsAtMost127NoteOffs) {
    auto k = MakeSpyKernel();
    // Program 0 has to be started first, since a part that is not running queues nothing.
    const std::uint16_t start = 34 | (1 << 8);
    k->ExecuteMessage(&start, 1);
    k->SetHoldMode(0, 1);
    for (int i = 0; i < 127; ++i)
        k->HandleNoteMessage(0x80, i % 128, 0);
    EXPECT_EQ(k->HoldQueued(0), 127);
    k->HandleNoteMessage(0x80, 5, 0);   // the oldest runs now, the new one takes its place
    EXPECT_EQ(k->HoldQueued(0), 127);
    // Hold mode 2: a note on first takes back the newest queued entry.
    k->SetHoldMode(0, 2);
    // The switch from mode 1 to mode 2 keeps the queue, so one entry taken back from 127 leaves
    // 126.
    k->HandleNoteMessage(0x90, 60, 100);
    EXPECT_EQ(k->HoldQueued(0), 126);
    // Parts that are not built and enabled receive nothing.
    EXPECT_EQ(k->HoldQueued(1), 0);
}
