// The kernel program: defaults, the messages of every edit, the connection mirror,
// play mode, hold and split notification.
#include "defaultpatch.h"
#include "kernelprogramtestsupport.h"

#include "engine/src/kernel/moduleslots.h"
#include "engine/src/kernel/moduletypes.h"
#include "engine/src/modules/fxunit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using halcyonx::HalcyonKernelProgram;
using halcyonx::KernelMessage;
using kernelprogramtest::Rig;

// Copies exactly wordCount words, so comparing two results checks the message lengths as well as
// their contents.
std::vector<std::uint16_t> WordsOf(const KernelMessage& m) {
    return std::vector<std::uint16_t>(m.words, m.words + m.wordCount);
}

// Copies a slot's parameter array at its current length. A slot without an array gives an empty
// vector, which lets tests check for absence with empty(). Program 0 stands for the global arrays,
// 1 to 4 for the programs.
std::vector<std::uint16_t> ArrayOf(const HalcyonKernelProgram& p, int program, int slot) {
    int n = 0;
    const std::uint16_t* a = p.GetModuleParameters(program, slot, &n);
    return a != nullptr ? std::vector<std::uint16_t>(a, a + n) : std::vector<std::uint16_t>{};
}

// Compares two connection lists record by record, in order, since edit messages address records by
// index. The count is asserted first so that RecordAt stays in range; a mismatch there ends this
// helper but not the calling test.
void ExpectSameLists(const halcyonx::ConnectionManager& mirror, const halcyonx::ConnectionManager& kernel) {
    ASSERT_EQ(mirror.Count(), kernel.Count());
    for (int i = 0; i < mirror.Count(); ++i) {
        EXPECT_EQ(mirror.RecordAt(i).descriptor.bits, kernel.RecordAt(i).descriptor.bits) << "record " << i;
        EXPECT_EQ(mirror.RecordAt(i).amount, kernel.RecordAt(i).amount) << "record " << i;
        EXPECT_EQ(mirror.RecordAt(i).shape, kernel.RecordAt(i).shape) << "record " << i;
    }
}

// Stands in for the host and records what it is told: the latest colour of each key, the number of
// colour calls, and every split report in order. Keys must be below 128, the size of the colour
// table.
struct RecordingNotifier : Velmora::Processor::NKSHostNotifier {
    bool NotifyKeyColor(std::uint8_t key, std::uint8_t colour) override {
        colours[key] = colour;
        ++colourCalls;
        return true;
    }
    bool NotifyKeyState(std::uint8_t, std::uint8_t) override { return true; }
    bool NotifySplitMode(std::uint8_t on) override {
        split.push_back(on);
        return true;
    }
    bool SendVendorMessage(std::uint32_t, const void*, std::int32_t) override { return true; }
    std::uint8_t colours[128] = {};
    int colourCalls = 0;
    std::vector<int> split;
};

TEST(KernelProgramDefaults, PartArraysHoldTheProgramDefaults) {
    Rig r;
    r.program->Initialise();
    for (int program = 1; program <= 2; ++program)
        for (int slot = 0; slot < 32; ++slot) {
            if (slot == 28)
                continue;
            const std::vector<std::uint16_t> a = ArrayOf(*r.program, program, slot);
            // The expected words come from the test support code, so the program's arrays are
            // compared with a separately built list.
            const std::vector<int> expected = moduletest::DefaultSlotWords(slot, 8);
            ASSERT_EQ(a.size(), expected.size()) << "slot " << slot;
            const halcyonx::SlotInfo& s = halcyonx::kModuleSlots[slot];
            // Each array opens with a head: word 0 holds 0x200 plus the group, word 1 the type in
            // its high byte and the instance in its low byte, and word 2 the array's own length in
            // words.
            EXPECT_EQ(a[0], 0x200 + s.group) << "slot " << slot;
            EXPECT_EQ(a[1], (s.type << 8) | s.instance) << "slot " << slot;
            EXPECT_EQ(a[2], a.size()) << "slot " << slot;
            if (slot >= 10 && slot <= 19)
                continue;   // the insert effects: below
            for (std::size_t k = 3; k < a.size(); ++k)
                EXPECT_EQ(a[k], static_cast<std::uint16_t>(expected[k])) << "program " << program << " slot " << slot
                                                                         << " word " << k;
        }
    // Insert effects of both lines.
    EXPECT_EQ(ArrayOf(*r.program, 1, 11)[15], 8192);
    // These spot checks stand in for the word-by-word comparison that slots 10 to 19 skipped
    // above.
    EXPECT_EQ(ArrayOf(*r.program, 1, 11)[16], 12288);
    EXPECT_EQ(ArrayOf(*r.program, 2, 12)[11], 2);
    EXPECT_EQ(ArrayOf(*r.program, 1, 15)[17], 12288);
    EXPECT_EQ(ArrayOf(*r.program, 1, 16)[12], 7864);
    EXPECT_EQ(ArrayOf(*r.program, 1, 17)[22], 0);
    EXPECT_EQ(ArrayOf(*r.program, 2, 19)[7], 3);
    EXPECT_EQ(ArrayOf(*r.program, 2, 19)[12], 0);
    EXPECT_EQ(ArrayOf(*r.program, 2, 19)[14], 2);
    // Programs 3 and 4 keep the type defaults.
    const std::vector<std::uint16_t> osc = ArrayOf(*r.program, 3, 2);
    EXPECT_EQ(osc[3], 8);
    EXPECT_EQ(osc[8], 8000);
    EXPECT_EQ(osc[13], 1);
    EXPECT_EQ(osc[15], 3);
    EXPECT_EQ(ArrayOf(*r.program, 4, 24)[151], 24);
    // Global arrays.
    const std::vector<std::uint16_t> table = ArrayOf(*r.program, 0, 33);
    ASSERT_EQ(table.size(), 47u);
    EXPECT_EQ(table[0], 0x01FF);
    EXPECT_EQ(table[7], 1);
    EXPECT_EQ(table[11], 12288);
    EXPECT_EQ(table[27], 0);
    EXPECT_EQ(table[30], 32);
    EXPECT_EQ(table[36], 127);
    EXPECT_EQ(ArrayOf(*r.program, 0, 34)[28], 8192);
    EXPECT_EQ(ArrayOf(*r.program, 0, 37)[11], 0x1602);
    EXPECT_EQ(ArrayOf(*r.program, 0, 40)[13], 11468);
    // Four ways to have no array: a global slot without one, the program slot 28, a program slot
    // asked of the globals, and a program number past 4.
    EXPECT_TRUE(ArrayOf(*r.program, 0, 38).empty());
    EXPECT_TRUE(ArrayOf(*r.program, 1, 28).empty());
    EXPECT_TRUE(ArrayOf(*r.program, 0, 5).empty());
    EXPECT_TRUE(ArrayOf(*r.program, 5, 5).empty());
}

// Programs 3 and 4 hold their modules' type defaults only: every word a type gives a
// default lies in each array of that type (past the head, whose word 3 is the program's) and
// holds its value there, and every other word past the head is 0.
TEST(KernelProgramDefaults, TypeOnlyProgramsHoldTheirTypesDefaults) {
    Rig r;
    r.program->Initialise();
    for (int program = 3; program <= 4; ++program)
        for (int slot = 0; slot < halcyonx::kNumProgramSlots; ++slot) {
            const std::vector<std::uint16_t> a = ArrayOf(*r.program, program, slot);
            if (a.empty())
                continue;
            const int type = halcyonx::kModuleSlots[slot].type;
            // Starting from zeros means that a nonzero word fails the comparison unless the type
            // declares a default for it. A type without registered operations must therefore have
            // zeros from word 4 on.
            std::vector<std::uint16_t> expected(a.size(), 0);
            if (const halcyonx::ModuleTypeOps* ops = halcyonx::FindModuleType(type))
                for (const halcyonx::ParameterDefault& d : ops->defaults) {
                    // Words 0 to 3 belong to the head, so a default aimed at them would overwrite
                    // it. The upper bound is asserted next, before the value is used as an index
                    // into the expected array.
                    ASSERT_GE(d.parameter, 4) << "type " << type;
                    ASSERT_LT(d.parameter, static_cast<int>(a.size())) << "type " << type << " in slot " << slot;
                    expected[d.parameter] = d.value;
                }
            for (std::size_t k = 4; k < a.size(); ++k)
                EXPECT_EQ(a[k], expected[k]) << "program " << program << " slot " << slot << " word " << k;
        }
}

TEST(KernelProgramDefaults, InitialiseSendsBothProgramsThenTheMultiAndStarts) {
    Rig r;
    r.program->Initialise();
    const std::vector<KernelMessage> sent = r.kernel->Take();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(WordsOf(sent.front()), WordsOf(KernelMessage::Make(32, 1)));

    // The connection chunks of each program are the sorted default list.
    for (int program = 1; program <= 2; ++program) {
        // The list is too long for one message, so it travels in chunks; both their number and
        // their order must match.
        const auto expected = moduletest::ConnectionListMessages(program, moduletest::DefaultConnections());
        std::vector<KernelMessage> chunks;
        for (const KernelMessage& m : sent)
            if (m.Opcode() == 22 && m.Target() == program && m.words[1] == 0x3201)
                chunks.push_back(m);
        ASSERT_EQ(chunks.size(), expected.size());
        for (std::size_t c = 0; c < chunks.size(); ++c)
            EXPECT_EQ(WordsOf(chunks[c]), WordsOf(expected[c])) << "program " << program << " chunk " << c;
    }

    // Order: slot 27 of program 2 before the part table; the tail starts and switches.
    auto indexOf = [&](auto pred) {
        // Gives the position of the first message that satisfies the predicate, or -1 when there
        // is none.
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (pred(sent[i]))
                return static_cast<int>(i);
        return -1;
    };
    const int slot27 = indexOf([](const KernelMessage& m) { return m.Opcode() == 22 && m.Target() == 2 && m.words[1] == ((45 << 8) | 1); });
    const int table = indexOf([](const KernelMessage& m) { return m.Opcode() == 22 && m.Target() == 0 && (m.words[1] >> 8) == 46; });
    const int master = indexOf([](const KernelMessage& m) { return m.Opcode() == 22 && m.Target() == 0 && (m.words[1] >> 8) == 48; });
    ASSERT_GE(slot27, 0);
    // This also proves that the part table was sent: a missing one would be -1 and could not
    // exceed the position of slot 27. The next check does the same for type 48.
    EXPECT_GT(table, slot27);
    EXPECT_GT(master, table);
    // Keeps n - 4 from wrapping around, since the size is unsigned.
    ASSERT_GE(sent.size(), 4u);
    const std::size_t n = sent.size();
    EXPECT_EQ(WordsOf(sent[n - 4]), WordsOf(KernelMessage::Make(34, 1)));
    EXPECT_EQ(WordsOf(sent[n - 3]), WordsOf(KernelMessage::Make(34, 2)));
    EXPECT_EQ(WordsOf(sent[n - 2]), WordsOf(KernelMessage::Make(21, 1)));
    EXPECT_EQ(WordsOf(sent[n - 1]), WordsOf(KernelMessage::Make(20, 2)));

    // Every message runs, and the kernel's lists then agree with the mirror's.
    EXPECT_EQ(r.kernel->Run(sent), 0);
    // Programs count from 1 on this side and in message targets, while the kernel's GetProgram
    // counts from 0.
    for (int program = 1; program <= 2; ++program) {
        EXPECT_EQ(r.program->Connections(program).Count(), 45);
        ExpectSameLists(r.program->Connections(program), r.kernel->GetProgram(program - 1)->connections);
    }
    EXPECT_TRUE(r.kernel->GetProgram(0)->built);
    EXPECT_TRUE(r.kernel->GetProgram(0)->enabled);
    EXPECT_FALSE(r.kernel->GetProgram(1)->enabled);
}

TEST(KernelProgramParameters, StoresFixedPointWordsAndPostsOpcode12) {
    Rig r;
    r.program->Initialise();
    // Take empties the queue, so the messages of the initial setup do not mix with those of the
    // edits below.
    r.kernel->Take();
    struct Case {
        float value;
        std::uint16_t word;
    };
    // Values are scaled by 16384 and cut toward zero: 0.99999 gives 16383.8 and is stored as
    // 16383, and -0.00001 becomes 0, not -1. Results outside 16 bits are clamped, so 2.5, which
    // would be 40960, ends at 32767 and -3.0 at 0x8000.
    for (const Case& c : {Case{0.5f, 8192}, Case{-1.0f, 0xC000}, Case{0.99999f, 16383}, Case{-0.00001f, 0},
                          Case{2.5f, 32767}, Case{-3.0f, 0x8000}}) {
        r.program->SetModuleParameter(1, 5, 7, c.value, 0.0f, 0x12345);
        EXPECT_EQ(ArrayOf(*r.program, 1, 5)[7], c.word) << c.value;
        const std::vector<KernelMessage> sent = r.kernel->Take();
        ASSERT_EQ(sent.size(), 1u);
        // The message names the program, the module type (4), the parameter (7) with the instance
        // (1), then the value. The last argument, 0x12345, is split into two words with the low
        // half first: 0x2345, then 0x0001.
        EXPECT_EQ(WordsOf(sent[0]), (std::vector<std::uint16_t>{(1 << 8) | 12, (4 << 8) | 0, (7 << 8) | 1, c.word,
                                                                 0x2345, 0x0001}));
    }
    // Raw write with an index override: the override is stored, the message names the parameter.
    r.program->SetModuleParameterRaw(0, 40, 10, 3, 12, -1);
    // Word 12 takes the value and word 10 stays 0, while the message still carries parameter 10.
    // The final argument of -1 fills both of its words with 0xFFFF.
    EXPECT_EQ(ArrayOf(*r.program, 0, 40)[12], 3);
    EXPECT_EQ(ArrayOf(*r.program, 0, 40)[10], 0);
    const std::vector<KernelMessage> sent = r.kernel->Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(WordsOf(sent[0]), (std::vector<std::uint16_t>{12, (61 << 8) | 2, 10 << 8, 3, 0xFFFF, 0xFFFF}));
    // No array, no message.
    r.program->SetModuleParameter(1, 28, 3, 0.5f, 0.0f, -1);
    r.program->SetModuleParameter(0, 3, 3, 0.5f, 0.0f, -1);
    EXPECT_TRUE(r.kernel->Take().empty());
}

TEST(KernelProgramParameters, SequencerModuleDataCarriesTheShortenedLength) {
    Rig r;
    r.Start();
    r.program->SendModuleData(1, 24);
    const std::vector<KernelMessage> sent = r.kernel->Take();
    ASSERT_EQ(sent.size(), 1u);
    // The length is split over two header words: 421 is 1 * 256 + 165, so 165 sits in the high
    // byte of word 2 and 1 in word 3. The array follows from word 4, which is why its word 151 is
    // read at 4 + 151.
    EXPECT_EQ(sent[0].wordCount, 421);
    EXPECT_EQ(sent[0].words[2] >> 8, 165);
    EXPECT_EQ(sent[0].words[3], 1);
    EXPECT_EQ(sent[0].words[4 + 151], 24);
    EXPECT_EQ(r.kernel->Run(sent), 0);
    r.program->SendModuleData(1, 28);
    EXPECT_TRUE(r.kernel->Take().empty());
}

TEST(KernelProgramConnections, EditsPostTheirIndexAndKeepTheKernelsList) {
    Rig r;
    r.Start();
    using halcyonx::HalcyonKernelProgram;
    // A reference, not a copy, so the later comparisons see the kernel's list after each batch of
    // messages has run.
    auto& kernelList = r.kernel->GetProgram(0)->connections;

    // Already present: its index, nothing posted.
    const int existing = r.program->FindConnection(1, 0, 0, 0, 1, 0);
    ASSERT_GE(existing, 0);
    // Adding a connection that exists leaves its amount to SetConnectionAmount; the caller simply
    // gets the index back.
    EXPECT_EQ(r.program->AddConnection(1, 0, 0, 0, 1, 0, 100, 0), existing);
    EXPECT_TRUE(r.kernel->Take().empty());

    // A connection that sorts to the front goes out with index 0.
    EXPECT_EQ(r.program->AddConnection(1, 26, 0, 0, 1, 0, 4096, 0x31), 0);
    std::vector<KernelMessage> sent = r.kernel->Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Opcode(), 15);
    EXPECT_EQ(sent[0].wordCount, 10);
    EXPECT_EQ(sent[0].words[1], 0);
    // The mirror has already changed at this point. The kernel catches up when the message runs,
    // so the lists are compared after that.
    EXPECT_EQ(r.kernel->Run(sent), 0);
    ExpectSameLists(r.program->Connections(1), kernelList);

    // Amount: found entries post opcode 13, absent ones nothing.
    const int vcf = r.program->SetConnectionAmount(1, 29, 0, 0, 5, 1, 8000);
    ASSERT_GE(vcf, 0);
    EXPECT_EQ(r.program->GetConnectionAmount(1, 29, 0, 0, 5, 1), 8000);
    sent = r.kernel->Take();
    ASSERT_EQ(sent.size(), 1u);
    // The record index travels in the high byte of word 1, and the message contains no descriptor.
    // Both lists must therefore be in the same order, or the amount would land on another
    // connection.
    EXPECT_EQ(WordsOf(sent[0]), (std::vector<std::uint16_t>{(1 << 8) | 13, static_cast<std::uint16_t>(vcf << 8), 8000}));
    // This call differs from the one above in a single selector, and that is enough for no match.
    // The amount of an absent connection reads as 0, so the getter cannot tell it from a
    // connection whose amount is 0.
    EXPECT_EQ(r.program->SetConnectionAmount(1, 29, 0, 1, 5, 1, 8000), -1);
    EXPECT_EQ(r.program->GetConnectionAmount(1, 29, 0, 1, 5, 1), 0);
    EXPECT_TRUE(r.kernel->Take().empty());
    EXPECT_EQ(r.kernel->Run(sent), 0);

    // Modify: the entry into that destination from the old source gets the new one.
    const int modified = r.program->ModifyConnection(1, 30, 0, 25, 1, 0, 2, 0, 1234, 0x72);
    ASSERT_GE(modified, 0);
    // The returned index is where the record sits after the change, now with source 25 in place of
    // 30.
    EXPECT_EQ(r.program->Connections(1).RecordAt(modified).descriptor.SourceSlot(), 25);
    sent = r.kernel->Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Opcode(), 17);
    EXPECT_EQ(sent[0].words[1], modified << 8);
    EXPECT_EQ(r.kernel->Run(sent), 0);

    // Remove: opcode 16 with the index; a second removal finds nothing.
    const int removed = r.program->RemoveConnection(1, 26, 0, 0, 1, 0);
    EXPECT_EQ(removed, 0);
    sent = r.kernel->Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(WordsOf(sent[0]), (std::vector<std::uint16_t>{(1 << 8) | 16, 0}));
    EXPECT_EQ(r.program->RemoveConnection(1, 26, 0, 0, 1, 0), -1);
    EXPECT_TRUE(r.kernel->Take().empty());
    EXPECT_EQ(r.kernel->Run(sent), 0);
    ExpectSameLists(r.program->Connections(1), kernelList);

    // Fill the list: the 97th connection is refused and posts nothing.
    int added = r.program->Connections(1).Count();
    // Each value of in gives a different combination: in % 4 runs fastest, (in / 4) % 16 next, and
    // in / 64 moves on after 64 steps. The assert on 400 stops the loop if additions keep being
    // refused before the list is full.
    for (int in = 0; added < 96; ++in) {
        ASSERT_LT(in, 400);
        if (r.program->AddConnection(1, 26, in % 4, in / 64, 9, (in / 4) % 16, 100, 0) >= 0)
            ++added;
    }
    r.kernel->Run(r.kernel->Take());
    // The loop counted successful returns; this confirms that the list itself grew to 96 records.
    EXPECT_EQ(r.program->Connections(1).Count(), 96);
    EXPECT_EQ(r.program->AddConnection(1, 20, 0, 3, 23, 7, 100, 0), -1);
    EXPECT_TRUE(r.kernel->Take().empty());
    ExpectSameLists(r.program->Connections(1), kernelList);
}

TEST(KernelProgramPlayMode, PartModesWriteTheAssignWords) {
    struct Case {
        int mode;
        std::uint16_t word3, word15, word17;
    };
    Rig r;
    r.Start();
    r.program->partVoices = 12;
    r.program->monoPriority = 1;
    r.program->unisonVoices = 3;
    // Word 3 is the allocation mode, word 15 the voices per note and word 17 the voice count. Part
    // mode 2 takes 3 voices per note from unisonVoices, part mode 1 cuts the count to a single
    // voice, and the others use 1 voice per note out of partVoices, 12.
    for (const Case& c : {Case{0, 0, 1, 12}, Case{1, 5, 1, 1}, Case{2, 1, 3, 12}, Case{3, 0, 1, 12},
                          Case{4, 1, 1, 12}}) {
        r.program->ApplyPartMode(1, c.mode);
        const std::vector<std::uint16_t> a = ArrayOf(*r.program, 2, 27);
        EXPECT_EQ(a[3], c.word3) << "mode " << c.mode;
        EXPECT_EQ(a[15], c.word15) << "mode " << c.mode;
        EXPECT_EQ(a[17], c.word17) << "mode " << c.mode;
        const std::vector<KernelMessage> sent = r.kernel->Take();
        ASSERT_EQ(sent.size(), 2u);
        // Status 0xB1 with controller 123 is the MIDI all notes off on the second channel. It goes
        // out ahead of the new assign array, so the part is silenced before its allocation
        // changes.
        EXPECT_EQ(WordsOf(sent[0]), (std::vector<std::uint16_t>{((0xB1) << 8) | 18, 123}));
        EXPECT_EQ(sent[1].Opcode(), 22);
        EXPECT_EQ(sent[1].Target(), 2);
        EXPECT_EQ(r.kernel->Run(sent), 0);
    }
    // An unknown mode changes no word but still silences and resends.
    const std::vector<std::uint16_t> before = ArrayOf(*r.program, 2, 27);
    // The stored array has to stay exactly as it was, yet the two messages are sent as for a known
    // mode.
    r.program->ApplyPartMode(1, 7);
    EXPECT_EQ(ArrayOf(*r.program, 2, 27), before);
    EXPECT_EQ(r.kernel->Take().size(), 2u);
}

TEST(KernelProgramPlayMode, ArpeggiatorSwitchesFollowMultiMode) {
    struct Case {
        int multiMode, arpMode;
        std::uint16_t part0, part1, pattern;
    };
    // Multi mode 0 lets the arpeggiator play part 0, mode 1 both parts and mode 2 part 1. The
    // pattern word is arpMode - 1, so arpMode 3 gives 2; arpMode 0 turns both switches off and
    // leaves the pattern at 0.
    for (const Case& c : {Case{0, 3, 1, 0, 2}, Case{1, 2, 1, 1, 1}, Case{2, 1, 0, 1, 0}, Case{1, 0, 0, 0, 0}}) {
        Rig r;
        r.Start();
        r.program->multiMode = c.multiMode;
        r.program->arpMode = c.arpMode;
        r.program->ApplyPlayMode();
        const std::vector<std::uint16_t> play = ArrayOf(*r.program, 0, 40);
        EXPECT_EQ(play[7], c.part0) << c.multiMode << "/" << c.arpMode;
        EXPECT_EQ(play[8], c.part1) << c.multiMode << "/" << c.arpMode;
        EXPECT_EQ(play[10], c.pattern) << c.multiMode << "/" << c.arpMode;
        // A part the arpeggiator plays gets mode 0; the other keeps poly mode 3 (also assign 0).
        EXPECT_EQ(ArrayOf(*r.program, 1, 27)[17], 32);
        EXPECT_EQ(r.kernel->Run(r.kernel->Take()), 0);
        // The same switches are read back from the kernel to show that the message carried them,
        // not just that the local array was written.
        EXPECT_EQ(r.kernel->PlayMode().partSwitch[0], c.part0);
        EXPECT_EQ(r.kernel->PlayMode().partSwitch[1], c.part1);
    }
}

TEST(KernelProgramPlayMode, SplitNotificationFollowsTheMultiMode) {
    struct Case {
        int multiMode, arpMode, expected;
    };
    // Multi mode 2 alone reports a split; the arpeggiator modes in the table vary to show that
    // they have no influence on it.
    for (const Case& c : {Case{2, 0, 1}, Case{2, 3, 1}, Case{0, 2, 0}, Case{1, 4, 0}, Case{0, 0, 0}}) {
        Rig r;
        RecordingNotifier notifier;
        r.program->SetListener(&notifier);
        r.Start();
        r.program->multiMode = c.multiMode;
        r.program->arpMode = c.arpMode;
        r.program->ApplyPlayMode();
        // The listener is attached before Start, so a single entry means that Start and
        // ApplyPlayMode together report once.
        ASSERT_EQ(notifier.split.size(), 1u);
        EXPECT_EQ(notifier.split[0], c.expected) << "multi " << c.multiMode << " arp " << c.arpMode;
    }
}

TEST(KernelProgramPlayMode, KeyColoursShowTheSplit) {
    Rig r;
    RecordingNotifier notifier;
    r.program->SetListener(&notifier);
    r.program->multiMode = 2;
    r.program->splitKey = 60;
    r.program->UpdateKeyColors();
    EXPECT_EQ(notifier.colourCalls, 128);
    EXPECT_EQ(notifier.colours[0], 1);
    // Keys 59 and 60 test the boundary: the split key itself already belongs to the upper zone.
    EXPECT_EQ(notifier.colours[59], 1);
    EXPECT_EQ(notifier.colours[60], 6);
    EXPECT_EQ(notifier.colours[127], 6);
    r.program->multiMode = 1;
    // Without a split, the keys on both sides of the old boundary get the same colour, so nothing
    // of the earlier zones may remain.
    r.program->UpdateKeyColors();
    for (int k : {0, 59, 60, 127})
        EXPECT_EQ(notifier.colours[k], 16);
}

// Hold reaches the kernel only as a message, and releasing it replays the queued notes there.
TEST(KernelProgramHold, HoldTravelsAsMessageAndReleasesOnTheKernelSide) {
    Rig r;
    r.Start();
    halcyonx::Program& prog = *r.kernel->GetProgram(0);
    r.kernel->HandleNoteMessage(0x90, 64, 100);
    ASSERT_TRUE(prog.heldNotes.Contains(64));

    r.program->SetHold(0, true);
    EXPECT_TRUE(r.program->Hold(0));
    // SetHold changes this side's flag at once, but the kernel's mode stays 0 until the posted
    // message has run.
    EXPECT_EQ(r.kernel->HoldMode(0), 0);   // nothing written from this thread
    std::vector<KernelMessage> sent = r.kernel->Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(WordsOf(sent[0]), (std::vector<std::uint16_t>{halcyonx::kOpHoldMode, 1}));
    EXPECT_EQ(r.kernel->Run(sent), 0);
    EXPECT_EQ(r.kernel->HoldMode(0), 1);

    // With hold on, the note off is queued in the kernel and key 64 remains held.
    r.kernel->HandleNoteMessage(0x80, 64, 0);
    EXPECT_TRUE(prog.heldNotes.Contains(64));
    EXPECT_EQ(r.kernel->HoldQueued(0), 1);

    r.program->SetHold(0, false);
    EXPECT_EQ(r.kernel->HoldQueued(0), 1);   // the ring is the kernel's own
    sent = r.kernel->Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(WordsOf(sent[0]), (std::vector<std::uint16_t>{halcyonx::kOpHoldMode, 0}));
    // Running the message with mode 0 is what empties the queue and lets key 64 go; posting it had
    // no effect on the notes.
    EXPECT_EQ(r.kernel->Run(sent), 0);
    EXPECT_EQ(r.kernel->HoldMode(0), 0);
    EXPECT_EQ(r.kernel->HoldQueued(0), 0);
    EXPECT_FALSE(prog.heldNotes.Contains(64));

    // Poly mode 4 (and 0) hold with mode 2; part 1 goes to its own part.
    r.program->polyMode = 4;
    r.program->SetHold(1, true);
    sent = r.kernel->Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(WordsOf(sent[0]), (std::vector<std::uint16_t>{(1 << 8) | halcyonx::kOpHoldMode, 2}));
    // A part outside the range is ignored without posting a message.
    r.program->SetHold(2, true);   // parts 0 and 1 only
    EXPECT_TRUE(r.kernel->Take().empty());
}

TEST(KernelProgramHold, PlayModeRenewsHoldThroughMessages) {
    Rig r;
    r.Start();
    r.program->SetHold(0, true);
    // The first hold message is thrown away without being run, so the kernel is still at mode 0
    // and the checks below depend on the renewal alone.
    r.kernel->Take();
    r.program->polyMode = 0;
    r.program->ApplyPlayMode();
    EXPECT_EQ(r.kernel->HoldMode(0), 0);
    const std::vector<KernelMessage> sent = r.kernel->Take();
    int holdMessages = 0;
    for (const KernelMessage& m : sent)
        if (m.Opcode() == halcyonx::kOpHoldMode) {
            ++holdMessages;
            EXPECT_EQ(m.Target(), 0);
            EXPECT_EQ(m.words[1], 2);
        }
    // One message and not two: part 1 is not on hold, so nothing is sent for it.
    EXPECT_EQ(holdMessages, 1);
    EXPECT_EQ(r.kernel->Run(sent), 0);
    EXPECT_EQ(r.kernel->HoldMode(0), 2);
    EXPECT_EQ(r.kernel->HoldMode(1), 0);
}

TEST(KernelProgramFx, FxTypeRebuildsTheUnitArray) {
    struct Case {
        int type, innerType, innerLength, word, value;
    };
    // The word and value columns are a spot check per type. For type 0 the inner array has 7 words
    // from word 10, so word 17 is the first one past it and must be 0.
    for (const Case& c : {Case{0, 22, 7, 17, 0}, Case{1, 24, 20, 22, 13107}, Case{2, 28, 21, 24, 14745},
                          Case{3, 29, 17, 24, 1}, Case{4, 40, 30, 38, 12288}}) {
        Rig r;
        r.Start();
        r.program->SetFxType(1, c.type);
        // The array nests one module in another. The outer head starts at word 0 with a fixed
        // length of 40, and the inner head at word 10 with its own type and length. Type 4 fills
        // the space exactly: 10 + 30 = 40.
        const std::vector<std::uint16_t> u = ArrayOf(*r.program, 0, 36);
        EXPECT_EQ(u[0], 0x0102);
        EXPECT_EQ(u[1], 0x3101);
        EXPECT_EQ(u[2], 40);
        EXPECT_EQ(u[7], c.type);
        EXPECT_EQ(u[8], 1);
        EXPECT_EQ(u[10], 0x0103);
        EXPECT_EQ(u[11], (c.innerType << 8) + 1);
        EXPECT_EQ(u[12], c.innerLength);
        EXPECT_EQ(u[13], 0xFFFF);
        EXPECT_EQ(u[c.word], c.value) << "type " << c.type;
        const std::vector<KernelMessage> sent = r.kernel->Take();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].Opcode(), 22);
        EXPECT_EQ(sent[0].Target(), 0);
        EXPECT_EQ(sent[0].words[1], (49 << 8) | 2);
        // The high byte is the message length, 4 header words plus the 40 words of the array, and
        // the low byte is the instance.
        EXPECT_EQ(sent[0].words[2], ((44 << 8) | 1));
        EXPECT_EQ(r.kernel->Run(sent), 0);
        // Reading the kernel's block shows that the nested type arrived at the place where the
        // effect's parameter layout expects it.
        EXPECT_EQ(r.kernel->GlobalBlock(36).As<halcyonx::FxUnitParameters>().innerType, c.innerType);
    }
    Rig r;
    // Unit 3 and type 5 are both refused, and a refused call posts nothing.
    r.program->SetFxType(3, 1);
    r.program->SetFxType(0, 5);
    EXPECT_TRUE(r.kernel->Take().empty());
}

} // namespace
