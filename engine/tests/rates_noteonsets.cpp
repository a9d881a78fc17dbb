// A note's start takes the same time at 44.1, 48, 96 and 192 kHz: the envelope's attack
// begins where the first 32 samples at 44.1 kHz end, and a per-sample oscillator wave is
// first heard, and moves its pulse width, at the same time as at 44.1 kHz. Notes land on
// block boundaries, so at 44.1 kHz these times are a block; counted in blocks they would
// shrink with the rate and change the level of short plucks (a chord's waves start in
// phase and the attack lets more or less of that through).
#include "modulerig.h"

#include "engine/src/modules/envelopemodule.h"
#include "engine/src/modules/oscillatormodule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace halcyonx;
using moduletest::Harness;
using moduletest::OscParams;

namespace {

constexpr float kRates[] = {48000.0f, 96000.0f, 192000.0f};
constexpr double kFirstBlockMs = 32.0 / 44.1;   // 0.7256 ms

// The envelope's value at the end of each block (where the voice's gain ramp reaches it)
// for a held note of the given attack word, with its block-end times in ms.
struct Curve {
    std::vector<double> ms, value;
    std::vector<bool> attack;   // the block ended in the attack stage
};

Curve RenderAttack(int attackWord, float sr, double untilMs) {
    std::vector<int> params(22, 0);
    params[8] = attackWord;
    params[10] = 6553;
    params[11] = 1638;
    params[15] = 16384;
    Harness h(6, params, sr, 0, 6);
    ModuleOutput* gate = h.AddControl(0, 0.0f);
    Curve c;
    for (int b = 0; (b + 1) * 32.0 / sr * 1000.0 <= untilMs; ++b) {
        gate->SetCode(b == 0 ? kGateRising : kGateHeld);
        const bool inAttack = h.As<EnvelopeRecord>().stage == kEnvelopeAttack;
        h.Render();
        c.ms.push_back((b + 1) * 32.0 / sr * 1000.0);
        c.value.push_back(h.Control(0).value);
        c.attack.push_back(inAttack);
    }
    return c;
}

// The curve's value at `ms`, read off the straight line between block ends.
double At(const Curve& c, double ms) {
    for (std::size_t k = 1; k < c.ms.size(); ++k)
        if (c.ms[k] >= ms) {
            const double t = (ms - c.ms[k - 1]) / (c.ms[k] - c.ms[k - 1]);
            return c.value[k - 1] + t * (c.value[k] - c.value[k - 1]);
        }
    return c.value.back();
}

// The first moment (ms after the note) at which an oscillator's output leaves zero, and
// its output from then on for `forMs`.
struct Onset {
    double ms = -1.0;
    std::vector<float> samples;
};

Onset RenderOnset(int role, float sr, double forMs) {
    Harness h(3, OscParams(role), sr);
    h.Connect(0);
    h.AddControl(0, static_cast<float>(62 - 60) / 48.0f, 16384, 0x31);
    h.AddAudio(0, 0, 0x31);   // an audio-rate pitch source at amount 0: the per-sample path
    const float* out = h.Audio(0).Buffer();
    const auto wanted = static_cast<std::size_t>(forMs * sr / 1000.0);
    Onset o;
    for (int b = 0; b < 200 && (o.ms < 0.0 || o.samples.size() < wanted); ++b) {
        h.Render();
        for (int i = 0; i < 32; ++i) {
            if (o.ms < 0.0 && out[i] != 0.0f)
                o.ms = (b * 32 + i) / static_cast<double>(sr) * 1000.0;
            if (o.ms >= 0.0 && o.samples.size() < wanted)
                o.samples.push_back(out[i]);
        }
    }
    return o;
}

double RmsDb(const std::vector<float>& x) {
    double e = 0.0;
    for (float s : x)
        e += static_cast<double>(s) * s;
    return 10.0 * std::log10(e / static_cast<double>(x.size()) + 1e-30);
}

} // namespace

// At every rate the envelope holds at zero until 0.73 ms and then follows the curve that
// 44.1 kHz samples once a block: at 44.1 kHz's block ends the two agree (where the higher
// rates started it a block after the note, a 15 ms attack stood up to 0.08 above it). A 0.8 ms
// attack only shows the hold: its curve bends too much within a block for the comparison.
TEST(NoteOnsets, EnvelopeAttackStartsAtTheSameTimeAtEveryRate) {
    struct Case {
        int word;   // attack
        bool curve;
    };
    for (const Case a : {Case{0, false}, Case{2731, true}}) {   // attacks of 0.8 and 15 ms
        const double untilMs = 25.0;
        const Curve at44 = RenderAttack(a.word, 44100.0f, untilMs);
        ASSERT_EQ(at44.value[0], 0.0f);
        ASSERT_GT(at44.value[1], 0.0f);
        for (const float sr : kRates) {
            SCOPED_TRACE(testing::Message() << "attack word " << a.word << ", " << sr << " Hz");
            const Curve c = RenderAttack(a.word, sr, untilMs);
            std::size_t k = 0;
            for (; k < c.ms.size() && c.ms[k] <= kFirstBlockMs + 1e-9; ++k)
                EXPECT_EQ(c.value[k], 0.0f) << "block ending at " << c.ms[k] << " ms";
            EXPECT_GT(c.value[k], 0.0f) << "block ending at " << c.ms[k] << " ms";
            for (std::size_t j = 1; a.curve && j < at44.ms.size() && at44.attack[j]; ++j)
                EXPECT_NEAR(At(c, at44.ms[j]), at44.value[j], 0.005) << "at " << at44.ms[j] << " ms";
        }
    }
}

// A new per-sample saw or pulse is first heard within 0.1 ms of when it is at 44.1 kHz
// (heard a block after the note, 0.17 ms at 192 kHz, they came in 0.56 ms early), and its
// first 0.4 and 1.5 ms keep their level within 0.5 dB. In its first 0.4 ms the pulse's
// width moves from its starting width to the set one over as long as at 44.1 kHz; over
// one block at every rate, that part came out 3.5 dB louder at 192 kHz.
TEST(NoteOnsets, PerSampleWavesStartAtTheSameTimeAtEveryRate) {
    struct Case {
        const char* name;
        int role;
    };
    for (const Case c : {Case{"saw", kRoleSaw}, Case{"pulse", kRolePulse}}) {
        for (const double window : {0.4, 1.5}) {
            const Onset at44 = RenderOnset(c.role, 44100.0f, window);
            ASSERT_NEAR(at44.ms, kFirstBlockMs, 0.05) << c.name;
            for (const float sr : kRates) {
                SCOPED_TRACE(testing::Message() << c.name << ", " << sr << " Hz, " << window << " ms");
                const Onset o = RenderOnset(c.role, sr, window);
                EXPECT_NEAR(o.ms, at44.ms, 0.1);
                EXPECT_NEAR(RmsDb(o.samples), RmsDb(at44.samples), 0.5);
            }
        }
    }
}
