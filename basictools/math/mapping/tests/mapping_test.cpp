/*
 * Checks how curve tags are read and shared, and how Mapping combines a curve with a range. The
 * tag tests pin accepted texts, exact error messages and the sharing of one curve object per text,
 * also across threads. The Mapping tests convert values to positions and back, covering clamping,
 * reversed and empty ranges, and curves that ignore the range or have no inverse. Text formatting
 * is pinned for precision, rounding and locale, and the last tests cover the logarithmic axis and
 * curves given by points.
 */
#include "basictools/math/mapping/mappingtools.h"
#include "basictools/math/mapping/log10mapping.h"

#include "basictools/cexception.h"
#include "basictools/tests/testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace Velmora::MappingTools;

namespace {

// Common ending of the messages for unreadable parameters. The tests compare whole messages, so a
// change of wording has to be made here as well.
const std::string kExpected =
    " - Expected: Type(Order,Center), where order is a float and type can be X,InvX,Exp,BipolarExp,BipolarX";

// Returns a marker when nothing is thrown, so a tag accepted by mistake shows up as a readable
// text mismatch. Exceptions of other types pass through and fail the test.
std::string MessageOf(const std::string& text)
{
    try
    {
        CreatePotardMapping(text);
    }
    catch (const CException& e)
    {
        return e.what();
    }
    return "<no exception>";
}

// The message without the "(location::Line N)" suffix.
std::string StripLocation(const std::string& what)
{
    // Searches from the end because the tag and the expected-format text contain brackets of their
    // own; only the last one opens the location.
    const size_t pos = what.rfind('(');
    return pos == std::string::npos ? what : what.substr(0, pos);
}

// Gives null when the tag made a curve of another type, so a comparison with nullptr checks the
// class as well.
template <typename T>
const T* As(const std::string& text)
{
    return dynamic_cast<const T*>(CreatePotardMapping(text));
}

} // namespace

TEST(CreatePotardMapping, ReadsNamesAndParameters)
{
    EXPECT_NE(As<LinearPotardMapping>("linear"), nullptr);
    EXPECT_NE(As<ReversePotardMapping>("reverse"), nullptr);
    // Without parameters the order is 1, which makes the power curve a straight line.
    EXPECT_EQ(As<PolynomialPotardMapping>("X")->GetOrder(), 1.0f);
    EXPECT_EQ(As<PolynomialPotardMapping>("X(2.5)")->GetOrder(), 2.5f);
    EXPECT_EQ(As<InvPolynomialPotardMapping>("InvX(3)")->GetOrder(), 3.0f);
    EXPECT_EQ(As<BipolarPolynomialPotardMapping>("BipolarX(2)")->GetOrder(), 2.0f);
    EXPECT_EQ(As<ExponentialPotardMapping>("Exp(4)")->GetSteepness(), 4.0f);
    EXPECT_NE(As<BipolarExpPotardMapping>("BipolarExp(4)"), nullptr);
    EXPECT_EQ(As<HarmonicMapping>("Harmonic(8)")->GetRatio(), 8.0f);

    auto* b = As<BipolarVariableCenterInvPowPotardMapping>("BipolarVariableCenterInvPow(3,0.2)");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetOrder(), 3.0f);
    EXPECT_EQ(b->GetCenter(), 0.2f);
    // An omitted centre is 0.5.
    EXPECT_EQ(As<BipolarVariableCenterInvPowPotardMapping>("BipolarVariableCenterInvPow(2)")->GetCenter(), 0.5f);
    // Leading blanks are skipped, reading stops at the first non-number character.
    EXPECT_EQ(As<BipolarVariableCenterInvPowPotardMapping>("BipolarVariableCenterInvPow( 3x, 0.25y)")->GetCenter(), 0.25f);

    // Plain curves ignore whatever follows their name.
    EXPECT_NE(As<PotAMapping>("PotA"), nullptr);
    EXPECT_NE(As<PotAMapping>("PotA(nonsense"), nullptr);
    EXPECT_NE(As<EnveloppeTimeMapping>("EnveloppeTime(1)"), nullptr);
    EXPECT_NE(As<MixerTimeMapping>("MixerTime"), nullptr);
    EXPECT_NE(As<VuMeterMapping>("VuMeter()"), nullptr);
}

TEST(CreatePotardMapping, DropsTheLastCharacterWhateverItIs)
{
    EXPECT_EQ(As<ExponentialPotardMapping>("Exp(3)x")->GetSteepness(), 3.0f);
    // The missing bracket costs a digit: the 5 is dropped and the order read is 2.
    EXPECT_EQ(As<PolynomialPotardMapping>("X(25")->GetOrder(), 2.0f);
    // Here the dropped character is the only digit, so no number is left and the tag is refused.
    EXPECT_EQ(StripLocation(MessageOf("Exp(3")), "Not well formed mapping tag Exp(3" + kExpected);
}

TEST(CreatePotardMapping, RefusesTextsItCannotRead)
{
    // These fail on their parameters, before the name matters: Foo(bar) is reported as badly
    // formed, while Foo(2) below is reported as not found. In Exp(1e60) the number is well written
    // but too large for a float.
    for (const std::string text : {"linear(abc)", "X()", "X(", "X(,2)", "X(2,)", "Exp(1e60)",
                                   "BipolarVariableCenterInvPow(3,c)", "Foo(bar)"})
        EXPECT_EQ(StripLocation(MessageOf(text)), "Not well formed mapping tag " + text + kExpected) << text;

    // Names must match exactly, so a capital letter, a small one or a blank before the bracket is
    // enough to miss.
    for (const std::string text : {"Foo(2)", "Foo", "", "Linear", "x(2)", "X (2)"})
        EXPECT_EQ(StripLocation(MessageOf(text)), "Potard Mapping not found " + text) << text;

    // Nothing is cached for a failed text: it fails again.
    EXPECT_THROW(CreatePotardMapping("Foo(2)"), CException);
    EXPECT_THROW(CreatePotardMapping("linear(abc)"), CException);
}

TEST(CreatePotardMapping, SharesCurves)
{
    EXPECT_EQ(CreatePotardMapping("X(2)"), CreatePotardMapping("X(2)"));
    // Compares the orders and not the pointers: two spellings of one number must give equal
    // curves, and whether they share an object is left open.
    EXPECT_EQ(As<PolynomialPotardMapping>("X(2)")->GetOrder(), As<PolynomialPotardMapping>("X(2.0)")->GetOrder());
    // The default order and a written 1 lead to the same object.
    EXPECT_EQ(CreatePotardMapping("X"), CreatePotardMapping("X(1)"));
    EXPECT_NE(CreatePotardMapping("X(2)"), CreatePotardMapping("X(3)"));
    EXPECT_NE(CreatePotardMapping("X(2)"), CreatePotardMapping("InvX(2)"));
    EXPECT_EQ(CreatePotardMapping("linear"), GetLinearPotardMapping());
    EXPECT_EQ(CreatePotardMapping(GetDefaultCurveName()), GetLinearPotardMapping());
    EXPECT_EQ(GetDefaultCurveName(), "linear");
}

TEST(CreatePotardMapping, ConcurrentCallersGetOneCurvePerText)
{
    std::vector<std::string> texts;
    // No other test in this file uses the orders 100 to 149, so the threads compete to create
    // these curves instead of finding them ready.
    for (int i = 0; i < 50; ++i)
        texts.push_back("InvX(" + std::to_string(100 + i) + ")");

    constexpr int kThreads = 8;
    // Sized before the threads start, so each thread appends only to its own inner vector and the
    // results need no lock.
    std::vector<std::vector<const IPotardMapping*>> seen(kThreads);
    std::vector<std::thread> threads;
    // t is captured by value because the loop variable moves on while the thread runs. The other
    // captures are references to objects that outlive the joins.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (const auto& text : texts)
                seen[t].push_back(CreatePotardMapping(text));
            seen[t].push_back(GetLinearPotardMapping());
        });
    // The results may be read only after all threads have finished.
    for (auto& th : threads)
        th.join();

    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[t], seen[0]);
    // 50 different tags plus the linear curve must be 51 different objects, which shows that equal
    // pointers do not come from mixing up tags.
    EXPECT_EQ(std::set<const IPotardMapping*>(seen[0].begin(), seen[0].end()).size(), texts.size() + 1);
}

// --- Mapping --------------------------------------------------------------

TEST(Mapping, DefaultIsUnitRangeLinear)
{
    Mapping m;
    EXPECT_EQ(m.GetMin(), 0.0f);
    EXPECT_EQ(m.GetMax(), 1.0f);
    // -1 stands for no fixed precision; the number of decimals then follows the size of the value,
    // as the formatting test shows.
    EXPECT_EQ(m.GetPrecision(), -1);
    EXPECT_EQ(m.GetFineTunePrecision(), -1);
    EXPECT_EQ(m.GetCurve(), GetLinearPotardMapping());
    EXPECT_FLOAT_EQ(m.NormalizedToValue(0.3f), 0.3f);
}

TEST(Mapping, ConvertsBothWays)
{
    struct Case
    {
        float min, max;
        const char* curve;
        float value, normalized;
    };
    // Rows with min above max run the range backwards: in 100..0 the value 75 lies a quarter of
    // the way along. For X(2), 25 of 100 is the fraction 0.25, whose root gives position 0.5; for
    // reverse, 2 of 10 is 0.2 and gives 0.8.
    const Case cases[] = {
        {0, 100, "linear", 25, 0.25f},
        {100, 0, "linear", 100, 0.0f},
        {100, 0, "linear", 0, 1.0f},
        {100, 0, "linear", 75, 0.25f},
        {-24, 24, "linear", 0, 0.5f},
        {0, 100, "X(2)", 25, 0.5f},
        {0, 10, "reverse", 2, 0.8f},
        {20, 20000, "Exp(3)", 20 + 19980 * 0.1824255f, 0.5f},
    };
    for (const auto& c : cases)
    {
        Mapping m(c.min, c.max, c.curve);
        EXPECT_NEAR(m.ValueToNormalized(c.value), c.normalized, 1e-5f) << c.curve << " " << c.value;
        // The tolerance grows with the value, since the 20..20000 row works with numbers in the
        // thousands.
        EXPECT_NEAR(m.NormalizedToValue(c.normalized), c.value, 1e-4f * std::fmax(1.0f, std::fabs(c.value)))
            << c.curve << " " << c.normalized;
    }
}

TEST(Mapping, ClampsInputs)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Mapping m(10, 20, "linear");
    EXPECT_EQ(m.ValueToNormalized(5), 0.0f);
    EXPECT_EQ(m.ValueToNormalized(25), 1.0f);
    // NaN counts as the start of the range in both directions.
    EXPECT_EQ(m.ValueToNormalized(nan), 0.0f);
    EXPECT_EQ(m.NormalizedToValue(-1), 10.0f);
    EXPECT_EQ(m.NormalizedToValue(2), 20.0f);
    EXPECT_EQ(m.NormalizedToValue(nan), 10.0f);

    Mapping reversed(100, 0, "linear");
    // In a reversed range 150 lies before the start at 100, so it clamps to position 0, not 1.
    EXPECT_EQ(reversed.ValueToNormalized(150), 0.0f);
    EXPECT_EQ(reversed.ValueToNormalized(-5), 1.0f);

    // A range of zero width would mean dividing by zero. The expected answer is position 0, and
    // any position gives the single value 3.
    Mapping empty(3, 3, "linear");
    EXPECT_EQ(empty.ValueToNormalized(3), 0.0f);
    EXPECT_EQ(empty.NormalizedToValue(0.7f), 3.0f);
}

TEST(Mapping, AbsoluteCurveIgnoresTheRange)
{
    // The range 0..100 must have no effect: 2.5 comes out as the curve gives it, not as 250.
    Mapping m(0, 100, "Harmonic(4)");
    EXPECT_FLOAT_EQ(m.NormalizedToValue(0.75f), 2.5f);
    EXPECT_FLOAT_EQ(m.NormalizedToValue(0.0f), 0.25f);
    EXPECT_FLOAT_EQ(m.ValueToNormalized(2.5f), 0.75f);
    EXPECT_FLOAT_EQ(m.ValueToNormalized(0.4f), 0.25f);
    // The inverse gives 0.5 + 0.5 * 49 / 3, about 8.67, far past the end of the positions.
    EXPECT_FLOAT_EQ(m.ValueToNormalized(50.0f), 1.0f); // clamped after the inverse
}

TEST(Mapping, CurvesWithoutInverseGiveZero)
{
    for (const char* curve : {"PotA", "EnveloppeTime", "MixerTime"})
    {
        Mapping m(0, 1, curve);
        EXPECT_EQ(m.ValueToNormalized(0.7f), 0.0f) << curve;
    }
    // The envelope curve is not absolute, so only a range of 0..1 lets its table values through
    // unchanged.
    Mapping env(0, 1, "EnveloppeTime");
    EXPECT_FLOAT_EQ(env.NormalizedToValue(0.5f), 1524.0f);
}

TEST(Mapping, RefusesAnUnreadableCurve)
{
    // The exception from reading the tag leaves the constructor, so no Mapping with a missing
    // curve comes into being.
    EXPECT_THROW(Mapping(0, 1, "Nope"), CException);
}

TEST(Mapping, FormatsValues)
{
    struct Case
    {
        int precision, fine;
        float value;
        bool fineTune;
        const char* text;
    };
    // Without a fixed precision the decimals are chosen before rounding: 99.96 gets one decimal
    // like 50, and so reads 100.0 instead of 100. A negative value that rounds to zero loses its
    // minus sign. 0.125 is exact in binary, so it is a true tie, which rounding to even would turn
    // into 0.12.
    const Case cases[] = {
        {-1, -1, 0.0f, false, "0.00"},
        {-1, -1, 0.5f, false, "0.500"},
        {-1, -1, 5.0f, false, "5.00"},
        {-1, -1, 50.0f, false, "50.0"},
        {-1, -1, 500.0f, false, "500"},
        {-1, -1, -0.0001f, false, "0.000"},
        {-1, -1, -0.0f, false, "0.00"},
        {-1, -1, -7.5f, false, "-7.50"},
        {-1, -1, 99.96f, false, "100.0"},
        {2, -1, 0.125f, false, "0.13"},   // halves away from zero
        {2, -1, -0.125f, false, "-0.13"},
        {2, -1, 0.125f, true, "0.13"},    // fine-tune follows the precision
        {0, 3, 1.23456f, false, "1"},
        {0, 3, 1.23456f, true, "1.235"},
        {1, 4, -0.00001f, true, "0.0000"},
    };
    for (const auto& c : cases)
    {
        Mapping m;
        // Rows with -1 twice leave the Mapping untouched, so they test its initial state and not a
        // call with -1.
        if (c.precision != -1 || c.fine != -1)
            m.SetPrecision(c.precision, c.fine);
        EXPECT_EQ(m.FormatValue(c.value, c.fineTune), c.text) << c.value << " " << c.precision << "/" << c.fine;
    }
}

// The shown value is read back by the sliders: both keep a decimal point under a host's
// decimal-comma locale, and so does a curve tag.
TEST(Mapping, TextsIgnoreADecimalCommaLocale)
{
    BtTest::DecimalCommaLocale locale(true);
    BT_REQUIRE_DECIMAL_COMMA(locale);
    Mapping m(20.0f, 20000.0f, "linear");
    m.SetPrecision(2, 3);
    EXPECT_EQ(m.FormatValue(0.125f, false), "0.13");
    // Fine-tune selects the second precision, hence three decimals here and two above.
    EXPECT_EQ(m.FormatValue(-7.5f, true), "-7.500");
    // No other test in this file uses this tag, so it is not already cached from a test that ran
    // under another locale.
    EXPECT_EQ(As<ExponentialPotardMapping>("Exp(2.75)")->GetSteepness(), 2.75f);
}

TEST(Mapping, SetPrecisionFineTuneFollowsPrecision)
{
    Mapping m;
    // A fine-tune precision of -1 takes over the normal one, here 2.
    m.SetPrecision(2, -1);
    EXPECT_EQ(m.GetFineTunePrecision(), 2);
    m.SetPrecision(1, 4);
    EXPECT_EQ(m.GetPrecision(), 1);
    EXPECT_EQ(m.GetFineTunePrecision(), 4);
}

namespace {

TEST(Log10Mapping, PositionsFollowTheDecadesAndClampAtBothEnds)
{
    const Velmora::MappingTools::Log10Mapping axis(10.0f, 30000.0f);
    // The axis is linear in the logarithm: log10 of 10 is 1, and log10 of 30000 less 1 is about
    // 3.4771. So 1000, with logarithm 3, lies at 2 / 3.4771, about 0.575.
    EXPECT_FLOAT_EQ(axis.GetLogMin(), 1.0f);
    EXPECT_FLOAT_EQ(axis.GetLogSpan(), 3.4771214f);
    EXPECT_FLOAT_EQ(axis.ValueToNormalized(1000.0f), 2.0f / 3.4771214f);
    EXPECT_FLOAT_EQ(axis.ValueToNormalized(5.0f), 0.0f);
    EXPECT_FLOAT_EQ(axis.ValueToNormalized(1.0e6f), 1.0f);
    EXPECT_NEAR(axis.NormalizedToValue(2.0f / 3.4771214f), 1000.0f, 0.01f);
    EXPECT_FLOAT_EQ(axis.NormalizedToValue(-1.0f), 10.0f);
    EXPECT_FLOAT_EQ(axis.NormalizedToValue(2.0f), 30000.0f);
    // Calling through the base class shows that the conversion is virtual. The middle position
    // gives about 547.7, the geometric mean of 10 and 30000, where a linear axis would give 15005.
    const Velmora::MappingTools::Mapping& base = axis;
    EXPECT_NEAR(base.NormalizedToValue(0.5f), std::pow(10.0f, 1.0f + 0.5f * 3.4771214f), 0.05f) << "virtual";
}

} // namespace

// A curve of points reads like a lookup table: linear between points at equal steps, flat where
// the table is flat, and its inverse gives the first position that reaches a value.
TEST(Mapping, PointsCurveReadsLikeALookupTable)
{
    Mapping m(10.0f, 1010.0f, "Points(0,0.1,0.4,1,1)");
    struct Case
    {
        float normalized, value;
    };
    // Five points make four segments, each 0.25 wide. Position 0.125 is halfway from 0 to 0.1, so
    // the curve gives 0.05 and the value is 10 + 0.05 * 1000 = 60.
    const Case cases[] = {{0.0f, 10.0f}, {0.125f, 60.0f}, {0.25f, 110.0f}, {0.5f, 410.0f},
                          {0.625f, 710.0f}, {0.75f, 1010.0f}, {1.0f, 1010.0f}};
    for (const Case& c : cases)
    {
        EXPECT_NEAR(m.NormalizedToValue(c.normalized), c.value, 1e-3f) << c.normalized;
        // From 0.75 on the curve is flat, so 1010 leads back to 0.75, the first position that
        // reaches it, and position 1 cannot be recovered.
        if (c.normalized <= 0.75f)
            EXPECT_NEAR(m.ValueToNormalized(c.value), c.normalized, 1e-6f) << c.value;
    }
    // Values outside the points clamp to the ends; a falling last segment keeps the first reach.
    EXPECT_EQ(m.ValueToNormalized(2.0f), 0.0f);
    EXPECT_NEAR(m.ValueToNormalized(5000.0f), 0.75f, 1e-6f);
    Mapping falling(0.0f, 1.0f, "Points(0,1,0.9)");
    // 0.95 occurs twice, on the way up at 0.475 and on the way down at 0.75; the first one counts.
    EXPECT_NEAR(falling.ValueToNormalized(0.95f), 0.475f, 1e-6f);
    EXPECT_NEAR(falling.NormalizedToValue(1.0f), 0.9f, 1e-6f);

    // A tag needs at least two points, although the curve class itself would accept one and double
    // it.
    EXPECT_EQ(StripLocation(MessageOf("Points(1)")), "Not well formed mapping tag Points(1)" + kExpected);
    EXPECT_EQ(StripLocation(MessageOf("Points(1,x)")), "Not well formed mapping tag Points(1,x)" + kExpected);
    EXPECT_EQ(StripLocation(MessageOf("Points")), "Not well formed mapping tag Points" + kExpected);
    EXPECT_EQ(CreatePotardMapping("Points(0,0.1,0.4,1,1)"), CreatePotardMapping("Points(0,0.1,0.4,1,1)"));
}
