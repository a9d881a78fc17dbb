// A filter slot's connection inputs: voices rendered together (RenderFilters, which keeps the
// slot's connection factors from block to block and sums its control inputs unrolled) give the
// samples of the same voices rendered one by one through the module's own render, through
// connection edits and every kind of control source.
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
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

using namespace halcyonx;
using halcyonx::filtertest::FilterConnection;
using halcyonx::filtertest::FilterWords;
using halcyonx::filtertest::MakeAudio;
using halcyonx::filtertest::MakeRecordSets;
using halcyonx::filtertest::RenderBatchAndSingly;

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
            audio.back().value = 0.37f;   // an audio output's value, which no control sum may read
            cutoff[v] = {kOutputControl, 0.3f + 0.05f * static_cast<float>(v)};
            resonance[v] = {kOutputControl, -0.2f};
        }
        MakeRecordSets(n, block, *context, storage, batch, single);
        const int inputs[3] = {0, 1, 2};
        const int amounts[3] = {16384, 6000, 8000};
        for (int k = 0; k < 3; ++k)
            connections[k] = FilterConnection(kSlot, inputs[k], amounts[k]);
        sources.resize(n);
        for (int v = 0; v < n; ++v)
            sources[v] = {&audio[v], &cutoff[v], &resonance[v]};
    }
    float* Out(ModuleRecord* r) { return static_cast<FilterRecord*>(r)->output.Buffer(); }

    // One block of noise both ways, through `records` (the rig's own connections unless
    // given); the number of voices whose samples differ.
    int Render(std::uint32_t& seed, const ConnectionRecord* records = nullptr) {
        for (int v = 0; v < voices; ++v) {
            float* in = audio[v].Buffer();
            for (int i = 0; i < kBlockSamples; ++i) {
                seed = seed * 1664525u + 1013904223u;
                in[i] = static_cast<float>(static_cast<std::int32_t>(seed)) * 2.0e-10f;
            }
        }
        RenderBatchAndSingly(batch, single, sources, records != nullptr ? records : connections, counts);
        int differ = 0;
        for (int v = 0; v < voices; ++v)
            differ += std::memcmp(Out(batch[v]), Out(single[v]), kBlockSamples * sizeof(float)) != 0;
        return differ;
    }
};

// Each edit lands on a block boundary and is followed by blocks that must follow it:
// the cutoff amount, its curve, its scale, a resonance connection added (one more
// control connection) and removed again, and the audio amount (a factor no gather reads).
TEST(FilterConnections, ConnectionEditsBetweenBlocksAreHeard) {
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

// Inputs 1 (cutoff) and 2 (resonance) with zero, one or two connections each, every voice's
// sources drawn from a table: ordinary, tiny (flushed to zero where all of an input's
// sources are control outputs), negative tiny, zero and infinite control values, an audio
// output and no source; one to four voices and lane groups of eight, whole and partial.
TEST(FilterConnections, ControlSumsOfEveryConnectionCountAndSource) {
    struct Counts {
        std::uint8_t cutoff, resonance;
    };
    const Counts countCases[] = {{1, 0}, {0, 1}, {1, 1}, {2, 0}, {1, 2}, {2, 2}, {0, 0}};
    const float values[] = {0.4f, 1e-31f, -1e-31f, 0.0f, -0.7f, std::numeric_limits<float>::infinity()};
    constexpr int kValues = static_cast<int>(std::size(values));
    const bool savedAvx = VoiceLanesUseAvx();
    for (const bool avx : {false, true}) {
        if (avx && !ProcessorHasAvx())
            continue;
        SetVoiceLanesAvx(avx);
        for (const int model : {2, 0})
            for (const Counts& cc : countCases)
                for (const int n : {1, 2, 3, 4, 6, 9, 17}) {
                    FactorRig rig(n, model);
                    // Records: the audio input, then the cutoff's, then the resonance's.
                    const int total = 1 + cc.cutoff + cc.resonance;
                    std::vector<ConnectionRecord> records(static_cast<std::size_t>(total));
                    records[0] = rig.connections[0];
                    for (int k = 1; k < total; ++k) {
                        const int input = k <= cc.cutoff ? 1 : 2;
                        records[k].descriptor = ConnectionDescriptor::Make(0, 0, 0, 0, 0, kSlot, input, 0);
                        records[k].amount = static_cast<std::int16_t>(5000 + 3000 * k);
                    }
                    rig.counts[1] = cc.cutoff;
                    rig.counts[2] = cc.resonance;
                    std::vector<std::vector<ModuleOutput>> controls(static_cast<std::size_t>(n));
                    for (int v = 0; v < n; ++v) {
                        controls[v].resize(static_cast<std::size_t>(total));
                        rig.sources[v].assign(static_cast<std::size_t>(total), nullptr);
                        rig.sources[v][0] = &rig.audio[v];
                        for (int k = 1; k < total; ++k) {
                            // Voice v, record k: one of the values, an audio output or no source.
                            const int pick = (v * 3 + k * 5 + cc.cutoff) % (kValues + 2);
                            controls[v][k] = {kOutputControl, pick < kValues ? values[pick] : 0.0f};
                            rig.sources[v][k] = pick < kValues    ? &controls[v][k]
                                                : pick == kValues ? static_cast<ModuleOutput*>(&rig.audio[(v + 1) % n])
                                                                  : nullptr;
                        }
                    }
                    std::uint32_t seed = 99u + static_cast<std::uint32_t>(n);
                    int differ = 0;
                    for (int b = 0; b < 12; ++b)
                        differ += rig.Render(seed, records.data());
                    EXPECT_EQ(differ, 0) << n << " voices, model " << model << ", counts "
                                         << int{cc.cutoff} << "/" << int{cc.resonance}
                                         << (avx ? ", AVX" : ", SSE2");
                }
    }
    SetVoiceLanesAvx(savedAvx);
}

} // namespace
