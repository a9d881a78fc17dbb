/*
 * Computes on four floats at once without branches: special lanes are found by comparisons, and
 * the resulting masks are combined with the computed values. Log4 and Exp4 both treat a power of
 * two through the exponent bits and leave a small remainder to a polynomial. Pow4 chains them as
 * exp(e * log(b)).
 */
#pragma once

// Four-lane single-precision approximations of log, exp and pow used by the
// block operations of the curves. The polynomials are those of the Cephes
// logf and expf; no call reaches the math library.

#include <emmintrin.h>

namespace Velmora::MappingTools::VectorMath {

inline __m128 Log4(__m128 x)
{
    const __m128 one = _mm_set1_ps(1.0f);
    // Must be taken before x is raised to the smallest normal, after which zero and negative lanes
    // look like valid ones.
    const __m128 invalid = _mm_cmple_ps(x, _mm_setzero_ps());

    x = _mm_max_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x00800000))); // smallest normal
    __m128i bits = _mm_castps_si128(x);
    __m128i exponent = _mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0x7f));
    // Keep sign and mantissa, set the exponent of 0.5.
    bits = _mm_and_si128(bits, _mm_set1_epi32(static_cast<int>(0x807fffffu)));
    bits = _mm_or_si128(bits, _mm_set1_epi32(0x3f000000));
    x = _mm_castsi128_ps(bits);
    __m128 e = _mm_add_ps(_mm_cvtepi32_ps(exponent), one);

    // Mantissas below sqrt(0.5) are doubled and e drops by one, so x - 1 stays within about -0.293
    // to 0.414. For 2.0 the mantissa is 0.5 and e is 2; x becomes 0.5 - 1 + 0.5 = 0 and e becomes
    // 1, which leaves just ln 2.
    const __m128 small = _mm_cmplt_ps(x, _mm_set1_ps(0.70710677f));
    const __m128 tmp = _mm_and_ps(x, small);
    x = _mm_sub_ps(x, one);
    e = _mm_sub_ps(e, _mm_and_ps(one, small));
    x = _mm_add_ps(x, tmp);

    const __m128 z = _mm_mul_ps(x, x);
    __m128 y = _mm_set1_ps(0.070376836f);
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(-0.1151461f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(0.116769984f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(-0.12420141f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(0.14249323f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(-0.16668057f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(0.20000714f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(-0.24999994f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(0.3333333f));
    y = _mm_mul_ps(y, x);
    y = _mm_mul_ps(y, z);

    y = _mm_add_ps(y, _mm_mul_ps(e, _mm_set1_ps(-0.00021219444f)));
    y = _mm_sub_ps(y, _mm_mul_ps(z, _mm_set1_ps(0.5f)));
    x = _mm_add_ps(x, y);
    x = _mm_add_ps(x, _mm_mul_ps(e, _mm_set1_ps(0.6933594f)));
    return _mm_or_ps(x, invalid); // quiet NaN where x <= 0
}

inline __m128 Exp4(__m128 x)
{
    const __m128 one = _mm_set1_ps(1.0f);
    // These bounds keep n within -127 to 127, so the exponent field built at the end stays within
    // 0 to 254. At the lower bound the field is 0 and so is the result.
    x = _mm_min_ps(x, _mm_set1_ps(88.37626f));
    x = _mm_max_ps(x, _mm_set1_ps(-88.37626f));

    // n = floor(x * log2(e) + 0.5)
    __m128 fx = _mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(1.442695f)), _mm_set1_ps(0.5f));
    // The conversion truncates toward zero, so negative values need a correction to get the floor:
    // x = -1 gives fx = -0.94, truncated 0, and n = -1.
    const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(fx));
    const __m128 above = _mm_and_ps(_mm_cmpgt_ps(truncated, fx), one);
    fx = _mm_sub_ps(truncated, above);

    x = _mm_sub_ps(x, _mm_mul_ps(fx, _mm_set1_ps(0.6933594f)));
    x = _mm_sub_ps(x, _mm_mul_ps(fx, _mm_set1_ps(-0.00021219444f)));

    const __m128 z = _mm_mul_ps(x, x);
    __m128 y = _mm_set1_ps(0.00019875691f);
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(0.0013981999f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(0.008333452f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(0.041665796f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(0.16666666f));
    y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(0.5f));
    y = _mm_mul_ps(y, z);
    y = _mm_add_ps(y, x);
    y = _mm_add_ps(y, one);

    __m128i n = _mm_cvttps_epi32(fx);
    n = _mm_slli_epi32(_mm_add_epi32(n, _mm_set1_epi32(0x7f)), 23);
    return _mm_mul_ps(y, _mm_castsi128_ps(n));
}

// b^e; lanes with b == 0 give 0.
inline __m128 Pow4(__m128 b, __m128 e)
{
    // Log4 gives NaN for a zero base and the clamp in Exp4 turns that into a large finite value,
    // so this mask alone produces the 0, also when e is 0.
    const __m128 zero = _mm_cmpeq_ps(b, _mm_setzero_ps());
    const __m128 r = Exp4(_mm_mul_ps(e, Log4(b)));
    return _mm_andnot_ps(zero, r);
}

// Lane-wise choice: mask ? a : b
inline __m128 Select(__m128 mask, __m128 a, __m128 b)
{
    // Each mask lane must be all ones or all zeros; other patterns would mix bits of a and b.
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

} // namespace Velmora::MappingTools::VectorMath
