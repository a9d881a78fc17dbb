// The 986-row parameter table against the keys and names of the engine's published
// parameter list (written out here independently of the table's data file).
#include "tabletestsupport.h"

#include "engine/src/parameters/namelists.h"
#include "engine/src/parameters/parametertable.h"

#include <gtest/gtest.h>

#include <map>
#include <typeinfo>
#include <string>

namespace {

// One published row. An id that has no such row is expected to have an empty key and an empty
// name, which the golden test supplies as default strings.
struct Expected {
    std::string key;
    std::string name;
};

// Maps an id of the first program to the same parameter in program n, counted from 0; Pid(12, 1)
// is 104. The rule is the table's own, so the second program's expected ids hold just as far as
// IdRules, which pins that rule with fixed numbers, passes.
int Pid(int base, int n) { return HalcyonParameters::ProgramParameterId(base, n); }

// Builds the expected rows from id arithmetic and short lists. Each program gives 442 rows: 92
// from id 0, 11 from 211 and 339 from 249. With 37 rows common to both programs and 52 for the two
// FX units that makes 2 * 442 + 37 + 52 = 973, so 13 of the 986 ids stay unlisted: 967 and 969 to
// 980.
std::map<int, Expected> PublishedTable() {
    std::map<int, Expected> t;
    // A repeated id fails here and then overwrites the earlier row, so the map also comes out
    // smaller than the 973 the golden test expects.
    auto add = [&](int id, std::string key, std::string name) {
        EXPECT_TRUE(t.find(id) == t.end()) << "id listed twice: " << id;
        t[id] = {std::move(key), std::move(name)};
    };
    for (int n = 0; n < 2; ++n) {
        const std::string P = n == 0 ? "PROG1_" : "PROG2_";
        // The program's prefix goes into the key but not into the name, so both programs show the
        // same name under different keys.
        auto prog = [&](int base, const std::string& code, const std::string& name) { add(Pid(base, n), P + code, name); };
        // For rows whose name is the key itself, prefix included.
        auto keyNamed = [&](int base, const std::string& code) { add(Pid(base, n), P + code, P + code); };
        const char* blockA[48][2] = {
            {"LfoRate", "LFO Rate"}, {"LfoDeca", "LFO Delay"}, {"Osc1Rng", "Osc 1 Coarse"},
            {"Osc2Rng", "Oscillator 2 coarse"}, {"Osc2FiT", "Oscillator 2 fine tune"},
            {"Osc2Syn", "Oscillator 2 sync"}, {"OscLfoM", "VCO LFO Mod"}, {"OscEnvM", "VCO Env1 Mod"},
            {"OscPwmM", ""}, {"OscCMod", "Oscillator cross-modulation"}, {"OscMix", "Oscillator Mixer"},
            {"HpfCut", "HPF cutoff"}, {"LpfCut", "Cutoff"}, {"LpfRes", "Resonance"}, {"LpfSlop", "Filter slope"},
            {"LpfEnvS", "Filter envelope modulation source"}, {"LpfEnvM", "Filter envelope modulation amount"},
            {"LfoFilt", "Filter LFO modulation amount"}, {"FiltKF", "Filter Keyboard Follow Amount"},
            {"VcaEnv", "VCA envelope 2 modulation amount"}, {"VcaLfo", "VCA LFO modulation amount"},
            {"Env1Att", "Env 1 Attack"}, {"Env1Dec", "Env 1 Decay"}, {"Env1Sus", "Env 1 Sustain"},
            {"Env1Rel", "Env 1 Release"}, {"Env2Att", "Env 2 Attack"}, {"Env2Dec", "Env 2 Decay"},
            {"Env2Sus", "Env 2 Sustain"}, {"Env2Rel", "Env 2 Release"}, {"NebRat1", "Nebulo Lfo1 Rate"},
            {"NebRat2", "Nebulo Lfo2 Rate"}, {"NebRat3", "Nebulo Lfo3 Rate"}, {"NebAng", "Nebulo Angle"},
            {"NXRot1A", "X Axis Mod 1 Amount"}, {"NXRot2A", "X Axis Mod 2 Amount"},
            {"NXRot3A", "X Axis Mod 3 Amount"}, {"NYRot1A", "Y Axis Mod 1 Amount"},
            {"NYRot2A", "Y Axis Mod 2 Amount"}, {"NYRot3A", "Y Axis Mod 3 Amount"},
            {"SeqRate", "Sequencer Rate"}, {"SeqAccA", "Sequencer Accent Attack"},
            {"SeqAccD", "Sequencer Accent Decay"}, {"SeqAccL", "Sequencer Accent Level"},
            {"SeqGlid", "Sequencer Smooth"}, {"SeqSwng", "Sequence Swing"}, {"SqOut1A", "Ouput 1 Amount"},
            {"SqOut2A", "Ouput 2 Amount"}, {"SqOut3A", "Ouput 3 Amount"}};
        // The position in the list is the id, so the order of blockA matters: entry 12, LpfCut, is
        // id 12 in the first program and 104 in the second.
        for (int i = 0; i < 48; ++i)
            prog(i, blockA[i][0], blockA[i][1]);
        const char* direct[22] = {"DW",  "Pr1", "Md1", "Pr2", "Md2", "Pr3", "Md3", "Pr4",  "Md4",  "Pr5", "Md5",
                                  "Pr6", "Md6", "Pr7", "Md7", "Pr8", "Md8", "Pr9", "Md9", "Pr10", "Md10", "Out"};
        const char* groups[7] = {"ChorusFlangerModSource", "DelayModSource", "DistortionModSource", "FxReverbModSource",
                                 "ParamEqModSource",       "PhaserModSource", "RingModModSource"};
        const char* rest[15] = {"ChorusFlangerByPass", "ChorusFlangerSync", "ChorusFlangerType", "DistortionByPass",
                                "FxReverbByPass",      "ParamEqByPass",     "ParamEqFilter1On",  "ParamEqFilter2On",
                                "ParamEqFilter3On",    "ParamEqFilter4On",  "PhaserByPass",      "PhaserLfoShape",
                                "PhaserStages",        "PhaserSync",        "RingModByPass"};
        // Each program has two effect slots, and each slot's ids lie in two separate ranges: 22
        // direct values from 48 or 70, and 84 further ids from 249 or 333.
        for (int l = 0; l < 2; ++l) {
            const std::string ef = "Ef" + std::to_string(l + 1);
            for (int i = 0; i < 22; ++i)
                prog(48 + 22 * l + i, ef + direct[i], "");
            // From here the ids simply count up, so the order of the groups and of the list after
            // them decides which id each key gets.
            int id = 249 + 84 * l;
            prog(id++, ef + "Typ", "Effect Selector");
            // Six groups have ten numbered sources and the last, RingModModSource, has eight,
            // which gives 6 * 10 + 8 = 68 ids.
            for (int g = 0; g < 7; ++g)
                for (int k = 1; k <= (g == 6 ? 8 : 10); ++k)
                    prog(id++, ef + groups[g] + std::to_string(k), "");
            for (const char* r : rest)
                prog(id++, ef + r, "");
            // Checks the lists above by their length: 1 type + 68 sources + 15 options = 84. The
            // first slot must end at 333, where the second begins, and the second at 417, the id
            // of NebFree.
            EXPECT_EQ(id, 333 + 84 * l);
        }
        const char* blockB[11][2] = {{"LfoWave", "LFO Wave Shape"},         {"LfoSync", "LFO Sync"},
                                     {"Osc1Wav", "Oscillator 1 Wave Shape"}, {"Osc2Wav", "Oscillator 2 Wave Shape"},
                                     {"Osc2CoT", "Oscillator 2 Low Freq"},   {"OscModS", "VCO Mod Select"},
                                     {"OscPwmS", "VCO PW Mode"},             {"Env1KF", "Envelope 1 keyboard follow"},
                                     {"Env1Pol", "Envelope 1 polarity"},     {"Env2KF", "Envelope 2 keyboard follow"},
                                     {"SeqTrBt", "Seq Trig Button"}};
        // These eleven ids lie apart from the program's other ranges: 211 to 221 for the first
        // program and, 11 further on, 222 to 232 for the second.
        for (int i = 0; i < 11; ++i)
            prog(211 + i, blockB[i][0], blockB[i][1]);
        prog(417, "NebFree", "Nebulo Free Running");
        prog(418, "NebSync", "Nebulo Midi Sync");
        for (int i = 1; i <= 3; ++i)
            keyNamed(418 + i, "NebSha" + std::to_string(i));
        // The D rows carry the same names as the A rows at ids 33 to 38, so a display name does
        // not identify a parameter; the key does.
        for (int i = 1; i <= 3; ++i) {
            prog(421 + i, "NXRot" + std::to_string(i) + "D", "X Axis Mod " + std::to_string(i) + " Amount");
            prog(424 + i, "NYRot" + std::to_string(i) + "D", "Y Axis Mod " + std::to_string(i) + " Amount");
        }
        // Four runs of 32 ids, one for each step. Keys count from 1 but the step names from 0: id
        // 428 has the key Seq1 and the name Step 0.
        for (int k = 0; k < 32; ++k) {
            prog(428 + k, "Seq" + std::to_string(k + 1), "Step " + std::to_string(k));
            prog(460 + k, "SeqTg" + std::to_string(k + 1), "");
            keyNamed(492 + k, "SeqG" + std::to_string(k + 1));
            keyNamed(524 + k, "SeqA" + std::to_string(k + 1));
        }
        // Neither helper fits this row: its name carries the program prefix, unlike those made by
        // prog, and differs from the key by the last letter, unlike those made by keyNamed.
        add(Pid(556, n), P + "SqPlMS", P + "SqPlM");
        prog(557, "SeqMode", "Sequencer Mode");
        prog(558, "SeqSync", "Sequencer Synchro");
        prog(559, "SeqQ", "Sequencer Time Quantize");
        prog(560, "SeqLen", "Sequence Length");
        for (int i = 1; i <= 3; ++i) {
            prog(560 + i, "SqOut" + std::to_string(i) + "D", "");
            prog(563 + i, "SqOut" + std::to_string(i) + "S", "");
        }
        prog(567, "SeqTgMd", "");
        for (int i = 1; i <= 3; ++i) {
            const std::string s = std::to_string(i);
            prog(567 + i, "KeybV" + s + "D", "Keyb Velo " + s + " Amount");
            prog(570 + i, "KeybV" + s + "A", "Keyb Velo " + s + " Amount");
            prog(577 + i, "KeybA" + s + "D", "Keyb Aftertouch " + s + " Amount");
            prog(580 + i, "KeybA" + s + "A", "Keyb Aftertouch " + s + " Amount");
        }
        const char* curves[8][2] = {{"VeloY0", "Velocity Curve Y0"},   {"VeloX1", "Velocity Curve X1"},
                                    {"VeloY1", "Velocity Curve Y1"},   {"VeloY2", "Velocity Curve Y2"},
                                    {"AfterY0", "Aftertouch Curve Y0"}, {"AfterX1", "Aftertouch Curve X1"},
                                    {"AfterY1", "Aftertouch Curve Y1"}, {"AfterY2", "Aftertouch Curve Y2"}};
        // The curve points lie on both sides of the aftertouch rows at 578 to 583: the velocity
        // points take 574 to 577, and entries 4 to 7 take 580 + i, that is 584 to 587.
        for (int i = 0; i < 8; ++i)
            prog(i < 4 ? 574 + i : 580 + i, curves[i][0], curves[i][1]);
    }
    const char* multi[][3] = {
        {"184", "Volume", "Volume"},          {"185", "Balance", "Balance"},     {"186", "ArpRate", "ArpRate"},
        {"187", "MasTune", "Master Tune"},    {"188", "MasDTune", "Detune"},     {"233", "ArpSync", "ArpSync"},
        {"234", "PROG1_Hhold", "Hold"},       {"235", "PROG2_Hold", "Hold"},     {"236", "VCO1BndS", "VCO1BendSw"},
        {"237", "VCO2BndS", "VCO2BendSw"},    {"238", "VCOBndAm", "VCOBendAmt"}, {"239", "VCFBendS", "VCFBendSw"},
        {"240", "VCFBndAm", "VCFBendAmt"},    {"241", "VCOLFOSw", "VCOLFOSw"},   {"242", "VCOLFOAm", "VCOLFOAmt"},
        {"243", "VCFLFOSw", "VCFLFOSw"},      {"244", "VCFLFOAm", "VCFLFOAmt"},  {"245", "LFOTrBtn", "LFOTrBtn"},
        {"246", "LfoRiseT", "LFO Rise Time"}, {"247", "PortSw", "Portamento Switch"}, {"248", "Port", "Portamento"},
        {"927", "MultiMod", ""},              {"928", "SplitKey", ""},           {"929", "PolyMod", ""},
        {"930", "ArpegMod", ""},              {"931", "ArpRange", "ArpRange"},   {"932", "PlPrio", "PlPrio"},
        {"933", "UniVPN", "UniVPN"},          {"934", "PWheel", "Pitch Wheel"},  {"935", "HoldPedal", "Hold Pedal"},
        {"966", "Polyphon", "Polyphon"},      {"968", "A440on", "A440on"},       {"981", "TOOLTIP_TEXT", "TOOLTIP_TEXT"},
        {"982", "TOOLTIP_UPDATE", "TOOLTIP_UPDATE"}, {"983", "AFTERTOUCH", "AFTERTOUCH"}, {"984", "PANIC", "PANIC"},
        {"985", "PresetLoading", "PresetLoading"}};
    // These ids are written out in full and go in without a program offset, since both programs
    // share them. That holds for the two hold rows as well, whose PROG prefix is part of the
    // listed key.
    for (const auto& m : multi)
        add(std::stoi(m[0]), m[1], m[2]);
    const char* fxDirect[11] = {"DW", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "Out"};
    const char* fxOptions[15] = {"Typ", "Dbp", "Don1", "Don2", "Dsync", "Dlink", "Ddisp", "Fbp",
                                 "Fsync", "Pbp", "Pshp1", "Pshp2", "Plink", "Psync", "Rbp"};
    // Each FX unit also has two ranges: 11 direct values from 189 or 200, and 15 options from 936
    // or 951. They end at 210 and 965.
    for (int u = 0; u < 2; ++u) {
        const std::string fx = "FX" + std::to_string(u + 1);
        for (int i = 0; i < 11; ++i)
            add(189 + 11 * u + i, fx + fxDirect[i], "");
        for (int i = 0; i < 15; ++i)
            add(936 + 15 * u + i, fx + fxOptions[i], "");
    }
    return t;
}

} // namespace

// Walks over all ids and compares three sources: the published list, the rows of the data file and
// the answers of a live filter. The row count is asserted before the loop because the loop indexes
// rows by id.
TEST(ParameterTable, GoldenKeysAndNamesOfAll986Ids) {
    const std::map<int, Expected> published = PublishedTable();
    EXPECT_EQ(published.size(), 973u);
    const auto rows = HalcyonParameters::Rows();
    ASSERT_EQ(rows.size(), 986u);
    auto f = tabletest::MakeFilter();
    int withMapper = 0;
    for (int id = 0; id < 986; ++id) {
        const ParameterRow& row = rows[static_cast<std::size_t>(id)];
        // A row's position must equal its id; a row inserted or left out shifts the rest and stops
        // the test at the first wrong one.
        ASSERT_EQ(row.id, id);
        const auto it = published.find(id);
        const std::string key = it != published.end() ? it->second.key : std::string();
        const std::string name = it != published.end() ? it->second.name : std::string();
        EXPECT_EQ(row.key, key) << "data file key of id " << id;
        EXPECT_EQ(row.name, name) << "data file name of id " << id;
        EXPECT_EQ(f->GetParameterKey(id), key) << "mapper key of id " << id;
        if (id != 8 && id != 100) {   // the pulse-width knob names the chosen pulse-width source
            EXPECT_EQ(f->GetParameterDisplayName(id), name) << "mapper name of id " << id;
        }
        // The class is compared for ids that have a mapper; an id without one must say None in its
        // row, so neither side can drop a mapper unnoticed.
        if (ParameterMapper* m = f->Parameters()->Mapper(id)) {
            ++withMapper;
            // The table instantiates the class its data file names for the id.
            const std::string type = typeid(*m).name();
            const std::string cls = row.mapperClass;
            // typeid names differ between compilers: a global class Gain may read 4Gain or class
            // Gain. The end of the text is therefore compared. The size test comes first, because
            // a class name longer than the type text would make the start position wrap around and
            // compare throw.
            EXPECT_TRUE(type.size() >= cls.size() && type.compare(type.size() - cls.size(), cls.size(), cls) == 0)
                << id << ": " << type << " is not " << cls;
        } else {
            EXPECT_STREQ(row.mapperClass, "None") << id;
        }
        // A mapper must exist exactly for the published ids, checked in both directions.
        EXPECT_EQ(f->Parameters()->Mapper(id) != nullptr, it != published.end()) << id;
    }
    EXPECT_EQ(withMapper, 973);
}

// One mapper object may serve many ids, and its use count must equal the number of ids that point
// to it. Slot 1 of the first program has 22 direct ids from 48 and 84 from 249, hence 106 uses; an
// FX unit has 11 + 15 = 26.
TEST(ParameterTable, SharedMappersCountOneUsePerId) {
    auto f = tabletest::MakeFilter();
    HalcyonParameters& t = *f->Parameters();
    struct Case {
        int id;
        unsigned uses;
        std::vector<int> sameAs;
    };
    // The listed partners are samples, mostly from the edges of a range, such as 69, 249 and 332
    // for the mapper of id 48. The second program's partners follow its offsets: 45 shares with
    // 561 and 564, so 137 shares with 900 and 903.
    const Case cases[] = {
        {48, 106, {69, 249, 332}},      {70, 106, {91, 333, 416}},   {140, 106, {161, 588, 671}},
        {162, 106, {183, 672, 755}},    {189, 26, {199, 936, 950}},  {200, 26, {210, 951, 965}},
        {184, 17, {985, 234, 966}},     {927, 4, {928, 929, 930}},   {33, 2, {422}},
        {571, 2, {568}},                {45, 3, {561, 564}},         {137, 3, {900, 903}},
        {460, 33, {491, 567}},          {8, 2, {217}},               {100, 2, {228}},
        {556, 1, {}},                   {0, 1, {}},
    };
    for (const Case& c : cases) {
        // Asserted, since the next lines call through this pointer.
        ASSERT_NE(t.Mapper(c.id), nullptr) << c.id;
        EXPECT_EQ(t.Mapper(c.id)->UseCount(), c.uses) << c.id;
        for (int other : c.sameAs)
            EXPECT_EQ(t.Mapper(other), t.Mapper(c.id)) << c.id << " / " << other;
    }
    // Sharing ends at the slot and at the program: 48 and 70 are the two slots of one program, 48
    // and 140 the same slot in both.
    EXPECT_NE(t.Mapper(48), t.Mapper(70));
    EXPECT_NE(t.Mapper(48), t.Mapper(140));
    for (int id : {967, 969, 975, 980})
        EXPECT_EQ(t.Mapper(id), nullptr) << id;
}

// Pins the offsets and the edges of the ranges they apply to. A second program adds 92 up to id
// 91, 11 for 211 to 221 and 339 for 249 to 587; other ids, negative ones too, come back unchanged.
// A second slot adds 22 or 84, a second FX unit 11 or 15.
TEST(ParameterTable, IdRules) {
    using H = HalcyonParameters;
    EXPECT_EQ(H::ProgramParameterId(91, 1), 183);
    EXPECT_EQ(H::ProgramParameterId(92, 1), 92);
    EXPECT_EQ(H::ProgramParameterId(221, 1), 232);
    EXPECT_EQ(H::ProgramParameterId(249, 1), 588);
    EXPECT_EQ(H::ProgramParameterId(587, 1), 926);
    EXPECT_EQ(H::ProgramParameterId(588, 1), 588);
    EXPECT_EQ(H::ProgramParameterId(-5, 1), -5);
    EXPECT_EQ(H::InstanceParameterId(48, 1), 70);
    EXPECT_EQ(H::InstanceParameterId(249, 1), 333);
    EXPECT_EQ(H::InstanceParameterId(417, 1), 417);
    EXPECT_EQ(H::FxUnitParameterId(189, 1), 200);
    EXPECT_EQ(H::FxUnitParameterId(936, 1), 951);
    EXPECT_EQ(H::FxUnitParameterId(966, 1), 966);
    // The way back removes both offsets: 723 - 339 = 384 in the first program, and 384 - 84 = 300
    // in its first slot. For FX units one step is enough: 955 - 15 = 940.
    EXPECT_EQ(H::NormalisedEffectId(723), 300);
    EXPECT_EQ(H::NormalisedFxUnitId(955), 940);
}

// Uses a table of its own, so that the listener hears the whole of Build. The filter supplies the
// kernel program and is declared first, so it outlives the table.
TEST(ParameterTable, BuildResetsValuesAndReappliesEveryMapper) {
    struct Listener : MapperManagerListener {
        void ParameterValueChanged(int id, float) override { ids.push_back(id); }
        std::vector<int> ids;
    } listener;
    auto f = tabletest::MakeFilter();
    HalcyonParameters table(&listener, f->KernelProgram());
    table.Build();
    // Build reports ids 0 to 966 once each and in rising order; the ids from 967 on are not
    // reported.
    ASSERT_EQ(listener.ids.size(), 967u);
    for (int id = 0; id <= 966; ++id) {
        EXPECT_EQ(listener.ids[static_cast<std::size_t>(id)], id);
        EXPECT_EQ(table.Value(id), 0.0f);
    }
    // Re-applying the stored 0.0 through every mapper is safe; ids without one do nothing.
    for (int id = 0; id < 986; ++id)
        table.ReapplyParameter(id);
    // One id below and one above the valid range must be ignored.
    table.ReapplyParameter(-1);
    table.ReapplyParameter(986);
    // A negative value must not be stored. The value was 0.0 before, so this shows that it stays
    // there, and the 0.5 after it shows that the same id does take a valid value.
    table.SetParameterValue(5, -1.0f);
    EXPECT_EQ(table.Value(5), 0.0f);
    table.SetParameterValue(5, 0.5f);
    EXPECT_EQ(table.Value(5), 0.5f);
}

// Samples the name lists at fixed indices. Key names put key 60 in octave 60 / 12 - 1 = 4; key 127
// is 10 * 12 + 7, the G of octave 9, and key 0 falls in octave -1.
TEST(NameLists, TypeSourceAndNoteNames) {
    EXPECT_STREQ(HalcyonLists::kInsertEffectTypeNames[5], "Ring Mod");
    EXPECT_STREQ(HalcyonLists::kStereoFxTypeNames[3], "St. Fx Reverb");
    EXPECT_STREQ(HalcyonLists::kModulationSourceNames[5], "Nebulo Y Rotated");
    EXPECT_EQ(HalcyonLists::KeyText(60), "C4");
    EXPECT_EQ(HalcyonLists::KeyText(0), "C-1");
    EXPECT_EQ(HalcyonLists::KeyText(127), "G9");
    EXPECT_EQ(HalcyonLists::KeyText(61), "C#4");
    // Types 1 to 5 have options, while the types on either side, 0 and 6, must give an empty list.
    const std::size_t sizes[] = {0, 13, 11, 15, 14, 9, 0};
    for (int t = 0; t <= 6; ++t)
        EXPECT_EQ(HalcyonLists::EffectOptionIds(t).size(), sizes[t]) << t;
    // 332 is the last id of the first program's first slot, 249 + 83, which the published list
    // calls PROG1_Ef1RingModByPass.
    EXPECT_EQ(HalcyonLists::EffectOptionIds(5).back(), 332);
}
