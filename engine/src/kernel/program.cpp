/*
 * Builds a program's modules from the pools, wires their inputs and equips voices with modules of
 * their own, with note lists for held and released keys. Build takes the program band's records
 * and links them; AssignVoice then takes the voice band's records, borrows the program's and
 * external ones by position, and links the voice's inputs. Release runs the other way: voices are
 * freed before the program records that their links may point into. Taking or returning a record
 * also bumps a change counter, which the kept voice lists are checked against.
 */
#include "program.h"

#include "engine/src/modules/voicecontrolmodule.h"
#include "modulepool.h"
#include "moduletypes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace halcyonx {

// --- NoteList ------------------------------------------------------------------

void NoteList::Reset() {
    // Chains all entries as free: 0 to 1, 1 to 2, up to 31, whose next is kNoEntry. Free entries
    // use only their next link.
    for (int i = 0; i < 32; ++i)
        entries[i] = {static_cast<std::uint8_t>(i + 1 < 32 ? i + 1 : kNoEntry), kNoEntry, 0, 0};
    freeHead = 0;
    first = kNoEntry;
    last = kNoEntry;
    count = 0;
}

bool NoteList::Contains(int key) const {
    // The guard ends the walk after 32 steps, so a looped chain can't hang the caller.
    int guard = 0;
    for (int e = first; e != kNoEntry && guard < 32; e = entries[e].next, ++guard)
        if (entries[e].key == key)
            return true;
    return false;
}

bool NoteList::Append(int key, int velocity) {
    // Remove searches from the newest end, so if the first key is in the list twice, its later
    // entry is the one that goes.
    if (count >= 32)
        Remove(FirstKey());
    if (freeHead == kNoEntry)
        return false;
    const std::uint8_t e = freeHead;
    freeHead = entries[e].next;
    entries[e] = {kNoEntry, last, static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity)};
    if (last != kNoEntry)
        entries[last].next = e;
    else
        first = e;
    last = e;
    ++count;
    return count == 1;
}

int NoteList::InsertSorted(int key, int velocity) {
    if (count >= 32 || freeHead == kNoEntry)
        return -1;
    // Walk from the newest entry towards the first for one whose key is not greater.
    std::uint8_t after = last;
    int guard = 0;
    // Stopping at an equal key keeps repeats in arrival order: in 48, 60, 60, 72 a new 60 lands
    // after the second 60. Running off the front leaves after at kNoEntry, and the entry becomes
    // the first.
    while (after != kNoEntry && entries[after].key > key && guard++ < 32)
        after = entries[after].previous;
    const std::uint8_t e = freeHead;
    freeHead = entries[e].next;
    entries[e].key = static_cast<std::uint8_t>(key);
    entries[e].velocity = static_cast<std::uint8_t>(velocity);
    if (after == kNoEntry) {
        entries[e].previous = kNoEntry;
        entries[e].next = first;
        if (first != kNoEntry)
            entries[first].previous = e;
        first = e;
        if (last == kNoEntry)
            last = e;
    } else {
        entries[e].previous = after;
        entries[e].next = entries[after].next;
        if (entries[after].next != kNoEntry)
            entries[entries[after].next].previous = e;
        else
            last = e;
        entries[after].next = e;
    }
    ++count;
    return 0;
}

int NoteList::Remove(int key) {
    std::uint8_t e = last;
    int guard = 0;
    while (e != kNoEntry && entries[e].key != key && guard++ < 32)
        e = entries[e].previous;
    // The key is compared again because the loop can also end on its guard, with e at an entry
    // that doesn't match.
    if (e == kNoEntry || entries[e].key != key)
        return -1;
    const std::uint8_t p = entries[e].previous;
    const std::uint8_t n = entries[e].next;
    if (p != kNoEntry)
        entries[p].next = n;
    else
        first = n;
    if (n != kNoEntry)
        entries[n].previous = p;
    else
        last = p;
    // The entry goes to the head of the free chain, so the next insertion reuses it first.
    entries[e] = {freeHead, kNoEntry, 0, 0};
    freeHead = e;
    --count;
    return 0;
}

// --- Program: set-up --------------------------------------------------------------

Program::Program() {
    // The connection records are stored in the program's own block 28, so the array lives exactly
    // as long as the program.
    connections.SetRecordArray(reinterpret_cast<ConnectionRecord*>(blocks[28].data));
    heldNotes.Reset();
    releasedNotes.Reset();
    AssignBlock& a = Assign();
    a.lowKey = 0;
    a.highKey = 127;
    a.voiceCount = 32;
}

void HalcyonXProgram::MarkPhases() {
    // Type 1 modules render in phase 1, the other program-level ones in phase 0. Voice slots 0-19
    // are not touched.
    for (int slot = kNumVoiceSlots; slot < kNumProgramSlots; ++slot)
        phase[slot] = kModuleSlots[slot].type == 1 ? 1 : 0;
}

int Program::OwnedVoices() const {
    int n = 0;
    if (voices != nullptr)
        for (int i = 0; i < kNumVoices; ++i)
            if (voices[i].Owner() == index)
                ++n;
    return n;
}

// Returns null with *error set to -2 when the slot's type has no pool, or -1 when the pool gives
// no element. *error is left as it was on success.
ModuleRecord* Program::TakeRecord(int slot, int voiceNumber, int* error) {
    const int type = kModuleSlots[slot].type;
    const std::uint8_t cls = ModuleClassOf(type);
    if (cls == kNoPoolClass || pools == nullptr || pools[cls] == nullptr) {
        *error = -2;
        return nullptr;
    }
    auto* rec = static_cast<ModuleRecord*>(pools[cls]->Allocate());
    NoteRecordChange();
    if (rec == nullptr) {
        *error = -1;
        return nullptr;
    }
    // A reused element may hold another type's head: start from a clean one.
    rec->header = 0;
    rec->context = context;
    rec->block = &blocks[slot];
    CreateModule(rec, type, &blocks[slot], voiceNumber, context);
    // The record gets the addresses of the program's own values, so later bends and pressure
    // changes reach it without new wiring. Its type reads 2 only if CreateModule found a create
    // operation, hence the second test.
    if (type == 2 && rec->Type() == 2) {
        auto* control = static_cast<VoiceControlRecord*>(rec);
        control->pitchBend = &pitchBend;
        control->channelPressure = &channelPressure;
    }
    return rec;
}

void Program::ReturnRecord(int slot, ModuleRecord* record) {
    if (record == nullptr)
        return;
    NoteRecordChange();
    // The type's destroy needs the record intact, so it runs before the element is freed. The
    // class comes from the slot, as in TakeRecord, which sends the record back to the pool it came
    // from.
    DestroyModule(record);
    const std::uint8_t cls = ModuleClassOf(kModuleSlots[slot].type);
    if (cls != kNoPoolClass && pools != nullptr && pools[cls] != nullptr)
        pools[cls]->Free(record);
}

// A link holds one user of its output, except a link to an audio output of a
// program-level or global module: that output keeps its buffer while its record lives.
void Program::ReleaseLink(ModuleOutput*& link, int sourceSlot) {
    if (link == nullptr)
        return;
    if (sourceSlot < kNumVoiceSlots || link->Kind() != kOutputAudio)
        DropOutputUser(*link);
    link = nullptr;
}

namespace {

// Counterpart of ReleaseLink. A program-level or global audio output acquires a buffer for its
// first link only; later links share it and are not counted, which is why ReleaseLink drops no
// user for them.
void AcquireLink(ModuleOutput& out, int sourceSlot) {
    if (out.Kind() != kOutputAudio) {
        AddOutputUser(out);
        return;
    }
    auto& audio = static_cast<AudioOutput&>(out);
    if (sourceSlot >= kNumVoiceSlots) {
        if (!audio.HasBuffer())
            AcquireOutputBuffer(audio);
    } else {
        AcquireOutputBuffer(audio);
    }
}

} // namespace

// Links every connection of the range that has no link yet and whose source and
// destination are both in the render order.
int Program::LinkInputs(ModuleRecord* const* records, Range range, ModuleOutput** table) {
    // Connections are grouped by the level of their destination. With a voice count of 10, a
    // voice-and-program count of 25 and 30 in all, Voice covers 0-9, Program 10-24 and Global
    // 25-29.
    int lo = 0;
    int hi = connections.VoiceConnectionCount();
    if (range == Range::Program) {
        lo = connections.VoiceConnectionCount();
        hi = connections.VoiceAndProgramConnectionCount();
    } else if (range == Range::Global) {
        lo = connections.VoiceAndProgramConnectionCount();
        hi = connections.Count();
    }
    for (int i = lo; i < hi; ++i) {
        // An existing link already holds its user, so linking it again would count that user
        // twice.
        if (table[i] != nullptr)
            continue;
        const ConnectionDescriptor d = connections.RecordAt(i).descriptor;
        const int src = d.SourceSlot();
        const int srcPos = src < kNumSlots ? connections.PositionOf(src) : kNoPosition;
        const int dstPos = d.DestSlot() < kNumSlots ? connections.PositionOf(d.DestSlot()) : kNoPosition;
        if (srcPos == kNoPosition || dstPos == kNoPosition)
            continue;
        ModuleOutput* out = GetModuleOutput(records[srcPos], d.SourceOutput());
        if (out == nullptr)
            continue;
        AcquireLink(*out, src);
        // The link is stored before the buffer check, so after a -1 the caller's clean-up finds it
        // in the table.
        table[i] = out;
        if (src < kNumVoiceSlots && out->Kind() == kOutputAudio && !out->HasBuffer())
            return -1;
    }
    return 0;
}

int Program::LinkVoiceInput(Voice& voice, int index, ConnectionDescriptor descriptor) {
    const int count = connections.Count();
    // The shift assumes Count() already includes the new connection: with a count of 5 and index
    // 2, links 3 and 2 move to 4 and 3, and entry 4 is overwritten.
    for (int i = std::min(count, kMaxConnections) - 1; i > index; --i)
        voice.inputs[i] = voice.inputs[i - 1];
    voice.inputs[index] = nullptr;
    const int srcPos = connections.PositionOf(descriptor.SourceSlot());
    if (srcPos == kNoPosition || voice.records[srcPos] == nullptr)
        return -1;
    if (ModuleOutput* out = GetModuleOutput(voice.records[srcPos], descriptor.SourceOutput())) {
        AcquireLink(*out, descriptor.SourceSlot());
        voice.inputs[index] = out;
    }
    return 0;
}

int Program::UnlinkVoiceInput(Voice& voice, int index) {
    const int voiceCount = connections.VoiceConnectionCount();
    if (index < 0 || index >= voiceCount || index >= kMaxConnections)
        return -1;
    // The source slot is read from the connection list, so this has to run while the record at
    // index is still the one being unlinked.
    ReleaseLink(voice.inputs[index], connections.RecordAt(index).descriptor.SourceSlot());
    const int count = std::min(connections.Count(), kMaxConnections);
    for (int i = index; i + 1 < count; ++i)
        voice.inputs[i] = voice.inputs[i + 1];
    if (count > 0)
        voice.inputs[count - 1] = nullptr;
    return 0;
}
ModuleRecord* Program::ExternalOfSlot(int slot) const {
    // Externals are matched by the slot number in their block, so their order in the list doesn't
    // matter.
    for (int k = 0; k < mExternalCount; ++k)
        if (mExternals[k] != nullptr && mExternals[k]->block != nullptr && mExternals[k]->block->slot == slot)
            return mExternals[k];
    return nullptr;
}

void Program::PlaceExternals(ModuleRecord** records) const {
    const BandCounts& b = connections.Bands();
    const int from = b.voiceModules + b.programModules;
    for (int pos = from; pos < b.total; ++pos)
        records[pos] = ExternalOfSlot(connections.RenderSlot(pos));
}

void Program::ReleaseRecords() {
    mPlansKnown = false;   // the read facts and render plans are worked out again
    mReadsKnown = false;
    // Links point to outputs inside the records, so they are released while those records still
    // exist and the connection list still describes them.
    for (int i = 0; i < connections.Count(); ++i)
        ReleaseLink(mInputs[i], connections.RecordAt(i).descriptor.SourceSlot());
    std::fill(std::begin(mInputs), std::end(mInputs), nullptr);
    for (ModuleRecord*& rec : mRecords) {
        // Only records whose block lies in this program's array are its own, and the pointer
        // difference is their slot. External records are just forgotten here, not destroyed.
        if (rec != nullptr && rec->block >= blocks && rec->block < blocks + kNumProgramSlots)
            ReturnRecord(static_cast<int>(rec->block - blocks), rec);
        rec = nullptr;
    }
}

int Program::Build(ModuleRecord* const* externals) {
    CatchUp();
    if (built)
        Reset();
    pitchBend = 0.0f;
    mExternalCount = 0;
    // At most 9 externals are kept, one for each slot from 32 to 40; the array's tenth entry holds
    // the terminating null.
    if (externals != nullptr)
        while (externals[mExternalCount] != nullptr && mExternalCount < kNumSlots - kFirstGlobalSlot)
            mExternals[mExternalCount] = externals[mExternalCount], ++mExternalCount;
    mExternals[mExternalCount] = nullptr;

    std::fill(std::begin(mRecords), std::end(mRecords), nullptr);
    std::fill(std::begin(mInputs), std::end(mInputs), nullptr);
    const BandCounts& b = connections.Bands();
    for (int pos = b.voiceModules; pos < b.voiceModules + b.programModules; ++pos) {
        int error = 0;
        ModuleRecord* rec = TakeRecord(connections.RenderSlot(pos), 0, &error);
        if (rec == nullptr) {
            ReleaseRecords();
            heldNotes.Reset();
            releasedNotes.Reset();
            return -1;
        }
        mRecords[pos] = rec;
    }
    PlaceExternals(mRecords);
    // Only inputs of program-level modules are linked here; AssignVoice links those of voice
    // modules for each voice.
    if (LinkInputs(mRecords, Range::Program, mInputs) != 0) {
        ReleaseRecords();
        return -1;
    }
    MarkPhases();
    // Set only once everything has succeeded, so a failed build leaves the program marked as not
    // built.
    built = 1;
    missedBlocks = 0;
    mReadsKnown = false;
    mPlansKnown = false;
    mLfoValuesOwed = false;
    mUnreadValuesOwed = false;
    return 0;
}

int Program::Rebuild() {
    ModuleRecord* externals[kNumSlots - kFirstGlobalSlot + 1];
    // Build refills mExternals from its argument, so it is handed a copy, terminating null
    // included.
    std::copy(std::begin(mExternals), std::end(mExternals), std::begin(externals));
    return Build(externals);
}

void Program::Reset() {
    CatchUp();
    // Voices go first because their links may hold users of program-level outputs, which
    // ReleaseRecords is about to give back.
    if (built && voices != nullptr)
        for (int i = 0; i < kNumVoices; ++i)
            if (voices[i].Owner() == index)
                FreeVoice(voices[i]);
    heldNotes.Reset();
    releasedNotes.Reset();
    if (built)
        ReleaseRecords();
    built = 0;
}

int Program::AssignVoice(Voice& voice, int key, int programIndex) {
    NoteRecordChange();
    voice.key = key;
    voice.SetOwner(programIndex);
    voice.releaseFlag = 0;
    voice.program = this;
    // Clears the tables without giving anything back, so the voice must arrive already released.
    // If a later step fails, ReleaseVoiceModules then finds only what was taken here.
    std::fill(std::begin(voice.records), std::end(voice.records), nullptr);
    std::fill(std::begin(voice.inputs), std::end(voice.inputs), nullptr);
    const BandCounts& b = connections.Bands();
    for (int pos = 0; pos < b.voiceModules; ++pos) {
        int error = 0;
        ModuleRecord* rec = TakeRecord(connections.RenderSlot(pos), voice.Index(), &error);
        if (rec == nullptr) {
            ReleaseVoiceModules(voice);
            return -1;
        }
        voice.records[pos] = rec;
    }
    if (context != nullptr)
        context->voicePressure[voice.Index()] = 0.0f;
    // The shared records must be in place before LinkInputs, which looks sources up by position in
    // this one table.
    for (int pos = b.voiceModules; pos < b.total; ++pos)
        voice.records[pos] = mRecords[pos];
    if (LinkInputs(voice.records, Range::Voice, voice.inputs) != 0) {
        ReleaseVoiceModules(voice);
        return -1;
    }
    return 0;
}

int Program::ReleaseVoiceModules(Voice& voice) {
    NoteRecordChange();
    // Links to program-level and global control outputs give their user back;
    // links into the voice's own records go with the records.
    for (int i = 0; i < kMaxConnections; ++i) {
        if (voice.inputs[i] == nullptr)
            continue;
        // An index past the current connection count is treated as slot 0, so its link is dropped
        // without touching a user count.
        const int src = i < connections.Count() ? connections.RecordAt(i).descriptor.SourceSlot() : 0;
        if (src >= kNumVoiceSlots)
            ReleaseLink(voice.inputs[i], src);
        voice.inputs[i] = nullptr;
    }
    for (ModuleRecord*& rec : voice.records) {
        // The range stops at the voice slots, so the borrowed program-level records in the same
        // table are not returned.
        if (rec != nullptr && rec->block >= blocks && rec->block < blocks + kNumVoiceSlots)
            ReturnRecord(static_cast<int>(rec->block - blocks), rec);
        rec = nullptr;
    }
    // SetState also clears the voice's bit in the context's soundingVoices when the voice has a
    // context.
    voice.SetState(kVoiceFree);
    voice.SetOwner(kNoOwner);
    voice.releaseFlag = 0;
    voice.program = nullptr;
    return 0;
}

int Program::FreeVoice(Voice& voice) {
    const int key = voice.key;
    const int result = ReleaseVoiceModules(voice);
    // Removes one entry of the key, so another released note on the same key stays listed. A key
    // that isn't listed is no error.
    releasedNotes.Remove(key);
    return result;
}

} // namespace halcyonx
