#include "mastermixer.h"

#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/moduletypes.h"
#include "fxunit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// The chain's lane kernels take vectors by value only inside always-inlined code.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace halcyonx {

namespace {

const float kSilent[kBlockSamples] = {};

void Create(ModuleRecord* record, ModuleParameterBlock*, KernelContext* context) {
    auto* rec = static_cast<MasterRecord*>(record);
    InitAudioOutputs(rec->outputs, 8, context);
    for (int u = 0; u < 3; ++u) {
        rec->units[u] = nullptr;
        rec->unitSlots[u] = static_cast<std::uint8_t>(35 + u);
    }
    rec->global = nullptr;
    rec->globalSources = nullptr;
    rec->chainFilled = false;
    rec->chainInputsZeroed = false;
    rec->planKnown = false;
}

void Destroy(ModuleRecord* record) { ReleaseAudioOutputs(static_cast<MasterRecord*>(record)->outputs, 8); }

ModuleOutput* Output(ModuleRecord* record, int index) {
    if (index < 0 || index >= 8)
        return nullptr;
    return &static_cast<MasterRecord*>(record)->outputs[index];
}

void Load(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    auto& p = block->As<MasterParameters>();
    for (int k = 0; k < 22; ++k) {
        const int j = 7 + k;
        p.p[k] = j < count ? static_cast<float>(static_cast<std::int16_t>(data[j + 2])) / 16384.0f : 0.0f;
    }
}

// The 22 parameters bit for bit (in line: a library compare costs more here).
bool SameBits(const float (&kept)[22], const float* p) {
    std::uint32_t differ = 0;
    for (int k = 0; k < 22; ++k) {
        std::uint32_t a, b;
        std::memcpy(&a, kept + k, sizeof a);
        std::memcpy(&b, p + k, sizeof b);
        differ |= a ^ b;
    }
    return differ == 0;
}

// True when every sample of the eight inputs is +0 (bit pattern 0). Buses the
// kernel filled with +0 this block and no voice wrote need no look.
bool AllPositiveZero(const float* const* in, const KernelContext* context, bool& allZeroBuses) {
    static_assert(kBlockSamples % 8 == 0);
    allZeroBuses = context != nullptr && context->idleShortcuts;
    for (int k = 0; k < 8; ++k) {
        if (in[k] == kSilent)
            continue;
        bool zeroed = false;
        for (int z = 0; context != nullptr && context->idleShortcuts && z < context->zeroBusCount && !zeroed; ++z)
            zeroed = context->zeroBuses[z] == in[k];
        if (zeroed)
            continue;
        allZeroBuses = false;
        // Four independent 64-bit lanes of two samples each.
        std::uint64_t lane[4] = {};
        for (int i = 0; i < kBlockSamples; i += 8) {
            std::uint64_t w[4];
            std::memcpy(w, in[k] + i, sizeof w);
            for (int j = 0; j < 4; ++j)
                lane[j] |= w[j];
        }
        // One sounding input decides it (allZeroBuses only counts for a silent block).
        if ((lane[0] | lane[1] | lane[2] | lane[3]) != 0)
            return false;
    }
    return true;
}

// The sample loops of a sounding block, the same arithmetic at either register width
// (element-wise, no contraction); the AVX copies are taken where the voice lanes use AVX.
#define HALX_MIX_LOOP inline __attribute__((always_inline))
HALX_MIX_LOOP void MixBus(float* dst, const float* i0, const float* i1, const float* i2, const float* i3, float g0,
                          float g1, float g2, float g3) {
    for (int i = 0; i < kBlockSamples; ++i)
        dst[i] = g0 * i0[i] + g1 * i1[i] + g2 * i2[i] + g3 * i3[i];
}
HALX_MIX_LOOP void AddReturn(float* dst, float gain, const float* u) {
    for (int i = 0; i < kBlockSamples; ++i)
        dst[i] += gain * u[i];
}
HALX_MIX_LOOP void MixOutput(float* dst, const float* p, const float* u1, const float* u2, const float* u3) {
    for (int i = 0; i < kBlockSamples; ++i)
        dst[i] = p[21] * (p[18] * u1[i] + p[19] * u2[i] + p[20] * u3[i]);
}
__attribute__((target("avx"))) void MixBusAvx(float* dst, const float* i0, const float* i1, const float* i2,
                                              const float* i3, float g0, float g1, float g2, float g3) {
    MixBus(dst, i0, i1, i2, i3, g0, g1, g2, g3);
}
__attribute__((target("avx"))) void AddReturnAvx(float* dst, float gain, const float* u) { AddReturn(dst, gain, u); }
__attribute__((target("avx"))) void MixOutputAvx(float* dst, const float* p, const float* u1, const float* u2,
                                                 const float* u3) {
    MixOutput(dst, p, u1, u2, u3);
}

// One side of the whole chain while every unit passes its buses through and sources
// 3 and 4 are silent: the bus sums, the returns and the output mix of each sample in
// registers, with the operations of the separate loops in their order. Adding the
// silent sources' products (x + z2) + z3 is x + (z2 + z3) bit for bit (signed zeros
// only decide the sign of a zero sum), so their sum is worked out once.
// Returns whether an input sample was anything but +0.
template <class L>
HALX_LANE_KERNEL bool MixChain(const float* a, const float* b, float* bus1, float* bus2, float* bus3, float* out,
                               const MasterChainGains& k) {
    using F = typename L::F;
    F bits = {};
    const float g00 = k.g0[0], g01 = k.g0[1], g02 = k.g0[2], g10 = k.g1[0], g11 = k.g1[1], g12 = k.g1[2];
    const float z0 = k.zero[0], z1 = k.zero[1], z2 = k.zero[2], r1 = k.ret[0], r2 = k.ret[1];
    const float s1 = k.share[0], s2 = k.share[1], s3 = k.share[2], level = k.level;
    for (int i = 0; i < kBlockSamples; i += L::kWidth) {
        F x, y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        bits = L::Or(bits, L::Or(x, y));
        const F v1 = (g00 * x + g10 * y) + z0;
        const F v2 = ((g01 * x + g11 * y) + z1) + r1 * v1;
        const F v3 = ((g02 * x + g12 * y) + z2) + r2 * v2;
        const F o = level * ((s1 * v1 + s2 * v2) + s3 * v3);
        std::memcpy(bus1 + i, &v1, sizeof v1);
        std::memcpy(bus2 + i, &v2, sizeof v2);
        std::memcpy(bus3 + i, &v3, sizeof v3);
        std::memcpy(out + i, &o, sizeof o);
    }
    std::uint32_t w[L::kWidth];
    std::memcpy(w, &bits, sizeof w);
    std::uint32_t any = 0;
    for (int j = 0; j < L::kWidth; ++j)
        any |= w[j];
    return any != 0;
}
bool MixChainSse2(const float* a, const float* b, float* bus1, float* bus2, float* bus3, float* out,
                  const MasterChainGains& k) {
    return MixChain<LanesSse2>(a, b, bus1, bus2, bus3, out, k);
}
__attribute__((target("avx"))) bool MixChainAvx(const float* a, const float* b, float* bus1, float* bus2,
                                                float* bus3, float* out, const MasterChainGains& k) {
    return MixChain<LanesAvx>(a, b, bus1, bus2, bus3, out, k);
}
#undef HALX_MIX_LOOP

// A unit whose effect is the pass-through, fed from the master's buses 2u and
// 2u + 1 by the fixed routing, with both output buffers: the pass-through of
// that unit copies buses into its outputs, nothing else.
FxPassThroughRecord* StandardPassUnit(const MasterRecord& rec, int u) {
    ModuleRecord* unit = rec.units[u];
    if (unit == nullptr || unit->Type() != 49 || rec.global == nullptr || rec.globalSources == nullptr)
        return nullptr;
    ModuleRecord* inner = static_cast<FxUnitRecord*>(unit)->inner;
    if (inner == nullptr || inner->Type() != 22)
        return nullptr;
    const int first = rec.global->FirstRecordOf(rec.unitSlots[u]);
    const std::uint8_t* counts = rec.global->InputCountsOf(rec.unitSlots[u]);
    if (first < 0 || counts == nullptr || counts[0] == 0 || counts[1] == 0)
        return nullptr;
    ModuleOutput* const* sources = rec.globalSources + first;
    if (sources[0] != &rec.outputs[2 * u] || sources[counts[0]] != &rec.outputs[2 * u + 1])
        return nullptr;
    auto* pass = static_cast<FxPassThroughRecord*>(inner);
    for (int side = 0; side < 2; ++side) {
        const AudioOutput& to = pass->outputs[side];
        const AudioOutput& from = rec.outputs[2 * u + side];
        // Both hold their own buffer of the same pool.
        if (!to.HasBuffer() || to.pool == nullptr || to.pool != from.pool || to.BufferIndex() == from.BufferIndex())
            return nullptr;
    }
    return pass;
}

// Renders one FX unit with its connections from the global manager; its two outputs.
// A standard pass-through unit is not rendered: its outputs would be copies of its
// input buses, which nothing writes again before the output mix, so those are read.
void RenderUnit(const MasterRecord& rec, int u, const float*& left, const float*& right) {
    left = kSilent;
    right = kSilent;
    ModuleRecord* unit = rec.units[u];
    if (unit == nullptr)
        return;
    if (StandardPassUnit(rec, u) != nullptr) {
        left = rec.outputs[2 * u].Buffer();
        right = rec.outputs[2 * u + 1].Buffer();
        return;
    }
    const int slot = rec.unitSlots[u];
    const int first = rec.global != nullptr ? rec.global->FirstRecordOf(slot) : -1;
    if (first >= 0 && rec.globalSources != nullptr)
        RenderModuleRecord(unit, rec.global->Records() + first, rec.globalSources + first,
                           rec.global->InputCountsOf(slot));
    else
        RenderModuleRecord(unit, nullptr, nullptr, nullptr);
    if (const float* b = OutputBuffer(GetModuleOutput(unit, 0)))
        left = b;
    if (const float* b = OutputBuffer(GetModuleOutput(unit, 1)))
        right = b;
}

// Silent inputs and three pass-through units: every buffer of the chain holds one
// value, so the chain is worked out once per buffer, in the order and with the
// operations of the sample loops, and each buffer is filled with its value.
bool RenderSilentPassChain(MasterRecord& rec, const float* p, const float (&g)[4][3], float* const* busBuffer,
                           float* const* outBuffer) {
    FxPassThroughRecord* pass[3];
    for (int u = 0; u < 3; ++u)
        if ((pass[u] = StandardPassUnit(rec, u)) == nullptr)
            return false;
    for (int k = 0; k < 6; ++k)
        if (busBuffer[k] == nullptr)
            return false;
    if (outBuffer[0] == nullptr || outBuffer[1] == nullptr)
        return false;
    float* unitBuffer[3][2];
    for (int u = 0; u < 3; ++u)
        for (int side = 0; side < 2; ++side)
            unitBuffer[u][side] = pass[u]->outputs[side].Buffer();
    // The same chain as the last block, from the same parameters, with no message run
    // since: every buffer still holds its value.
    const float* buffers[14];
    for (int k = 0; k < 6; ++k)
        buffers[k] = busBuffer[k];
    for (int u = 0; u < 3; ++u)
        for (int side = 0; side < 2; ++side)
            buffers[6 + 2 * u + side] = unitBuffer[u][side];
    buffers[12] = outBuffer[0];
    buffers[13] = outBuffer[1];
    const std::uint32_t messages = rec.context != nullptr ? rec.context->messagesRun : 0;
    if (rec.chainFilled && rec.context != nullptr && rec.context->idleShortcuts && rec.chainMessages == messages &&
        SameBits(rec.chainParameters, p) &&
        std::memcmp(rec.chainBuffers, buffers, sizeof buffers) == 0)
        return true;
    float bus[6];
    for (int b = 0; b < 3; ++b)
        bus[2 * b] = bus[2 * b + 1] = g[0][b] * 0.0f + g[1][b] * 0.0f + g[2][b] * 0.0f + g[3][b] * 0.0f;
    float u1[2], u2[2], u3[2], out[2];
    for (int side = 0; side < 2; ++side) {
        u1[side] = bus[side];
        bus[2 + side] += p[16] * u1[side];
    }
    for (int side = 0; side < 2; ++side) {
        u2[side] = bus[2 + side];
        bus[4 + side] += p[17] * u2[side];
    }
    for (int side = 0; side < 2; ++side) {
        u3[side] = bus[4 + side];
        out[side] = p[21] * (p[18] * u1[side] + p[19] * u2[side] + p[20] * u3[side]);
    }
    auto fill = [](float* dst, float v) { std::fill(dst, dst + kBlockSamples, v); };
    for (int k = 0; k < 6; ++k)
        fill(busBuffer[k], bus[k]);
    for (int side = 0; side < 2; ++side) {
        fill(unitBuffer[0][side], u1[side]);
        fill(unitBuffer[1][side], u2[side]);
        fill(unitBuffer[2][side], u3[side]);
        fill(outBuffer[side], out[side]);
    }
    rec.chainFilled = true;
    rec.chainInputsZeroed = false;
    rec.chainMessages = messages;
    std::memcpy(rec.chainParameters, p, sizeof rec.chainParameters);
    std::memcpy(rec.chainBuffers, buffers, sizeof buffers);
    return true;
}

// Whether a sounding block runs through three standard pass-through units in one
// pass per side (the units' outputs are their buses), with its gains and buffers:
// worked out again after a message, a parameter change or another inner record.
bool PlanChain(MasterRecord& rec, const float* p) {
    const std::uint32_t messages = rec.context != nullptr ? rec.context->messagesRun : 0;
    bool same = rec.planKnown && rec.planMessages == messages && SameBits(rec.planParameters, p);
    for (int u = 0; u < 3 && same; ++u) {
        const ModuleRecord* inner = rec.units[u] != nullptr && rec.units[u]->Type() == 49
                                        ? static_cast<const FxUnitRecord*>(rec.units[u])->inner
                                        : rec.units[u];
        same = rec.planInner[u] == inner && (inner == nullptr || rec.planInnerType[u] == inner->Type());
    }
    if (same)
        return rec.planChain;
    rec.planKnown = true;
    rec.planMessages = messages;
    std::memcpy(rec.planParameters, p, sizeof rec.planParameters);
    bool chain = true;
    for (int u = 0; u < 3; ++u) {
        const ModuleRecord* inner = rec.units[u] != nullptr && rec.units[u]->Type() == 49
                                        ? static_cast<const FxUnitRecord*>(rec.units[u])->inner
                                        : rec.units[u];
        rec.planInner[u] = inner;
        rec.planInnerType[u] = inner != nullptr ? inner->Type() : -1;
        chain = chain && StandardPassUnit(rec, u) != nullptr;
    }
    for (int k = 0; k < 8; ++k)
        chain = chain && (rec.planBuffers[k] = rec.outputs[k].Buffer()) != nullptr;
    MasterChainGains& k = rec.planGains;
    for (int b = 0; b < 3; ++b) {
        k.g0[b] = p[0] * p[1 + b];
        k.g1[b] = p[4] * p[5 + b];
        k.zero[b] = (p[8] * p[9 + b]) * 0.0f + (p[12] * p[13 + b]) * 0.0f;
        // A gain that is not finite makes every sample NaN: the separate loops take that.
        chain = chain && k.zero[b] == 0.0f;
        k.share[b] = p[18 + b];
    }
    k.ret[0] = p[16];
    k.ret[1] = p[17];
    k.level = p[21];
    rec.planChain = chain;
    return chain;
}

// No message since a block whose inputs were all buses the kernel filled with +0,
// and it filled the same buses with +0 again: that block's chain stands.
inline bool ChainStands(const MasterRecord& rec, const float* p) {
    const KernelContext* c = rec.context;
    return rec.chainFilled && rec.chainInputsZeroed && c != nullptr && c->idleShortcuts &&
           rec.chainMessages == c->messagesRun && c->zeroBusCount == rec.chainZeroCount &&
           std::equal(c->zeroBuses, c->zeroBuses + c->zeroBusCount, rec.chainZeroBuses) &&
           SameBits(rec.chainParameters, p);
}

void Render(ModuleRecord* record, const ConnectionRecord*, ModuleOutput* const* sources, const std::uint8_t* counts) {
    if (counts == nullptr)
        return;
    auto* rec = static_cast<MasterRecord*>(record);
    const float* p = rec->block->As<MasterParameters>().p;

    if (ChainStands(*rec, p))
        return;

    const float* in[8];
    // Sources 3 and 4 unconnected and the units passing their buses through: the chain
    // in one pass. Should every input have been +0, the silent chain below takes over.
    if (sources != nullptr && (counts[4] | counts[5] | counts[6] | counts[7]) == 0 && PlanChain(*rec, p)) {
        int offset = 0;
        for (int k = 0; k < 4; ++k) {
            const float* b = counts[k] > 0 ? OutputBuffer(sources[offset]) : nullptr;
            in[k] = b != nullptr ? b : kSilent;
            offset += counts[k];
        }
        float* const* b = rec->planBuffers;
        const auto mix = VoiceLanesUseAvx() ? MixChainAvx : MixChainSse2;
        const bool left = mix(in[0], in[2], b[0], b[2], b[4], b[6], rec->planGains);
        const bool right = mix(in[1], in[3], b[1], b[3], b[5], b[7], rec->planGains);
        if (left || right) {
            rec->chainFilled = false;
            return;
        }
    }
    int offset = 0;
    for (int k = 0; k < 8; ++k) {
        const float* b = counts[k] > 0 && sources != nullptr ? OutputBuffer(sources[offset]) : nullptr;
        in[k] = b != nullptr ? b : kSilent;
        offset += counts[k];
    }
    bool zeroBuses = false;
    const bool silent = AllPositiveZero(in, rec->context, zeroBuses);
    float* bus[6];
    for (int k = 0; k < 6; ++k)
        bus[k] = rec->outputs[k].Buffer();
    float* out[2] = {rec->outputs[6].Buffer(), rec->outputs[7].Buffer()};

    // g[s][b] = level of source s x its send to bus b.
    float g[4][3];
    for (int s = 0; s < 4; ++s)
        for (int b = 0; b < 3; ++b)
            g[s][b] = p[4 * s] * p[4 * s + 1 + b];
    if (silent && RenderSilentPassChain(*rec, p, g, bus, out)) {
        if (zeroBuses) {
            rec->chainInputsZeroed = true;
            rec->chainZeroCount = rec->context->zeroBusCount;
            std::copy(rec->context->zeroBuses, rec->context->zeroBuses + rec->chainZeroCount, rec->chainZeroBuses);
        }
        return;
    }
    rec->chainFilled = false;
    const bool avx = VoiceLanesUseAvx();
    for (int b = 0; b < 3; ++b)
        for (int side = 0; side < 2; ++side) {
            float* dst = bus[2 * b + side];
            if (dst == nullptr)
                continue;
            const float* i0 = in[side];
            const float* i1 = in[2 + side];
            const float* i2 = in[4 + side];
            const float* i3 = in[6 + side];
            if (silent) {
                // Every sample is the same sum of products with +0 (its sign follows the gains).
                const float z = g[0][b] * 0.0f + g[1][b] * 0.0f + g[2][b] * 0.0f + g[3][b] * 0.0f;
                std::fill(dst, dst + kBlockSamples, z);
                continue;
            }
            if (avx)
                MixBusAvx(dst, i0, i1, i2, i3, g[0][b], g[1][b], g[2][b], g[3][b]);
            else
                MixBus(dst, i0, i1, i2, i3, g[0][b], g[1][b], g[2][b], g[3][b]);
        }

    const float* u1[2];
    const float* u2[2];
    const float* u3[2];
    auto addReturn = [avx](float* dst, float gain, const float* u) {
        if (avx)
            AddReturnAvx(dst, gain, u);
        else
            AddReturn(dst, gain, u);
    };
    RenderUnit(*rec, 0, u1[0], u1[1]);
    for (int side = 0; side < 2; ++side)
        if (float* dst = bus[2 + side])
            addReturn(dst, p[16], u1[side]);
    RenderUnit(*rec, 1, u2[0], u2[1]);
    for (int side = 0; side < 2; ++side)
        if (float* dst = bus[4 + side])
            addReturn(dst, p[17], u2[side]);
    RenderUnit(*rec, 2, u3[0], u3[1]);
    for (int side = 0; side < 2; ++side)
        if (float* dst = out[side]) {
            if (avx)
                MixOutputAvx(dst, p, u1[side], u2[side], u3[side]);
            else
                MixOutput(dst, p, u1[side], u2[side], u3[side]);
        }
}

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    ops.type = 48;
    ops.recordSize = sizeof(MasterRecord);
    ops.create = &Create;
    ops.destroy = &Destroy;
    ops.render = &Render;
    ops.output = &Output;
    ops.load = &Load;
    return ops;
}

} // namespace

bool MasterChainStands(const ModuleRecord* master) {
    if (master == nullptr || master->Type() != 48 || master->block == nullptr)
        return false;
    const auto& rec = *static_cast<const MasterRecord*>(master);
    return ChainStands(rec, rec.block->As<MasterParameters>().p);
}

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
