/*
 * Computes an envelope level once per 32-sample block from a gate code and a stored stage. Load
 * and Set turn parameter words into times and levels in the parameter block, which RenderBody
 * reads, while each voice's stage, factor and elapsed time live in its own record. Render handles
 * one voice; RenderVoices handles several voices of a slot and works out their common connection
 * facts once. A gate code of 1 starts the attack, 2 runs attack, decay and sustain, 3 captures the
 * level and starts the release, and 0 continues it until the record is marked idle.
 */
#include "envelopemodule.h"

#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/moduletypes.h"
#include "engine/src/parameters/unitcurves.h"

#include <cmath>
#include <cstring>

namespace halcyonx {

namespace {

constexpr const auto& kAttackCurve = units::kAttackMs;
constexpr const auto& kDecayCurve = units::kDecayMs;
constexpr const auto& kReleaseCurve = units::kReleaseMs;
// The points start at 0.0001 instead of 0 and end at 0.98253, below the 1.0 at which RenderBody
// moves a stage on.
constexpr float kSustainCurve[7] = {0.0001f, 0.173645f, 0.336883f, 0.571f, 0.571f, 0.75221f, 0.98253f};

// Words are signed with 16384 as 1.0, so 8000 gives about 0.488 and the full range runs from -2 to
// just under 2.
float V(std::int16_t word) { return static_cast<float>(word) / 16384.0f; }

// Times and parameter 9 through the variant's curves; variants other than 8 keep v.
float MapTime(int parameter, float v, int variant) {
    if (variant != 8)
        return v;
    switch (parameter) {
    case kEnvelopeAttackTime: return LookupCurve(v, kAttackCurve);
    // Under variant 8 this parameter is 0.5 whatever word was sent.
    case kEnvelopeParameter9: return 0.5f;
    case kEnvelopeDecayTime: return LookupCurve(v, kDecayCurve);
    default: return LookupCurve(v, kReleaseCurve);
    }
}

float MapSustain(float v, int variant) { return variant == 8 ? LookupCurve(v, kSustainCurve) : v; }

void Create(ModuleRecord* record, ModuleParameterBlock*, KernelContext*) {
    auto* r = static_cast<EnvelopeRecord*>(record);
    InitControlOutputs(r->outputs, 2);
    // A record that already carries the marker keeps its stage, base and release level when it is
    // created again; only the factor and the power cache below restart.
    if (r->marker != kEnvelopeMarker) {
        r->stage = kEnvelopeAttack;
        r->previousStage = kEnvelopeAttack;
        r->elapsed = 0.0f;
        r->base = 0.0f;
        r->previousOutput = 0.0f;
        r->releaseLevel = 0.0f;
        r->lastDecay = 0.0f;
        r->marker = kEnvelopeMarker;
    }
    r->factor = 1.0f;
    // The stages use bases 0.1 and 0.0001, so the first StagePow call of a stage misses the cache
    // and computes its own value.
    r->powBase = 0.0f;   // no stage's base: nothing cached
    r->powExponent = 0.0f;
    r->powValue = 1.0f;
}

// Holds one result per record. Blocks of a stage with a steady time ask for the same power and
// skip std::pow; a modulated or drifting time changes the exponent and recomputes it.
float StagePow(EnvelopeRecord* r, float base, float exponent) {
    if (base != r->powBase || exponent != r->powExponent) {
        r->powBase = base;
        r->powExponent = exponent;
        r->powValue = std::pow(base, exponent);
    }
    return r->powValue;
}

// Gate codes of input 0 merged: 3 over 1 over 2 over 0; -1 when none is valid.
// Each code's rank (0 for an invalid one) and the code of each rank.
constexpr std::uint8_t kGateRank[5] = {1, 3, 2, 4, 0};
// Indexed by rank, this undoes kGateRank: codes 2 and 1 have ranks 2 and 3, so the larger rank is
// 3 and the merged gate is 1.
constexpr int kRankedGate[5] = {-1, 0, 2, 1, 3};

inline int GateRank(const ModuleOutput* source) {
    // A missing source counts as code 0, a valid released gate, and not as an invalid code.
    const std::uint32_t code = source != nullptr ? source->Code() : 0u;
    return kGateRank[code < 4 ? code : 4];
}

inline int MergeGate(ModuleOutput* const* sources, int count) {
    if (count == 2) {
        const int a = GateRank(sources[0]), b = GateRank(sources[1]);
        return kRankedGate[a > b ? a : b];
    }
    // Reads sources[0] unconditionally, so count must be at least 1; RenderBody returns earlier
    // when nothing feeds the gate.
    int rank = GateRank(sources[0]);
    for (int k = 1; k < count; ++k) {
        const int other = GateRank(sources[k]);
        rank = other > rank ? other : rank;
    }
    return kRankedGate[rank];
}

// What the envelopes of one slot share in a block.
struct Shared {
    int gateCount;    // 0: nothing feeds the gate input
    bool controls;    // a connection on inputs 1-7
};

inline Shared Share(const ConnectionRecord* records, const std::uint8_t* counts) {
    if (counts == nullptr || records == nullptr || counts[0] == 0)
        return {0, false};
    std::uint32_t head, tail;
    // Two four-byte loads cover the seven counts of inputs 1 to 7; they overlap on counts[4],
    // which is harmless because only a nonzero test follows.
    std::memcpy(&head, counts + 1, 4);
    std::memcpy(&tail, counts + 4, 4);
    return {counts[0], (head | tail) != 0u};
}

inline __attribute__((always_inline)) void RenderBody(ModuleRecord* record, const ConnectionRecord* records,
                                                      ModuleOutput* const* sources, const std::uint8_t* counts,
                                                      const Shared& shared) {
    auto* r = static_cast<EnvelopeRecord*>(record);
    ModuleOutput& output = r->outputs[0];
    // Without a gate connection the output is 0 and the record is left as it was, so stage and
    // elapsed time stand still.
    if (shared.gateCount == 0) {
        output.value = 0.0f;
        return;
    }
    const auto& P = r->block->As<EnvelopeParameters>();
    const KernelContext& c = *r->context;

    const int gateCount = shared.gateCount;
    const int gate = MergeGate(sources, gateCount);
    const float S = P.sustain;
    // A held sustain below full level: the stage stays and reads no control input.
    if (gate == 2 && r->stage == kEnvelopeSustain && S < 1.0f) {
        // Leaves the same state the full path would: the factor holds the level from which gate 3
        // starts a release, and elapsed is 0 plus this block's 32 samples.
        r->factor = std::fabs(S) < 1e-30f ? 0.0f : S;
        r->previousStage = kEnvelopeSustain;
        r->elapsed = 32.0f;
        r->previousOutput = S;
        output.value = P.polarity != 0 ? -S : S;
        return;
    }
    // sums[0] belongs to input 1, because the gate's records are skipped below; attack, decay and
    // release times therefore use inputs 2, 3 and 5. Without control connections the sums stay 0
    // and the times are unmodulated.
    float sums[7] = {};
    if (shared.controls)
        GatherModuleInputs(records + gateCount, sources + gateCount, counts + 1, 7, sums);

    // A stage time in samples; the voice's drift is worked out only where one is needed.
    auto samples = [&](float input, float time) {
        const int slot = records[0].descriptor.DestSlot();
        const float spread = c.voiceSpread[r->VoiceNumber() & 31] + (slot < kNumSlots ? c.slotSpread[slot] : 0.0f);
        const float drift = std::fabs(1.0f + spread * c.driftAmount.load(std::memory_order_relaxed) * 0.5f);
        // The input shortens the time proportionally: 0.25 on 200 ms leaves 150 ms, or 6615
        // samples at 44.1 kHz without drift. The 1 ms floor is applied before drift and keeps an
        // input of 1 or more from giving a zero or negative time.
        float t = (1.0f - input) * time;
        if (t < 1.0f)
            t = 1.0f;
        return t * drift * c.samplesPerMs;
    };

    // Stays 0 when the merged gate is -1, as no branch below handles that code.
    float out = 0.0f;
    if (gate == 1) {
        // The base is not cleared here, so a note started during a release rises from the level
        // the release had reached.
        r->stage = kEnvelopeAttack;
        r->previousStage = kEnvelopeAttack;
        r->elapsed = 0.0f;
    }
    if (gate == 1 || gate == 2) {
        // A stage change made at the end of the last block shows up here, since previousStage
        // still names the stage that was rendered; the new stage then counts from 0.
        if (r->stage != r->previousStage)
            r->elapsed = 0.0f;
        float length = 0.0f;
        switch (r->stage) {
        case kEnvelopeAttack: {
            const float tA = samples(sums[1], P.attack);
            // The stage holds for its first 32 samples at 44.1 kHz (its first block there) and
            // for as long at every other rate, so the attack starts at the same time.
            const float hold = 32.0f * (c.samplesPerMs / 44.1f) - 32.0f;
            // The middle branch makes up the part of a block left after the hold. At 96 kHz the
            // hold is about 37.7 samples: blocks at 0 and 32 keep factor 1, the block at 64 uses
            // exponent 26.3 / tA, and later blocks multiply by a full 32-sample step.
            if (r->elapsed <= hold)
                r->factor = 1.0f;
            else if (r->elapsed - 32.0f <= hold)
                r->factor = StagePow(r, 0.1f, (r->elapsed - hold) / tA);
            else
                r->factor = r->factor * StagePow(r, 0.1f, 32.0f / tA);
            // After tA samples the factor is 0.1, and 1.111111 * 0.9 brings the rise to 1. From a
            // base of 0.5 the level reaches 1 after only about 26% of tA.
            out = r->base + 1.111111f * (1.0f - r->factor);
            length = tA + hold;
            break;
        }
        case kEnvelopeDecay: {
            // Attack leaves its own falling factor behind, so decay has to restart from 1 in its
            // first block.
            if (r->elapsed == 0.0f)
                r->factor = 1.0f;
            const float tD = samples(sums[2], P.decay);
            // The factor falls to 0.0001 over tD, closing nearly the whole gap to S. With S = 0.5,
            // halfway through the factor is 0.01 and the level 0.505.
            r->factor = r->factor * StagePow(r, 0.0001f, 32.0f / tD);
            out = (1.0f - S) * r->factor + S;
            // In decay the factor is only the remaining distance to S, so the level itself is kept
            // for gate 3.
            r->lastDecay = out;
            length = tD;
            break;
        }
        case kEnvelopeSustain:
            r->factor = S;
            // With elapsed and length both 0 the time test below cannot end the stage.
            r->elapsed = 0.0f;
            out = S;
            break;
        default:
            out = 0.0f;
            break;
        }
        // Must be stored before the stage advances, or the next block would miss the change and
        // not reset elapsed.
        r->previousStage = r->stage;
        if (out > 1.0f)
            out = 1.0f;
        // Elapsed is the time at the block's start: a decay of 100 samples renders blocks at 0,
        // 32, 64, 96 and 128, and the last one moves the stage on.
        if (r->elapsed > length || out >= 1.0f)
            r->stage = static_cast<std::uint8_t>((r->stage + 1) & 7);
    } else if (gate == 3) {
        // The factor means something different in each stage, so the starting level of the release
        // is derived per stage; in sustain the factor is the level itself.
        float level;
        if (r->stage == kEnvelopeAttack)
            level = 1.0f - r->factor + r->base;
        else if (r->stage == kEnvelopeDecay)
            level = r->lastDecay;
        else
            level = r->factor;
        r->releaseLevel = level;
        r->stage = kEnvelopeRelease;
        r->elapsed = 0.0f;
        r->factor = StagePow(r, 0.1f, 32.0f / samples(sums[4], P.release));
        out = (level - 0.0001f) * r->factor;
        r->base = out;
    } else if (gate == 0) {
        r->stage = kEnvelopeRelease;
        // Continues from the releaseLevel and factor set by the gate 3 block, one 32-sample step
        // at a time.
        r->factor = r->factor * StagePow(r, 0.1f, 32.0f / samples(sums[4], P.release));
        out = (r->releaseLevel - 0.0001f) * r->factor;
        r->base = out;
        // The factor loses a power of ten per release time, so the idle stage comes after about
        // four of them: 100 ms takes about 400 ms. Later gate 0 blocks pass here again with factor
        // 0 and return to idle.
        if (r->factor <= 0.0001f) {
            r->stage = kEnvelopeIdle;
            r->factor = 0.0f;
            r->elapsed = 0.0f;
            r->base = 0.0f;
            out = 0.0f;
        }
    }
    if (r->stage == kEnvelopeRelease)
        r->base = out;
    // Flushes tiny values so that the repeated multiplications do not run on denormal numbers.
    if (std::fabs(r->factor) < 1e-30f)
        r->factor = 0.0f;
    // Only the output is inverted; base and previousOutput keep the uninverted level, so stage
    // logic does not depend on polarity.
    output.value = P.polarity != 0 ? -out : out;
    r->elapsed += 32.0f;
    r->previousOutput = out;
}

void Render(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
            const std::uint8_t* counts) {
    RenderBody(record, records, sources, counts, Share(records, counts));
}

void RenderVoices(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                  const ConnectionRecord* connections, const std::uint8_t* counts) {
    // The voices share connections and counts and differ only in record and sources, so one Share
    // result serves them all.
    const Shared shared = Share(connections, counts);
    for (int v = 0; v < count; ++v)
        RenderBody(records[v], connections, sources[v], counts, shared);
}

ModuleOutput* Output(ModuleRecord* record, int index) {
    if (index < 0 || index >= 2)
        return nullptr;
    return &static_cast<EnvelopeRecord*>(record)->outputs[index];
}

void Load(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    auto& P = block->As<EnvelopeParameters>();
    // Parameter p sits two words into the data, and count excludes those two; parameters past the
    // end read as 0.
    auto word = [&](int p) { return p < count ? static_cast<std::int16_t>(data[p + 2]) : std::int16_t{0}; };
    // Loading selects variant 8 whatever the data holds, so the curves apply until Set changes the
    // variant.
    P.variant = 8;
    P.attack = MapTime(kEnvelopeAttackTime, V(word(kEnvelopeAttackTime)), 8);
    P.parameter9 = MapTime(kEnvelopeParameter9, V(word(kEnvelopeParameter9)), 8);
    P.decay = MapTime(kEnvelopeDecayTime, V(word(kEnvelopeDecayTime)), 8);
    P.release = MapTime(kEnvelopeReleaseTime, V(word(kEnvelopeReleaseTime)), 8);
    P.stored12 = V(word(kEnvelopeStored12));
    P.stored13 = V(word(kEnvelopeStored13));
    P.stored14 = V(word(kEnvelopeStored14));
    P.stored16 = word(kEnvelopeStored16);
    P.stored17 = word(kEnvelopeStored17);
    P.stored18 = word(kEnvelopeStored18);
    P.stored19 = word(kEnvelopeStored19);
    P.stored20 = 0.0f;
    P.polarity = word(kEnvelopePolarity);
    P.sustain = MapSustain(V(word(kEnvelopeSustainLevel)), 8);
}

bool Set(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
         KernelContext*) {
    auto& P = block->As<EnvelopeParameters>();
    const float v = V(value);
    switch (parameter) {
    case kEnvelopeVariant:
        // Affects only values set afterwards; times and sustain already stored are not mapped
        // again.
        P.variant = value;
        *display = static_cast<float>(value);
        *kind = kDisplayChoice;
        return true;
    case kEnvelopeAttackTime: case kEnvelopeParameter9: case kEnvelopeDecayTime: case kEnvelopeReleaseTime: {
        const float m = MapTime(parameter, v, P.variant);
        float* field = parameter == kEnvelopeAttackTime   ? &P.attack
                       : parameter == kEnvelopeParameter9 ? &P.parameter9
                       : parameter == kEnvelopeDecayTime  ? &P.decay
                                                          : &P.release;
        *field = m;
        *display = m;
        *kind = kDisplayMilliseconds;
        return true;
    }
    case kEnvelopeStored12: case kEnvelopeStored13: case kEnvelopeStored14: case kEnvelopeStored20: {
        float* field = parameter == kEnvelopeStored12   ? &P.stored12
                       : parameter == kEnvelopeStored13 ? &P.stored13
                       : parameter == kEnvelopeStored14 ? &P.stored14
                                                        : &P.stored20;
        *field = v;
        *display = v;
        *kind = kDisplayNumber;
        return true;
    }
    case kEnvelopeSustainLevel:
        P.sustain = MapSustain(v, P.variant);
        *display = P.sustain;
        *kind = kDisplayNumber;
        return true;
    case kEnvelopeStored16: case kEnvelopeStored17: case kEnvelopeStored18: case kEnvelopeStored19: {
        std::int32_t* field = parameter == kEnvelopeStored16   ? &P.stored16
                              : parameter == kEnvelopeStored17 ? &P.stored17
                              : parameter == kEnvelopeStored18 ? &P.stored18
                                                               : &P.stored19;
        *field = value;
        *display = static_cast<float>(value);
        *kind = kDisplayChoice;
        return true;
    }
    case kEnvelopePolarity:
        P.polarity = value;
        *display = static_cast<float>(value);
        *kind = kDisplayNoText;
        return true;
    default:
        // An unknown parameter leaves the block, display and kind untouched.
        return false;
    }
}

// Raw words before mapping, not milliseconds: 2000 is about 0.122 on the time curves.
constexpr ParameterDefault kDefaults[] = {
    {kEnvelopeDecayTime, 2000}, {kEnvelopeReleaseTime, 2000}, {kEnvelopeStored14, 8000}, {kEnvelopeSustainLevel, 8000},
};

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    // EnvelopeIsIdle tests for this same number before it casts a record, so the two must agree.
    ops.type = 6;
    ops.recordSize = sizeof(EnvelopeRecord);
    ops.create = &Create;
    ops.render = &Render;
    ops.renderVoices = &RenderVoices;
    ops.output = &Output;
    ops.load = &Load;
    ops.set = &Set;
    ops.defaults = kDefaults;
    return ops;
}

} // namespace

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
