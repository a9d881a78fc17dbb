#include "voiceoutputmodule.h"

#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/moduletypes.h"

#include <cmath>

namespace halcyonx {

namespace {

float V(std::int16_t word) { return static_cast<float>(word) / 16384.0f; }

float LevelGain(float v) { return std::pow(10.0f, LevelCurveDb(v) / 20.0f); }

void Create(ModuleRecord* record, ModuleParameterBlock*, KernelContext* context) {
    auto* r = static_cast<VoiceOutputRecord*>(record);
    r->destinations[0] = nullptr;
    r->destinations[1] = nullptr;
    InitAudioOutputs(r->outputs, 3, context);
    r->dcState = 0.0f;
    r->lowpassIn = 0.0f;
    r->lowpassOut = 0.0f;
    r->previousGain = 0.0f;
    r->renderedOnce = 0;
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

inline __attribute__((always_inline)) AudioInput ReadAudioInput(const ConnectionRecord* records, ModuleOutput* const* sources, int first, int count) {
    AudioInput in;
    if (count < 1)
        return in;
    in.present = true;
    const ModuleOutput* src = sources[first];
    in.amount = static_cast<float>(records[first].amount) / 16384.0f;
    const bool audio = src != nullptr && src->Kind() == kOutputAudio;
    in.active = audio && in.amount != 0.0f;
    in.samples = audio ? OutputBuffer(src) : nullptr;
    return in;
}

// Written once and compiled for SSE2 and for AVX (the voice lanes' choice); its block
// loops are element-wise, so both give the same samples.
HALX_LANE_KERNEL void RenderBody(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                                 const std::uint8_t* counts) {
    auto* r = static_cast<VoiceOutputRecord*>(record);
    const auto& P = r->block->As<VoiceOutputParameters>();
    float* d1 = r->destinations[0];
    float* d2 = r->destinations[1];

    int first[6] = {};
    int n[6] = {};
    if (counts != nullptr) {
        int total = 0;
        for (int g = 0; g < 6; ++g) {
            first[g] = total;
            n[g] = counts[g];
            total += counts[g];
        }
    }
    // A control source on an audio input: the block is skipped.
    for (int g = 0; g < 2; ++g)
        if (n[g] > 0 && (sources[first[g]] == nullptr || sources[first[g]]->Kind() != kOutputAudio))
            return;

    const AudioInput A = ReadAudioInput(records, sources, first[0], n[0]);
    const AudioInput B = ReadAudioInput(records, sources, first[1], n[1]);

    // Of the control inputs only 2 and 4 are read (each input is summed on its own).
    float sums[3] = {0.0f, 0.0f, 0.0f};
    if (counts != nullptr)
        GatherModuleInputs(records + first[2], sources + first[2], counts + 2, 3, sums);
    const float t = n[4] > 0 && first[4] > 0 ? static_cast<float>(records[first[4] - 1].amount) / 16384.0f : 0.0f;
    const float M = n[2] > 0 ? sums[2] : 1.0f;
    float gain = (1.0f - (t - sums[0]) * 0.5f) * M;
    if (gain < 0.0f)
        gain = 0.0f;

    static const float kZeros[kBlockSamples] = {};
    // Input 5 at audio rate; kZeros without one.
    float scaled[kBlockSamples];
    const float* C = kZeros;
    if (n[5] > 0) {
        const ModuleOutput* src = sources[first[5]];
        const float* buf = src != nullptr && src->Kind() == kOutputAudio ? OutputBuffer(src) : nullptr;
        if (buf != nullptr) {
            const float a = static_cast<float>(records[first[5]].amount) / 16384.0f;
            for (int i = 0; i < kBlockSamples; ++i)
                scaled[i] = buf[i] * a;
            C = scaled;
        }
    }

    const float* inA = A.samples != nullptr ? A.samples : kZeros;
    const float* inB = B.samples != nullptr ? B.samples : kZeros;
    float* out0 = r->outputs[0].Buffer();
    const float a = P.dcCoefficient, ac = P.dcComplement, b = P.lowpassB, k = P.lowpassK;
    auto lowpass = [&](float u) {
        const float o = (u + r->lowpassIn - b * r->lowpassOut) * k;
        r->lowpassIn = u;
        r->lowpassOut = o;
        return o;
    };

    if (A.active && !B.active && out0 == nullptr) {
        // The voice path: the gain ramps from the previous block's value.
        if (r->renderedOnce != 0 && d1 != nullptr) {
            const float level = P.level;
            const float previous = r->previousGain;
            for (int i = 0; i < kBlockSamples; ++i) {
                const float x = A.amount * inA[i];
                const float tt = static_cast<float>(i) / 32.0f;
                const float g = (1.0f - tt) * previous + tt * gain;
                d1[i] += (g + C[i]) * level * x * 0.125f;
            }
        }
        r->previousGain = gain;
    } else if (A.active && B.active) {
        if (d1 != nullptr)
            for (int i = 0; i < kBlockSamples; ++i) {
                const float s = A.amount * inA[i] + B.amount * inB[i];
                r->dcState = a * r->dcState + ac * s;
                d1[i] = (s - r->dcState) * C[i];
                if (out0 != nullptr)
                    out0[i] = lowpass(d1[i]);
            }
    } else if (A.active) {
        if (d1 != nullptr)
            for (int i = 0; i < kBlockSamples; ++i) {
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
    if (d1 != nullptr && d2 != nullptr)
        for (int i = 0; i < kBlockSamples; ++i)
            d2[i] = d1[i];
    r->renderedOnce = 1;
}

void RenderSse2(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                const std::uint8_t* counts) {
    RenderBody(record, records, sources, counts);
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
    if (index < 0 || index >= 3)
        return nullptr;
    return &static_cast<VoiceOutputRecord*>(record)->outputs[index];
}

void Load(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext* context) {
    auto& P = block->As<VoiceOutputParameters>();
    auto word = [&](int p) { return p < count ? static_cast<std::int16_t>(data[p + 2]) : std::int16_t{0}; };
    P.parameter3 = word(3);
    P.level = LevelGain(V(word(7)));
    P.parameter8 = static_cast<std::int32_t>(V(word(8)));
    P.parameter9 = V(word(9));
    P.parameter10 = word(10);
    const float sr = context != nullptr ? context->sampleRate : 44100.0f;
    P.dcCoefficient = std::pow(10.0f, -29.7f / sr);
    P.dcComplement = 1.0f - P.dcCoefficient;
    P.lowpassB = 1.0f - 0.0025f * sr;
    P.lowpassK = 1.0f / (2.0f - P.lowpassB);
}

bool Set(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
         KernelContext*) {
    auto& P = block->As<VoiceOutputParameters>();
    const float v = V(value);
    switch (parameter) {
    case 3:
        *display = static_cast<float>(P.parameter3);
        *kind = 7;
        return true;
    case 7:
        P.level = LevelGain(v);
        *display = LevelCurveDb(v);
        *kind = 0;
        return true;
    case 8:
        P.parameter8 = static_cast<std::int32_t>(v);
        *display = static_cast<float>(P.parameter8);
        *kind = 8;
        return true;
    case 9:
        P.parameter9 = v;
        *display = v;
        *kind = 9;
        return true;
    case 10:
        *display = static_cast<float>(P.parameter10);
        *kind = 8;
        return true;
    default:
        return false;
    }
}

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    ops.type = 7;
    ops.recordSize = sizeof(VoiceOutputRecord);
    ops.create = &Create;
    ops.destroy = &Destroy;
    ops.render = &Render;
    ops.output = &Output;
    ops.load = &Load;
    ops.set = &Set;
    return ops;
}

} // namespace

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
