// Kernel-side programs (parts of the multi) and the shared voices: note lists,
// voice allocation, building a program's modules and wiring its voices.
#pragma once

#include "connections.h"
#include "kernelcontext.h"
#include "modulerecord.h"
#include "moduletypes.h"

#include <cstdint>

namespace halcyonx {

inline constexpr int kNumPrograms = 4;
inline constexpr int kNumBusesPerProgram = 8;

enum VoiceStateCode : std::uint32_t { kVoiceFree = 0, kVoicePlaying = 1, kVoiceReleased = 2, kVoiceFinished = 3 };
inline constexpr int kNoOwner = 31;
inline constexpr std::uint8_t kNoEntry = 0xFF;

class Program;

struct Voice {
    // bits 0-4 own index, bits 17-21 owning program (31 = none), bits 22-24 state
    std::uint32_t voiceState = 0;
    KernelContext* context = nullptr;
    ModulePoolBase* const* pools = nullptr;
    Program* program = nullptr;
    int key = 0;
    std::uint8_t releaseFlag = 0;
    // Records by render position: the voice's own, then the program's and external ones.
    ModuleRecord* records[kNumSlots] = {};
    // One input link per connection into a voice-level module.
    ModuleOutput* inputs[kMaxConnections] = {};

    int Index() const { return static_cast<int>(voiceState & 0x1Fu); }
    int Owner() const { return static_cast<int>((voiceState >> 17) & 0x1Fu); }
    std::uint32_t State() const { return (voiceState >> 22) & 0x7u; }
    void SetOwner(int p) { voiceState = (voiceState & ~(0x1Fu << 17)) | ((static_cast<std::uint32_t>(p) & 0x1Fu) << 17); }
    void SetState(std::uint32_t s) {
        voiceState = (voiceState & ~(0x7u << 22)) | ((s & 0x7u) << 22);
        if (context != nullptr) {
            const std::uint32_t bit = 1u << Index();
            const std::uint32_t now = State();
            if (now == kVoicePlaying || now == kVoiceReleased)
                context->soundingVoices |= bit;
            else
                context->soundingVoices &= ~bit;
        }
    }
};

// 32 entries {next, previous, key, velocity}, 0xFF = none.
struct NoteList {
    struct Entry {
        std::uint8_t next, previous, key, velocity;
    };
    Entry entries[32];
    std::uint8_t freeHead, first, last, count;

    void Reset();
    bool Contains(int key) const;
    // Adds at the end (a full list first gives up the key of its first entry);
    // true when the list now holds exactly one entry.
    bool Append(int key, int velocity);
    // Keeps keys ascending; after earlier entries of the same key. -1 when full.
    int InsertSorted(int key, int velocity);
    // Unlinks the newest entry of key; -1 when there is none.
    int Remove(int key);
    int FirstKey() const { return first != kNoEntry ? entries[first].key : -1; }
    int LastKey() const { return last != kNoEntry ? entries[last].key : -1; }
    int FirstVelocity() const { return first != kNoEntry ? entries[first].velocity : 0; }
    int LastVelocity() const { return last != kNoEntry ? entries[last].velocity : 0; }
};

// Parameter block of slot 27 (the part's voice assignment).
struct AssignBlock {
    std::uint32_t assignWord;
    std::uint8_t lowKey;
    std::uint8_t highKey;
    std::uint8_t voiceCount;

    int Mode() const { return static_cast<int>(assignWord & 0x7u); }
    bool Legato() const { return (assignWord >> 5) & 1u; }
    int VoicesPerNote() const { return static_cast<int>((assignWord >> 10) & 0x7u); }
};

class Program {
public:
    Program();
    virtual ~Program() = default;
    virtual void MarkPhases() {}
    virtual void ProductHook1() {}
    virtual void ProductHook2() {}
    virtual void ProductHook3() {}
    virtual void ProductHook4(int /*a*/, int /*b*/) {}

    // Notes (audio thread).
    int NoteOn(int key, int velocity);
    int NoteOffPoly(int key);
    int NoteOffMono(int key);
    int FreeVoice(Voice& voice);
    void Reset();
    void KeyPressure(int key, int pressure);
    void SetProgramGate(std::uint32_t code);
    void RenderModules(int phase);
    // The same, told whether a voice of the program is playing or releasing.
    void RenderModules(int phase, bool voicesSound);
    // A voice of the program is playing or releasing.
    bool VoicesSound() const;
    // Outside the voice range, only LFOs' sample-and-hold inputs take the slot's outputs.
    bool OnlySampleAndHoldReads(int slot) const;
    // Outside the voice range, nothing takes the slot's output values but LFO delays'
    // LFO inputs (which only scale the delay's own output) and slots that render
    // nothing: while no voice of the program sounds, nobody needs them.
    bool OnlyUnheardReads(int slot) const;
    // While no voice of the program sounds: how many coming blocks its modules write
    // no output and only move free-running clocks on (0: the next block renders).
    // Works out how to make such blocks up; the render plans must be known.
    int QuietBlocks();
    // One of those blocks was skipped; CatchUp makes them all up (every render and
    // every change of the program's wiring or voices does so first). Modulators whose
    // values only LFO delays read render their display and sample-and-hold blocks
    // on the way, so no module owes more than one such period.
    void OweBlock() {
        if (++mOwedBlocks == mNextSolo)
            RenderSolos();
    }
    // The most blocks a module still owes (what the next catch-up makes up).
    std::uint32_t OwedBlocks() const;
    void CatchUp();
    bool RenderPlansKnown() const {
        return mPlansKnown && context != nullptr && mPlansMessages == context->messagesRun &&
               mPlansCount == connections.Count() && mPlansVoiceCount == connections.VoiceConnectionCount() &&
               mPlansIdleShortcuts == context->idleShortcuts;
    }
    // RenderPlansKnown inside a quiet stretch that began with the plans known, while the
    // kernel's message count and idle shortcuts stand as they were then: only the plans'
    // own invalidation and the connection counts are left to look at.
    bool RenderPlansStand() const {
        return mPlansKnown && mPlansCount == connections.Count() &&
               mPlansVoiceCount == connections.VoiceConnectionCount();
    }
    void RenderVoice(Voice& voice, float* const* buses);
    // The program's voices of `list` (in that order), module position by position.
    void RenderVoices(Voice* const* list, int count, float* const* buses);

    // Wiring. `externals` is a null-terminated list of records of global slots.
    int Build(ModuleRecord* const* externals);
    // Builds the program again on the externals it holds: every module starts fresh.
    int Rebuild();
    int AssignVoice(Voice& voice, int key, int programIndex);
    int ReleaseVoiceModules(Voice& voice);
    void RecountConnections();
    int AddConnectionAt(int index, const ConnectionRecord& record);
    int RemoveConnectionAt(int index);
    // Opcode 17: replaces the record at index and re-links it in every owned voice.
    int ReplaceConnectionAt(int index, const ConnectionRecord& record);
    int LinkVoiceInput(Voice& voice, int index, ConnectionDescriptor descriptor);
    int UnlinkVoiceInput(Voice& voice, int index);
    // A connection-list chunk (type 50 load); the list is applied with the last chunk.
    void LoadConnectionChunk(const std::uint16_t* data, int count);

    AssignBlock& Assign() { return blocks[27].As<AssignBlock>(); }
    const AssignBlock& Assign() const { return blocks[27].As<AssignBlock>(); }
    bool KeyInRange(int key) const { return key >= Assign().lowKey && key <= Assign().highKey; }

    int OwnedVoices() const;
    ModuleRecord* RecordAt(int position) const { return position < kNumSlots ? mRecords[position] : nullptr; }
    ModuleRecord* RecordOfSlot(int slot) const { return RecordAt(connections.PositionOf(slot)); }
    ModuleOutput* ProgramInput(int index) const { return mInputs[index]; }
    int ExternalCount() const { return mExternalCount; }

    int index = -1;
    int channel = 0;
    std::uint8_t built = 0;
    std::uint8_t enabled = 0;
    // A block passed while the program was switched off and silent (its modules did not render).
    std::uint8_t missedBlocks = 0;
    ModuleParameterBlock blocks[kNumProgramSlots] = {};
    ConnectionManager connections;   // render order and inputs of the program's modules
    Voice* voices = nullptr;
    KernelContext* context = nullptr;
    ModulePoolBase* const* pools = nullptr;
    float pitchBend = 0.0f;
    float channelPressure = 0.0f;
    NoteList heldNotes;
    NoteList releasedNotes;
    std::uint8_t phase[kNumProgramSlots] = {};   // render phase of each program-level slot

protected:
    enum class Range { Voice, Program, Global };
    int LinkInputs(ModuleRecord* const* records, Range range, ModuleOutput** table);
    void StartVoice(Voice& voice, int key, int velocity, bool gate);
    ModuleRecord* TakeRecord(int slot, int voiceNumber, int* error);
    void ReturnRecord(int slot, ModuleRecord* record);
    void ReleaseLink(ModuleOutput*& link, int sourceSlot);
    ModuleRecord* ExternalOfSlot(int slot) const;
    void PlaceExternals(ModuleRecord** records) const;
    void MoveRecords(ModuleRecord** records, const std::uint8_t* map, int ownTo);
    void ReleaseRecords();
    bool ReadOnlyBySampleAndHold(int slot) const;
    // No connection (voice or program) takes the slot's outputs to a module that renders.
    bool ReadByNone(int slot) const;
    bool ReadOnlyUnheard(int slot) const;
    // Outside the voice range, a module that renders (or a global slot) takes the slot's outputs.
    bool ReadInProgram(int slot) const;
    // Whether a connection from index `from` on takes the slot's outputs to a module that
    // renders (or out of the module slots).
    bool ReadByRendering(int slot, int from) const;
    // Outside the voice range only the LFO inputs of LFO delays of plan 1 that nobody in
    // the program reads take the slot's outputs: `readers` gets their plan positions.
    bool QuietReaders(int slot, std::uint64_t& readers) const;
    // A quiet block in which a modulator read only that way renders (its indicator,
    // display frame or sample-and-hold) or its delays take the values it wrote.
    void RenderSolos();
    // Brings the per-slot read facts up to date with the connections; false for a slot they do not cover.
    bool ReadsOf(int slot) const;
    int PickReleasedTarget(int key);
    int CapacityTarget(int key);

    ModuleRecord* mRecords[kNumSlots] = {};        // program-level and external records by position
    ModuleOutput* mInputs[kMaxConnections] = {};   // program input table
    ModuleRecord* mExternals[kNumSlots - kFirstGlobalSlot + 1] = {};
    int mExternalCount = 0;

    // OnlySampleAndHoldReads per program slot, worked out again after any message
    // or change of the connection count.
    mutable bool mReadsKnown = false;
    mutable std::uint32_t mReadsMessages = 0;
    mutable int mReadsCount = -1;
    mutable int mReadsVoiceCount = -1;
    mutable std::uint32_t mReadsWorkedOut = 0;   // bit per slot
    mutable bool mSampleAndHoldOnly[kNumProgramSlots] = {};
    mutable bool mUnheardOnly[kNumProgramSlots] = {};
    bool mLfoValuesOwed = false;   // an LFO or Nebulo moved on without its values
    bool mUnreadValuesOwed = false;   // the same for one no rendering module reads

    // The program modules each render call works through, worked out again under the
    // same conditions as the read facts: 0 phase 0 with a voice sounding, 1 phase 0
    // with none (the idle shortcuts), 2 phase 1.
    enum : std::uint8_t { kStepRender, kStepNoiseFirstSample, kStepLfoAdvance, kStepNebuloAdvance };
    struct RenderStep {
        std::int16_t pos;
        std::int16_t first;   // the slot's first connection record, or -1
        std::uint8_t kind;
        const std::uint8_t* counts;
        // The record's type when the plan was made, and its type's render function.
        int type;
        ModuleRenderFunction render;
        // The first connection record and input link (null without a connection); the
        // record array and the input table are the program's own for its life.
        const ConnectionRecord* records;
        ModuleOutput* const* sources;
    };
    void WorkOutRenderPlans();
    bool mPlansKnown = false;
    std::uint32_t mPlansMessages = 0;
    int mPlansCount = -1;
    int mPlansVoiceCount = -1;
    bool mPlansIdleShortcuts = false;
    RenderStep mPlans[3][kNumSlots] = {};
    int mPlanLength[3] = {};
    // Blocks skipped while quiet, and how each step of plan 1 makes them up.
    std::uint32_t mOwedBlocks = 0;
    QuietSteps mQuiet[kNumSlots] = {};
    std::uint32_t mQuietDone[kNumSlots] = {};   // of the owed blocks, those the step has made up
    std::uint32_t mQuietDue[kNumSlots] = {};    // owed count of the step's next block of its own (0: none)
    std::uint32_t mRenderDue[kNumSlots] = {};   // owed count at which a reader renders once (0: none)
    std::uint64_t mReaders[kNumSlots] = {};     // plan positions of the step's readers
    std::uint32_t mNextSolo = 0;                // the earliest of them (0: none)
    // Plan positions, in order, that a quiet block of their own can reach: the
    // modulators and the readers of any of them (the rest only ever count the blocks).
    std::uint8_t mSoloSteps[kNumSlots] = {};
    int mSoloCount = 0;
    std::uint64_t mSoloLfos = 0;   // plan positions of its LFO steps
    static_assert(kNumProgramSlots <= 32);

    // What feeds each voice position's module and the render operation of its slot's
    // type, the same for every voice; worked out again when the connections' generation
    // or record array changes.
    struct VoiceFeed {
        const ConnectionRecord* records;   // null when nothing feeds the slot
        const std::uint8_t* counts;
        int first;
        int type;
        ModuleRenderFunction render;
        ModuleRenderVoicesFunction renderVoices;   // null: one voice at a time
    };
    const VoiceFeed* VoiceFeeds();
    bool mFeedsKnown = false;
    std::uint32_t mFeedsGeneration = 0;
    const ConnectionRecord* mFeedsRecords = nullptr;
    VoiceFeed mFeeds[kNumSlots] = {};
    std::uint32_t mFeedsVersion = 0;   // counts the times the feeds were worked out

    // Each voice position's records and input lists across the voices that rendered
    // it, kept while the same voices render on the same records and feeds. Any record
    // a voice takes or gives back counts in mRecordChanges.
    void NoteRecordChange() { ++mRecordChanges; }
    struct KeptVoices {
        bool valid = false;
        std::uint32_t recordChanges = 0;
        std::uint32_t feedsVersion = 0;
        int count = 0;
        Voice* voices[kNumVoices] = {};
    };
    // How a kept position renders: voice by voice (through `one` on the lists where
    // every record there is of the slot's type), or in one call on the lists (of its
    // type's, or the filter or oscillator batch, whose lists hold every voice, null
    // records too; no call for a position no voice has a record in).
    struct KeptPosition {
        bool each;
        std::uint8_t count;   // entries in the lists
        ModuleRenderVoicesFunction call;
        ModuleRenderFunction one;
        float* buses[2];      // the voice output's destinations handed to the records
    };
    bool KeptVoicesHold(const KeptVoices& kept, Voice* const* set, int n) const;
    void KeepVoices(KeptVoices& kept, Voice* const* set, int n);
    // Gathers position pos across the voices of `set` the way RenderVoices renders it.
    void GatherPosition(int pos, Voice* const* set, int n, bool batches);
    // A lone voice's positions: its record and input links with the call that renders
    // it (a batch of one for filters and oscillators; none without a record).
    struct LoneStep {
        ModuleRecord* record;
        ModuleOutput* const* sources;
        ModuleRenderFunction render;
        ModuleRenderVoicesFunction batch;
    };
    void PlanLoneVoice(Voice& voice, int positions, int gateEnd, int controlEnd, int outputEnd);
    KeptVoices mKeptLone;
    LoneStep mLone[kNumVoiceSlots] = {};
    std::uint32_t mRecordChanges = 0;
    KeptVoices mKeptLive;     // the voices the envelopes rendered
    KeptVoices mKeptActive;   // the voices the other positions rendered
    // The voice band holds voice slots only, one position each.
    KeptPosition mKept[kNumVoiceSlots] = {};
    ModuleRecord* mKeptRecords[kNumVoiceSlots][kNumVoices] = {};
    ModuleOutput* const* mKeptSources[kNumVoiceSlots][kNumVoices] = {};

public:
    // The kept lists are gathered again at the next render (the voice sets and records
    // may stand as they are).
    void ForgetKeptVoices() {
        mKeptLone.valid = false;
        mKeptLive.valid = false;
        mKeptActive.valid = false;
    }
};

class HalcyonXProgram final : public Program {
public:
    void MarkPhases() override;
};

} // namespace halcyonx
