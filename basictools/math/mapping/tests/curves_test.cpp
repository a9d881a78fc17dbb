/*
 * Checks the curve classes through CreatePotardMapping, so curves are named by their text tags.
 * Two tables of worked values pin Forward and Inverse at breakpoints, and further tests check
 * properties such as round trips and the absence of jumps. The block tests then use the scalar
 * Forward as the reference for ForwardBlock. They also pin how a count that is not a multiple of
 * four is treated, which differs between vector curves and those using the base class loop.
 */
#include "basictools/math/mapping/mappingtools.h"
#include "basictools/math/mapping/potardmapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Velmora::MappingTools;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// One row of either table: x is the argument and y the expected result, so in the inverse table x
// holds a shaped value and y a position.
struct Point
{
    std::string curve;
    float x;
    float y; // NaN: the result must be NaN
};

// Values at breakpoints, worked out by hand from the curve definitions.
const std::vector<Point> kForwardTable = {
    {"linear", 0.0f, 0.0f}, {"linear", 0.3f, 0.3f}, {"linear", 1.0f, 1.0f},
    {"reverse", 0.0f, 1.0f}, {"reverse", 0.25f, 0.75f}, {"reverse", 1.0f, 0.0f},
    {"X(2)", 0.0f, 0.0f}, {"X(2)", 0.25f, 0.0625f}, {"X(2)", 0.5f, 0.25f}, {"X(2)", 1.0f, 1.0f},
    {"X(3)", 0.5f, 0.125f},
    {"InvX(2)", 0.0f, 0.0f}, {"InvX(2)", 0.25f, 0.4375f}, {"InvX(2)", 0.5f, 0.75f}, {"InvX(2)", 1.0f, 1.0f},
    {"BipolarVariableCenterInvPow(3,0.2)", 0.0f, 0.0f},
    {"BipolarVariableCenterInvPow(3,0.2)", 0.1f, 0.025f},
    {"BipolarVariableCenterInvPow(3,0.2)", 0.2f, 0.2f},
    {"BipolarVariableCenterInvPow(3,0.2)", 0.6f, 0.9f},
    {"BipolarVariableCenterInvPow(3,0.2)", 1.0f, 1.0f},
    {"BipolarX(2)", 0.0f, 0.0f}, {"BipolarX(2)", 0.25f, 0.375f}, {"BipolarX(2)", 0.5f, 0.5f},
    {"BipolarX(2)", 0.75f, 0.625f}, {"BipolarX(2)", 1.0f, 1.0f},
    {"BipolarX(3)", 0.25f, 0.4375f}, {"BipolarX(3)", 0.75f, 0.5625f},
    {"BipolarX(2.5)", 0.25f, kNaN}, {"BipolarX(2.5)", 0.75f, 0.58838835f},
    {"Exp(3)", 0.0f, 0.0f}, {"Exp(3)", 0.5f, 0.1824255f}, {"Exp(3)", 1.0f, 1.0f},
    {"BipolarExp(3)", 0.0f, 0.0f}, {"BipolarExp(3)", 0.25f, 0.40878725f},
    {"BipolarExp(3)", 0.5f, 0.5f}, {"BipolarExp(3)", 0.75f, 0.59121275f},
    {"BipolarExp(3)", 1.0f, 1.0f},
    {"Harmonic(4)", 0.0f, 0.25f}, {"Harmonic(4)", 0.25f, 0.4f}, {"Harmonic(4)", 0.5f, 1.0f},
    {"Harmonic(4)", 0.75f, 2.5f}, {"Harmonic(4)", 1.0f, 4.0f},
    {"PotA", 0.0f, 0.0f}, {"PotA", 0.5f, 0.1f}, {"PotA", 1.0f, 1.0f},
    {"EnveloppeTime", -1.0f, 11.0f}, {"EnveloppeTime", kNaN, 11.0f},
    {"EnveloppeTime", 0.0f, 11.0f}, {"EnveloppeTime", 0.05f, 22.0f},
    {"EnveloppeTime", 0.5f, 1524.0f}, {"EnveloppeTime", 0.625f, 3414.5f},
    {"EnveloppeTime", 0.975f, 33717.5f}, {"EnveloppeTime", 1.0f, 40000.0f},
    {"EnveloppeTime", 3.0f, 40000.0f},
    {"MixerTime", -0.5f, 0.0f}, {"MixerTime", kNaN, 0.0f}, {"MixerTime", 0.0f, 0.0f},
    {"MixerTime", 0.5f, 1168.0f}, {"MixerTime", 1.0f, 40525.0f}, {"MixerTime", 7.0f, 40525.0f},
    {"VuMeter", 0.0f, 0.0f}, {"VuMeter", 0.999f, 0.0f}, {"VuMeter", 1.0f, 1.0f},
};

// The zeros for PotA, EnveloppeTime and MixerTime pin the fixed answer of curves that have no
// inverse. The VuMeter rows sit on joints between its line pieces, for example 1/3 at l = -1, and
// its result stays at 1 from 7/6 upwards.
const std::vector<Point> kInverseTable = {
    {"linear", 0.3f, 0.3f},
    {"reverse", 0.25f, 0.75f},
    {"X(2)", 0.25f, 0.5f}, {"X(2)", 1.0f, 1.0f},
    {"InvX(2)", 0.75f, 0.5f},
    {"BipolarVariableCenterInvPow(3,0.2)", 0.025f, 0.1f},
    {"BipolarVariableCenterInvPow(3,0.2)", 0.9f, 0.6f},
    {"BipolarX(2)", 0.375f, 0.25f}, {"BipolarX(2)", 0.625f, 0.75f}, {"BipolarX(2)", 0.5f, 0.5f},
    {"Exp(3)", 0.1824255f, 0.5f}, {"Exp(3)", 1.0f, 1.0f},
    {"BipolarExp(3)", 0.40878725f, 0.25f}, {"BipolarExp(3)", 0.59121275f, 0.75f},
    {"Harmonic(4)", 0.25f, 0.0f}, {"Harmonic(4)", 0.4f, 0.25f}, {"Harmonic(4)", 1.0f, 0.5f},
    {"Harmonic(4)", 2.5f, 0.75f}, {"Harmonic(4)", 4.0f, 1.0f},
    {"PotA", 0.5f, 0.0f}, {"EnveloppeTime", 1524.0f, 0.0f}, {"MixerTime", 57.0f, 0.0f},
    {"VuMeter", 0.0f, 0.0f}, {"VuMeter", 1.0f / 3.0f, 0.5f}, {"VuMeter", 0.5f, 0.7f},
    {"VuMeter", 1.0f, 0.95f}, {"VuMeter", 7.0f / 6.0f, 1.0f}, {"VuMeter", 3.0f, 1.0f},
};

void ExpectPoint(float actual, const Point& p, const char* what)
{
    SCOPED_TRACE(std::string(what) + " " + p.curve + " at " + std::to_string(p.x));
    // NaN compares unequal to everything, itself included, so it needs its own check before the
    // distance test.
    if (std::isnan(p.y))
    {
        EXPECT_TRUE(std::isnan(actual)) << actual;
        return;
    }
    // The tolerance is absolute up to 1 and relative above it: 2e-6 for small results, 0.08 for
    // the 40000 at the end of the envelope table.
    EXPECT_NEAR(actual, p.y, 2e-6f * std::fmax(1.0f, std::fabs(p.y)));
}

} // namespace

TEST(Curves, ForwardAtBreakpoints)
{
    for (const auto& p : kForwardTable)
        ExpectPoint(CreatePotardMapping(p.curve)->Forward(p.x), p, "Forward");
}

TEST(Curves, InverseAtBreakpoints)
{
    for (const auto& p : kInverseTable)
        ExpectPoint(CreatePotardMapping(p.curve)->Inverse(p.x), p, "Inverse");
}

TEST(Curves, InverseUndoesForward)
{
    // Left out are the curves whose Inverse returns a constant 0, and VuMeter, whose Forward and
    // Inverse are not a pair.
    for (const char* text : {"linear", "reverse", "X(2)", "X(0.5)", "InvX(3)",
                             "BipolarVariableCenterInvPow(3,0.2)", "BipolarVariableCenterInvPow(2,0.7)",
                             "BipolarX(2)", "BipolarX(3)", "Exp(3)", "Exp(-2)", "BipolarExp(4)",
                             "Harmonic(4)", "Harmonic(16)"})
    {
        const IPotardMapping* curve = CreatePotardMapping(text);
        // Steps of 1/40 hit both ends, the middle, and the two centres 0.2 (i = 8) and 0.7 (i =
        // 28) exactly where the branches meet.
        for (int i = 0; i <= 40; ++i)
        {
            const float x = static_cast<float>(i) / 40.0f;
            // The tolerance is wider than in the tables because roots magnify rounding. InvX(3) at
            // 0.975 stores 0.025^3, about 0.0000156, as a difference from 1, where a float has few
            // digits left for it.
            EXPECT_NEAR(curve->Inverse(curve->Forward(x)), x, 2e-4f) << text << " at " << x;
        }
    }
}

TEST(Curves, OnlyHarmonicIsAbsolute)
{
    for (const char* text : {"linear", "reverse", "X(2)", "InvX(2)", "BipolarVariableCenterInvPow(3,0.2)",
                             "BipolarX(2)", "Exp(3)", "BipolarExp(3)", "PotA", "EnveloppeTime",
                             "MixerTime", "VuMeter"})
        EXPECT_FALSE(CreatePotardMapping(text)->IsAbsolute()) << text;
    // Absolute curves bypass the scaling into a range, so a wrong answer here would change the
    // values of any mapping that uses the curve.
    EXPECT_TRUE(CreatePotardMapping("Harmonic(2)")->IsAbsolute());
}

TEST(Curves, ExponentialScaleMakesOneAtOne)
{
    auto* e = dynamic_cast<const ExponentialPotardMapping*>(CreatePotardMapping("Exp(5)"));
    // The cast gives null if the tag made another type; the assertion stops the test before the
    // pointer is used.
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->GetScale(), 1.0f / (expf(5.0f) - 1.0f));
    EXPECT_NEAR(e->Forward(1.0f), 1.0f, 1e-6f);
}

TEST(Curves, VuMeterInverseHasNoSteps)
{
    const IPotardMapping* vu = CreatePotardMapping("VuMeter");
    float previous = vu->Inverse(0.0f);
    // 1400 steps of 1/1200 run up to 7/6, the point where the curve reaches 1, so every joint
    // between pieces is crossed.
    for (int i = 1; i <= 1400; ++i)
    {
        const float y = static_cast<float>(i) / 1200.0f;
        const float r = vu->Inverse(y);
        EXPECT_GE(r, previous - 1e-6f) << y;
        // The steepest piece rises by 1.5 per unit, or 0.00125 per step. The limit of 0.002 leaves
        // room for that but catches a jump at a joint.
        EXPECT_LT(r - previous, 0.002f) << "step at " << y;
        previous = r;
    }
}

// --- block operation ------------------------------------------------------

namespace {

std::vector<float> Positions(size_t n)
{
    // The fixed seed repeats the same positions on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v)
        x = d(rng);
    // Breakpoints and the branch edges of the bipolar curves.
    const float fixed[] = {0.0f, 1.0f, 0.5f, 0.2f, 0.25f, 0.75f, 0.49999997f, 0.50000006f};
    // The random range excludes 1, so that end has to be put in by hand. The last two values are
    // the floats next to 0.5 on either side, which catch a vector comparison that sorts a lane
    // into the wrong half. The check against n allows short lists.
    for (size_t i = 0; i < std::size(fixed) && i < n; ++i)
        v[i] = fixed[i];
    return v;
}

} // namespace

TEST(CurveBlock, MatchesForwardOnWholeGroups)
{
    // Mixes curves that have their own block version with those that use the base class loop; both
    // must agree with Forward.
    for (const char* text : {"linear", "reverse", "X(2)", "X(0.3)", "InvX(3)",
                             "BipolarVariableCenterInvPow(3,0.2)", "Exp(3)", "Exp(-4)",
                             "BipolarExp(3)", "Harmonic(4)", "PotA", "EnveloppeTime",
                             "MixerTime", "VuMeter", "BipolarX(2)"})
    {
        const IPotardMapping* curve = CreatePotardMapping(text);
        const std::vector<float> in = Positions(64);
        alignas(16) float buffer[64];
        std::copy(in.begin(), in.end(), buffer);
        // 64 is a multiple of four, so no tail is left and all values can be compared.
        curve->ForwardBlock(buffer, 64);
        for (size_t i = 0; i < in.size(); ++i)
        {
            const float expected = curve->Forward(in[i]);
            EXPECT_NEAR(buffer[i], expected, 3e-6f * std::fmax(1.0f, std::fabs(expected)))
                << text << " at " << in[i];
        }
    }
}

TEST(CurveBlock, VectorCurvesLeaveTheTailUnchanged)
{
    for (const char* text : {"reverse", "X(2)", "InvX(2)", "BipolarVariableCenterInvPow(3,0.2)",
                             "Exp(3)", "BipolarExp(3)", "Harmonic(4)"})
    {
        const IPotardMapping* curve = CreatePotardMapping(text);
        // No value here is a fixed point of any of these curves.
        const float in[8] = {0.1f, 0.3f, 0.4f, 0.65f, 0.6f, 0.7f, 0.8f, 0.9f};
        alignas(16) float buffer[8];
        std::copy(in, in + 8, buffer);
        // A count of 6 makes one whole group. Values 4 and 5 are inside the count but in the tail,
        // and 6 and 7 lie beyond it; all four must keep their input.
        curve->ForwardBlock(buffer, 6);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(buffer[i], curve->Forward(in[i]), 3e-6f) << text << " value " << i;
        // Without this check a block that did nothing could not be told apart from the tail rule
        // working.
        for (int i = 0; i < 4; ++i)
            EXPECT_NE(buffer[i], in[i]) << text << " value " << i;
        for (int i = 4; i < 8; ++i)
            EXPECT_EQ(buffer[i], in[i]) << text << " value " << i;

        // Fewer than four values make no group at all, so even the first one stays as it was.
        alignas(16) float three[4] = {0.1f, 0.2f, 0.3f, 0.4f};
        curve->ForwardBlock(three, 3);
        EXPECT_FLOAT_EQ(three[0], 0.1f) << text;
        EXPECT_FLOAT_EQ(three[2], 0.3f) << text;
    }
}

TEST(CurveBlock, ScalarCurvesChangeEveryValue)
{
    // These curves inherit the base class loop, which has no tail: all six values change.
    for (const char* text : {"PotA", "EnveloppeTime", "MixerTime", "BipolarX(2)"})
    {
        const IPotardMapping* curve = CreatePotardMapping(text);
        const float in[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f};
        alignas(16) float buffer[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f};
        curve->ForwardBlock(buffer, 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(buffer[i], curve->Forward(in[i])) << text << " value " << i;
        // The first value past the count shows that the loop stops in time.
        EXPECT_FLOAT_EQ(buffer[6], 0.8f) << text;
    }
    // VuMeter yields 1 only for an input of exactly 1, so 0.9 becomes 0. The last two values again
    // lie past the first whole group.
    alignas(16) float vu[6] = {1.0f, 0.5f, 1.0f, 0.0f, 1.0f, 0.9f};
    CreatePotardMapping("VuMeter")->ForwardBlock(vu, 6);
    EXPECT_EQ(std::vector<float>(vu, vu + 6), (std::vector<float>{1, 0, 1, 0, 1, 0}));
}
