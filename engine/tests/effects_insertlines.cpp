// Insert-effect lines: routing through the five effect modules, their parameter maps.
#include "tabletestsupport.h"

#include "engine/src/parameters/effectmappers.h"

#include <gtest/gtest.h>

namespace {

using tabletest::TableRig;

// The program's connection count (for "nothing else changed").
int Connections(const TableRig& r, int program) { return r.kp.Connections(program).Count(); }

} // namespace

TEST(EffectLines, LineZeroRoutesThroughTheChosenModule) {
    for (int q = 0; q < 2; ++q) {   // program 2 behaves as program 1
        TableRig r;
        const int p = q + 1;
        const int selector = HalcyonParameters::ProgramParameterId(249, q);
        ASSERT_TRUE(r.Has(p, 9, 0, 0, 4, 0));
        EXPECT_EQ(r.Get(selector), 0.0f);
        r.Set(selector, 0.4f);   // nearest(2.0): distortion
        EXPECT_FALSE(r.Has(p, 9, 0, 0, 4, 0));
        const int out = r.Find(p, 14, 0, 0, 4, 0);
        const int in = r.Find(p, 9, 0, 0, 14, 0);
        ASSERT_GE(out, 0);
        ASSERT_GE(in, 0);
        EXPECT_LT(out, in);   // the output end is added first
        EXPECT_EQ(r.Amount(p, 14, 0, 0, 4, 0), 16384);
        EXPECT_EQ(r.Amount(p, 9, 0, 0, 14, 0), 16384);
        EXPECT_FLOAT_EQ(r.Get(selector), 0.4f);
        // The same choice again sends nothing.
        r.Sent();
        r.Set(selector, 0.42f);
        EXPECT_TRUE(r.Sent().empty());
    }
}

TEST(EffectLines, LineOneSwitchesAmongAllSixEffects) {
    TableRig r;
    const int id = 333;
    struct Step {
        float value;
        int slot;       // -1 direct
        int input;
    };
    const Step steps[] = {{0.2f, 13, 0}, {0.4f, 15, 0}, {0.6f, 17, 0}, {0.8f, 19, 0}, {1.0f, 11, 1}, {0.0f, -1, -1},
                          {0.8f, 19, 0}, {0.2f, 13, 0}};
    const int before = Connections(r, 1);
    for (const Step& s : steps) {
        r.Set(id, s.value);
        const auto& c = r.kp.Connections(1);
        (void)c;
        EXPECT_EQ(r.Has(1, 5, 0, 0, 8, 0), s.slot < 0) << s.value;
        for (int slot : {11, 13, 15, 17, 19}) {
            const int input = slot == 11 ? 1 : 0;
            EXPECT_EQ(r.Has(1, 5, 0, 0, slot, input), slot == s.slot) << s.value << " slot " << slot;
            EXPECT_EQ(r.Has(1, slot, 0, 0, 8, 0), slot == s.slot) << s.value << " slot " << slot;
        }
        // The ring modulator's modulator input is wired only while it is chosen.
        EXPECT_EQ(r.Has(1, 0, 0, 0, 11, 0), s.slot == 11) << s.value;
        EXPECT_FLOAT_EQ(r.Get(id), s.value);
        const int extra = (s.slot < 0 ? 1 : 2) + (s.slot == 11 ? 1 : 0);
        EXPECT_EQ(Connections(r, 1), before - 1 + extra) << s.value;
        // Line 0 untouched.
        EXPECT_TRUE(r.Has(1, 9, 0, 0, 4, 0));
    }
}

TEST(EffectLines, DistortionToRingModulatorSendsTheDocumentedEdits) {
    TableRig r;
    r.Set(333, 0.4f);
    r.Sent();
    r.Set(333, 1.0f);
    const auto m = r.Sent();
    std::vector<int> opcodes;
    for (const auto& k : m)
        if (k.Opcode() == 15 || k.Opcode() == 16)
            opcodes.push_back(k.Opcode());
    // Two removals (5 -> 15/0, 15/0 -> 8/0), then three additions (11/0 -> 8/0, 5/0 -> 11/1, 0/0 -> 11/0).
    EXPECT_EQ(opcodes, (std::vector<int>{16, 16, 15, 15, 15}));
    EXPECT_TRUE(r.Has(1, 0, 0, 0, 11, 0));
    EXPECT_FLOAT_EQ(r.Get(333), 1.0f);
    // Switching away removes the modulator connection before re-routing.
    r.Set(333, 0.0f);
    const auto back = r.Sent();
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back.front().Opcode(), 16);
    EXPECT_FALSE(r.Has(1, 0, 0, 0, 11, 0));
    EXPECT_TRUE(r.Has(1, 5, 0, 0, 8, 0));
}

TEST(EffectLines, ALineWithoutRoutingReadsAsNoEffect) {
    TableRig r;
    r.kp.RemoveConnection(1, 9, 0, 0, 4, 0);
    EXPECT_EQ(r.Get(249), 0.0f);
    EXPECT_EQ(static_cast<EffectSelectorMapper*>(r.table.Mapper(249))->CurrentChoice(), 0);
}

TEST(EffectLines, NamesTextsAndForwarding) {
    TableRig r;
    for (int id : {249, 333, 588, 672})
        EXPECT_EQ(r.Name(id), "Effect Selector");
    EXPECT_EQ(r.Name(49), "");
    EXPECT_EQ(r.table.Mapper(249)->ValueToText(249, 0.8f), "");
    r.Set(249, 0.8f);   // phaser
    EXPECT_EQ(r.Name(249), "Effect Selector");
    EXPECT_EQ(r.table.Mapper(249)->ValueToText(249, 0.8f), "0.800");
    EXPECT_EQ(r.Name(49), "Phaser Sweep Start");
    EXPECT_EQ(r.Name(49 + 22), "");   // line 1 still has no effect
    r.Set(249, 0.2f);                 // chorus/flanger
    // The distortion's bypass is stored but sends nothing, and reads back its stored value.
    r.Sent();
    r.Set(321, 1.0f);
    EXPECT_TRUE(r.Sent().empty());
    EXPECT_EQ(r.table.Mapper(321)->GetValue(321), -1.0f);
    EXPECT_EQ(r.Get(321), 1.0f);
    // Keys of program 2, line 1.
    EXPECT_EQ(r.table.KeyOf(183), "PROG2_Ef2Out");
    EXPECT_EQ(r.table.KeyOf(317 + 84 + 339), "PROG2_Ef2RingModModSource8");
    EXPECT_EQ(r.table.KeyOf(251 + 84), "PROG1_Ef2ChorusFlangerModSource2");
    EXPECT_EQ(r.table.KeyOf(318), "PROG1_Ef1ChorusFlangerByPass");
}

TEST(EffectLines, ModulationSourcesAndAmounts) {
    TableRig r;
    r.Set(249, 0.2f);   // chorus/flanger in slot 12
    // Amount without a source: nothing sent, reads -1 (the stored value is reported).
    r.Sent();
    r.Set(50, 0.3f);
    EXPECT_TRUE(r.Sent().empty());
    EXPECT_EQ(r.table.Mapper(50)->GetValue(50), -1.0f);
    // 0.5 selects nearest(4.5) = 5, Nebulo Y (25/5), and re-applies the stored amount of id 50.
    r.Set(250, 0.5f);
    EXPECT_TRUE(r.Has(1, 25, 5, 0, 12, 2));
    EXPECT_EQ(r.Amount(1, 25, 5, 0, 12, 2), static_cast<std::int16_t>(0.3f * 16384));
    EXPECT_FLOAT_EQ(r.Get(250), 5 * 0.11111111f);
    // The same source again changes no connection (only the amount is re-applied).
    r.Sent();
    r.Set(250, 0.5f);
    for (const auto& m : r.Sent())
        EXPECT_TRUE(m.Opcode() != 15 && m.Opcode() != 16) << m.Opcode();
    // 0.7: nearest(6.3) = 6, LFO delay 0; the previous source goes.
    r.Set(250, 0.7f);
    EXPECT_FALSE(r.Has(1, 25, 5, 0, 12, 2));
    EXPECT_TRUE(r.Has(1, 29, 0, 0, 12, 2));
    r.Set(50, 0.5f);
    EXPECT_EQ(r.Amount(1, 29, 0, 0, 12, 2), 8192);
    EXPECT_FLOAT_EQ(r.Get(50), 0.5f);
    r.Set(250, 0.0f);
    for (const auto& s : EffectLineMapper::kModulationSources) {
        if (s.slot >= 0) {
            EXPECT_FALSE(r.Has(1, s.slot, s.output, 0, 12, 2));
        }
    }
    EXPECT_EQ(r.Get(250), 0.0f);
}

TEST(EffectLines, EffectParameterMaps) {
    TableRig r;
    struct Case {
        float selector;
        int id;
        float value;
        int slot;
        int parameter;
        int word;
        int tag;
        const char* text;
    };
    const Case cases[] = {
        {0.2f, 53, 0.5f, 12, 9, 8192, 53, "0.70 Hz"},       // chorus rate
        {0.2f, 320, 0.5f, 12, 7, 2, -1, "3 Stages"},        // chorus type
        {0.2f, 320, 0.0f, 12, 7, 0, -1, "1 Stage"},
        {0.2f, 49, 0.5f, 12, 8, 8192, 49, "275 ms"},        // chorus delay
        {0.2f, 48, 0.5f, 12, 17, 8192, 48, "50%"},
        {0.4f, 67, 0.99f, 14, 12, 0, 67, "0.990"},          // distortion quality: truncation
        {0.4f, 67, 1.0f, 14, 12, 1, 67, "1.000"},
        {0.6f, 53, 0.45f, 16, 9, 7372, 53, "2250.00 Hz"},   // EQ peak 1 frequency
        {0.6f, 67, 0.0f, 16, 16, 0, 67, "-20.0 dB"},        // EQ HF shelf gain
        {0.6f, 55, 0.5f, 16, 10, 8192, 55, "0.0 dB"},
        // the generic values of the product GUI's EQ screen test, as the engine reads them
        {0.6f, 49, 0.25f, 16, 7, 4096, 49, "300.00 Hz"},
        {0.6f, 51, 0.75f, 16, 8, 12288, 51, "14.8 dB"},
        {0.6f, 53, 0.1f, 16, 9, 1638, 53, "50.00 Hz"},
        {0.6f, 55, 1.0f, 16, 10, 16384, 55, "20.0 dB"},
        {0.6f, 59, 0.6f, 16, 12, 9830, 59, "7000.00 Hz"},
        {0.6f, 61, 0.25f, 16, 13, 4096, 61, "-5.2 dB"},
        {0.6f, 65, 0.95f, 16, 15, 15564, 65, "19000.00 Hz"},
        {0.6f, 65, 0.4f, 16, 15, 6553, 65, "1000.00 Hz"},
        {0.6f, 67, 0.55f, 16, 16, 9011, 67, "5.6 dB"},
        {0.8f, 330, 0.0f, 18, 7, 2, -1, "2 Stages"},        // phaser stages
        {0.8f, 330, 1.0f, 18, 7, 6, -1, "6 Stages"},
        {0.8f, 329, 0.5f, 18, 14, 2, 329, "0.500"},         // phaser LFO shape
        {1.0f, 69, 1.0f, 10, 16, 16384, 69, "12 dB"},       // ring mod output
        {1.0f, 69, 0.05f, 10, 16, 819, 69, "-80 dB"},
    };
    for (const Case& c : cases) {
        r.Set(249, c.selector);
        r.Sent();
        r.Set(c.id, c.value);
        const auto writes = TableRig::Writes(r.Sent());
        ASSERT_EQ(writes.size(), 1u) << c.id;
        EXPECT_EQ(writes[0].parameter, c.parameter) << c.id;
        EXPECT_EQ(writes[0].word, c.word) << c.id;
        EXPECT_EQ(writes[0].tag, c.tag) << c.id;
        EXPECT_EQ(r.Word(1, c.slot, c.parameter), c.word) << c.id;
        EXPECT_EQ(r.Text(c.id), c.text) << c.id;
    }
    r.Set(249, 0.2f);
    r.Set(320, 0.5f);
    EXPECT_FLOAT_EQ(r.Get(320), 2.0f / 3.0f);
    r.Set(249, 1.0f);
    EXPECT_EQ(r.Name(332), "");
    EXPECT_EQ(r.Name(251), "");
    r.Set(249, 0.2f);
    EXPECT_EQ(r.Name(251), "Chorus Flanger Feedback  Modulation Source");
    r.Set(249, 0.6f);
    EXPECT_EQ(r.Name(56), "EQ Peak 1 gain Modulation Amount");
    EXPECT_EQ(r.Name(298), "EQ HF shelf cutoff Modulation Source");
    // A phaser stage word outside 2..6 reads as no value.
    r.Set(249, 0.8f);
    r.kp.SetModuleParameterRaw(1, 18, 7, 9, -1, -1);
    EXPECT_EQ(r.table.Mapper(330)->GetValue(330), -1.0f);
}
