/*
 * Does the scalar arithmetic behind pitch ratios, parameter curves, tempo sync and saturation, and
 * holds the switch for the AVX voice lanes. The pitch functions share one table in a
 * function-local static, so start-up code in another file still finds it complete.
 */
#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/kernel/cpufeatures.h"

#include <atomic>
#include <cmath>

namespace halcyonx {

namespace {

struct SemitoneTable {
    float entries[kSemitoneTableSize];

    SemitoneTable() {
        for (int n = kSemitoneMin; n <= kSemitoneMax; ++n) {
            const double r = std::pow(1.059463, static_cast<double>(n));
            // The rounding gives 1.999998 for n = 12, not 2, and 0.000977 for n = -120.
            entries[n - kSemitoneMin] = static_cast<float>(std::round(r * 1e6) / 1e6);
        }
    }
};

const SemitoneTable& Table() {
    static const SemitoneTable table;
    return table;
}

// Built when the library loads, not on the first audio block.
[[maybe_unused]] const SemitoneTable& gTableAtLoad = Table();

} // namespace

float SemitoneTableEntry(int n) {
    if (n < kSemitoneMin)
        n = kSemitoneMin;
    if (n > kSemitoneMax)
        n = kSemitoneMax;
    return Table().entries[n - kSemitoneMin];
}

const float* SemitoneTableEntries() { return Table().entries; }

float SemitoneRatio(float s) { return SemitoneRatioIn(Table().entries, s); }

float LookupCurve(float v, const float* points, int segments) {
    if (segments <= 0)
        return points[0];
    if (v >= 1.0f)
        return points[segments];
    // Negated so that NaN lands here too instead of reaching the integer conversion.
    if (!(v >= 0.0f))
        return points[0];
    const float x = static_cast<float>(segments) * v;
    int j = static_cast<int>(x);
    if (j > segments - 1)
        j = segments - 1;
    const float f = x - static_cast<float>(j);
    return (1.0f - f) * points[j] + f * points[j + 1];
}

// Sixteen equal steps: 0.45 gives 1, while 0.5 already gives 2. NaN fails each comparison and
// gives 9.
float QuantiseSyncDivision(float v) {
    static constexpr float kDivisions[16] = {-8, -7, -6, -5, -4, -3, -2, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int row = 0; row < 15; ++row) {
        if (v < 0.0625f * static_cast<float>(row + 1))
            return kDivisions[row];
    }
    return kDivisions[15];
}

// At tempo 120, division 4 gives 8 cycles per second and -4 gives 0.5.
float SyncRate(float division, float tempo) {
    if (division >= 0.0f)
        return division * tempo / 60.0f;
    return tempo / (60.0f * std::fabs(division));
}

// With e close to exp(2|x|), r equals (e - 1) / (e + 1): x = 1 gives about 0.7606, where tanh
// gives 0.7616. Working on |x| keeps the terms positive; the sign returns at the end.
double SoftSaturate(double x) {
    const double y = 2.0 * std::fabs(x);
    const double y2 = y * y;
    const double y3 = y2 * y;
    const double y4 = y3 * y;
    const double y5 = y4 * y;
    const double y6 = y5 * y;
    const double e = 1.0 + y + y2 / 2.0 + y3 / 6.0 + y4 / 24.0 + y5 / 120.0 + y6 / 720.0;
    const double r = 1.0 - 2.0 / (e + 1.0);
    return x < 0.0 ? -r : r;
}

// Set when the library loads, from the features read then (never on the audio thread).
namespace lanes_detail {
std::atomic<bool> gUseAvx{ProcessorFeatures().avx};
} // namespace lanes_detail
using lanes_detail::gUseAvx;

bool ProcessorHasAvx() { return ProcessorFeatures().avx; }

void SetVoiceLanesAvx(bool on) { gUseAvx.store(on && ProcessorFeatures().avx, std::memory_order_relaxed); }

// The pieces meet at 0.05 and 0.5; input outside 0..1 is extrapolated, not clamped.
float LevelCurveDb(float v) {
    if (v < 0.05f)
        return 400.0f * v - 100.0f;
    if (v >= 0.5f)
        return 48.0f * v - 36.0f;
    return 151.11111f * v - 87.55556f;
}

} // namespace halcyonx
