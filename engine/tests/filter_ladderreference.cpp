// The ladder kernels work each stage out as (1 - g) s + g in, which keeps a sample's serial
// chain short; written out stage by stage, s + g (in - s), the ladder gives the same
// filter with other roundings in its double-precision states. The two must stay
// inaudibly apart: rendered side by side through noise, swept cutoffs and every
// resonance up to the top, at 44.1 to 192 kHz, alone and in lane groups, no output
// sample may differ by -120 dBFS or more.
#include "engine/src/kernel/connections.h"
#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/moduletypes.h"
#include "engine/src/modules/filtermodule.h"
#include "filtertestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace halcyonx;
using halcyonx::filtertest::LadderSets;

namespace {

constexpr int kSlot = 5;

// n ladders of one slot, the first set rendered in the kernels' form and the second in the
// stage-by-stage form, on the same inputs.
struct ReferencePair : LadderSets {
    ReferencePair(int voices, float sampleRate, int cutoffWord, int resonanceWord, int mode)
        : LadderSets(voices, kSlot, sampleRate, cutoffWord, resonanceWord, mode) {}

    void Render() {
        RenderFirst();
        SetFilterLadderReference(true);
        RenderSecond();
        SetFilterLadderReference(false);
    }
};

struct Measure {
    double worst = 0.0;  // largest |fast - reference| of any output sample
    double peak = 0.0;   // largest |reference|
    bool statesDiffer = false;
};

Measure RenderSideBySide(int voices, float sampleRate, int cutoffWord, int resonanceWord, int mode) {
    ReferencePair pair(voices, sampleRate, cutoffWord, resonanceWord, mode);
    std::uint32_t seed = 4242u + static_cast<std::uint32_t>(cutoffWord + resonanceWord + mode);
    Measure m;
    // A quarter second at the rate: noise bursts with gaps (the resonant cases ring on
    // through them) under a slow cutoff sweep.
    const int blocks = static_cast<int>(sampleRate / 4.0f) / kBlockSamples;
    for (int b = 0; b < blocks; ++b) {
        const bool gap = (b / 100) % 3 == 2;
        for (int v = 0; v < voices; ++v) {
            float* in = pair.audio[v].Buffer();
            for (int i = 0; i < kBlockSamples; ++i) {
                seed = seed * 1664525u + 1013904223u;
                in[i] = gap ? 0.0f : static_cast<float>(static_cast<std::int32_t>(seed)) * 1.5e-10f;
            }
            pair.cutoff[v].value = 0.3f * std::sin(0.01f * static_cast<float>(b) + 0.5f * static_cast<float>(v));
        }
        pair.Render();
        for (int v = 0; v < voices; ++v) {
            FilterRecord& a = ReferencePair::F(pair.first[v]);
            FilterRecord& r = ReferencePair::F(pair.second[v]);
            const float* x = a.output.Buffer();
            const float* y = r.output.Buffer();
            for (int i = 0; i < kBlockSamples; ++i) {
                m.worst = std::max(m.worst, std::fabs(static_cast<double>(x[i]) - y[i]));
                m.peak = std::max(m.peak, std::fabs(static_cast<double>(y[i])));
            }
            m.statesDiffer = m.statesDiffer || std::memcmp(&a.s1, &r.s1, sizeof a.s1) != 0 ||
                             std::memcmp(&a.s4, &r.s4, sizeof a.s4) != 0;
        }
    }
    return m;
}

TEST(LadderReference, KernelsStayBelowMinus120DbfsOfTheStageByStageForm) {
    const bool savedAvx = VoiceLanesUseAvx();
    const float rates[] = {44100.0f, 48000.0f, 96000.0f, 192000.0f};
    const int cutoffs[] = {2000, 9000, 16000};
    const int resonances[] = {0, 9000, 14000, 16383};
    double worstAll = 0.0;
    bool anyStateDiffers = false;
    // One voice (the lone kernel), three (one AVX register or SSE2 lanes) and twelve
    // (wider lane groups), with both lane widths.
    for (const bool avx : {false, true}) {
        if (avx && !ProcessorHasAvx())
            continue;
        SetVoiceLanesAvx(avx);
        for (const int voices : {1, 3, 12})
            for (const float sr : rates)
                for (const int c : cutoffs)
                    for (const int res : resonances)
                        for (const int mode : {0, 1}) {
                            const Measure m = RenderSideBySide(voices, sr, c, res, mode);
                            worstAll = std::max(worstAll, m.worst);
                            anyStateDiffers = anyStateDiffers || m.statesDiffer;
                            EXPECT_LT(m.worst, 1.0e-6)
                                << (avx ? "AVX" : "SSE2") << ", " << voices << " voices, " << sr << " Hz, cutoff " << c
                                << ", resonance " << res << ", mode " << mode << ": "
                                << 20.0 * std::log10(m.worst) << " dBFS (peak " << m.peak << ")";
                            EXPECT_TRUE(std::isfinite(m.peak));
                            EXPECT_GT(m.peak, 1.0e-3);
                        }
    }
    SetVoiceLanesAvx(savedAvx);
    // The two forms really are different arithmetic (else the bound says nothing).
    EXPECT_TRUE(anyStateDiffers);
    std::printf("worst difference %.1f dBFS\n", worstAll > 0.0 ? 20.0 * std::log10(worstAll) : -400.0);
}

} // namespace
