// Filter voices rendered together (RenderFilters: lanes of 4, 8 or 16, the lone-voice
// kernels) against the same voices rendered one by one through the module's own render.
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

constexpr int kSlot = 5;
static_assert(sizeof(FilterRecord) <= 1024);

// `voices` filters of one slot, twice: the batch set and the one-by-one set, sharing
// the context, the parameter block and the sources. Inputs: 0 audio, 1 cutoff
// (control), 2 resonance (none), 3 audio-rate cutoff.
struct Rig {
    std::unique_ptr<KernelContext> context = std::make_unique<KernelContext>();
    ModuleParameterBlock block{};
    int voices;
    std::vector<std::unique_ptr<std::byte[]>> storage;
    std::vector<ModuleRecord*> batch, single;
    std::vector<AudioOutput> audio, modulation;
    std::vector<ModuleOutput> cutoff;
    std::vector<std::vector<ModuleOutput*>> sources;
    ConnectionRecord connections[3];
    std::uint8_t counts[16] = {1, 1, 0, 1};

    Rig(int n, const std::vector<std::uint16_t>& words, float sr) : voices(n) {
        context->bufferPool.Reset();
        context->sampleRate = sr;
        context->samplesPerMs = sr * 0.001f;
        context->driftAmount.store(0.5f);
        for (int v = 0; v < kNumVoices; ++v)
            context->voiceSpread[v] = 0.01f * static_cast<float>((v * 7) % 11) - 0.05f;
        context->slotSpread[kSlot] = 0.013f;
        LoadModuleParameters(4, words.data(), static_cast<int>(words.size()) - 2, &block, context.get());
        audio.reserve(n);
        modulation.reserve(n);
        cutoff.resize(n);
        for (int v = 0; v < n; ++v) {
            audio.push_back(MakeAudio(*context));
            modulation.push_back(MakeAudio(*context));
            cutoff[v].word = kOutputControl;
            cutoff[v].value = 0.0f;
        }
        MakeRecordSets(n, block, *context, storage, batch, single);
        const int amounts[3] = {16384, 9000, 3000};
        const int inputs[3] = {0, 1, 3};
        for (int k = 0; k < 3; ++k)
            connections[k] = FilterConnection(kSlot, inputs[k], amounts[k]);
        sources.resize(n);
        for (int v = 0; v < n; ++v)
            sources[v] = {&audio[v], &cutoff[v], &modulation[v]};
    }
    float* Out(ModuleRecord* r) { return static_cast<FilterRecord*>(r)->output.Buffer(); }

    // Renders one block both ways; the sources must be filled already.
    void Render() { halcyonx::filtertest::RenderBatchAndSingly(batch, single, sources, connections, counts); }
};

struct LaneCase {
    int mode, model;
    float sampleRate;
};

// Every voice count of a partial or full lane group at both lane widths (with AVX, also
// with and without the eight-to-a-register ladders where the processor has them); some voices
// with an audio-rate cutoff input and some without in one group; the input starting and
// stopping, the cutoff input moving and the cutoff and mode changed while playing.
TEST(FilterLanes, BatchesMatchOneByOne) {
    const LaneCase cases[] = {{1, 2, 48000.0f}, {0, 2, 44100.0f}, {1, 2, 96000.0f}, {4, 0, 48000.0f}};
    const bool savedAvx = VoiceLanesUseAvx();
    for (const int width : {4, 8, 16}) {
        const bool avx = width > 4;
        if ((avx && !ProcessorHasAvx()) || (width == 16 && !ProcessorHasAvx512()))
            continue;
        SetVoiceLanesAvx(avx);
        SetFilterLanesAvx512(width == 16);
        for (const LaneCase& lc : cases)
            for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 12, 16, 17, 32}) {
                Rig rig(n, FilterWords(9000, 12000, lc.mode, lc.model), lc.sampleRate);
                std::uint32_t seed = 12345u + static_cast<std::uint32_t>(n);
                int mismatches = 0;
                for (int b = 0; b < 120; ++b) {
                    if (b == 60) {
                        float d;
                        int kind;
                        SetModuleParameter(4, 5000, 7, &d, &kind, &rig.block, rig.context.get());
                    }
                    if (b == 90 && lc.model == 2) {
                        float d;
                        int kind;
                        SetModuleParameter(4, static_cast<std::int16_t>(1 - lc.mode), 11, &d, &kind, &rig.block,
                                           rig.context.get());
                    }
                    for (int v = 0; v < n; ++v) {
                        float* in = rig.audio[v].Buffer();
                        float* m = rig.modulation[v].Buffer();
                        for (int i = 0; i < kBlockSamples; ++i) {
                            seed = seed * 1664525u + 1013904223u;
                            in[i] = static_cast<float>(static_cast<std::int32_t>(seed)) * 2.0e-10f;
                            m[i] = 0.05f * std::sin(0.01f * static_cast<float>(b * kBlockSamples + i) +
                                                    static_cast<float>(v));
                        }
                        // Odd voices gain the audio-rate input from block 20 on and lose it at 80;
                        // a control source on that input does not count as one.
                        const bool modulated = (v % 2 == 1) && b >= 20 && b < 80;
                        rig.sources[v][2] = modulated ? static_cast<ModuleOutput*>(&rig.modulation[v])
                                                      : &rig.cutoff[v];
                        rig.cutoff[v].value = b < 40 ? 0.0f : 0.1f * std::sin(0.05f * static_cast<float>(b + v));
                    }
                    rig.Render();
                    for (int v = 0; v < n; ++v)
                        if (std::memcmp(rig.Out(rig.batch[v]), rig.Out(rig.single[v]),
                                        kBlockSamples * sizeof(float)) != 0)
                            ++mismatches;
                }
                EXPECT_EQ(mismatches, 0) << "lane width " << width << ", " << n << " voices, mode "
                                         << lc.mode << ", model " << lc.model << ", rate " << lc.sampleRate;
                // The filters did sound.
                double energy = 0.0;
                for (int v = 0; v < n; ++v)
                    for (int i = 0; i < kBlockSamples; ++i)
                        energy += static_cast<double>(rig.Out(rig.batch[v])[i]) * rig.Out(rig.batch[v])[i];
                EXPECT_TRUE(std::isfinite(energy) && energy > 0.0) << n << " voices";
            }
    }
    SetVoiceLanesAvx(savedAvx);
    SetFilterLanesAvx512(true);
}

} // namespace
