/*
 * Computes the curves that turn a 0..1 position into a shaped value, and back where a curve has an
 * inverse. Scalar Forward and Inverse carry the definition; the vector ForwardBlock versions hand
 * a four-lane lambda to ForEachGroup and must give the same results. Where the scalar code
 * branches, the vector code computes both sides and picks per lane with Select, so edge tests have
 * to agree in both. Curves without a block version of their own use the plain loop in
 * IPotardMapping. The methods are const and write only to the caller's buffer, so one curve object
 * can serve many users.
 */
#include "basictools/math/mapping/potardmapping.h"
#include "basictools/math/mapping/vectormath.h"

#include <cmath>

namespace Velmora::MappingTools {

namespace {

using namespace VectorMath;

// Applies op to each whole group of four; the count % 4 tail stays unchanged.
template <typename Op>
void ForEachGroup(float* buffer, unsigned count, Op op)
{
    // With count 14 there are 3 groups: the loop handles groups 0 and 1, the if below handles
    // group 2, and values 12 and 13 are left alone. A count under 4 gives 0 groups and touches
    // nothing.
    const unsigned groups = count / 4;
    unsigned g = 0;
    // Two independent groups per step let their long dependency chains overlap.
    for (; g + 1 < groups; g += 2)
    {
        float* p = buffer + 4 * g;
        const __m128 a = op(_mm_loadu_ps(p));
        const __m128 b = op(_mm_loadu_ps(p + 4));
        _mm_storeu_ps(p, a);
        _mm_storeu_ps(p + 4, b);
    }
    if (g < groups)
    {
        float* p = buffer + 4 * g;
        _mm_storeu_ps(p, op(_mm_loadu_ps(p)));
    }
}

// Reads table[i] and table[i + 1] without a bounds check, so callers must first deal with NaN,
// negative positions and positions at or beyond the end. With scaled 12.5 the result is halfway
// between entries 12 and 13.
float Interpolate(const float* table, float scaled)
{
    const int i = static_cast<int>(scaled);
    const float f = scaled - static_cast<float>(i);
    return table[i] * (1.0f - f) + table[i + 1] * f;
}

} // namespace

// Fallback for curves that do not override it. It goes value by value, so unlike ForEachGroup it
// also converts the last count % 4 values.
void IPotardMapping::ForwardBlock(float* buffer, unsigned count) const
{
    for (unsigned i = 0; i < count; ++i)
        buffer[i] = Forward(buffer[i]);
}

// --- Linear ---------------------------------------------------------------
float LinearPotardMapping::Forward(float x) const { return x; }
float LinearPotardMapping::Inverse(float y) const { return y; }
// The curve is the identity, so the buffer already holds the result.
void LinearPotardMapping::ForwardBlock(float*, unsigned) const {}

// --- Reverse --------------------------------------------------------------
float ReversePotardMapping::Forward(float x) const { return 1.0f - x; }
// Reversing is its own inverse: 0.25 becomes 0.75, and 0.75 becomes 0.25 again.
float ReversePotardMapping::Inverse(float y) const { return 1.0f - y; }
void ReversePotardMapping::ForwardBlock(float* buffer, unsigned count) const
{
    const __m128 one = _mm_set1_ps(1.0f);
    ForEachGroup(buffer, count, [&](__m128 x) { return _mm_sub_ps(one, x); });
}

// --- Polynomial -----------------------------------------------------------
float PolynomialPotardMapping::Forward(float x) const { return powf(x, mOrder); }
// Taking the power 1 / mOrder undoes Forward, so the order must not be 0. For order 2, Forward
// turns 0.5 into 0.25 and this turns 0.25 back into 0.5.
float PolynomialPotardMapping::Inverse(float y) const { return powf(y, 1.0f / mOrder); }
void PolynomialPotardMapping::ForwardBlock(float* buffer, unsigned count) const
{
    const __m128 p = _mm_set1_ps(mOrder);
    ForEachGroup(buffer, count, [&](__m128 x) { return Pow4(x, p); });
}

// --- InvPolynomial --------------------------------------------------------
float InvPolynomialPotardMapping::Forward(float x) const
{
    // The power curve turned around both axes, so for orders above 1 it rises fast first and
    // flattens towards 1. Order 2 at 0.25 gives 1 - 0.75^2 = 0.4375.
    return 1.0f - powf(1.0f - x, mOrder);
}
float InvPolynomialPotardMapping::Inverse(float y) const
{
    return 1.0f - powf(1.0f - y, 1.0f / mOrder);
}
void InvPolynomialPotardMapping::ForwardBlock(float* buffer, unsigned count) const
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 p = _mm_set1_ps(mOrder);
    ForEachGroup(buffer, count,
                 [&](__m128 x) { return _mm_sub_ps(one, Pow4(_mm_sub_ps(one, x), p)); });
}

// --- BipolarVariableCenterInvPow -----------------------------------------
float BipolarVariableCenterInvPowPotardMapping::Forward(float x) const
{
    // The centre splits the range into two curves that meet at (c, c): a power curve scaled to
    // 0..c below, an inverted one scaled to c..1 above. With order 3 and centre 0.2, 0.1 gives
    // 0.5^3 * 0.2 = 0.025, and 0.6 gives (1 - 0.5^3) * 0.8 + 0.2 = 0.9.
    const float c = mCenter;
    if (x > c)
        return (1.0f - powf(1.0f - (x - c) / (1.0f - c), mOrder)) * (1.0f - c) + c;
    return powf(x / c, mOrder) * c;
}
float BipolarVariableCenterInvPowPotardMapping::Inverse(float y) const
{
    // Forward maps each side of the centre onto itself, so comparing y with c picks the same
    // branch that produced it.
    const float c = mCenter;
    const float inv = 1.0f / mOrder;
    if (y > c)
        return (1.0f - powf(1.0f - (y - c) / (1.0f - c), inv)) * (1.0f - c) + c;
    return powf(y / c, inv) * c;
}
void BipolarVariableCenterInvPowPotardMapping::ForwardBlock(float* buffer, unsigned count) const
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 c = _mm_set1_ps(mCenter);
    const __m128 oneMinusC = _mm_set1_ps(1.0f - mCenter);
    const __m128 p = _mm_set1_ps(mOrder);
    ForEachGroup(buffer, count, [&](__m128 x) {
        // Less-or-equal puts x == c on the lower side, as the scalar test does.
        const __m128 low = _mm_cmple_ps(x, c);
        // The low lanes use u = 1 - x / c so that both sides can share the single Pow4 below.
        // There 1 - u is x / c again, w becomes 1 - (x / c)^p, and the final 1 - w leaves the
        // plain power.
        const __m128 u = Select(low, _mm_sub_ps(one, _mm_div_ps(x, c)),
                                _mm_div_ps(_mm_sub_ps(x, c), oneMinusC));
        const __m128 w = _mm_sub_ps(one, Pow4(_mm_sub_ps(one, u), p));
        return Select(low, _mm_mul_ps(_mm_sub_ps(one, w), c),
                      _mm_add_ps(_mm_mul_ps(oneMinusC, w), c));
    });
}

// --- BipolarPolynomial ----------------------------------------------------
float BipolarPolynomialPotardMapping::Forward(float x) const
{
    // Moves the position to -1..1 so that the curve bends around the middle.
    const float t = 2.0f * x - 1.0f;
    // An even power loses the sign of t, so it is put back by hand; an odd power keeps it. Order 2
    // at 0.25 has t = -0.5, whose square 0.25 is negated, giving 0.5 - 0.125 = 0.375.
    const bool even = fmodf(truncf(mOrder), 2.0f) == 0.0f;
    const float sign = (even && std::signbit(t)) ? -1.0f : 1.0f;
    return 0.5f + 0.5f * sign * powf(t, mOrder);
}
float BipolarPolynomialPotardMapping::Inverse(float y) const
{
    const float inv = 1.0f / mOrder;
    // Each half is rooted as a non-negative distance from the middle. The exponent 1 / mOrder is
    // usually a fraction, and powf of a negative base with such an exponent is NaN.
    if (y > 0.5f)
        return 0.5f + 0.5f * powf(2.0f * y - 1.0f, inv);
    return 0.5f - 0.5f * powf(1.0f - 2.0f * y, inv);
}

// --- Exponential ----------------------------------------------------------
ExponentialPotardMapping::ExponentialPotardMapping(float steepness)
    : mSteepness(steepness), mScale(1.0f / (expf(steepness) - 1.0f))
{
}
float ExponentialPotardMapping::Forward(float x) const
{
    // Subtracting 1 makes position 0 give 0, and mScale makes position 1 give 1. A negative
    // steepness also works, because both factors are then negative. Steepness 0 is ruled out,
    // since e^0 - 1 is 0 and mScale divides by it.
    return (expf(mSteepness * x) - 1.0f) * mScale;
}
float ExponentialPotardMapping::Inverse(float y) const
{
    // Dividing by mScale multiplies by e^steepness - 1. For steepness 3, 0.1824255 becomes about
    // 3.4817, the logarithm of 4.4817 is 1.5, and 1.5 / 3 = 0.5.
    return logf(y / mScale + 1.0f) / mSteepness;
}
void ExponentialPotardMapping::ForwardBlock(float* buffer, unsigned count) const
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 k = _mm_set1_ps(mSteepness);
    const __m128 s = _mm_set1_ps(mScale);
    ForEachGroup(buffer, count, [&](__m128 x) {
        return _mm_mul_ps(_mm_sub_ps(Exp4(_mm_mul_ps(k, x)), one), s);
    });
}

// --- BipolarExp -----------------------------------------------------------
float BipolarExpPotardMapping::Forward(float x) const
{
    // Both halves run the exponential on the distance from the middle, scaled to 0..1, and are
    // mirror images around 0.5. With steepness 3, 0.25 and 0.75 both have distance 0.5 and
    // exponential 0.1824255, giving 0.40878725 and 0.59121275.
    if (x > 0.5f)
        return ((expf(mSteepness * (2.0f * x - 1.0f)) - 1.0f) * mScale + 1.0f) * 0.5f;
    return (1.0f - (expf(mSteepness * (1.0f - 2.0f * x)) - 1.0f) * mScale) * 0.5f;
}
float BipolarExpPotardMapping::Inverse(float y) const
{
    if (y > 0.5f)
        return (logf((2.0f * y - 1.0f) / mScale + 1.0f) / mSteepness + 1.0f) * 0.5f;
    return (1.0f - logf((1.0f - 2.0f * y) / mScale + 1.0f) / mSteepness) * 0.5f;
}
void BipolarExpPotardMapping::ForwardBlock(float* buffer, unsigned count) const
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 k = _mm_set1_ps(mSteepness);
    const __m128 s = _mm_set1_ps(mScale);
    ForEachGroup(buffer, count, [&](__m128 x) {
        const __m128 low = _mm_cmple_ps(x, half);
        const __m128 twoX = _mm_mul_ps(two, x);
        // t is the distance from the middle on either side, so one Exp4 call serves both halves.
        const __m128 t = Select(low, _mm_sub_ps(one, twoX), _mm_sub_ps(twoX, one));
        const __m128 b = _mm_mul_ps(_mm_sub_ps(Exp4(_mm_mul_ps(k, t)), one), s);
        return Select(low, _mm_mul_ps(_mm_sub_ps(one, b), half),
                      _mm_add_ps(_mm_mul_ps(half, b), half));
    });
}

// --- Harmonic -------------------------------------------------------------
float HarmonicMapping::Forward(float x) const
{
    const float h = mRatio;
    // The lower half is the reciprocal of the mirrored upper half. With ratio 4, 0.25 gives 1 / (4
    // - 1.5) = 0.4 and 0.75 gives 1 + 0.5 * 3 = 2.5, which is 1 / 0.4.
    if (x < 0.5f)
        return 1.0f / (h + 2.0f * x * (1.0f - h));
    if (x == 0.5f)
        return 1.0f;
    return 1.0f + (2.0f * x - 1.0f) * (h - 1.0f);
}
float HarmonicMapping::Inverse(float y) const
{
    const float h = mRatio;
    if (y < 1.0f)
        return 0.5f * (1.0f / y - h) / (1.0f - h);
    // Answering 1 here also covers a ratio of 1, where Forward yields 1 throughout and the line
    // below would compute 0 / 0.
    if (y == 1.0f)
        return 0.5f;
    return 0.5f + 0.5f * (y - 1.0f) / (h - 1.0f);
}
void HarmonicMapping::ForwardBlock(float* buffer, unsigned count) const
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 h = _mm_set1_ps(mRatio);
    const __m128 oneMinusH = _mm_set1_ps(1.0f - mRatio);
    const __m128 hMinusOne = _mm_set1_ps(mRatio - 1.0f);
    ForEachGroup(buffer, count, [&](__m128 x) {
        // No separate case for 0.5 is needed: it falls in the upper lanes, where 2x - 1 is 0 and
        // the result is 1.
        const __m128 low = _mm_cmplt_ps(x, half);
        const __m128 twoX = _mm_mul_ps(two, x);
        const __m128 below = _mm_div_ps(one, _mm_add_ps(_mm_mul_ps(oneMinusH, twoX), h));
        const __m128 above = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(twoX, one), hMinusOne), one);
        return Select(low, below, above);
    });
}

// --- PotA -----------------------------------------------------------------
float PotAMapping::Forward(float x) const
{
    // A fifth-degree polynomial in nested form. It has no constant term, so 0 gives 0, and its
    // coefficients add up to about 1, so 1 gives about 1.
    return ((((1.92725f * x - 2.4292266f) * x + 1.5810138f) * x - 0.1339677f) * x + 0.054930616f) * x;
}
float PotAMapping::Inverse(float) const { return 0.0f; }

// --- EnveloppeTime --------------------------------------------------------
const float EnveloppeTimeMapping::kTable[kPoints] = {
    11, 22, 53, 98, 153, 231, 334, 488, 713, 1038, 1524,
    1992, 3129, 3700, 6017, 7900, 11931, 15200, 21340, 27435, 40000};

float EnveloppeTimeMapping::Forward(float x) const
{
    // Must come before the interpolation, which at x = 1 would read one entry past the end of the
    // table.
    if (x >= 1.0f)
        return kTable[kPoints - 1];
    if (!(x >= 0.0f)) // negative or NaN
        return kTable[0];
    return Interpolate(kTable, x * static_cast<float>(kPoints - 1));
}
float EnveloppeTimeMapping::Inverse(float) const { return 0.0f; }

// --- MixerTime ------------------------------------------------------------
const float MixerTimeMapping::kTable[kPoints] = {
    0, 57, 170, 348, 779, 1557, 3720, 11584, 22395, 40525};

float MixerTimeMapping::Forward(float x) const
{
    if (x >= 1.0f)
        return kTable[kPoints - 1];
    // Written as a negated test so that NaN lands here too, before it could be converted to an
    // integer index.
    if (!(x >= 0.0f))
        return kTable[0];
    return Interpolate(kTable, x * static_cast<float>(kPoints - 1));
}
float MixerTimeMapping::Inverse(float) const { return 0.0f; }

// --- VuMeter --------------------------------------------------------------
float VuMeterMapping::Forward(float x) const { return x == 1.0f ? 1.0f : 0.0f; }

float VuMeterMapping::Inverse(float y) const
{
    // The logarithm l works out as -3y. The pieces below are straight lines in l that join without
    // a jump: at l = -1.5 (y = 0.5) both neighbours give 0.3, so the result is 0.7 whichever side
    // rounding picks.
    const float c = powf(10.0f, -3.0f * y);
    const float l = log10f(c);
    float r;
    if (c > 0.1f)
        r = 0.5f * l + 1.0f;
    else if (c > 0.031622775f)
        r = 0.4f * l + 0.9f;
    else if (c > 0.01f)
        r = 0.3f * l + 0.75f;
    else if (c > 0.0031622776f)
        r = 0.15f * l + 0.45f;
    else if (c > 0.001f)
        r = 0.05f * l + 0.2f;
    else if (c > 0.00031622776f)
        r = 0.1f * l + 0.35f;
    else
        r = 0.0f;
    return 1.0f - r;
}

// --- Points ---------------------------------------------------------------
PointsPotardMapping::PointsPotardMapping(std::vector<float> points) : mPoints(std::move(points))
{
    // Guarantees at least one segment for the other methods: an empty list becomes two zeros, and
    // a single value is doubled into a flat curve.
    if (mPoints.size() < 2)
        mPoints.resize(2, mPoints.empty() ? 0.0f : mPoints.front());
}

float PointsPotardMapping::Forward(float x) const
{
    const std::size_t segments = mPoints.size() - 1;
    if (x >= 1.0f)
        return mPoints.back();
    if (!(x >= 0.0f))
        return mPoints.front();
    const float scaled = x * static_cast<float>(segments);
    std::size_t i = static_cast<std::size_t>(scaled);
    // Keeps mPoints[i + 1] inside the array whatever the product rounds to.
    if (i > segments - 1)
        i = segments - 1;
    const float f = scaled - static_cast<float>(i);
    return mPoints[i] * (1.0f - f) + mPoints[i + 1] * f;
}

float PointsPotardMapping::Inverse(float y) const
{
    const std::size_t segments = mPoints.size() - 1;
    // Values at or below the first point, and NaN, answer position 0.
    if (!(y > mPoints.front()))
        return 0.0f;
    // Index of the highest point so far. The strict comparison in the loop keeps the earliest of
    // equal points, so for 0, 0.1, 0.4, 1, 1 a value of 2 ends at index 3 and answers 3 / 4.
    std::size_t top = 0;
    for (std::size_t i = 0; i < segments; ++i)
    {
        const float a = mPoints[i], b = mPoints[i + 1];
        if (b > mPoints[top])
            top = i + 1;
        // Only rising segments can reach y first; skipping flat ones also avoids dividing by zero.
        // For 0, 1, 0.9 the value 0.95 is found in segment 0, giving 0.95 / 2 = 0.475.
        if (y <= b && b > a)
            return (static_cast<float>(i) + (y - a) / (b - a)) / static_cast<float>(segments);
    }
    return static_cast<float>(top) / static_cast<float>(segments);
}

} // namespace Velmora::MappingTools
