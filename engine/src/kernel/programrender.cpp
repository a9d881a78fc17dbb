// The program's render of a block: its modules in order, the solos, the skipped quiet
// blocks and a lone voice's render.
#include "program.h"

#include "engine/src/modules/envelopemodule.h"
#include "engine/src/modules/gatemodule.h"
#include "engine/src/modules/lfomodule.h"
#include "engine/src/modules/nebulomodule.h"
#include "engine/src/modules/noisemodule.h"
#include "engine/src/modules/sequencermodule.h"
#include "engine/src/modules/voiceoutputmodule.h"
#include "modulepool.h"
#include "moduletypes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace halcyonx {

namespace {

// Pairs a slot's connection records with its source outputs: `table` runs parallel to the
// manager's records, so the same `first` offsets both. A negative `first` means the slot has no
// input records, and the module then renders with null records, sources and counts. Program
// modules pass `mInputs` as the table, voice modules their voice's `inputs`.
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

// Counts only voices owned by this program that are playing or released. A voice that is finished
// or belongs to another program does not keep the program in its sounding plan.
bool Program::VoicesSound() const {
    if (voices != nullptr)
        for (int i = 0; i < kNumVoices; ++i)
            if (voices[i].Owner() == index &&
                (voices[i].State() == kVoicePlaying || voices[i].State() == kVoiceReleased))
                return true;
    return false;
}

// Fills the per-slot answers on demand and returns whether they may be used. They stand while the
// context's message count and both connection counts are unchanged; any difference drops the
// answers of all slots at once. Without a context, or for a slot outside the program's range, it
// returns false and the two callers scan the connections directly.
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
    // One bit per slot records which answers are worked out, so kNumProgramSlots must not exceed
    // 32.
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

// Scans from VoiceConnectionCount() on, so readers inside voices are left out: the answer holds
// only for blocks in which no voice sounds. A slot without any reader there also gives true. A
// destination beyond the known slots counts as a real reader.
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
        // Input 0 of an LFO delay is the one read that may go without fresh values; any other
        // input of a rendering module needs the full render.
        if (type != kLfoDelayType || d.DestInput() != 0)
            return false;
    }
    return true;
}

bool Program::ReadByNone(int slot) const { return !ReadByRendering(slot, 0); }

// True as well when the program's own connections do not read the slot at all. Like
// ReadOnlyUnheard it leaves out the voices' connections, so it too holds only while no voice
// sounds.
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

// The voices are scanned only for phase 0. Other phases pass true, which has no effect there,
// because the other overload looks at `voicesSound` only in phase 0.
void Program::RenderModules(int renderPhase) { RenderModules(renderPhase, renderPhase != 0 || VoicesSound()); }

// Sorts the program modules into three step lists: plan 0 is phase 0 with voices sounding, plan 1
// is phase 0 without them, plan 2 is phase 1. The message count, connection counts and shortcut
// setting they were built from are stored beside them. Steps keep the order of the render
// positions.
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
        // The step holds raw pointers into the connection records and `mInputs`, so it is good
        // only while those stay in place. A type without a render function is stored as -1, which
        // no record matches, and RenderModules then falls back to RenderModuleRecord.
        RenderStep step{static_cast<std::int16_t>(pos), static_cast<std::int16_t>(first), kStepRender,
                        first >= 0 ? connections.InputCountsOf(slot) : nullptr,
                        RenderFunctionOf(rec->Type()) != nullptr ? rec->Type() : -1,
                        RenderFunctionOf(rec->Type()),
                        first >= 0 ? connections.Records() + first : nullptr,
                        first >= 0 ? mInputs + first : nullptr};
        // Phase 1 modules go to plan 2 as plain renders, never as shortcuts. Modules of any higher
        // phase enter no plan; RenderModules finds them by position.
        if (phase[slot] != 0) {
            if (phase[slot] == 1)
                mPlans[2][mPlanLength[2]++] = step;
            continue;
        }
        // With voices sounding a modulator may skip its values only if nothing reads it, voice
        // connections included. In plan 1 readers inside voices do not count. So an LFO read only
        // by a voice's rendering module gets a full render in plan 0 but a mere advance in plan 1.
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

// The order matters: owed quiet blocks are made up first, then owed modulator values are settled,
// and only then are the plans rebuilt and run. Each stage relies on state that the next one
// replaces.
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
    // There are two debts. `mLfoValuesOwed` comes from plan 1 and is settled as soon as voices
    // sound in phase 0 or the plans change. `mUnreadValuesOwed` comes from plan 0, where nothing
    // reads the values, so it waits for a change of plans.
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
    // Later phases have no plan and no shortcuts: the program band is walked and each module of
    // the wanted phase is rendered in full.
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
    // Phase 1 takes plan 2 whether or not voices sound. Phase 0 takes plan 0 with voices and plan
    // 1 without.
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
    // A type not listed here counts as unsettled, so a single such render step keeps the program
    // from going quiet. A gate without a parameter block is tested against a gate value of 0.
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

// `from` chooses whose reads count: 0 takes in the voices' connections, VoiceConnectionCount()
// only the program's own. Destinations that render nothing are passed over, while one beyond the
// known slots counts as a reader.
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

// Tells whether every program reader of the slot is an LFO delay that can be served by one render
// per new value, and collects those delays as bits of their plan 1 index: a delay at index 3 sets
// bit 3, the value 8. On false, `readers` may be partly filled. No readers gives true with an
// empty mask.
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
        // The index has to fit the 64-bit mask. A delay that is itself read in the program is
        // refused, since its output would have to be fresh for that next reader.
        if (found < 0 || found >= 64 || ReadInProgram(dest))
            return false;
        readers |= std::uint64_t{1} << found;
    }
    return true;
}

// Returns for how many coming blocks the program's modules can go without a regular render: the
// smallest count over the steps of plans 1 and 2, or kQuietForever when nothing limits it. Zero
// means render as usual. It also sets up the per-step state that RenderSolos, OwedBlocks and
// CatchUp use, so it refuses while blocks are still owed, as their bookkeeping would be
// overwritten.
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
                // An unsettled module yields 0, which ends the whole search below.
                q = RenderSettled(rec, sources, counts) ? kQuietForever : 0;
                break;
            }
            // The bookkeeping arrays are indexed by plan 1 steps only. Plan 2 holds nothing but
            // plain renders, so going through it leaves the `mQuiet` entries of plan 1 untouched.
            if (which == 1) {
                mQuietDone[k] = 0;
                mQuietDue[k] = 0;
                mRenderDue[k] = 0;
                mReaders[k] = 0;
                // A modulator read in the program by LFO delays alone renders its value
                // blocks on its own; the delays render once in the block after.
                if ((s.kind == kStepLfoAdvance || s.kind == kStepNebuloAdvance) && q < kQuietForever &&
                    QuietReaders(connections.RenderSlot(s.pos), mReaders[k])) {
                    // Blocks of the quiet stretch count from 1, and 0 means none due. With q = 4,
                    // blocks 1 to 4 are quiet and the modulator is due in block 5. It then no
                    // longer limits the program, so its q becomes kQuietForever.
                    mQuietDue[k] = static_cast<std::uint32_t>(q) + 1;
                    // Keeps the earliest due block: dues of 9 and 5 leave 5.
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
            // The solo list holds the noises, the modulators and the delays that read them, in
            // plan order. Other plain renders were found settled above and can be left out.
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

// Moves one module past `blocks` blocks without rendering them. The case numbers are the step
// kinds; the static_assert in RenderSolos breaks the build if they drift apart.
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

// Runs only what is due in the current quiet block and works out when the next such block comes.
// Noises and modulators that are not due fall behind; `mQuietDone` remembers how far each has got,
// so that it can be brought up later.
void Program::RenderSolos() {
    static_assert(kStepNoiseFirstSample == 1 && kStepLfoAdvance == 2 && kStepNebuloAdvance == 3);
    const ConnectionRecord* records = connections.Records();
    // The owed count includes the block at hand and so serves as its number, to be compared with
    // the due blocks.
    const std::uint32_t block = mOwedBlocks;
    const std::uint8_t* const solo = mSoloSteps;
    const int n = mSoloCount;
    // Only an LFO reads the noise (its sample-and-hold input): for one, the noise comes
    // up to the block before and then moves through this one in plan order.
    bool lfoDue = false;
    // Each round clears the lowest set bit, and the count of trailing zeros gives that LFO's plan
    // index.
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
                // In block 5 with 2 blocks done this skips 5 - 1 - 2 = 2, which puts the noise at
                // the end of block 4. The step in the loop below adds the fifth.
                NoiseSkipBlocks(mRecords[mPlans[1][k].pos], block - 1 - mQuietDone[k]);
                mQuietDone[k] = block - 1;
            }
    for (int i = 0; i < n; ++i) {
        const int k = solo[i];
        const RenderStep& s = mPlans[1][k];
        ModuleRecord* rec = mRecords[s.pos];
        if (s.kind == kStepRender) {
            // Cleared before the render, so a due mark serves for one render only.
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
            // Brings the modulator to the end of the block before, as the advance below covers
            // this block itself. In block 5 with none done it skips 4.
            SkipBlocks(s.kind, rec, mQuiet[k], block - 1 - mQuietDone[k]);
            const ConnectionRecord* r = records + s.first;
            ModuleOutput* const* sources = mInputs + s.first;
            int q;
            bool wrote;
            if (s.kind == kStepLfoAdvance) {
                LfoAdvance(rec, r, sources, s.counts);
                // No values owed right after the advance is taken to mean that it wrote them; only
                // then do the delays have something new to take.
                wrote = static_cast<LfoRecord*>(rec)->valuesOwed == 0;
                q = LfoQuietBlocks(rec, r, sources, s.counts, mQuiet[k]);
            } else {
                NebuloAdvance(rec, r, sources, s.counts);
                wrote = static_cast<NebuloRecord*>(rec)->valuesOwed == 0;
                q = NebuloQuietBlocksWithin(rec, r, sources, s.counts, mQuiet[k]);
            }
            mQuietDone[k] = block;
            // The new count starts after this block: in block 5 with q = 4 the next due block is
            // 10.
            mQuietDue[k] = block + static_cast<std::uint32_t>(q) + 1;
            if (wrote && mReaders[k] != 0) {
                for (std::uint64_t bits = mReaders[k]; bits != 0; bits &= bits - 1)
                    mRenderDue[__builtin_ctzll(bits)] = block + 1;
                // The delays' renders have to enter `next` too, or the coming block could pass
                // without the solo run they need.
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

// The furthest any noise or modulator lags behind: with 7 blocks owed and steps done up to 4 and
// 5, the answer is 3. Plain renders are left out because CatchUp has nothing to skip for them.
std::uint32_t Program::OwedBlocks() const {
    std::uint32_t most = 0;
    for (int k = 0, n = mPlanLength[1]; k < n; ++k)
        if (mPlans[1][k].kind != kStepRender)
            most = std::max(most, mOwedBlocks - mQuietDone[k]);
    return mOwedBlocks != 0 ? most : 0;
}

// Ends a quiet stretch by bringing every shortcut module of plan 1 up to date. It has to run
// before the plans are rebuilt, because `mQuiet`, `mQuietDone` and the other arrays are indexed by
// the steps of the plan that was in force during the stretch.
void Program::CatchUp() {
    const std::uint32_t blocks = mOwedBlocks;
    if (blocks == 0)
        return;
    mOwedBlocks = 0;
    mNextSolo = 0;
    for (int k = 0, n = mPlanLength[1]; k < n; ++k) {
        const RenderStep& s = mPlans[1][k];
        // Modules that had solos are only partly behind: with 7 owed and 5 done, 2 are skipped.
        // Plain renders fall to the default case and stay as they are.
        SkipBlocks(s.kind, mRecords[s.pos], mQuiet[k], blocks - mQuietDone[k]);
        mQuietDone[k] = 0;
        mQuietDue[k] = 0;
        mRenderDue[k] = 0;   // due after the owed blocks: the next render is that block
    }
}

// Renders one voice in a fixed band order: envelopes, voice control, the modules after the
// outputs, voice outputs, and the gate band last. RenderVoices keeps the same order across several
// voices, so a change here has to be made there as well.
void Program::RenderVoice(Voice& voice, float* const* buses) {
    if (voice.State() == kVoiceFree)
        return;
    // RenderVoices sets an output's destinations again only when its kept bus pointers differ. If
    // the kept lists survived this call, it could take the destinations set below for its own.
    ForgetKeptVoices();   // the voice output takes its buses here
    // The bands lie one after another in the render positions. Sizes of 1, 4, 2 and 2 give ends of
    // 1, 5, 7 and 9, and positions from 9 up to `voiceModules` are the rest.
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
    // Checked after the envelopes have rendered, so the voice finishes in the very block in which
    // its last one goes idle, and that block adds nothing to the buses. A released voice without
    // any envelope record finishes at once. A playing voice goes on even if all are idle.
    if (voice.State() == kVoiceReleased && !anyActive) {
        voice.SetState(kVoiceFinished);
        return;
    }
    for (int pos = gateEnd; pos < controlEnd; ++pos)
        RenderWith(connections, voice.records[pos], connections.RenderSlot(pos), voice.inputs);
    for (int pos = outputEnd; pos < b.voiceModules; ++pos)
        RenderWith(connections, voice.records[pos], connections.RenderSlot(pos), voice.inputs);
    // `pair` advances with the position even where a record is null, so a missing output does not
    // shift the later ones to other buses.
    for (int pos = envelopeEnd, pair = 0; pos < outputEnd; ++pos, ++pair) {
        ModuleRecord* rec = voice.records[pos];
        if (rec == nullptr)
            continue;
        // Output 1 gets buses 2 and 3. An output beyond the bus pairs, or a call without buses,
        // gets null destinations, which replace those of an earlier block, and is still rendered.
        const bool inRange = pair < kNumBusesPerProgram / 2 && buses != nullptr;
        SetVoiceOutputDestinations(rec, inRange ? buses[2 * pair] : nullptr, inRange ? buses[2 * pair + 1] : nullptr);
        RenderWith(connections, rec, connections.RenderSlot(pos), voice.inputs);
    }
    // Rendered last, so whatever the modules above read from the gate band in this block dates
    // from before this render.
    for (int pos = 0; pos < gateEnd; ++pos)
        RenderWith(connections, voice.records[pos], connections.RenderSlot(pos), voice.inputs);
}

} // namespace halcyonx
