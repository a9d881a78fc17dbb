#include "modulerig.h"

#include "engine/src/modules/envelopemodule.h"
#include "engine/src/modules/voicecontrolmodule.h"

using namespace halcyonx;
using moduletest::Harness;

namespace {

// Envelope words: attack, decay, release, sustain (x 16384), polarity.
std::vector<int> EnvParams(int attack, int decay, int release, int sustain, int polarity = 0) {
    std::vector<int> p(22, 0);
    p[8] = attack;
    p[10] = decay;
    p[11] = release;
    p[15] = sustain;
    p[21] = polarity;
    return p;
}

struct Env {
    Harness h;
    ModuleOutput* gate;
    explicit Env(const std::vector<int>& params, float sr = 48000.0f) : h(6, params, sr, 0, 6) {
        gate = h.AddControl(0, 0.0f);
    }
    float Block(std::uint32_t code) {
        gate->SetCode(code);
        h.Render();
        return h.Control(0).value;
    }
    EnvelopeRecord& R() { return h.As<EnvelopeRecord>(); }
};

float SlotSpreadDrift() { return 1.0f; }   // drift 0: the spread has no effect on times

} // namespace

TEST(Envelope, AttackReachesItsLevelAfterTheAttackTime) {
    // Attack 5461/16384 is about position 4 of the curve: 119 ms.
    struct Case {
        int word;
        float ms;
    };
    for (const Case c : {Case{5461, 119.0f}, Case{8192, 453.0f}, Case{2731, 14.762f}}) {
        Env e(EnvParams(c.word, 6553, 1638, 16384));
        const float tA = e.h.block.As<EnvelopeParameters>().attack;
        EXPECT_NEAR(tA, c.ms, c.ms * 0.01f);
        EXPECT_EQ(e.Block(kGateRising), 0.0f);   // the first block outputs the base
        int blocks = 1;
        while (e.R().stage == kEnvelopeAttack && blocks < 100000) {
            e.Block(kGateHeld);
            ++blocks;
        }
        const float reachedMs = static_cast<float>(blocks - 1) * 32.0f / 48.0f * SlotSpreadDrift();
        EXPECT_NEAR(reachedMs, tA, 32.0f / 48.0f * 1.5f) << c.word;
        EXPECT_EQ(e.R().stage, kEnvelopeDecay);
        EXPECT_LE(e.h.Control(0).value, 1.0f);
    }
}

TEST(Envelope, ReleaseEndsInIdleAfterFourReleaseTimes) {
    Env e(EnvParams(0, 6553, 4096, 16384));   // release 0.25: position 1.5, about 380 ms
    const float tR = e.h.block.As<EnvelopeParameters>().release;
    e.Block(kGateRising);
    for (int b = 0; b < 2000; ++b)
        e.Block(kGateHeld);
    EXPECT_EQ(e.R().stage, kEnvelopeSustain);
    EXPECT_NEAR(e.h.Control(0).value, 0.98253f, 1e-5f);   // sustain 1.0 never advances
    const float first = e.Block(kGateFalling);
    EXPECT_EQ(e.R().stage, kEnvelopeRelease);
    EXPECT_LT(first, 0.98253f);
    int blocks = 1;
    while (!EnvelopeIsIdle(e.h.record) && blocks < 100000) {
        e.Block(kGateIdle);
        ++blocks;
    }
    // 0.1^(n x 32 / tR) <= 0.0001 after four release times.
    const float ms = static_cast<float>(blocks) * 32.0f / 48.0f;
    EXPECT_NEAR(ms, 4.0f * tR, 32.0f / 48.0f * 1.5f);
    EXPECT_EQ(e.h.Control(0).value, 0.0f);
    EXPECT_EQ(e.R().base, 0.0f);
}

TEST(Envelope, NoteOffAndRetriggerLevels) {
    Env e(EnvParams(12288, 6553, 8192, 8192));
    e.Block(kGateRising);
    for (int b = 0; b < 20; ++b)
        e.Block(kGateHeld);
    ASSERT_EQ(e.R().stage, kEnvelopeAttack);
    const float f = e.R().factor, base = e.R().base;
    const float released = e.Block(kGateFalling);
    EXPECT_FLOAT_EQ(e.R().releaseLevel, 1.0f - f + base);   // not the displayed 1.111 form
    EXPECT_GT(released, 0.0f);
    for (int b = 0; b < 5; ++b)
        e.Block(kGateIdle);
    const float level = e.h.Control(0).value;
    // A note on during the release restarts the attack from the release level.
    EXPECT_FLOAT_EQ(e.Block(kGateRising), level);
    EXPECT_GT(e.Block(kGateHeld), level);
}

TEST(Envelope, PolarityAndMergedGates) {
    Env e(EnvParams(0, 6553, 1638, 16384, 1));
    e.Block(kGateRising);
    for (int b = 0; b < 5; ++b)
        e.Block(kGateHeld);
    EXPECT_LT(e.h.Control(0).value, -0.9f);
    // A second gate source: 1 and 3 in one block give a note off.
    ModuleOutput* second = e.h.AddControl(0, 0.0f);
    second->SetCode(kGateRising);
    e.Block(kGateFalling);
    EXPECT_EQ(e.R().stage, kEnvelopeRelease);
    float d = 0.0f;
    int kind = -1;
    ASSERT_TRUE(e.h.Set(8, 16384, &d, &kind));
    EXPECT_FLOAT_EQ(d, 6166.0f);
    EXPECT_EQ(kind, 5);
    ASSERT_TRUE(e.h.Set(15, 16384, &d, &kind));
    EXPECT_FLOAT_EQ(d, 0.98253f);
    EXPECT_FALSE(e.h.Set(5, 1));
}

TEST(VoiceControl, KeyboardFollowVelocityAndCurves) {
    std::vector<int> p(39, 0);
    // Linear velocity curve Y0 0, X1 0.5, Y1 0.5, Y2 1; pressure curve Y0 0.5, X1 0.5, Y1 0.5, Y2 0.5.
    p[31] = 0, p[32] = 8192, p[33] = 8192, p[34] = 16384;
    p[35] = 8192, p[36] = 8192, p[37] = 8192, p[38] = 8192;
    Harness h(2, p, 48000.0f, 0, 1);
    for (int k = 0; k < 7; ++k)
        h.UseControl(k);
    const auto& P = h.block.As<VoiceControlParameters>();
    for (int k = 0; k < 7; ++k)
        EXPECT_NEAR(P.velocityPoints[k], k / 6.0f, 1.0f / 60.0f) << k;

    struct Case {
        int key, velocity;
        float follow, shaped;
    };
    for (const Case c : {Case{72, 127, 0.25f, 1.0f}, Case{60, 0, 0.0f, 0.0f}, Case{36, 64, -0.5f, -1.0f}}) {
        VoiceControlStartNote(h.record, c.key, c.velocity);
        h.Render();
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(h.Control(k).value, c.follow);
        if (c.shaped >= 0.0f) {
            EXPECT_FLOAT_EQ(h.Control(4).value, c.velocity == 127 ? P.velocityPoints[6] : P.velocityPoints[0]);
        }
    }
    // Pressure above 1 reads the last point.
    float channel = 0.7f;
    h.As<VoiceControlRecord>().channelPressure = &channel;
    h.context->voicePressure[0] = 0.6f;
    h.Render();
    EXPECT_FLOAT_EQ(h.Control(6).value, P.pressurePoints[6]);
}

TEST(VoiceControl, BendSmoothingAndPortamento) {
    std::vector<int> p(39, 0);
    p[20] = 8192;   // glide time: position 6 of the curve, 240 ms
    Harness h(2, p, 48000.0f, 0, 1);
    h.UseControl(5);
    h.UseControl(0);
    float bend = 0.0f;
    h.As<VoiceControlRecord>().pitchBend = &bend;
    h.Render();   // snaps to 0
    bend = 1.0f;
    for (int b = 0; b < 20; ++b)
        h.Render();
    EXPECT_NEAR(h.Control(5).value, 1.0 - std::pow(0.95, 20), 1e-5);

    EXPECT_FLOAT_EQ(h.block.As<VoiceControlParameters>().portamentoTime, 240.0f);
    // The record's first note has no pitch to glide from (a fresh record holds pitch 0, key 0's
    // 8 Hz): it starts on its key.
    VoiceControlStartNote(h.record, 48, 100);
    EXPECT_EQ(h.As<VoiceControlRecord>().glideStep, 0.0f);
    h.Render();
    EXPECT_FLOAT_EQ(h.As<VoiceControlRecord>().pitch, 48.0f);
    EXPECT_FLOAT_EQ(h.Control(0).value, (48.0f - 60.0f) / 48.0f);
    VoiceControlStartNote(h.record, 72, 100);
    const float step = h.As<VoiceControlRecord>().glideStep;
    EXPECT_NEAR(step, 24.0 / (240.0 * 1e-5 * 48000.0 + 0.001), 1e-4);
    int blocks = 0;
    while (h.As<VoiceControlRecord>().pitch != 72.0f && blocks < 1000) {
        h.Render();
        EXPECT_LE(h.As<VoiceControlRecord>().pitch, 72.0f);
        ++blocks;
    }
    EXPECT_EQ(blocks, static_cast<int>(std::ceil(24.0f / step)));
    // A new key glides from the previous pitch, down.
    VoiceControlStartNote(h.record, 60, 100);
    h.Render();
    EXPECT_LT(h.As<VoiceControlRecord>().pitch, 72.0f);
    EXPECT_GT(h.As<VoiceControlRecord>().pitch, 60.0f);
    // Without glide time the pitch lands at once and stays.
    h.Set(20, 0);
    VoiceControlStartNote(h.record, 37, 100);
    for (int b = 0; b < 3; ++b) {
        h.Render();
        EXPECT_FLOAT_EQ(h.As<VoiceControlRecord>().pitch, 37.0f);
    }
}
