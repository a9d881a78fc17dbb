// Connection mappers: amounts, switches, source moves, oscillator modulation
// targets, oscillator mixer balance, filter slope, LFO sync and the LFO button.
#include "mapperfixture.h"

#include "engine/src/kernel/kernelprogram.h"
#include "engine/src/parameters/connectionmappers.h"
#include "engine/src/parameters/lfomappers.h"

#include <gtest/gtest.h>

namespace {

using mappertest::MapperRig;

// One knob becomes two levels, with both at full in the centre: level 1 is 2 * (1 - v) and level 2
// is 2 * v, each capped at 1 and scaled by 16384. For v = 0.25 the first is 1.5, capped to 16384,
// and the second is 0.5, which gives 8192.
TEST(PanMapper, MixerLevelsRoundTrip) {
    MapperRig r;
    r.Register<ParameterMapperPanAmount>({102}, "PROG2_OscMix", "Oscillator Mixer", &r.kp, 2);
    struct Case {
        float v;
        std::int16_t level1, level2;
        // The value read back is worked out from the words that were sent, so it carries their
        // truncation: 0.1 gives 0.2 * 16384 = 3276.8, sent as 3276, and 3276 / 32768 lies just
        // under 0.1.
        float back;
    } cases[] = {{0.25f, 16384, 8192, 0.25f}, {0.75f, 8192, 16384, 0.75f}, {0.5f, 16384, 16384, 0.5f},
                 {0.0f, 16384, 0, 0.0f},      {1.0f, 0, 16384, 1.0f},     {0.1f, 16384, 3276, 3276 / 32768.0f}};
    for (const Case& c : cases) {
        r.Set(102, c.v);
        const auto writes = MapperRig::Writes(r.Sent());
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[0].program, 2);
        EXPECT_EQ(writes[0].parameter, 7);
        EXPECT_EQ(writes[0].word, c.level1);
        EXPECT_EQ(writes[1].parameter, 8);
        EXPECT_EQ(writes[1].word, c.level2);
        // Neither write names parameter 102 as its origin: both carry -1, unlike the resonance
        // write in the slope test below, which carries its own id.
        EXPECT_EQ(writes[0].tag, -1);
        EXPECT_EQ(writes[1].tag, -1);
        EXPECT_FLOAT_EQ(r.Get(102), c.back) << c.v;
    }
}

// Puts the bend switches next to the amounts they depend on. A switch needs the table as well as
// the programs, because after adding a connection it fetches the stored bend amount there and
// applies it again.
struct BendRig : MapperRig {
    BendRig() {
        Register<ParameterMapperDoubleConnectionSwitchVCO>({236}, "VCO1BndS", "VCO1BendSw", &table, &kp, 2);
        Register<ParameterMapperDoubleConnectionSwitchVCO>({237}, "VCO2BndS", "VCO2BendSw", &table, &kp, 3);
        vcoAmount = Register<HalqVCOBendAmount>({238}, &kp);
        // The last argument, 240, is the id of the amount this switch re-applies; it has to match
        // the id that vcfAmount is registered under below.
        Register<ParameterMapperDoubleConnectionSwitchVCF>({239}, "VCFBendS", "VCFBendSw", &table, &kp, 1, 5, 160,
                                                           240);
        vcfAmount = Register<HqVCFBendAmount>({240}, &kp);
    }
    // Typed pointers to what Register returned, kept so that a test can call the mapper itself;
    // the rig does not delete them.
    HalqVCOBendAmount* vcoAmount;
    HqVCFBendAmount* vcfAmount;
};

TEST(BendMappers, WholeSemitonesOnBothOscillators) {
    BendRig r;
    EXPECT_EQ(r.vcoAmount->GetKey(238), "VCOBndAm");
    EXPECT_EQ(r.vcfAmount->GetName(240), "VCFBendAmt");
    struct Case {
        float v;
        std::int16_t amount;
        const char* text;
    } cases[] = {{0.5f, 8192, "+/- 12 semi-tones"}, {0.51f, 8192, "+/- 12 semi-tones"},
                 {1.0f, 16384, "+/- 24 semi-tones"}, {0.0f, 0, "+/- 0 semi-tones"},
                 {0.1f, 1365, "+/- 2 semi-tones"},   {0.02f, 0, "+/- 0 semi-tones"}};
    for (const Case& c : cases) {
        r.Set(238, c.v);
        const auto sent = r.Sent(true);
        EXPECT_EQ(MapperRig::Opcodes(sent), std::vector<int>({13, 13}));   // program 1 only (single mode)
        EXPECT_EQ(r.Amount(1, 1, 5, 0, 2, 0), c.amount) << c.v;
        EXPECT_EQ(r.Amount(1, 1, 5, 0, 3, 0), c.amount) << c.v;
        // Program 2 still holds the full default amount, which shows that single mode leaves it
        // alone.
        EXPECT_EQ(r.Amount(2, 1, 5, 0, 2, 0), 16384);
        EXPECT_EQ(r.Text(238), c.text);
    }
    r.Set(238, 0.5f);
    r.Sent(true);
    // 0.5 is exactly 12 semitones, so it survives the trip through the connection amount; a value
    // between two semitones would not.
    EXPECT_EQ(r.Get(238), 0.5f);
}

// The steps build on each other: the connections removed, the stored amounts and the mode set in
// one block are the starting point of the next, so they cannot be reordered freely.
TEST(BendMappers, SwitchesFollowTheMultiModeAndReapplyTheAmount) {
    BendRig r;
    // Before any apply: the VCF bend is off and reads its initial 0; the VCO bend reads its connection.
    EXPECT_EQ(r.Get(239), 0.0f);
    EXPECT_EQ(r.Get(240), 0.0f);
    EXPECT_EQ(r.Get(236), 1.0f);
    EXPECT_EQ(r.Get(238), 1.0f);

    // VCO1 bend off in single mode: program 1 only.
    r.Set(236, 0.0f);
    // Opcode 16 removes a connection, 15 adds one and 13 sets an amount. Switching off is
    // therefore a single removal, with no amount sent after it.
    EXPECT_EQ(MapperRig::Opcodes(r.Sent(true)), std::vector<int>({16}));
    EXPECT_FALSE(r.Has(1, 1, 5, 0, 2, 0));
    EXPECT_TRUE(r.Has(2, 1, 5, 0, 2, 0));
    EXPECT_EQ(r.Get(236), 0.0f);
    EXPECT_EQ(r.Text(236), "Off");

    // With A absent the VCO bend reports its last applied value (0.9765625 before any apply).
    {
        HalqVCOBendAmount fresh(&r.kp);
        // Oscillator 2's bend connection is still there at full amount, yet the answer is the
        // cached value: reading looks at oscillator 1's connection alone.
        EXPECT_EQ(fresh.GetValue(238), 0.9765625f);
    }
    r.Set(238, 0.25f);
    r.Sent(true);
    EXPECT_EQ(r.Get(238), 0.25f);
    // Oscillator 1 has no connection to write to, but oscillator 2's still follows the knob: 0.25
    // is 6 of 24 semitones, and 6 / 24 * 16384 = 4096.
    EXPECT_EQ(r.Amount(1, 1, 5, 0, 3, 0), 4096);

    // Back on: added with amount 0, then the stored bend amount is applied again.
    r.Set(236, 1.0f);
    // One connection is added but two amounts follow, because the bend amount mapper writes both
    // oscillators whichever switch asked for it.
    EXPECT_EQ(MapperRig::Opcodes(r.Sent(true)), std::vector<int>({15, 13, 13}));
    EXPECT_EQ(r.Amount(1, 1, 5, 0, 2, 0), 4096);
    EXPECT_EQ(r.kp.Connections(1).RecordAt(r.kp.FindConnection(1, 1, 5, 0, 2, 0)).shape, 160);
    EXPECT_EQ(r.Text(236), "On");
    // Already on: nothing added, the amount is re-applied all the same.
    r.Set(236, 1.0f);
    EXPECT_EQ(MapperRig::Opcodes(r.Sent(true)), std::vector<int>({13, 13}));

    // Dual mode: both programs.
    r.kp.multiMode = 1;
    // The connection is absent, so the value is only stored. It matters later: when the switch
    // adds the connections, this 0.5 is what turns into 8192 in both programs.
    r.Set(240, 0.5f);
    r.Sent(true);   // no VCF bend connection yet: nothing changes
    EXPECT_FALSE(r.Has(1, 1, 5, 0, 5, 1));
    r.Set(239, 1.0f);
    // Both additions come before both amounts; an amount sent earlier would find no connection to
    // change.
    EXPECT_EQ(MapperRig::Opcodes(r.Sent(true)), std::vector<int>({15, 15, 13, 13}));
    for (int p = 1; p <= 2; ++p)
        EXPECT_EQ(r.Amount(p, 1, 5, 0, 5, 1), 8192) << p;
    EXPECT_EQ(r.Get(239), 1.0f);
    r.Set(237, 0.0f);
    EXPECT_EQ(MapperRig::Opcodes(r.Sent(true)), std::vector<int>({16, 16}));
    EXPECT_FALSE(r.Has(1, 1, 5, 0, 3, 0));
    EXPECT_FALSE(r.Has(2, 1, 5, 0, 3, 0));
    // Kernel lists follow the mirror.
    for (int p = 0; p < 2; ++p)
        EXPECT_EQ(r.rig.kernel->GetProgram(p)->connections.Count(), r.kp.Connections(p + 1).Count());

    // Turning the VCF bend off with the switch's text boundary.
    EXPECT_EQ(r.table.Mapper(239)->ValueToText(239, 0.5f), "Off");
    // The boundary itself counts as off: 0.5 reads "Off" and only a value above it reads "On".
    EXPECT_EQ(r.table.Mapper(239)->ValueToText(239, 0.51f), "On");
}

// One switch and one amount each serve a pair of connections from the same source, one to each
// oscillator. The test first empties program 1 in single mode, then switches on in a mode that
// reaches both programs, so that they start from different states.
TEST(PerformanceLfoMappers, SwitchAddsBothConnectionsAndReappliesTheAmount) {
    MapperRig r;
    const MapperConnection toOsc1{30, 0, 0, 2, 0};
    const MapperConnection toOsc2{30, 0, 0, 3, 0};
    // The switch takes the oscillator 2 connection first while the amount mapper takes oscillator
    // 1 first, so the two argument lists must not be copied from one another. The final 242 is the
    // id of the amount to re-apply.
    r.Register<ParameterMapper2DoubleConnectionSwitch>({241}, "VCOLFOSw", "VCOLFOSw", &r.table, &r.kp, toOsc2, toOsc1,
                                                       114, 242);
    r.Register<ParameterMapper2DoubleConnectionAmount>({242}, "VCOLFOAm", "VCOLFOAmt", &r.kp, toOsc1, toOsc2);
    EXPECT_EQ(r.Get(241), 1.0f);   // default connections present
    r.Set(241, 0.0f);
    EXPECT_EQ(MapperRig::Opcodes(r.Sent(true)), std::vector<int>({16, 16}));
    EXPECT_EQ(r.Get(241), 0.0f);
    EXPECT_EQ(r.Get(242), 0.9765625f);   // absent: the initial cached value
    r.kp.multiMode = 2;
    // Written straight into the table, so nothing is sent yet; the switch picks the value up when
    // it re-applies the amount, and 0.25 * 16384 = 4096.
    r.table.Value(242) = 0.25f;
    r.Set(241, 1.0f);
    // Program 1 gets both back; program 2 still has them; then four amounts.
    EXPECT_EQ(MapperRig::Opcodes(r.Sent(true)), std::vector<int>({15, 15, 13, 13, 13, 13}));
    for (int p = 1; p <= 2; ++p) {
        EXPECT_EQ(r.Amount(p, 30, 0, 0, 2, 0), 4096);
        EXPECT_EQ(r.Amount(p, 30, 0, 0, 3, 0), 4096);
    }
    EXPECT_EQ(r.Get(242), 0.25f);
}

// Envelope 1 is module 7 and envelope 2 is module 6. The amount mapper lists the two possible
// connections in that order, and the switch holds a pointer to it so that the knob follows the
// connection to its new source.
TEST(FilterEnvelopeSwitch, MovesTheConnectionKeepingItsAmount) {
    MapperRig r;
    auto* amount = r.Register<ParameterMapper2ConnectionAmount>({16}, "PROG1_LpfEnvM", "Filter envelope modulation amount",
                                                                &r.kp, 1, MapperConnection{7, 0, 0, 5, 1},
                                                                MapperConnection{6, 0, 0, 5, 1});
    auto* sw = r.Register<ParameterMapper2ConnectionSwitch>({15}, "PROG1_LpfEnvS", "Filter envelope modulation source",
                                                            &r.kp, 1, 7, 0, 6, 0, 0, 5, 1, 65, amount);
    r.Set(16, 0.75f);
    r.Sent(true);
    EXPECT_EQ(r.Amount(1, 7, 0, 0, 5, 1), 12288);

    r.Set(15, 1.0f);
    auto sent = r.Sent(true);
    // The connection is moved by a single opcode 17 and the amount is then sent again, instead of
    // a removal and an addition.
    EXPECT_EQ(MapperRig::Opcodes(sent), std::vector<int>({17, 13}));
    EXPECT_FALSE(r.Has(1, 7, 0, 0, 5, 1));
    EXPECT_EQ(r.Amount(1, 6, 0, 0, 5, 1), 12288);
    EXPECT_EQ(r.kp.Connections(1).RecordAt(r.kp.FindConnection(1, 6, 0, 0, 5, 1)).shape, 65);
    EXPECT_EQ(amount->Selection(), 1);
    EXPECT_EQ(r.Text(15), "Env2");
    // Env2 again: nothing.
    r.Set(15, 1.0f);
    // Choosing the source already in use sends nothing, in contrast to the bend switch, which
    // repeats the amount even when it is already on.
    EXPECT_TRUE(r.Sent().empty());
    // The knob now drives envelope 2.
    r.Set(16, 0.5f);
    r.Sent(true);
    EXPECT_EQ(r.Amount(1, 6, 0, 0, 5, 1), 8192);
    EXPECT_EQ(r.Get(16), 0.5f);
    // Back to envelope 1 with that amount.
    r.Set(15, 0.0f);
    r.Sent(true);
    EXPECT_EQ(r.Amount(1, 7, 0, 0, 5, 1), 8192);
    EXPECT_FALSE(r.Has(1, 6, 0, 0, 5, 1));
    EXPECT_EQ(r.Get(15), 0.0f);
    EXPECT_EQ(sw->CurrentChoice(), 0);
    EXPECT_EQ(r.Text(15), "Env1");
    // A move must leave the number of connections unchanged on both sides, so the kernel's list
    // and the mirror are compared once more at the end.
    EXPECT_EQ(r.rig.kernel->GetProgram(0)->connections.Count(), r.kp.Connections(1).Count());
}

// Each knob has one connection to each oscillator, and the switch decides which of them carry the
// knob's amount. It works through the two amount mappers, so both have to be registered before it.
TEST(OscillatorModulation, TargetSwitchRoutesTheKnobs) {
    MapperRig r;
    auto* lfo = r.Register<ParameterMapperOscModAmount>({98}, "PROG2_OscLfoM", "VCO LFO Mod", &r.kp, 2,
                                                        MapperConnection{29, 0, 0, 2, 0},
                                                        MapperConnection{29, 0, 0, 3, 0});
    auto* env = r.Register<ParameterMapperOscModAmount>({99}, "PROG2_OscEnvM", "VCO Env1 Mod", &r.kp, 2,
                                                        MapperConnection{7, 0, 0, 2, 0},
                                                        MapperConnection{7, 0, 0, 3, 0});
    r.Register<ParameterMapperOscMod3Switch>({227}, "PROG2_OscModS", "VCO Mod Select", lfo, env, 2, &r.kp, &r.table);
    r.Set(98, 0.5f);
    r.Set(99, 0.25f);
    r.Sent(true);
    struct Case {
        float select;
        const char* text;
        std::int16_t lfo1, lfo2, env1, env2;
        float knobLfo, knobEnv;
    } cases[] = {{0.0f, "VCO 2", 0, 8192, 0, 4096, 0.5f, 0.25f},
                 {0.5f, "VCO 1 & 2", 8192, 8192, 4096, 4096, 0.5f, 0.25f},
                 {1.0f, "VCO 1", 8192, 0, 4096, 0, 0.5f, 0.25f},
                 // Read back in every mode (the audio filter stores what it reads): nothing is lost.
                 {0.0f, "VCO 2", 0, 8192, 0, 4096, 0.5f, 0.25f},
                 {0.5f, "VCO 1 & 2", 8192, 8192, 4096, 4096, 0.5f, 0.25f}};
    for (const Case& c : cases) {
        r.Set(227, c.select);
        r.Sent(true);
        EXPECT_EQ(r.Amount(2, 29, 0, 0, 2, 0), c.lfo1) << c.text;
        EXPECT_EQ(r.Amount(2, 29, 0, 0, 3, 0), c.lfo2) << c.text;
        EXPECT_EQ(r.Amount(2, 7, 0, 0, 2, 0), c.env1) << c.text;
        EXPECT_EQ(r.Amount(2, 7, 0, 0, 3, 0), c.env2) << c.text;
        // A knob keeps its value even when one of its targets reads 0. With "VCO 2" selected,
        // oscillator 1 has amount 0, yet the LFO knob still answers 0.5 and not 0.
        EXPECT_EQ(r.Get(98), c.knobLfo);
        EXPECT_EQ(r.Get(99), c.knobEnv);
        EXPECT_EQ(r.Text(227), c.text);
        EXPECT_EQ(r.table.Mapper(227)->GetValue(227), c.select);
    }
    EXPECT_EQ(r.Amount(1, 29, 0, 0, 2, 0), 0);   // program 1 untouched
    // A value beyond the last of the three choices has no text.
    EXPECT_EQ(r.table.Mapper(227)->ValueToText(227, 1.3f), "");
}

// One switch stands for three connections, into inputs 2, 3 and 5 of the envelope given to the
// constructor. They are added at full amount, so no amount message follows the three additions.
TEST(KeyFollowMapper, AddsAndRemovesTheThreeEnvelopeInputs) {
    MapperRig r;
    r.Register<KeyFollow2EnvMapper>({220}, "PROG1_Env2KF", "Envelope 2 keyboard follow", &r.kp, 6, 1);
    EXPECT_EQ(r.Get(220), 0.0f);
    r.Set(220, 1.0f);
    EXPECT_EQ(MapperRig::Opcodes(r.Sent(true)), std::vector<int>({15, 15, 15}));
    for (int input : {2, 3, 5}) {
        ASSERT_TRUE(r.Has(1, 1, 1, 0, 6, input));
        EXPECT_EQ(r.Amount(1, 1, 1, 0, 6, input), 16384);
        EXPECT_EQ(r.kp.Connections(1).RecordAt(r.kp.FindConnection(1, 1, 1, 0, 6, input)).shape, 176);
    }
    // The other envelope gets no connection, since the module number 6 passed at registration
    // selects the target.
    EXPECT_FALSE(r.Has(1, 1, 1, 0, 7, 2));
    EXPECT_EQ(r.Get(220), 1.0f);
    EXPECT_EQ(r.Text(220), "On");
    // A value such as 0.2 counts as off, and it is read back as 0 rather than 0.2.
    r.Set(220, 0.2f);
    EXPECT_EQ(MapperRig::Opcodes(r.Sent(true)), std::vector<int>({16, 16, 16}));
    EXPECT_EQ(r.Get(220), 0.0f);
    EXPECT_EQ(r.Text(220), "Off");
}

TEST(ConnectionAmountMapper, CachedWhileTheConnectionIsAbsent) {
    MapperRig r;
    r.Register<ParameterMapperConnectionAmount>({9}, "PROG1_OscCMod", "Oscillator cross-modulation", &r.kp, 1,
                                                MapperConnection{3, 0, 0, 2, 0});
    // The connection is already present with amount 0, which is why the next set sends only an
    // amount and no addition.
    EXPECT_EQ(r.Get(9), 0.0f);
    r.Set(9, 0.5f);
    EXPECT_EQ(MapperRig::Opcodes(r.Sent(true)), std::vector<int>({13}));
    EXPECT_EQ(r.Amount(1, 3, 0, 0, 2, 0), 8192);
    EXPECT_EQ(r.Get(9), 0.5f);
    r.kp.RemoveConnection(1, 3, 0, 0, 2, 0);
    // Takes the removal out of the queue, so that the empty check below speaks for the knob alone.
    r.Sent(true);
    r.Set(9, 0.25f);
    EXPECT_TRUE(r.Sent().empty());
    EXPECT_EQ(r.Get(9), 0.25f);
}

// Each slope change sends two words, the mode first and then the stored resonance. The resonance
// is placed directly in the table, so its write can only come from the slope mapper.
TEST(FilterSlopeMapper, ModeWordThenResonance) {
    MapperRig r;
    r.Register<ParameterMapperNormal>({13}, "PROG1_LpfRes", "Resonance", &r.kp, 1, 5, 9);
    r.Register<ParameterMapperIncrementFilterSlope>({14}, "PROG1_LpfSlop", "Filter slope", 5, 1, &r.table, &r.kp);
    r.table.Value(13) = 0.5f;
    struct Case {
        float v;
        std::int16_t mode;
        float back;
        const char* text;
    } cases[] = {{1.0f, 1, 1.0f, "24dB"}, {0.0f, 0, 0.0f, "12dB"}, {0.7f, 1, 1.0f, "24dB"}, {-3.0f, 0, 0.0f, "12dB"}};
    for (const Case& c : cases) {
        r.Set(14, c.v);
        const auto writes = MapperRig::Writes(r.Sent());
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[0].parameter, 11);
        EXPECT_EQ(writes[0].word, c.mode);
        EXPECT_EQ(writes[0].tag, -1);
        EXPECT_EQ(writes[1].parameter, 9);   // the resonance, applied again
        EXPECT_EQ(writes[1].word, 8192);
        EXPECT_EQ(writes[1].tag, 13);
        EXPECT_EQ(r.Get(14), c.back);
        EXPECT_EQ(r.table.Mapper(14)->ValueToText(14, c.back), c.text);
    }
    EXPECT_EQ(ParameterMapperIncrementFilterSlope::ModeWord(4, 0), 4);
    // The slope occupies the lowest bit and the rest of the word is kept: 4 with slope 1 becomes
    // 5.
    EXPECT_EQ(ParameterMapperIncrementFilterSlope::ModeWord(4, 1), 5);
}

// Sync behaves like the slope switch: its own word goes first, then the stored rate is applied
// again, so 0.25 follows as 4096 under the rate's id 92.
TEST(LfoSyncAndButton, SyncReappliesTheRateAndTheButtonGatesBothPrograms) {
    MapperRig r;
    r.Register<LfoRateMapper>({92}, "PROG2_LfoRate", "LFO Rate", &r.kp, 2);
    r.Register<LfoSyncMapper>({223}, "PROG2_LfoSync", "LFO Sync", &r.kp, 2, &r.table);
    r.table.Value(92) = 0.25f;
    r.Set(223, 1.0f);
    auto writes = MapperRig::Writes(r.Sent());
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].program, 2);
    EXPECT_EQ(writes[0].parameter, 11);
    EXPECT_EQ(writes[0].word, 1);
    EXPECT_EQ(writes[0].tag, 223);
    EXPECT_EQ(writes[1].parameter, 8);
    EXPECT_EQ(writes[1].word, 4096);
    EXPECT_EQ(writes[1].tag, 92);
    EXPECT_EQ(r.Text(223), "On");
    EXPECT_EQ(r.Get(223), 1.0f);

    r.Register<ParameterMapperLFOButton>({245}, "LFOTrBtn", "LFOTrBtn", &r.kp);
    // Starts the stored value away from 1, so that the final check shows that the set replaced it.
    r.table.Value(245) = 0.3f;
    r.Set(245, 1.0f);
    writes = MapperRig::Writes(r.Sent());
    ASSERT_EQ(writes.size(), 2u);
    // The button writes full level to programs 1 and 2, although no multi mode has been chosen
    // here.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(writes[i].program, static_cast<int>(i) + 1);
        EXPECT_EQ(writes[i].type, 1);
        EXPECT_EQ(writes[i].parameter, 5);
        EXPECT_EQ(writes[i].word, 16384);
        EXPECT_EQ(writes[i].tag, -1);
    }
    // The mapper answers -1 when it has no value of its own to report; the table then falls back
    // on the stored value, here 1.
    EXPECT_EQ(r.table.Mapper(245)->GetValue(245), -1.0f);
    EXPECT_EQ(r.Get(245), 1.0f);
}

} // namespace
