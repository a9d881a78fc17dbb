// Oscillator wave/range mappers, oscillator 2's low-frequency mode, the
// pulse-width section and the portamento switch and time.
#include "mapperfixture.h"

#include "engine/src/kernel/kernelprogram.h"
#include "engine/src/parameters/oscillatormappers.h"

#include <gtest/gtest.h>

namespace {

using mappertest::MapperRig;

// Both controls have four positions and take the nearest: 0.3 * 3 = 0.9 becomes position 1, read
// back as 1/3. The range's raw code is the position minus 1, while the wave codes follow no such
// order (2, 0, 1, 5) and need a lookup in both directions.
TEST(OscillatorChoices, RangeAndWaveRawCodesAndTexts) {
    MapperRig r;
    r.Register<Vco1Range>({94}, "PROG2_Osc1Rng", "Osc 1 Coarse", &r.kp, 2);
    r.Register<Vco2WaveMapper>({225}, "PROG2_Osc2Wav", "Oscillator 2 Wave Shape", &r.kp, 2);
    struct Case {
        int id;
        float v;
        std::int16_t raw;
        const char* text;
        float back;
    } cases[] = {{94, 0.0f, -1, "16'", 0.0f},           {94, 0.3f, 0, "8'", 1.0f / 3.0f},
                 {94, 0.7f, 1, "4'", 2.0f / 3.0f},      {94, 1.0f, 2, "2'", 1.0f},
                 {225, 0.0f, 2, "Sine", 0.0f},          {225, 1.0f / 3.0f, 0, "Saw", 1.0f / 3.0f},
                 {225, 2.0f / 3.0f, 1, "Rectangle", 2.0f / 3.0f}, {225, 1.0f, 5, "Noise", 1.0f}};
    for (const Case& c : cases) {
        r.Set(c.id, c.v);
        const auto writes = MapperRig::Writes(r.Sent(true));
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].program, 2);
        EXPECT_EQ(writes[0].parameter, c.id == 94 ? 7 : 12);
        EXPECT_EQ(writes[0].word, c.raw);
        EXPECT_EQ(writes[0].tag, c.id);
        EXPECT_EQ(r.Text(c.id), c.text);
        EXPECT_FLOAT_EQ(r.Get(c.id), c.back);
    }
    // 1.3 * 3 = 3.9 rounds to position 4, one past the last, so there is no text.
    EXPECT_EQ(r.table.Mapper(94)->ValueToText(94, 1.3f), "");
}

// One switch writes two modules: the oscillator first, under id 215, then the noise source with
// the same word and tag -1. Both must agree, when switching off as well.
TEST(OscillatorChoices, LowFrequencyModeTellsTheNoiseSource) {
    MapperRig r;
    r.Register<Vco2LowFreq>({215}, "PROG1_Osc2CoT", "Oscillator 2 Low Freq", 1, &r.kp);
    r.Set(215, 1.0f);
    auto writes = MapperRig::Writes(r.Sent(true));
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].type, 3);
    EXPECT_EQ(writes[0].parameter, 17);
    EXPECT_EQ(writes[0].word, 1);
    EXPECT_EQ(writes[0].tag, 215);
    EXPECT_EQ(writes[1].type, 44);
    EXPECT_EQ(writes[1].parameter, 13);
    EXPECT_EQ(writes[1].word, 1);
    EXPECT_EQ(writes[1].tag, -1);
    EXPECT_EQ(r.Get(215), 1.0f);
    EXPECT_EQ(r.Text(215), "On");
    r.Set(215, 0.3f);
    writes = MapperRig::Writes(r.Sent(true));
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].word, 0);
    EXPECT_EQ(writes[1].word, 0);
    EXPECT_EQ(r.Get(215), 0.0f);
    EXPECT_EQ(r.Text(215), "Off");
}

// The pulse-width mapper answers for two ids, the knob 8 and the source 217. The wave mapper gets
// the table because choosing a wave applies both of those stored values again.
struct PwmRig : MapperRig {
    PwmRig() {
        wave = Register<Vco1WaveMapper>({213}, "PROG1_Osc1Wav", "Oscillator 1 Wave Shape", &table, &kp, 1);
        pwm = Register<ParameterMapperPWMMod>({8, 217}, &table, 1, &kp);
        Sent(true);
    }
    // The osc argument is a module number, not an oscillator number: 2 is oscillator 1 and 3 is
    // oscillator 2. Source module 7 is envelope 1 and 29 is the LFO; input 2 is the pulse width.
    bool Env(int osc) const { return Has(1, 7, 0, 0, osc, 2); }
    bool Lfo(int osc) const { return Has(1, 29, 0, 0, osc, 2); }
    std::int16_t EnvAmount(int osc) const { return Amount(1, 7, 0, 0, osc, 2); }
    std::int16_t LfoAmount(int osc) const { return Amount(1, 29, 0, 0, osc, 2); }
    std::int16_t Width(int osc) const { return Word(1, osc, 8); }
    // The connection must exist, since the index found is handed straight to RecordAt; check with
    // Env or Lfo first.
    std::uint16_t Shape(int ss, int osc) const {
        return kp.Connections(1).RecordAt(kp.FindConnection(1, ss, 0, 0, osc, 2)).shape;
    }
    void ExpectKernelInStep() {
        EXPECT_EQ(rig.kernel->GetProgram(0)->connections.Count(), kp.Connections(1).Count());
    }
    Vco1WaveMapper* wave;
    ParameterMapperPWMMod* pwm;
};

// Oscillator 1 takes part in the pulse-width section only while its wave is the rectangle. The
// stored source and knob outlive every wave change, and that is how the modulation can come back
// later.
TEST(PulseWidthSection, RectangleFollowsTheSectionSawClearsIt) {
    PwmRig r;
    // The default patch modulates oscillator 1's width from envelope 1.
    ASSERT_TRUE(r.Env(2));
    // Nothing modulates oscillator 2 yet: the source reads as manual (the table keeps its stored 0).
    EXPECT_EQ(r.pwm->GetValue(217), 0.5f);
    // Mode 0 is the envelope, 1 is manual and 2 would be the remaining LFO position. The mode was
    // learned by the read just above.
    EXPECT_EQ(r.pwm->SourceMode(), 1);

    // Rectangle: source (stored 0 = envelope) and knob (stored 0) are applied again.
    r.Set(213, 2.0f / 3.0f);
    r.Sent(true);
    EXPECT_EQ(r.Word(1, 2, 12), 1);
    EXPECT_TRUE(r.Env(3));
    EXPECT_TRUE(r.Env(2));
    EXPECT_EQ(r.pwm->SourceMode(), 0);

    // LFO mode: both envelope connections are re-routed to the LFO with shape 1.
    r.Set(217, 1.0f);
    r.Sent(true);
    EXPECT_FALSE(r.Env(2) || r.Env(3));
    ASSERT_TRUE(r.Lfo(2) && r.Lfo(3));
    EXPECT_EQ(r.Shape(29, 3), 1);
    EXPECT_EQ(r.Text(217), "LFO Mod");
    r.Set(8, 0.5f);
    r.Sent(true);
    // With the LFO as source the knob is the connection amount, 0.5 * 16384 = 8192, and is sent to
    // both oscillators.
    EXPECT_EQ(r.LfoAmount(2), 8192);
    EXPECT_EQ(r.LfoAmount(3), 8192);
    EXPECT_EQ(r.pwm->GetName(8), "LFO PW Mod Amount");
    EXPECT_EQ(r.Get(8), 0.5f);

    // Saw: oscillator 1 loses its modulation and width; oscillator 2 keeps its.
    r.Set(213, 1.0f / 3.0f);
    r.Sent(true);
    EXPECT_FALSE(r.Lfo(2));
    EXPECT_EQ(r.Width(2), 0);
    EXPECT_EQ(r.LfoAmount(3), 8192);
    EXPECT_FLOAT_EQ(r.Get(213), 1.0f / 3.0f);

    // Rectangle again: the connection returns with the stored amount.
    r.Set(213, 2.0f / 3.0f);
    r.Sent(true);
    ASSERT_TRUE(r.Lfo(2));
    EXPECT_EQ(r.LfoAmount(2), 8192);
    EXPECT_EQ(r.Shape(29, 2), 1);
    EXPECT_EQ(r.Get(213), 2.0f / 3.0f);   // pulse: no value of its own, the stored one answers

    // Square: both re-applies end by clearing oscillator 1.
    r.Set(213, 1.0f);
    r.Sent(true);
    // Square and rectangle share raw code 1, so the word alone cannot tell them apart. What
    // separates them is that square leaves oscillator 1 without modulation and with width 0.
    EXPECT_EQ(r.Word(1, 2, 12), 1);
    EXPECT_FALSE(r.Lfo(2) || r.Env(2));
    EXPECT_EQ(r.Width(2), 0);
    EXPECT_EQ(r.LfoAmount(3), 8192);
    r.ExpectKernelInStep();
}

// In manual mode the knob is the width itself and no connection exists; in the other two modes the
// width is 0 or unused and the knob becomes a connection amount.
TEST(PulseWidthSection, ManualWidthAndEnvelopeToLfoMove) {
    PwmRig r;
    r.Set(213, 2.0f / 3.0f);   // Rectangle
    r.Set(217, 0.5f);          // Manual
    r.Sent(true);
    EXPECT_FALSE(r.Env(2) || r.Env(3) || r.Lfo(2) || r.Lfo(3));
    EXPECT_EQ(r.pwm->GetName(8), "PW");
    r.Set(8, 0.3f);
    const auto writes = MapperRig::Writes(r.Sent(true));
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].tag, 8);
    EXPECT_EQ(r.Width(3), 4915);
    EXPECT_EQ(r.Width(2), 4915);
    // 0.3 * 16384 = 4915.2 is sent as 4915, and the read divides that word again, so the result is
    // slightly below 0.3.
    EXPECT_EQ(r.Get(8), 4915 / 16384.0f);
    EXPECT_EQ(r.Get(217), 0.5f);
    EXPECT_EQ(r.Text(217), "Manual");

    // Envelope: widths 0, connections added with the stored amount.
    r.Set(8, 0.25f);
    r.Set(217, 0.0f);
    r.Sent(true);
    EXPECT_EQ(r.Width(3), 0);
    EXPECT_EQ(r.Width(2), 0);
    EXPECT_EQ(r.EnvAmount(3), 4096);
    EXPECT_EQ(r.EnvAmount(2), 4096);
    EXPECT_EQ(r.Shape(7, 3), 0);
    EXPECT_EQ(r.pwm->GetName(8), "Env1 PW Mod Amount");
    EXPECT_EQ(r.Text(217), "Env 1 Mod");
    // Envelope to LFO: the same connections move, keeping the amount.
    r.Set(217, 1.0f);
    // Each oscillator gets one word write and one move. No amount message is needed, because a
    // moved connection keeps its amount.
    EXPECT_EQ(MapperRig::Opcodes(r.Sent(true)), std::vector<int>({12, 17, 12, 17}));
    EXPECT_EQ(r.LfoAmount(3), 4096);
    EXPECT_EQ(r.LfoAmount(2), 4096);
    EXPECT_FALSE(r.Env(3) || r.Env(2));
    EXPECT_EQ(r.Shape(29, 3), 1);
    r.ExpectKernelInStep();

    // The mode is learned again from the connections (as after a program load).
    r.kp.RemoveConnection(1, 29, 0, 0, 3, 2);
    r.Sent(true);
    EXPECT_EQ(r.Get(217), 0.5f);
    EXPECT_EQ(r.pwm->SourceMode(), 1);
    EXPECT_EQ(r.Get(8), 0.0f);   // manual: oscillator 2's width

    EXPECT_EQ(r.pwm->GetKey(8), "PROG1_OscPwmM");
    EXPECT_EQ(r.pwm->GetKey(217), "PROG1_OscPwmS");
    EXPECT_EQ(r.pwm->GetName(217), "VCO PW Mode");
    // A source value outside the three choices is shown as a plain number, as is the knob.
    EXPECT_EQ(r.pwm->ValueToText(217, 1.4f), "1.400");
    EXPECT_EQ(r.pwm->ValueToText(8, 0.3f), "0.300");
    // An id the mapper was not registered for gets -1.
    EXPECT_EQ(r.pwm->GetValue(9), -1.0f);
}

// The program number passed to the constructor selects the ids, the keys and the program that is
// changed, so program 1's id 8 has no key here.
TEST(PulseWidthSection, ProgramTwoKeysAndIds) {
    MapperRig r;
    auto* pwm = r.Register<ParameterMapperPWMMod>({100, 228}, &r.table, 2, &r.kp);
    EXPECT_EQ(pwm->GetKey(100), "PROG2_OscPwmM");
    EXPECT_EQ(pwm->GetKey(228), "PROG2_OscPwmS");
    EXPECT_EQ(pwm->GetKey(8), "");
    EXPECT_EQ(pwm->GetName(100), "");   // mode not learned yet
    r.Set(228, 1.0f);
    r.Sent(true);
    EXPECT_TRUE(r.Has(2, 29, 0, 0, 3, 2));
    EXPECT_FALSE(r.Has(1, 29, 0, 0, 3, 2));
}

// The switch holds a pointer to the amount mapper, so the amount has to be registered first.
struct PortamentoRig : MapperRig {
    PortamentoRig() {
        amount = Register<ParameterMapperPortamentoAmount>({248}, &kp);
        Register<ParameterMapperPortamentoIncrement>({247}, amount, &table, &kp);
    }
    // The glide time is parameter 20 of module 1, collected from all four programs in order.
    std::vector<std::int16_t> Times() const {
        return {Word(1, 1, 20), Word(2, 1, 20), Word(3, 1, 20), Word(4, 1, 20)};
    }
    ParameterMapperPortamentoAmount* amount;
};

// The switch has uneven zones: below 0.25 is "On", from 0.25 up to but not including 0.75 is
// "Off", and the rest is "Up". "On" gives all four programs the stored time, "Up" gives it to
// program 1 only, and "Off" sets every time to 0.
TEST(Portamento, SwitchThresholdsAndWhichProgramsGlide) {
    PortamentoRig r;
    EXPECT_EQ(r.table.Mapper(247)->GetKey(247), "PortSw");
    EXPECT_EQ(r.table.Mapper(248)->GetName(248), "Portamento");
    struct TextCase {
        float v;
        const char* text;
    } texts[] = {{0.0f, "On"}, {0.2499f, "On"}, {0.25f, "Off"}, {0.7499f, "Off"}, {0.75f, "Up"}, {1.0f, "Up"}};
    for (const TextCase& c : texts)
        EXPECT_EQ(r.table.Mapper(247)->ValueToText(247, c.v), c.text) << c.v;

    r.table.Value(248) = 0.6f;
    r.Set(247, 0.5f);   // Off
    auto writes = MapperRig::Writes(r.Sent(true));
    ASSERT_EQ(writes.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(writes[static_cast<std::size_t>(i)].program, i + 1);
        EXPECT_EQ(writes[static_cast<std::size_t>(i)].tag, -1);
    }
    EXPECT_EQ(r.Times(), std::vector<std::int16_t>({0, 0, 0, 0}));
    r.Set(248, 0.6f);
    // While the switch is off the knob sends nothing, but its value is stored and used as soon as
    // a glide is chosen.
    EXPECT_TRUE(r.Sent().empty());

    r.Set(247, 1.0f);   // Up
    r.Sent(true);
    // The stored 0.6 becomes 0.6 * 16384 = 9830.4, sent as 9830; the other three programs stay at
    // 0.
    EXPECT_EQ(r.Times(), std::vector<std::int16_t>({9830, 0, 0, 0}));
    r.Set(248, 0.25f);
    writes = MapperRig::Writes(r.Sent(true));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].tag, 248);
    EXPECT_EQ(r.Times(), std::vector<std::int16_t>({4096, 0, 0, 0}));

    r.Set(247, 0.0f);   // On
    r.Sent(true);
    EXPECT_EQ(r.Times(), std::vector<std::int16_t>({4096, 4096, 4096, 4096}));
    r.Set(248, 0.5f);
    writes = MapperRig::Writes(r.Sent(true));
    // The knob reaches fewer programs than the switch: it writes programs 1 and 2, while 3 and 4
    // keep the 4096 that the switch gave them.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].program, 2);
    EXPECT_EQ(r.Times(), std::vector<std::int16_t>({8192, 8192, 4096, 4096}));

    // Neither mapper reports a value of its own, so what the user sees comes from the table.
    EXPECT_EQ(r.amount->GetValue(248), -1.0f);
    EXPECT_EQ(r.table.Mapper(247)->GetValue(247), -1.0f);
    EXPECT_EQ(r.Get(247), 0.0f);   // the stored switch value answers
}

} // namespace
