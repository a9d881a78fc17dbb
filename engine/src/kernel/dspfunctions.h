// Small pure numeric functions shared by the DSP modules.
#pragma once

#include <cstddef>

#include <emmintrin.h>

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
bool VoiceLanesUseAvx();
// Chooses the lanes (tests compare both); AVX is only taken where the processor has it.
void SetVoiceLanesAvx(bool on);
bool ProcessorHasAvx();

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

// Decibels of a 0..1 level parameter: (0, -100), (0.05, -80), (0.5, -12), (1, +12).
float LevelCurveDb(float v);

} // namespace halcyonx
