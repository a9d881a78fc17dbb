// Voice allocation driven through kernel messages: program loads, notes, hold.
#include "programbuilders.h"

#include "engine/src/modules/voicecontrolmodule.h"

using namespace halxtest4;

namespace {

// Returns the lowest-numbered voice that belongs to the part and carries the key, or -1. The state
// is not checked, so a released voice that still has its owner is found too, and in unison just
// the first of several matches comes back.
int OwnerOfKey(HalcyonXKernel& k, int part, int key) {
    for (int i = 0; i < kNumVoices; ++i)
        if (k.GetVoice(i).Owner() == part && k.GetVoice(i).key == key)
            return i;
    return -1;
}

// Reads the pitch the voice control record is heading for. The voice must have an owner, because
// Owner() picks the program whose connection list turns slot 1 into a record position. A null
// record or one of another type gives -1, which equals no key.
float TargetKey(HalcyonXKernel& k, int voice) {
    Program* p = k.GetProgram(k.GetVoice(voice).Owner());
    ModuleRecord* rec = k.GetVoice(voice).records[p->connections.PositionOf(1)];
    return rec != nullptr && rec->Type() == 2 ? static_cast<VoiceControlRecord*>(rec)->targetKey : -1.0f;
}

} // namespace

TEST(NoteLists, AppendInsertRemove) {
    NoteList l;
    l.Reset();
    // Append answers true when the list was empty and false when a key was already there.
    EXPECT_TRUE(l.Append(60, 1));
    EXPECT_FALSE(l.Append(64, 2));
    l.Append(60, 3);   // the same key twice
    EXPECT_EQ(ListKeys(l), (std::vector<int>{60, 64, 60}));
    EXPECT_EQ(l.Remove(60), 0);   // the newer entry goes
    EXPECT_EQ(ListKeys(l), (std::vector<int>{60, 64}));
    // Velocity 1 came with the first 60 and velocity 3 with the second, so this shows that Remove
    // took the later entry and not merely one with the same key.
    EXPECT_EQ(l.FirstVelocity(), 1);
    EXPECT_EQ(l.Remove(61), -1);
    EXPECT_EQ(l.count, 2);

    NoteList s;
    s.Reset();
    // The keys arrive out of order and 60 comes twice; sorted insertion keeps both entries next to
    // each other.
    for (int key : {64, 60, 67, 60, 62})
        EXPECT_EQ(s.InsertSorted(key, key), 0);
    EXPECT_EQ(ListKeys(s), (std::vector<int>{60, 60, 62, 64, 67}));
    EXPECT_EQ(s.LastKey(), 67);

    // A full list gives up its first key before appending; sorted insertion refuses.
    NoteList f;
    f.Reset();
    // Keys 0 to 31 fill the 32 entries. Appending 100 then drops key 0, so the count stays 32 and
    // key 1 becomes the first.
    for (int key = 0; key < 32; ++key)
        f.Append(key, 1);
    f.Append(100, 1);
    EXPECT_EQ(f.count, 32);
    EXPECT_EQ(f.FirstKey(), 1);
    EXPECT_EQ(f.LastKey(), 100);
    EXPECT_EQ(f.InsertSorted(5, 1), -1);
}

TEST(VoiceAllocation, StealOrderInMode0) {
    // Voice count 8, one voice per note: the ninth key takes the first key's voice.
    auto k = KernelWithProgram(1, SmallVoice(), 0, 1, 8);
    for (int key = 60; key < 68; ++key)
        NoteOn(*k, 0, key);
    // The voice index is kept so that the steal can be pinned to one voice; checking the sounding
    // keys alone would not show which voice was reused.
    const int firstVoice = OwnerOfKey(*k, 0, 60);
    ASSERT_GE(firstVoice, 0);
    NoteOn(*k, 0, 70);
    EXPECT_EQ(OwnerOfKey(*k, 0, 60), -1);
    EXPECT_EQ(OwnerOfKey(*k, 0, 70), firstVoice);
    EXPECT_EQ(SortedOwnedKeys(*k, 0), (std::vector<int>{61, 62, 63, 64, 65, 66, 67, 70}));
    // Stealing a voice must also take its key out of the held list, or the list would name a key
    // that no longer sounds.
    EXPECT_FALSE(k->GetProgram(0)->heldNotes.Contains(60));

    // A released key that still sounds is stolen before any held key.
    NoteOff(*k, 0, 63);
    // A released voice keeps its owner and key while it fades, which is why the lookup by key
    // still finds it after the note off.
    const int releasedVoice = OwnerOfKey(*k, 0, 63);
    EXPECT_EQ(k->GetVoice(releasedVoice).State(), kVoiceReleased);
    NoteOn(*k, 0, 71);
    EXPECT_EQ(OwnerOfKey(*k, 0, 71), releasedVoice);
    EXPECT_EQ(k->GetVoice(releasedVoice).State(), kVoicePlaying);
    // Key 61 is now the oldest held key. By age alone it would have been next, so its survival
    // shows that released voices are chosen first.
    EXPECT_NE(OwnerOfKey(*k, 0, 61), -1);
    EXPECT_EQ(k->GetProgram(0)->releasedNotes.count, 0);
}

TEST(VoiceAllocation, Mode1ReusesTheKeysOwnVoice) {
    auto k = KernelWithProgram(1, SmallVoice(), 1, 1, 8);
    NoteOn(*k, 0, 60);
    NoteOn(*k, 0, 64);
    const int voice60 = OwnerOfKey(*k, 0, 60);
    NoteOff(*k, 0, 60);
    ASSERT_EQ(k->GetVoice(voice60).State(), kVoiceReleased);
    NoteOn(*k, 0, 60);
    EXPECT_EQ(OwnerOfKey(*k, 0, 60), voice60);
    EXPECT_EQ(k->GetVoice(voice60).State(), kVoicePlaying);
    // Two voices for two keys: the second strike of 60 went back to its releasing voice instead of
    // taking a third one.
    EXPECT_EQ(k->GetProgram(0)->OwnedVoices(), 2);
    // Striking a held key again retriggers its own voice.
    NoteOn(*k, 0, 64);
    EXPECT_EQ(k->GetProgram(0)->OwnedVoices(), 2);
    EXPECT_EQ(ListKeys(k->GetProgram(0)->heldNotes), (std::vector<int>{60, 64}));
}

TEST(VoiceAllocation, ProgramsNeverTakeEachOthersVoices) {
    auto k = KernelWithProgram(1, SmallVoice(), 0, 1, 32);
    ResetProgram(*k, 2);
    SendConnectionList(*k, 2, SmallVoice());
    SendAssign(*k, 2, 0, 1, 8);
    Start(*k, 2);
    // Keys 30 to 61 are 32 notes and use up program 0's voice count of 32, leaving nothing free
    // for the other program.
    for (int key = 30; key < 62; ++key)
        NoteOn(*k, 0, key);
    ASSERT_EQ(k->GetProgram(0)->OwnedVoices(), 32);
    // The target byte 0x91 is a note on for the second channel, and the data word packs key 80 in
    // its low byte and velocity 100 in its high byte.
    const KernelMessage m = KernelMessage::Make(18, 0x91, {static_cast<std::uint16_t>(80 | (100 << 8))});
    // Finding no voice is not an error: the message returns 0 and the key is listed as held,
    // though the program owns no voice.
    EXPECT_EQ(k->ExecuteMessage(m.words, m.wordCount), 0);
    EXPECT_TRUE(k->GetProgram(1)->heldNotes.Contains(80));
    EXPECT_EQ(k->GetProgram(1)->OwnedVoices(), 0);
    EXPECT_EQ(k->GetProgram(0)->OwnedVoices(), 32);
    // Program 1 steals from itself when over its own count.
    NoteOn(*k, 0, 90);
    EXPECT_EQ(k->GetProgram(0)->OwnedVoices(), 32);
    // Key 30 was pressed first, so its voice is the one that key 90 takes.
    EXPECT_EQ(OwnerOfKey(*k, 0, 30), -1);
}

TEST(VoiceAllocation, UnisonStartsAndReleasesSeveralVoices) {
    auto k = KernelWithProgram(1, SmallVoice(), 1, 4, 8);
    NoteOn(*k, 0, 60);
    EXPECT_EQ(SortedOwnedKeys(*k, 0), (std::vector<int>{60, 60, 60, 60}));
    NoteOn(*k, 0, 62);
    // Two keys at four voices each reach the voice count of 8, so the next key has to steal.
    EXPECT_EQ(k->GetProgram(0)->OwnedVoices(), 8);
    NoteOff(*k, 0, 60);
    int released = 0;
    // The scan covers the whole voice pool because OwnerOfKey would report just one of the four
    // voices.
    for (int i = 0; i < kNumVoices; ++i)
        if (k->GetVoice(i).Owner() == 0 && k->GetVoice(i).key == 60) {
            EXPECT_EQ(k->GetVoice(i).State(), kVoiceReleased);
            ++released;
        }
    EXPECT_EQ(released, 4);
    // A third key over the capacity takes the four voices of the released key.
    NoteOn(*k, 0, 64);
    EXPECT_EQ(SortedOwnedKeys(*k, 0), (std::vector<int>{62, 62, 62, 62, 64, 64, 64, 64}));
    // Voices per note 0 refuses the note.
    SendAssign(*k, 1, 0, 0, 8);
    // With zero voices per note the message itself fails with -1, unlike a note that merely finds
    // no free voice.
    const KernelMessage m = KernelMessage::Make(26, 0x01, {static_cast<std::uint16_t>(70 | (100 << 8))});
    EXPECT_EQ(k->ExecuteMessage(m.words, m.wordCount), -1);
}

TEST(VoiceAllocation, MonoPrioritiesAndLegato) {
    struct Case {
        const char* name;
        int mode;
        bool legato;
        std::vector<int> keysOn;   // pressed in order (none released)
        int soundingKey;           // the key the single voice plays
        bool lastWasRetrigger;     // gate edge from the last note on
    };
    // Modes 4, 5 and 6 differ in which held key wins. With 60 then 64 pressed, mode 4 stays on 60
    // while modes 5 and 6 move to 64; the legato flag decides whether mode 6 restarts the gate.
    const Case cases[] = {
        {"high priority: a lower key while a higher one is held changes nothing", 5, false, {60, 64, 62}, 64, false},
        {"high priority: a higher key sounds", 5, false, {60, 64}, 64, true},
        {"first-key priority: a later higher key does not sound", 4, false, {60, 64}, 60, false},
        {"last key, legato: a second key glides", 6, true, {60, 64}, 64, false},
        {"last key, legato: a first key retriggers", 6, true, {60}, 60, true},
        {"last key, no legato: every key retriggers", 6, false, {60, 64}, 64, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto k = KernelWithProgram(1, SmallVoice(), c.mode, 1, 1, c.legato);
        for (int key : c.keysOn) {
            // Without a block between notes, the rising edge of the first key would still be
            // pending and the rows that expect a held gate could not tell whether the last key
            // caused it.
            halxtest::RenderBlock(*k);   // the previous edge turns into "held"
            NoteOn(*k, 0, key);
        }
        ASSERT_EQ(k->GetProgram(0)->OwnedVoices(), 1);
        int voice = -1;
        // The voice is looked up by owner and not by key, so a wrong sounding key shows up in the
        // key check below.
        for (int i = 0; i < kNumVoices; ++i)
            if (k->GetVoice(i).Owner() == 0)
                voice = i;
        EXPECT_EQ(k->GetVoice(voice).key, c.soundingKey);
        EXPECT_EQ(VoiceGateCode(*k, voice), c.lastWasRetrigger ? kGateRising : kGateHeld);
        if (FindModuleType(2) != nullptr) {
            EXPECT_EQ(TargetKey(*k, voice), static_cast<float>(c.soundingKey));
        }
    }
}

TEST(VoiceAllocation, MonoReturnNoteWithoutRetrigger) {
    auto k = KernelWithProgram(1, SmallVoice(), 5, 1, 1);
    NoteOn(*k, 0, 60);
    halxtest::RenderBlock(*k);
    NoteOn(*k, 0, 64);
    halxtest::RenderBlock(*k);
    int voice = OwnerOfKey(*k, 0, 64);
    ASSERT_GE(voice, 0);
    // Key 60 is still down, so the same voice falls back to it and keeps its gate held. The gate
    // falls when the last key goes up.
    NoteOff(*k, 0, 64);
    EXPECT_EQ(k->GetVoice(voice).key, 60);
    EXPECT_EQ(k->GetVoice(voice).State(), kVoicePlaying);
    EXPECT_EQ(VoiceGateCode(*k, voice), kGateHeld);
    NoteOff(*k, 0, 60);
    EXPECT_EQ(k->GetVoice(voice).State(), kVoiceReleased);
    EXPECT_EQ(VoiceGateCode(*k, voice), kGateFalling);
    EXPECT_EQ(k->GetProgram(0)->heldNotes.count, 0);
}

TEST(VoiceAllocation, HoldKeepsNoteOffsAwayFromTheProgram) {
    auto k = KernelWithProgram(1, SmallVoice(), 0, 1, 8);
    k->SetHoldMode(0, 1);
    k->HandleNoteMessage(0x90, 60, 100);
    // The note off is queued by the hold and does not reach the program, so the voice plays on and
    // 60 stays in the held list.
    k->HandleNoteMessage(0x80, 60, 0);
    const int voice = OwnerOfKey(*k, 0, 60);
    ASSERT_GE(voice, 0);
    EXPECT_EQ(k->GetVoice(voice).State(), kVoicePlaying);
    EXPECT_EQ(k->HoldQueued(0), 1);
    EXPECT_TRUE(k->GetProgram(0)->heldNotes.Contains(60));
    // Hold mode 2: a new note on first releases the note queued last.
    k->SetHoldMode(0, 2);
    k->HandleNoteMessage(0x90, 64, 100);
    EXPECT_EQ(k->GetVoice(voice).State(), kVoiceReleased);
    EXPECT_EQ(k->HoldQueued(0), 0);
}

TEST(VoiceAllocation, ReleasedVoicesFinishAndFreeTheirRecords) {
    auto k = KernelWithProgram(1, SmallVoice(), 0, 1, 8);
    const int class2 = FreeCount(*k, 2);
    NoteOn(*k, 0, 60);
    NoteOn(*k, 0, 62);
    EXPECT_EQ(FreeCount(*k, 2), class2 - 4);   // an envelope and a voice output each
    NoteOff(*k, 0, 60);
    NoteOff(*k, 0, 62);
    // The block limit makes a voice that never ends fail the check below instead of looping
    // forever.
    for (int b = 0; b < 20000 && k->GetProgram(0)->OwnedVoices() > 0; ++b)
        halxtest::RenderBlock(*k);
    EXPECT_EQ(k->GetProgram(0)->OwnedVoices(), 0);
    EXPECT_EQ(FreeCount(*k, 2), class2);
    EXPECT_EQ(k->GetProgram(0)->releasedNotes.count, 0);
    // All notes off frees at once; a reset returns every record.
    NoteOn(*k, 0, 60);
    AllNotesOffPart(*k, 0);
    EXPECT_EQ(k->GetProgram(0)->OwnedVoices(), 0);
    // The baseline is taken while no voice sounds, so the reset below must also return what the
    // new note took.
    const int class1 = FreeCount(*k, 1);
    NoteOn(*k, 0, 60);
    ResetProgram(*k, 1);
    EXPECT_EQ(FreeCount(*k, 1), class1);
    EXPECT_EQ(FreeCount(*k, 2), class2);
    EXPECT_EQ(k->GetProgram(0)->built, 0);
}
