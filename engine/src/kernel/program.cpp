#include "program.h"

#include "engine/src/modules/envelopemodule.h"
#include "engine/src/modules/filtermodule.h"
#include "engine/src/modules/gatemodule.h"
#include "engine/src/modules/lfomodule.h"
#include "engine/src/modules/nebulomodule.h"
#include "engine/src/modules/noisemodule.h"
#include "engine/src/modules/oscillatormodule.h"
#include "engine/src/modules/sequencermodule.h"
#include "engine/src/modules/voicecontrolmodule.h"
#include "engine/src/modules/voiceoutputmodule.h"
#include "modulepool.h"
#include "moduletypes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace halcyonx {

// --- NoteList ------------------------------------------------------------------

void NoteList::Reset() {
    for (int i = 0; i < 32; ++i)
        entries[i] = {static_cast<std::uint8_t>(i + 1 < 32 ? i + 1 : kNoEntry), kNoEntry, 0, 0};
    freeHead = 0;
    first = kNoEntry;
    last = kNoEntry;
    count = 0;
}

bool NoteList::Contains(int key) const {
    int guard = 0;
    for (int e = first; e != kNoEntry && guard < 32; e = entries[e].next, ++guard)
        if (entries[e].key == key)
            return true;
    return false;
}

bool NoteList::Append(int key, int velocity) {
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
    entries[e] = {freeHead, kNoEntry, 0, 0};
    freeHead = e;
    --count;
    return 0;
}

// --- Program: set-up --------------------------------------------------------------

Program::Program() {
    connections.SetRecordArray(reinterpret_cast<ConnectionRecord*>(blocks[28].data));
    heldNotes.Reset();
    releasedNotes.Reset();
    AssignBlock& a = Assign();
    a.lowKey = 0;
    a.highKey = 127;
    a.voiceCount = 32;
}

void HalcyonXProgram::MarkPhases() {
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
        table[i] = out;
        if (src < kNumVoiceSlots && out->Kind() == kOutputAudio && !out->HasBuffer())
            return -1;
    }
    return 0;
}

ModuleRecord* Program::ExternalOfSlot(int slot) const {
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
    for (int i = 0; i < connections.Count(); ++i)
        ReleaseLink(mInputs[i], connections.RecordAt(i).descriptor.SourceSlot());
    std::fill(std::begin(mInputs), std::end(mInputs), nullptr);
    for (ModuleRecord*& rec : mRecords) {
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
    if (LinkInputs(mRecords, Range::Program, mInputs) != 0) {
        ReleaseRecords();
        return -1;
    }
    MarkPhases();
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
    std::copy(std::begin(mExternals), std::end(mExternals), std::begin(externals));
    return Build(externals);
}

void Program::Reset() {
    CatchUp();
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
        const int src = i < connections.Count() ? connections.RecordAt(i).descriptor.SourceSlot() : 0;
        if (src >= kNumVoiceSlots)
            ReleaseLink(voice.inputs[i], src);
        voice.inputs[i] = nullptr;
    }
    for (ModuleRecord*& rec : voice.records) {
        if (rec != nullptr && rec->block >= blocks && rec->block < blocks + kNumVoiceSlots)
            ReturnRecord(static_cast<int>(rec->block - blocks), rec);
        rec = nullptr;
    }
    voice.SetState(kVoiceFree);
    voice.SetOwner(kNoOwner);
    voice.releaseFlag = 0;
    voice.program = nullptr;
    return 0;
}

int Program::FreeVoice(Voice& voice) {
    const int key = voice.key;
    const int result = ReleaseVoiceModules(voice);
    releasedNotes.Remove(key);
    return result;
}

// --- Program: notes ---------------------------------------------------------------

namespace {

void SetEdge(ModuleRecord* gate, std::uint32_t code) {
    if (gate == nullptr || gate->Type() != 1)
        return;
    if (ModuleOutput* out = GetModuleOutput(gate, 0))
        out->SetCode(code);
}

} // namespace

void Program::SetProgramGate(std::uint32_t code) {
    CatchUp();
    SetEdge(RecordOfSlot(20), code);
}

void Program::StartVoice(Voice& voice, int key, int velocity, bool gate) {
    voice.key = key;
    const int gatePos = connections.PositionOf(0);
    if (gate) {
        voice.SetState(kVoicePlaying);
        voice.releaseFlag = 0;
        if (gatePos != kNoPosition)
            SetEdge(voice.records[gatePos], kGateRising);
    }
    const int controlPos = connections.PositionOf(1);
    if (controlPos == kNoPosition || voice.records[controlPos] == nullptr)
        return;
    VoiceControlStartNote(voice.records[controlPos], key, velocity);
}

// This key when it waits in releasedNotes, else the first released key; that entry is removed.
int Program::PickReleasedTarget(int key) {
    const int target = releasedNotes.Contains(key) ? key : releasedNotes.FirstKey();
    releasedNotes.Remove(target);
    return target;
}

int Program::CapacityTarget(int key) {
    const int vpn = Assign().VoicesPerNote();
    if (heldNotes.count * vpn + releasedNotes.count <= Assign().voiceCount)
        return -1;
    if (releasedNotes.count > 0)
        return PickReleasedTarget(key);
    const int target = heldNotes.FirstKey();
    heldNotes.Remove(target);
    return target;
}

int Program::NoteOn(int key, int velocity) {
    CatchUp();
    const AssignBlock& a = Assign();
    const int mode = a.Mode();
    const int vpn = a.VoicesPerNote();
    const bool mono = a.voiceCount == 1;
    if (vpn == 0 || !built || voices == nullptr)
        return -1;
    if (heldNotes.count == 0)
        SetProgramGate(kGateRising);

    int target = -1;
    if (!mono && (mode == 0 || mode == 1)) {
        if (mode == 1) {
            if (heldNotes.Contains(key)) {
                heldNotes.Remove(key);
                target = key;
            } else if (releasedNotes.count > 0) {
                target = PickReleasedTarget(key);
            }
        }
        if (heldNotes.count >= 32) {
            target = heldNotes.FirstKey();
            heldNotes.Append(key, velocity);
        } else {
            heldNotes.Append(key, velocity);
            if (const int t = CapacityTarget(key); t >= 0)
                target = t;
        }
    }

    int n = 0;
    bool reuse = false;
    int pending = -1;
    std::uint32_t started = 0;   // voices started by this note: never taken over again
    int restarts = 0;
    for (int i = 0; i < kNumVoices; ++i) {
        Voice& v = voices[i];
        if (v.State() == kVoiceFree && target < 0 && (v.Owner() == kNoOwner || (reuse && v.Owner() == index))) {
            if (mono) {
                if (OwnedVoices() >= vpn)
                    break;
                ++n;
                if (AssignVoice(v, key, index) != 0)
                    return -1;
                if (n == vpn)
                    break;
                continue;
            }
            ++n;
            bool restart = false;
            if (!reuse) {
                if (AssignVoice(v, key, index) != 0)
                    return -1;
            } else {
                v.SetOwner(index);
                v.key = key;
                reuse = false;
                if (n < vpn) {
                    if (pending >= 0) {
                        target = pending;
                        pending = -1;
                    } else if (mode == 1 && releasedNotes.count > 0 && restarts < kNumVoices) {
                        target = releasedNotes.Contains(key) ? key : releasedNotes.FirstKey();
                        restart = true;
                        ++restarts;
                    }
                }
            }
            StartVoice(v, key, velocity, true);
            started |= 1u << i;
            if (n == vpn)
                break;
            if (restart)
                i = -1;
        } else if (target >= 0 && v.Owner() == index && v.key == target && v.State() != kVoiceFree &&
                   (started & (1u << i)) == 0) {
            v.SetState(kVoiceFree);
            reuse = true;
            if (vpn > 1)
                pending = target;
            target = -1;
            --i;   // the same voice again: taken at once
        }
    }

    if (mode >= 4 && mode <= 6) {
        if (mode == 4) {
            heldNotes.Append(key, velocity);
            if (key > heldNotes.FirstKey())
                return 0;
        } else if (mode == 5) {
            if (heldNotes.count >= 32)
                heldNotes.Remove(heldNotes.FirstKey());
            heldNotes.InsertSorted(key, velocity);
            if (key < heldNotes.LastKey())
                return 0;
        } else {
            heldNotes.Append(key, velocity);
        }
        const bool legato = a.Legato() && heldNotes.count > 1;
        int m = 0;
        for (int i = 0; i < kNumVoices && m < vpn; ++i) {
            Voice& v = voices[i];
            if (v.Owner() != index)
                continue;
            StartVoice(v, key, velocity, !legato);
            ++m;
        }
    }
    return 0;
}

int Program::NoteOffPoly(int key) {
    const int vpn = Assign().VoicesPerNote();
    const int gatePos = connections.PositionOf(0);
    int released = 0;
    if (voices != nullptr)
        for (int i = 0; i < kNumVoices && released < vpn; ++i) {
            Voice& v = voices[i];
            if (v.Owner() != index || v.State() != kVoicePlaying || v.key != key)
                continue;
            v.SetState(kVoiceReleased);
            v.releaseFlag = 1;
            if (gatePos != kNoPosition)
                SetEdge(v.records[gatePos], kGateFalling);
            ++released;
        }
    if (released == 0)
        return 0;
    releasedNotes.Append(key, 0);
    heldNotes.Remove(key);
    if (heldNotes.count == 0)
        SetProgramGate(kGateFalling);
    return 0;
}

int Program::NoteOffMono(int key) {
    const AssignBlock& a = Assign();
    if (key < a.lowKey && key > a.highKey)
        return -1;
    const int mode = a.Mode();
    const int vpn = a.VoicesPerNote();
    const int gatePos = connections.PositionOf(0);
    if (mode >= 4 && mode <= 6 && voices != nullptr) {
        heldNotes.Remove(key);
        if (heldNotes.count > 0) {
            const int back = mode == 4 ? heldNotes.FirstKey() : heldNotes.LastKey();
            const int velocity = mode == 4 ? heldNotes.FirstVelocity() : heldNotes.LastVelocity();
            int m = 0;
            for (int i = 0; i < kNumVoices && m < vpn; ++i) {
                Voice& v = voices[i];
                if (v.Owner() != index || (v.State() != kVoicePlaying && v.State() != kVoiceReleased))
                    continue;
                StartVoice(v, back, velocity, false);
                ++m;
            }
        } else {
            for (int i = 0; i < kNumVoices; ++i) {
                Voice& v = voices[i];
                const bool sounding =
                    v.State() == kVoicePlaying || (mode != 6 && v.State() == kVoiceReleased);
                if (v.Owner() != index || !sounding)
                    continue;
                v.SetState(kVoiceReleased);
                v.releaseFlag = 1;
                if (gatePos != kNoPosition)
                    SetEdge(v.records[gatePos], kGateFalling);
            }
        }
    }
    if (heldNotes.count == 0)
        SetProgramGate(kGateFalling);
    return 0;
}

void Program::KeyPressure(int key, int pressure) {
    if (voices == nullptr || context == nullptr)
        return;
    for (int i = 0; i < kNumVoices; ++i)
        if (voices[i].Owner() == index && voices[i].key == key)
            context->voicePressure[i] = 0.007874016f * static_cast<float>(pressure);
}

// --- Program: rendering -------------------------------------------------------------

namespace {

void RenderWith(const ConnectionManager& manager, ModuleRecord* record, int slot, ModuleOutput* const* table) {
    if (record == nullptr)
        return;
    const int first = manager.FirstRecordOf(slot);
    if (first < 0)
        RenderModuleRecord(record, nullptr, nullptr, nullptr);
    else
        RenderModuleRecord(record, manager.Records() + first, table + first, manager.InputCountsOf(slot));
}

} // namespace

bool Program::VoicesSound() const {
    if (voices != nullptr)
        for (int i = 0; i < kNumVoices; ++i)
            if (voices[i].Owner() == index &&
                (voices[i].State() == kVoicePlaying || voices[i].State() == kVoiceReleased))
                return true;
    return false;
}

bool Program::ReadsOf(int slot) const {
    if (context == nullptr || slot < 0 || slot >= kNumProgramSlots)
        return false;
    if (!mReadsKnown || mReadsMessages != context->messagesRun || mReadsCount != connections.Count() ||
        mReadsVoiceCount != connections.VoiceConnectionCount()) {
        mReadsKnown = true;
        mReadsMessages = context->messagesRun;
        mReadsCount = connections.Count();
        mReadsVoiceCount = connections.VoiceConnectionCount();
        mReadsWorkedOut = 0;
    }
    const std::uint32_t bit = 1u << slot;
    if ((mReadsWorkedOut & bit) == 0) {
        mSampleAndHoldOnly[slot] = ReadOnlyBySampleAndHold(slot);
        mUnheardOnly[slot] = ReadOnlyUnheard(slot);
        mReadsWorkedOut |= bit;
    }
    return true;
}

bool Program::OnlySampleAndHoldReads(int slot) const {
    return ReadsOf(slot) ? mSampleAndHoldOnly[slot] : ReadOnlyBySampleAndHold(slot);
}

bool Program::OnlyUnheardReads(int slot) const { return ReadsOf(slot) ? mUnheardOnly[slot] : ReadOnlyUnheard(slot); }

bool Program::ReadOnlyUnheard(int slot) const {
    for (int i = connections.VoiceConnectionCount(); i < connections.Count(); ++i) {
        const ConnectionDescriptor d = connections.RecordAt(i).descriptor;
        if (d.SourceSlot() != slot)
            continue;
        const int dest = d.DestSlot();
        if (dest >= kNumSlots)
            return false;
        const int type = kModuleSlots[dest].type;
        const ModuleTypeOps* ops = FindModuleType(type);
        if (ops == nullptr || ops->render == nullptr)
            continue;   // a slot that renders nothing reads nothing
        if (type != kLfoDelayType || d.DestInput() != 0)
            return false;
    }
    return true;
}

bool Program::ReadByNone(int slot) const { return !ReadByRendering(slot, 0); }

bool Program::ReadOnlyBySampleAndHold(int slot) const {
    for (int i = connections.VoiceConnectionCount(); i < connections.Count(); ++i) {
        const ConnectionDescriptor d = connections.RecordAt(i).descriptor;
        if (d.SourceSlot() != slot)
            continue;
        const int dest = d.DestSlot();
        if (dest >= kNumSlots || kModuleSlots[dest].type != kLfoType || d.DestInput() != kLfoSampleAndHoldInput)
            return false;
    }
    return true;
}

void Program::RenderModules(int renderPhase) { RenderModules(renderPhase, renderPhase != 0 || VoicesSound()); }

void Program::WorkOutRenderPlans() {
    mPlansKnown = context != nullptr;
    mPlansMessages = context != nullptr ? context->messagesRun : 0;
    mPlansCount = connections.Count();
    mPlansVoiceCount = connections.VoiceConnectionCount();
    mPlansIdleShortcuts = context != nullptr && context->idleShortcuts;
    const BandCounts& b = connections.Bands();
    mPlanLength[0] = mPlanLength[1] = mPlanLength[2] = 0;
    for (int pos = b.voiceModules; pos < b.voiceModules + b.programModules; ++pos) {
        const int slot = connections.RenderSlot(pos);
        if (slot >= kNumProgramSlots)
            continue;
        ModuleRecord* rec = mRecords[pos];
        if (rec == nullptr)
            continue;   // renders nothing
        const int first = connections.FirstRecordOf(slot);
        RenderStep step{static_cast<std::int16_t>(pos), static_cast<std::int16_t>(first), kStepRender,
                        first >= 0 ? connections.InputCountsOf(slot) : nullptr,
                        RenderFunctionOf(rec->Type()) != nullptr ? rec->Type() : -1,
                        RenderFunctionOf(rec->Type()),
                        first >= 0 ? connections.Records() + first : nullptr,
                        first >= 0 ? mInputs + first : nullptr};
        if (phase[slot] != 0) {
            if (phase[slot] == 1)
                mPlans[2][mPlanLength[2]++] = step;
            continue;
        }
        if (mPlansIdleShortcuts && (rec->Type() == kLfoType || rec->Type() == kNebuloType) && first >= 0 &&
            ReadByNone(slot)) {
            // Values no rendering module reads, voices sounding or not: the modulator only
            // moves on (its values are made up before the plans change).
            RenderStep advance = step;
            advance.kind = rec->Type() == kLfoType ? kStepLfoAdvance : kStepNebuloAdvance;
            mPlans[0][mPlanLength[0]++] = advance;
        } else {
            mPlans[0][mPlanLength[0]++] = step;
        }
        if (mPlansIdleShortcuts) {
            const int type = rec->Type();
            if (type == kNoiseType && OnlySampleAndHoldReads(slot))
                step.kind = kStepNoiseFirstSample;
            else if ((type == kLfoType || type == kNebuloType) && first >= 0 && OnlyUnheardReads(slot))
                step.kind = type == kLfoType ? kStepLfoAdvance : kStepNebuloAdvance;
        }
        mPlans[1][mPlanLength[1]++] = step;
    }
}

void Program::RenderModules(int renderPhase, bool voicesSound) {
    if (mOwedBlocks != 0)
        CatchUp();
    const BandCounts& b = connections.Bands();
    // Voices start only between blocks, and the modules of phase 0 render before
    // the voices. In a block without a sounding voice, a noise source of phase 0
    // read only by LFOs' sample-and-hold inputs (which take sample 0) renders just
    // that sample: the voices of a later block find it rendered in full again.
    // LFOs that only moved on give their last block's values first: a module may
    // read them before the LFO renders. (Only LFO delays of phase 0 read them
    // while no voice sounds; a changed connection may give them another reader.)
    const bool replan = (renderPhase == 0 || renderPhase == 1) && !RenderPlansKnown();
    if ((mLfoValuesOwed && voicesSound && renderPhase == 0) || ((mLfoValuesOwed || mUnreadValuesOwed) && replan)) {
        mLfoValuesOwed = false;
        mUnreadValuesOwed = mUnreadValuesOwed && !replan;
        for (int pos = b.voiceModules; pos < b.voiceModules + b.programModules; ++pos) {
            ModuleRecord* rec = mRecords[pos];
            if (rec != nullptr && rec->Type() == kLfoType)
                LfoSettleValues(rec);
            else if (rec != nullptr && rec->Type() == kNebuloType)
                NebuloSettleValues(rec);
        }
    }
    if (renderPhase != 0 && renderPhase != 1) {
        for (int pos = b.voiceModules; pos < b.voiceModules + b.programModules; ++pos) {
            const int slot = connections.RenderSlot(pos);
            if (slot < kNumProgramSlots && phase[slot] == renderPhase)
                RenderWith(connections, mRecords[pos], slot, mInputs);
        }
        return;
    }
    if (replan)
        WorkOutRenderPlans();
    const int which = renderPhase == 1 ? 2 : voicesSound ? 0 : 1;
    bool valuesOwed = false;
    for (const RenderStep *s = mPlans[which], *end = s + mPlanLength[which]; s != end; ++s) {
        ModuleRecord* rec = mRecords[s->pos];
        const ConnectionRecord* const r = s->records;
        ModuleOutput* const* const sources = s->sources;
        if (s->kind == kStepRender) [[likely]] {
            // The plan's render function while the record is of the planned type (a
            // step without one has the type -1).
            if (rec != nullptr && rec->Type() == s->type)
                s->render(rec, r, sources, s->counts);
            else
                RenderModuleRecord(rec, r, sources, s->counts);
        } else if (s->kind == kStepNoiseFirstSample) {
            NoiseRenderFirstSample(rec);
        } else if (s->kind == kStepLfoAdvance) {
            LfoAdvance(rec, r, sources, s->counts);
            valuesOwed = true;
        } else {
            NebuloAdvance(rec, r, sources, s->counts);
            valuesOwed = true;
        }
    }
    if (valuesOwed && which == 0)
        mUnreadValuesOwed = true;   // nobody reads them while these plans stand
    else if (valuesOwed)
        mLfoValuesOwed = true;
}

namespace {

constexpr int kGateType = 1;

// The module's next render changes nothing while its inputs stand.
bool RenderSettled(ModuleRecord* record, ModuleOutput* const* sources, const std::uint8_t* counts) {
    switch (record->Type()) {
    case kLfoDelayType:
        return LfoDelaySettled(record, sources, counts);
    case kSequencerType:
        return SequencerSettled(record, sources, counts);
    case kGateType: {
        const auto* gate = static_cast<const GateRecord*>(record);
        return GateSettled(*gate, gate->block != nullptr ? gate->block->As<GateParameters>().gateValue : 0.0f);
    }
    default:
        return false;
    }
}

} // namespace

bool Program::ReadByRendering(int slot, int from) const {
    for (int i = from; i < connections.Count(); ++i) {
        const ConnectionDescriptor d = connections.RecordAt(i).descriptor;
        if (d.SourceSlot() != slot)
            continue;
        const int dest = d.DestSlot();
        if (dest >= kNumSlots)
            return true;
        const ModuleTypeOps* ops = FindModuleType(kModuleSlots[dest].type);
        if (ops != nullptr && ops->render != nullptr)
            return true;
    }
    return false;
}

bool Program::ReadInProgram(int slot) const { return ReadByRendering(slot, connections.VoiceConnectionCount()); }

bool Program::QuietReaders(int slot, std::uint64_t& readers) const {
    readers = 0;
    for (int i = connections.VoiceConnectionCount(); i < connections.Count(); ++i) {
        const ConnectionDescriptor d = connections.RecordAt(i).descriptor;
        if (d.SourceSlot() != slot)
            continue;
        const int dest = d.DestSlot();
        if (dest >= kNumSlots)
            return false;
        const ModuleTypeOps* ops = FindModuleType(kModuleSlots[dest].type);
        if (ops == nullptr || ops->render == nullptr)
            continue;   // reads nothing
        // The LFO input of an LFO delay of plan 1 that nobody else in the program reads:
        // one render takes the new values (its gate input would take edges).
        if (d.DestInput() != 0)
            return false;
        int found = -1;
        for (int k = 0, n = mPlanLength[1]; k < n && found < 0; ++k) {
            const RenderStep& s = mPlans[1][k];
            if (connections.RenderSlot(s.pos) == dest && s.kind == kStepRender &&
                mRecords[s.pos]->Type() == kLfoDelayType)
                found = k;
        }
        if (found < 0 || found >= 64 || ReadInProgram(dest))
            return false;
        readers |= std::uint64_t{1} << found;
    }
    return true;
}

int Program::QuietBlocks() {
    if (context == nullptr || !context->idleShortcuts || !RenderPlansKnown() || mOwedBlocks != 0)
        return 0;
    const ConnectionRecord* records = connections.Records();
    int quiet = kQuietForever;
    mNextSolo = 0;
    for (int which = 1; which <= 2; ++which) {
        for (int k = 0, n = mPlanLength[which]; k < n; ++k) {
            const RenderStep& s = mPlans[which][k];
            ModuleRecord* rec = mRecords[s.pos];
            const ConnectionRecord* r = s.first >= 0 ? records + s.first : nullptr;
            ModuleOutput* const* sources = s.first >= 0 ? mInputs + s.first : nullptr;
            const std::uint8_t* counts = s.first >= 0 ? s.counts : nullptr;
            int q;
            switch (s.kind) {
            case kStepNoiseFirstSample:
                q = kQuietForever;   // read only at sample-and-hold blocks, which the LFO counts
                break;
            case kStepLfoAdvance:
                q = LfoQuietBlocks(rec, r, sources, counts, mQuiet[k]);
                break;
            case kStepNebuloAdvance:
                q = NebuloQuietBlocks(rec, r, sources, counts, mQuiet[k]);
                break;
            default:
                q = RenderSettled(rec, sources, counts) ? kQuietForever : 0;
                break;
            }
            if (which == 1) {
                mQuietDone[k] = 0;
                mQuietDue[k] = 0;
                mRenderDue[k] = 0;
                mReaders[k] = 0;
                // A modulator read in the program by LFO delays alone renders its value
                // blocks on its own; the delays render once in the block after.
                if ((s.kind == kStepLfoAdvance || s.kind == kStepNebuloAdvance) && q < kQuietForever &&
                    QuietReaders(connections.RenderSlot(s.pos), mReaders[k])) {
                    mQuietDue[k] = static_cast<std::uint32_t>(q) + 1;
                    mNextSolo = mNextSolo == 0 ? mQuietDue[k] : std::min(mNextSolo, mQuietDue[k]);
                    q = kQuietForever;
                }
            }
            quiet = std::min(quiet, q);
            if (quiet <= 0)
                return 0;
        }
        if (which == 1) {
            std::uint64_t readers = 0;
            for (int k = 0, n = mPlanLength[1]; k < n; ++k)
                readers |= mReaders[k];
            mSoloCount = 0;
            mSoloLfos = 0;
            for (int k = 0, n = mPlanLength[1]; k < n; ++k) {
                if (mPlans[1][k].kind != kStepRender || ((readers >> k) & 1u) != 0)
                    mSoloSteps[mSoloCount++] = static_cast<std::uint8_t>(k);
                if (mPlans[1][k].kind == kStepLfoAdvance)
                    mSoloLfos |= std::uint64_t{1} << k;
            }
        }
    }
    return quiet;
}

namespace {

void SkipBlocks(std::uint8_t kind, ModuleRecord* rec, const QuietSteps& steps, std::uint32_t blocks) {
    switch (kind) {
    case 1:
        NoiseSkipBlocks(rec, blocks);
        break;
    case 2:
        LfoSkipBlocks(rec, steps, blocks);
        break;
    case 3:
        NebuloSkipBlocks(rec, steps, blocks);
        break;
    default:
        break;   // settled: its blocks changed nothing
    }
}

} // namespace

void Program::RenderSolos() {
    static_assert(kStepNoiseFirstSample == 1 && kStepLfoAdvance == 2 && kStepNebuloAdvance == 3);
    const ConnectionRecord* records = connections.Records();
    const std::uint32_t block = mOwedBlocks;
    const std::uint8_t* const solo = mSoloSteps;
    const int n = mSoloCount;
    // Only an LFO reads the noise (its sample-and-hold input): for one, the noise comes
    // up to the block before and then moves through this one in plan order.
    bool lfoDue = false;
    for (std::uint64_t bits = mSoloLfos; bits != 0; bits &= bits - 1)
        lfoDue |= mQuietDue[__builtin_ctzll(bits)] == block;
    // The next block due: each step's own once it has run (no later step changes it),
    // and the readers' render in the coming block.
    std::uint32_t next = 0;
    auto take = [&next](std::uint32_t due) {
        if (due != 0)
            next = next == 0 ? due : std::min(next, due);
    };
    if (lfoDue)
        for (int i = 0; i < n; ++i)
            if (const int k = solo[i]; mPlans[1][k].kind == kStepNoiseFirstSample) {
                NoiseSkipBlocks(mRecords[mPlans[1][k].pos], block - 1 - mQuietDone[k]);
                mQuietDone[k] = block - 1;
            }
    for (int i = 0; i < n; ++i) {
        const int k = solo[i];
        const RenderStep& s = mPlans[1][k];
        ModuleRecord* rec = mRecords[s.pos];
        if (s.kind == kStepRender) {
            if (mRenderDue[k] == block) {
                mRenderDue[k] = 0;
                if (s.first < 0)
                    RenderModuleRecord(rec, nullptr, nullptr, nullptr);
                else
                    RenderModuleRecord(rec, records + s.first, mInputs + s.first, s.counts);
            }
        } else if (s.kind == kStepNoiseFirstSample) {
            if (lfoDue) {
                NoiseSkipBlocks(rec, 1);
                mQuietDone[k] = block;
            }
        } else if (mQuietDue[k] == block) {
            SkipBlocks(s.kind, rec, mQuiet[k], block - 1 - mQuietDone[k]);
            const ConnectionRecord* r = records + s.first;
            ModuleOutput* const* sources = mInputs + s.first;
            int q;
            bool wrote;
            if (s.kind == kStepLfoAdvance) {
                LfoAdvance(rec, r, sources, s.counts);
                wrote = static_cast<LfoRecord*>(rec)->valuesOwed == 0;
                q = LfoQuietBlocks(rec, r, sources, s.counts, mQuiet[k]);
            } else {
                NebuloAdvance(rec, r, sources, s.counts);
                wrote = static_cast<NebuloRecord*>(rec)->valuesOwed == 0;
                q = NebuloQuietBlocksWithin(rec, r, sources, s.counts, mQuiet[k]);
            }
            mQuietDone[k] = block;
            mQuietDue[k] = block + static_cast<std::uint32_t>(q) + 1;
            if (wrote && mReaders[k] != 0) {
                for (std::uint64_t bits = mReaders[k]; bits != 0; bits &= bits - 1)
                    mRenderDue[__builtin_ctzll(bits)] = block + 1;
                take(block + 1);
            }
        }
        // A reader's render is only ever due in the block after its modulator wrote,
        // so one met here was due now and has run: none but those just set is left.
        take(mQuietDue[k]);
    }
    // Positions outside the list have no block due.
    mNextSolo = next;
}

std::uint32_t Program::OwedBlocks() const {
    std::uint32_t most = 0;
    for (int k = 0, n = mPlanLength[1]; k < n; ++k)
        if (mPlans[1][k].kind != kStepRender)
            most = std::max(most, mOwedBlocks - mQuietDone[k]);
    return mOwedBlocks != 0 ? most : 0;
}

void Program::CatchUp() {
    const std::uint32_t blocks = mOwedBlocks;
    if (blocks == 0)
        return;
    mOwedBlocks = 0;
    mNextSolo = 0;
    for (int k = 0, n = mPlanLength[1]; k < n; ++k) {
        const RenderStep& s = mPlans[1][k];
        SkipBlocks(s.kind, mRecords[s.pos], mQuiet[k], blocks - mQuietDone[k]);
        mQuietDone[k] = 0;
        mQuietDue[k] = 0;
        mRenderDue[k] = 0;   // due after the owed blocks: the next render is that block
    }
}

void Program::RenderVoice(Voice& voice, float* const* buses) {
    if (voice.State() == kVoiceFree)
        return;
    ForgetKeptVoices();   // the voice output takes its buses here
    const BandCounts& b = connections.Bands();
    const int gateEnd = b.gate;
    const int controlEnd = gateEnd + b.voiceControl;
    const int envelopeEnd = controlEnd + b.envelopes;
    const int outputEnd = envelopeEnd + b.voiceOutputs;

    bool anyActive = false;
    for (int pos = controlEnd; pos < envelopeEnd; ++pos) {
        ModuleRecord* rec = voice.records[pos];
        RenderWith(connections, rec, connections.RenderSlot(pos), voice.inputs);
        if (rec != nullptr && rec->Type() == 6 && !EnvelopeIsIdle(rec))
            anyActive = true;
    }
    if (voice.State() == kVoiceReleased && !anyActive) {
        voice.SetState(kVoiceFinished);
        return;
    }
    for (int pos = gateEnd; pos < controlEnd; ++pos)
        RenderWith(connections, voice.records[pos], connections.RenderSlot(pos), voice.inputs);
    for (int pos = outputEnd; pos < b.voiceModules; ++pos)
        RenderWith(connections, voice.records[pos], connections.RenderSlot(pos), voice.inputs);
    for (int pos = envelopeEnd, pair = 0; pos < outputEnd; ++pos, ++pair) {
        ModuleRecord* rec = voice.records[pos];
        if (rec == nullptr)
            continue;
        const bool inRange = pair < kNumBusesPerProgram / 2 && buses != nullptr;
        SetVoiceOutputDestinations(rec, inRange ? buses[2 * pair] : nullptr, inRange ? buses[2 * pair + 1] : nullptr);
        RenderWith(connections, rec, connections.RenderSlot(pos), voice.inputs);
    }
    for (int pos = 0; pos < gateEnd; ++pos)
        RenderWith(connections, voice.records[pos], connections.RenderSlot(pos), voice.inputs);
}

// The voices of the program, one module position at a time across them. Every
// voice still renders its modules in the same order as RenderVoice and no module
// of one voice reads another voice's state, so each voice's output is the same;
// voice outputs add into the buses in the order of the list, as before.
const Program::VoiceFeed* Program::VoiceFeeds() {
    if (mFeedsKnown && mFeedsGeneration == connections.Generation() && mFeedsRecords == connections.Records())
        return mFeeds;
    for (int pos = 0; pos < kNumSlots; ++pos) {
        const int slot = connections.RenderSlot(pos);
        const int first = slot < kNumSlots ? connections.FirstRecordOf(slot) : -1;
        VoiceFeed& f = mFeeds[pos];
        f.records = first >= 0 ? connections.Records() + first : nullptr;
        f.counts = first >= 0 ? connections.InputCountsOf(slot) : nullptr;
        f.first = first;
        f.type = slot < kNumSlots ? kModuleSlots[slot].type : -1;
        f.render = RenderFunctionOf(f.type);
        f.renderVoices = RenderVoicesFunctionOf(f.type);
    }
    mFeedsKnown = true;
    ++mFeedsVersion;
    mFeedsGeneration = connections.Generation();
    mFeedsRecords = connections.Records();
    return mFeeds;
}

void Program::RenderVoices(Voice* const* list, int count, float* const* buses) {
    const BandCounts& b = connections.Bands();
    const int gateEnd = b.gate;
    const int controlEnd = gateEnd + b.voiceControl;
    const int envelopeEnd = controlEnd + b.envelopes;
    const int outputEnd = envelopeEnd + b.voiceOutputs;
    const int positions = b.voiceModules;

    // The kept feeds checked here, the call only when they are worked out again.
    const VoiceFeed* feeds =
        mFeedsKnown && mFeedsGeneration == connections.Generation() && mFeedsRecords == connections.Records()
            ? mFeeds
            : VoiceFeeds();
    auto renderOne = [](const VoiceFeed& f, ModuleRecord* rec, Voice& voice) {
        if (rec == nullptr)
            return;
        ModuleOutput* const* sources = f.records != nullptr ? voice.inputs + f.first : nullptr;
        if (rec->Type() != f.type)
            RenderModuleRecord(rec, f.records, sources, f.counts);
        else if (f.render != nullptr)
            f.render(rec, f.records, sources, f.counts);
    };

    Voice* live[kNumVoices];
    int m = 0;
    bool released = false;
    for (int k = 0; k < count && k < kNumVoices; ++k) {
        const std::uint32_t state = list[k]->State();
        released = released || state == kVoiceReleased;
        if (state != kVoiceFree)
            live[m++] = list[k];
    }
    if (m == 0)
        return;
    if (m == 1) {
        // A lone voice: each module straight through its own render (its voice output
        // takes the buses here, not through the kept lists).
        mKeptLive.valid = false;
        mKeptActive.valid = false;
        Voice& voice = *live[0];
        Voice* const lone[1] = {&voice};
        if (!KeptVoicesHold(mKeptLone, lone, 1)) {
            PlanLoneVoice(voice, positions, gateEnd, controlEnd, outputEnd);
            KeepVoices(mKeptLone, lone, 1);
        }
        auto renderLone = [&](int pos) {
            LoneStep& step = mLone[pos];
            const VoiceFeed& f = feeds[pos];
            if (step.batch != nullptr)
                step.batch(&step.record, &step.sources, 1, f.records, f.counts);
            else if (step.render != nullptr)
                step.render(step.record, f.records, step.sources, f.counts);
        };
        for (int pos = controlEnd; pos < envelopeEnd; ++pos)
            renderLone(pos);
        ModuleRecord* const* own = voice.records;
        if (voice.State() == kVoiceReleased) {
            bool anyActive = false;
            for (int pos = controlEnd; pos < envelopeEnd && !anyActive; ++pos)
                anyActive = own[pos] != nullptr && own[pos]->Type() == 6 && !EnvelopeIsIdle(own[pos]);
            if (!anyActive) {
                voice.SetState(kVoiceFinished);
                return;
            }
        }
        for (int pos = gateEnd; pos < controlEnd; ++pos)
            renderLone(pos);
        for (int pos = outputEnd; pos < positions; ++pos)
            renderLone(pos);
        for (int pos = envelopeEnd, pair = 0; pos < outputEnd; ++pos, ++pair) {
            const bool inRange = pair < kNumBusesPerProgram / 2 && buses != nullptr;
            SetVoiceOutputDestinations(own[pos], inRange ? buses[2 * pair] : nullptr,
                                       inRange ? buses[2 * pair + 1] : nullptr);
            renderLone(pos);
        }
        for (int pos = 0; pos < gateEnd; ++pos)
            renderLone(pos);
        return;
    }
    // The kept lists of each position, gathered again when the voices that render it,
    // their records or the feeds have changed since.
    if (!KeptVoicesHold(mKeptLive, live, m)) {
        for (int pos = controlEnd; pos < envelopeEnd; ++pos)
            GatherPosition(pos, live, m, false);
        KeepVoices(mKeptLive, live, m);
    }
    auto renderKept = [&](int pos, Voice* const* set, int n) {
        const VoiceFeed& f = feeds[pos];
        const KeptPosition& kept = mKept[pos];
        if (!kept.each) {
            if (kept.call != nullptr)
                kept.call(mKeptRecords[pos], mKeptSources[pos], kept.count, f.records, f.counts);
            return;
        }
        if (kept.one != nullptr) {
            for (int k = 0; k < kept.count; ++k)
                kept.one(mKeptRecords[pos][k], f.records, mKeptSources[pos][k], f.counts);
            return;
        }
        for (int v = 0; v < n; ++v)
            renderOne(f, set[v]->records[pos], *set[v]);
    };

    for (int pos = controlEnd; pos < envelopeEnd; ++pos)
        renderKept(pos, live, m);
    // Envelopes leave the voices' states alone: without a released voice every live one
    // renders on.
    Voice* kept[kNumVoices];
    Voice* const* active = released ? kept : live;
    int n = released ? 0 : m;
    for (int k = 0; k < m && released; ++k) {
        Voice& voice = *live[k];
        if (voice.State() == kVoiceReleased) {
            bool anyActive = false;
            for (int pos = controlEnd; pos < envelopeEnd && !anyActive; ++pos) {
                const ModuleRecord* rec = voice.records[pos];
                anyActive = rec != nullptr && rec->Type() == 6 && !EnvelopeIsIdle(rec);
            }
            if (!anyActive) {
                voice.SetState(kVoiceFinished);
                continue;
            }
        }
        kept[n++] = &voice;
    }
    if (n == 0)
        return;

    const bool gather = !KeptVoicesHold(mKeptActive, active, n);
    if (gather) {
        for (int pos = 0; pos < controlEnd; ++pos)
            GatherPosition(pos, active, n, pos >= gateEnd);
        for (int pos = envelopeEnd; pos < positions; ++pos)
            GatherPosition(pos, active, n, pos >= outputEnd);
        KeepVoices(mKeptActive, active, n);
    }
    for (int pos = gateEnd; pos < controlEnd; ++pos)
        renderKept(pos, active, n);
    for (int pos = outputEnd; pos < positions; ++pos)
        renderKept(pos, active, n);
    for (int pos = envelopeEnd, pair = 0; pos < outputEnd; ++pos, ++pair) {
        const bool inRange = pair < kNumBusesPerProgram / 2 && buses != nullptr;
        float* const first = inRange ? buses[2 * pair] : nullptr;
        float* const second = inRange ? buses[2 * pair + 1] : nullptr;
        KeptPosition& kp = mKept[pos];
        // Freshly gathered records have no buses yet.
        if (gather || kp.buses[0] != first || kp.buses[1] != second) {
            for (int v = 0; v < n; ++v)
                SetVoiceOutputDestinations(active[v]->records[pos], first, second);
            kp.buses[0] = first;
            kp.buses[1] = second;
        }
        renderKept(pos, active, n);
    }
    for (int pos = 0; pos < gateEnd; ++pos)
        renderKept(pos, active, n);
}

// What renders each position of a lone voice: a fed filter or oscillator of its type
// in a batch of one (outside the envelope, voice output and gate bands), else the
// record's own render: its type's where the record is of the slot's type.
void Program::PlanLoneVoice(Voice& voice, int positions, int gateEnd, int controlEnd, int outputEnd) {
    for (int pos = 0; pos < positions; ++pos) {
        const VoiceFeed& f = mFeeds[pos];
        LoneStep& step = mLone[pos];
        ModuleRecord* rec = voice.records[pos];
        step.record = rec;
        step.sources = f.records != nullptr ? voice.inputs + f.first : nullptr;
        step.render = nullptr;
        step.batch = nullptr;
        if (rec == nullptr)
            continue;
        const bool batches = (pos >= gateEnd && pos < controlEnd) || pos >= outputEnd;
        const int type = rec->Type();
        if (batches && f.records != nullptr && (f.type == 4 || f.type == 3) && (type == 4 || type == 3)) {
            step.batch = type == 4 ? &RenderFilters : &RenderOscillators;
            continue;
        }
        step.render = type != f.type ? &RenderModuleRecord : f.render;
    }
}

bool Program::KeptVoicesHold(const KeptVoices& kept, Voice* const* set, int n) const {
    if (!kept.valid || kept.count != n || kept.recordChanges != mRecordChanges || kept.feedsVersion != mFeedsVersion)
        return false;
    return std::memcmp(kept.voices, set, static_cast<std::size_t>(n) * sizeof(Voice*)) == 0;
}

void Program::KeepVoices(KeptVoices& kept, Voice* const* set, int n) {
    kept.valid = true;
    kept.recordChanges = mRecordChanges;
    kept.feedsVersion = mFeedsVersion;
    kept.count = n;
    std::copy(set, set + n, kept.voices);
}

// One position of the voices of `set`: in one call where there are several, the slot's
// type renders many voices and every record there is of that type (the records of the
// voices that have one, with each voice's input links), else voice by voice. With
// `batches` a fed filter or oscillator position goes to its batch with every voice's
// record, null or not, when the first record there (type 0 passed over) is of that type.
void Program::GatherPosition(int pos, Voice* const* set, int n, bool batches) {
    const VoiceFeed& f = mFeeds[pos];
    KeptPosition& kept = mKept[pos];
    ModuleRecord** records = mKeptRecords[pos];
    ModuleOutput* const** sources = mKeptSources[pos];
    kept.buses[0] = kept.buses[1] = nullptr;
    if (batches && f.records != nullptr && (f.type == 4 || f.type == 3)) {
        const int first = f.first;
        for (int v = 0; v < n; ++v) {
            records[v] = set[v]->records[pos];
            sources[v] = set[v]->inputs + first;
        }
        int type = records[0] != nullptr ? records[0]->Type() : 0;
        for (int v = 1; v < n && type == 0; ++v)
            if (records[v] != nullptr)
                type = records[v]->Type();
        if (type == 4 || type == 3) {
            kept.each = false;
            kept.call = type == 4 ? &RenderFilters : &RenderOscillators;
            kept.count = static_cast<std::uint8_t>(n);
            return;
        }
    }
    kept.each = true;
    kept.call = nullptr;
    kept.one = nullptr;
    kept.count = 0;
    const std::uint32_t want = static_cast<std::uint32_t>(f.type) << 3;
    std::uint32_t odd = 0;
    int k = 0;
    for (int v = 0; v < n; ++v) {
        ModuleRecord* rec = set[v]->records[pos];
        if (rec == nullptr)
            continue;
        odd |= rec->header ^ want;
        records[k] = rec;
        sources[k] = f.records != nullptr ? set[v]->inputs + f.first : nullptr;
        ++k;
    }
    if ((odd & (0x3Fu << 3)) != 0)
        return;   // voice by voice, each record through its own type
    kept.count = static_cast<std::uint8_t>(k);
    if (f.renderVoices != nullptr && n > 1) {
        kept.each = false;
        kept.call = k > 0 ? f.renderVoices : nullptr;
    } else {
        kept.one = f.render;   // null: nothing renders
        if (kept.one == nullptr)
            kept.each = false;
    }
}

// --- Program: connection edits ------------------------------------------------------

void Program::RecountConnections() {
    CatchUp();
    for (int slot = 0; slot < kNumProgramSlots; ++slot) {
        blocks[slot].connectionsIn = 0;
        blocks[slot].connectionsOut = 0;
    }
    for (int i = 0; i < connections.Count(); ++i) {
        const ConnectionDescriptor d = connections.RecordAt(i).descriptor;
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
    ModuleRecord* moved[kNumSlots] = {};
    for (int pos = 0; pos < kNumSlots; ++pos) {
        ModuleRecord* rec = records[pos];
        if (rec == nullptr)
            continue;
        if (pos < kPositionMapSize && map[pos] != kNoPosition && map[pos] < kNumSlots) {
            moved[map[pos]] = rec;
        } else if (pos < ownTo && rec->block >= blocks && rec->block < blocks + kNumProgramSlots) {
            ReturnRecord(static_cast<int>(rec->block - blocks), rec);
        }
    }
    std::copy(std::begin(moved), std::end(moved), records);
}

int Program::LinkVoiceInput(Voice& voice, int index, ConnectionDescriptor descriptor) {
    const int count = connections.Count();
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
    ReleaseLink(voice.inputs[index], connections.RecordAt(index).descriptor.SourceSlot());
    const int count = std::min(connections.Count(), kMaxConnections);
    for (int i = index; i + 1 < count; ++i)
        voice.inputs[i] = voice.inputs[i + 1];
    if (count > 0)
        voice.inputs[count - 1] = nullptr;
    return 0;
}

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
    const std::uint8_t oldSrcPos = connections.PositionOf(src);
    const std::uint8_t oldDstPos = connections.PositionOf(dst);

    std::uint8_t map[kPositionMapSize];
    connections.InsertAt(index, record, map);
    RecountConnections();
    if (!built)
        return 0;

    for (int i = connections.Count() - 1; i > index; --i)
        mInputs[i] = mInputs[i - 1];
    mInputs[index] = nullptr;
    MoveRecords(mRecords, map, 0);
    const std::uint8_t srcPos = connections.PositionOf(src);
    if (oldSrcPos == kNoPosition && srcPos != kNoPosition) {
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

    const bool voiceRange = index < connections.VoiceConnectionCount();
    int result = 0;
    if (voiceRange)
        for (int i = 0; i < kNumVoices && voices != nullptr; ++i)
            if (voices[i].Owner() == this->index)
                result |= UnlinkVoiceInput(voices[i], index);
    if (!voiceRange)
        ReleaseLink(mInputs[index], src);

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
                    voices[i].records[srcPos] = nullptr;
                }
        } else {
            ReturnRecord(src, mRecords[srcPos]);
            mRecords[srcPos] = nullptr;
            for (int i = 0; i < kNumVoices && voices != nullptr; ++i)
                if (voices[i].Owner() == this->index)
                    voices[i].records[srcPos] = nullptr;
        }
    }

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
    const bool lastChunk = (data[1] & 0xFF) != 0;
    const bool firstChunk = (data[1] >> 8) == 0;
    const int records = firstChunk ? (count - 3) / 8 : count / 8;
    if (records < 0)
        return;
    // A new list under a built program: take the program down first and build it
    // again on the new list, so no record or link outlives the order it was made for.
    const bool rebuild = lastChunk && built;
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
