/*
 * Mixes a voice's audio into up to two buses, shaping it by control inputs and a level. Each
 * render first obtains the facts about the connections, which are cached in the voice's record,
 * then RenderBody picks one of several paths by which audio inputs are active and whether output 0
 * has a buffer. RenderBody writes only the first bus; its callers copy that to the second, and a
 * run of voices on the same buses shares one copy. Filter states and the last gain live in the
 * record and carry over between blocks, so a voice's blocks must be rendered in order.
 */
#include "voiceoutputmodule.h"

#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/moduletypes.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace halcyonx {

namespace {

float V(std::int16_t word) { return static_cast<float>(word) / 16384.0f; }

// Decibels to a linear factor: 0 dB gives 1 and -20 dB gives 0.1.
float LevelGain(float v) { return std::pow(10.0f, LevelCurveDb(v) / 20.0f); }

void Create(ModuleRecord* record, ModuleParameterBlock*, KernelContext* context) {
    auto* r = static_cast<VoiceOutputRecord*>(record);
    // Rendering accepts null buses: without a first bus nothing is mixed, and without a second one
    // the copy is left out.
    r->destinations[0] = nullptr;
    r->destinations[1] = nullptr;
    InitAudioOutputs(r->outputs, 3, context);
    r->dcState = 0.0f;
    r->lowpassIn = 0.0f;
    r->lowpassOut = 0.0f;
    r->previousGain = 0.0f;
    // Until a block has been rendered there is no gain to ramp from, so the voice path adds
    // nothing in its first block and only records the gain.
    r->renderedOnce = 0;
    // A negative count marks the cached connection facts as invalid, so the first render has to
    // work them out.
    r->keyCount = -1;
}

void Destroy(ModuleRecord* record) {
    auto* r = static_cast<VoiceOutputRecord*>(record);
    r->header = 0;
    ReleaseAudioOutputs(r->outputs, 3);
}

struct AudioInput {
    bool present = false;   // the group has a connection
    bool active = false;
    float amount = 0.0f;
    const float* samples = nullptr;
};

using Shared = VoiceOutputShared;

// The connection records lie back to back, grouped by input, and counts holds the size of each of
// the six groups. Counts 1, 0, 2, 0, 1, 0 give the start positions 0, 1, 1, 3, 3, 4. Null counts
// leave all groups empty.
void Share(const ConnectionRecord* records, const std::uint8_t* counts, Shared& s) {
    s.records = records;
    s.counts = counts;
    for (int g = 0; g < 6; ++g) {
        s.first[g] = 0;
        s.n[g] = 0;
    }
    if (counts != nullptr) {
        int total = 0;
        for (int g = 0; g < 6; ++g) {
            s.first[g] = total;
            s.n[g] = counts[g];
            total += counts[g];
        }
    }
    auto amount = [&](int k) { return static_cast<float>(records[k].amount) / 16384.0f; };
    // For inputs 0, 1 and 5 just the first connection's amount is taken; further ones in these
    // groups have no effect on the sound.
    s.amountA = s.n[0] > 0 ? amount(s.first[0]) : 0.0f;
    s.amountB = s.n[1] > 0 ? amount(s.first[1]) : 0.0f;
    s.amount5 = s.n[5] > 0 ? amount(s.first[5]) : 0.0f;
    // Takes the amount of the record directly before group 4. With the counts of a plain slot that
    // is the single connection of input 2, whose sum is set against it in the gain formula.
    s.t = s.n[4] > 0 && s.first[4] > 0 ? amount(s.first[4] - 1) : 0.0f;
    // The span runs from the start of group 2 to the end of group 4 and includes group 3, because
    // factors are indexed by distance from the start of group 2. Group 3's places are left
    // unfilled. If the span is too long, the factors are worked out while summing.
    s.factorsGiven = s.first[4] + s.n[4] - s.first[2] <= kSharedFactors;
    if (s.factorsGiven)
        for (int g = 2; g <= 4; g += 2)
            for (int k = s.first[g]; k < s.first[g] + s.n[g]; ++k)
                s.factors[k - s.first[2]] = ConnectionFactor(records[k]);
    // Group 3 is not tested because RenderBody does not read it; the start positions still account
    // for its records.
    s.plain = s.factorsGiven && s.n[0] == 1 && s.n[1] == 0 && s.n[2] == 1 && s.n[4] == 1 && s.n[5] == 0;
}

// The shared facts through the record's copy while the counts and connection records
// they come from are the same bits.
const Shared& SharedOf(VoiceOutputRecord* r, const ConnectionRecord* records, const std::uint8_t* counts) {
    // Packs the six count bytes into one integer, so a single comparison covers them all. Copying
    // bytes avoids any demand on the alignment of counts.
    std::uint64_t countBits = 0;
    if (counts != nullptr) {
        std::uint32_t low = 0;
        std::uint16_t high = 0;
        std::memcpy(&low, counts, sizeof low);
        std::memcpy(&high, counts + 4, sizeof high);
        countBits = low | static_cast<std::uint64_t>(high) << 32;
    }
    // Equal pointers are not enough, since the contents behind them may have changed in place. The
    // counts and the first eight bytes of each record are therefore compared too.
    bool same = r->keyCount >= 0 && r->keyCountBits == countBits && r->shared.records == records &&
                r->shared.counts == counts;
    for (int k = 0; k < r->keyCount && same; ++k) {
        std::uint64_t key;
        std::memcpy(&key, &records[k], sizeof key);
        same = r->keys[k] == key;
    }
    if (!same) {
        int total = 0;
        if (counts != nullptr && records != nullptr)
            for (int g = 0; g < 6; ++g)
                total += counts[g];
        Share(records, counts, r->shared);
        // With more connections than there are keys, the count stays -1 and the facts are worked
        // out afresh on each call.
        const bool keep = total <= VoiceOutputRecord::kSharedKeys;
        r->keyCount = keep ? total : -1;
        r->keyCountBits = countBits;
        for (int k = 0; k < total && keep; ++k)
            std::memcpy(&r->keys[k], &records[k], sizeof r->keys[k]);
    }
    return r->shared;
}

inline __attribute__((always_inline)) AudioInput ReadAudioInput(const Shared& s, ModuleOutput* const* sources, int g,
                                                                int count, float amount) {
    // Only the first source of the group is read. An input with amount 0 counts as inactive even
    // when its source delivers audio, and that affects which path RenderBody takes.
    AudioInput in;
    if (count < 1)
        return in;
    in.present = true;
    const ModuleOutput* src = sources[s.first[g]];
    in.amount = amount;
    const bool audio = src != nullptr && src->Kind() == kOutputAudio;
    in.active = audio && in.amount != 0.0f;
    in.samples = audio ? OutputBuffer(src) : nullptr;
    return in;
}

// Compares the two blocks as half-open address ranges, so blocks that merely touch do not overlap.
// Integers are used because ordering pointers into unrelated arrays is not defined in C++.
inline bool Overlap(const float* a, const float* b) {
    const auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
    return x < y + kBlockSamples * sizeof(float) && y < x + kBlockSamples * sizeof(float);
}

// i / 32 and 1 - i / 32: the gain ramp across a block.
struct Ramp {
    float up[kBlockSamples];
    float down[kBlockSamples];
    constexpr Ramp() : up(), down() {
        // Sample 0 takes the previous gain whole and sample 16 half of each. The new gain is first
        // reached in full at the start of the next block, so blocks join without a step.
        for (int i = 0; i < kBlockSamples; ++i) {
            up[i] = static_cast<float>(i) / 32.0f;
            down[i] = 1.0f - up[i];
        }
    }
};
constexpr Ramp kRamp;
// Stands in for a missing input, so the sample loops need no null test.
alignas(32) const float kZeros[kBlockSamples] = {};

// The voice path's samples added into the bus: a loop of whole vectors where the bus
// lies apart from the input, the same sums in the same order otherwise.
HALX_LANE_KERNEL void AddRamped(float* __restrict d, const float* __restrict in, const float* __restrict c,
                                float amount, float previous, float gain, float level) {
    // The result is added to what the bus already holds. With g = 1, c = 0, level = 1 and x = 0.8,
    // a sample adds 0.1. The __restrict promise holds only if the bus overlaps neither input,
    // which the caller has to check.
    for (int i = 0; i < kBlockSamples; ++i) {
        const float x = amount * in[i];
        const float g = kRamp.down[i] * previous + kRamp.up[i] * gain;
        d[i] += (g + c[i]) * level * x * 0.125f;
    }
}

HALX_LANE_KERNEL void AddRampedAliased(float* d, const float* in, const float* c, float amount, float previous,
                                       float gain, float level) {
    // Must stay the same formula as in AddRamped. Without __restrict the compiler has to honour a
    // bus write that changes a later input sample.
    for (int i = 0; i < kBlockSamples; ++i) {
        const float x = amount * in[i];
        const float g = kRamp.down[i] * previous + kRamp.up[i] * gain;
        d[i] += (g + c[i]) * level * x * 0.125f;
    }
}

// One voice's block without the copy into the second bus; true where the block
// ends with that copy (it was not skipped and the first bus is set).
// Written once and compiled for SSE2 and for AVX (the voice lanes' choice); its block
// loops are element-wise, so both give the same samples. kPlain: the counts are those
// of a plain slot (Shared::plain), known here.
template <bool kPlain>
HALX_LANE_KERNEL bool RenderBody(VoiceOutputRecord* r, ModuleOutput* const* sources, const Shared& s) {
    // The early return below leaves previousGain, renderedOnce and the filter states alone, so the
    // next rendered block goes on from the last one that ran.
    const auto& P = r->block->As<VoiceOutputParameters>();
    float* d1 = r->destinations[0];
    const int* first = s.first;
    constexpr int kPlainCounts[6] = {1, 0, 1, 0, 1, 0};
    // In the plain case the counts are compile-time constants, which lets the compiler drop the
    // branches for empty inputs.
    const int* n = kPlain ? kPlainCounts : s.n;
    const bool factorsGiven = kPlain || s.factorsGiven;

    // A control source on an audio input: the block is skipped.
    for (int g = 0; g < 2; ++g)
        if (n[g] > 0 && (sources[first[g]] == nullptr || sources[first[g]]->Kind() != kOutputAudio))
            return false;

    const AudioInput A = ReadAudioInput(s, sources, 0, n[0], s.amountA);
    const AudioInput B = ReadAudioInput(s, sources, 1, n[1], s.amountB);

    // Of the control inputs only 2 and 4 are read (each input is summed on its own).
    auto sum = [&](int g) {
        bool allControl = true;
        return factorsGiven ? gather::InputSum<true>(s.records + first[g], s.factors + (first[g] - first[2]),
                                                       sources + first[g], n[g], allControl)
                              : gather::InputSum<false>(s.records + first[g], nullptr, sources + first[g], n[g],
                                                        allControl);
    };
    const float tremolo = n[2] > 0 ? sum(2) : 0.0f;
    const float t = s.t;
    // With input 2 connected and input 4 empty, M is 0 and the gain falls to 0. With input 2
    // empty, M is 1 and input 4 is not summed.
    const float M = n[2] > 0 ? (n[4] > 0 ? sum(4) : 0.0f) : 1.0f;
    // With t = 0.5 and M = 1, a tremolo sum of 0 gives 0.75 and a sum of 0.5 gives 1. A negative
    // result is raised to 0, as it would turn the signal's sign.
    float gain = (1.0f - (t - tremolo) * 0.5f) * M;
    if (gain < 0.0f)
        gain = 0.0f;

    // Input 5 at audio rate; kZeros without one.
    alignas(32) float scaled[kBlockSamples];
    const float* C = kZeros;
    if (n[5] > 0) {
        const ModuleOutput* src = sources[first[5]];
        const float* buf = src != nullptr && src->Kind() == kOutputAudio ? OutputBuffer(src) : nullptr;
        if (buf != nullptr) {
            const float a = s.amount5;
            for (int i = 0; i < kBlockSamples; ++i)
                scaled[i] = buf[i] * a;
            C = scaled;
        }
    }

    const float* inA = A.samples != nullptr ? A.samples : kZeros;
    const float* inB = B.samples != nullptr ? B.samples : kZeros;
    float* out0 = r->outputs[0].Buffer();
    const float a = P.dcCoefficient, ac = P.dcComplement, b = P.lowpassB, k = P.lowpassK;
    // First-order low-pass over the current and previous input and the previous output. Both
    // stored values must be updated once per sample, in order, or the next sample starts from the
    // wrong state.
    auto lowpass = [&](float u) {
        const float o = (u + r->lowpassIn - b * r->lowpassOut) * k;
        r->lowpassIn = u;
        r->lowpassOut = o;
        return o;
    };

    // This path is taken only when output 0 has no buffer, so it can skip both filters.
    if (A.active && !B.active && out0 == nullptr) {
        // The voice path: the gain ramps from the previous block's value.
        if (r->renderedOnce != 0 && d1 != nullptr) {
            // Only the input needs testing against the bus: C is either the constant zeros or the
            // local array.
            if (Overlap(d1, inA))
                AddRampedAliased(d1, inA, C, A.amount, r->previousGain, gain, P.level);
            else
                AddRamped(d1, inA, C, A.amount, r->previousGain, gain, P.level);
        }
        // Stored even when nothing was added, so the next ramp starts from the gain this block
        // ended on.
        r->previousGain = gain;
    } else if (A.active && B.active) {
        // This path stores into the bus, where the voice path adds. The running average dcState is
        // subtracted to remove DC, and the rest is multiplied by input 5, so without that input
        // the result is silence.
        if (d1 != nullptr)
            for (int i = 0; i < kBlockSamples; ++i) {
                const float s2 = A.amount * inA[i] + B.amount * inB[i];
                r->dcState = a * r->dcState + ac * s2;
                d1[i] = (s2 - r->dcState) * C[i];
                if (out0 != nullptr)
                    out0[i] = lowpass(d1[i]);
            }
    } else if (A.active) {
        // Output 0 has a buffer here, since the first branch took the case without one. The bus
        // gets the scaled input as it is; DC removal, input 5 and the low-pass shape only output
        // 0.
        if (d1 != nullptr)
            for (int i = 0; i < kBlockSamples; ++i) {
                // Read into x before the bus is written, so the filter still sees the input value
                // if both share memory.
                const float x = A.amount * inA[i];
                d1[i] = x;
                r->dcState = a * r->dcState + ac * x;
                out0[i] = lowpass((x - r->dcState) * C[i]);
            }
    } else if (B.active) {
        if (d1 != nullptr)
            for (int i = 0; i < kBlockSamples; ++i)
                d1[i] = B.amount * inB[i] * C[i];
    }
    // Set on every path, even without a bus, so the voice path may ramp from the next block on.
    r->renderedOnce = 1;
    return d1 != nullptr;
}

// Equal pointers are skipped because memcpy must not be given overlapping memory.
HALX_LANE_KERNEL void CopyBus(const float* from, float* to) {
    if (from != to)
        std::memcpy(to, from, kBlockSamples * sizeof(float));
}

HALX_LANE_KERNEL void RenderOne(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                                const std::uint8_t* counts) {
    auto* r = static_cast<VoiceOutputRecord*>(record);
    const Shared& s = SharedOf(r, records, counts);
    // A true result from RenderBody implies a first bus, so only the second one needs a null test.
    if ((s.plain ? RenderBody<true>(r, sources, s) : RenderBody<false>(r, sources, s)) && r->destinations[1] != nullptr)
        CopyBus(r->destinations[0], r->destinations[1]);
}

// The voices of a slot in list order. Each voice's copy into the second bus is left to
// the last voice of a run on the same pair of buses: the voices in between write only
// the first bus (and outputs of their own), and no voice reads a bus (voice inputs come
// from voice and program modules and the global gate), so the second bus ends the same.
template <bool kPlain>
HALX_LANE_KERNEL void RenderMany(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                                 const Shared& s) {
    // from and to hold a copy that is still owed; a null to means none is. Voices on (A, B), (A,
    // B), (C, D) cause one copy A to B before the third voice and one copy C to D after the loop.
    float* from = nullptr;
    float* to = nullptr;
    for (int v = 0; v < count; ++v) {
        auto* r = static_cast<VoiceOutputRecord*>(records[v]);
        // The owed copy must come before the new voice renders: if that voice mixes into the old
        // second bus, a later copy would wipe out its samples.
        if (to != nullptr && (r->destinations[0] != from || r->destinations[1] != to)) {
            CopyBus(from, to);
            to = nullptr;
        }
        // A skipped voice changes nothing here, so a copy owed by an earlier voice stays due.
        if (RenderBody<kPlain>(r, sources[v], s) && r->destinations[1] != nullptr) {
            from = r->destinations[0];
            to = r->destinations[1];
        }
    }
    if (to != nullptr)
        CopyBus(from, to);
}

HALX_LANE_KERNEL void RenderMany(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                                 const ConnectionRecord* connections, const std::uint8_t* counts) {
    // The voices share connections and counts and differ only in their sources, so the first
    // record's cache serves them all. There must be at least one voice, because records[0] is read
    // without a test.
    const Shared& s = SharedOf(static_cast<VoiceOutputRecord*>(records[0]), connections, counts);
    if (s.plain)
        RenderMany<true>(records, sources, count, s);
    else
        RenderMany<false>(records, sources, count, s);
}

void RenderSse2(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                const std::uint8_t* counts) {
    RenderOne(record, records, sources, counts);
}

// May run only on a processor with AVX, which is why the choice goes through VoiceLanesUseAvx.
__attribute__((target("avx"))) void RenderAvx(ModuleRecord* record, const ConnectionRecord* records,
                                              ModuleOutput* const* sources, const std::uint8_t* counts) {
    RenderOne(record, records, sources, counts);
}

void Render(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
            const std::uint8_t* counts) {
    (VoiceLanesUseAvx() ? RenderAvx : RenderSse2)(record, records, sources, counts);
}

void RenderVoicesSse2(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                      const ConnectionRecord* connections, const std::uint8_t* counts) {
    RenderMany(records, sources, count, connections, counts);
}

__attribute__((target("avx"))) void RenderVoicesAvx(ModuleRecord* const* records,
                                                    ModuleOutput* const* const* sources, int count,
                                                    const ConnectionRecord* connections,
                                                    const std::uint8_t* counts) {
    RenderMany(records, sources, count, connections, counts);
}

void RenderVoices(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                  const ConnectionRecord* connections, const std::uint8_t* counts) {
    (VoiceLanesUseAvx() ? RenderVoicesAvx : RenderVoicesSse2)(records, sources, count, connections, counts);
}

ModuleOutput* Output(ModuleRecord* record, int index) {
    if (index < 0 || index >= 3)
        return nullptr;
    return &static_cast<VoiceOutputRecord*>(record)->outputs[index];
}

void Load(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext* context) {
    auto& P = block->As<VoiceOutputParameters>();
    auto word = [&](int p) { return p < count ? static_cast<std::int16_t>(data[p + 2]) : std::int16_t{0}; };
    P.parameter3 = word(kVoiceOutputParameter3);
    P.level = LevelGain(V(word(kVoiceOutputLevel)));
    P.parameter8 = static_cast<std::int32_t>(V(word(kVoiceOutputParameter8)));
    P.parameter9 = V(word(kVoiceOutputParameter9));
    P.parameter10 = word(kVoiceOutputParameter10);
    // The filter coefficients below depend on the sample rate and are set only here, so a new rate
    // needs another Load. Without a context 44100 Hz is assumed.
    const float sr = context != nullptr ? context->sampleRate : 44100.0f;
    // Gives about 0.99845 at 44100 Hz. Scaling the exponent by the rate keeps the averaging time
    // near 14.6 ms at any rate, and the complement gives the average a gain of 1.
    P.dcCoefficient = std::pow(10.0f, -29.7f / sr);
    P.dcComplement = 1.0f - P.dcCoefficient;
    // At 44100 Hz this gives B = -109.25 and K = 1 / 111.25. Choosing K = 1 / (2 - B) makes a
    // constant input pass the low-pass with gain 1.
    P.lowpassB = 1.0f - 0.0025f * sr;
    P.lowpassK = 1.0f / (2.0f - P.lowpassB);
}

bool Set(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
         KernelContext*) {
    auto& P = block->As<VoiceOutputParameters>();
    const float v = V(value);
    switch (parameter) {
    // This parameter and parameter 10 are only reported: the new value is not stored, and Load
    // alone changes them.
    case kVoiceOutputParameter3:
        *display = static_cast<float>(P.parameter3);
        *kind = kDisplayChoice;
        return true;
    case kVoiceOutputLevel:
        // The block keeps the linear factor that rendering multiplies by, while the display gets
        // decibels.
        P.level = LevelGain(v);
        *display = LevelCurveDb(v);
        *kind = kDisplayDecibel;
        return true;
    case kVoiceOutputParameter8:
        // The conversion cuts off the fraction, so a word of 16383 gives 0 and 16384 gives 1.
        P.parameter8 = static_cast<std::int32_t>(v);
        *display = static_cast<float>(P.parameter8);
        *kind = kDisplaySwitch;
        return true;
    case kVoiceOutputParameter9:
        P.parameter9 = v;
        *display = v;
        *kind = kDisplayPercent;
        return true;
    case kVoiceOutputParameter10:
        *display = static_cast<float>(P.parameter10);
        *kind = kDisplaySwitch;
        return true;
    default:
        return false;
    }
}

// Both values fall just short of the round ones: 16256 / 16384 is about 0.992 and 8128 / 16384
// about 0.496.
constexpr ParameterDefault kDefaults[] = {{kVoiceOutputLevel, 16256}, {kVoiceOutputParameter9, 8128}};

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    ops.type = 7;
    ops.recordSize = sizeof(VoiceOutputRecord);
    ops.create = &Create;
    ops.destroy = &Destroy;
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
