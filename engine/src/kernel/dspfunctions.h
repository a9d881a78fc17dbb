// Small pure numeric functions shared by the DSP modules.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include <immintrin.h>

namespace halcyonx {

// Table of 1.059463^n rounded to six decimals, n = -120 .. 192.
inline constexpr int kSemitoneMin = -120;
inline constexpr int kSemitoneMax = 192;
inline constexpr int kSemitoneTableSize = kSemitoneMax - kSemitoneMin + 1;   // 313

// Entry n of the table (n clamped to -120..192).
float SemitoneTableEntry(int n);

// Frequency ratio of s semitones, linearly interpolated between table entries.
// Below -120 the first entry, above 192 the last; NaN counts as 0 semitones.
float SemitoneRatio(float s);

// The table's kSemitoneTableSize entries (built when the library loads).
const float* SemitoneTableEntries();

// SemitoneRatio over the table t, inline for set-up loops that keep t at hand.
inline float SemitoneRatioIn(const float* t, float s) {
    if (s > static_cast<float>(kSemitoneMax))
        return t[kSemitoneTableSize - 1];
    if (s < static_cast<float>(kSemitoneMin))
        return t[0];
    if (s != s)
        return 1.0f;
    // floor(s) without a library call: s is finite and within the table here.
    int k = static_cast<int>(s);
    if (static_cast<float>(k) > s)
        --k;
    const float floorS = static_cast<float>(k);
    if (k >= kSemitoneMax)
        return t[kSemitoneTableSize - 1];
    const float f = s - floorS;
    const int i = k - kSemitoneMin;
    return (1.0f - f) * t[i] + f * t[i + 1];
}

// Piecewise-linear lookup of v in 0..1 over points[0..segments] (segments + 1 points).
// v >= 1 gives the last point, v < 0 (or NaN) the first.
float LookupCurve(float v, const float* points, int segments);

template <std::size_t N>
inline float LookupCurve(float v, const float (&points)[N]) {
    static_assert(N >= 2, "a curve needs at least two points");
    return LookupCurve(v, points, static_cast<int>(N - 1));
}

// Tempo-sync division of a 0..1 parameter: -8..-2, 1..9 (no -1, no 0).
// Positive d means d cycles per beat, negative d one cycle per |d| beats.
float QuantiseSyncDivision(float v);

// Cycles per second of a division at a tempo in beats per minute.
float SyncRate(float division, float tempo);

// Saturating curve in -1..1 (tanh-like, from the exponential series up to x^6).
double SoftSaturate(double x);

// Whether the voice render's SIMD lanes use AVX (256-bit) or SSE2 registers; both
// give bit-identical samples. On by default where the processor has AVX.
namespace lanes_detail {
extern std::atomic<bool> gUseAvx;
}
inline bool VoiceLanesUseAvx() { return lanes_detail::gUseAvx.load(std::memory_order_relaxed); }
// Chooses the lanes (tests compare both); AVX is only taken where the processor has it.
void SetVoiceLanesAvx(bool on);
bool ProcessorHasAvx();

// --- Voice lanes: one kernel for both widths ---------------------------------------
// A lane kernel is a template over LanesSse2 (4 floats) or LanesAvx (8 floats) written
// with the element-wise operators of GCC vector types and always inlined. LanesAvx
// kernels are only instantiated inside functions compiled for AVX
// (__attribute__((target("avx")))), so everything else stays SSE2. Element-wise IEEE
// operations (no contraction) give the same samples at either width.
// The kernels never exist out of line, so the note on passing 32-byte vectors to
// functions without AVX does not apply (-Wpsabi is off around them; files with
// kernels turn it off for the whole file, where the compiler reports it).
#define HALX_LANE_KERNEL inline __attribute__((always_inline))
// The AVX kernels: clang wants the target on the function that holds the builtin.
#if defined(__clang__)
#define HALX_AVX_KERNEL inline __attribute__((always_inline, target("avx")))
#else
#define HALX_AVX_KERNEL HALX_LANE_KERNEL
#endif

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

struct LanesSse2 {
    static constexpr int kWidth = 4;
    typedef float F __attribute__((vector_size(16)));          // one float per voice
    typedef std::int32_t I __attribute__((vector_size(16)));   // bit patterns
    typedef double D __attribute__((vector_size(16)));         // half the voices in double precision

    // Four voices' floats in kQuadDoubles vectors of doubles, and back (rounded).
    static constexpr int kQuadDoubles = 2;
    static HALX_LANE_KERNEL void QuadToDoubles(__m128 x, D* d) {
        d[0] = _mm_cvtps_pd(x);
        d[1] = _mm_cvtps_pd(_mm_movehl_ps(x, x));
    }
    static HALX_LANE_KERNEL __m128 DoublesToQuad(const D* d) {
        return _mm_movelh_ps(_mm_cvtpd_ps(d[0]), _mm_cvtpd_ps(d[1]));
    }
    // Bitwise operations and comparisons kept on float registers; a mask lane is all ones.
    static HALX_LANE_KERNEL F And(const F& a, const F& b) { return _mm_and_ps(a, b); }
    static HALX_LANE_KERNEL F AndNot(const F& a, const F& b) { return _mm_andnot_ps(a, b); }   // ~a & b
    static HALX_LANE_KERNEL F Or(const F& a, const F& b) { return _mm_or_ps(a, b); }
    static HALX_LANE_KERNEL F Less(const F& a, const F& b) { return _mm_cmplt_ps(a, b); }
    static HALX_LANE_KERNEL F NotLessEqual(const F& a, const F& b) { return _mm_cmpnle_ps(a, b); }
    // Rounded toward zero through 32-bit integers.
    static HALX_LANE_KERNEL F Truncate(const F& x) { return _mm_cvtepi32_ps(_mm_cvttps_epi32(x)); }
    // No rounding instruction in SSE2: Floor is built from Truncate.
    static constexpr bool kFloors = false;
};

struct LanesAvx {
    static constexpr int kWidth = 8;
    typedef float F __attribute__((vector_size(32)));
    typedef std::int32_t I __attribute__((vector_size(32)));
    typedef double D __attribute__((vector_size(32)));

    // The same operations with the compiler's builtins rather than the AVX intrinsics:
    // those can only be called from AVX functions, these are only expanded in the AVX
    // function they end up in. (__builtin_convertvector would split the conversions
    // into 128-bit ones.)
    static constexpr int kQuadDoubles = 1;
#if defined(__clang__)
    // Clang has no builtins for the conversion to double and the bitwise operations (the
    // vector operators give the same instructions), and checks the target where a builtin is
    // written: these kernels carry AVX themselves.
    static HALX_AVX_KERNEL void QuadToDoubles(__m128 x, D* d) { d[0] = __builtin_convertvector(x, D); }
    static HALX_AVX_KERNEL __m128 DoublesToQuad(const D* d) { return __builtin_ia32_cvtpd2ps256(d[0]); }
    static HALX_AVX_KERNEL F And(const F& a, const F& b) { return (F)((I)a & (I)b); }
    static HALX_AVX_KERNEL F AndNot(const F& a, const F& b) { return (F)(~(I)a & (I)b); }
    static HALX_AVX_KERNEL F Or(const F& a, const F& b) { return (F)((I)a | (I)b); }
    static HALX_AVX_KERNEL F Less(const F& a, const F& b) { return __builtin_ia32_cmpps256(a, b, _CMP_LT_OS); }
    static HALX_AVX_KERNEL F NotLessEqual(const F& a, const F& b) {
        return __builtin_ia32_cmpps256(a, b, _CMP_NLE_US);
    }
    static HALX_AVX_KERNEL F Truncate(const F& x) {
        return __builtin_convertvector(__builtin_ia32_cvttps2dq256(x), F);
    }
    static constexpr bool kFloors = true;
    static HALX_AVX_KERNEL F Floor(const F& x) { return __builtin_ia32_roundps256(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
#else
    static HALX_LANE_KERNEL void QuadToDoubles(__m128 x, D* d) { d[0] = __builtin_ia32_cvtps2pd256(x); }
    static HALX_LANE_KERNEL __m128 DoublesToQuad(const D* d) { return __builtin_ia32_cvtpd2ps256(d[0]); }
    static HALX_LANE_KERNEL F And(const F& a, const F& b) { return __builtin_ia32_andps256(a, b); }
    static HALX_LANE_KERNEL F AndNot(const F& a, const F& b) { return __builtin_ia32_andnps256(a, b); }
    static HALX_LANE_KERNEL F Or(const F& a, const F& b) { return __builtin_ia32_orps256(a, b); }
    static HALX_LANE_KERNEL F Less(const F& a, const F& b) { return __builtin_ia32_cmpps256(a, b, _CMP_LT_OS); }
    static HALX_LANE_KERNEL F NotLessEqual(const F& a, const F& b) {
        return __builtin_ia32_cmpps256(a, b, _CMP_NLE_US);
    }
    static HALX_LANE_KERNEL F Truncate(const F& x) {
        return __builtin_ia32_cvtdq2ps256(__builtin_ia32_cvttps2dq256(x));
    }
    // IEEE floor in one instruction (the same value as std::floor for every input).
    static constexpr bool kFloors = true;
    static HALX_LANE_KERNEL F Floor(const F& x) { return __builtin_ia32_roundps256(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
#endif
    // Lane signs as bits (lane l at bit l), exclusive or, and the loads and stores of the lanes
    // whose mask lane is set (the others read as 0 and are left alone).
    static HALX_AVX_KERNEL int MoveMask(const F& m) { return __builtin_ia32_movmskps256(m); }
#if defined(__clang__)
    static HALX_AVX_KERNEL F Xor(const F& a, const F& b) { return (F)((I)a ^ (I)b); }
#else
    static HALX_LANE_KERNEL F Xor(const F& a, const F& b) { return __builtin_ia32_xorps256(a, b); }
#endif
    static HALX_AVX_KERNEL F MaskLoad(const F* p, const I& mask) { return __builtin_ia32_maskloadps256(p, mask); }
    static HALX_AVX_KERNEL void MaskStore(F* p, const I& mask, const F& v) { __builtin_ia32_maskstoreps256(p, mask, v); }
};

// Four voices with their double-precision work in one AVX register and the AVX-era
// rounding (kernels that only use the double vectors, the quad conversions and Floor):
// for batches of one to four voices.
struct LanesAvxQuad {
    static constexpr int kWidth = 4;
    typedef float F __attribute__((vector_size(16)));
    typedef std::int32_t I __attribute__((vector_size(16)));
    typedef double D __attribute__((vector_size(32)));

    static constexpr int kQuadDoubles = 1;
#if defined(__clang__)
    static HALX_AVX_KERNEL void QuadToDoubles(__m128 x, D* d) { d[0] = __builtin_convertvector(x, D); }
#else
    static HALX_LANE_KERNEL void QuadToDoubles(__m128 x, D* d) { d[0] = __builtin_ia32_cvtps2pd256(x); }
#endif
    static HALX_AVX_KERNEL __m128 DoublesToQuad(const D* d) { return __builtin_ia32_cvtpd2ps256(d[0]); }
    static constexpr bool kFloors = true;
    static HALX_AVX_KERNEL F Floor(const F& x) { return __builtin_ia32_roundps(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
};

// Aligned load and store of a lane vector (V is one of the types above).
template <class V, class T>
HALX_LANE_KERNEL V LoadLanes(const T* p) {
    return *reinterpret_cast<const V*>(p);
}

template <class V, class T>
HALX_LANE_KERNEL void StoreLanes(T* p, const V& v) {
    *reinterpret_cast<V*>(p) = v;
}

#pragma GCC diagnostic pop

// Zeroes one 32-sample block with eight vector stores. Render code uses it for its
// short scratch blocks: a fixed-size zero fill can otherwise become a string
// instruction with a long start-up on some processors.
inline void ClearBlock(float* p) {
    const __m128 z = _mm_setzero_ps();
    _mm_storeu_ps(p, z);
    _mm_storeu_ps(p + 4, z);
    _mm_storeu_ps(p + 8, z);
    _mm_storeu_ps(p + 12, z);
    _mm_storeu_ps(p + 16, z);
    _mm_storeu_ps(p + 20, z);
    _mm_storeu_ps(p + 24, z);
    _mm_storeu_ps(p + 28, z);
}

// Lane layout of the voice batches: block[i * lanes + l] is sample i of voice l.
// Copies 32 samples of `lanes` voices (a multiple of 4) into it, 4 x 4 at a time.
inline void ToLanes(const float* const* voices, int lanes, float* block) {
    for (int l = 0; l < lanes; l += 4)
        for (int i = 0; i < 32; i += 4) {
            __m128 a = _mm_loadu_ps(voices[l] + i), b = _mm_loadu_ps(voices[l + 1] + i);
            __m128 c = _mm_loadu_ps(voices[l + 2] + i), d = _mm_loadu_ps(voices[l + 3] + i);
            _MM_TRANSPOSE4_PS(a, b, c, d);
            _mm_storeu_ps(block + i * lanes + l, a);
            _mm_storeu_ps(block + (i + 1) * lanes + l, b);
            _mm_storeu_ps(block + (i + 2) * lanes + l, c);
            _mm_storeu_ps(block + (i + 3) * lanes + l, d);
        }
}

// The reverse for the first `count` voices.
inline void FromLanes(const float* block, int lanes, float* const* voices, int count) {
    int l = 0;
    for (; l + 4 <= count; l += 4)
        for (int i = 0; i < 32; i += 4) {
            __m128 a = _mm_loadu_ps(block + i * lanes + l), b = _mm_loadu_ps(block + (i + 1) * lanes + l);
            __m128 c = _mm_loadu_ps(block + (i + 2) * lanes + l), d = _mm_loadu_ps(block + (i + 3) * lanes + l);
            _MM_TRANSPOSE4_PS(a, b, c, d);
            _mm_storeu_ps(voices[l] + i, a);
            _mm_storeu_ps(voices[l + 1] + i, b);
            _mm_storeu_ps(voices[l + 2] + i, c);
            _mm_storeu_ps(voices[l + 3] + i, d);
        }
    for (; l < count; ++l)
        for (int i = 0; i < 32; ++i)
            voices[l][i] = block[i * lanes + l];
}

// Decibels of a 0..1 level parameter: (0, -100), (0.05, -80), (0.5, -12), (1, +12).
float LevelCurveDb(float v);

} // namespace halcyonx
