// The program stream: save and load round trips, the load's messages, and
// damaged streams, which are refused without changing anything.
#include "kernelprogramtestsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using halcyonx::HalcyonKernelProgram;
using halcyonx::KernelMessage;
using kernelprogramtest::ByteInputStream;
using kernelprogramtest::ByteOutputStream;
using kernelprogramtest::Rig;
using kernelprogramtest::Save;

// A program 1 with some edits away from the defaults.
void Edit(HalcyonKernelProgram& p) {
    // The float setter stores value x 16384: 0.25 becomes 4096, and -0.5 becomes -8192, which is
    // 0xE000 as a 16-bit word. The round trip test looks for these two words after a reload.
    p.SetModuleParameter(1, 5, 7, 0.25f, 0.0f, -1);
    p.SetModuleParameter(1, 24, 200, -0.5f, 0.0f, -1);
    p.SetModuleParameterRaw(1, 2, 16, 3, -1, -1);
    // The two connection edits take the list from its 45 default records to 46, the count that the
    // size and record checks below depend on.
    p.AddConnection(1, 23, 0, 0, 9, 2, 5000, 0x31);
    p.SetConnectionAmount(1, 29, 0, 0, 5, 1, -7000);
}

// Reads word k of a slot's array in the program's mirror. A missing array or a k past its end
// gives 0xDEAD, so the comparison fails instead of reading out of range; k must not be negative.
std::uint16_t ArrayWord(const HalcyonKernelProgram& p, int program, int slot, int k) {
    int n = 0;
    const std::uint16_t* a = p.GetModuleParameters(program, slot, &n);
    return a != nullptr && k < n ? a[k] : 0xDEAD;
}

TEST(KernelProgramStream, SaveLoadSaveGivesIdenticalBytes) {
    Rig a;
    a.Start();
    Edit(*a.program);
    // Runs the messages of the edits and leaves the queue empty before the save.
    a.kernel->Run(a.kernel->Take());
    const std::vector<std::uint8_t> first = Save(*a.program, 1);

    // The layout: every array of slots 0-31 (slot 28 as its list of 46 records).
    std::size_t words = 0;
    for (int slot = 0; slot < 32; ++slot)
        words += slot == 28 ? 3 + 46 * 8 : halcyonx::kModuleSlots[slot].arrayLength;
    // Words are two bytes each. The connection list takes 3 header words and 46 records of 8
    // words, 371 in all.
    EXPECT_EQ(first.size(), 2 * words);

    // Into a fresh engine's program 1, and into the same engine's program 2.
    Rig b;
    b.Start();
    ByteInputStream in(first);
    EXPECT_EQ(b.program->LoadProgram(1, in), 0);
    EXPECT_EQ(Save(*b.program, 1), first);
    EXPECT_EQ(ArrayWord(*b.program, 1, 5, 7), 4096);
    EXPECT_EQ(ArrayWord(*b.program, 1, 24, 200), 0xE000);
    EXPECT_EQ(b.program->GetConnectionAmount(1, 23, 0, 0, 9, 2), 5000);

    // A stream keeps its read position, so the second load needs a new stream over the same bytes.
    ByteInputStream again(first);
    EXPECT_EQ(a.program->LoadProgram(2, again), 0);
    EXPECT_EQ(Save(*a.program, 2), first);

    // The kernel takes every message, and its list matches the mirror's.
    const std::vector<KernelMessage> sent = b.kernel->Take();
    // Run returns the number of messages the kernel refused, so 0 means it took the whole load.
    // The messages must run before the kernel's list is compared.
    EXPECT_EQ(b.kernel->Run(sent), 0);
    const auto& mirror = b.program->Connections(1);
    // The kernel counts these programs from 0: its index 0 holds what the program object calls
    // program 1.
    const auto& kernel = b.kernel->GetProgram(0)->connections;
    // This is an assertion because the loop below indexes 46 records on both sides.
    ASSERT_EQ(kernel.Count(), 46);
    for (int i = 0; i < 46; ++i)
        EXPECT_EQ(mirror.RecordAt(i).descriptor.bits, kernel.RecordAt(i).descriptor.bits);
}

TEST(KernelProgramStream, LoadResetsSendsInStreamOrderAndStarts) {
    Rig a;
    a.Start();
    const std::vector<std::uint8_t> bytes = Save(*a.program, 1);
    // Empties the queue so that the messages taken later come from the load alone.
    a.kernel->Take();
    ByteInputStream in(bytes);
    ASSERT_EQ(a.program->LoadProgram(1, in), 0);
    const std::vector<KernelMessage> sent = a.kernel->Take();
    // Guards front() and back(), and leaves at least two messages between the reset and the start.
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent.front().Opcode(), 32);
    EXPECT_EQ(sent.front().Target(), 1);
    EXPECT_EQ(sent.back().Opcode(), 34);
    EXPECT_EQ(sent.back().Target(), 1);
    // 31 slots of module data and, between slots 27 and 29, 45 connections as chunks of 31 and 14.
    std::vector<int> slots;
    std::vector<KernelMessage> chunks;
    for (std::size_t i = 1; i + 1 < sent.size(); ++i) {
        ASSERT_EQ(sent[i].Opcode(), 22);
        // Word 1 carries two numbers, split into low and high byte for FindModuleSlot. The
        // connection chunks are picked out by the whole word first and entered as slot 28.
        if (sent[i].words[1] == 0x3201) {
            chunks.push_back(sent[i]);
            slots.push_back(28);
        } else {
            slots.push_back(halcyonx::FindModuleSlot(sent[i].words[1] & 0xFF, sent[i].words[1] >> 8,
                                                     sent[i].words[2] & 0xFF));
        }
    }
    ASSERT_EQ(chunks.size(), 2u);
    // The first chunk has 7 words beside its records and the second has 4: 8 x 31 + 7 = 255 words
    // against 8 x 14 + 4 = 116. Word 6 of the first chunk is 251, the words of its 31 records plus
    // 3.
    EXPECT_EQ(chunks[0].wordCount, 8 * 31 + 7);
    EXPECT_EQ(chunks[0].words[3], 0);
    EXPECT_EQ(chunks[0].words[6], 8 * 31 + 3);
    EXPECT_EQ(chunks[1].wordCount, 8 * 14 + 4);
    EXPECT_EQ(chunks[1].words[3], (1 << 8) | 1);
    std::vector<int> expected;
    for (int s = 0; s < 32; ++s)
        expected.push_back(s);
    expected.insert(expected.begin() + 29, 28);   // the list sends two chunks
    // The order counts as well as the content: 33 entries running 0 to 27, then 28 twice, then 29
    // to 31.
    EXPECT_EQ(slots, expected);
    EXPECT_EQ(a.kernel->Run(sent), 0);

    // An empty stream resets and starts only.
    ByteInputStream empty({});
    // A stream that ends before its first header is a valid load, not an error.
    EXPECT_EQ(a.program->LoadProgram(2, empty), 0);
    const std::vector<KernelMessage> two = a.kernel->Take();
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].Opcode(), 32);
    EXPECT_EQ(two[1].Opcode(), 34);
}

TEST(KernelProgramStream, ShortSlot1ArrayTakesTheVoiceControlDefaults) {
    Rig a;
    a.Start();
    // Spoil the mirror's slot-1 words so the defaults must come from the reload.
    for (int k : {8, 29, 38})
        a.program->SetModuleParameterRaw(1, 1, k, 77, -1, -1);
    // Slot 1 with 10 words (words 3-9 given), then an unknown array skipped by its length, then slot 9.
    std::vector<std::uint16_t> w = {0x0200, 0x0200, 10, 8, 0, 0, 0, 111, 222, 333};
    // The length word counts the three header words too, so 5 leaves two data words to skip. A
    // wrong skip would take data for the slot 9 header, and the slot 9 checks below would fail.
    for (std::uint16_t x : {0x0203, 0x6300, 5, 1, 2})
        w.push_back(x);
    for (std::uint16_t x : {0x0200, 0x0900, 12, 8, 0, 0, 0, 1000, 2000, 0, 0, 0})
        w.push_back(x);
    ByteInputStream in(kernelprogramtest::Bytes(w));
    ASSERT_EQ(a.program->LoadProgram(1, in), 0);
    EXPECT_EQ(ArrayWord(*a.program, 1, 1, 7), 111);
    EXPECT_EQ(ArrayWord(*a.program, 1, 1, 8), 222);
    EXPECT_EQ(ArrayWord(*a.program, 1, 1, 9), 333);
    // The stream stops at word 9, so words 29, 30 and 38 must be filled from the defaults. Words
    // 29 and 38 held 77 before the load, which shows that old mirror values are not kept.
    EXPECT_EQ(ArrayWord(*a.program, 1, 1, 29), 4080);
    EXPECT_EQ(ArrayWord(*a.program, 1, 1, 30), 1365);
    EXPECT_EQ(ArrayWord(*a.program, 1, 1, 38), 16384);
    EXPECT_EQ(ArrayWord(*a.program, 1, 9, 7), 1000);
    EXPECT_EQ(ArrayWord(*a.program, 1, 9, 8), 2000);
    EXPECT_EQ(a.kernel->Run(a.kernel->Take()), 0);

    // A longer array than the slot keeps: the surplus is skipped and the next array still read.
    std::vector<std::uint16_t> longer = {0x0200, 0x0900, 14, 8, 0, 0, 0, 3000, 4000, 0, 0, 0, 0xAAAA, 0xBBBB};
    for (std::uint16_t x : {0x0201, 0x0100, 6, 8, 0, 1234})
        longer.push_back(x);
    ByteInputStream in2(kernelprogramtest::Bytes(longer));
    ASSERT_EQ(a.program->LoadProgram(1, in2), 0);
    EXPECT_EQ(ArrayWord(*a.program, 1, 9, 7), 3000);
    // If the two surplus words were left unread, 0xAAAA would be taken as the next header. Slot 20
    // getting its 1234 shows that reading went on at the right word.
    EXPECT_EQ(ArrayWord(*a.program, 1, 20, 5), 1234);
}

// Damaged streams: each is refused with an error, the mirror keeps its words and
// connections, and the kernel is sent nothing.
TEST(KernelProgramStream, DamagedStreamsAreRefusedAndChangeNothing) {
    // Builds a list header and the given number of identical 8-word records. The declared length
    // is passed separately so that it can disagree with the data.
    auto connectionList = [](int records, int declared) {
        std::vector<std::uint16_t> w = {0x0101, 0x3200, static_cast<std::uint16_t>(declared)};
        for (int r = 0; r < records; ++r)
            for (std::uint16_t x : {0x0100, 0x0014, 0x0000, 0x0000, 0x0106, 0x0000, 16384, 0})
                w.push_back(x);
        return w;
    };
    // Puts a good slot 9 array before the damage. A loader that stored arrays as it read them
    // would already have written the 999s when it met the bad part.
    auto slot9 = [](std::vector<std::uint16_t> tail) {
        std::vector<std::uint16_t> w = {0x0200, 0x0900, 12, 8, 0, 0, 0, 999, 999, 0, 0, 0};
        w.insert(w.end(), tail.begin(), tail.end());
        return w;
    };
    struct Case {
        std::string what;
        std::vector<std::uint16_t> words;
        std::size_t cutBytes;   // bytes removed from the end
    };
    // The length cases: 2 and 1 are less than the 3 header words, 0x8000 is -32768 when signed,
    // and 2 x 8 + 3 + 5 = 24 leaves 21 words after the header, not a multiple of 8. The 97 records
    // are refused although length and data agree. Cutting 6 bytes takes 3 words off the last
    // record.
    const std::vector<Case> cases = {
        {"header shorter than itself (unknown slot)", slot9({0x0203, 0x6300, 2}), 0},
        {"header shorter than itself (known slot)", slot9({0x0200, 0x0900, 1}), 0},
        {"negative length", slot9({0x0200, 0x0900, 0x8000}), 0},
        {"97 connection records", slot9(connectionList(97, 97 * 8 + 3)), 0},
        {"list length not a whole record", slot9(connectionList(2, 2 * 8 + 3 + 5)), 0},
        {"list cut inside a record", slot9(connectionList(3, 3 * 8 + 3)), 6},
        {"array cut short", slot9({0x0200, 0x0200, 20, 8, 0, 0, 0, 5}), 0},
        {"unknown array longer than the stream", slot9({0x0203, 0x6300, 100, 1, 2}), 0},
        {"header cut short", slot9({0x0200}), 0},
        {"odd trailing byte", slot9({}), 0},
    };
    for (const Case& c : cases) {
        Rig a;
        a.Start();
        // The edits make the program differ from its defaults, so a refused load that fell back to
        // the defaults would also show.
        Edit(*a.program);
        a.kernel->Run(a.kernel->Take());
        const std::vector<std::uint8_t> before1 = Save(*a.program, 1);
        const std::vector<std::uint8_t> before2 = Save(*a.program, 2);
        std::vector<std::uint8_t> bytes = kernelprogramtest::Bytes(c.words);
        bytes.resize(bytes.size() - c.cutBytes);
        // An odd byte can't be written as a 16-bit word, so this case adds it after the
        // conversion.
        if (c.what == "odd trailing byte")
            bytes.push_back(0x42);
        ByteInputStream in(bytes);
        EXPECT_NE(a.program->LoadProgram(1, in), 0) << c.what;
        // Not even the reset message that starts a good load may be posted, so the whole stream
        // has to be checked before anything is sent.
        EXPECT_TRUE(a.kernel->Take().empty()) << c.what;
        EXPECT_EQ(Save(*a.program, 1), before1) << c.what;
        EXPECT_EQ(Save(*a.program, 2), before2) << c.what;
        EXPECT_EQ(a.program->Connections(1).Count(), 46) << c.what;
    }
}

TEST(KernelProgramStream, SaveReportsAFailedRecordWrite) {
    Rig a;
    a.Start();
    ByteOutputStream out;
    // The flag makes WriteBytes fail; WriteU16 has no failure result and still stores its words.
    out.failWrites = true;
    EXPECT_EQ(a.program->SaveProgram(1, out), -1);
    EXPECT_EQ(a.program->SaveProgram(0, out), -1);
}

TEST(KernelProgramStream, GlobalModulesRoundTrip) {
    Rig a;
    a.Start();
    a.program->SetFxType(0, 3);
    a.program->SetModuleParameterRaw(0, 40, 13, 5000, -1, -1);
    ByteOutputStream out;
    a.program->WriteGlobalModules(out);
    // The arrays have 47, 29, three times 40, and 15 words, 211 in all or 422 bytes. The header
    // checks below use the same lengths as offsets: 0, 47 and 76.
    EXPECT_EQ(out.bytes.size(), 2u * (47 + 29 + 40 * 3 + 15));
    const std::vector<std::uint16_t> w = kernelprogramtest::Words(out.bytes);
    EXPECT_EQ(w[0], 0x01FF);
    EXPECT_EQ(w[47], 0x01FF);
    EXPECT_EQ(w[47 + 29], 0x0102);

    Rig b;
    b.Start();
    ByteInputStream in(out.bytes);
    ASSERT_EQ(b.program->LoadProgram(0, in), 0);
    // Word 7 of slot 35 holds the type 3 given to SetFxType.
    EXPECT_EQ(ArrayWord(*b.program, 0, 35, 7), 3);
    EXPECT_EQ(ArrayWord(*b.program, 0, 35, 11), (29 << 8));
    EXPECT_EQ(ArrayWord(*b.program, 0, 40, 13), 5000);
    const std::vector<KernelMessage> sent = b.kernel->Take();
    EXPECT_EQ(b.kernel->Run(sent), 0);
    // The kernel holds the raw word divided by 16384, about 0.305 here. Dividing by a power of two
    // is exact in float, so plain equality works. The messages must have run first.
    EXPECT_EQ(b.kernel->PlayMode().rateControl, 5000.0f / 16384.0f);
    ByteOutputStream again;
    b.program->WriteGlobalModules(again);
    EXPECT_EQ(again.bytes, out.bytes);
}

} // namespace
