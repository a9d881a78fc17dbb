// A batch of filter voices where some belong to another context and parameter block
// than the first: the slot's shared set-up must give way to the voice-by-voice one
// without having changed any voice, so every voice sounds as rendered alone.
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
using halcyonx::filtertest::FilterConnection;
using halcyonx::filtertest::FilterWords;
using halcyonx::filtertest::MakeAudio;
using halcyonx::filtertest::MakeRecordSets;

namespace {

// Two groups with their own context and parameter block each hold every voice twice, as a batch
// record and a single record that read the same source objects. For each block the test fills both
// groups' inputs, renders all batch records in one mixed call, then renders the single records one
// at a time and compares outputs. Filter state carries over from block to block in the records, so
// both copies must be rendered exactly once per fill.
constexpr int kSlot = 5;
constexpr int kVoices = 6;

// kVoices filters of one kind, twice (for the batch and alone); inputs 0 audio,
// 1 cutoff (control), 3 audio-rate cutoff.
struct Group {
    // Held on the heap so its address is fixed; the audio outputs keep a pointer to its buffer
    // pool.
    std::unique_ptr<KernelContext> context = std::make_unique<KernelContext>();
    ModuleParameterBlock block{};
    std::vector<std::unique_ptr<std::byte[]>> storage;
    std::vector<ModuleRecord*> batch, single;
    std::vector<AudioOutput> audio, modulation;
    std::vector<ModuleOutput> cutoff;
    std::vector<std::vector<ModuleOutput*>> sources;

    Group(int mode, int model, float sr) {
        context->bufferPool.Reset();
        context->sampleRate = sr;
        context->driftAmount.store(0.5f);
        // Gives the six voices different spreads: v * 5 % 7 runs 0, 5, 3, 1, 6, 4, so voice 1 gets
        // 0.02 and voice 3 gets -0.02.
        for (int v = 0; v < kNumVoices; ++v)
            context->voiceSpread[v] = 0.01f * static_cast<float>((v * 5) % 7) - 0.03f;
        context->slotSpread[kSlot] = 0.011f;
        const std::vector<std::uint16_t> w = FilterWords(9000, 12000, mode, model);
        LoadModuleParameters(4, w.data(), static_cast<int>(w.size()) - 2, &block, context.get());
        // The loop below stores &audio[v] and &modulation[v] while later elements are still being
        // pushed; without the reserve a reallocation would leave those pointers dangling.
        audio.reserve(kVoices);
        modulation.reserve(kVoices);
        cutoff.resize(kVoices);
        sources.resize(kVoices);
        for (int v = 0; v < kVoices; ++v) {
            audio.push_back(MakeAudio(*context));
            modulation.push_back(MakeAudio(*context));
            cutoff[v].word = kOutputControl;
            // Packed without a gap for the unconnected input 2, in the same order as the test's
            // connections: inputs 0, 1, 3.
            sources[v] = {&audio[v], &cutoff[v], &modulation[v]};
        }
        MakeRecordSets(kVoices, block, *context, storage, batch, single);
    }
    // The seed is the caller's and runs on through voices, blocks and both groups, so no voice
    // repeats another's noise. The unsigned product wraps, and read as signed and scaled it spans
    // about ±0.43 (2^31 * 2.0e-10).
    void Fill(int b, std::uint32_t& seed) {
        for (int v = 0; v < kVoices; ++v) {
            float* in = audio[v].Buffer();
            float* m = modulation[v].Buffer();
            for (int i = 0; i < kBlockSamples; ++i) {
                seed = seed * 1664525u + 1013904223u;
                in[i] = static_cast<float>(static_cast<std::int32_t>(seed)) * 2.0e-10f;
                m[i] = 0.05f * std::sin(0.013f * static_cast<float>(b * kBlockSamples + i) + static_cast<float>(v));
            }
            cutoff[v].value = 0.1f * std::sin(0.07f * static_cast<float>(b + v));
        }
    }
    static float* Out(ModuleRecord* r) { return static_cast<FilterRecord*>(r)->output.Buffer(); }
};

// Ladders and high-passes of two contexts in one batch, with either group first and
// the other's voices interleaved, at both lane widths.
TEST(FilterMixedFacts, VoicesOfAnotherBlockInABatchMatchOneByOne) {
    ConnectionRecord connections[3];
    const int amounts[3] = {16384, 9000, 3000};
    const int inputs[3] = {0, 1, 3};
    for (int k = 0; k < 3; ++k)
        connections[k] = FilterConnection(kSlot, inputs[k], amounts[k]);
    const std::uint8_t counts[16] = {1, 1, 0, 1};
    const bool savedAvx = VoiceLanesUseAvx();
    for (const bool avx : {false, true}) {
        if (avx && !ProcessorHasAvx())
            continue;
        SetVoiceLanesAvx(avx);
        for (const bool ladderFirst : {true, false}) {
            // Built anew for each order, so both start from fresh records. Mode, model and sample
            // rate all differ between the groups, so set-up taken from the wrong one would show in
            // the output.
            Group ladder(1, 2, 48000.0f);
            Group highPass(4, 0, 44100.0f);
            Group& lead = ladderFirst ? ladder : highPass;
            Group& other = ladderFirst ? highPass : ladder;
            // lead 0, 1, 2, other 0, lead 3, other 1 ... : the other's voices after shared ones.
            std::vector<ModuleRecord*> records;
            std::vector<ModuleOutput* const*> sources;
            // Each pair is {group, voice}, with 0 for lead; {1, 0} in fourth place is the other
            // group's voice 0. Every voice appears exactly once, since a repeat would advance its
            // state twice in a block.
            const int order[2 * kVoices][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {0, 3}, {1, 1},
                                               {0, 4}, {1, 2}, {1, 3}, {0, 5}, {1, 4}, {1, 5}};
            for (const auto& o : order) {
                Group& g = o[0] == 0 ? lead : other;
                records.push_back(g.batch[o[1]]);
                sources.push_back(g.sources[o[1]].data());
            }
            std::uint32_t seed = 777u;
            int mismatches = 0;
            for (int b = 0; b < 60; ++b) {
                // Filled in this fixed order whichever group leads, so both batch orders hear
                // identical input.
                ladder.Fill(b, seed);
                highPass.Fill(b, seed);
                RenderFilters(records.data(), sources.data(), static_cast<int>(records.size()), connections, counts);
                for (Group* g : {&ladder, &highPass})
                    for (int v = 0; v < kVoices; ++v) {
                        RenderModuleRecord(g->single[v], connections, g->sources[v].data(), counts);
                        // Compares bits, so even a rounding difference or a zero of the other sign
                        // counts; each voice adds at most one mismatch per block.
                        if (std::memcmp(Group::Out(g->batch[v]), Group::Out(g->single[v]),
                                        kBlockSamples * sizeof(float)) != 0)
                            ++mismatches;
                    }
            }
            EXPECT_EQ(mismatches, 0) << (avx ? "AVX" : "SSE2") << (ladderFirst ? ", ladder first" : ", high-pass first");
            // Identical silence or identical NaNs would pass the comparison above. This sums the
            // last block of all batch voices, so a single non-finite sample fails it.
            double energy = 0.0;
            for (Group* g : {&ladder, &highPass})
                for (int v = 0; v < kVoices; ++v)
                    for (int i = 0; i < kBlockSamples; ++i)
                        energy += static_cast<double>(Group::Out(g->batch[v])[i]) * Group::Out(g->batch[v])[i];
            EXPECT_TRUE(std::isfinite(energy) && energy > 0.0);
        }
    }
    // The lane choice outlives this test, and the non-fatal EXPECT checks let control reach this
    // line even after a mismatch.
    SetVoiceLanesAvx(savedAvx);
}

} // namespace
