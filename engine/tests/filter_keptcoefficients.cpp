// Filter voices keep the coefficients of their last cutoff and sample rate: voices whose
// kept values are cleared before every block must sound the same through held cutoffs,
// steps and sample-rate changes, for the lone, few- and four-voice set-ups at both lane widths.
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
#include <limits>
#include <memory>
#include <vector>

using namespace halcyonx;
using halcyonx::filtertest::FilterWords;
using halcyonx::filtertest::MakeAudio;
using halcyonx::filtertest::MakeRecordSets;

namespace {

constexpr int kSlot = 5;

// NaN compares unequal to everything, itself included, so no real cutoff can equal a cleared
// value. A number such as 0 could not promise that.
void Forget(ModuleRecord* record) {
    auto* r = static_cast<FilterRecord*>(record);
    r->coefficientCutoff = std::numeric_limits<float>::quiet_NaN();
    r->highPassCutoff = std::numeric_limits<float>::quiet_NaN();
}

// Returns the number of blocks in which some voice differs; `energy` gets the kept voices' output energy.
int RenderBoth(int model, int mode, int voices, double& energy) {
    // Renders two sets of records from the same sources and compares them after each block. One
    // set keeps its coefficients, the other is cleared beforehand, so the result ranges from 0 to
    // 280 blocks (7 stretches of 40).
    auto context = std::make_unique<KernelContext>();
    context->bufferPool.Reset();
    context->sampleRate = 48000.0f;
    context->driftAmount.store(0.5f);
    for (int v = 0; v < kNumVoices; ++v)
        context->voiceSpread[v] = 0.01f * static_cast<float>((v * 3) % 5) - 0.02f;
    ModuleParameterBlock block{};
    const std::vector<std::uint16_t> w = FilterWords(9000, 12000, mode, model);
    LoadModuleParameters(4, w.data(), static_cast<int>(w.size()) - 2, &block, context.get());
    std::vector<std::unique_ptr<std::byte[]>> storage;
    std::vector<ModuleRecord*> kept, forgetting;
    MakeRecordSets(voices, block, *context, storage, kept, forgetting);
    std::vector<AudioOutput> audio;
    // The lists below hold pointers into this vector; without the reserve, a later push_back could
    // move the outputs and leave those pointers dangling.
    audio.reserve(voices);
    std::vector<ModuleOutput> cutoff(voices);
    std::vector<std::vector<ModuleOutput*>> lists(voices);
    std::vector<ModuleOutput* const*> sources;
    for (int v = 0; v < voices; ++v) {
        audio.push_back(MakeAudio(*context));
        cutoff[v].word = kOutputControl;
        lists[v] = {&audio[v], &cutoff[v]};
        sources.push_back(lists[v].data());
    }
    ConnectionRecord connections[2];
    for (int k = 0; k < 2; ++k) {
        connections[k].descriptor = ConnectionDescriptor::Make(0, 0, 0, 0, 0, kSlot, k, 0);
        connections[k].amount = static_cast<std::int16_t>(k == 0 ? 16384 : 7000);
    }
    const std::uint8_t counts[16] = {1, 1, 0, 0};
    // Stretches of held cutoff (the smoothers settle, so kept values serve), steps between
    // them, and sample rates changing while the cutoff is held.
    struct Stretch {
        float level, rate;
    };
    // The second to fourth stretches hold 0.25 while only the rate changes, so coefficients
    // matched on cutoff alone would be stale there. The fifth changes only the level, the sixth
    // only the rate, and the last changes both.
    const Stretch stretches[] = {{0.0f, 48000.0f}, {0.25f, 48000.0f}, {0.25f, 44100.0f}, {0.25f, 96000.0f},
                                 {-0.3f, 96000.0f}, {-0.3f, 48000.0f}, {0.0f, 44100.0f}};
    std::uint32_t seed = 4242u;
    int differing = 0;
    energy = 0.0;
    for (const Stretch& s : stretches) {
        context->sampleRate = s.rate;
        for (int b = 0; b < 40; ++b) {
            for (int v = 0; v < voices; ++v) {
                float* in = audio[v].Buffer();
                for (int i = 0; i < kBlockSamples; ++i) {
                    seed = seed * 1664525u + 1013904223u;
                    // The unsigned seed wraps by design, and the scale keeps the noise within
                    // about 0.43 either way.
                    in[i] = static_cast<float>(static_cast<std::int32_t>(seed)) * 2.0e-10f;
                }
                // Each voice gets its own cutoff offset: level 0.25 gives 0.25, 0.2, 0.15 and 0.1.
                // Coefficients taken from the wrong voice would then show, except in the stretches
                // at level 0.
                cutoff[v].value = s.level * (1.0f - 0.2f * static_cast<float>(v));
                Forget(forgetting[v]);
            }
            RenderFilters(kept.data(), sources.data(), voices, connections, counts);
            RenderFilters(forgetting.data(), sources.data(), voices, connections, counts);
            bool same = true;
            for (int v = 0; v < voices; ++v) {
                const float* a = static_cast<FilterRecord*>(kept[v])->output.Buffer();
                const float* f = static_cast<FilterRecord*>(forgetting[v])->output.Buffer();
                // The comparison is bitwise, so even 0.0 against -0.0 counts as a difference,
                // while identical NaNs count as equal. The caller's check that the energy is
                // finite covers that case.
                same = same && std::memcmp(a, f, kBlockSamples * sizeof(float)) == 0;
                for (int i = 0; i < kBlockSamples; ++i)
                    energy += static_cast<double>(a[i]) * a[i];
            }
            differing += same ? 0 : 1;
        }
    }
    return differing;
}

TEST(FilterKeptCoefficients, KeptValuesSoundAsWorkedOutEachBlock) {
    struct Case {
        int model, mode;
        const char* name;
    };
    const Case cases[] = {{2, 1, "ladder"}, {0, 4, "high-pass"}};
    // The lane width is a global setting, so it is saved here and restored at the end. The EXPECT
    // checks let the test run on after a failure; an ASSERT in the loop would return before the
    // restore.
    const bool savedAvx = VoiceLanesUseAvx();
    for (const bool avx : {false, true}) {
        if (avx && !ProcessorHasAvx())
            continue;
        SetVoiceLanesAvx(avx);
        for (const Case& c : cases)
            for (const int voices : {1, 2, 3, 4}) {
                double energy = 0.0;
                EXPECT_EQ(RenderBoth(c.model, c.mode, voices, energy), 0)
                    << c.name << ", " << voices << " voices, " << (avx ? "AVX" : "SSE2");
                // Two silent sets would also match, so the energy must be above zero. It is filled
                // in by the RenderBoth call above and has to be read after it.
                EXPECT_TRUE(std::isfinite(energy) && energy > 0.0) << c.name << ", " << voices << " voices";
            }
    }
    SetVoiceLanesAvx(savedAvx);
}

} // namespace
