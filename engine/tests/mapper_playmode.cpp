// Play mode mapper (multi mode, split key, poly and arpeggiator modes) and the
// multi parameter mapper (volume, balance, tune, drift, hold, pitch wheel, ...).
#include "mapperfixture.h"

#include "engine/src/kernel/kernelprogram.h"
#include "engine/src/parameters/multimapper.h"
#include "engine/src/parameters/playmodemapper.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using halcyonx::KernelMessage;
using mappertest::MapperRig;

// A single PlayModeMapper answers for all four ids, so a change to one mode can act on the others.
// The raw pointer relies on the table keeping the shared one.
struct PlayRig : MapperRig {
    PlayRig() { mapper = Register<PlayModeMapper>({927, 928, 930, 929}, &table, &kp); }
    // Key ranges from module 33 of program 0: low and high key of program 1, then low and high key
    // of program 2. A split at 60 reads {60, 127, 0, 59}.
    std::vector<std::uint16_t> PartTable() const {
        int n = 0;
        const std::uint16_t* a = kp.GetModuleParameters(0, 33, &n);
        return {a[15], a[16], a[25], a[26]};
    }
    // Words 7 and 8 tell whether the arpeggiator runs on program 1 and on program 2. Word 10 is 1
    // when it runs in single mode and 2 in split mode.
    int PlayWord(int k) const { return Word(0, 40, k); }
    PlayModeMapper* mapper;
};

bool Contains(const std::vector<int>& v, int x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

// Follows one mode change from the table through the posted messages to the key ranges in the
// kernel. 1.0 becomes multi mode 2, nearest(2 * 1.0), and program 1 takes the keys from the split
// key upward.
TEST(PlayModeMapper, SplitModeDividesTheKeyboard) {
    PlayRig r;
    r.kp.polyMode = 0;
    r.listener.changes.clear();
    r.Set(927, 1.0f);
    const auto sent = r.Sent(true);
    const auto ops = MapperRig::Opcodes(sent);
    ASSERT_GE(ops.size(), 5u);
    EXPECT_EQ(std::vector<int>(ops.begin(), ops.begin() + 5), std::vector<int>({20, 20, 22, 21, 21}));
    // Message targets count programs from 1, while GetProgram below counts from 0.
    EXPECT_EQ(sent[0].Target(), 1);
    EXPECT_EQ(sent[1].Target(), 2);
    EXPECT_EQ(r.PartTable(), std::vector<std::uint16_t>({60, 127, 0, 59}));
    EXPECT_EQ(r.kp.multiMode, 2);
    EXPECT_EQ(r.kp.polyMode, 3);
    auto& p1 = *r.rig.kernel->GetProgram(0);
    auto& p2 = *r.rig.kernel->GetProgram(1);
    EXPECT_TRUE(p1.KeyInRange(60) && p1.KeyInRange(127) && !p1.KeyInRange(59));
    EXPECT_TRUE(p2.KeyInRange(0) && p2.KeyInRange(59) && !p2.KeyInRange(60));
    // Poly and arpeggiator modes are announced, not stored.
    EXPECT_EQ(r.listener.changes, (std::vector<std::pair<int, float>>{{929, -1.0f}, {930, -1.0f}}));
    EXPECT_EQ(r.table.Value(929), 0.0f);
    EXPECT_EQ(r.Get(927), 1.0f);
}

// In dual mode a split key is only stored: 48 posts nothing, then shapes the ranges as soon as
// split mode comes on.
TEST(PlayModeMapper, SplitKeyWaitsForSplitMode) {
    PlayRig r;
    r.Set(927, 0.5f);   // dual
    r.Sent(true);
    EXPECT_EQ(r.PartTable(), std::vector<std::uint16_t>({0, 127, 0, 127}));
    r.Set(928, 48.0f);
    EXPECT_TRUE(r.Sent().empty());
    EXPECT_EQ(r.Get(928), 48.0f);
    r.Set(927, 1.0f);
    r.Sent(true);
    EXPECT_EQ(r.PartTable(), std::vector<std::uint16_t>({48, 127, 0, 47}));
    // In split mode a new key takes effect at once.
    r.Set(928, 72.9f);
    // The key loses its fraction, 72.9 to 72, so program 1 starts at 72 and program 2 ends at 71.
    EXPECT_EQ(MapperRig::Opcodes(r.Sent(true)), std::vector<int>({20, 20, 22, 21, 21}));
    EXPECT_EQ(r.PartTable(), std::vector<std::uint16_t>({72, 127, 0, 71}));
    // Single: program 1 gets the whole keyboard, program 2 goes off and keeps its range.
    r.Set(927, 0.0f);
    const auto ops = MapperRig::Opcodes(r.Sent(true));
    EXPECT_EQ(std::vector<int>(ops.begin(), ops.begin() + 4), std::vector<int>({20, 20, 22, 21}));
    EXPECT_EQ(r.PartTable(), std::vector<std::uint16_t>({0, 127, 0, 71}));
}

TEST(PlayModeMapper, SplitKeysAtTheEndsGiveTheOtherPartNoKeys) {
    // The processor hands over split keys -1 to 96; the kernel keeps ranges as bytes.
    struct Case {
        // Expected for one split key: the words of PartTable, then whether each program answers to
        // the lowest and highest key. A part without keys is written as low 1, high 0, since a
        // high key of -1 has no place in a byte. Key 1 leaves program 2 a single key, {0, 0}.
        float key;
        std::vector<std::uint16_t> words;
        bool p1Has0, p1Has127, p2Has0, p2Has127;
    } cases[] = {{-1.0f, {0, 127, 1, 0}, true, true, false, false},
                 {0.0f, {0, 127, 1, 0}, true, true, false, false},
                 {1.0f, {1, 127, 0, 0}, false, true, true, false},
                 {96.0f, {96, 127, 0, 95}, false, true, true, false},
                 {127.0f, {127, 127, 0, 126}, false, true, true, false},
                 {128.0f, {1, 0, 0, 127}, false, false, true, true}};
    for (const Case& c : cases) {
        PlayRig r;
        r.Set(928, c.key);
        r.Set(927, 1.0f);
        r.Sent(true);
        EXPECT_EQ(r.PartTable(), c.words) << c.key;
        auto& p1 = *r.rig.kernel->GetProgram(0);
        auto& p2 = *r.rig.kernel->GetProgram(1);
        EXPECT_EQ(p1.KeyInRange(0), c.p1Has0) << c.key;
        EXPECT_EQ(p1.KeyInRange(127), c.p1Has127) << c.key;
        EXPECT_EQ(p2.KeyInRange(0), c.p2Has0) << c.key;
        EXPECT_EQ(p2.KeyInRange(127), c.p2Has127) << c.key;
    }
    // Single or dual mode replaces a key outside 0 to 127 by 60.
    PlayRig r;
    r.Set(928, 200.0f);
    r.Set(927, 0.5f);
    EXPECT_EQ(r.kp.splitKey, 60);
    r.Set(928, -1.0f);
    r.Set(927, 0.0f);
    EXPECT_EQ(r.kp.splitKey, 60);
}

// Takes one rig through single, split and dual mode; each step starts from the state the last one
// left, so their order matters. In single mode the arpeggiator and a poly mode replace each other.
// In split mode both can be on.
TEST(PlayModeMapper, ArpeggiatorAndPolyModesExcludeEachOther) {
    PlayRig r;
    // Arpeggiator pattern 1 (mode 2) in single mode: program 1, poly mode 0.
    r.Set(930, 0.5f);
    auto sent = r.Sent(true);
    EXPECT_EQ(r.kp.arpMode, 2);
    EXPECT_EQ(r.kp.polyMode, 0);
    EXPECT_EQ(r.PlayWord(10), 1);
    EXPECT_EQ(r.PlayWord(7), 1);
    EXPECT_EQ(r.PlayWord(8), 0);
    EXPECT_EQ(r.Get(930), 0.5f);
    EXPECT_EQ(r.Get(929), 0.0f);
    // Poly mode 1 while it runs: the arpeggiator stops.
    r.Set(929, 0.25f);
    r.Sent(true);
    EXPECT_EQ(r.kp.arpMode, 0);
    EXPECT_EQ(r.kp.polyMode, 1);
    EXPECT_EQ(r.PlayWord(7), 0);
    // Split mode keeps the poly mode and runs the arpeggiator on program 2.
    r.Set(927, 1.0f);
    r.Set(930, 0.75f);
    r.Sent(true);
    EXPECT_EQ(r.kp.polyMode, 1);
    EXPECT_EQ(r.PlayWord(7), 0);
    EXPECT_EQ(r.PlayWord(8), 1);
    EXPECT_EQ(r.PlayWord(10), 2);
    EXPECT_EQ(r.Get(930), 0.75f);
    EXPECT_EQ(r.Get(929), 0.25f);
    // Leaving split mode with the arpeggiator on: poly mode 0.
    r.Set(927, 0.5f);
    r.Sent(true);
    EXPECT_EQ(r.kp.polyMode, 0);
    EXPECT_EQ(r.PlayWord(7), 1);
    EXPECT_EQ(r.PlayWord(8), 1);
    EXPECT_EQ(r.Get(927), 0.5f);
}

// A multi mode value above 1.0 isn't clamped: mode 4 is stored, but no opcode 20 or 21 goes out
// and both programs keep the whole keyboard.
TEST(PlayModeMapper, MultiModeOutOfRangeChangesNoRange) {
    PlayRig r;
    r.Set(927, 2.0f);   // nearest(4) = 4
    const auto ops = MapperRig::Opcodes(r.Sent(true));
    EXPECT_FALSE(Contains(ops, 20));
    EXPECT_FALSE(Contains(ops, 21));
    EXPECT_TRUE(Contains(ops, 22));   // ApplyPlayMode still runs
    EXPECT_EQ(r.kp.multiMode, 4);
    EXPECT_EQ(r.PartTable(), std::vector<std::uint16_t>({0, 127, 0, 127}));
}

TEST(PlayModeMapper, KeysAndNoteNames) {
    PlayRig r;
    EXPECT_EQ(r.mapper->GetKey(927), "MultiMod");
    EXPECT_EQ(r.mapper->GetKey(928), "SplitKey");
    EXPECT_EQ(r.mapper->GetKey(929), "PolyMod");
    EXPECT_EQ(r.mapper->GetKey(930), "ArpegMod");
    EXPECT_EQ(r.mapper->GetKey(931), "");
    EXPECT_EQ(r.mapper->GetName(928), "");
    EXPECT_EQ(r.mapper->GetValue(931), -1.0f);
    struct Case {
        // The key is cut to a whole number and held within 0 to 127; the octave is key / 12 - 1.
        // So 61 is 5 * 12 + 1, C#4, while 60.7 counts as 60 and 200 as 127.
        float v;
        const char* text;
    } cases[] = {{61.0f, "C#4"}, {127.0f, "G9"}, {0.0f, "C-1"}, {60.7f, "C4"}, {11.0f, "B-1"},
                 {12.0f, "C0"},  {200.0f, "G9"}, {-5.0f, "C-1"}, {69.0f, "A4"}};
    for (const Case& c : cases)
        EXPECT_EQ(r.mapper->ValueToText(928, c.v), c.text) << c.v;
    EXPECT_EQ(r.mapper->ValueToText(927, 0.5f), "0.500");
}

// ---------------------------------------------------------------------------

struct MultiRig : MapperRig {
    MultiRig() {
        mapper = std::make_shared<HalcyonMultiParamsMapper>(&kp, &table);
        for (int id : HalcyonMultiParamsMapper::kIds)
            table.SetMapper(id, mapper);
    }
    // Module 34 of program 0: word 28 follows the volume, words 7 and 11 the two sides of the
    // balance.
    int Master(int k) const { return Word(0, 34, k); }
    std::shared_ptr<HalcyonMultiParamsMapper> mapper;
};

TEST(MultiMapper, VolumeAndBalance) {
    MultiRig r;
    r.Set(184, 1.0f);
    auto sent = r.Sent(true);
    ASSERT_EQ(MapperRig::Opcodes(sent), std::vector<int>({22}));
    EXPECT_EQ(sent[0].Target(), 0);
    EXPECT_EQ(r.Master(28), 16384);
    // The parameter words start at index 4 of the message, so parameter 28 sits at index 32.
    EXPECT_EQ(sent[0].words[4 + 28], 16384);
    EXPECT_EQ(r.Get(184), 1.0f);
    r.Set(184, 0.3f);
    r.Sent(true);
    EXPECT_EQ(r.Master(28), 4915);

    struct Case {
        // Balance keeps one side full and lowers the other: p7 is min(1, 2v) and p11 is min(1, 2(1
        // - v)), times 16384 and truncated. For 0.1, p7 is 3276.8, kept as 3276, so the value read
        // back is slightly below 0.1.
        float v;
        int p7, p11;
        float back;
    } cases[] = {{0.75f, 16384, 8192, 0.75f}, {0.5f, 16384, 16384, 0.5f}, {0.25f, 8192, 16384, 0.25f},
                 {1.0f, 16384, 0, 1.0f},      {0.0f, 0, 16384, 0.0f},      {0.1f, 3276, 16384, 3276 / 32768.0f},
                 {0.9f, 16384, 3276, 1.0f - 3276 / 32768.0f}};
    for (const Case& c : cases) {
        r.Set(185, c.v);
        EXPECT_EQ(MapperRig::Opcodes(r.Sent(true)), std::vector<int>({22}));
        EXPECT_EQ(r.Master(7), c.p7) << c.v;
        EXPECT_EQ(r.Master(11), c.p11) << c.v;
        EXPECT_FLOAT_EQ(r.Get(185), c.back) << c.v;
    }
}

TEST(MultiMapper, TuneAndDetune) {
    MultiRig r;
    auto& context = r.rig.kernel->Context();
    struct TuneCase {
        // The reference is 427 + 26v Hz, so 0.6 gives 427 + 15.6 = 442.6.
        float v;
        float hz;
        const char* text;
    } tunes[] = {{0.5f, 440.0f, "440.00 Hz"}, {1.0f, 453.0f, "453.00 Hz"}, {0.0f, 427.0f, "427.00 Hz"},
                 {0.6f, 442.6f, "442.60 Hz"}};
    for (const TuneCase& c : tunes) {
        r.Set(187, c.v);
        EXPECT_TRUE(r.Sent().empty());   // written straight into the kernel context
        EXPECT_NEAR(context.tuningReference.load(), c.hz, 1e-4);
        EXPECT_NEAR(r.Get(187), c.v, 1e-6);
        EXPECT_EQ(r.mapper->ValueToText(187, c.v), c.text);
    }
    struct DriftCase {
        // The amount is a power of ten whose exponent runs in straight pieces: -5 at 0, -4 at
        // 0.05, -0.6 at 0.5 and 0.6 at 1. For 0.3 it is -4 + 3.4 * 0.25 / 0.45 = -2.111, giving
        // 0.00774.
        float v;
        double amount;
    } drifts[] = {{0.0f, 1e-5},  {0.02f, std::pow(10.0, -4.6)},     {0.05f, 1e-4},  {0.3f, 0.0077426},
                  {0.5f, 0.251188643}, {0.75f, 1.0}, {1.0f, 3.98107171}};
    for (const DriftCase& c : drifts) {
        r.Set(188, c.v);
        // Compared as a ratio: amounts run from 1e-5 to about 4, and one absolute tolerance would
        // hide errors in the small ones.
        EXPECT_NEAR(context.driftAmount.load() / c.amount, 1.0, 1e-5) << c.v;
        EXPECT_NEAR(r.Get(188), c.v, 1e-5) << c.v;
    }
    // Zero has no logarithm to map back, so the mapper answers 0.75, the position of amount 1.
    context.driftAmount.store(0.0f);
    EXPECT_EQ(r.Get(188), 0.75f);
    EXPECT_EQ(r.mapper->ValueToText(188, 0.3f), "0.300");
}

// The multi mode decides which programs a hold id reaches. The steps share one rig, so each builds
// on the hold states left before it.
TEST(MultiMapper, HoldFollowsTheMultiMode) {
    MultiRig r;
    // Single mode: program 1 only.
    r.Set(234, 1.0f);
    auto sent = r.Sent(true);
    ASSERT_EQ(MapperRig::Opcodes(sent), std::vector<int>({halcyonx::HalcyonKernelProgram::kHoldModeOpcode}));
    EXPECT_TRUE(r.kp.Hold(0));
    EXPECT_FALSE(r.kp.Hold(1));
    EXPECT_NE(r.rig.kernel->HoldMode(0), 0);
    EXPECT_EQ(r.rig.kernel->HoldMode(1), 0);
    // Hold reads back as 0.75 for on and 0.25 for off, so the 1.0 just set doesn't return
    // unchanged.
    EXPECT_EQ(r.Get(234), 0.75f);
    EXPECT_EQ(r.Get(235), 0.25f);
    r.Set(234, 0.0f);
    r.Sent(true);
    EXPECT_EQ(r.rig.kernel->HoldMode(0), 0);

    // Dual mode: both, and the other hold id gets the same stored value.
    r.table.Value(927) = 0.5f;
    r.listener.changes.clear();
    r.Set(235, 1.0f);
    EXPECT_EQ(MapperRig::Opcodes(r.Sent(true)).size(), 2u);
    EXPECT_TRUE(r.kp.Hold(0) && r.kp.Hold(1));
    EXPECT_EQ(r.table.Value(234), 1.0f);
    EXPECT_EQ(r.listener.changes, (std::vector<std::pair<int, float>>{{234, 1.0f}}));
    EXPECT_EQ(r.Get(935), 1.0f);

    // The pedal always sets both.
    r.table.Value(927) = 1.0f;
    r.Set(935, 0.0f);
    r.Sent(true);
    EXPECT_FALSE(r.kp.Hold(0) || r.kp.Hold(1));
    EXPECT_EQ(r.table.Value(234), 0.0f);
    EXPECT_EQ(r.table.Value(235), 0.0f);
    EXPECT_EQ(r.Get(935), 0.0f);
    EXPECT_EQ(r.rig.kernel->HoldMode(0), 0);
    EXPECT_EQ(r.rig.kernel->HoldMode(1), 0);
}

// Each program gets its own message. The word is 32768v truncated, so 0.251 gives 8224. The text
// is the percentage from the centre, cut toward zero: -49.8 shows as -49%.
TEST(MultiMapper, PitchWheelMessagesAndTexts) {
    MultiRig r;
    struct Case {
        float v;
        std::uint16_t word;
        const char* text;
    } cases[] = {{1.0f, 32768, "+100%"}, {0.5f, 16384, "+0%"}, {0.0f, 0, "-100%"}, {0.75f, 24576, "+50%"},
                 {0.251f, 8224, "-49%"}};
    for (const Case& c : cases) {
        r.Set(934, c.v);
        const auto sent = r.Sent(true);
        ASSERT_EQ(sent.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(sent[static_cast<std::size_t>(i)].Opcode(), 36);
            EXPECT_EQ(sent[static_cast<std::size_t>(i)].Target(), i + 1);
            EXPECT_EQ(sent[static_cast<std::size_t>(i)].wordCount, 2);
            EXPECT_EQ(sent[static_cast<std::size_t>(i)].words[1], c.word);
        }
        EXPECT_EQ(r.Get(934), c.v);
        EXPECT_EQ(r.Text(934), c.text);
        for (int p = 0; p < 2; ++p)
            EXPECT_NEAR(r.rig.kernel->GetProgram(p)->pitchBend, c.word / 16384.0 - 1.0, 1e-5);
    }
}

TEST(MultiMapper, VoicesPriorityTestToneAndInertIds) {
    MultiRig r;
    // Polyphony is 2 + 30v voices, so 0.5 gives 17.
    r.Set(966, 1.0f);
    r.Sent(true);
    EXPECT_EQ(r.kp.partVoices, 32);
    EXPECT_NEAR(r.Get(966), 1.0f, 1e-6);
    r.Set(966, 0.0f);
    r.Sent(true);
    EXPECT_EQ(r.kp.partVoices, 2);
    EXPECT_EQ(r.Get(966), 0.0f);
    r.Set(966, 0.5f);
    r.Sent(true);
    EXPECT_EQ(r.kp.partVoices, 17);

    r.Set(932, 0.5f);
    EXPECT_EQ(r.kp.monoPriority, 1);
    EXPECT_EQ(r.Get(932), 0.5f);
    r.Set(933, 1.0f);
    EXPECT_EQ(r.kp.unisonVoices, 4);
    EXPECT_EQ(r.Get(933), 1.0f);
    r.Set(933, 2.0f);   // kept within 2 to 4
    EXPECT_EQ(r.kp.unisonVoices, 4);
    r.Sent(true);

    r.Set(968, 1.0f);
    EXPECT_TRUE(r.rig.kernel->TestToneOn());
    EXPECT_EQ(r.Get(968), 0.75f);
    // The middle value still counts as off.
    r.Set(968, 0.5f);
    EXPECT_FALSE(r.rig.kernel->TestToneOn());
    EXPECT_EQ(r.Get(968), 0.25f);

    for (int id : {981, 982, 983, 984, 985}) {
        r.Set(id, 0.6f);
        EXPECT_TRUE(r.Sent().empty()) << id;
        // -1 says the mapper has no value to offer, so the read on the next line falls back to the
        // stored 0.6.
        EXPECT_EQ(r.mapper->GetValue(id), -1.0f);
        EXPECT_EQ(r.Get(id), 0.6f);
    }
    struct KeyCase {
        // Keys are compared letter for letter, including the double h in PROG1_Hhold. Id 186 has
        // an empty key and name, yet its flag is still 1.
        int id;
        const char* key;
        const char* name;
    } keys[] = {{184, "Volume", "Volume"},       {185, "Balance", "Balance"},     {187, "MasTune", "Master Tune"},
                {188, "MasDTune", "Detune"},     {234, "PROG1_Hhold", "Hold"},    {235, "PROG2_Hold", "Hold"},
                {932, "PlPrio", "PlPrio"},       {933, "UniVPN", "UniVPN"},       {934, "PWheel", "Pitch Wheel"},
                {935, "HoldPedal", "Hold Pedal"}, {966, "Polyphon", "Polyphon"},  {968, "A440on", "A440on"},
                {981, "TOOLTIP_TEXT", "TOOLTIP_TEXT"}, {985, "PresetLoading", "PresetLoading"}, {186, "", ""}};
    for (const KeyCase& k : keys) {
        EXPECT_EQ(r.mapper->GetKey(k.id), k.key);
        EXPECT_EQ(r.mapper->GetName(k.id), k.name);
        EXPECT_EQ(r.mapper->GetFlag(k.id), 1);
    }
}

} // namespace
