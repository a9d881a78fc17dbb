// A lone voice's ladder, two to four voices in one AVX register and wider lane groups run
// one per-sample step in kernels of their own. Each voice rendered alone must match the
// same voice rendered in a group of three (the AVX quad kernel; the SSE2 lanes) bit for
// bit, states included, also once the states have decayed into the smallest magnitudes
// and after a non-finite input.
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

namespace {

constexpr int kSlot = 5;
constexpr int kVoices = 3;

bool Tiny(double x) { return x != 0.0 && std::fabs(x) < 0x1p-1021; }

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// kVoices ladders of one slot rendered as a lane group (the first set), and the same
// voices again one by one (the second).
struct LadderPair : halcyonx::filtertest::LadderSets {
    LadderPair(int cutoffWord, int resonanceWord, int mode)
        : LadderSets(kVoices, kSlot, 48000.0f, cutoffWord, resonanceWord, mode) {}

    void Render() { halcyonx::filtertest::RenderBatchAndSingly(first, second, sources, connections, counts); }
    // Outputs and states of voice v equal in both sets (NaNs count as equal to NaNs).
    bool Matches(int v) const {
        const FilterRecord& a = F(first[v]);
        const FilterRecord& b = F(second[v]);
        const float* x = a.output.Buffer();
        const float* y = b.output.Buffer();
        for (int i = 0; i < kBlockSamples; ++i)
            if (std::memcmp(&x[i], &y[i], sizeof(float)) != 0 && !(std::isnan(x[i]) && std::isnan(y[i])))
                return false;
        const double sa[5] = {a.s1, a.s2, a.s3, a.s4, a.feedbackSum};
        const double sb[5] = {b.s1, b.s2, b.s3, b.s4, b.feedbackSum};
        for (int k = 0; k < 5; ++k)
            if (!SameBits(sa[k], sb[k]) && !(std::isnan(sa[k]) && std::isnan(sb[k])))
                return false;
        return true;
    }
};

// Signal, then silence long enough for the states to decay into the smallest magnitudes
// (where they stay: a stage moves by less than half the least step), then signal again;
// voice 2 meets an infinite sample at the end. Low and high cutoffs, with and without
// resonance (the last case rings on through the silence), both ladder modes, and both
// compiled forms of the lone kernel (SSE2 and AVX).
TEST(LadderChain, LoneVoiceMatchesTheLaneGroupThroughTinyAndNonFiniteStates) {
    struct Case {
        int cutoff, resonance, mode;
        bool decays;
    };
    const Case cases[] = {
        {16000, 0, 1, true}, {16000, 14000, 1, true}, {9000, 8000, 0, true}, {4000, 15000, 1, false}};
    const bool savedAvx = VoiceLanesUseAvx();
    for (const bool avx : {false, true}) {
        if (avx && !ProcessorHasAvx())
            continue;
        SetVoiceLanesAvx(avx);
        for (const Case& c : cases) {
            LadderPair pair(c.cutoff, c.resonance, c.mode);
            std::uint32_t seed = 777u + static_cast<std::uint32_t>(c.cutoff);
            int mismatches = 0, tinyBlocks = 0;
            constexpr int kSignal = 20, kSilence = 3000, kEnd = kSignal + kSilence + 20;
            for (int b = 0; b < kEnd; ++b) {
                const bool silent = b >= kSignal && b < kSignal + kSilence;
                for (int v = 0; v < kVoices; ++v) {
                    float* in = pair.audio[v].Buffer();
                    for (int i = 0; i < kBlockSamples; ++i) {
                        seed = seed * 1664525u + 1013904223u;
                        in[i] = silent ? 0.0f : static_cast<float>(static_cast<std::int32_t>(seed)) * 2.0e-10f;
                    }
                    if (v == 2 && b == kEnd - 5)
                        in[7] = std::numeric_limits<float>::infinity();
                    pair.cutoff[v].value = 0.2f * std::sin(0.07f * static_cast<float>(b + 3 * v));
                }
                pair.Render();
                for (int v = 0; v < kVoices; ++v) {
                    if (!pair.Matches(v))
                        ++mismatches;
                    const FilterRecord& r = LadderPair::F(pair.second[v]);
                    if (Tiny(r.s1) || Tiny(r.s2) || Tiny(r.s3) || Tiny(r.s4))
                        ++tinyBlocks;
                }
            }
            EXPECT_EQ(mismatches, 0) << (avx ? "AVX" : "SSE2") << ", cutoff " << c.cutoff << ", resonance "
                                     << c.resonance << ", mode " << c.mode;
            // The silence really took the states into the smallest magnitudes.
            if (c.decays) {
                EXPECT_GT(tinyBlocks, 0) << "cutoff " << c.cutoff;
            }
            // The infinite sample reached voice 2 and the others sounded on.
            EXPECT_FALSE(std::isfinite(LadderPair::F(pair.second[2]).s1));
            EXPECT_TRUE(std::isfinite(LadderPair::F(pair.second[0]).s1));
        }
    }
    SetVoiceLanesAvx(savedAvx);
}

} // namespace
