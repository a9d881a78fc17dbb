// Connection edits made between blocks while filter voices sound: voices rendered together
// (RenderFilters, which keeps the slot's connection factors from block to block) give the
// samples of the same voices rendered one by one through the module's own render.
#include "engine/src/kernel/connections.h"
#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/moduletypes.h"
#include "engine/src/modules/filtermodule.h"
#include "filtertestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace halcyonx;
using halcyonx::filtertest::FilterWords;
using halcyonx::filtertest::MakeAudio;

namespace {

constexpr int kSlot = 5;

// Inputs: 0 audio, 1 cutoff (control), 2 resonance (control, connected on request).
struct FactorRig {
    std::unique_ptr<KernelContext> context = std::make_unique<KernelContext>();
    ModuleParameterBlock block{};
    int voices;
    std::vector<std::unique_ptr<std::byte[]>> storage;
    std::vector<ModuleRecord*> batch, single;
    std::vector<AudioOutput> audio;
    std::vector<ModuleOutput> cutoff, resonance;
    std::vector<std::vector<ModuleOutput*>> sources;
    ConnectionRecord connections[3];
    std::uint8_t counts[16] = {1, 1, 0, 0};

    FactorRig(int n, int model) : voices(n) {
        context->bufferPool.Reset();
        context->sampleRate = 48000.0f;
        context->samplesPerMs = 48.0f;
        const auto words = FilterWords(7000, 11000, model == 2 ? 1 : 4, model);
        LoadModuleParameters(4, words.data(), static_cast<int>(words.size()) - 2, &block, context.get());
        audio.reserve(n);
        cutoff.resize(n);
        resonance.resize(n);
        for (int v = 0; v < n; ++v) {
            audio.push_back(MakeAudio(*context));
            cutoff[v] = {kOutputControl, 0.3f + 0.05f * static_cast<float>(v)};
            resonance[v] = {kOutputControl, -0.2f};
        }
        for (int set = 0; set < 2; ++set)
            for (int v = 0; v < n; ++v) {
                storage.push_back(std::make_unique<std::byte[]>(1024));
                std::memset(storage.back().get(), 0, 1024);
                auto* r = reinterpret_cast<ModuleRecord*>(storage.back().get());
                CreateModule(r, 4, &block, v, context.get());
                AcquireOutputBuffer(static_cast<FilterRecord*>(r)->output);
                (set == 0 ? batch : single).push_back(r);
            }
        const int inputs[3] = {0, 1, 2};
        const int amounts[3] = {16384, 6000, 8000};
        for (int k = 0; k < 3; ++k) {
            connections[k].descriptor = ConnectionDescriptor::Make(0, 0, 0, 0, 0, kSlot, inputs[k], 0);
            connections[k].amount = static_cast<std::int16_t>(amounts[k]);
        }
        sources.resize(n);
        for (int v = 0; v < n; ++v)
            sources[v] = {&audio[v], &cutoff[v], &resonance[v]};
    }
    float* Out(ModuleRecord* r) { return static_cast<FilterRecord*>(r)->output.Buffer(); }

    // One block both ways; the number of voices whose samples differ.
    int Render(std::uint32_t& seed) {
        for (int v = 0; v < voices; ++v) {
            float* in = audio[v].Buffer();
            for (int i = 0; i < kBlockSamples; ++i) {
                seed = seed * 1664525u + 1013904223u;
                in[i] = static_cast<float>(static_cast<std::int32_t>(seed)) * 2.0e-10f;
            }
        }
        std::vector<ModuleOutput* const*> s(voices);
        for (int v = 0; v < voices; ++v)
            s[v] = sources[v].data();
        RenderFilters(batch.data(), s.data(), voices, connections, counts);
        for (int v = 0; v < voices; ++v)
            RenderModuleRecord(single[v], connections, sources[v].data(), counts);
        int differ = 0;
        for (int v = 0; v < voices; ++v)
            differ += std::memcmp(Out(batch[v]), Out(single[v]), kBlockSamples * sizeof(float)) != 0;
        return differ;
    }
};

// Each edit lands on a block boundary and is followed by blocks that must follow it:
// the cutoff amount, its curve, its scale, a resonance connection added (one more
// control connection) and removed again, and the audio amount (a factor no gather reads).
TEST(FilterFactors, ConnectionEditsBetweenBlocksAreHeard) {
    struct Edit {
        int block;
        void (*apply)(FactorRig&);
    };
    const Edit edits[] = {
        {8, [](FactorRig& r) { r.connections[1].amount = -9000; }},
        {16, [](FactorRig& r) { r.connections[1].shape = 3; }},
        {24, [](FactorRig& r) { r.connections[1].shape = 3 | (2 << 4); }},
        {32, [](FactorRig& r) { r.counts[2] = 1; }},
        {40, [](FactorRig& r) { r.connections[2].amount = 16000; }},
        {48, [](FactorRig& r) { r.counts[2] = 0; }},
        {56, [](FactorRig& r) { r.connections[0].amount = 12000; }},
    };
    const bool savedAvx = VoiceLanesUseAvx();
    for (const bool avx : {false, true}) {
        if (avx && !ProcessorHasAvx())
            continue;
        SetVoiceLanesAvx(avx);
        for (const int model : {2, 0})
            for (const int n : {1, 2, 3, 4, 5, 9}) {
                FactorRig rig(n, model);
                std::uint32_t seed = 777u + static_cast<std::uint32_t>(n);
                int next = 0;
                for (int b = 0; b < 64; ++b) {
                    if (next < static_cast<int>(std::size(edits)) && edits[next].block == b)
                        edits[next++].apply(rig);
                    EXPECT_EQ(rig.Render(seed), 0) << "block " << b << ", " << n << " voices, model " << model
                                                   << (avx ? ", AVX" : ", SSE2");
                }
            }
    }
    SetVoiceLanesAvx(savedAvx);
}

} // namespace
