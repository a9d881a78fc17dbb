// Mapper contract, the normal / discrete / router mappers and the LFO mappers.
#include "mapperfixture.h"

#include "engine/src/kernel/kernelprogram.h"
#include "engine/src/parameters/basicmappers.h"
#include "engine/src/parameters/lfomappers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using mappertest::MapperRig;

// Smallest concrete mapper: it overrides just the two pure value methods, so keys, names, flag and
// text come from the base class. The destructor count is shared by all instances, which is why a
// test that reads it resets it first.
class Plain : public ParameterMapper {
public:
    using ParameterMapper::ParameterMapper;
    void Apply(int, float) override {}
    float GetValue(int) override { return kNoValue; }
    ~Plain() override { ++destroyed; }
    static inline int destroyed = 0;
};

TEST(MapperContract, StoredKeyNameFlagAndDefaultText) {
    Plain keyed("PROG1_LfoWave", "LFO Wave Shape");
    Plain bare;
    // The base class ignores the id for key and name, so one mapper can answer for several ids
    // with the same strings.
    for (int id : {0, 211, 985}) {
        EXPECT_EQ(keyed.GetKey(id), "PROG1_LfoWave");
        EXPECT_EQ(keyed.GetName(id), "LFO Wave Shape");
        EXPECT_EQ(bare.GetKey(id), "");
        EXPECT_EQ(bare.GetName(id), "");
        EXPECT_EQ(keyed.GetFlag(id), 1);
    }
    EXPECT_EQ(keyed.ValueToText(0, 0.25f), "0.250");
    EXPECT_EQ(keyed.ValueToText(0, 1.0f), "1.000");
    EXPECT_EQ(keyed.ValueToText(0, 0.5f), "0.500");
    EXPECT_EQ(keyed.ValueToText(0, -0.0625f), "-0.062");   // round-half-even on the exact binary value, as printf
}

TEST(MapperContract, TextsIgnoreADecimalCommaLocale) {
    // Copied into a string because a later setlocale call may overwrite the buffer the returned
    // pointer refers to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 not installed";
    char probe[16];
    // Everything is formatted while the comma locale is active, but compared only after the old
    // locale is restored, so a failed expectation cannot leave the locale changed for other tests.
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    const std::string localeText = probe;
    Plain m;
    const std::string text = m.ValueToText(0, 0.25f);
    const std::string signedText = ParameterMapper::FormatFixed(-0.5, 3, true);
    const std::string plus = ParameterMapper::FormatFixed(0.5, 3, true);
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(localeText, "0,5");   // the locale really is active
    EXPECT_EQ(text, "0.250");
    EXPECT_EQ(signedText, "-0.500");
    EXPECT_EQ(plus, "+0.500");
}

TEST(MapperContract, TextsMatchPrintfInTheCLocale) {
    // The C library's formatting in the "C" locale is the reference for every value text.
    std::uint32_t x = 12345;
    // Includes negative zero, whose sign printf keeps, exact ties such as 0.0625, and values like
    // 0.0015 that look like ties in decimal but have no exact binary form.
    std::vector<double> values = {0.0, -0.0, 0.0005, 0.0015, 0.0625, -0.0625, 0.9995, 1.0, 440.005, 453.0, -1e7, 3.98107171};
    for (int i = 0; i < 2000; ++i) {
        // A linear congruential generator with a fixed seed; unsigned overflow wraps by
        // definition, so the same values come up on each run and a failure can be repeated.
        x = x * 214013u + 2531011u;
        // Multiples of 1/4096 between about -244.14 and 244.14. Being exact in binary, some of
        // them fall right on a rounding tie.
        values.push_back((static_cast<double>(x % 2000001u) - 1000000.0) / 4096.0);
        // Values of the form n / 16384 with n from 0 to 16384, the ones a fixed-point word in the
        // unit range can read back as.
        values.push_back(static_cast<double>(static_cast<float>((x >> 8) % 16385u) / 16384.0f));
    }
    char expected[64];
    for (double v : values) {
        std::snprintf(expected, sizeof expected, "%.3f", v);
        EXPECT_EQ(ParameterMapper::FormatFixed(v, 3), expected) << v;
        std::snprintf(expected, sizeof expected, "%+.3f", v);
        EXPECT_EQ(ParameterMapper::FormatFixed(v, 3, true), expected) << v;
        std::snprintf(expected, sizeof expected, "%.2f", v);
        EXPECT_EQ(ParameterMapper::FormatFixed(v, 2), expected) << v;
    }
}

TEST(MapperContract, FixedPointNearestAndChoice) {
    // One unit is 16384, and the fraction is cut toward zero: 0.3 * 16384 = 4915.2 gives 4915, and
    // -0.3 gives -4915, not -4916. The range ends just below 2.0: 2.0 scales to 32768, which wraps
    // to -32768 in 16 bits, while -2.0 fits exactly. NaN and 1e30 give 0.
    struct FixedCase {
        float v;
        std::int16_t w;
    } fixed[] = {{0.0f, 0},       {0.5f, 8192},     {1.0f, 16384},      {-1.0f, -16384},
                 {0.3f, 4915},    {-0.3f, -4915},   {0.99999f, 16383},  {1.9999f, 32766},
                 {2.0f, -32768},  {-2.0f, -32768},  {std::nanf(""), 0}, {1e30f, 0}};
    for (const FixedCase& c : fixed)
        EXPECT_EQ(ParameterMapper::ToFixed(c.v), c.w) << c.v;
    EXPECT_FLOAT_EQ(ParameterMapper::FromFixed(-16384), -1.0f);
    EXPECT_FLOAT_EQ(ParameterMapper::FromFixed(8192), 0.5f);

    // Halves round away from zero on both sides, 2.5 to 3 and -2.5 to -3, unlike the half-to-even
    // results of the text formatting. A value beyond the int range saturates, and NaN gives 0.
    struct NearestCase {
        double x;
        int n;
    } nearest[] = {{2.5, 3}, {-2.5, -3}, {2.4999, 2}, {-0.4, 0}, {0.5, 1}, {-0.5, -1}, {1e12, INT32_MAX}};
    for (const NearestCase& c : nearest)
        EXPECT_EQ(ParameterMapper::Nearest(c.x), c.n) << c.x;
    EXPECT_EQ(ParameterMapper::Nearest(std::nan("")), 0);

    // Positions outside 0..1 clamp to the first or last choice: with four choices 1.7 gives 3 and
    // -0.2 gives 0. A single choice gives index 0.
    struct ChoiceCase {
        int count;
        double v;
        int i;
    } choices[] = {{5, 0.625, 3}, {4, 0.0, 0}, {4, 0.33, 1}, {4, 0.5, 2}, {4, 1.0, 3},
                   {4, 1.7, 3},   {4, -0.2, 0}, {2, 0.49, 0}, {2, 0.5, 1}, {1, 0.9, 0}};
    for (const ChoiceCase& c : choices)
        EXPECT_EQ(ParameterMapper::Choice(c.count, c.v), c.i) << c.count << " " << c.v;
}

TEST(MapperContract, IdRules) {
    // Ids are shifted by a fixed offset that depends on the range they lie in. Instance 1 adds 22
    // to 60 but 84 to 300. Program 1 then adds 339 to 384, giving 723, and NormalisedEffectId
    // undoes both steps: 723 - 339 - 84 = 300.
    EXPECT_EQ(HalcyonParameters::InstanceParameterId(60, 1), 82);
    EXPECT_EQ(HalcyonParameters::InstanceParameterId(300, 1), 384);
    EXPECT_EQ(HalcyonParameters::ProgramParameterId(384, 1), 723);
    EXPECT_EQ(HalcyonParameters::FxUnitParameterId(940, 1), 955);
    EXPECT_EQ(HalcyonParameters::FxUnitParameterId(199, 1), 210);
    EXPECT_EQ(HalcyonParameters::NormalisedEffectId(723), 300);
    EXPECT_EQ(HalcyonParameters::NormalisedFxUnitId(955), 940);
    // Boundaries of every range, both ways.
    struct Case {
        // An expected value equal to the base means the id lies outside the ranges that function
        // shifts: 189 moves only as an effect unit id, to 200, and 92 does not move at all. The
        // last row shows that n = 0 returns the base even for an id that would shift.
        int base, n, program, instance, fx;
    } cases[] = {{0, 1, 92, 0, 0},        {91, 1, 183, 113, 91},    {92, 1, 92, 92, 92},
                 {211, 1, 222, 211, 211}, {221, 1, 232, 221, 221},  {249, 1, 588, 333, 249},
                 {587, 1, 926, 587, 587}, {416, 1, 755, 500, 416},  {48, 1, 140, 70, 48},
                 {189, 1, 189, 189, 200}, {936, 1, 936, 936, 951},  {965, 1, 965, 965, 980},
                 {48, 0, 48, 48, 48}};
    for (const Case& c : cases) {
        EXPECT_EQ(HalcyonParameters::ProgramParameterId(c.base, c.n), c.program) << c.base;
        EXPECT_EQ(HalcyonParameters::InstanceParameterId(c.base, c.n), c.instance) << c.base;
        EXPECT_EQ(HalcyonParameters::FxUnitParameterId(c.base, c.n), c.fx) << c.base;
    }
    // Every second-line parameter of program 2 normalises back to its base.
    for (int base = 48; base <= 69; ++base)
        EXPECT_EQ(HalcyonParameters::NormalisedEffectId(base + 22 + 92), base);
    // The offset 84 is also the size of the range 249..332, so the second instance starts at 333,
    // right after the first. In the same way 339 is the size of 249..587, so program 2 starts at
    // 588.
    for (int base = 249; base <= 332; ++base)
        EXPECT_EQ(HalcyonParameters::NormalisedEffectId(base + 84 + 339), base);
    // The 11 ids 189..199 are followed directly by their second-unit copies, 200..210.
    for (int base = 189; base <= 199; ++base)
        EXPECT_EQ(HalcyonParameters::NormalisedFxUnitId(base + 11), base);
}

TEST(MapperContract, SharedMapperCountsItsIdsAndIsDestroyedOnce) {
    // Plain objects destroyed in earlier tests have already raised the static counter.
    Plain::destroyed = 0;
    {
        HalcyonParameters table(nullptr);
        auto m = std::make_shared<Plain>();
        for (int id : {184, 185, 187})
            table.SetMapper(id, m);
        // UseCount counts the ids the mapper is registered under, not shared_ptr owners: the local
        // pointer m is not included.
        EXPECT_EQ(m->UseCount(), 3u);
        // Registering null releases one id and leaves the others in place.
        table.SetMapper(185, nullptr);
        EXPECT_EQ(m->UseCount(), 2u);
        // After this only the table keeps the mapper alive, through ids 184 and 187. It must go
        // when the table does, and once only, although two entries refer to it.
        m.reset();
        EXPECT_EQ(Plain::destroyed, 0);
    }
    EXPECT_EQ(Plain::destroyed, 1);
}


TEST(MapperContract, TheIdTravelsAsTheDisplayReplyTag) {
    // Each mapper passes its parameter id along as the message tag, and the kernel hands that tag
    // back in the display reply, so a listener can find the parameter without a reverse lookup
    // from program, slot and word.
    MapperRig r;
    halxtest::RecordingListener replies;
    r.rig.kernel->AddListener(&replies);
    r.Register<ParameterMapperNormal>({12}, "PROG1_LpfCut", "Cutoff", &r.kp, 1, 5, 7);
    r.Register<ParameterMapperDiscrete>({219}, "PROG1_Env1Pol", "Envelope 1 polarity", &r.kp, 1, 7, 21, 2, 0);
    r.Set(12, 0.5f);
    r.Set(219, 1.0f);
    r.Sent(true);
    r.rig.kernel->PublishReplies();
    r.rig.kernel->ConsumeReplies();
    // Fatal on purpose: the lines below index both entries. Replies are expected in the order of
    // the two Set calls.
    ASSERT_EQ(replies.displays.size(), 2u);
    EXPECT_EQ(replies.displays[0].tag, 12);
    EXPECT_EQ(replies.displays[0].program, 1);
    EXPECT_EQ(replies.displays[0].slot, 5);
    EXPECT_EQ(replies.displays[0].parameter, 7);
    EXPECT_EQ(replies.displays[1].tag, 219);
    // Writes tagged -1 ask for no reply.
    replies.displays.clear();
    r.kp.SetModuleParameter(1, 5, 7, 0.25f, 0.0f, -1);
    r.Sent(true);
    r.rig.kernel->PublishReplies();
    r.rig.kernel->ConsumeReplies();
    EXPECT_TRUE(replies.displays.empty());
    // The listener is declared after the rig and so is destroyed first; it is unregistered here so
    // the kernel does not keep a pointer to it.
    r.rig.kernel->RemoveListener(&replies);
}

// ---------------------------------------------------------------------------

TEST(NormalMapper, RoundTripsThroughTheWord) {
    MapperRig r;
    // Filter cutoff-like parameter: program 2, slot 5, word 7.
    auto* m = r.Register<ParameterMapperNormal>({104}, "PROG2_LpfFreq", "Cutoff", &r.kp, 2, 5, 7);
    // Flag 0 is what the continuous mappers here report; the base class and the LFO wave choice
    // report 1.
    EXPECT_EQ(m->GetFlag(104), 0);
    struct Case {
        // The last column is what the word can hold, not what was set: 0.7777 * 16384 is about
        // 12741.8, is stored as 12741 and reads back as 12741 / 16384.
        float v;
        std::int16_t word;
        float back;
    } cases[] = {{0.0f, 0, 0.0f},         {0.25f, 4096, 0.25f}, {0.5f, 8192, 0.5f},
                 {0.3f, 4915, 4915 / 16384.0f}, {1.0f, 16384, 1.0f}, {0.7777f, 12741, 12741 / 16384.0f}};
    for (const Case& c : cases) {
        r.Set(104, c.v);
        const auto writes = MapperRig::Writes(r.Sent());
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].program, 2);
        // The mapper was registered with slot 5, but the message names the module by its type, 4.
        // Reading the word back goes by slot again.
        EXPECT_EQ(writes[0].type, 4);
        EXPECT_EQ(writes[0].parameter, 7);
        EXPECT_EQ(writes[0].word, c.word);
        EXPECT_EQ(writes[0].tag, 104);
        EXPECT_EQ(r.Word(2, 5, 7), c.word);
        EXPECT_EQ(r.Get(104), c.back) << c.v;
        EXPECT_EQ(r.Text(104), ParameterMapper::FormatFixed(r.table.Value(104), 3));
    }
    EXPECT_EQ(r.Word(1, 5, 7), 16384);   // program 1 untouched
}

TEST(DiscreteMapper, ChoicesRawValuesAndTexts) {
    MapperRig r;
    auto* four = r.Register<ParameterMapperDiscrete>({560}, "PROG1_X", "X", &r.kp, 1, 24, 12, 4, 0);
    for (int i = 0; i < 4; ++i)
        four->SetRawValue(i, 10 * i + 3);
    // Apply turns the position into a choice and sends that choice's raw value; reading back finds
    // the choice and returns index / (count - 1). So 0.33 picks choice 1, sends 13 and returns
    // 1/3. Positions outside the range land on an end choice.
    struct Case {
        float v;
        int raw;
        float back;
        const char* text;
    } cases[] = {{0.0f, 3, 0.0f, "3"}, {0.33f, 13, 1.0f / 3.0f, "13"}, {0.5f, 23, 2.0f / 3.0f, "23"},
                 {1.0f, 33, 1.0f, "33"}, {1.4f, 33, 1.0f, "33"}, {-0.3f, 3, 0.0f, "3"}};
    for (const Case& c : cases) {
        r.Set(560, c.v);
        const auto writes = MapperRig::Writes(r.Sent());
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].word, c.raw);
        EXPECT_EQ(writes[0].tag, 560);
        EXPECT_FLOAT_EQ(r.Get(560), c.back) << c.v;
        EXPECT_EQ(four->ValueToText(560, c.v), c.text);
    }
    // A word that no choice holds reads back as no value: the stored value answers.
    r.kp.SetModuleParameterRaw(1, 24, 12, 7, -1, -1);
    // The mapper answers -1, its mark for no value, and the table then falls back to the stored
    // value.
    EXPECT_EQ(four->GetValue(560), -1.0f);
    r.table.Value(560) = 0.125f;
    EXPECT_EQ(r.Get(560), 0.125f);

    // With two choices numbered 0 and 1 the texts become Off and On instead of digits.
    auto* sw = r.Register<ParameterMapperDiscrete>({212}, "PROG1_S", "S", &r.kp, 1, 23, 15, 2, 0);
    EXPECT_EQ(sw->ValueToText(212, 0.0f), "Off");
    EXPECT_EQ(sw->ValueToText(212, 1.0f), "On");
    // The last two arguments are the number of choices and the number given to the first one, so
    // 32 and 1 produce the texts 1 to 32.
    auto* length = r.Register<ParameterMapperDiscrete>({561}, "PROG1_SeqLen", "Sequence Length", &r.kp, 1, 24, 12,
                                                       32, 1);
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(length->ValueToText(561, static_cast<float>(k) / 31.0f), std::to_string(k + 1));
}

// A velocity routing of program 1 as the table builds it.
ParameterMapperRouter* VelocityRouting(MapperRig& r) {
    // The three ids after the program number select source, destination and amount; -1 means there
    // is no such parameter, so the source is fixed here. The final 1 becomes the third number of
    // the route's source, as in the lookup (1, 4, 1) further down.
    auto* m = r.Register<ParameterMapperRouter>({568, 571}, "PROG1_KeybV1", "Velocity 1", &r.table, &r.kp, 1, -1, 568,
                                                571, 1);
    m->AddSource(1, 4);
    // Nine destinations, so entry i is selected by i / 8. Entry 0, with -1 for both numbers,
    // stands for no route. The shapes array runs parallel to this one and its value is stored in
    // the connection record.
    const int dest[9][2] = {{-1, -1}, {2, 0}, {3, 0}, {2, 2}, {3, 2}, {4, 1}, {5, 1}, {5, 2}, {8, 2}};
    const std::uint16_t shapes[9] = {0, 127, 127, 15, 15, 159, 159, 0, 15};
    for (int i = 0; i < 9; ++i)
        m->AddDestination(dest[i][0], dest[i][1], shapes[i]);
    m->SetTextMode(1);
    return m;
}

// The route in the program, when there is one, is the authority for both destination and amount;
// the table's stored values only answer or supply the amount while no route exists. In the opcode
// lists, 15 adds a route, 16 removes one and 13 changes its amount.
TEST(RouterMapper, DestinationMovesKeepTheAmount) {
    MapperRig r;
    ParameterMapperRouter* m = VelocityRouting(r);
    EXPECT_EQ(r.Get(568), 0.0f);   // no route: no value, the stored 0 answers
    EXPECT_EQ(m->GetValue(568), -1.0f);

    // Amount first: no route, nothing is sent.
    r.Set(571, 0.75f);
    // The amount is not lost: the table keeps 0.75, and the destination change below creates the
    // route with it.
    EXPECT_TRUE(r.Sent().empty());

    // Destination 3 (oscillator 1 input 2): added with the stored amount.
    r.Set(568, 3.0f / 8.0f);
    auto sent = r.Sent(true);
    EXPECT_EQ(MapperRig::Opcodes(sent), std::vector<int>({15}));
    EXPECT_TRUE(r.Has(1, 1, 4, 1, 2, 2));
    // 0.75 * 16384 = 12288.
    EXPECT_EQ(r.Amount(1, 1, 4, 1, 2, 2), 12288);
    EXPECT_EQ(r.Get(568), 3.0f / 8.0f);
    EXPECT_EQ(r.Get(571), 0.75f);

    // The knob now changes the route.
    r.Set(571, 0.5f);
    // An existing route is altered in place, not removed and added again.
    EXPECT_EQ(MapperRig::Opcodes(r.Sent(true)), std::vector<int>({13}));
    EXPECT_EQ(r.Amount(1, 1, 4, 1, 2, 2), 8192);

    // Moved to destination 5: the old route goes, the new one has the old amount
    // even though the stored amount value says otherwise.
    r.table.Value(571) = 0.9f;
    r.Set(568, 5.0f / 8.0f);
    sent = r.Sent(true);
    // Order matters: the old route is removed before the new one is added, and its amount, 8192,
    // must be picked up before it goes.
    EXPECT_EQ(MapperRig::Opcodes(sent), std::vector<int>({16, 15}));
    EXPECT_FALSE(r.Has(1, 1, 4, 1, 2, 2));
    EXPECT_TRUE(r.Has(1, 1, 4, 1, 4, 1));
    EXPECT_EQ(r.Amount(1, 1, 4, 1, 4, 1), 8192);
    // FindConnection gives the record's position in the program's connection list. 159 is the
    // shape listed for entry 5.
    EXPECT_EQ(r.kp.Connections(1).RecordAt(r.kp.FindConnection(1, 1, 4, 1, 4, 1)).shape, 159);
    EXPECT_EQ(r.Get(568), 5.0f / 8.0f);
    // Asked directly, the mapper reports the route's 0.5, not the 0.9 planted in the table.
    EXPECT_EQ(m->GetValue(571), 0.5f);

    // The fifth destination of nine reads 4 / 8.
    r.Set(568, 0.5f);
    r.Sent(true);
    EXPECT_EQ(m->GetValue(568), 0.5f);

    // "None" removes the route and adds nothing; choosing again uses the stored amount.
    r.Set(568, 0.0f);
    EXPECT_EQ(MapperRig::Opcodes(r.Sent(true)), std::vector<int>({16}));
    // Having no route reads as no value rather than as position 0, so the caller falls back to the
    // stored value.
    EXPECT_EQ(m->GetValue(568), -1.0f);
    r.Set(571, 0.25f);
    EXPECT_TRUE(r.Sent().empty());
    r.Set(568, 1.0f);
    r.Sent(true);
    // Position 1.0 picks the last entry, destination (8, 2), with the amount stored while there
    // was no route: 0.25 * 16384 = 4096.
    EXPECT_EQ(r.Amount(1, 1, 4, 1, 8, 2), 4096);
    // Program 2 and the other kinds are never touched.
    EXPECT_FALSE(r.Has(2, 1, 4, 1, 8, 2));
    // Program 1 has index 0 in the kernel. Equal counts show that the kernel and the parameter
    // side hold the same number of routes after all the moves.
    EXPECT_EQ(r.rig.kernel->GetProgram(0)->connections.Count(), r.kp.Connections(1).Count());
}

TEST(RouterMapper, KeysAndTexts) {
    MapperRig r;
    ParameterMapperRouter* m = VelocityRouting(r);
    // The key gets a suffix for the role of the id: D for destination, A for amount and S for
    // source. An id with no role, such as 572 here or 601 below, gets the bare key.
    EXPECT_EQ(m->GetKey(568), "PROG1_KeybV1D");
    EXPECT_EQ(m->GetKey(571), "PROG1_KeybV1A");
    EXPECT_EQ(m->GetKey(572), "PROG1_KeybV1");
    EXPECT_EQ(m->GetName(571), "Velocity 1");
    // Text mode 1 shows the amount as a signed value around the centre, 2 * v - 1: 0.75 becomes
    // +0.500, and the centre itself carries a plus sign. Mode 0 shows the plain value and mode 2
    // no text.
    EXPECT_EQ(m->ValueToText(571, 0.75f), "+0.500");
    EXPECT_EQ(m->ValueToText(571, 0.25f), "-0.500");
    EXPECT_EQ(m->ValueToText(571, 0.5f), "+0.000");
    m->SetTextMode(0);
    EXPECT_EQ(m->ValueToText(571, 0.75f), "0.750");
    m->SetTextMode(2);
    EXPECT_EQ(m->ValueToText(571, 0.75f), "");

    // The reverse arrangement: id 600 selects the source, while destination and amount have no
    // parameter. The single destination is then used, with a full amount of 16384.
    auto* withSource = r.Register<ParameterMapperRouter>({600, 601}, "K", "N", &r.table, &r.kp, 1, 600, -1, -1, 4);
    withSource->AddSource(29, 0);
    withSource->AddSource(7, 0);
    withSource->AddDestination(5, 2, 0);
    EXPECT_EQ(withSource->GetKey(600), "KS");
    EXPECT_EQ(withSource->GetKey(601), "K");
    // Fixed destination and amount 1.0: the source selector moves the route.
    r.Set(600, 1.0f);
    r.Sent(true);
    EXPECT_EQ(r.Amount(1, 7, 0, 4, 5, 2), 16384);
    r.Set(600, 0.0f);
    // Changing the source also takes a removal and an addition, since the source is part of what
    // identifies a route.
    EXPECT_EQ(MapperRig::Opcodes(r.Sent(true)), std::vector<int>({16, 15}));
    EXPECT_TRUE(r.Has(1, 29, 0, 4, 5, 2));
    EXPECT_FALSE(r.Has(1, 7, 0, 4, 5, 2));
    // Here 0.0 is a real answer, the first source in the list, and not the -1 of a missing route.
    EXPECT_EQ(withSource->GetValue(600), 0.0f);
}

// ---------------------------------------------------------------------------

TEST(LfoMappers, WaveChoicesAndTexts) {
    MapperRig r;
    auto* m = r.Register<LfoWaveMapper>({211}, "PROG1_LfoWave", "LFO Wave Shape", &r.kp, 1);
    EXPECT_EQ(m->GetFlag(211), 1);
    // The raw wave numbers do not follow the order of the choices: positions 0 to 3 send 2, 0, 1
    // and 5. Reading back has to search for the raw number and return its position / 3.
    struct Case {
        float v;
        std::int16_t raw;
        const char* text;
        float back;
    } cases[] = {{0.0f, 2, "Sine", 0.0f}, {0.34f, 0, "Saw", 1.0f / 3.0f}, {0.6f, 1, "Square", 2.0f / 3.0f},
                 {1.0f, 5, "Noise", 1.0f}};
    for (const Case& c : cases) {
        r.Set(211, c.v);
        const auto writes = MapperRig::Writes(r.Sent());
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].type, 8);
        EXPECT_EQ(writes[0].parameter, 16);
        EXPECT_EQ(writes[0].word, c.raw);
        EXPECT_EQ(writes[0].tag, 211);
        EXPECT_EQ(r.Text(211), c.text);
        EXPECT_FLOAT_EQ(r.Get(211), c.back);
    }
    // A position above 1 gets no text here, whereas the discrete mapper earlier clamps it to the
    // last choice when it is applied.
    EXPECT_EQ(m->ValueToText(211, 1.2f), "");
    // Triangle (3) is reachable only from a loaded program: no value.
    r.kp.SetModuleParameterRaw(1, 23, 16, 3, -1, -1);
    EXPECT_EQ(m->GetValue(211), -1.0f);
}

TEST(LfoMappers, RateAndRiseTime) {
    MapperRig r;
    auto* rate = r.Register<LfoRateMapper>({92}, "PROG2_LfoRate", "LFO Rate", &r.kp, 2);
    EXPECT_EQ(rate->GetFlag(92), 0);
    r.Set(92, 0.375f);
    auto writes = MapperRig::Writes(r.Sent());
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].program, 2);
    EXPECT_EQ(writes[0].parameter, 8);
    // 0.375 * 16384 = 6144, exact, so the value reads back unchanged.
    EXPECT_EQ(writes[0].word, 6144);
    EXPECT_EQ(writes[0].tag, 92);
    EXPECT_EQ(r.Get(92), 0.375f);
    EXPECT_EQ(r.Text(92), "0.375");

    // Takes no key, name or program number: it brings its own strings and serves both programs
    // with one parameter.
    auto* rise = r.Register<LfoRiseTimeMapper>({246}, &r.kp);
    EXPECT_EQ(rise->GetKey(246), "LfoRiseT");
    EXPECT_EQ(rise->GetName(246), "LFO Rise Time");
    EXPECT_EQ(rise->GetFlag(246), 0);
    r.Set(246, 0.5f);
    writes = MapperRig::Writes(r.Sent());
    // One Set produces two writes, program 1 first and then program 2, with the same word and the
    // same tag.
    ASSERT_EQ(writes.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(writes[static_cast<std::size_t>(i)].program, i + 1);
        EXPECT_EQ(writes[static_cast<std::size_t>(i)].type, 59);
        EXPECT_EQ(writes[static_cast<std::size_t>(i)].parameter, 7);
        EXPECT_EQ(writes[static_cast<std::size_t>(i)].word, 8192);
        EXPECT_EQ(writes[static_cast<std::size_t>(i)].tag, 246);
    }
    // Program 2 changed alone (as by a program load): program 1 still answers.
    r.kp.SetModuleParameter(2, 30, 7, 0.25f, 0.0f, -1);
    EXPECT_EQ(r.Get(246), 0.5f);
    EXPECT_EQ(r.Text(246), "0.500");
}

} // namespace
