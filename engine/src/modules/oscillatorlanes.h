// The voice oscillator's SIMD lanes: the generators, output stages and control sums of
// several voices side by side, and the pieces of the one-voice code they share with it.
#pragma once

#include "lanegroups.h"
#include "oscillatormodule.h"

#include "engine/src/kernel/connections.h"
#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/kernel/modulerecord.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace halcyonx::oscillatorlanes {

// A voice's block as the generators read it: the rate, the block's pitch and the
// per-sample pitches and sync stream.
struct Block {
    float sr;
    float F;
    const float* f;   // per-sample frequencies (all F in block mode)
    const float* sync;
};

// One voice's block between the steps of Render.
struct OscillatorJob {
    OscillatorRecord* r;
    float sr;
    float F;
    const float* sync;
    bool perSample, syncOn;
    bool ranA, ranB, ranC, ranT, triangleFromC;
    std::uint32_t roles;   // the roles present on outputs with a buffer: bit 1 << role

    bool Saw() const { return (roles & 1u << kRoleSaw) != 0u; }
    bool Pulse() const { return (roles & 1u << kRolePulse) != 0u; }
    bool Sine() const { return (roles & 1u << kRoleSine) != 0u; }
    bool Triangle() const { return (roles & 1u << kRoleTriangle) != 0u; }
    const float* postInput;   // the batched post filter's input: the saw ring's read half (negated) or output 0
    float* out[5];            // outputs 0 and 4's buffers (null: none); 1-3 only where their role is read
    float f[kBlockSamples];
    float inputA[kBlockSamples];
};

// The connection counts' layout: input g's count n[g] and first record first[g].
struct InputLayout {
    int n[6] = {};
    int first[6] = {};
    explicit InputLayout(const std::uint8_t* counts) {
        if (counts == nullptr)
            return;
        int total = 0;
        for (int g = 0; g < 6; ++g) {
            first[g] = total;
            n[g] = counts[g];
            total += n[g];
        }
    }
};

using SumAcrossFunction = void (*)(const ConnectionRecord*, const float*, ModuleOutput* const* const*, const bool*,
                                  int, const InputLayout&, float*, std::uint32_t*, std::int8_t*);

// --- Pieces of the one-voice generators that the lanes run as well ---------------------

inline const float kStep[] = {
#include "engine/data/bandlimitedstep.inc"
};
static_assert(sizeof(kStep) / sizeof(kStep[0]) == kStepTableSize);

// The step regrouped by offset: row x holds kStep[x + 64 k] for k < 31 (k = 31 is 0),
// so the 31 taps at one offset are contiguous. Rows 0-129 cover offsets 0-128 and the
// next row each interpolates towards.
struct StepRows {
    alignas(16) float rows[130][32];
};

inline StepRows MakeStepRows() {
    StepRows r{};
    for (int x = 0; x < 130; ++x)
        for (int k = 0; k < 31; ++k)
            r.rows[x][k] = kStep[x + 64 * k];
    return r;
}

inline const StepRows kStepRows = MakeStepRows();

// The integral of the step over each sample's interval less what the ring holds at the sample
// (rows as kStepRows; past the step's 31 samples the ring holds the wave's own 1, and what the
// interval integral differs from it there goes into the last row). Added to what an integrator
// sums, it sums the integral of the band-limited wave instead of rectangles of its samples: the
// rectangles' sum raised the step's images near the sample rate, folded down to low
// frequencies, by the integrator's gain there (the triangle had a line 61 dB under its
// fundamental at 139 Hz under C7 at 48 kHz).
inline StepRows MakeStepIntegralRows() {
    const auto at = [](int j) { return j < 0 ? 0.0 : j >= kStepTableSize ? 1.0 : static_cast<double>(kStep[j]); };
    StepRows r{};
    for (int x = 0; x < 130; ++x) {
        double rows[31] = {};
        for (int k = 0; k < 34; ++k) {
            const int j = x + 64 * k;
            double area = 0.5 * (at(j - 64) + at(j));
            for (int m = 1; m < 64; ++m)
                area += at(j - 64 + m);
            area /= 64.0;
            rows[std::min(k, 30)] += area - (k < 31 ? at(j) : 1.0);
        }
        for (int k = 0; k < 31; ++k)
            r.rows[x][k] = static_cast<float>(rows[k]);
    }
    return r;
}

inline const StepRows kStepIntegralRows = MakeStepIntegralRows();

// What the triangle's integrator sums this block (v): ring B's or C's read half with ring E's
// shares, through a three-tap inverse (-1/24, 1 + 1/12, -1/24) of the average over a sample
// that the shares' integral weighs the top end with (-0.6 dB at 10 kHz at 48 kHz, next to
// nothing at 192 kHz), which the rectangles' sum did not. The sample after the half is final
// (no later step reaches it); ring B's is softened here as the next block softens it.
inline void TriangleIntegrand(const OscillatorRecord& r, const OscillatorRing& source, bool softened, float* v) {
    float u[kBlockSamples + 2];
    u[0] = r.triangleLastInput;
    if ((source.read & 31u) == 0u) {   // the usual case: the half in one piece
        const float* __restrict s = source.samples + source.read;
        const float* __restrict e = r.ringE.samples + source.read;
        for (int i = 0; i < kBlockSamples; ++i)
            u[i + 1] = s[i] + e[i];
    } else {
        for (int i = 0; i < kBlockSamples; ++i) {
            const std::uint32_t at = (source.read + static_cast<std::uint32_t>(i)) & 63u;
            u[i + 1] = source.samples[at] + r.ringE.samples[at];
        }
    }
    const std::uint32_t next = (source.read + kBlockSamples) & 63u;
    float after = source.samples[next];
    if (softened && r.softenSpacing == 1)
        after = r.softenSide * (r.softenedB[1] + source.samples[(next + 1u) & 63u]) + (1.0f - 2.0f * r.softenSide) * after;
    u[kBlockSamples + 1] = after + r.ringE.samples[next];
    for (int i = 0; i < kBlockSamples; ++i)
        v[i] = u[i + 1] + (2.0f * u[i + 1] - u[i] - u[i + 2]) / 24.0f;
}

// The block's integrand summed: its last sample kept, ring E's read half emptied.
inline void EndTriangleIntegrand(OscillatorRecord& r, const OscillatorRing& source) {
    const std::uint32_t last = (source.read + kBlockSamples - 1u) & 63u;
    r.triangleLastInput = source.samples[last] + r.ringE.samples[last];
    if ((source.read & 31u) == 0u)
        std::memset(r.ringE.samples + source.read, 0, sizeof(float) * kBlockSamples);
    else
        for (int i = 0; i < kBlockSamples; ++i)
            r.ringE.samples[(source.read + static_cast<std::uint32_t>(i)) & 63u] = 0.0f;
}

// The integral's share of a step that InsertStep put before `write` (x and amplitude as it
// takes them), into ring E at the same indices.
inline void InsertStepIntegral(OscillatorRing& ringE, std::uint32_t write, float x, float amplitude) {
    if (!(x >= 0.0f))
        x = 0.0f;
    if (x > 128.0f)
        x = 128.0f;
    const int xi = static_cast<int>(x);
    const float frac = x - static_cast<float>(xi);
    const float* a = kStepIntegralRows.rows[xi];
    const float* b = kStepIntegralRows.rows[xi + 1];
    const std::uint32_t start = (write - 31u) & 63u;
    for (int k = 0; k < 31; ++k)
        ringE.samples[(start + static_cast<std::uint32_t>(k)) & 63u] += amplitude * (a[k] + frac * (b[k] - a[k]));
}

constexpr float kTwoPi = 6.2831855f;
// A lead phase not yet set: the first block sets it to its target.
constexpr float kNoLeadYet = 1e30f;

// Single-precision sibling of SoftSaturate: the exponential series cut after t^5.
inline float SoftSaturate5(float x) {
    const float y = 2.0f * std::fabs(x);
    const float y2 = y * y;
    const float y3 = y2 * y;
    const float y4 = y3 * y;
    const float y5 = y4 * y;
    const float e = 1.0f + y + y2 / 2.0f + y3 / 6.0f + y4 / 24.0f + y5 / 120.0f;
    const float r = 1.0f - 2.0f / (1.0f + e);
    return x < 0.0f ? -r : r;
}

// Offset with the wrap step's clamp: integer part 63 and fraction 1 from 64 on.
inline void InsertSawStep(OscillatorRing& ring, float x) {
    if (x >= 64.0f) {
        const std::uint32_t start = (ring.write - 31u) & 63u;
        for (int k = 0; k < 31; ++k)
            ring.samples[(start + static_cast<std::uint32_t>(k)) & 63u] += kStep[63 + 64 * k + 1];
        return;
    }
    InsertStep(ring, x, 1.0f);
}

HALX_LANE_KERNEL void Soften(OscillatorRing& ring, float state[2], float side, std::int32_t spacing) {
    float* __restrict samples = ring.samples;
    const std::uint32_t read = ring.read;
    const float centre = 1.0f - 2.0f * side;
    float t[kBlockSamples + 4];   // two before the half, the half, two after it
    t[0] = state[0];
    t[1] = state[1];
    t[kBlockSamples + 2] = samples[(read + kBlockSamples) & 63u];
    t[kBlockSamples + 3] = samples[(read + kBlockSamples + 1u) & 63u];
    if ((read & 31u) == 0u) {   // the usual case: the half in one piece
        float* __restrict half = samples + read;
        std::memcpy(t + 2, half, sizeof(float) * kBlockSamples);
        const int d = spacing == 2 ? 2 : 1;
        for (int i = 0; i < kBlockSamples; ++i)
            half[i] = side * (t[i + 2 - d] + t[i + 2 + d]) + centre * t[i + 2];
    } else {
        for (std::uint32_t i = 0; i < kBlockSamples; ++i)
            t[i + 2] = samples[(read + i) & 63u];
        const std::uint32_t d = spacing == 2 ? 2u : 1u;
        for (std::uint32_t i = 0; i < kBlockSamples; ++i)
            samples[(read + i) & 63u] = side * (t[i + 2 - d] + t[i + 2 + d]) + centre * t[i + 2];
    }
    state[0] = t[kBlockSamples];
    state[1] = t[kBlockSamples + 1];
}

// The block-pitch sine's set-up: the recursion's coefficient c, its two last values and the
// ramp's share k; returns the phase step.
struct SineStart {
    float w, c, y1, y2, k;
};

inline SineStart StartRecursiveSine(OscillatorRecord& r, const Block& b) {
    const float w = kTwoPi * b.F / b.sr;
    float y1, y2, c;
    if (r.sineLead == 0.0f) {
        c = 2.0f * std::cos(w);
        y1 = std::sin(r.sinePhase - w);
        y2 = std::sin(r.sinePhase - 2.0f * w);
    } else {
        // The lead's change since the last block spread over this one: the wave runs at
        // its frequency plus that change's 32nd for the block.
        const float target = r.sineLead * w;
        const float lead = r.sineLeadPhase == kNoLeadYet ? target : r.sineLeadPhase;
        const float we = w + (target - lead) / 32.0f;
        c = 2.0f * std::cos(we);
        y1 = std::sin(r.sinePhase + lead - we);
        y2 = std::sin(r.sinePhase + lead - 2.0f * we);
        r.sineLeadPhase = target;
    }
    while (r.sinePhase > kTwoPi)
        r.sinePhase -= kTwoPi;
    r.sineTwoCos = c;
    r.sineRampIncrement = b.F / b.sr;
    const float k = 0.5f - 0.5f * SoftSaturate5((b.F - 5000.0f) * 0.1f);
    return {w, c, y1, y2, k};
}

// A sync event's offset x (x >= 0) folded into 0..64: std::fmod(floor(x), 64) + the
// fraction, with the remainder worked out exactly (whole / 64, its floor, the product and
// the difference are all exact in single precision).
inline float SyncOffset(float x) {
    const float whole = std::floor(x);
    const float rest = whole - 64.0f * std::floor(whole * 0.015625f);
    return rest + (x - whole);
}

// The sync stream's first block with a lag: its phase starts as far behind as the lag's
// samples of the first pitch `inc`, as a stream started that much later would.
inline void StartSyncLag(OscillatorRecord& r, float inc) {
    if (r.syncLag != 0.0f && r.syncLagPhase == kNoLeadYet) {
        r.syncLagPhase = r.syncLag * inc;
        r.syncPhase += r.syncLagPhase;
    }
}

// The lane kernels of one instruction set by family, each a table of the groups its kernels
// take (lanegroups.h). A kernel runs jobs[0..count) side by side; lanes past `count` repeat
// the first voice and are dropped.
using JobsKernel = void (*)(OscillatorJob* const* jobs, int count);
using StageKernel = void (*)(OscillatorJob* const* jobs, float* const* outs, int count);

// The sounding per-sample saws alone, and with their sync streams (output 4) from the same
// frequency lanes.
struct SawKernel {
    JobsKernel plain;
    JobsKernel synced;
};

struct OscillatorKernels {
    const LaneGroup<SawKernel>* bandLimitedSaws;   // the per-sample saws of voices that sound
    const LaneGroup<JobsKernel>* bandLimitedPulses; // the per-sample pulses of voices that sound (ring B)
    const LaneGroup<JobsKernel>* naiveSaws;        // the block-pitch saws without sync
    const LaneGroup<JobsKernel>* recursiveSines;   // the block-pitch sines
    const LaneGroup<JobsKernel>* syncStreams;      // the per-sample sync streams
    const LaneGroup<JobsKernel>* counterPulses;    // the block-pitch pulses without sync
    const LaneGroup<JobsKernel>* triangleRamps;    // the triangle's blended saw (ring T)
    const LaneGroup<StageKernel>* triangleStages;  // the triangle's output stage into outs
    const LaneGroup<JobsKernel>* postFilters;      // the per-sample post filter of output 0
    SumAcrossFunction sumAcross;                   // the control sums of eight voices side by side
};

// The SSE2 or the AVX kernels (as VoiceLanesUseAvx() chooses).
const OscillatorKernels& OscillatorKernelsFor(bool avx);

} // namespace halcyonx::oscillatorlanes
