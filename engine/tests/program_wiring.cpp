// Building programs and voices, and connections edited while voices sound.
#include "programbuilders.h"

using namespace halxtest4;

namespace {

// Oscillator -> mixer -> high-pass -> low-pass -> voice output, with envelope, voice
// control, noise and an LFO chain of the program.
std::vector<Conn> Patch() {
    // Each entry is source slot, output, destination slot, input, so {29, 0, 5, 1} feeds output 0
    // of slot 29 into input 1 of slot 5. The tests rely on the fan-out here: slots 4 and 29 have
    // one outgoing connection, slots 20 and 26 have two. Changing an entry changes the counts they
    // expect.
    return {{0, 0, 6, 0},  {6, 0, 8, 4},   {1, 0, 2, 0},  {2, 0, 9, 0},  {9, 0, 4, 0},
            {4, 0, 5, 0},  {5, 0, 8, 0},   {29, 0, 5, 1}, {23, 0, 29, 0}, {20, 0, 23, 0},
            {20, 0, 29, 1}, {26, 0, 4, 3}, {26, 1, 2, 4}};
}

// Snapshot of the free records per pool class and the free audio buffers. Two equal snapshots mean
// that whatever was taken in between has gone back.
struct Counts {
    int pools[kNumPoolClasses];
    int buffers;
    bool operator==(const Counts& o) const {
        return std::equal(std::begin(pools), std::end(pools), std::begin(o.pools)) && buffers == o.buffers;
    }
};

Counts CountsOf(HalcyonXKernel& k) {
    Counts c{};
    for (int p = 0; p < kNumPoolClasses; ++p)
        c.pools[p] = FreeCount(k, p);
    c.buffers = k.Context().bufferPool.FreeCount();
    return c;
}

// The reference comes from a separate kernel that never had a program, so records a program takes
// while it is being built count as outstanding too.
Counts Baseline() {
    auto k = halxtest::MakeSpyKernel();
    return CountsOf(*k);
}

// The program is number 1 in the calls that build, edit and reset it, but index 0 in GetProgram
// and in a voice's Owner.
std::unique_ptr<halxtest::SpyKernel> ThreeVoices() {
    auto k = KernelWithProgram(1, Patch(), 0, 1, 8);
    for (int key : {60, 64, 67})
        NoteOn(*k, 0, key);
    EXPECT_EQ(k->GetProgram(0)->OwnedVoices(), 3);
    return k;
}

std::vector<int> OwnedVoiceIndices(HalcyonXKernel& k) {
    std::vector<int> v;
    for (int i = 0; i < kNumVoices; ++i)
        if (k.GetVoice(i).Owner() == 0)
            v.push_back(i);
    return v;
}

// Every owned voice reads connection i from the output of its own record of `slot`.
void ExpectVoiceLinks(HalcyonXKernel& k, int i, int slot, int output) {
    // A voice has two tables with different indexes: records goes by the slot's position in the
    // connection list, inputs by the connection's own index. Both can move when connections are
    // edited, so callers look the index up just before the call. For a program-level slot the same
    // check holds, with the voices sharing one record.
    Program& p = *k.GetProgram(0);
    for (int v : OwnedVoiceIndices(k)) {
        ModuleRecord* rec = k.GetVoice(v).records[p.connections.PositionOf(slot)];
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(k.GetVoice(v).inputs[i], GetModuleOutput(rec, output)) << "voice " << v;
    }
}

} // namespace

TEST(ProgramWiring, BuildAssignAndResetReturnEverything) {
    const Counts before = Baseline();
    auto k = ThreeVoices();
    Program& p = *k->GetProgram(0);
    EXPECT_EQ(p.built, 1);
    // Program-level modules have one record each; every voice refers to them.
    ModuleRecord* lfoDelay = p.RecordOfSlot(29);
    ASSERT_NE(lfoDelay, nullptr);
    for (int v : OwnedVoiceIndices(*k))
        EXPECT_EQ(k->GetVoice(v).records[p.connections.PositionOf(29)], lfoDelay);
    ExpectVoiceLinks(*k, IndexOf(p, 4, 0, 5, 0), 4, 0);
    EXPECT_EQ(p.phase[20], 1);
    EXPECT_EQ(p.phase[23], 0);
    // Counters: connections into and out of each module.
    EXPECT_EQ(p.blocks[5].connectionsIn, 2);
    EXPECT_EQ(p.blocks[20].connectionsOut, 2);
    // The two connections leave through different outputs, 0 and 1, so the counter is per module
    // and not per output.
    EXPECT_EQ(p.blocks[26].connectionsOut, 2);
    for (int b = 0; b < 10; ++b)
        halxtest::RenderBlock(*k);
    // No note was released before this, so the reset itself has to give back what the three
    // sounding voices hold as well as the program's own records.
    ResetProgram(*k, 1);
    EXPECT_EQ(CountsOf(*k), before);
}

TEST(ProgramWiring, RemovingConnectionsWhileVoicesSound) {
    const Counts before = Baseline();
    struct Case {
        const char* name;
        Conn removed;
        int poolClass;
        int returned;   // records back in that pool
    };
    // What comes back depends on who owns the source's record and whether another connection still
    // needs it. Slot 4 has one record in each of three voices, so 3 return; slot 29 has a single
    // shared one, so 1 returns; slot 26 still feeds {26, 1, 2, 4}, so 0 return.
    const Case cases[] = {
        {"only connection out of the high-pass filter: one record per voice", {4, 0, 5, 0}, 4, 3},
        {"last connection out of a program-level module: its one record", {29, 0, 5, 1}, 1, 1},
        {"a connection whose source still feeds others: nothing", {26, 0, 4, 3}, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto k = ThreeVoices();
        Program& p = *k->GetProgram(0);
        halxtest::RenderBlock(*k);
        // Taken after a block has been rendered and right before the removal, so the difference
        // below comes from the removal alone.
        const int free = FreeCount(*k, c.poolClass);
        const int i = IndexOf(p, c.removed.src, c.removed.out, c.removed.dst, c.removed.in);
        ASSERT_GE(i, 0);
        EXPECT_EQ(RemoveConnection(*k, 1, i), 0);
        EXPECT_EQ(FreeCount(*k, c.poolClass), free + c.returned);
        EXPECT_EQ(IndexOf(p, c.removed.src, c.removed.out, c.removed.dst, c.removed.in), -1);
        // Rendering after the edit makes the voices run with the shortened list, where a link left
        // pointing at a returned record would be followed.
        for (int b = 0; b < 4; ++b)
            halxtest::RenderBlock(*k);
        // The links that remain still read their own sources.
        ExpectVoiceLinks(*k, IndexOf(p, 2, 0, 9, 0), 2, 0);
        ResetProgram(*k, 1);
        EXPECT_EQ(CountsOf(*k), before);
    }
}

TEST(ProgramWiring, AddingConnectionsWhileVoicesSound) {
    const Counts before = Baseline();
    {
        // Out of a ring modulator that is not rendered yet: each voice gets its own record.
        auto k = ThreeVoices();
        Program& p = *k->GetProgram(0);
        const int free3 = FreeCount(*k, 3);
        // Slot 10 has no outgoing connection in the patch, so this first one brings it into the
        // rendered set and the three voices already sounding must get a record at once: free3 - 3.
        EXPECT_EQ(AddSorted(*k, p, 1, {10, 0, 8, 1}), 0);
        EXPECT_EQ(FreeCount(*k, 3), free3 - 3);
        const int pos = p.connections.PositionOf(10);
        ASSERT_NE(pos, kNoPosition);
        std::vector<ModuleRecord*> seen;
        for (int v : OwnedVoiceIndices(*k)) {
            ModuleRecord* rec = k->GetVoice(v).records[pos];
            ASSERT_NE(rec, nullptr);
            // The records must differ between voices; a shared one would pass the link check below
            // just as well.
            EXPECT_EQ(std::count(seen.begin(), seen.end(), rec), 0);
            seen.push_back(rec);
        }
        ExpectVoiceLinks(*k, IndexOf(p, 10, 0, 8, 1), 10, 0);
        // An older connection is checked too, because inserting one can shift the indexes of those
        // behind it and the voices' input tables must shift along.
        ExpectVoiceLinks(*k, IndexOf(p, 5, 0, 8, 0), 5, 0);
        halxtest::RenderBlock(*k);
        ResetProgram(*k, 1);
        EXPECT_EQ(CountsOf(*k), before);
    }
    {
        // Out of the second LFO delay: one program record that every voice refers to,
        // with its own input from the LFO linked at once.
        auto k = ThreeVoices();
        Program& p = *k->GetProgram(0);
        EXPECT_EQ(AddSorted(*k, p, 1, {23, 0, 30, 0}), 0);   // into a module not rendered yet
        // Counted after the first connection, so the single record expected below is charged to
        // the connection out of slot 30.
        const int free1 = FreeCount(*k, 1);
        EXPECT_EQ(AddSorted(*k, p, 1, {30, 0, 5, 2}), 0);
        EXPECT_EQ(FreeCount(*k, 1), free1 - 1);
        ModuleRecord* rec = p.RecordOfSlot(30);
        ASSERT_NE(rec, nullptr);
        for (int v : OwnedVoiceIndices(*k))
            EXPECT_EQ(k->GetVoice(v).records[p.connections.PositionOf(30)], rec);
        const int into30 = IndexOf(p, 23, 0, 30, 0);
        // This connection was added while slot 30 had no record to link. Adding the one out of
        // slot 30 must therefore also fill in the inputs that slot already had.
        EXPECT_EQ(p.ProgramInput(into30), GetModuleOutput(p.RecordOfSlot(23), 0));
        EXPECT_EQ(k->GetVoice(OwnedVoiceIndices(*k)[0]).inputs[IndexOf(p, 30, 0, 5, 2)], GetModuleOutput(rec, 0));
        halxtest::RenderBlock(*k);
        ResetProgram(*k, 1);
        EXPECT_EQ(CountsOf(*k), before);
    }
}

TEST(ProgramWiring, EditsIntoProgramModulesLeaveVoiceTablesAlone) {
    auto k = ThreeVoices();
    Program& p = *k->GetProgram(0);
    const int voice = OwnedVoiceIndices(*k)[0];
    // Connections into voice modules take the front of the list, so the first VoiceConnectionCount
    // entries are the whole of a voice's links. The copy is compared after both edits.
    std::vector<ModuleOutput*> voiceLinks(k->GetVoice(voice).inputs,
                                          k->GetVoice(voice).inputs + p.connections.VoiceConnectionCount());
    const int removed = IndexOf(p, 20, 0, 23, 0);
    const int after = IndexOf(p, 23, 0, 29, 0);
    // The removed connection must lie before the observed one, otherwise nothing would shift and
    // the checks on after - 1 would prove nothing.
    ASSERT_LT(removed, after);
    ModuleOutput* afterLink = p.ProgramInput(after);
    ASSERT_NE(afterLink, nullptr);
    EXPECT_EQ(RemoveConnection(*k, 1, removed), 0);
    EXPECT_EQ(p.ProgramInput(after - 1), afterLink);
    EXPECT_EQ(std::vector<ModuleOutput*>(k->GetVoice(voice).inputs,
                                         k->GetVoice(voice).inputs + p.connections.VoiceConnectionCount()),
              voiceLinks);
    // Inserting at the old index moves the later link back from after - 1 to after.
    EXPECT_EQ(AddConnection(*k, 1, removed, {20, 0, 23, 0}), 0);
    EXPECT_EQ(p.ProgramInput(removed), GetModuleOutput(p.RecordOfSlot(20), 0));
    EXPECT_EQ(p.ProgramInput(after), afterLink);
    EXPECT_EQ(std::vector<ModuleOutput*>(k->GetVoice(voice).inputs,
                                         k->GetVoice(voice).inputs + p.connections.VoiceConnectionCount()),
              voiceLinks);
}

TEST(ProgramWiring, ReplacingASourceRelinksEveryVoice) {
    auto k = ThreeVoices();
    Program& p = *k->GetProgram(0);
    const int i = IndexOf(p, 29, 0, 5, 1);
    // A replacement keeps the connection's index, so i stays valid and just the source changes
    // from slot 29 to slot 23.
    EXPECT_EQ(ReplaceConnection(*k, 1, i, {23, 0, 5, 1}), 0);
    for (int v : OwnedVoiceIndices(*k))
        EXPECT_EQ(k->GetVoice(v).inputs[i], GetModuleOutput(p.RecordOfSlot(23), 0));
    // And into a program-level module: the program's own link follows too.
    const int j = IndexOf(p, 20, 0, 29, 1);
    // Slot 29 has lost its one outgoing connection by now, yet its input link is still expected to
    // follow the new source.
    EXPECT_EQ(ReplaceConnection(*k, 1, j, {23, 0, 29, 1}), 0);
    EXPECT_EQ(p.ProgramInput(j), GetModuleOutput(p.RecordOfSlot(23), 0));
}

TEST(ProgramWiring, ProgramAudioSourceKeepsItsBufferWhenVoiceLinksGo) {
    auto k = ThreeVoices();
    Program& p = *k->GetProgram(0);
    auto* noise = static_cast<AudioOutput*>(GetModuleOutput(p.RecordOfSlot(26), 0));
    ASSERT_NE(noise, nullptr);
    ASSERT_TRUE(noise->HasBuffer());
    const int buffers = k->Context().bufferPool.FreeCount();
    // This is the one connection out of output 0. Slot 26 stays in use through output 1, so its
    // record survives, and output 0 must keep its buffer although no voice link refers to it any
    // more.
    EXPECT_EQ(RemoveConnection(*k, 1, IndexOf(p, 26, 0, 4, 3)), 0);
    EXPECT_TRUE(noise->HasBuffer());
    EXPECT_EQ(k->Context().bufferPool.FreeCount(), buffers);
    // A new voice still reads it and the pool stays consistent through blocks.
    NoteOn(*k, 0, 72);
    for (int b = 0; b < 4; ++b)
        halxtest::RenderBlock(*k);
    EXPECT_TRUE(noise->HasBuffer());
}

TEST(ProgramWiring, ControlOutputUserCountNeverWrapsToNone) {
    // Four voice connections out of one program-level control output, 32 voices:
    // 128 links, one more than the 7-bit count holds.
    std::vector<Conn> patch = Patch();
    // With the patch's own {29, 0, 5, 1} these make four links per voice.
    patch.push_back({29, 0, 8, 2});
    patch.push_back({29, 0, 2, 1});
    patch.push_back({29, 0, 9, 1});
    auto k = KernelWithProgram(1, patch, 0, 1, 32);
    Program& p = *k->GetProgram(0);
    ModuleOutput* out = GetModuleOutput(p.RecordOfSlot(29), 0);
    ASSERT_NE(out, nullptr);
    for (int key = 40; key < 72; ++key) {
        NoteOn(*k, 0, key);
        // Checked after every note because a wrapped count would read as unused. 31 voices make
        // 124 links and the 32nd makes 128, where the count has to stay at 127.
        EXPECT_NE(out->Users(), 0u) << "after key " << key;
    }
    EXPECT_EQ(p.OwnedVoices(), 32);
    EXPECT_EQ(out->Users(), 127u);

    // Many assignments of a single voice: the count follows the voices, never wraps.
    auto k2 = KernelWithProgram(1, Patch(), 0, 1, 8);
    Program& p2 = *k2->GetProgram(0);
    ModuleOutput* out2 = GetModuleOutput(p2.RecordOfSlot(29), 0);
    const std::uint32_t base = out2->Users();
    // 300 rounds are more than the count can hold, so a link that was not given back would show up
    // as a drift from base. The patch has one voice connection out of slot 29, hence base + 1
    // while the note is held.
    for (int n = 0; n < 300; ++n) {
        NoteOn(*k2, 0, 60 + n % 12);
        ASSERT_EQ(out2->Users(), base + 1) << "assignment " << n;
        AllNotesOffPart(*k2, 0);
        ASSERT_EQ(out2->Users(), base) << "assignment " << n;
    }
}

TEST(ProgramWiring, ConnectionListReplacedUnderABuiltProgram) {
    const Counts before = Baseline();
    auto k = ThreeVoices();
    // The new list arrives while three voices hold records laid out for the old one. They must be
    // released, while the program stays built and enabled so that the next note plays without
    // further setup.
    SendConnectionList(*k, 1, SmallVoice());
    Program& p = *k->GetProgram(0);
    EXPECT_EQ(p.built, 1);
    EXPECT_EQ(p.enabled, 1);
    EXPECT_EQ(p.connections.Count(), 3);
    EXPECT_EQ(p.OwnedVoices(), 0);
    NoteOn(*k, 0, 60);
    EXPECT_EQ(p.OwnedVoices(), 1);
    ResetProgram(*k, 1);
    EXPECT_EQ(CountsOf(*k), before);
}

TEST(ProgramWiring, PoolExhaustionFailsTheNoteAndKeepsSoundingVoices) {
    const Counts before = Baseline();
    auto k = KernelWithProgram(1, Patch(), 0, 1, 32);
    // Leave class 4 (filters) one record short of a voice's two.
    std::vector<void*> taken;
    // Stops at 5 free records: two notes take 2 each, which leaves 1 for a third note that needs
    // 2.
    while (FreeCount(*k, 4) > 2 * 2 + 1)
        taken.push_back(k->Pool(4).Allocate());
    NoteOn(*k, 0, 60);
    NoteOn(*k, 0, 62);
    const int free4 = FreeCount(*k, 4);
    // Executed directly so that the result can be checked. The data word carries key 64 in its low
    // byte and 100 in its high byte.
    const KernelMessage m = KernelMessage::Make(26, 0x01, {static_cast<std::uint16_t>(64 | (100 << 8))});
    EXPECT_EQ(k->ExecuteMessage(m.words, m.wordCount), -1);
    EXPECT_EQ(FreeCount(*k, 4), free4);   // the first filter record went back
    EXPECT_EQ(k->GetProgram(0)->OwnedVoices(), 2);
    // The records held back by the test must return before the final comparison, since the
    // baseline counts them as free.
    for (void* e : taken)
        k->Pool(4).Free(e);
    ResetProgram(*k, 1);
    EXPECT_EQ(CountsOf(*k), before);
}
