/*
 * Generates one block of oscillator signal for several voices at once, one voice to a vector lane,
 * covering saws, pulses, triangles, sines, sync streams and post filters. A kernel copies the
 * jobs' records into lane arrays, steps the block's samples in vectors, then writes samples and
 * state back for the real voices. Phase wraps and pulse edges are queued while the block runs and
 * added to a voice's ring after its samples, because a step adds onto samples that must already be
 * there. Thin wrappers build the same templates for SSE2 and AVX, and the tables at the end list
 * them by group size for OscillatorKernelsFor to hand out. SumAcrossLanes works beside these and
 * sums control inputs across voices.
 */
#include "oscillatorlanes.h"

#include "engine/src/kernel/dspfunctions.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include <immintrin.h>

// The lane kernels take and return 32-byte vectors but never exist out of line.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace halcyonx::oscillatorlanes {

namespace {

// --- Several voices side by side ------------------------------------------------------
// Each lane runs exactly the scalar generator's operations in the same order (SSE2 or
// AVX lanes, no contraction), so every voice's ring holds the samples the scalar code
// writes.

// x - floor(x) as the scalar Frac computes it (floor is exact; the sign of x is kept).
template <class L>
HALX_LANE_KERNEL typename L::F FracLanes(const typename L::F& x) {
    using F = typename L::F;
    using I = typename L::I;
    // Lane classes with a floor instruction use it directly; the others build the floor from a
    // truncation, a correction and a sign fix below.
    if constexpr (L::kFloors) {
        return x - L::Floor(x);
    } else {
        const F absMask = reinterpret_cast<F>(I{} + 0x7FFFFFFF);
        const F one = F{} + 1.0f;
        // From 8388608 (2^23) up a float has no fraction bits, so such an x is its own floor. The
        // mask also leaves out values too large for a truncation through 32-bit integers, and NaN,
        // which fails the comparison.
        const F inRange = L::Less(L::And(x, absMask), F{} + 8388608.0f);
        F t = L::Truncate(x);
        // Truncation rounds towards zero, so a negative x with a fraction comes out one too high.
        // For x = -1.25, t is -1, which is above x, so 1 is taken off to give -2 and the result is
        // -1.25 + 2 = 0.75.
        t = t - L::And(L::NotLessEqual(t, x), one);
        // Puts the sign bit of x back on the floor, which matters when x is -0.0 and the
        // truncation may have lost it.
        t = L::Or(t, L::AndNot(absMask, x));
        // Takes the computed floor where x was in range and x itself elsewhere, so large values
        // end up with a fraction of 0.
        const F fl = L::Or(L::And(inRange, t), L::AndNot(inRange, x));
        return x - fl;
    }
}

// Lane masks as bits (lane l at bit l).
template <class L>
HALX_LANE_KERNEL int LaneBits(const typename L::F& m) {
    // Just the top bit of each lane is read, so a mask from an integer comparison works as well
    // once it is reinterpreted as floats. Callers walk the result with a count of trailing zeros
    // and clear the lowest bit each round.
    if constexpr (L::kWidth == 8)
        return L::MoveMask(m);
    else
        return _mm_movemask_ps(m);
}

// Yields a mask with all bits of a lane set where a is below b and none elsewhere, the form that
// LaneBits and SelectLanes expect.
template <class L>
HALX_LANE_KERNEL typename L::F LessLanes(const typename L::F& a, const typename L::F& b) {
    if constexpr (L::kWidth == 8)
        return L::Less(a, b);
    else
        return _mm_cmplt_ps(a, b);
}

// a where the mask is set, b elsewhere.
template <class L>
HALX_LANE_KERNEL typename L::F SelectLanes(const typename L::F& mask, const typename L::F& a,
                                           const typename L::F& b) {
    using I = typename L::I;
    // The blend is bitwise, so a mask lane must be all ones or all zeros; one with just its sign
    // bit set would mix the bits of a and b. Working on integers also carries NaN and -0 through
    // unchanged.
    const I m = reinterpret_cast<I>(mask);
    return reinterpret_cast<typename L::F>((m & reinterpret_cast<I>(a)) | (~m & reinterpret_cast<I>(b)));
}

// Unaligned load and store of a lane vector.
template <class V>
HALX_LANE_KERNEL V LoadAny(const float* p) {
    // Going through memcpy makes any float address acceptable, which the ring needs, as a step can
    // start at any sample. The full vector is read, so that many bytes must exist at p.
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Writes a full vector, so near the end of a ring or of a run the callers switch to masked stores
// or single samples.
template <class V>
HALX_LANE_KERNEL void StoreAny(float* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}

// The first lanes of an eight-lane mask: kTailMask + 8 - n has n lanes set.
alignas(32) const std::int32_t kTailMask[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

// dst[i] += t[i] for i < n, kWidth at a time; with eight lanes the rest in one masked
// vector whose lanes past n are neither read nor written.
template <class L>
HALX_LANE_KERNEL void AddTaps(float* dst, const float* t, int n) {
    using F = typename L::F;
    constexpr int W = L::kWidth;
    int i = 0;
    // Whole vectors first. For n = 21 and eight lanes this handles 16 samples and leaves 5 for the
    // tail below.
    for (; i + W <= n; i += W)
        StoreAny(dst + i, LoadAny<F>(dst + i) + LoadAny<F>(t + i));
    if constexpr (W == 8) {
        if (i < n) {   // builtins: the caller has AVX, this inline function has not
            using M = std::int32_t __attribute__((vector_size(32)));
            M mask;
            // Sliding the start of the load through the table picks the mask. With 3 samples left
            // it starts at entry 5, which gives three set lanes followed by five clear ones.
            std::memcpy(&mask, kTailMask + 8 - (n - i), sizeof mask);
            const F sum = L::MaskLoad(reinterpret_cast<const F*>(dst + i), mask) +
                          L::MaskLoad(reinterpret_cast<const F*>(t + i), mask);
            L::MaskStore(reinterpret_cast<F*>(dst + i), mask, sum);
        }
    } else {
        // With four lanes at most three samples remain, and they are added one by one.
        for (; i < n; ++i)
            dst[i] += t[i];
    }
}

// Adds amplitude x the step's taps at row xi and fraction frac to the 31 samples that end at
// the ring's write index, kWidth at a time (element-wise: InsertStep's sums). With eight lanes
// each of the one or two runs in whole vectors, the last of a run's lanes masked.
template <class L>
HALX_LANE_KERNEL void AddStepTaps(OscillatorRing& ring, int xi, float frac, float amplitude) {
    using F = typename L::F;
    constexpr int W = L::kWidth;
    // The taps are interpolated between two neighbouring rows, so row xi + 1 has to exist as well.
    // InsertStepLanes lets xi reach 128, which makes 129 the highest row read.
    const float* a = kStepRows.rows[xi];
    const float* b = kStepRows.rows[xi + 1];
    const F vf = F{} + frac, va = F{} + amplitude;
    // The ring holds 64 samples and the unsigned subtraction wraps through the mask. A write index
    // of 32 gives start 1, 0 gives 33, and 10 gives 43.
    const int start = static_cast<int>((ring.write - 31u) & 63u);
    if constexpr (W == 8) {
        using M = std::int32_t __attribute__((vector_size(32)));
        auto firstLanes = [](int n) {   // a mask of the first n lanes (0 to 8)
            M mask;
            std::memcpy(&mask, kTailMask + 8 - n, sizeof mask);
            return mask;
        };
        F t[4];
        // Thirty-two taps are worked out to fill four vectors, but the last one is never added,
        // since a step covers 31 samples.
        for (int c = 0; c < 4; ++c) {
            const F ak = LoadAny<F>(a + 8 * c);
            t[c] = va * (ak + vf * (LoadAny<F>(b + 8 * c) - ak));
        }
        float* dst = ring.samples + start;
        // At start 33 the last sample touched is 33 + 30 = 63, the ring's final one, so up to
        // there no wrap is needed.
        if (start <= 33) {   // the 31 samples in one run
            for (int c = 0; c < 3; ++c)
                StoreAny(dst + 8 * c, LoadAny<F>(dst + 8 * c) + t[c]);
            // Seven lanes complete the 31 samples after three whole vectors. A full vector here
            // would touch dst[31], which at start 33 lies one past the end of the ring.
            const M mask = firstLanes(7);
            F* last = reinterpret_cast<F*>(dst + 24);
            L::MaskStore(last, mask, L::MaskLoad(last, mask) + t[3]);
            return;
        }
        // The run to the ring's end, then the rest from its start.
        alignas(32) float taps[32];
        // The taps go to memory because the second run begins at tap number `run`, which need not
        // fall on a vector boundary.
        for (int c = 0; c < 4; ++c)
            StoreLanes(taps + 8 * c, t[c]);
        // Start is at least 34 here, so the first run has at most 30 samples and the second is
        // never empty. For start 43 the run is 21, added with masks of 8, 8 and 5 lanes, and the
        // remaining 10 go in with masks of 8 and 2.
        const int run = 64 - start;
        for (int c = 0; 8 * c < run; ++c) {
            const M mask = firstLanes(std::min(8, run - 8 * c));
            F* p = reinterpret_cast<F*>(dst + 8 * c);
            L::MaskStore(p, mask, L::MaskLoad(p, mask) + t[c]);
        }
        // The taps are read through the mask too, because a full load from taps + run could pass
        // the end of the 32-entry array.
        for (int c = 0; 8 * c < 31 - run; ++c) {
            const M mask = firstLanes(std::min(8, 31 - run - 8 * c));
            F* p = reinterpret_cast<F*>(ring.samples + 8 * c);
            L::MaskStore(p, mask, L::MaskLoad(p, mask) + L::MaskLoad(reinterpret_cast<const F*>(taps + run + 8 * c), mask));
        }
        return;
    }
    alignas(32) float taps[32];
    for (int k = 0; k < 32; k += W) {
        const F ak = LoadAny<F>(a + k);
        StoreAny(taps + k, va * (ak + vf * (LoadAny<F>(b + k) - ak)));
    }
    // When all 31 samples fit before the ring's end the second call gets a count of 0 and does
    // nothing. Otherwise it continues from sample 0 with the taps the first call left over.
    const int run = std::min(31, 64 - start);
    AddTaps<L>(ring.samples + start, taps, run);
    AddTaps<L>(ring.samples, taps + run, 31 - run);
}

// InsertSawStep with the taps worked out and added kWidth at a time (element-wise, so the
// same sums as InsertStep's four at a time).
template <class L>
HALX_LANE_KERNEL void InsertSawStepLanes(OscillatorRing& ring, float x) {
    // There is no upper clamp below, so positions of 64 and more, infinity included, are handed to
    // the scalar routine before x is turned into a row number.
    if (x >= 64.0f) {
        InsertSawStep(ring, x);
        return;
    }
    // Written as a negated comparison so that NaN lands here as well as negative values.
    // Converting NaN to an integer would be undefined.
    if (!(x >= 0.0f))
        x = 0.0f;
    // The whole part picks the row and the rest is the weight towards the next one: x = 12.25 uses
    // rows 12 and 13 with a fraction of 0.25.
    const int xi = static_cast<int>(x);
    AddStepTaps<L>(ring, xi, x - static_cast<float>(xi), 1.0f);
}

template <class L>
HALX_LANE_KERNEL typename L::F XorLanes(const typename L::F& a, const typename L::F& b) {
    if constexpr (L::kWidth == 8)
        return L::Xor(a, b);
    else
        return _mm_xor_ps(a, b);
}

// The per-sample path's post filter of kWidth voices (output 0 in place); lanes past
// `count` repeat the first voice and are dropped.
template <class L>
HALX_LANE_KERNEL void PostFilterLanes(OscillatorJob* const* jobs, int count) {
    using F = typename L::F;
    constexpr int N = L::kWidth;
    alignas(32) float a[N], b[N], s1[N], s2[N], signs[N];
    alignas(32) float xT[kBlockSamples][N];
    float* outs[N];
    const float* ins[N];
    for (int l = 0; l < N; ++l) {
        // Padding lanes read job 0, so count must be at least 1. The same holds for the other
        // kernels that fill up their lanes this way.
        const OscillatorRecord& r = *jobs[l < count ? l : 0]->r;
        a[l] = r.postA;
        b[l] = r.postB;
        s1[l] = r.postState1;
        s2[l] = r.postState2;
        outs[l] = jobs[l < count ? l : 0]->out[0];
        ins[l] = jobs[l < count ? l : 0]->postInput;
        // A voice filtering its own output buffer keeps its sign. With any other input buffer the
        // lane gets -0.0f, whose one set bit is the sign, so the xor below negates the sample
        // without arithmetic.
        signs[l] = ins[l] != outs[l] ? -0.0f : 0.0f;
    }
    // Turns the per-voice buffers into rows of one sample per lane. All input is copied before any
    // output is written, which is what allows a voice's input and output to be the same buffer.
    ToLanes(ins, N, &xT[0][0]);
    // Inputs read from a saw ring take the output stage's negation (a sign flip).
    const F sign = LoadLanes<F>(signs);
    const F va = LoadLanes<F>(a), vb = LoadLanes<F>(b);
    // Each coefficient pair sums to 1, so both one-pole filters pass a constant input at unit
    // gain.
    const F ca = 1.0f - va, cb = 1.0f - vb;
    F v1 = LoadLanes<F>(s1), v2 = LoadLanes<F>(s2);
#pragma GCC unroll 4
    for (int i = 0; i < kBlockSamples; ++i) {
        const F x = XorLanes<L>(LoadLanes<F>(xT[i]), sign);
        v1 = ca * x + va * v1;
        v2 = cb * x + vb * v2;
        // The output mixes the first low-pass with what the second one leaves over, x - v2. Once
        // both have settled on a constant input of 1, v2 cancels x and the result is -1.088.
        StoreLanes(xT[i], -1.088f * v1 - 1.44f * (x - v2));
    }
    StoreLanes(s1, v1);
    StoreLanes(s2, v2);
    // Padding lanes hold copies of voice 0, so their final state is not written to any record.
    for (int l = 0; l < count && l < N; ++l) {
        OscillatorRecord& r = *jobs[l]->r;
        r.postState1 = s1[l];
        r.postState2 = s2[l];
    }
    FromLanes(&xT[0][0], N, outs, std::min(count, N));
}

void PostFilterLanesSse2(OscillatorJob* const* jobs, int count) { PostFilterLanes<LanesSse2>(jobs, count); }

// The template body is inlined into this wrapper and so takes on its instruction set. It must be
// reached only on a processor with AVX, which is why it appears in the AVX table alone.
__attribute__((target("avx"))) void PostFilterLanesAvx(OscillatorJob* const* jobs, int count) {
    PostFilterLanes<LanesAvx>(jobs, count);
}

// Four lanes in AVX's three-operand instructions: fewer register copies than SSE2's.
__attribute__((target("avx"))) void PostFilterLanesAvxQuad(OscillatorJob* const* jobs, int count) {
    PostFilterLanes<LanesAvxQuad>(jobs, count);
}

// NaiveSaw of kWidth voices; lanes past `count` repeat the first voice and are dropped.
template <class L>
HALX_LANE_KERNEL void NaiveSawLanes(OscillatorJob* const* jobs, int count) {
    using F = typename L::F;
    constexpr int N = L::kWidth;
    OscillatorRecord* rec[N];
    alignas(32) float ph[N], fg0[N], st[N];
    for (int l = 0; l < N; ++l) {
        const OscillatorJob& j = *jobs[l < count ? l : 0];
        rec[l] = j.r;
        ph[l] = j.r->sawPhase;
        fg0[l] = j.r->previousFrequency;
        // The frequency glides in 32 equal steps from the last block's value to this one's. From
        // 440 to 472 Hz each step is 1 Hz, and the samples use 440 up to 471. The record's
        // previousFrequency is left as it was, and CounterPulseLanes starts the same glide from
        // it.
        st[l] = (j.F - j.r->previousFrequency) / 32.0f;
    }
    const float sr = jobs[0]->sr;
    const F vsr = F{} + sr;
    const F k = F{} + rec[0]->sawOffset;   // the voices share one rate
    const F half = F{} - 0.5f;
    const F step = LoadLanes<F>(st);
    F fg = LoadLanes<F>(fg0);
    F phase = LoadLanes<F>(ph);
    // The samples wait in lanes and the steps wait for them: a step adds to the 31 samples
    // before the write index it fell due at, so added once the block is in the ring (in
    // the order they fell due) it meets the same samples with the same sums.
    struct PendingStep {
        float x;
        std::uint32_t write;
    };
    const int n = std::min(count, N);
    alignas(32) float valT[kBlockSamples][N];
    // The wrap test runs once per sample, so a voice queues at most one step a sample and
    // kBlockSamples entries are enough.
    PendingStep pending[N][kBlockSamples];
    int npending[N] = {};
    // The write positions are kept aside because ring.write is moved about while the queued steps
    // go in.
    std::uint32_t write0[N];
    for (int l = 0; l < N; ++l)
        write0[l] = rec[l]->ringA.write;
#pragma GCC unroll 4
    for (int i = 0; i < kBlockSamples; ++i) {
        const F inc = fg / vsr;
        phase = phase - inc;
        // The sample is stored before the wrap is dealt with, so at a wrap it still holds the
        // phase below -0.5. The step queued for it ends at this same sample.
        StoreLanes(valT[i], phase - fg * k);
        // The phase falls from +0.5 to -0.5, so a wrap shows as a value below -0.5.
        const int wrapped = LaneBits<L>(LessLanes<L>(phase, half));
        if (wrapped != 0) {
            alignas(32) float fgs[N];
            StoreLanes(ph, phase);
            StoreLanes(fgs, fg);
            // Visits just the lanes that wrapped, lowest first, clearing one bit each round.
            for (int bits = wrapped; bits != 0; bits &= bits - 1) {
                const int l = __builtin_ctz(static_cast<unsigned>(bits));
                // The period in 64ths of a sample turns the overshoot, a fraction of a cycle, into
                // the time since the crossing. At 48000 Hz and a 480 Hz voice it is 6400, so a
                // phase of -0.505 gives 0.005 x 6400 = 32, half a sample ago.
                const float period64 = 64.0f * (sr / fgs[l]);
                const float x = (-0.5f - ph[l]) * period64;
                // The wrap is applied to padding lanes too, so they stay in step with voice 0; the
                // test on count just keeps them from queuing a step.
                ph[l] += 1.0f;
                if (l < count)
                    pending[l][npending[l]++] = {x, (write0[l] + static_cast<std::uint32_t>(i) + 1u) & 63u};
            }
            // The wrapped phases were changed in memory, so the vector has to be read back before
            // the next sample.
            phase = LoadLanes<F>(ph);
        }
        // Raised after use, so the first sample of the block still runs at the old frequency.
        fg = fg + step;
    }
    StoreLanes(ph, phase);
    // Every ring at a block boundary (the usual case): the block four voices at a time.
    bool whole = true;
    float* blocks[N] = {};
    for (int l = 0; l < n; ++l) {
        // At write index 0 or 32 the 32 samples lie in one piece and FromLanes can write them
        // straight into the ring. From any other index the copy below wraps sample by sample.
        whole = whole && (write0[l] & 31u) == 0u;
        blocks[l] = rec[l]->ringA.samples + write0[l];
    }
    if (whole)
        FromLanes(&valT[0][0], N, blocks, n);
    for (int l = 0; l < n; ++l) {
        OscillatorRing& ring = rec[l]->ringA;
        if (!whole)
            for (int i = 0; i < kBlockSamples; ++i)
                ring.samples[(write0[l] + static_cast<std::uint32_t>(i)) & 63u] = valT[i][l];
        for (int e = 0; e < npending[l]; ++e) {
            // The insertion finds its 31 samples from ring.write, so the index is set to where it
            // stood when the step fell due. A step from the block's first sample reaches back over
            // 30 samples of the block before.
            ring.write = pending[l][e].write;
            InsertSawStepLanes<L>(ring, pending[l][e].x);
        }
        // Undoes the moves made for the steps and advances by one block from the saved position,
        // whether or not any step was queued.
        ring.write = (write0[l] + 32u) & 63u;
        rec[l]->sawPhase = ph[l];
    }
}

// InsertStep with the taps worked out kWidth at a time (element-wise, so the same sums), for
// callers compiled for the lanes' instructions.
template <class L>
HALX_LANE_KERNEL void InsertStepLanes(OscillatorRing& ring, float x, float amplitude) {
    // Catches NaN as well as negative positions, before the conversion to an integer.
    if (!(x >= 0.0f))
        x = 0.0f;
    // Holds the position at the last row used: x = 128 gives row 128 with a fraction of 0. Unlike
    // InsertSawStepLanes, nothing is passed to a scalar routine here.
    if (x > 128.0f)
        x = 128.0f;
    const int xi = static_cast<int>(x);
    AddStepTaps<L>(ring, xi, x - static_cast<float>(xi), amplitude);
}

// BandLimitedSawPerSample of kWidth x Q voices that already sound (their lead on its way,
// none held at its start); lanes past `count` repeat the first voice and are dropped.
// kSync: the voices' sync streams (SyncStream into output 4) as well, from the same
// frequency lanes.
template <class L, int Q, bool kSync>
HALX_LANE_KERNEL void BandLimitedSawLanes(OscillatorJob* const* jobs, int count) {
    using F = typename L::F;
    constexpr int W = L::kWidth;
    // Q vectors are advanced in turn within each sample, and they do not depend on each other.
    // Lane l of vector q is voice W * q + l throughout, so the per-voice arrays are read and
    // written at offset W * q.
    constexpr int N = W * Q;
    OscillatorRecord* rec[N];
    alignas(32) float ph[N], lo[N], sph[N], slo[N], fT[kBlockSamples][N];
    const float* fs[N];
    float* syncOut[N] = {};
    for (int l = 0; l < N; ++l) {
        const OscillatorJob& j = *jobs[l < count ? l : 0];
        rec[l] = j.r;
        // Comes before the sync phase and lag are copied into the lanes, so that they start from
        // the state it leaves in the record.
        if (kSync)
            StartSyncLag(*j.r, j.f[0] / j.sr);
        ph[l] = j.r->sawPhase;
        lo[l] = j.r->parabolicSawLeadPhase;
        sph[l] = j.r->syncPhase;
        slo[l] = j.r->syncLagPhase;
        fs[l] = j.f;
        if (kSync && l < count) {
            syncOut[l] = j.out[4];
            // The sync stream is zero except where a sync falls due, and the loop writes just
            // those samples, so the block has to be cleared first.
            ClearBlock(syncOut[l]);
        }
    }
    ToLanes(fs, N, &fT[0][0]);
    const float sr = jobs[0]->sr;
    const F vsr = F{} + sr;
    const F k = F{} + rec[0]->sawOffset;   // the voices share one rate
    // These constants come from the first record and are spread over all lanes, so voices may be
    // grouped only if they run at the same sample rate.
    const float followSamples = rec[0]->parabolicFollow;
    const F follow = F{} + followSamples;
    const F rate = F{} + rec[0]->parabolicLeadRate;
    const float syncLagSamples = kSync ? rec[0]->syncLag : 0.0f;
    const F syncLag = F{} + syncLagSamples;
    const F syncLagRate = F{} + rec[0]->syncLagRate;
    const F half = F{} - 0.5f;
    F phase[Q], o[Q], sp[Q], so[Q];
    for (int q = 0; q < Q; ++q) {
        phase[q] = LoadLanes<F>(ph + W * q);
        o[q] = LoadLanes<F>(lo + W * q);
        sp[q] = LoadLanes<F>(sph + W * q);
        so[q] = LoadLanes<F>(slo + W * q);
    }
    struct PendingStep {
        float x;
        std::uint32_t write;
    };
    const int n = std::min(count, N);
    alignas(32) float valT[kBlockSamples][N];
    PendingStep pending[N][kBlockSamples];
    int npending[N] = {};
    std::uint32_t write0[N];
    for (int l = 0; l < N; ++l)
        write0[l] = rec[l]->ringA.write;
    // The two switches arrive as types, so each call compiles a loop without the parts it does not
    // need. Inlining by force keeps the loop inside the wrapper that carries the instruction set.
    auto run = [&](auto led, auto lagged) __attribute__((always_inline)) {
        for (int i = 0; i < kBlockSamples; ++i) {
#pragma GCC unroll 4
            for (int q = 0; q < Q; ++q) {
                const F fi = LoadLanes<F>(&fT[i][W * q]);
                F inc = fi / vsr;
                if constexpr (kSync) {
                    if constexpr (decltype(lagged)::value) {   // LaggedSyncStep lane by lane
                        // The offset moves towards syncLag increments and its change is held back
                        // from the phase. At a steady pitch it settles at syncLag x inc and the
                        // phase then moves by inc again, staying that far behind: a lag of 2
                        // samples at inc 0.01 is 0.02 cycles.
                        const F before = so[q];
                        so[q] = so[q] + syncLagRate * (syncLag * inc - so[q]);
                        sp[q] = sp[q] - (inc - (so[q] - before));
                    } else {
                        sp[q] = sp[q] - inc;
                    }
                    const int synced = LaneBits<L>(LessLanes<L>(sp[q], half));
                    if (synced != 0) {
                        float* s = sph + W * q;
                        StoreLanes(s, sp[q]);
                        // The overshoot is scaled by the record's own period64 to give 64ths of a
                        // sample, and SyncOffset turns that into the stream's value. Padding lanes
                        // have a null output pointer, so the test on count must stay ahead of the
                        // write.
                        for (int bits = synced; bits != 0; bits &= bits - 1) {
                            const int l = __builtin_ctz(static_cast<unsigned>(bits));
                            const float before = s[l];
                            s[l] += 1.0f;
                            if (W * q + l < count)
                                syncOut[W * q + l][i] = SyncOffset((-0.5f - before) * rec[W * q + l]->period64);
                        }
                        sp[q] = LoadLanes<F>(s);
                    }
                }
                if constexpr (decltype(led)::value) {
                    // The mirror of the sync lag: the change of the offset is added, so the saw
                    // runs ahead by `follow` samples once the pitch is steady. It comes after the
                    // sync phase, which must advance by the plain increment.
                    const F before = o[q];
                    o[q] = o[q] + rate * (follow * inc - o[q]);
                    inc = inc + (o[q] - before);
                }
                phase[q] = phase[q] - inc;
                // This saw is the negative of the one in NaiveSawLanes, rising where that one
                // falls. That is why its queued steps go in with amplitude -1.
                StoreLanes(&valT[i][W * q], fi * k - phase[q]);
                const int wrapped = LaneBits<L>(LessLanes<L>(phase[q], half));
                if (wrapped != 0) {
                    float* p = ph + W * q;
                    StoreLanes(p, phase[q]);
                    for (int bits = wrapped; bits != 0; bits &= bits - 1) {
                        const int l = __builtin_ctz(static_cast<unsigned>(bits));
                        const int v = W * q + l;
                        // The period is taken from the plain frequency, while a led phase can move
                        // further than that in one sample. The position may then exceed 64, one
                        // whole sample, and is held there when it is queued.
                        const float x = (-0.5f - p[l]) * (64.0f * sr / fT[i][v]);
                        p[l] += 1.0f;
                        if (v < count)
                            pending[v][npending[v]++] = {std::min(x, 64.0f),
                                                         (write0[v] + static_cast<std::uint32_t>(i) + 1u) & 63u};
                    }
                    phase[q] = LoadLanes<F>(p);
                }
            }
        }
    };
    // Without kSync the lag is set to 0 above, so the lead alone then decides which loop runs.
    if (syncLagSamples != 0.0f)   // above 44.1 kHz, where the saw is led as well
        run(std::true_type{}, std::true_type{});
    else if (followSamples == 0.0f)
        run(std::false_type{}, std::false_type{});
    else
        run(std::true_type{}, std::false_type{});
    // The arrays ph and sph also served as scratch at the wraps, so the final vectors are stored
    // over whatever was left in them.
    for (int q = 0; q < Q; ++q) {
        StoreLanes(ph + W * q, phase[q]);
        StoreLanes(lo + W * q, o[q]);
        StoreLanes(sph + W * q, sp[q]);
        StoreLanes(slo + W * q, so[q]);
    }
    bool whole = true;
    float* blocks[N] = {};
    for (int l = 0; l < n; ++l) {
        whole = whole && (write0[l] & 31u) == 0u;
        blocks[l] = rec[l]->ringA.samples + write0[l];
    }
    if (whole)
        FromLanes(&valT[0][0], N, blocks, n);
    for (int l = 0; l < n; ++l) {
        OscillatorRecord& r = *rec[l];
        OscillatorRing& ring = r.ringA;
        if (!whole)
            for (int i = 0; i < kBlockSamples; ++i)
                ring.samples[(write0[l] + static_cast<std::uint32_t>(i)) & 63u] = valT[i][l];
        // Queued steps go in after the block's samples in either copy path; written the other way
        // round, the samples would overwrite what the steps had added.
        for (int e = 0; e < npending[l]; ++e) {
            ring.write = pending[l][e].write;
            InsertStepLanes<L>(ring, pending[l][e].x, -1.0f);
        }
        ring.write = (write0[l] + 32u) & 63u;
        r.sawPhase = ph[l];
        r.parabolicSawLeadPhase = lo[l];
        if (kSync) {
            r.syncPhase = sph[l];
            r.syncLagPhase = slo[l];
        }
        // Last in the order, when the block has its samples and its steps and the write index
        // stands at the block's end.
        Soften(ring, r.softenedA, r.softenSide, r.softenSpacing);
    }
}

template <int Q, bool kSync>
void BandLimitedSawLanesSse2(OscillatorJob* const* jobs, int count) {
    BandLimitedSawLanes<LanesSse2, Q, kSync>(jobs, count);
}

template <int Q, bool kSync>
__attribute__((target("avx"))) void BandLimitedSawLanesAvx(OscillatorJob* const* jobs, int count) {
    BandLimitedSawLanes<LanesAvx, Q, kSync>(jobs, count);
}

// Q is fixed at 1 here: this is the table entry for groups of up to four voices, a single
// four-lane vector.
template <bool kSync>
__attribute__((target("avx"))) void BandLimitedSawLanesAvxQuad(OscillatorJob* const* jobs, int count) {
    BandLimitedSawLanes<LanesAvxQuad, 1, kSync>(jobs, count);
}

// BandLimitedPulsePerSample of kWidth x Q voices that already sound (their lead on its way,
// none held at its start, the second saw placed); lanes past `count` repeat the first voice
// and are dropped. The phases and the width run in lanes; a lane whose saws wrap takes its
// steps and the second saw's placing alone, in the one-voice code's order.
template <class L, int Q>
HALX_LANE_KERNEL void BandLimitedPulseLanes(OscillatorJob* const* jobs, int count) {
    using F = typename L::F;
    using I = typename L::I;
    constexpr int W = L::kWidth;
    constexpr int N = W * Q;
    OscillatorRecord* rec[N];
    alignas(32) float pa[N], pc[N], wd[N], st[N], lo[N], incs[N], fT[kBlockSamples][N];
    const float* fs[N];
    for (int l = 0; l < N; ++l) {
        const OscillatorJob& j = *jobs[l < count ? l : 0];
        const OscillatorRecord& r = *j.r;
        rec[l] = j.r;
        const float w0 = r.previousBlockWidth;
        // The width moves in a straight line over widthOpening samples, but never in fewer than
        // 32. From 0.2 to 0.5 over 96 samples the step is 0.3 / 96 = 0.003125 a sample.
        const float span = r.widthOpening > 32.0f ? r.widthOpening : 32.0f;
        st[l] = (r.widthSmoothed - w0) / span;
        wd[l] = w0;
        pa[l] = r.bandLimitedPulsePhase;
        // The second saw has a phase of its own in the record, rather than being worked out from
        // the first saw and the width at every sample.
        pc[l] = r.bandLimitedPulseSecond;
        lo[l] = r.parabolicPulseLeadPhase;
        fs[l] = j.f;
    }
    ToLanes(fs, N, &fT[0][0]);
    const F vsr = F{} + jobs[0]->sr;   // the voices share one rate
    const float followSamples = rec[0]->parabolicFollow;
    const F follow = F{} + followSamples;
    const F rate = F{} + rec[0]->parabolicLeadRate;
    const F one = F{} + 1.0f, zero = F{};
    F a[Q], c[Q], width[Q], step[Q], o[Q];
    for (int q = 0; q < Q; ++q) {
        a[q] = LoadLanes<F>(pa + W * q);
        c[q] = LoadLanes<F>(pc + W * q);
        width[q] = LoadLanes<F>(wd + W * q);
        step[q] = LoadLanes<F>(st + W * q);
        o[q] = LoadLanes<F>(lo + W * q);
    }
    struct PendingStep {
        float x, amplitude;
        std::uint32_t write;
    };
    const int n = std::min(count, N);
    alignas(32) float valT[kBlockSamples][N];
    // Twice the room of the saw's queue, since both saws may wrap in the same sample.
    PendingStep pending[N][2 * kBlockSamples];   // at most a step of each saw a sample
    int npending[N] = {};
    std::uint32_t write0[N];
    for (int l = 0; l < N; ++l)
        write0[l] = rec[l]->ringB.write;
    auto run = [&](auto led) __attribute__((always_inline)) {
        for (int i = 0; i < kBlockSamples; ++i) {
#pragma GCC unroll 4
            for (int q = 0; q < Q; ++q) {
                F inc = LoadLanes<F>(&fT[i][W * q]) / vsr;
                if constexpr (decltype(led)::value) {
                    const F before = o[q];
                    o[q] = o[q] + rate * (follow * inc - o[q]);
                    inc = inc + (o[q] - before);
                }
                width[q] = width[q] + step[q];
                a[q] = a[q] + inc;
                // The second saw also takes the change of the width, so its distance from the
                // first follows the width without being recomputed.
                c[q] = c[q] + (inc + step[q]);
                // The pulse is the difference of two rising saws. With a width of 0.25 the phases
                // 0.2 and 0.45 give -0.225, and after the second has wrapped 0.8 and 0.05 give
                // 0.675, a jump of 0.9.
                StoreLanes(&valT[i][W * q], 0.9f * (a[q] - c[q]));
                // The second saw can also drop below 0, when the width shrinks faster than the
                // phase advances. The first moves by the increment alone and is tested just at the
                // top.
                const I due = (c[q] >= one) | (c[q] < zero) | (a[q] >= one);
                const int wrapped = LaneBits<L>(reinterpret_cast<F>(due));
                // In most samples of a low voice nothing wraps, and the lane arrays are not
                // touched at all.
                if (wrapped == 0)
                    continue;
                float* pq = pa + W * q;
                float* cq = pc + W * q;
                float* wq = wd + W * q;
                float* iq = incs + W * q;
                // All values that the one-voice branch needs go to memory, including this sample's
                // increment after any lead.
                StoreLanes(pq, a[q]);
                StoreLanes(cq, c[q]);
                StoreLanes(wq, width[q]);
                StoreLanes(iq, inc);
                for (int bits = wrapped; bits != 0; bits &= bits - 1) {
                    const int l = __builtin_ctz(static_cast<unsigned>(bits));
                    const int v = W * q + l;
                    // Both steps of a sample share this index, the position just after the sample
                    // they belong to.
                    const std::uint32_t write = (write0[v] + static_cast<std::uint32_t>(i) + 1u) & 63u;
                    float av = pq[l], cv = cq[l];
                    const float iv = iq[l];
                    auto add = [&](float x, float amplitude) {
                        if (v < count)
                            pending[v][npending[v]++] = {x, amplitude, write};
                    };
                    if (cv >= 1.0f) {
                        // The second saw moved by the increment plus the width's step, so its
                        // crossing is timed with that slope. The test for a positive slope keeps
                        // the division off zero. As it falls by 1 the output jumps up, hence +0.9.
                        const float slope = iv + st[v];
                        const float x = slope > 0.0f ? (cv - 1.0f) * (64.0f / slope) : 0.0f;
                        cv -= 1.0f;
                        add(std::min(x, 64.0f), 0.9f);
                    } else if (cv < 0.0f) {
                        // Wrapping upwards lowers the output by 0.9. The step is placed at
                        // position 0 instead of being timed.
                        cv += 1.0f;
                        add(0.0f, -0.9f);
                    }
                    if (av >= 1.0f) {
                        // For the first saw the slope is the increment alone. At an increment of
                        // 0.02 and a phase of 1.005, x is 0.005 x 3200 = 16, a quarter of a sample
                        // ago. The output falls here, hence -0.9.
                        const float x = iv > 0.0f ? (av - 1.0f) * (64.0f / iv) : 0.0f;
                        av -= 1.0f;
                        add(std::min(x, 64.0f), -0.9f);
                        // Once a cycle the second saw is set again to first saw plus width, which
                        // stops rounding errors from building up between the two. It follows the
                        // second saw's own wrap, because it compares with the wrapped value.
                        const float sum = av + wq[l];
                        const float placed = sum - std::floor(sum);
                        // Skipped when the two lie on either side of the wrap point. For 0.99
                        // against 0.01 they are almost the same phase, but moving there would be a
                        // jump of nearly a whole cycle with no step queued for it.
                        if (std::fabs(placed - cv) < 0.25f)
                            cv = placed;
                    }
                    pq[l] = av;
                    cq[l] = cv;
                }
                // Just the two phases are read back; the width and the increment were stored for
                // reading and have not changed.
                a[q] = LoadLanes<F>(pq);
                c[q] = LoadLanes<F>(cq);
            }
        }
    };
    if (followSamples == 0.0f)   // 44.1 kHz: no lead
        run(std::false_type{});
    else
        run(std::true_type{});
    for (int q = 0; q < Q; ++q) {
        StoreLanes(pa + W * q, a[q]);
        StoreLanes(pc + W * q, c[q]);
        StoreLanes(wd + W * q, width[q]);
        StoreLanes(lo + W * q, o[q]);
    }
    bool whole = true;
    float* blocks[N] = {};
    for (int l = 0; l < n; ++l) {
        whole = whole && (write0[l] & 31u) == 0u;
        blocks[l] = rec[l]->ringB.samples + write0[l];
    }
    if (whole)
        FromLanes(&valT[0][0], N, blocks, n);
    for (int l = 0; l < n; ++l) {
        OscillatorRecord& r = *rec[l];
        OscillatorRing& ring = r.ringB;
        if (!whole)
            for (int i = 0; i < kBlockSamples; ++i)
                ring.samples[(write0[l] + static_cast<std::uint32_t>(i)) & 63u] = valT[i][l];
        // Steps go in by the order they were queued, the second saw's before the first's within a
        // sample. While the triangle is heard, ring E takes the integral of each step at the same
        // index, so this must happen before ring.write moves to the block's end.
        for (int e = 0; e < npending[l]; ++e) {
            ring.write = pending[l][e].write;
            InsertStepLanes<L>(ring, pending[l][e].x, pending[l][e].amplitude);
            if (r.triangleHeard != 0)
                InsertStepIntegral(r.ringE, ring.write, pending[l][e].x, pending[l][e].amplitude);
        }
        ring.write = (write0[l] + 32u) & 63u;
        const float span = r.widthOpening > 32.0f ? r.widthOpening : 32.0f;
        // After a block of 32 samples an opening of 96 leaves 64, and the width stands at 0.3 on
        // the way from 0.2 to 0.5. With the same target the next block's step is 0.2 / 64, again
        // 0.003125.
        const float left = span - static_cast<float>(kBlockSamples);
        if (left > 0.0f) {
            r.previousBlockWidth = wd[l];
            r.widthOpening = left;
        } else {
            // When the opening is used up the target itself is stored, not the summed value, so no
            // rounding is carried on.
            r.previousBlockWidth = r.widthSmoothed;
            r.widthOpening = 0.0f;
        }
        r.bandLimitedPulsePhase = pa[l];
        r.bandLimitedPulseSecond = pc[l];
        r.parabolicPulseLeadPhase = lo[l];
        Soften(ring, r.softenedB, r.softenSide, r.softenSpacing);
    }
}

// CounterPulse without sync of kWidth x Q voices; lanes past `count` repeat the first voice and
// are dropped. The counters run in lanes; a lane's edges are kept and go in after its samples,
// in the one-voice code's order (a step reaches only the samples up to its own).
template <class L, int Q>
HALX_LANE_KERNEL void CounterPulseLanes(OscillatorJob* const* jobs, int count) {
    using F = typename L::F;
    using I = typename L::I;
    constexpr int W = L::kWidth;
    constexpr int N = W * Q;
    OscillatorRecord* rec[N];
    alignas(32) float fg0[N], st[N], lv[N], ct[N], wd[N], xs[N];
    for (int l = 0; l < N; ++l) {
        const OscillatorJob& j = *jobs[l < count ? l : 0];
        const OscillatorRecord& r = *j.r;
        rec[l] = j.r;
        fg0[l] = r.previousFrequency;
        // The same glide over 32 samples as in NaiveSawLanes, from the same pair of frequencies.
        st[l] = (j.F - r.previousFrequency) / 32.0f;
        lv[l] = r.pulseLevel;
        ct[l] = r.pulseCounter;
        wd[l] = r.widthSmoothed;
    }
    // One sample counts as 64, so dividing this by a frequency gives the period in 64ths of a
    // sample.
    const F sr64 = F{} + 64.0f * jobs[0]->sr;   // the voices share one rate
    const F half = F{} + 0.5f;
    F fg[Q], step[Q], level[Q], counter[Q], width[Q];
    for (int q = 0; q < Q; ++q) {
        fg[q] = LoadLanes<F>(fg0 + W * q);
        step[q] = LoadLanes<F>(st + W * q);
        level[q] = LoadLanes<F>(lv + W * q);
        counter[q] = LoadLanes<F>(ct + W * q);
        width[q] = LoadLanes<F>(wd + W * q);
    }
    struct PendingStep {
        float x, amplitude;
        std::uint32_t write;
    };
    const int n = std::min(count, N);
    alignas(32) float valT[kBlockSamples][N];
    PendingStep pending[N][kBlockSamples];
    int npending[N] = {};
    std::uint32_t write0[N];
    for (int l = 0; l < N; ++l)
        write0[l] = rec[l]->ringB.write;
    for (int i = 0; i < kBlockSamples; ++i) {
#pragma GCC unroll 4
        for (int q = 0; q < Q; ++q) {
            const F period64 = sr64 / fg[q];
            // An exact comparison is enough because the level changes only by flipping its sign:
            // once it is at +0.5 or -0.5 it stays at one of the two.
            const I high = level[q] == half;
            // A high pulse ends at period x width, a low one at the full period. With a period of
            // 6400 and a width of 0.25 the edges fall at counts of 1600 and 6400.
            const F threshold = SelectLanes<L>(reinterpret_cast<F>(high), period64 * width[q], period64);
            counter[q] = counter[q] + 64.0f;
            // The old level goes out first. The edge found below is drawn by its queued step,
            // which ends at this sample.
            StoreLanes(&valT[i][W * q], level[q]);
            const I due = counter[q] >= threshold;
            const int edges = LaneBits<L>(reinterpret_cast<F>(due));
            if (edges != 0) {
                const F x = counter[q] - threshold;
                const F dueF = reinterpret_cast<F>(due);
                // A high level makes the factor 0 and the counter runs on; a low level makes it -1
                // and takes one period off. The line must come before the level is flipped, since
                // it reads the level that is ending.
                counter[q] = SelectLanes<L>(dueF, (level[q] - 0.5f) * period64 + counter[q], counter[q]);
                level[q] = SelectLanes<L>(dueF, -level[q], level[q]);
                float* xq = xs + W * q;
                float* lq = lv + W * q;
                StoreLanes(xq, x);
                StoreLanes(lq, level[q]);
                for (int bits = edges; bits != 0; bits &= bits - 1) {
                    const int l = __builtin_ctz(static_cast<unsigned>(bits));
                    const int v = W * q + l;
                    float xv = xq[l];
                    // A sudden rise in pitch or drop in width can leave the counter far past its
                    // threshold. Such an overshoot is brought into the table's range in steps of
                    // 128, so 300 becomes 44.
                    while (xv > 128.0f)
                        xv -= 128.0f;
                    // The level here is already the new one, so twice its value is the height of
                    // the edge: +1 going up to 0.5 and -1 going down to -0.5.
                    if (v < count)
                        pending[v][npending[v]++] = {xv, 2.0f * lq[l],
                                                     (write0[v] + static_cast<std::uint32_t>(i) + 1u) & 63u};
                }
            }
            // As in the naive saw, the frequency moves on after the sample has used it.
            fg[q] = fg[q] + step[q];
        }
    }
    for (int q = 0; q < Q; ++q) {
        StoreLanes(lv + W * q, level[q]);
        StoreLanes(ct + W * q, counter[q]);
    }
    bool whole = true;
    float* blocks[N] = {};
    for (int l = 0; l < n; ++l) {
        whole = whole && (write0[l] & 31u) == 0u;
        blocks[l] = rec[l]->ringB.samples + write0[l];
    }
    if (whole)
        FromLanes(&valT[0][0], N, blocks, n);
    for (int l = 0; l < n; ++l) {
        OscillatorRecord& r = *rec[l];
        OscillatorRing& ring = r.ringB;
        if (!whole)
            for (int i = 0; i < kBlockSamples; ++i)
                ring.samples[(write0[l] + static_cast<std::uint32_t>(i)) & 63u] = valT[i][l];
        for (int e = 0; e < npending[l]; ++e) {
            ring.write = pending[l][e].write;
            InsertStepLanes<L>(ring, pending[l][e].x, pending[l][e].amplitude);
        }
        ring.write = (write0[l] + 32u) & 63u;
        // Just the level and the counter carry over to the next block. The width is constant
        // within this block, and the frequency is taken afresh from the record each time.
        r.pulseLevel = lv[l];
        r.pulseCounter = ct[l];
    }
}

template <int Q>
void CounterPulseLanesSse2(OscillatorJob* const* jobs, int count) {
    CounterPulseLanes<LanesSse2, Q>(jobs, count);
}

template <int Q>
__attribute__((target("avx"))) void CounterPulseLanesAvx(OscillatorJob* const* jobs, int count) {
    CounterPulseLanes<LanesAvx, Q>(jobs, count);
}

__attribute__((target("avx"))) void CounterPulseLanesAvxQuad(OscillatorJob* const* jobs, int count) {
    CounterPulseLanes<LanesAvxQuad, 1>(jobs, count);
}

// TriangleRamp of kWidth x Q voices; lanes past `count` repeat the first voice and are
// dropped. The phases run in lanes; a lane's wrap steps are kept and go in after its samples,
// in the one-voice code's order (a step reaches only the samples up to its own).
template <class L, int Q>
HALX_LANE_KERNEL void TriangleRampLanes(OscillatorJob* const* jobs, int count) {
    using F = typename L::F;
    constexpr int W = L::kWidth;
    constexpr int N = W * Q;
    OscillatorRecord* rec[N];
    alignas(32) float au[N], ai[N], lo[N], pr[N], ph[N], fT[kBlockSamples][N];
    const float* fs[N];
    for (int l = 0; l < N; ++l) {
        const OscillatorJob& j = *jobs[l < count ? l : 0];
        const OscillatorRecord& r = *j.r;
        rec[l] = j.r;
        au[l] = r.auxPhase;
        // The increment is part of the saved state because each sample first advances by the
        // increment of the one before, across block borders too.
        ai[l] = r.auxIncrement;
        lo[l] = r.auxLeadPhase;
        pr[l] = r.rampPhase;
        fs[l] = j.f;
    }
    ToLanes(fs, N, &fT[0][0]);
    const float sr = jobs[0]->sr;   // the voices share one rate
    const F vsr = F{} + sr;
    const F k = F{} + rec[0]->sawOffset;
    const float leadSamples = rec[0]->auxLead;
    const F leadRate = F{} + rec[0]->auxLeadRate;
    // Multiplied by a frequency this gives the lead in cycles: lead samples x cycles per sample.
    const F leadPerHertz = F{} + leadSamples / sr;
    const F one = F{} + 1.0f, half = F{} + 0.5f, minusHalf = F{} - 0.5f;
    F aux[Q], auxInc[Q], lead[Q], previous[Q];
    for (int q = 0; q < Q; ++q) {
        aux[q] = LoadLanes<F>(au + W * q);
        auxInc[q] = LoadLanes<F>(ai + W * q);
        lead[q] = LoadLanes<F>(lo + W * q);
        previous[q] = LoadLanes<F>(pr + W * q);
    }
    struct PendingStep {
        float x;
        std::uint32_t write;
    };
    const int n = std::min(count, N);
    alignas(32) float valT[kBlockSamples][N];
    PendingStep pending[N][kBlockSamples];
    int npending[N] = {};
    std::uint32_t write0[N];
    for (int l = 0; l < N; ++l)
        write0[l] = rec[l]->ringT.write;
    auto run = [&](auto led) __attribute__((always_inline)) {
        for (int i = 0; i < kBlockSamples; ++i) {
#pragma GCC unroll 4
            for (int q = 0; q < Q; ++q) {
                const F fi = LoadLanes<F>(&fT[i][W * q]);
                // Uses the previous sample's increment; the new one is stored two lines on.
                // Swapping the two would shift the ramp by a change of pitch.
                aux[q] = aux[q] - auxInc[q];
                aux[q] = SelectLanes<L>(LessLanes<L>(aux[q], minusHalf), aux[q] + 1.0f, aux[q]);
                auxInc[q] = fi / vsr;
                // The ramp is read 2.2 samples ahead of the auxiliary phase. The phase falls, so
                // running ahead means subtracting.
                F ahead = 2.2f * auxInc[q];
                if constexpr (decltype(led)::value) {
                    // At higher rates a further lead is added that moves gradually towards its
                    // target, so a jump in pitch does not make the ramp jump by the full
                    // difference.
                    lead[q] = lead[q] + leadRate * (fi * leadPerHertz - lead[q]);
                    ahead = ahead + lead[q];
                }
                F phase = aux[q] - ahead;
                phase = SelectLanes<L>(LessLanes<L>(phase, minusHalf), phase + 1.0f, phase);
                // The phase normally falls, so a rise of more than half a cycle since the last
                // sample can be taken as a wrap. Comparing with the last sample also covers wraps
                // brought on by a changing lead.
                const F wraps = LessLanes<L>(half, phase - previous[q]);
                const int wrapped = LaneBits<L>(wraps);
                // Where it wraps the sample keeps the phase before the wrap.
                StoreLanes(&valT[i][W * q], SelectLanes<L>(wraps, phase - one, phase) - fi * k);
                if (wrapped != 0) {
                    float* pq = pr + W * q;
                    float* hq = ph + W * q;
                    StoreLanes(pq, previous[q]);
                    StoreLanes(hq, phase);
                    for (int bits = wrapped; bits != 0; bits &= bits - 1) {
                        const int l = __builtin_ctz(static_cast<unsigned>(bits));
                        const int v = W * q + l;
                        // Undoes the wrap so that the distance travelled can be measured directly.
                        // From -0.49 to a wrapped 0.49 the phase went to -0.51, a fall of 0.02,
                        // and x is 0.01 x 3200 = 32. The measured fall is used because the lead
                        // makes it differ from the increment.
                        const float before = hq[l] - 1.0f;
                        const float fall = pq[l] - before;
                        if (v < count)
                            pending[v][npending[v]++] = {fall > 0.0f ? (-0.5f - before) * (64.0f / fall) : 0.0f,
                                                         (write0[v] + static_cast<std::uint32_t>(i) + 1u) & 63u};
                    }
                }
                // Keeps the wrapped phase, so the next comparison starts within the new cycle.
                previous[q] = phase;
            }
        }
    };
    if (leadSamples != 0.0f)   // from 88.2 kHz on
        run(std::true_type{});
    else
        run(std::false_type{});
    for (int q = 0; q < Q; ++q) {
        StoreLanes(au + W * q, aux[q]);
        StoreLanes(ai + W * q, auxInc[q]);
        StoreLanes(lo + W * q, lead[q]);
        StoreLanes(pr + W * q, previous[q]);
    }
    bool whole = true;
    float* blocks[N] = {};
    for (int l = 0; l < n; ++l) {
        whole = whole && (write0[l] & 31u) == 0u;
        blocks[l] = rec[l]->ringT.samples + write0[l];
    }
    if (whole)
        FromLanes(&valT[0][0], N, blocks, n);
    for (int l = 0; l < n; ++l) {
        OscillatorRecord& r = *rec[l];
        OscillatorRing& ring = r.ringT;
        if (!whole)
            for (int i = 0; i < kBlockSamples; ++i)
                ring.samples[(write0[l] + static_cast<std::uint32_t>(i)) & 63u] = valT[i][l];
        for (int e = 0; e < npending[l]; ++e) {
            ring.write = pending[l][e].write;
            // The same division of work as in InsertSawStepLanes: from 64 on the scalar routine,
            // below that the tabled step with amplitude 1.
            const float x = pending[l][e].x;
            if (x >= 64.0f)
                InsertSawStep(ring, x);
            else
                InsertStepLanes<L>(ring, x, 1.0f);
        }
        ring.write = (write0[l] + 32u) & 63u;
        r.auxPhase = au[l];
        r.auxIncrement = ai[l];
        r.auxLeadPhase = lo[l];
        r.rampPhase = pr[l];
    }
}

template <int Q>
void TriangleRampLanesSse2(OscillatorJob* const* jobs, int count) {
    TriangleRampLanes<LanesSse2, Q>(jobs, count);
}

template <int Q>
__attribute__((target("avx"))) void TriangleRampLanesAvx(OscillatorJob* const* jobs, int count) {
    TriangleRampLanes<LanesAvx, Q>(jobs, count);
}

__attribute__((target("avx"))) void TriangleRampLanesAvxQuad(OscillatorJob* const* jobs, int count) {
    TriangleRampLanes<LanesAvxQuad, 1>(jobs, count);
}

template <int Q>
void BandLimitedPulseLanesSse2(OscillatorJob* const* jobs, int count) {
    BandLimitedPulseLanes<LanesSse2, Q>(jobs, count);
}

template <int Q>
__attribute__((target("avx"))) void BandLimitedPulseLanesAvx(OscillatorJob* const* jobs, int count) {
    BandLimitedPulseLanes<LanesAvx, Q>(jobs, count);
}

__attribute__((target("avx"))) void BandLimitedPulseLanesAvxQuad(OscillatorJob* const* jobs, int count) {
    BandLimitedPulseLanes<LanesAvxQuad, 1>(jobs, count);
}

void NaiveSawLanesSse2(OscillatorJob* const* jobs, int count) { NaiveSawLanes<LanesSse2>(jobs, count); }

__attribute__((target("avx"))) void NaiveSawLanesAvx(OscillatorJob* const* jobs, int count) {
    NaiveSawLanes<LanesAvx>(jobs, count);
}

__attribute__((target("avx"))) void NaiveSawLanesAvxQuad(OscillatorJob* const* jobs, int count) {
    NaiveSawLanes<LanesAvxQuad>(jobs, count);
}

// The per-sample path's sync stream (SyncStream) of kWidth voices into their output 4;
// lanes past `count` repeat the first voice and are dropped.
template <class L>
HALX_LANE_KERNEL void SyncStreamLanes(OscillatorJob* const* jobs, int count) {
    using F = typename L::F;
    constexpr int N = L::kWidth;
    alignas(32) float fT[kBlockSamples][N], outT[kBlockSamples][N];
    alignas(32) float ph[N], lo[N];
    const float* fs[N];
    float* outs[N];
    for (int l = 0; l < N; ++l) {
        const OscillatorJob& j = *jobs[l < count ? l : 0];
        // As in the combined saw kernel, this runs before the phase and lag are read from the
        // record.
        StartSyncLag(*j.r, j.f[0] / j.sr);
        ph[l] = j.r->syncPhase;
        lo[l] = j.r->syncLagPhase;
        fs[l] = j.f;
        outs[l] = j.out[4];
    }
    ToLanes(fs, N, &fT[0][0]);
    const F vsr = F{} + jobs[0]->sr;
    const float lagSamples = jobs[0]->r->syncLag;   // the voices share one rate
    const F lag = F{} + lagSamples, rate = F{} + jobs[0]->r->syncLagRate;
    const F half = F{} - 0.5f;
    F phase = LoadLanes<F>(ph), o = LoadLanes<F>(lo);
    auto run = [&](auto lagged) __attribute__((always_inline)) {
        for (int i = 0; i < kBlockSamples; ++i) {
            const F inc = LoadLanes<F>(fT[i]) / vsr;
            if constexpr (decltype(lagged)::value) {   // LaggedSyncStep lane by lane
                // The phase receives the increment less the change of the lag offset, the same two
                // lines as in BandLimitedSawLanes, so a stream made here or there follows the same
                // path.
                const F before = o;
                o = o + rate * (lag * inc - o);
                phase = phase - (inc - (o - before));
            } else {
                phase = phase - inc;
            }
            const int wrapped = LaneBits<L>(LessLanes<L>(phase, half));
            // The row is zeroed first and single lanes are then overwritten, so a sample without a
            // sync is exactly 0.
            StoreLanes(outT[i], F{});
            if (wrapped != 0) {
                StoreLanes(ph, phase);
                for (int bits = wrapped; bits != 0; bits &= bits - 1) {
                    const int l = __builtin_ctz(static_cast<unsigned>(bits));
                    const float before = ph[l];
                    ph[l] += 1.0f;
                    // Leaves after the phase has wrapped but before jobs[l] is used, because the
                    // job list has no entry past count.
                    if (l >= count)
                        continue;
                    outT[i][l] = SyncOffset((-0.5f - before) * jobs[l]->r->period64);
                }
                phase = LoadLanes<F>(ph);
            }
        }
    };
    if (lagSamples != 0.0f)
        run(std::true_type{});
    else
        run(std::false_type{});
    StoreLanes(ph, phase);
    StoreLanes(lo, o);
    const int n = std::min(count, N);
    for (int l = 0; l < n; ++l) {
        jobs[l]->r->syncPhase = ph[l];
        jobs[l]->r->syncLagPhase = lo[l];
    }
    // Writes the finished streams to output 4 of the real voices; the pointers held for padding
    // lanes are not used.
    FromLanes(&outT[0][0], N, outs, n);
}

void SyncStreamLanesSse2(OscillatorJob* const* jobs, int count) { SyncStreamLanes<LanesSse2>(jobs, count); }

__attribute__((target("avx"))) void SyncStreamLanesAvx(OscillatorJob* const* jobs, int count) {
    SyncStreamLanes<LanesAvx>(jobs, count);
}

__attribute__((target("avx"))) void SyncStreamLanesAvxQuad(OscillatorJob* const* jobs, int count) {
    SyncStreamLanes<LanesAvxQuad>(jobs, count);
}

// |x| lane by lane.
template <class L>
HALX_LANE_KERNEL typename L::F AbsLanes(const typename L::F& x) {
    using F = typename L::F;
    using I = typename L::I;
    // Clearing the sign bit leaves every other bit alone, so -0 becomes +0 and a NaN stays a NaN.
    return reinterpret_cast<F>(reinterpret_cast<I>(x) & (I{} + 0x7FFFFFFF));
}

// SoftSaturate5 lane by lane (the same operations in the same order).
template <class L>
HALX_LANE_KERNEL typename L::F SoftSaturate5Lanes(const typename L::F& x) {
    using F = typename L::F;
    const F y = 2.0f * AbsLanes<L>(x);
    const F y2 = y * y;
    const F y3 = y2 * y;
    const F y4 = y3 * y;
    const F y5 = y4 * y;
    // The first six terms of the series of exp(y), with y = 2|x|. They are added from the left as
    // written, and regrouping them would change the rounding.
    const F e = 1.0f + y + y2 / 2.0f + y3 / 6.0f + y4 / 24.0f + y5 / 120.0f;
    // With e close to exp(2|x|) this is close to tanh(|x|). For x = 0.5 the series gives 2.7167
    // and r is about 0.4619, where tanh(0.5) is 0.4621. The sign of x is put back at the end.
    const F r = 1.0f - 2.0f / (1.0f + e);
    return SelectLanes<L>(LessLanes<L>(x, F{}), -r, r);
}

// The triangle's output stage (Finish's integrator of ring C, or B on the per-sample path,
// and its blended saw of ring T) of kWidth x Q voices into outs; lanes past `count` repeat the
// first voice and are dropped.
template <class L, int Q>
HALX_LANE_KERNEL void TriangleStageLanes(OscillatorJob* const* jobs, float* const* outs, int count) {
    using F = typename L::F;
    constexpr int W = L::kWidth;
    constexpr int N = W * Q;
    alignas(32) float fT[kBlockSamples][N], xT[kBlockSamples][N], sT[kBlockSamples][N];
    alignas(32) float integ[N], lps[N], a0[N], a0c[N], steps[N];
    alignas(32) float inputs[N][kBlockSamples], saws[N][kBlockSamples];
    const float* fs[N];
    const float* xs[N];
    const float* ss[N];
    // A ring's read half, where it lies when in one piece (the usual case).
    const auto half = [](const OscillatorRing& ring, float* copy) -> const float* {
        if ((ring.read & 31u) == 0u)
            return ring.samples + ring.read;
        for (int i = 0; i < kBlockSamples; ++i)
            copy[i] = ring.samples[(ring.read + static_cast<std::uint32_t>(i)) & 63u];
        return copy;
    };
    for (int l = 0; l < N; ++l) {
        const OscillatorJob& j = *jobs[l < count ? l : 0];
        const OscillatorRecord& r = *j.r;
        // Asks for the integrand of ring C or ring B, written to this lane's own buffer. The flag
        // is true just for a voice that integrates ring B on the per-sample path with sync off.
        TriangleIntegrand(r, j.triangleFromC ? r.ringC : r.ringB, !j.triangleFromC && j.perSample && !j.syncOn,
                          inputs[l]);
        xs[l] = inputs[l];
        // The buffer is passed in case the ring's read half wraps. Otherwise the pointer leads
        // straight into the ring, which ToLanes then reads.
        ss[l] = half(r.ringT, saws[l]);
        fs[l] = j.f;
        integ[l] = r.triangleIntegrator;
        lps[l] = r.triangleLowpass;
        a0[l] = r.a0;
        a0c[l] = r.a0Complement;
        steps[l] = r.triangleStep;
    }
    ToLanes(fs, N, &fT[0][0]);
    ToLanes(xs, N, &xT[0][0]);
    ToLanes(ss, N, &sT[0][0]);
    F it[Q], lp[Q], ka[Q], kc[Q], ks[Q];
    for (int q = 0; q < Q; ++q) {
        it[q] = LoadLanes<F>(integ + W * q);
        lp[q] = LoadLanes<F>(lps + W * q);
        ka[q] = LoadLanes<F>(a0 + W * q);
        kc[q] = LoadLanes<F>(a0c + W * q);
        ks[q] = LoadLanes<F>(steps + W * q);
    }
    for (int i = 0; i < kBlockSamples; ++i) {
#pragma GCC unroll 8
        for (int q = 0; q < Q; ++q) {
            const F fi = LoadLanes<F>(&fT[i][W * q]);
            const F x = LoadLanes<F>(&xT[i][W * q]);
            const F saw = LoadLanes<F>(&sT[i][W * q]);
            // Scaling by the frequency evens out the height: a low pulse lasts longer and would
            // otherwise integrate to a taller triangle.
            it[q] = it[q] + x * fi * ks[q];
            // The low-pass follows the slow drift of the integrator, and subtracting it below
            // takes out a constant offset while the triangle stays.
            lp[q] = ka[q] * lp[q] + kc[q] * it[q];
            // Centres the fade on 5000 Hz. There the saw's share is 0.5; at 4990 Hz, where d is
            // -1, it is about 0.88, and at 5010 Hz about 0.12.
            const F d = (fi - 5000.0f) * 0.1f;
            // Beyond 64 either side the curve's series exceeds 2^26: SoftSaturate5 rounds to
            // exactly -1 or 1 there, and the share to exactly 1 or 0.
            const F far = LessLanes<L>(F{} + 64.0f, AbsLanes<L>(d));
            // The shortcut needs every lane in the vector to be more than 640 Hz away from 5000. A
            // single voice nearer than that sends the whole vector through the full curve, which
            // gives the far lanes the same 1 or 0.
            const F share = LaneBits<L>(far) == (1 << W) - 1
                                ? SelectLanes<L>(LessLanes<L>(d, F{}), F{} + 1.0f, F{})
                                : 0.5f - 0.5f * SoftSaturate5Lanes<L>(d);
            // Reuses the input rows for the output, which works because this row's x has already
            // been loaded.
            StoreLanes(&xT[i][W * q], share * saw * 0.03f + (it[q] - lp[q]) * 0.05f);
        }
    }
    for (int q = 0; q < Q; ++q) {
        StoreLanes(integ + W * q, it[q]);
        StoreLanes(lps + W * q, lp[q]);
    }
    const int n = std::min(count, N);
    for (int l = 0; l < n; ++l) {
        const OscillatorJob& j = *jobs[l];
        OscillatorRecord& r = *j.r;
        r.triangleIntegrator = integ[l];
        r.triangleLowpass = lps[l];
        // Called once per real voice and after the whole block has been integrated. Padding lanes
        // share voice 0's record and must not end it a second time.
        EndTriangleIntegrand(r, j.triangleFromC ? r.ringC : r.ringB);
    }
    FromLanes(&xT[0][0], N, outs, n);
}

template <int Q>
void TriangleStageLanesSse2(OscillatorJob* const* jobs, float* const* outs, int count) {
    TriangleStageLanes<LanesSse2, Q>(jobs, outs, count);
}

template <int Q>
__attribute__((target("avx"))) void TriangleStageLanesAvx(OscillatorJob* const* jobs, float* const* outs, int count) {
    TriangleStageLanes<LanesAvx, Q>(jobs, outs, count);
}

__attribute__((target("avx"))) void TriangleStageLanesAvxQuad(OscillatorJob* const* jobs, float* const* outs,
                                                             int count) {
    TriangleStageLanes<LanesAvxQuad, 1>(jobs, outs, count);
}

// SoftSaturate lane by lane in double precision (the same operations in the same order).
template <class D>
HALX_LANE_KERNEL D SoftSaturateDoubles(const D& x) {
    typedef std::int64_t M __attribute__((vector_size(sizeof(D))));
    // Clears the sign bit of each double and doubles the magnitude, the 64-bit form of what
    // SoftSaturate5Lanes does.
    const D y = 2.0 * reinterpret_cast<D>(reinterpret_cast<M>(x) & (M{} + 0x7FFFFFFFFFFFFFFFll));
    const D y2 = y * y;
    const D y3 = y2 * y;
    const D y4 = y3 * y;
    const D y5 = y4 * y;
    const D y6 = y5 * y;
    const D e = 1.0 + y + y2 / 2.0 + y3 / 6.0 + y4 / 24.0 + y5 / 120.0 + y6 / 720.0;
    // The same curve as SoftSaturate5Lanes with one more term in the series. For x = 0.5, e is
    // about 2.71806 and the result about 0.46209.
    const D r = 1.0 - 2.0 / (e + 1.0);
    const M negative = x < D{};
    return reinterpret_cast<D>((negative & reinterpret_cast<M>(-r)) | (~negative & reinterpret_cast<M>(r)));
}

// RecursiveSine of up to four voices (L: LanesSse2 or LanesAvxQuad, four floats a vector).
template <class L>
HALX_LANE_KERNEL void RecursiveSineLanes(OscillatorJob* const* jobs, int count) {
    using F = typename L::F;
    using D = typename L::D;
    // How many vectors of doubles it takes to hold four floats: either one of four doubles or two
    // of two.
    constexpr int kD = L::kQuadDoubles;
    alignas(16) float ws[4], cs[4], y1s[4], y2s[4], ks[4], ramps[4], incs[4], phases[4];
    alignas(16) float outT[kBlockSamples][4];
    const int n = std::min(count, 4);
    for (int l = 0; l < 4; ++l) {
        if (l < n) {
            OscillatorJob& j = *jobs[l];
            OscillatorRecord& r = *j.r;
            // Sets up the block's coefficients and starting values and takes the record by name,
            // so it comes before the ramp and phase are read from that record.
            const SineStart start = StartRecursiveSine(r, Block{j.sr, j.F, j.f, j.sync});
            ws[l] = start.w;
            cs[l] = start.c;
            y1s[l] = start.y1;
            y2s[l] = start.y2;
            ks[l] = 0.03f * start.k;
            ramps[l] = r.sineRamp;
            incs[l] = r.sineRampIncrement;
            phases[l] = r.sinePhase;
        } else {   // a copy of the first voice, dropped
            // Copies the prepared numbers instead of calling StartRecursiveSine again, so voice 0
            // is started once per block. Lane 0 has to be a real voice for this.
            ws[l] = ws[0], cs[l] = cs[0], y1s[l] = y1s[0], y2s[l] = y2s[0], ks[l] = ks[0];
            ramps[l] = ramps[0], incs[l] = incs[0], phases[l] = phases[0];
        }
    }
    const F w = LoadLanes<F>(ws), c = LoadLanes<F>(cs), k = LoadLanes<F>(ks), inc = LoadLanes<F>(incs);
    F y1 = LoadLanes<F>(y1s), y2 = LoadLanes<F>(y2s), ramp = LoadLanes<F>(ramps), phase = LoadLanes<F>(phases);
    const F half = F{} - 0.5f;
    for (int i = 0; i < kBlockSamples; ++i) {
        ramp = ramp - inc;
        // The ramp falls and wraps from below -0.5 by adding 1, like the saw phases, but without a
        // step being queued.
        ramp = SelectLanes<L>(LessLanes<L>(ramp, half), ramp + 1.0f, ramp);
        // The next sample follows from the two before it, and with c = 2cos(w) this recurrence
        // draws a sinusoid of angle w per sample without calling sin. The two shifts below must
        // stay in this order, or y2 would receive the new sample.
        const F y = c * y1 - y2;
        y2 = y1;
        y1 = y;
        // The sine at half height plus a little of the ramp, widened to double before the
        // saturation curve and narrowed again afterwards.
        const F x = 0.5f * y + k * ramp;
        D d[kD];
        L::QuadToDoubles(x, d);
        for (int h = 0; h < kD; ++h)
            d[h] = SoftSaturateDoubles(d[h]);
        StoreLanes(outT[i], L::DoublesToQuad(d));
        // The phase does not enter the output; it is added up so that the record knows the angle
        // reached. It is not wrapped here.
        phase = phase + w;
    }
    static_assert(kD == 1 || kD == 2, "four floats in one or two vectors of doubles");
    StoreLanes(ramps, ramp);
    StoreLanes(phases, phase);
    StoreLanes(y1s, y1);
    StoreLanes(y2s, y2);
    float* buffers[4];
    for (int l = 0; l < n; ++l) {
        OscillatorRecord& r = *jobs[l]->r;
        r.sineRamp = ramps[l];
        r.sinePhase = phases[l];
        r.sineY1 = y1s[l];
        r.sineY2 = y2s[l];
        // The samples go to the record's own sine buffer, not to one of the job's outputs.
        buffers[l] = r.sineBuffer;
    }
    FromLanes(&outT[0][0], 4, buffers, n);
}

void RecursiveSineLanesSse2(OscillatorJob* const* jobs, int count) { RecursiveSineLanes<LanesSse2>(jobs, count); }

__attribute__((target("avx"))) void RecursiveSineLanesAvxQuad(OscillatorJob* const* jobs, int count) {
    RecursiveSineLanes<LanesAvxQuad>(jobs, count);
}

// gather::SumAcross<3> with the arithmetic of eight voices side by side: each lane adds its
// voice's products in the voice's own order (no contraction), so every sum has the same bits.
// A connection whose source is not a control output (or none) gives its lane a 0, whose
// product with a factor (always finite) is +0 or -0: that leaves a sum started at +0 as it
// is, since such a sum is never -0. Input i's sum of voice v goes to sums[i * kNumOscillatorBatch + v]
// (whole groups of eight are written: voices is at most kNumOscillatorBatch). lastOther[v]: the last of input 0's connections whose
// source is an output other than a control output (-1: none).
HALX_LANE_KERNEL void SumAcrossLanes(const ConnectionRecord* records, const float* factors,
                                     ModuleOutput* const* const* sources, const bool* skip, int voices,
                                     const InputLayout& layout, float* sums, std::uint32_t* mixed,
                                     std::int8_t* lastOther) {
    using V = float __attribute__((vector_size(32)));
    // A list of null sources that stands in for skipped voices and for lanes past the last voice,
    // so the inner loop needs no test for them.
    static ModuleOutput* const kNone[kMaxConnections] = {};
    for (int g = 0; g < voices; g += 8) {
        ModuleOutput* const* src[8];
        std::uint64_t skipped = 0;   // the group's eight skip flags (a whole group present: zero)
        // Reads eight flags at once, and only where eight exist. For a shorter group `skipped`
        // keeps its 0, which is why the group size is tested again below.
        if (g + 8 <= voices)
            std::memcpy(&skipped, skip + g, sizeof skipped);
        if (g + 8 <= voices && skipped == 0u) {
            std::memcpy(src, sources + g, sizeof src);
        } else {
            for (int l = 0; l < 8; ++l) {
                const int v = g + l;
                src[l] = v < voices && !skip[v] ? sources[v] : kNone;
            }
        }
        std::uint32_t notControl[3], tiny[3];
        V sum[3];
        std::int8_t pitchOther[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        const __m128i magnitude = _mm_set1_epi32(0x7FFFFFFF), one = _mm_set1_epi32(1);
        const __m128i sign = _mm_set1_epi32(static_cast<int>(0x80000000u));
        // SSE2 compares integers as signed only. Flipping the top bit on both sides makes that
        // order the unsigned values. A zero becomes 0xFFFFFFFF when 1 is taken off, so it lies
        // above the limit and is not counted as tiny.
        const __m128i limit = _mm_set1_epi32(static_cast<int>((gather::kTinyBits - 1u) ^ 0x80000000u));
        for (int i = 0; i < 3; ++i) {
            const int first = layout.first[i], end = first + layout.n[i];
            V acc = {};
            __m128i small = _mm_setzero_si128();
            std::uint32_t other = 0;
            for (int k = first; k < end; ++k) {
                alignas(32) float x[8];
                for (int l = 0; l < 8; ++l) {
                    const ModuleOutput* s = src[l][k];
                    if (s == nullptr) {
                        x[l] = 0.0f;
                        // A missing source sets the lane's bit just as a source of another kind
                        // does, so `mixed` reports both.
                        other |= 1u << l;
                    } else if (s->Kind() != kOutputControl) {
                        x[l] = 0.0f;
                        other |= 1u << l;
                        // Connections are visited in rising order, so a later one overwrites an
                        // earlier one and the last remains. The index counts from the input's
                        // first connection.
                        if (i == 0)
                            pitchOther[l] = static_cast<std::int8_t>(k - first);
                    } else {
                        x[l] = s->value;
                    }
                }
                // 0 < |x| < 1e-30 on the magnitude's bits (NaNs lie above), as the gather tells
                // it: |x| - 1 below the limit - 1, compared unsigned.
                const __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(x));
                const __m128i hi = _mm_load_si128(reinterpret_cast<const __m128i*>(x + 4));
                const __m128i tlo = _mm_xor_si128(_mm_sub_epi32(_mm_and_si128(lo, magnitude), one), sign);
                const __m128i thi = _mm_xor_si128(_mm_sub_epi32(_mm_and_si128(hi, magnitude), one), sign);
                // Collects over all connections of the input: one tiny value is enough to mark the
                // lane. Packing turns two sets of four masks into eight 16-bit ones in lane order.
                small = _mm_or_si128(small, _mm_packs_epi32(_mm_cmplt_epi32(tlo, limit), _mm_cmplt_epi32(thi, limit)));
                V xv;
                std::memcpy(&xv, x, sizeof xv);
                // The factor belongs to the connection and is shared by the eight voices; only the
                // source values differ from lane to lane.
                acc += factors[k] * xv;
            }
            sum[i] = acc;
            // Packs the eight masks down to bytes and takes one bit from each. The upper eight
            // bits are a repeat of the lower and are cut off.
            tiny[i] = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(small, small))) & 0xFFu;
            notControl[i] = other;
        }
        const int lanes = std::min(8, voices - g);
        for (int i = 0; i < 3; ++i) {
            std::memcpy(sums + i * kNumOscillatorBatch + g, &sum[i], sizeof sum[i]);
            // Values below 1e-30 where every source is a control output: that voice's sum again, flushed.
            for (std::uint32_t flush = tiny[i] & ~notControl[i] & ((1u << lanes) - 1u); flush != 0u; flush &= flush - 1u) {
                // The sum for this voice is replaced by the scalar FlushedInputSum. Lanes past the
                // last voice were masked off, since records of voices that do not exist cannot be
                // read.
                const int v = g + __builtin_ctz(flush);
                if (!skip[v])
                    sums[i * kNumOscillatorBatch + v] =
                        FlushedInputSum(records + layout.first[i], sources[v] + layout.first[i], layout.n[i]);
            }
        }
        // Eight entries are written even for a shorter last group, so the caller's array must have
        // room up to the next multiple of eight. The same goes for `mixed` below.
        std::memcpy(lastOther + g, pitchOther, sizeof pitchOther);
        // mixed bit i of lane l: bit l of notControl[i].
        for (int h = 0; h < 8; h += 4) {
            // Picks out four lanes at a time: bits 1, 2, 4, 8 for the first half and 16, 32, 64,
            // 128 for the second. If lane 0 is marked for inputs 0 and 2, its word becomes 1 + 4 =
            // 5.
            const __m128i laneBit = _mm_setr_epi32(1 << h, 2 << h, 4 << h, 8 << h);
            __m128i m = _mm_setzero_si128();
            for (int i = 0; i < 3; ++i) {
                const __m128i none = _mm_cmpeq_epi32(
                    _mm_and_si128(_mm_set1_epi32(static_cast<int>(notControl[i])), laneBit), _mm_setzero_si128());
                // Sets the input's bit in those lanes whose test did not come out as zero.
                m = _mm_or_si128(m, _mm_andnot_si128(none, _mm_set1_epi32(1 << i)));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed + g + h), m);
        }
    }
}


// Out of line, so the set-up of fewer voices (which never calls it) keeps its registers.
__attribute__((noinline)) void SumAcrossLanesSse2(const ConnectionRecord* records, const float* factors,
                                                  ModuleOutput* const* const* sources, const bool* skip, int voices,
                                                  const InputLayout& layout, float* sums, std::uint32_t* mixed,
                                                  std::int8_t* lastOther) {
    SumAcrossLanes(records, factors, sources, skip, voices, layout, sums, mixed, lastOther);
}

__attribute__((noinline, target("avx"))) void SumAcrossLanesAvx(const ConnectionRecord* records, const float* factors,
                                                                ModuleOutput* const* const* sources, const bool* skip,
                                                                int voices, const InputLayout& layout, float* sums,
                                                                std::uint32_t* mixed, std::int8_t* lastOther) {
    SumAcrossLanes(records, factors, sources, skip, voices, layout, sums, mixed, lastOther);
}

} // namespace

// Each family's groups, from the largest down. The per-sample saws and pulses, the block-pitch
// pulses and the triangle ramps and stages take 16, 8 or 4 voices; the naive saws, sync streams
// and post filters eight (AVX) or four; the sines four.
constexpr LaneGroup<SawKernel> kSawsSse2[] = {
    {8, 16, {BandLimitedSawLanesSse2<4, false>, BandLimitedSawLanesSse2<4, true>}},
    {4, 8, {BandLimitedSawLanesSse2<2, false>, BandLimitedSawLanesSse2<2, true>}},
    {0, 4, {BandLimitedSawLanesSse2<1, false>, BandLimitedSawLanesSse2<1, true>}},
};
// A row's second number is the number of voices its kernel handles, lanes times vectors: 8 x 2, 8
// x 1 and 4 x 1 here. It must be changed together with the template argument. The pair of saw
// kernels stands without sync first, then with sync.
constexpr LaneGroup<SawKernel> kSawsAvx[] = {
    {8, 16, {BandLimitedSawLanesAvx<2, false>, BandLimitedSawLanesAvx<2, true>}},
    {4, 8, {BandLimitedSawLanesAvx<1, false>, BandLimitedSawLanesAvx<1, true>}},
    {0, 4, {BandLimitedSawLanesAvxQuad<false>, BandLimitedSawLanesAvxQuad<true>}},
};
// The same sizes as in the AVX table come from more vectors here: 4 x 4, 4 x 2 and 4 x 1.
constexpr LaneGroup<JobsKernel> kPulsesSse2[] = {
    {8, 16, BandLimitedPulseLanesSse2<4>},
    {4, 8, BandLimitedPulseLanesSse2<2>},
    {0, 4, BandLimitedPulseLanesSse2<1>},
};
constexpr LaneGroup<JobsKernel> kPulsesAvx[] = {
    {8, 16, BandLimitedPulseLanesAvx<2>},
    {4, 8, BandLimitedPulseLanesAvx<1>},
    {0, 4, BandLimitedPulseLanesAvxQuad},
};
constexpr LaneGroup<JobsKernel> kCounterPulsesSse2[] = {
    {8, 16, CounterPulseLanesSse2<4>},
    {4, 8, CounterPulseLanesSse2<2>},
    {0, 4, CounterPulseLanesSse2<1>},
};
constexpr LaneGroup<JobsKernel> kCounterPulsesAvx[] = {
    {8, 16, CounterPulseLanesAvx<2>},
    {4, 8, CounterPulseLanesAvx<1>},
    {0, 4, CounterPulseLanesAvxQuad},
};
constexpr LaneGroup<JobsKernel> kRampsSse2[] = {
    {8, 16, TriangleRampLanesSse2<4>},
    {4, 8, TriangleRampLanesSse2<2>},
    {0, 4, TriangleRampLanesSse2<1>},
};
constexpr LaneGroup<JobsKernel> kRampsAvx[] = {
    {8, 16, TriangleRampLanesAvx<2>},
    {4, 8, TriangleRampLanesAvx<1>},
    {0, 4, TriangleRampLanesAvxQuad},
};
constexpr LaneGroup<StageKernel> kTrianglesSse2[] = {
    {8, 16, TriangleStageLanesSse2<4>},
    {4, 8, TriangleStageLanesSse2<2>},
    {0, 4, TriangleStageLanesSse2<1>},
};
constexpr LaneGroup<StageKernel> kTrianglesAvx[] = {
    {8, 16, TriangleStageLanesAvx<2>},
    {4, 8, TriangleStageLanesAvx<1>},
    {0, 4, TriangleStageLanesAvxQuad},
};
constexpr LaneGroup<JobsKernel> kNaiveSawsSse2[] = {{0, 4, NaiveSawLanesSse2}};
// With fewer than five voices the quad version avoids carrying at least half of the eight lanes as
// padding.
constexpr LaneGroup<JobsKernel> kNaiveSawsAvx[] = {{4, 8, NaiveSawLanesAvx}, {0, 4, NaiveSawLanesAvxQuad}};
constexpr LaneGroup<JobsKernel> kSinesSse2[] = {{0, 4, RecursiveSineLanesSse2}};
// Stays at four voices with AVX as well, because the saturation runs in doubles and four of them
// already fill a 32-byte vector.
constexpr LaneGroup<JobsKernel> kSinesAvx[] = {{0, 4, RecursiveSineLanesAvxQuad}};
constexpr LaneGroup<JobsKernel> kSyncStreamsSse2[] = {{0, 4, SyncStreamLanesSse2}};
constexpr LaneGroup<JobsKernel> kSyncStreamsAvx[] = {{4, 8, SyncStreamLanesAvx}, {0, 4, SyncStreamLanesAvxQuad}};
constexpr LaneGroup<JobsKernel> kPostFiltersSse2[] = {{0, 4, PostFilterLanesSse2}};
constexpr LaneGroup<JobsKernel> kPostFiltersAvx[] = {{4, 8, PostFilterLanesAvx}, {0, 4, PostFilterLanesAvxQuad}};

// Both kernel sets fill the same members, so a caller works with either without knowing which
// instructions are behind it.
constexpr OscillatorKernels kKernelsSse2 = {
    .bandLimitedSaws = kSawsSse2,
    .bandLimitedPulses = kPulsesSse2,
    .naiveSaws = kNaiveSawsSse2,
    .recursiveSines = kSinesSse2,
    .syncStreams = kSyncStreamsSse2,
    .counterPulses = kCounterPulsesSse2,
    .triangleRamps = kRampsSse2,
    .triangleStages = kTrianglesSse2,
    .postFilters = kPostFiltersSse2,
    .sumAcross = SumAcrossLanesSse2,
};
constexpr OscillatorKernels kKernelsAvx = {
    .bandLimitedSaws = kSawsAvx,
    .bandLimitedPulses = kPulsesAvx,
    .naiveSaws = kNaiveSawsAvx,
    .recursiveSines = kSinesAvx,
    .syncStreams = kSyncStreamsAvx,
    .counterPulses = kCounterPulsesAvx,
    .triangleRamps = kRampsAvx,
    .triangleStages = kTrianglesAvx,
    .postFilters = kPostFiltersAvx,
    .sumAcross = SumAcrossLanesAvx,
};

// The argument must be true only where the processor and system support AVX, as the entries of
// that table use its instructions without a further check. The reference is to a constant table
// and stays valid for the life of the program.
const OscillatorKernels& OscillatorKernelsFor(bool avx) { return avx ? kKernelsAvx : kKernelsSse2; }

} // namespace halcyonx::oscillatorlanes
