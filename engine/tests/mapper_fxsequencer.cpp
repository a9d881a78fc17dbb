// Stereo FX units and the sequencer mappers.
#include "tabletestsupport.h"

#include "engine/src/parameters/fxmappers.h"
#include "engine/src/parameters/sequencermappers.h"

#include <gtest/gtest.h>

namespace {
using tabletest::TableRig;

int InnerType(const TableRig& r, int unit) {
    int n = 0;
    const std::uint16_t* a = r.kp.GetModuleParameters(0, 35 + unit, &n);
    return a != nullptr && n > 11 ? a[11] >> 8 : -1;
}
} // namespace

TEST(StereoFx, TypeChangeLoadsTheDefaultSetAndRefreshesStoredValues) {
    TableRig r;
    r.table.Value(197) = 0.33f;
    r.listener.changes.clear();
    r.Set(936, 0.5f);   // nearest(2.0): delay
    EXPECT_EQ(InnerType(r, 0), 28);
    EXPECT_EQ(static_cast<FxSelectorMapper*>(r.table.Mapper(936))->CurrentType(), 2);
    EXPECT_FLOAT_EQ(r.table.Value(190), r.Word(0, 35, 17) / 16384.0f);   // Time 1 default
    EXPECT_FLOAT_EQ(r.table.Value(197), 0.33f);                         // no delay parameter
    // The listener hears each of the 25 other ids of the unit once, in order.
    std::vector<int> told;
    for (const auto& c : r.listener.changes)
        told.push_back(c.first);
    std::vector<int> expected;
    for (int b = 189; b <= 199; ++b)
        expected.push_back(b);
    for (int b = 937; b <= 950; ++b)
        expected.push_back(b);
    EXPECT_EQ(told, expected);
    EXPECT_EQ(r.Name(190), "Delay Time 1");
    EXPECT_EQ(r.Name(197), "Delay ?? ");
    EXPECT_FLOAT_EQ(r.Get(936), 0.5f);
    // Types outside 0..1 clamp.
    r.Set(936, 7.0f);
    EXPECT_EQ(InnerType(r, 0), 40);
    r.Set(936, -3.0f);
    EXPECT_EQ(InnerType(r, 0), 22);
}

TEST(StereoFx, WritesGoToTheUnitsArrayAtWordPlusTen) {
    TableRig r;
    r.Set(951, 0.5f);   // unit 2: delay
    r.Sent();
    r.Set(201, 0.25f);
    auto w = TableRig::Writes(r.Sent());
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].program, 0);
    EXPECT_EQ(w[0].parameter, 7);
    EXPECT_EQ(w[0].tag, 201);
    EXPECT_EQ(r.Word(0, 36, 17), 4096);
    EXPECT_EQ(r.Text(201), "1000 ms");
    // Reverb size writes two parameters with one word.
    r.Set(936, 0.75f);
    r.Sent();
    r.Set(190, 0.3f);
    w = TableRig::Writes(r.Sent());
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].parameter, 7);
    EXPECT_EQ(w[1].parameter, 8);
    EXPECT_EQ(r.Word(0, 35, 17), 4915);
    EXPECT_EQ(r.Word(0, 35, 18), 4915);
    // Chorus dry/wet text; phaser choice.
    r.Set(936, 0.25f);
    EXPECT_EQ(r.table.Mapper(189)->ValueToText(189, 0.25f), "25.0%");
    r.Set(936, 1.0f);
    r.Set(946, 0.7f);
    EXPECT_EQ(r.Word(0, 35, 21), 2);
    EXPECT_FLOAT_EQ(r.Get(946), 2.0f / 3.0f);
    EXPECT_EQ(r.Name(945), "Phaser ");
}

TEST(StereoFx, NoEffectReadsNothingAndTheTypeResynchronises) {
    TableRig r;
    r.Set(936, 0.0f);
    for (int b = 189; b <= 199; ++b) {
        EXPECT_EQ(r.table.Mapper(b)->GetValue(b), -1.0f) << b;
        EXPECT_EQ(r.Name(b), "") << b;
        EXPECT_EQ(r.table.Mapper(b)->ValueToText(b, 0.5f), "0.500");
    }
    EXPECT_EQ(r.Name(936), "");
    EXPECT_EQ(r.table.KeyOf(955), "FX2Dsync");
    // The recorded module type is the truth: after a direct type change the first read follows it.
    r.kp.SetFxType(0, 3);
    EXPECT_FLOAT_EQ(r.Get(936), 0.75f);
    EXPECT_EQ(r.Name(189), "Reverb Dry/Wet");
}

TEST(SequencerMapper, TriggerModeAndStepButtons) {
    for (int q = 0; q < 2; ++q) {   // program 2 reads through its own mode id (906)
        TableRig r;
        const int p = q + 1;
        const int mode = HalcyonParameters::ProgramParameterId(567, q);
        const int step4 = HalcyonParameters::ProgramParameterId(464, q);
        r.Set(mode, 1.0f);
        for (int s = 0; s < 32; ++s)
            EXPECT_EQ(r.Word(p, 24, 87 + s), 1) << s;
        int told = 0;
        for (const auto& c : r.listener.changes)
            if (c.second == -1.0f && c.first == HalcyonParameters::ProgramParameterId(460 + told, q))
                ++told;
        EXPECT_EQ(told, 32);
        r.Set(step4, 1.0f);
        EXPECT_EQ(r.Word(p, 24, 91), 0);
        EXPECT_EQ(r.Get(step4), 1.0f);
        r.Set(step4, 0.0f);
        EXPECT_EQ(r.Word(p, 24, 91), 1);
        EXPECT_EQ(r.Get(step4), 0.0f);
        r.Set(mode, 0.0f);
        for (int s = 0; s < 32; ++s)
            EXPECT_EQ(r.Word(p, 24, 87 + s), 0) << s;
        EXPECT_EQ(r.table.Mapper(step4)->GetValue(step4), -1.0f);
        r.Set(step4, 1.0f);   // mode off: the bit stays clear
        EXPECT_EQ(r.Word(p, 24, 91), 0);
        EXPECT_EQ(r.table.KeyOf(step4), q == 0 ? "PROG1_SeqTg5" : "PROG2_SeqTg5");
        EXPECT_EQ(r.table.KeyOf(mode), q == 0 ? "PROG1_SeqTgMd" : "PROG2_SeqTgMd");
    }
}

TEST(SequencerMapper, OutputRoutingAmounts) {
    TableRig r;
    // Routing 1 (ids 46, 562, 565): destination oscillator 1 pitch (entry 1 of 9).
    r.Set(565, 1.0f);            // quantised output
    r.Set(46, 0.3f);
    r.Set(562, 1.0f / 8.0f);
    ASSERT_TRUE(r.Has(1, 24, 1, 1, 2, 0));
    EXPECT_EQ(r.Amount(1, 24, 1, 1, 2, 0), 16384);
    r.Set(46, 0.3f);
    EXPECT_EQ(r.Amount(1, 24, 1, 1, 2, 0), 16384);
    // Step value as source: the amount follows the value.
    r.Set(565, 0.0f);
    ASSERT_TRUE(r.Has(1, 24, 0, 1, 2, 0));
    EXPECT_FALSE(r.Has(1, 24, 1, 1, 2, 0));
    EXPECT_EQ(r.Amount(1, 24, 0, 1, 2, 0), 4915);
    // A new destination re-applies the amount.
    r.Set(562, 2.0f / 8.0f);
    ASSERT_TRUE(r.Has(1, 24, 0, 1, 3, 0));
    EXPECT_EQ(r.Amount(1, 24, 0, 1, 3, 0), 4915);
    r.Set(565, 1.0f);
    r.Set(562, 5.0f / 8.0f);
    EXPECT_EQ(r.Amount(1, 24, 1, 1, 4, 1), 16384);
    // Destination none: an amount sends nothing.
    r.Set(562, 0.0f);
    r.Sent();
    r.Set(46, 0.9f);
    EXPECT_TRUE(r.Sent().empty());
    EXPECT_EQ(r.table.KeyOf(46), "PROG1_SqOut2A");
    EXPECT_EQ(r.table.KeyOf(904), "PROG2_SqOut2S");
    EXPECT_EQ(r.Name(46), "Ouput 2 Amount");
    EXPECT_EQ(r.Name(562), "");
}

TEST(SequencerMapper, TriggerSourceAndManualButton) {
    TableRig r;
    r.Set(556, 0.0f);   // manual gate
    ASSERT_TRUE(r.Has(1, 22, 0, 0, 24, 0));
    const std::int16_t amount = r.Amount(1, 22, 0, 0, 24, 0);
    r.Set(221, 1.0f);   // manual button opens the gate
    EXPECT_EQ(r.Word(1, 22, 5), 16384);
    r.Set(556, 1.0f);   // transport gate: the manual gate closes first
    EXPECT_EQ(r.Word(1, 22, 5), 0);
    EXPECT_FALSE(r.Has(1, 22, 0, 0, 24, 0));
    ASSERT_TRUE(r.Has(1, 32, 0, 0, 24, 0));
    EXPECT_EQ(r.Amount(1, 32, 0, 0, 24, 0), amount);
    EXPECT_FLOAT_EQ(r.Get(556), 1.0f);
    EXPECT_EQ(static_cast<SeqTrigMapper*>(r.table.Mapper(556))->PreviousChoice(), 2);
    EXPECT_EQ(r.table.KeyOf(895), "PROG2_SqPlMS");
}
