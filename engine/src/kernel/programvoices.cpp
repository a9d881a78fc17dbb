// The program's voices rendered together, one module position at a time across them.
#include "program.h"

#include "engine/src/modules/envelopemodule.h"
#include "engine/src/modules/filtermodule.h"
#include "engine/src/modules/oscillatormodule.h"
#include "engine/src/modules/voiceoutputmodule.h"
#include "modulepool.h"
#include "moduletypes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace halcyonx {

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

} // namespace halcyonx
