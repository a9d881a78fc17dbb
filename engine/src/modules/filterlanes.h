// The voice filter's kernels: the ladder and the high-pass of one voice and of several
// voices side by side in SSE2, AVX and AVX-512 lanes, every lane with the one-voice samples.
#pragma once

#include "filtermodule.h"
#include "lanegroups.h"

#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/kernel/modulerecord.h"

namespace halcyonx::filterlanes {

// One voice's ladder block: the per-block values and the samples it works on.
struct LadderJob {
    FilterRecord* r;
    const float* in;
    float* out;
    float g, p, k, gain;
    double c2, c4;
    float c, step;   // the high-pass's coefficient and its per-sample step
    bool modulated;  // m holds the audio-rate cutoff input (otherwise it is not written)
    float m[kBlockSamples];
};

// The ramp of a block's per-sample values, t = i / 32 and 1 - t (both exact).
struct RampTables {
    float t[kBlockSamples], rest[kBlockSamples];
};
constexpr RampTables MakeRampTables() {
    RampTables r{};
    for (int i = 0; i < kBlockSamples; ++i) {
        r.t[i] = static_cast<float>(i) / 32.0f;
        r.rest[i] = 1.0f - r.t[i];
    }
    return r;
}
constexpr RampTables kRampTables = MakeRampTables();
constexpr const float* kRamp = kRampTables.t;
constexpr const float* kRampRest = kRampTables.rest;

// The high-pass and the ladder of one voice.
void RunHighPassSse2(const LadderJob& job);
__attribute__((target("avx"))) void RunHighPassAvx(const LadderJob& job);
void RunLadderSse2(const LadderJob& job);
__attribute__((target("avx"))) void RunLadderAvx(const LadderJob& job);

// The ladder and high-pass kernels of one instruction set, each family a table of the groups
// its kernels take (lanegroups.h), from 32 voices down to one. A kernel runs jobs[0..count)
// side by side; lanes past `count` repeat the first voice and are thrown away.
using FilterKernel = void (*)(LadderJob* const* jobs, int count);

struct FilterKernels {
    const LaneGroup<FilterKernel>* ladders;
    const LaneGroup<FilterKernel>* highPasses;
};

// The SSE2, the AVX or (`wide`, with `avx`) the AVX-512 kernels.
const FilterKernels& FilterKernelsFor(bool avx, bool wide);

} // namespace halcyonx::filterlanes
