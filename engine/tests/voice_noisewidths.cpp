// The noise source renders in AVX2 registers where the processor has AVX2 and the
// voice lanes run at AVX width, otherwise in SSE2: both must give the same bits.
#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/modules/noisemodule.h"
#include "modulerig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Samples of every connected output over `blocks` blocks, as bit patterns.
std::vector<std::uint32_t> RenderNoise(const std::vector<int>& modes, const std::vector<int>& gains, bool avx,
                                       int blocks) {
    halcyonx::SetVoiceLanesAvx(avx);
    std::vector<int> p(17, 0);
    p[3] = 8;
    for (int k = 0; k < 5; ++k) {
        p[7 + k] = gains[static_cast<std::size_t>(k)];
        p[12 + k] = k < static_cast<int>(modes.size()) ? modes[static_cast<std::size_t>(k)] : -1;
    }
    moduletest::Harness h(halcyonx::kNoiseType, p, 48000.0f, 0, 26);
    float* out[5] = {};
    for (std::size_t k = 0; k < modes.size(); ++k)
        out[k] = h.Connect(static_cast<int>(k));
    std::vector<std::uint32_t> bits;
    for (int b = 0; b < blocks; ++b) {
        h.Render();
        for (std::size_t k = 0; k < modes.size(); ++k)
            for (int i = 0; i < halcyonx::kBlockSamples; ++i) {
                std::uint32_t v;
                std::memcpy(&v, &out[k][i], sizeof v);
                bits.push_back(v);
            }
    }
    return bits;
}

} // namespace

// Every mode, alone and together, with full, odd, negative and zero gains, over more
// blocks than the long loop holds (the loops' wraps inside a block included).
TEST(NoiseWidths, AvxAndSse2RenderTheSameBits) {
    if (!halcyonx::ProcessorHasAvx())
        GTEST_SKIP() << "no AVX: one width only";
    struct Case {
        std::vector<int> modes;
        std::vector<int> gains;
    };
    const std::vector<Case> cases = {
        {{0}, {16384, 0, 0, 0, 0}},
        {{1}, {-12345, 0, 0, 0, 0}},
        {{2}, {16384, 0, 0, 0, 0}},
        {{2}, {-7, 0, 0, 0, 0}},
        {{3}, {9999, 0, 0, 0, 0}},
        {{0, 3, 2, 1, 2}, {16384, 5000, -16384, 1, 0}},
    };
    const bool saved = halcyonx::VoiceLanesUseAvx();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.modes.size() << " outputs, first mode " << c.modes[0]);
        const std::vector<std::uint32_t> sse2 = RenderNoise(c.modes, c.gains, false, 2800);
        const std::vector<std::uint32_t> avx = RenderNoise(c.modes, c.gains, true, 2800);
        ASSERT_EQ(avx.size(), sse2.size());
        std::size_t differ = 0;
        for (std::size_t i = 0; i < sse2.size(); ++i)
            differ += avx[i] != sse2[i] ? 1 : 0;
        EXPECT_EQ(differ, 0u);
        std::size_t zeros = 0;
        for (std::uint32_t v : sse2)
            zeros += (v & 0x7FFFFFFFu) == 0 ? 1 : 0;
        EXPECT_LT(zeros, sse2.size());   // it made noise
    }
    halcyonx::SetVoiceLanesAvx(saved);
}
