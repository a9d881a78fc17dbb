// The program's edits of its connection list: records and links follow each change.
#include "program.h"

#include "modulepool.h"
#include "moduletypes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace halcyonx {

// Edits the connection list and keeps three things in step with it: the connection counts of the
// blocks, the module records held by position in the order, and the input links held by connection
// index. An insert or removal yields a position map, which MoveRecords applies to the program's
// table and to the tables of the voices it owns. New links are made once the records they join are
// in place, and old links are dropped before records go back. On a program that is not built, an
// insert or removal changes only the list and its counts.
void Program::RecountConnections() {
    CatchUp();
    for (int slot = 0; slot < kNumProgramSlots; ++slot) {
        blocks[slot].connectionsIn = 0;
        blocks[slot].connectionsOut = 0;
    }
    for (int i = 0; i < connections.Count(); ++i) {
        const ConnectionDescriptor d = connections.RecordAt(i).descriptor;
        // A slot at or beyond kNumProgramSlots has no block in this program, so that end of the
        // connection is not counted.
        if (d.DestSlot() < kNumProgramSlots)
            ++blocks[d.DestSlot()].connectionsIn;
        if (d.SourceSlot() < kNumProgramSlots)
            ++blocks[d.SourceSlot()].connectionsOut;
    }
}

// Records follow their slots to the new positions; own records in [ownFrom, ownTo)
// whose slot left the order go back to their pools.
void Program::MoveRecords(ModuleRecord** records, const std::uint8_t* map, int ownTo) {
    mPlansKnown = false;   // the read facts and render plans are worked out again
    mReadsKnown = false;
    NoteRecordChange();
    // The new order is built in a separate array because moves overlap: if positions 3 and 4 both
    // shift up by one, writing 3 into 4 in place would overwrite a record that has not moved yet.
    ModuleRecord* moved[kNumSlots] = {};
    for (int pos = 0; pos < kNumSlots; ++pos) {
        ModuleRecord* rec = records[pos];
        if (rec == nullptr)
            continue;
        // A position past the end of the map counts as having left the order, so map is not read
        // beyond its size.
        if (pos < kPositionMapSize && map[pos] != kNoPosition && map[pos] < kNumSlots) {
            moved[map[pos]] = rec;
        } else if (pos < ownTo && rec->block >= blocks && rec->block < blocks + kNumProgramSlots) {
            // The slot is the distance of the record's block from the first block of this program.
            // A record whose block lies elsewhere, or whose position is at or past ownTo, is
            // dropped from the table without being returned.
            ReturnRecord(static_cast<int>(rec->block - blocks), rec);
        }
    }
    std::copy(std::begin(moved), std::end(moved), records);
}

// An index equal to the count appends. The result is 0 on success, -1 for a full list, a bad index
// or slot or a failed link, and the error from TakeRecord when no record can be had.
int Program::AddConnectionAt(int index, const ConnectionRecord& record) {
    CatchUp();
    mPlansKnown = false;   // the read facts and render plans are worked out again
    mReadsKnown = false;
    const int count = connections.Count();
    if (count >= kMaxConnections || index < 0 || index > count)
        return -1;
    const ConnectionDescriptor d = record.descriptor;
    const int src = d.SourceSlot();
    const int dst = d.DestSlot();
    if (src >= kNumSlots || dst >= kNumSlots)
        return -1;
    // Both positions must be read before InsertAt. Comparing them with the positions afterwards
    // shows whether a module has just entered the order and so needs a record.
    const std::uint8_t oldSrcPos = connections.PositionOf(src);
    const std::uint8_t oldDstPos = connections.PositionOf(dst);

    std::uint8_t map[kPositionMapSize];
    connections.InsertAt(index, record, map);
    RecountConnections();
    if (!built)
        return 0;

    // Links shift from the end downwards so that none is overwritten before it is copied. With
    // five connections after an insert at 2, entry 4 takes 3 and entry 3 takes 2; entry 2 is then
    // cleared, because its old link now belongs to 3.
    for (int i = connections.Count() - 1; i > index; --i)
        mInputs[i] = mInputs[i - 1];
    mInputs[index] = nullptr;
    // With ownTo at 0, an insert returns no record to a pool.
    MoveRecords(mRecords, map, 0);
    const std::uint8_t srcPos = connections.PositionOf(src);
    if (oldSrcPos == kNoPosition && srcPos != kNoPosition) {
        // A program source gets one record for the whole program, and a global one is looked up
        // rather than taken. A voice source is left to the loop below, where each owned voice
        // takes its own.
        if (src >= kNumVoiceSlots && src < kFirstGlobalSlot) {
            int error = 0;
            mRecords[srcPos] = TakeRecord(src, 0, &error);
            if (mRecords[srcPos] == nullptr)
                return error;
        } else if (src >= kFirstGlobalSlot) {
            mRecords[srcPos] = ExternalOfSlot(src);
        }
    }
    if (LinkInputs(mRecords, Range::Program, mInputs) != 0)
        return -1;

    const bool intoVoice = d.DestGroup() == kGroupVoice && dst < kNumVoiceSlots;
    for (int i = 0; i < kNumVoices && voices != nullptr; ++i) {
        Voice& v = voices[i];
        // The parameter index is the connection's place in the list and hides the member of the
        // same name, so this-> is needed to compare with the program's own index.
        if (v.Owner() != this->index)
            continue;
        MoveRecords(v.records, map, 0);
        const std::uint8_t dstPos = connections.PositionOf(dst);
        if (dst < kNumVoiceSlots && oldDstPos == kNoPosition && dstPos != kNoPosition && v.records[dstPos] == nullptr) {
            int error = 0;
            v.records[dstPos] = TakeRecord(dst, v.Index(), &error);
            if (v.records[dstPos] == nullptr)
                return error;
        }
        if (oldSrcPos == kNoPosition && srcPos != kNoPosition && v.records[srcPos] == nullptr) {
            if (src < kNumVoiceSlots) {
                int error = 0;
                v.records[srcPos] = TakeRecord(src, v.Index(), &error);
                if (v.records[srcPos] == nullptr)
                    return error;
            } else {
                // Program and global modules are shared, so the voice table only points at the
                // program's record. This is why mRecords has to be filled before the voices are
                // visited.
                v.records[srcPos] = mRecords[srcPos];
            }
        }
        if (intoVoice) {
            if (LinkVoiceInput(v, index, d) != 0)
                return -1;
            // Modules that just joined the order take their other inputs too.
            if (LinkInputs(v.records, Range::Voice, v.inputs) != 0)
                return -1;
        }
    }
    return 0;
}

int Program::RemoveConnectionAt(int index) {
    CatchUp();
    mPlansKnown = false;   // the read facts and render plans are worked out again
    mReadsKnown = false;
    const int count = connections.Count();
    if (index < 0 || index >= count)
        return -1;
    const ConnectionDescriptor d = connections.RecordAt(index).descriptor;
    const int src = d.SourceSlot();
    const int dst = d.DestSlot();
    if (!built) {
        std::uint8_t map[kPositionMapSize];
        connections.RemoveAt(index, map);
        RecountConnections();
        return 0;
    }

    // Links go first, then records, then the list entry, because unlinking and returning work with
    // the indices and positions that RemoveAt is about to change.
    const bool voiceRange = index < connections.VoiceConnectionCount();
    int result = 0;
    if (voiceRange)
        for (int i = 0; i < kNumVoices && voices != nullptr; ++i)
            if (voices[i].Owner() == this->index)
                result |= UnlinkVoiceInput(voices[i], index);
    if (!voiceRange)
        ReleaseLink(mInputs[index], src);

    // The counts drop ahead of the list so that a zero below shows this was the source's last
    // outgoing connection. RecountConnections later derives them from the list again.
    if (src < kNumProgramSlots && blocks[src].connectionsOut > 0)
        --blocks[src].connectionsOut;
    if (dst < kNumProgramSlots && blocks[dst].connectionsIn > 0)
        --blocks[dst].connectionsIn;
    const std::uint8_t srcPos = connections.PositionOf(src);
    if (src < kNumProgramSlots && blocks[src].connectionsOut == 0 && srcPos != kNoPosition) {
        if (src < kNumVoiceSlots) {
            for (int i = 0; i < kNumVoices && voices != nullptr; ++i)
                if (voices[i].Owner() == this->index) {
                    ReturnRecord(src, voices[i].records[srcPos]);
                    // A null entry is skipped by MoveRecords, so the record just returned cannot
                    // be returned a second time.
                    voices[i].records[srcPos] = nullptr;
                }
        } else {
            ReturnRecord(src, mRecords[srcPos]);
            mRecords[srcPos] = nullptr;
            // The voices merely shared this record; their pointers are cleared with no further
            // return.
            for (int i = 0; i < kNumVoices && voices != nullptr; ++i)
                if (voices[i].Owner() == this->index)
                    voices[i].records[srcPos] = nullptr;
        }
    }

    // The band sizes are taken before RemoveAt because MoveRecords tests old positions. With 6
    // voice and 3 program modules, the program table may return records below position 9, but a
    // voice table only below 6, since its later entries are shared.
    const int ownVoiceEnd = connections.Bands().voiceModules;
    const int ownProgramEnd = ownVoiceEnd + connections.Bands().programModules;
    std::uint8_t map[kPositionMapSize];
    connections.RemoveAt(index, map);
    RecountConnections();
    for (int i = index; i + 1 < count; ++i)
        mInputs[i] = mInputs[i + 1];
    mInputs[count - 1] = nullptr;
    MoveRecords(mRecords, map, ownProgramEnd);
    for (int i = 0; i < kNumVoices && voices != nullptr; ++i)
        if (voices[i].Owner() == this->index)
            MoveRecords(voices[i].records, map, ownVoiceEnd);
    return result;
}

// Overwrites one record in place. There is no position map, so module records stay where they are
// and only links are redone.
int Program::ReplaceConnectionAt(int at, const ConnectionRecord& record) {
    CatchUp();
    mPlansKnown = false;   // the read facts and render plans are worked out again
    mReadsKnown = false;
    if (at < 0 || at >= connections.Count())
        return -1;
    const ConnectionDescriptor old = connections.RecordAt(at).descriptor;
    const bool voiceRange = at < connections.VoiceConnectionCount();
    const bool programRange = !voiceRange && at < connections.VoiceAndProgramConnectionCount();
    if (built) {
        if (voiceRange)
            for (int i = 0; i < kNumVoices && voices != nullptr; ++i)
                if (voices[i].Owner() == index)
                    UnlinkVoiceInput(voices[i], at);
        if (programRange)
            ReleaseLink(mInputs[at], old.SourceSlot());
    }
    connections.SetRecordAt(at, record);
    if (!built)
        return 0;
    int result = 0;
    if (voiceRange)
        for (int i = 0; i < kNumVoices && voices != nullptr; ++i)
            if (voices[i].Owner() == index)
                result |= LinkVoiceInput(voices[i], at, record.descriptor);
    if (programRange)
        LinkInputs(mRecords, Range::Program, mInputs);
    return result;
}

void Program::LoadConnectionChunk(const std::uint16_t* data, int count) {
    CatchUp();
    if (data == nullptr || count < 0)
        return;
    // A nonzero low byte marks the last chunk and a zero high byte the first. So 0x0001 is a whole
    // list in one chunk, and 0x0100 is a chunk from the middle.
    const bool lastChunk = (data[1] & 0xFF) != 0;
    const bool firstChunk = (data[1] >> 8) == 0;
    // The first chunk has three words besides its records of eight words: 27 words give (27 - 3) /
    // 8 = 3 records, as do 24 words in a later chunk.
    const int records = firstChunk ? (count - 3) / 8 : count / 8;
    if (records < 0)
        return;
    // A new list under a built program: take the program down first and build it
    // again on the new list, so no record or link outlives the order it was made for.
    const bool rebuild = lastChunk && built;
    // Saved before Reset and written back after Build, so a reload leaves the flag as it was.
    const std::uint8_t wasEnabled = enabled;
    if (rebuild)
        Reset();
    connections.AddConnections(data, records, nullptr);
    if (lastChunk)
        RecountConnections();
    if (rebuild) {
        Build(mExternals);
        enabled = wasEnabled;
    }
}

} // namespace halcyonx
