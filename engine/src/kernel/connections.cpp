/*
 * Turns lists of connections between module slots into packed records, a render order of the slots
 * and a count of connections per input. Eight-word records are decoded into the record array, the
 * render order is derived from it, and CountInputs then fills the tables that let the gather code
 * in the header walk one module's records input by input. That walk needs the records sorted by
 * key, so that those of one destination lie together in input order. The manager works on an array
 * it is handed and does not allocate one. Single edits made by value recount the inputs but leave
 * the render order alone, while edits by index through InsertAt and RemoveAt rebuild both.
 */
#include "connections.h"

#include <algorithm>
#include <iterator>

namespace halcyonx {

// Each row holds the curve's value at amounts 0, 1/6, 2/6 and so on up to 1, and ShapeAmount
// interpolates between neighbours. For curve 2 and amount 4096, a is 0.25 and x is 1.5, so the
// result lies halfway between 0.0833 and 0.125, about 0.104. Row 0 is not read there, since curve
// 0 returns the amount unshaped. The last row runs from -1 to 1, so an amount of 0 gives -1.
const float kConnectionCurves[16][7] = {
    {0.0f, 0.047f, 0.269f, 0.51f, 0.735f, 0.947f, 1.0f},
    {0.0f, 0.047f, 0.269f, 0.51f, 0.735f, 0.947f, 1.0f},
    {0.0f, 0.0833f, 0.125f, 0.25f, 0.33333f, 0.66666f, 1.0f},
    {0.0f, 0.0637f, 0.2808f, 0.4996f, 0.7243f, 0.9431f, 1.0f},
    {0.0f, 0.0833f, 0.27778f, 0.44444f, 0.66667f, 0.9166667f, 1.0f},
    {0.0f, 0.047f, 0.269f, 0.51f, 0.735f, 0.947f, 1.0f},
    {0.0f, 0.047f, 0.269f, 0.51f, 0.735f, 0.947f, 1.0f},
    {0.0f, 0.047f, 0.269f, 0.51f, 0.735f, 0.947f, 1.0f},
    {0.0f, 0.047f, 0.269f, 0.51f, 0.735f, 0.947f, 1.0f},
    {0.0f, 0.047f, 0.269f, 0.51f, 0.735f, 0.947f, 1.0f},
    {0.0f, 0.047f, 0.269f, 0.51f, 0.735f, 0.947f, 1.0f},
    {0.0f, 0.047f, 0.269f, 0.51f, 0.735f, 0.947f, 1.0f},
    {0.0f, 0.047f, 0.269f, 0.51f, 0.735f, 0.947f, 1.0f},
    {0.0f, 0.047f, 0.269f, 0.51f, 0.735f, 0.947f, 1.0f},
    {0.0f, 0.047f, 0.269f, 0.51f, 0.735f, 0.947f, 1.0f},
    {-1.0f, -0.666f, -0.333f, 0.0f, 0.333f, 0.666f, 1.0f},
};

// Indexed by bits 4-15 of the shape word: shape 0x0032 means curve 2 and scale index 3, a factor
// of 48. A change of length must be matched in the bound that ConnectionScale tests.
const float kConnectionScales[13] = {1.0f, 7.0f, 9.0f, 48.0f, 72.4f, 100.0f, 108.0f,
                                     11.9f, 35.99f, 27.1f, 24.0f, 0.34481f, 56.1f};

// Leaves the record untouched when it returns false, because both slots are looked up before
// anything is written.
bool DecodeConnection(const std::uint16_t* words, int index, ConnectionRecord& record) {
    const std::uint16_t* w = words + index;
    const int sourceSlot = FindModuleSlot(w[0] >> 8, w[1] & 0xFF, w[1] >> 8);
    const int destSlot = FindModuleSlot(w[3] >> 8, w[4] & 0xFF, w[4] >> 8);
    if (sourceSlot < 0 || destSlot < 0)
        return false;
    // The destination group comes from the words here, not from the slot table; SortConnections
    // later replaces it with the table's value.
    record.descriptor = ConnectionDescriptor::Make((w[2] >> 8) & 0x3, w[0] & 0x1, sourceSlot, w[2] & 0xF, w[3] & 0x7,
                                                   destSlot, w[5] & 0xF, (w[5] >> 8) & 0xF);
    // The same 16 bits are read as signed, so 0xC000 becomes -16384, an amount of -1.0.
    record.amount = static_cast<std::int16_t>(w[6]);
    record.shape = w[7];
    return true;
}

// Mirrors DecodeConnection word for word; a change to one layout must be made in both.
void EncodeConnection(const ConnectionRecord& record, std::uint16_t* words, int index) {
    const ConnectionDescriptor d = record.descriptor;
    // The slot fields are seven bits wide and can hold up to 127. The clamp keeps the lookup
    // inside the table, so a slot past the end is written out as the last one.
    const SlotInfo& src = kModuleSlots[std::min(d.SourceSlot(), kNumSlots - 1)];
    const SlotInfo& dst = kModuleSlots[std::min(d.DestSlot(), kNumSlots - 1)];
    std::uint16_t* w = words + index;
    w[0] = static_cast<std::uint16_t>(d.Flag() | (src.group << 8));
    w[1] = static_cast<std::uint16_t>(src.type | (src.instance << 8));
    w[2] = static_cast<std::uint16_t>(d.SourceOutput() | (d.DestGroup() << 8));
    w[3] = static_cast<std::uint16_t>(d.Mode() | (dst.group << 8));
    w[4] = static_cast<std::uint16_t>(dst.type | (dst.instance << 8));
    w[5] = static_cast<std::uint16_t>(d.DestInput() | (d.Kind() << 8));
    w[6] = static_cast<std::uint16_t>(record.amount);
    w[7] = record.shape;
}

// Sorts ascending, in place, using a copy on the stack; the clamp keeps that copy within its fixed
// size. Records with equal keys may change places: four equal ones A, B, C, D come out as C, B, A,
// D.
void SortConnections(ConnectionRecord* records, int count) {
    count = std::clamp(count, 0, kMaxConnections);
    // The group forms the top bits of the sort key, so it has to be right before the first
    // comparison. A destination outside the table keeps the group it had.
    for (int i = 0; i < count; ++i) {
        const int dest = records[i].descriptor.DestSlot();
        if (dest < kNumSlots)
            records[i].descriptor.SetDestGroup(kModuleSlots[dest].group);
    }
    // 1-based max-heap.
    ConnectionRecord heap[kMaxConnections + 1];
    int size = 0;
    for (int i = 0; i < count; ++i) {
        heap[++size] = records[i];
        int k = size;
        // The new record climbs while its parent, at k / 2, is not larger; equal keys swap too.
        while (k > 1 && !(heap[k / 2].descriptor.SortKey() > heap[k].descriptor.SortKey())) {
            std::swap(heap[k / 2], heap[k]);
            k /= 2;
        }
    }
    // Each round moves the largest remaining record behind the shrinking heap, then sinks the one
    // that took its place. The array therefore fills with ascending keys from the back.
    while (size > 1) {
        std::swap(heap[1], heap[size]);
        --size;
        int k = 1;
        for (;;) {
            const int left = 2 * k;
            if (left > size)
                break;
            int child = left;
            // The larger child must be the one to rise, or the heap rule would break for its
            // sibling.
            if (left + 1 <= size && !(heap[left].descriptor.SortKey() > heap[left + 1].descriptor.SortKey()))
                child = left + 1;
            if (!(heap[k].descriptor.SortKey() < heap[child].descriptor.SortKey()))
                break;
            std::swap(heap[k], heap[child]);
            k = child;
        }
    }
    for (int i = 0; i < count; ++i)
        records[i] = heap[i + 1];
}

// The user is counted even if the pool is null or has nothing to give; the output then holds
// kNoBuffer, and later users do not ask the pool again while the count is above 0.
void AcquireOutputBuffer(AudioOutput& output) {
    if (output.Users() == 0) {
        const int k = output.pool != nullptr ? output.pool->Pop() : -1;
        output.SetBufferIndex(k < 0 ? kNoBuffer : static_cast<std::uint32_t>(k));
        // A pooled buffer may still hold samples from its last use, so it is zeroed before anyone
        // reads it.
        if (output.HasBuffer())
            std::fill(std::begin(output.pool->cells[k].samples), std::end(output.pool->cells[k].samples), 0.0f);
        output.word &= ~(1u << 4);
    }
    // The count stops at kStuckUsers instead of running past it.
    if (output.Users() < kStuckUsers)
        output.SetUsers(output.Users() + 1);
}

// Does not look at the user count, so the caller decides when the last user is gone.
void ReleaseOutputBuffer(AudioOutput& output) {
    // The index must be read before the word is overwritten below, or the buffer could not be
    // handed back.
    const std::uint32_t k = output.BufferIndex();
    if (k < 0x8000u && output.pool != nullptr)
        output.pool->Push(static_cast<int>(k));
    output.word = (output.word & 0xF0000000u) | (kNoBuffer << 12);
}

// The slower second pass of gather::InputSum, taken when an input with several connections has
// control sources throughout and at least one tiny nonzero value. Factors are worked out from the
// records again, even if the caller had them ready.
float FlushedInputSum(const ConnectionRecord* rec, ModuleOutput* const* src, int c) {
    float sum = 0.0f;
    for (int k = 0; k < c; ++k) {
        if (src[k] == nullptr || src[k]->Kind() != kOutputControl)
            continue;
        float v = src[k]->value;
        // A NaN fails both comparisons and goes on into the sum.
        if (v > -1e-30f && v < 1e-30f)
            v = 0.0f;
        sum += ConnectionFactor(rec[k]) * v;
    }
    return sum;
}

// Results go stale when an amount or shape changes, and the manager's generation does not show
// that, as SetAmountAt and SetShapeAt leave it alone.
void ConnectionFactors(const ConnectionRecord* records, int count, float* factors) {
    for (int k = 0; k < count; ++k)
        factors[k] = ConnectionFactor(records[k]);
}

// --- ConnectionManager ---------------------------------------------------------

ConnectionManager::ConnectionManager(ConnectionRecord* records) : mRecords(records) {
    // These arrays have no initial values in the class. CountInputs fills the remaining tables and
    // copes with a null record array.
    std::fill(std::begin(mOrder), std::end(mOrder), kNoPosition);
    std::fill(std::begin(mOrderClass), std::end(mOrderClass), kNoPoolClass);
    std::fill(std::begin(mPosition), std::end(mPosition), kNoPosition);
    CountInputs();
}

ConnectionRecord ConnectionManager::MakeRecord(int sourceSlot, int sourceOutput, int kind, int destSlot,
                                               int destInput, std::int16_t amount, std::uint16_t shape,
                                               int mode) const {
    ConnectionRecord r;
    // The group is taken from the table so that the sort key agrees with SortConnections; a slot
    // outside the table gets group 0.
    const int group = destSlot >= 0 && destSlot < kNumSlots ? kModuleSlots[destSlot].group : 0;
    r.descriptor = ConnectionDescriptor::Make(group, 0, sourceSlot, sourceOutput, mode, destSlot, destInput, kind);
    r.amount = amount;
    r.shape = shape;
    return r;
}

// Mode, amount and shape are not compared, so two connections that differ in those alone count as
// the same and the first is returned.
int ConnectionManager::FindMatch(int sourceSlot, int sourceOutput, int kind, int destSlot, int destInput) const {
    for (int i = 0; i < mCount; ++i) {
        const ConnectionDescriptor d = mRecords[i].descriptor;
        if (d.SourceSlot() == sourceSlot && d.SourceOutput() == sourceOutput && d.Kind() == kind &&
            d.DestSlot() == destSlot && d.DestInput() == destInput)
            return i;
    }
    return -1;
}

// A list may arrive over several calls. Records gather from index 0 of the array while mCount and
// the render order stay as they were, until a call with a nonzero low byte in words[1] puts the
// new list in force. Records past kMaxConnections are dropped.
void ConnectionManager::AddConnections(const std::uint16_t* words, int recordCount, ConnectionRecord* list) {
    if (list != nullptr && list != mRecords) {
        mRecords = list;
        ++mGeneration;
    }
    // The header is two or five words long; with two, record 1 starts at word 10.
    const int first = (words[1] >> 8) != 0 ? 2 : 5;
    for (int r = 0; r < recordCount && mPending < kMaxConnections; ++r) {
        ConnectionRecord rec;
        // A record that fails to decode leaves no gap, so later ones move down.
        if (DecodeConnection(words, first + 8 * r, rec))
            mRecords[mPending++] = rec;
    }
    if ((words[1] & 0xFF) == 0)
        return;
    mCount = mPending;
    mPending = 0;
    RebuildRenderOrder(nullptr);
}

// The caller chooses the index and must keep the key order itself. A refused insert leaves
// positionMap unwritten.
void ConnectionManager::InsertAt(int index, const ConnectionRecord& record, std::uint8_t* positionMap) {
    if (mCount >= kMaxConnections || index < 0 || index > mCount)
        return;
    // Shifting from the end upwards keeps each record from being overwritten before it has moved.
    for (int i = mCount; i > index; --i)
        mRecords[i] = mRecords[i - 1];
    mRecords[index] = record;
    ++mCount;
    RebuildRenderOrder(positionMap);
}

// Inserts by key and returns the index, or -1 when the list is full. Render order, bands and
// connection totals stay as they were until RebuildRenderOrder runs.
int ConnectionManager::AddConnection(int sourceSlot, int sourceOutput, int kind, int destSlot, int destInput,
                                     std::int16_t amount, std::uint16_t shape, int mode) {
    if (mCount >= kMaxConnections)
        return -1;
    const ConnectionRecord rec = MakeRecord(sourceSlot, sourceOutput, kind, destSlot, destInput, amount, shape, mode);
    const std::uint32_t key = rec.descriptor.SortKey();
    int index = mCount;
    // The key packs group, destination, input and kind: group 1, slot 20, input 3, kind 2 gives
    // 0x01140302. The new record goes ahead of existing ones with the same key.
    for (int i = 0; i < mCount; ++i)
        if (mRecords[i].descriptor.SortKey() >= key) {
            index = i;
            break;
        }
    for (int i = mCount; i > index; --i)
        mRecords[i] = mRecords[i - 1];
    mRecords[index] = rec;
    ++mCount;
    CountInputs();
    return index;
}

void ConnectionManager::SetRecordAt(int index, const ConnectionRecord& record) {
    // The bound is the array's capacity, not mCount, so records can be written first and adopted
    // afterwards with SetList.
    if (index >= 0 && index < kMaxConnections)
        mRecords[index] = record;
}

int ConnectionManager::ReplaceConnection(int oldSourceSlot, int /*oldSourceOutput*/, int sourceSlot,
                                         int sourceOutput, int kind, int destSlot, int destInput,
                                         std::int16_t amount, std::uint16_t shape, int mode) {
    const ConnectionRecord rec = MakeRecord(sourceSlot, sourceOutput, kind, destSlot, destInput, amount, shape, mode);
    const std::uint32_t key = rec.descriptor.SortKey();
    for (int i = 0; i < mCount; ++i)
        if (mRecords[i].descriptor.SortKey() >= key && mRecords[i].descriptor.SourceSlot() == oldSourceSlot) {
            mRecords[i] = rec;
            return i;
        }
    return -1;
}

void ConnectionManager::RemoveAt(int index, std::uint8_t* positionMap) {
    if (index < 0 || index >= mCount)
        return;
    for (int i = index; i + 1 < mCount; ++i)
        mRecords[i] = mRecords[i + 1];
    --mCount;
    RebuildRenderOrder(positionMap);
}

// Takes out the first match and returns where it was. A slot left without connections keeps its
// place in the render order until the next rebuild.
int ConnectionManager::RemoveConnection(int sourceSlot, int sourceOutput, int kind, int destSlot, int destInput) {
    const int index = FindMatch(sourceSlot, sourceOutput, kind, destSlot, destInput);
    if (index < 0)
        return -1;
    for (int i = index; i + 1 < mCount; ++i)
        mRecords[i] = mRecords[i + 1];
    --mCount;
    CountInputs();
    return index;
}

void ConnectionManager::SetAmountAt(int index, std::int16_t amount) {
    if (index >= 0 && index < kMaxConnections)
        mRecords[index].amount = amount;
}

void ConnectionManager::SetShapeAt(int index, std::uint16_t shape) {
    if (index >= 0 && index < kMaxConnections)
        mRecords[index].shape = shape;
}

int ConnectionManager::ModifyConnection(int sourceSlot, int sourceOutput, int kind, int destSlot, int destInput,
                                        std::int16_t amount, std::uint16_t shape, int mode) {
    const int index = FindMatch(sourceSlot, sourceOutput, kind, destSlot, destInput);
    if (index < 0)
        return -1;
    // Mode, amount and shape are not part of the sort key, so the record can stay where it is and
    // no recount is needed.
    mRecords[index].descriptor.SetMode(mode);
    mRecords[index].amount = amount;
    mRecords[index].shape = shape;
    return index;
}

// Also discards records still pending from an unfinished AddConnections sequence.
void ConnectionManager::SetList(int count) {
    mCount = std::clamp(count, 0, kMaxConnections);
    mPending = 0;
    RebuildRenderOrder(nullptr);
}

// Sorts the connected slots into bands, each in order of first appearance in the records, then
// lays the bands end to end.
void ConnectionManager::RebuildRenderOrder(std::uint8_t* positionMap) {
    // The old positions are saved first because mPosition is refilled before the map is built.
    std::uint8_t oldPosition[kNumSlots];
    std::copy(std::begin(mPosition), std::end(mPosition), oldPosition);

    std::uint8_t gate[1], control[1], envelopes[kNumSlots], outputs[kNumSlots], voice[kNumSlots],
        program[kNumSlots], global[kNumSlots];
    int nGate = 0, nControl = 0, nEnv = 0, nOut = 0, nVoice = 0, nProgram = 0, nGlobal = 0;
    bool seen[kNumSlots] = {};

    for (int i = 0; i < mCount; ++i) {
        const ConnectionDescriptor d = mRecords[i].descriptor;
        const int dest = d.DestSlot();
        // Voice slots of type 7 join even as mere destinations. Other slots enter the order only
        // as the source of some connection.
        if (dest < kNumVoiceSlots && !seen[dest] && kModuleSlots[dest].type == 7) {
            seen[dest] = true;
            outputs[nOut++] = static_cast<std::uint8_t>(dest);
        }
        const int src = d.SourceSlot();
        if (src >= kNumSlots || seen[src])
            continue;
        const int type = kModuleSlots[src].type;
        if (src < kNumVoiceSlots) {
            if (type == 1) {
                if (nGate > 0)
                    continue;   // only the first gate joins its band
                gate[nGate++] = static_cast<std::uint8_t>(src);
            } else if (type == 2) {
                // The array holds one entry, so a further slot of type 2 gets no place in the
                // order.
                if (nControl > 0)
                    continue;
                control[nControl++] = static_cast<std::uint8_t>(src);
            } else if (type == 6) {
                envelopes[nEnv++] = static_cast<std::uint8_t>(src);
            } else if (type == 7) {
                outputs[nOut++] = static_cast<std::uint8_t>(src);
            } else {
                voice[nVoice++] = static_cast<std::uint8_t>(src);
            }
        } else if (src < kFirstGlobalSlot) {
            program[nProgram++] = static_cast<std::uint8_t>(src);
        } else {
            global[nGlobal++] = static_cast<std::uint8_t>(src);
        }
        seen[src] = true;
    }

    std::fill(std::begin(mPosition), std::end(mPosition), kNoPosition);
    std::fill(std::begin(mOrder), std::end(mOrder), kNoPosition);
    std::fill(std::begin(mOrderClass), std::end(mOrderClass), kNoPoolClass);
    int pos = 0;
    // pos carries on from call to call, so the order of the calls is the render order. With bands
    // of 1, 1, 3 and 2 slots, the first voice module lands at position 7. A negative fixedClass
    // takes the class from the slot's type.
    auto place = [&](const std::uint8_t* slots, int n, int fixedClass) {
        for (int k = 0; k < n; ++k) {
            const int slot = slots[k];
            mOrder[pos] = static_cast<std::uint8_t>(slot);
            mOrderClass[pos] = fixedClass >= 0 ? static_cast<std::uint8_t>(fixedClass)
                                               : ModuleClassOf(kModuleSlots[slot].type);
            mPosition[slot] = static_cast<std::uint8_t>(pos);
            ++pos;
        }
    };
    place(gate, nGate, 1);
    place(control, nControl, 1);
    place(envelopes, nEnv, 2);
    place(outputs, nOut, 2);
    place(voice, nVoice, -1);
    place(program, nProgram, -1);
    place(global, nGlobal, -1);

    mBands.gate = static_cast<std::uint8_t>(nGate);
    mBands.voiceControl = static_cast<std::uint8_t>(nControl);
    mBands.envelopes = static_cast<std::uint8_t>(nEnv);
    mBands.voiceOutputs = static_cast<std::uint8_t>(nOut);
    // Includes the four bands before it, so it is also the position of the first program module.
    mBands.voiceModules = static_cast<std::uint8_t>(nGate + nControl + nEnv + nOut + nVoice);
    mBands.programModules = static_cast<std::uint8_t>(nProgram);
    mBands.globalModules = static_cast<std::uint8_t>(nGlobal);
    mBands.total = static_cast<std::uint8_t>(pos);

    mVoiceConnections = 0;
    mVoiceProgramConnections = 0;
    // The second total includes the first: groups 0, 0, 1, 2 give 2 and 3.
    for (int i = 0; i < mCount; ++i) {
        const int g = mRecords[i].descriptor.DestGroup();
        if (g == 0)
            ++mVoiceConnections;
        if (g <= 1)
            ++mVoiceProgramConnections;
    }

    // Lets a caller carry over state stored by position: a slot that moved from 4 to 6 gives
    // positionMap[4] = 6. Entries for slots that dropped out stay kNoPosition. The caller's array
    // must hold kPositionMapSize entries.
    if (positionMap != nullptr) {
        std::fill(positionMap, positionMap + kPositionMapSize, kNoPosition);
        for (int slot = 0; slot < kNumSlots; ++slot)
            if (oldPosition[slot] != kNoPosition && mPosition[slot] != kNoPosition)
                positionMap[oldPosition[slot]] = mPosition[slot];
    }
    CountInputs();
}

void ConnectionManager::CountInputs() {
    // Raised before the null check, so cached layouts are also seen as outdated when the tables
    // are merely cleared.
    ++mGeneration;
    std::fill(std::begin(mFirstInput), std::end(mFirstInput), kNoInputs);
    std::fill(std::begin(mFirstRecord), std::end(mFirstRecord), static_cast<std::int8_t>(-1));
    std::fill(std::begin(mInputCounts), std::end(mInputCounts), std::uint8_t{0});
    if (mRecords == nullptr)
        return;
    int lastDest = -1;
    for (int i = 0; i < mCount; ++i) {
        const ConnectionDescriptor d = mRecords[i].descriptor;
        const int dest = d.DestSlot();
        if (dest >= kNumSlots)
            continue;
        const SlotInfo& info = kModuleSlots[dest];
        if (dest != lastDest) {
            lastDest = dest;
            // The first run of a destination wins; if it turned up again later in an unsorted
            // list, its first record would not move.
            if (mFirstRecord[dest] < 0) {
                // Set just for slots with an incoming record, so InputCountsOf returns null for
                // the others and the gather code gives them zero sums.
                mFirstInput[dest] = info.firstInput;
                mFirstRecord[dest] = static_cast<std::int8_t>(i);
            }
        }
        // A slot without inputs, or an input past the counter array, is not counted.
        const int countIndex = info.firstInput + d.DestInput();
        // With firstInput 10, a connection to input 2 is counted in entry 12.
        if (info.firstInput != kNoInputs && countIndex < kNumInputCounts)
            ++mInputCounts[countIndex];
    }
}

} // namespace halcyonx
