// The AVX lanes' one-instruction floor against std::floor, bit for bit, at the values
// where a floor built by hand goes wrong (signed zeros, halves, the 2^23 edge, huge
// values, infinities, NaN, denormals) and over a sweep of phases.
#include "engine/src/kernel/cpufeatures.h"
#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/modules/filtermodule.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#pragma GCC diagnostic ignored "-Wpsabi"

using namespace halcyonx;

namespace {

__attribute__((target("avx"))) void FloorsAvx(const float* in, float* wide, float* quad, int n) {
    for (int i = 0; i + 8 <= n; i += 8) {
        LanesAvx::F x;
        std::memcpy(&x, in + i, sizeof x);
        const LanesAvx::F w = LanesAvx::Floor(x);
        std::memcpy(wide + i, &w, sizeof w);
        for (int h = 0; h < 8; h += 4) {
            LanesAvxQuad::F q;
            std::memcpy(&q, in + i + h, sizeof q);
            const LanesAvxQuad::F f = LanesAvxQuad::Floor(q);
            std::memcpy(quad + i + h, &f, sizeof f);
        }
    }
}

TEST(VoiceLanes, AvxFloorIsStdFloor) {
    if (!ProcessorHasAvx())
        GTEST_SKIP() << "no AVX here";
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values = {
        0.0f, -0.0f, 0.3f, -0.3f, 0.5f, -0.5f, 1.0f, -1.0f, -1.5f, 2.5f,
        8388607.5f, -8388607.5f, 8388608.0f, -8388609.0f, 1e30f, -1e30f, inf, -inf,
        std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::denorm_min(), std::nextafter(1.0f, 0.0f), -std::nextafter(1.0f, 0.0f),
        std::nextafter(-1.0f, 0.0f)};
    for (int k = 0; k < 4000; ++k)   // phases as the saws form them, both signs
        values.push_back(static_cast<float>(k) * 0.0037f - 7.3f);
    while (values.size() % 8 != 0)
        values.push_back(0.25f);
    const int n = static_cast<int>(values.size());
    std::vector<float> wide(values.size()), quad(values.size());
    FloorsAvx(values.data(), wide.data(), quad.data(), n);
    for (int i = 0; i < n; ++i) {
        const std::uint32_t expected = std::bit_cast<std::uint32_t>(std::floor(values[i]));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(wide[i]), expected) << values[i];
        EXPECT_EQ(std::bit_cast<std::uint32_t>(quad[i]), expected) << values[i];
    }
}

// The switches that tests turn start, in a fresh process, where the processor's features put
// them: the flags are set from the features when the library loads, whatever order its files'
// start-up runs in (a flag read before the features were would leave every voice on SSE2,
// with the same samples, so no render shows it).
TEST(VoiceLanes, ChoicesStartFromTheProcessorsFeatures) {
    __builtin_cpu_init();
    const bool avx = __builtin_cpu_supports("avx") != 0;
    EXPECT_EQ(ProcessorFeatures().avx, avx);
    EXPECT_EQ(ProcessorFeatures().avx2, __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(ProcessorFeatures().avx512f, __builtin_cpu_supports("avx512f") != 0);
    EXPECT_EQ(VoiceLanesUseAvx(), avx);
    EXPECT_EQ(ProcessorHasAvx(), avx);
    EXPECT_EQ(ProcessorHasAvx512(), ProcessorFeatures().avx512f);
    // A switch asked on stays off where the processor lacks the set.
    SetVoiceLanesAvx(true);
    EXPECT_EQ(VoiceLanesUseAvx(), avx);
    SetVoiceLanesAvx(false);
    EXPECT_FALSE(VoiceLanesUseAvx());
    SetVoiceLanesAvx(avx);
}

} // namespace
