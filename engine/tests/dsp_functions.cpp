/*
 * Pins the kernel's numeric conversion functions to fixed values, with the range ends, values
 * beyond them and NaN among the inputs. The tests share no state, so each can be run or changed
 * alone.
 */
#include "engine/src/kernel/dspfunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace halcyonx;

TEST(DspSemitoneRatio, TableAndInterpolation) {
    EXPECT_FLOAT_EQ(SemitoneTableEntry(-120), 0.000977f);
    EXPECT_FLOAT_EQ(SemitoneTableEntry(0), 1.0f);
    EXPECT_FLOAT_EQ(SemitoneTableEntry(12), 1.999998f);   // base 1.059463, not 2^(1/12)
    EXPECT_FLOAT_EQ(SemitoneTableEntry(192), 65534.88f);
    struct Case {
        float s;
        float expected;
    };
    // The table spans -120 to 192 and inputs beyond it take the end entry. Between entries the
    // ratio is linear: 191.25 takes a quarter of entry 192. NaN gives the neutral ratio 1.
    const Case cases[] = {
        {0.0f, 1.0f},
        {12.0f, SemitoneTableEntry(12)},
        {192.0f, SemitoneTableEntry(192)},
        {200.0f, 65534.88f},
        {-130.0f, 0.000977f},
        {-120.0f, 0.000977f},
        {-0.5f, 0.5f * SemitoneTableEntry(-1) + 0.5f * SemitoneTableEntry(0)},
        {191.25f, 0.75f * SemitoneTableEntry(191) + 0.25f * SemitoneTableEntry(192)},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SemitoneRatio(c.s), c.expected) << "s = " << c.s;
    EXPECT_GT(SemitoneRatio(-0.5f), SemitoneTableEntry(-1));
    EXPECT_LT(SemitoneRatio(-0.5f), 1.0f);
}

TEST(DspLookupCurve, EndsAndSegments) {
    const float points[] = {0.0f, 10.0f, 40.0f, 100.0f};
    struct Case {
        float v;
        float expected;
    };
    // Four points make three equal segments, so 0.5 is position 1.5, halfway from 10 to 40.
    // 0.99999994 is the largest float below 1 and still belongs to the last segment.
    const Case cases[] = {
        {-0.5f, 0.0f}, {0.0f, 0.0f}, {1.0f / 6.0f, 5.0f}, {1.0f / 3.0f, 10.0f}, {0.5f, 25.0f},
        {1.0f, 100.0f}, {7.0f, 100.0f}, {0.99999994f, 100.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LookupCurve(c.v, points), c.expected, 1e-3) << "v = " << c.v;
}

TEST(DspSyncDivisions, EveryRowAndRates) {
    const float divisions[16] = {-8, -7, -6, -5, -4, -3, -2, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Rows are 1/16 wide, so adding 0.03 must not reach the next one. The divisions step from -2
    // straight to 1.
    for (int row = 0; row < 16; ++row) {
        EXPECT_EQ(QuantiseSyncDivision(0.0625f * static_cast<float>(row)), divisions[row]) << row;
        EXPECT_EQ(QuantiseSyncDivision(0.0625f * static_cast<float>(row) + 0.03f), divisions[row]) << row;
    }
    EXPECT_EQ(QuantiseSyncDivision(0.45f), 1.0f);
    EXPECT_EQ(QuantiseSyncDivision(0.5f), 2.0f);
    EXPECT_EQ(QuantiseSyncDivision(1.0f), 9.0f);
    EXPECT_EQ(QuantiseSyncDivision(-1.0f), -8.0f);
    // A positive division multiplies the beat rate and a negative one divides it: 120 bpm is 2
    // beats a second, giving 4 and 0.5.
    EXPECT_FLOAT_EQ(SyncRate(2.0f, 120.0f), 4.0f);
    EXPECT_FLOAT_EQ(SyncRate(-4.0f, 120.0f), 0.5f);
    EXPECT_FLOAT_EQ(SyncRate(9.0f, 100.0f), 15.0f);
}

TEST(DspSoftSaturate, ShapeAndSymmetry) {
    EXPECT_EQ(SoftSaturate(0.0), 0.0);
    for (double x : {0.01, 0.3, 1.0, 2.5, 10.0, 1e6}) {
        EXPECT_EQ(SoftSaturate(-x), -SoftSaturate(x)) << x;
        EXPECT_LE(SoftSaturate(x), 1.0) << x;
    }
    EXPECT_NEAR(SoftSaturate(10.0), 1.0, 1e-3);
    EXPECT_NEAR(SoftSaturate(0.01), std::tanh(0.01), 1e-6);
    // The series exponential, not exp(): 1 - 2/(e + 1) with e the sum to the sixth power.
    const double y = 2.0;
    const double e = 1 + y + y * y / 2 + y * y * y / 6 + y * y * y * y / 24 + y * y * y * y * y / 120 +
                     y * y * y * y * y * y / 720;
    // With y = 2 the sum e is 7.3556 where exp(2) is 7.3891, so the result is 0.7606 and not
    // tanh(1) = 0.7616.
    EXPECT_DOUBLE_EQ(SoftSaturate(1.0), 1.0 - 2.0 / (e + 1.0));
}

TEST(DspLevelCurve, Breakpoints) {
    struct Case {
        float v;
        float db;
    };
    // Three straight segments: 0.25 lies 0.2/0.45 of the way from -80 to -12, which is -49.78.
    const Case cases[] = {{0.0f, -100.0f}, {0.05f, -80.0f}, {0.5f, -12.0f}, {1.0f, 12.0f},
                          {0.25f, -49.777776f}, {0.75f, 0.0f}, {0.04f, -84.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(LevelCurveDb(c.v), c.db, 1e-3) << "v = " << c.v;
    // Continuous at the two breakpoints.
    EXPECT_NEAR(LevelCurveDb(0.0499999f), LevelCurveDb(0.05f), 1e-3);
    EXPECT_NEAR(LevelCurveDb(0.4999999f), LevelCurveDb(0.5f), 1e-3);
}
