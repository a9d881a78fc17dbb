// Oscillator mixer (type 9): up to five audio sources of a voice summed into one buffer.
#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/kernel/moduletypes.h"

#include <cstring>
#include <limits>

namespace halcyonx {

namespace {

constexpr float kLevelCurve[20] = {0.0001f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f,
                                   1.0f,    2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};

// Parameter numbers of the module (module data words and single sets).
enum MixerParameter : int {
    kMixerVariant = 3,
    kMixerLevel0 = 7,
    kMixerLevel1 = 8,
    kMixerLevel2 = 9,
    kMixerLevel3 = 10,
    kMixerLevel4 = 11,
};

struct MixerParameters {
    std::int32_t variant;
    float level[5];
};

struct MixerRecord : ModuleRecord {
    AudioOutput output;
    float level[5];   // the levels the gains below were looked up for
    float gain[5];
    std::uint32_t keptWord;   // the output word keptBuffer was looked up for
    float* keptBuffer;
    // Input k's first source's samples, kept with the source and its word.
    const ModuleOutput* keptSources[5];
    std::uint32_t keptSourceWords[5];
    const float* keptSourceBuffers[5];
};

// The output's buffer follows from its word (the pool is the record's own).
inline float* OutputSamples(MixerRecord& r) {
    if (r.output.word != r.keptWord) {
        r.keptWord = r.output.word;
        r.keptBuffer = r.output.Buffer();
    }
    return r.keptBuffer;
}

void Create(ModuleRecord* record, ModuleParameterBlock*, KernelContext* context) {
    auto* r = static_cast<MixerRecord*>(record);
    InitAudioOutputs(&r->output, 1, context);
    r->keptWord = 0xFFFFFFFFu;   // kind 15: no output's word
    r->keptBuffer = nullptr;
    for (int k = 0; k < 5; ++k) {   // as kept for no source
        r->keptSources[k] = nullptr;
        r->keptSourceWords[k] = 0xFFFFFFFFu;
        r->keptSourceBuffers[k] = nullptr;
    }
    for (int k = 0; k < 5; ++k) {
        r->level[k] = std::numeric_limits<float>::quiet_NaN();   // nothing looked up yet
        r->gain[k] = 0.0f;
    }
}

void Destroy(ModuleRecord* record) {
    record->header = 0;
    ReleaseAudioOutputs(&static_cast<MixerRecord*>(record)->output, 1);
}

// out = 0 + a[0] in[0] + a[1] in[1] + ..., added in that order sample by sample (as one
// input's pass after the other) in one pass. No input is out.
template <int M>
HALX_LANE_KERNEL void MixInputs(float* __restrict out, const float* const* ins, const float* a) {
    const float* __restrict in0 = ins[0];
    const float* __restrict in1 = ins[M > 1 ? 1 : 0];
    const float* __restrict in2 = ins[M > 2 ? 2 : 0];
    const float* __restrict in3 = ins[M > 3 ? 3 : 0];
    const float* __restrict in4 = ins[M > 4 ? 4 : 0];
    const float a0 = a[0], a1 = a[M > 1 ? 1 : 0], a2 = a[M > 2 ? 2 : 0], a3 = a[M > 3 ? 3 : 0],
                a4 = a[M > 4 ? 4 : 0];
    for (int i = 0; i < kBlockSamples; ++i) {
        float acc = 0.0f + a0 * in0[i];
        if constexpr (M > 1)
            acc += a1 * in1[i];
        if constexpr (M > 2)
            acc += a2 * in2[i];
        if constexpr (M > 3)
            acc += a3 * in3[i];
        if constexpr (M > 4)
            acc += a4 * in4[i];
        out[i] = acc;
    }
}

// out = the `heard` inputs mixed in order (zeros without one). No input is out.
HALX_LANE_KERNEL void MixHeard(float* out, const float* const* ins, const float* a, int heard) {
    switch (heard) {
    case 0: ClearBlock(out); break;
    case 1: MixInputs<1>(out, ins, a); break;
    case 2: MixInputs<2>(out, ins, a); break;
    case 3: MixInputs<3>(out, ins, a); break;
    case 4: MixInputs<4>(out, ins, a); break;
    default: MixInputs<5>(out, ins, a); break;
    }
}

// Written once and compiled for SSE2 and for AVX (the voice lanes' choice); its block
// loops are element-wise, so both give the same samples.
HALX_LANE_KERNEL void RenderBody(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                                 const std::uint8_t* counts) {
    auto* r = static_cast<MixerRecord*>(record);
    const auto& P = r->block->As<MixerParameters>();
    float* out = OutputSamples(*r);
    if (out == nullptr)
        return;
    // The gains are looked up again only when a level's bits change (equal levels of other
    // bits, 0 and -0, give the same gain).
    if (std::memcmp(P.level, r->level, sizeof r->level) != 0)
        for (int k = 0; k < 5; ++k) {
            r->level[k] = P.level[k];
            r->gain[k] = LookupCurve(P.level[k], kLevelCurve);
        }
    const float* gain = r->gain;
    if (counts == nullptr) {
        ClearBlock(out);
        return;
    }
    // Input k reads the first connection of its own input (normally its only one). The
    // first input heard is added to zeros as it is written.
    const float* ins[5];
    float amounts[5];
    int heard = 0;
    bool own = false;
    int first = 0;
    for (int k = 0; k < 5; ++k) {
        const int n = counts[k];
        if (n > 0) {
            const float a = static_cast<float>(records[first].amount) / 16384.0f * gain[k];
            const float* in = a != 0.0f ? KeptSourceSamples(*r, k, sources[first]) : nullptr;
            if (in != nullptr) {
                own = own || in == out;
                ins[heard] = in;
                amounts[heard] = a;
                ++heard;
            }
        }
        first += n;
    }
    if (!own) {
        MixHeard(out, ins, amounts, heard);
        return;
    }
    // Its own output read back: input by input, in place.
    bool cleared = false;
    first = 0;
    for (int k = 0; k < 5; ++k) {
        const int n = counts[k];
        if (n > 0) {
            const float a = static_cast<float>(records[first].amount) / 16384.0f * gain[k];
            const ModuleOutput* src = sources[first];
            const float* in = a != 0.0f ? OutputBuffer(src) : nullptr;
            if (in == out && !cleared) {   // its own output read back: zeros, as before any input
                ClearBlock(out);
                cleared = true;
            }
            if (in != nullptr && cleared) {
                for (int i = 0; i < kBlockSamples; ++i)
                    out[i] += a * in[i];
            } else if (in != nullptr) {
                for (int i = 0; i < kBlockSamples; ++i)
                    out[i] = 0.0f + a * in[i];
                cleared = true;
            }
        }
        first += n;
    }
    if (!cleared)
        ClearBlock(out);
}

// RenderBody of `count` voices of one slot. The connection list, and with it each input's
// amount, is the slot's; the gains are the first record's of each parameter block (the
// lookup is pure, so equal levels give equal gains). A voice that reads its own output
// goes through RenderBody.
HALX_LANE_KERNEL void RenderVoicesBody(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                                       const ConnectionRecord* connections, const std::uint8_t* counts) {
    const ModuleParameterBlock* block = nullptr;
    // The inputs with a connection and an amount other than 0 after the gain, in input
    // order: each one's first connection and its amount after the gain.
    int listed = 0;
    int listInput[5], listFirst[5];
    float listAmount[5];
    for (int v = 0; v < count; ++v) {
        auto* r = static_cast<MixerRecord*>(records[v]);
        if (r->block != block) {
            block = r->block;
            const auto& P = block->As<MixerParameters>();
            if (std::memcmp(P.level, r->level, sizeof r->level) != 0)
                for (int k = 0; k < 5; ++k) {
                    r->level[k] = P.level[k];
                    r->gain[k] = LookupCurve(P.level[k], kLevelCurve);
                }
            listed = 0;
            for (int k = 0, first = 0; k < 5 && counts != nullptr; first += counts[k], ++k) {
                if (counts[k] == 0)
                    continue;
                const float a = static_cast<float>(connections[first].amount) / 16384.0f * r->gain[k];
                if (a != 0.0f) {
                    listInput[listed] = k;
                    listFirst[listed] = first;
                    listAmount[listed] = a;
                    ++listed;
                }
            }
        }
        float* out = OutputSamples(*r);
        if (out == nullptr)
            continue;
        if (counts == nullptr) {
            ClearBlock(out);
            continue;
        }
        ModuleOutput* const* src = sources[v];
        const float* ins[5];
        float amounts[5];
        int heard = 0;
        bool own = false;
        for (int e = 0; e < listed; ++e) {
            const float* in = KeptSourceSamples(*r, listInput[e], src[listFirst[e]]);
            if (in != nullptr) {
                own = own || in == out;
                ins[heard] = in;
                amounts[heard] = listAmount[e];
                ++heard;
            }
        }
        if (own)
            RenderBody(r, connections, src, counts);
        else
            MixHeard(out, ins, amounts, heard);
    }
}

void RenderSse2(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                const std::uint8_t* counts) {
    RenderBody(record, records, sources, counts);
}

void RenderVoicesSse2(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                      const ConnectionRecord* connections, const std::uint8_t* counts) {
    RenderVoicesBody(records, sources, count, connections, counts);
}

__attribute__((target("avx"))) void RenderVoicesAvx(ModuleRecord* const* records, ModuleOutput* const* const* sources,
                                                    int count, const ConnectionRecord* connections,
                                                    const std::uint8_t* counts) {
    RenderVoicesBody(records, sources, count, connections, counts);
}

void RenderVoices(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                  const ConnectionRecord* connections, const std::uint8_t* counts) {
    (VoiceLanesUseAvx() ? RenderVoicesAvx : RenderVoicesSse2)(records, sources, count, connections, counts);
}

__attribute__((target("avx"))) void RenderAvx(ModuleRecord* record, const ConnectionRecord* records,
                                              ModuleOutput* const* sources, const std::uint8_t* counts) {
    RenderBody(record, records, sources, counts);
}

void Render(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
            const std::uint8_t* counts) {
    (VoiceLanesUseAvx() ? RenderAvx : RenderSse2)(record, records, sources, counts);
}

ModuleOutput* Output(ModuleRecord* record, int index) {
    return index == 0 ? &static_cast<MixerRecord*>(record)->output : nullptr;
}

void Load(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    auto& P = block->As<MixerParameters>();
    for (int k = 0; k < 5; ++k)
        P.level[k] = kMixerLevel0 + k < count
                         ? static_cast<float>(static_cast<std::int16_t>(data[kMixerLevel0 + k + 2])) / 16384.0f
                         : 0.0f;
}

bool Set(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
         KernelContext*) {
    auto& P = block->As<MixerParameters>();
    if (parameter == kMixerVariant) {
        P.variant = value;
        *display = static_cast<float>(value);
        *kind = kDisplayChoice;
        return true;
    }
    if (parameter >= kMixerLevel0 && parameter <= kMixerLevel4) {
        const float v = static_cast<float>(value) / 16384.0f;
        P.level[parameter - kMixerLevel0] = v;
        *display = LevelCurveDb(v);
        *kind = parameter <= kMixerLevel1 ? kDisplayNoText : kDisplayDecibel;
        return true;
    }
    return false;
}

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    ops.type = 9;
    ops.recordSize = sizeof(MixerRecord);
    ops.create = &Create;
    ops.destroy = &Destroy;
    ops.render = &Render;
    ops.renderVoices = &RenderVoices;
    ops.output = &Output;
    ops.load = &Load;
    ops.set = &Set;
    return ops;
}

} // namespace

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
