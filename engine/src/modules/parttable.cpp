/*
 * Mixes four stereo pairs into one stereo output and unpacks the settings of the four parts from
 * module data. Load fills the parameter block that Render reads, but only the level of each part
 * reaches the mix; the key limits and packed bits do not affect it. Load leaves the overall gain
 * as it is.
 */
#include "parttable.h"

#include "engine/src/kernel/moduletypes.h"

#include <initializer_list>

namespace halcyonx {

namespace {

void Create(ModuleRecord* record, ModuleParameterBlock*, KernelContext* context) {
    InitAudioOutputs(static_cast<PartMixerRecord*>(record)->outputs, 2, context);
}

void Destroy(ModuleRecord* record) { ReleaseAudioOutputs(static_cast<PartMixerRecord*>(record)->outputs, 2); }

ModuleOutput* Output(ModuleRecord* record, int index) {
    if (index < 0 || index >= 2)
        return nullptr;
    return &static_cast<PartMixerRecord*>(record)->outputs[index];
}

void Render(ModuleRecord* record, const ConnectionRecord*, ModuleOutput* const* sources, const std::uint8_t* counts) {
    if (counts == nullptr || sources == nullptr)
        return;
    auto* rec = static_cast<PartMixerRecord*>(record);
    float* outL = rec->outputs[0].Buffer();
    float* outR = rec->outputs[1].Buffer();
    // The parts are added into the buffers below, so these must start each block at zero or the
    // previous block would be heard again.
    for (float* out : {outL, outR})
        if (out != nullptr)
            for (int i = 0; i < kBlockSamples; ++i)
                out[i] = 0.0f;
    const auto& p = rec->block->As<PartTableParameters>();
    for (int k = 0; k < 4; ++k) {
        if (counts[2 * k] == 0)
            continue;
        // One connection per input: the sources of inputs 2k and 2k+1 are connections 2k and 2k+1.
        const float* left = OutputBuffer(sources[2 * k]);
        const float* right = OutputBuffer(sources[2 * k + 1]);
        const float gain = p.gain * p.parts[k].level;
        if (outL != nullptr && left != nullptr)
            for (int i = 0; i < kBlockSamples; ++i)
                outL[i] += gain * left[i];
        if (outR != nullptr && right != nullptr)
            for (int i = 0; i < kBlockSamples; ++i)
                outR[i] += gain * right[i];
    }
}

void Load(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    // Numbers at or past count read as 0, so short data clears the remaining fields. The data must
    // hold count + 2 words.
    auto word = [&](int j) -> std::uint16_t { return j < count ? data[j + 2] : 0; };
    auto& p = block->As<PartTableParameters>();
    for (int k = 0; k < 4; ++k) {
        // Each part takes ten words: part 0 uses 7 to 16, part 3 uses 37 to 46.
        const int b = 10 * k;
        PartEntry& e = p.parts[k];
        // Bits 29 to 31 survive a reload. The masks keep each field out of its neighbours: word 7
        // = 1 and word 8 = 2, with the rest 0, add up to 0x201.
        std::uint32_t packed = e.packed & 0xE0000000u;
        packed |= word(7 + b) & 1u;
        packed |= (word(9 + b) & 0x3u) << 1;
        packed |= (word(10 + b) & 0x1Fu) << 3;
        packed |= (word(8 + b) & 0xFu) << 8;
        packed |= (word(14 + b) & 0xFFu) << 12;
        packed |= (word(13 + b) & 0x1u) << 20;
        packed |= (word(12 + b) & 0xFFu) << 21;
        e.packed = packed;
        // The word is signed, with 16384 as unity: 8192 gives 0.5, and a negative level inverts
        // the part.
        e.level = static_cast<float>(static_cast<std::int16_t>(word(11 + b))) / 16384.0f;
        e.lowKey = static_cast<std::uint8_t>(word(15 + b) & 0xFF);
        e.highKey = static_cast<std::uint8_t>(word(16 + b) & 0xFF);
    }
}

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    ops.type = 46;
    ops.recordSize = sizeof(PartMixerRecord);
    ops.create = &Create;
    ops.destroy = &Destroy;
    ops.render = &Render;
    ops.output = &Output;
    ops.load = &Load;
    return ops;
}

} // namespace

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
