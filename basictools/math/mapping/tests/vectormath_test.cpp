/*
 * Runs the four-lane functions on chosen inputs and compares the results with the C math library
 * or with fixed values. Where the four lanes hold the same input, lane 0 is read alone; where they
 * differ, the register is stored to an array, aligned to 16 bytes because _mm_store_ps requires
 * it. _mm_setr_ps fills from lane 0 upward, so out[0] belongs to the first argument.
 */
#include "basictools/math/mapping/vectormath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora::MappingTools::VectorMath;

namespace {

float Lane0(__m128 v)
{
    return _mm_cvtss_f32(v);
}

// The floor of 1e-30 on the divisor avoids a division by zero when the expected value is 0.
float Relative(float actual, float expected)
{
    return std::fabs(actual - expected) / std::fmax(std::fabs(expected), 1e-30f);
}

} // namespace

TEST(VectorMath, LogIsCloseToTheLibrary)
{
    for (float x : {1e-30f, 1e-6f, 0.01f, 0.5f, 0.70710677f, 0.7071069f, 1.0f, 1.5f, 2.0f, 10.0f, 12345.6f, 3e38f})
    {
        const float got = Lane0(Log4(_mm_set1_ps(x)));
        // log(1) is 0, so a relative error would divide by that floor and fail on a tiny
        // deviation; the bound here is absolute.
        if (x == 1.0f)
            EXPECT_NEAR(got, 0.0f, 1e-7f);
        else
            EXPECT_LT(Relative(got, logf(x)), 2e-7f) << x << " gave " << got;
    }
}

TEST(VectorMath, LogOfZeroOrNegativeIsNaN)
{
    alignas(16) float out[4];
    _mm_store_ps(out, Log4(_mm_setr_ps(0.0f, -1.0f, -0.0f, 2.0f)));
    EXPECT_TRUE(std::isnan(out[0]));
    EXPECT_TRUE(std::isnan(out[1]));
    EXPECT_TRUE(std::isnan(out[2]));
    EXPECT_NEAR(out[3], logf(2.0f), 1e-7f);
}

TEST(VectorMath, ExpIsCloseToTheLibraryAndClamped)
{
    for (float x : {-80.0f, -10.0f, -1.0f, -0.5f, 0.0f, 0.3f, 1.0f, 2.5f, 10.0f, 80.0f})
        EXPECT_LT(Relative(Lane0(Exp4(_mm_set1_ps(x))), expf(x)), 3e-7f) << x;
    // Exact, because n is 0 and the polynomial terms in x vanish, which leaves the constant 1.
    EXPECT_EQ(Lane0(Exp4(_mm_set1_ps(0.0f))), 1.0f);
    // Beyond the clamp the result stays finite.
    EXPECT_TRUE(std::isfinite(Lane0(Exp4(_mm_set1_ps(1000.0f)))));
    EXPECT_LT(Relative(Lane0(Exp4(_mm_set1_ps(1000.0f))), expf(88.37626f)), 1e-6f);
    EXPECT_GE(Lane0(Exp4(_mm_set1_ps(-1000.0f))), 0.0f);
    EXPECT_LT(Lane0(Exp4(_mm_set1_ps(-1000.0f))), 1e-37f);
}

TEST(VectorMath, PowOfZeroIsZero)
{
    alignas(16) float out[4];
    _mm_store_ps(out, Pow4(_mm_setr_ps(0.0f, 0.25f, 1.0f, 0.5f), _mm_setr_ps(2.0f, 2.0f, 3.0f, 0.5f)));
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[1], 0.0625f, 1e-7f);
    EXPECT_NEAR(out[2], 1.0f, 1e-7f);
    EXPECT_NEAR(out[3], 0.70710677f, 1e-7f);
}

TEST(VectorMath, SelectPicksPerLane)
{
    alignas(16) float out[4];
    const __m128 mask = _mm_cmplt_ps(_mm_setr_ps(0, 1, 2, 3), _mm_set1_ps(1.5f));
    _mm_store_ps(out, Select(mask, _mm_set1_ps(7.0f), _mm_set1_ps(9.0f)));
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[1], 7.0f);
    EXPECT_EQ(out[2], 9.0f);
    EXPECT_EQ(out[3], 9.0f);
}
