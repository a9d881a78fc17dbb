#include "filterlanes.h"

#include "engine/src/kernel/dspfunctions.h"

#include <algorithm>

#include <immintrin.h>

// The lane kernels take and return 32-byte vectors but never exist out of line.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace halcyonx::filterlanes {

alignas(32) constexpr float kZeroBlock[kBlockSamples] = {};

// The same ramp four lanes wide: two samples' rows in one AVX register.
struct RampQuads {
    alignas(32) float t[kBlockSamples][4];
    alignas(32) float rest[kBlockSamples][4];
};
constexpr RampQuads MakeRampQuads() {
    RampQuads r{};
    for (int i = 0; i < kBlockSamples; ++i)
        for (int l = 0; l < 4; ++l) {
            r.t[i][l] = kRampTables.t[i];
            r.rest[i][l] = kRampTables.rest[i];
        }
    return r;
}
constexpr RampQuads kRampQuads = MakeRampQuads();

constexpr float kHighPassNew = 0.7692307829856873f;
constexpr float kHighPassOld = 0.23076923191547394f;

// The per-sample single-precision inputs and their conversions are worked out for the
// whole block first (element-wise, so vectorised), leaving the low-pass recursion and the
// coefficient's ramp (a serial sum of its own, side by side with the recursion) in the
// serial loop.
HALX_LANE_KERNEL void RunHighPassBody(const LadderJob& job) {
    FilterRecord& r = *job.r;
    const float* in = job.in;
    float* out = job.out;
    alignas(32) float xs[kBlockSamples + 1];
    alignas(32) double xmD[kBlockSamples], lpAt[kBlockSamples];
    xs[0] = r.xsPrev;
    for (int i = 0; i < kBlockSamples; ++i)
        xs[i + 1] = 0.25f * in[i];
    for (int i = 0; i < kBlockSamples; ++i)
        xmD[i] = static_cast<double>(kHighPassNew * xs[i + 1] + kHighPassOld * xs[i]);
    float c = r.cPrev;
    const float step = job.step;
    double lp = r.lowpass;
    for (int i = 0; i < kBlockSamples; ++i) {
        lp += (xmD[i] - lp) * static_cast<double>(c);
        lpAt[i] = lp;
        c += step;
    }
    for (int i = 0; i < kBlockSamples; ++i)
        out[i] = static_cast<float>(static_cast<double>(xs[i + 1]) - lpAt[i]);
    r.lowpass = lp;
    r.xsPrev = xs[kBlockSamples];
    r.cPrev = job.c;
}

void RunHighPassSse2(const LadderJob& job) { RunHighPassBody(job); }
__attribute__((target("avx"))) void RunHighPassAvx(const LadderJob& job) { RunHighPassBody(job); }

// A high-pass lane group's voices in and out of the lanes: records and inputs
// gathered (lanes past `count` repeat the first voice), then states, records and
// outputs written back.
template <int N>
struct HighPassLanes {
    alignas(64) float cPrev[N], step[N], xsPrev[N];
    alignas(64) double lp[N];
    alignas(64) float inT[kBlockSamples][N], outT[kBlockSamples][N];

    HALX_LANE_KERNEL void Load(LadderJob* const* jobs, int count) {
        const float* ins[N];
        for (int l = 0; l < N; ++l) {
            const LadderJob& j = *jobs[l < count ? l : 0];
            cPrev[l] = j.r->cPrev;
            step[l] = j.step;
            xsPrev[l] = j.r->xsPrev;
            lp[l] = j.r->lowpass;
            ins[l] = j.in;
        }
        ToLanes(ins, N, &inT[0][0]);
    }
    HALX_LANE_KERNEL void Store(LadderJob* const* jobs, int count) {
        float* outs[N] = {};
        for (int l = 0; l < count && l < N; ++l) {
            const LadderJob& j = *jobs[l];
            FilterRecord& r = *j.r;
            r.lowpass = lp[l];
            r.xsPrev = xsPrev[l];
            r.cPrev = j.c;
            outs[l] = j.out;
        }
        FromLanes(&outT[0][0], N, outs, std::min(count, N));
    }
};

// RunHighPass of kWidth x G voices in lanes: the same operations in the same order, the
// single-precision part four voices at a time, the double-precision part in
// kQuadDoubles vectors of each four. Lanes past `count` repeat the first voice and are
// thrown away.
template <class L, int G>
HALX_LANE_KERNEL void RunHighPassLanes(LadderJob* const* jobs, int count) {
    using D = typename L::D;
    constexpr int N = L::kWidth * G;    // voices
    constexpr int K = L::kQuadDoubles;  // double vectors of four voices
    constexpr int H = 4 / K;            // voices of a double vector
    constexpr int C = N / H;            // double vectors
    HighPassLanes<N> s;
    s.Load(jobs, count);
    const __m128 quarter = _mm_set1_ps(0.25f);
    const __m128 kNew = _mm_set1_ps(kHighPassNew);
    const __m128 kOld = _mm_set1_ps(kHighPassOld);
    __m128 cUse[N / 4], vstep[N / 4], prev[N / 4];
    D vlp[C];
    for (int q = 0; q < N / 4; ++q) {
        cUse[q] = _mm_load_ps(s.cPrev + 4 * q);
        vstep[q] = _mm_load_ps(s.step + 4 * q);
        prev[q] = _mm_load_ps(s.xsPrev + 4 * q);
    }
    for (int c = 0; c < C; ++c)
        vlp[c] = LoadLanes<D>(s.lp + H * c);
    for (int i = 0; i < kBlockSamples; ++i) {
#pragma GCC unroll 8
        for (int q = 0; q < N / 4; ++q) {
            const __m128 xs = _mm_mul_ps(quarter, _mm_load_ps(&s.inT[i][4 * q]));
            const __m128 xm = _mm_add_ps(_mm_mul_ps(kNew, xs), _mm_mul_ps(kOld, prev[q]));
            prev[q] = xs;
            D xmD[K], cD[K], xsD[K], y[K];
            L::QuadToDoubles(xm, xmD);
            L::QuadToDoubles(cUse[q], cD);
            L::QuadToDoubles(xs, xsD);
            for (int h = 0; h < K; ++h) {
                D& v = vlp[K * q + h];
                v = v + (xmD[h] - v) * cD[h];
                y[h] = xsD[h] - v;
            }
            _mm_store_ps(&s.outT[i][4 * q], L::DoublesToQuad(y));
            cUse[q] = _mm_add_ps(cUse[q], vstep[q]);
        }
    }
    for (int q = 0; q < N / 4; ++q)
        _mm_store_ps(s.xsPrev + 4 * q, prev[q]);
    for (int c = 0; c < C; ++c)
        StoreLanes(s.lp + H * c, vlp[c]);
    s.Store(jobs, count);
}

template <int G>
void RunHighPassLanesSse2(LadderJob* const* jobs, int count) {
    RunHighPassLanes<LanesSse2, G>(jobs, count);
}

template <int G>
__attribute__((target("avx"))) void RunHighPassLanesAvx(LadderJob* const* jobs, int count) {
    RunHighPassLanes<LanesAvx, G>(jobs, count);
}

// ToLanes of four voices, each sample times its lane's `scale` on the way (scale x sample);
// rows are 16 bytes apart from `block` on.
HALX_LANE_KERNEL void ToQuadScaled(const float* const* voices, __m128 scale, float* block) {
    for (int i = 0; i < kBlockSamples; i += 4) {
        __m128 a = _mm_loadu_ps(voices[0] + i), b = _mm_loadu_ps(voices[1] + i);
        __m128 c = _mm_loadu_ps(voices[2] + i), d = _mm_loadu_ps(voices[3] + i);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        _mm_storeu_ps(block + 4 * i, _mm_mul_ps(scale, a));
        _mm_storeu_ps(block + 4 * (i + 1), _mm_mul_ps(scale, b));
        _mm_storeu_ps(block + 4 * (i + 2), _mm_mul_ps(scale, c));
        _mm_storeu_ps(block + 4 * (i + 3), _mm_mul_ps(scale, d));
    }
}

// The first `count` (at most four) voices of a quad lane block: a full 4 x 4 transpose,
// the lanes past `count` into a scratch block.
HALX_LANE_KERNEL void QuadFromLanes(const float* block, LadderJob* const* jobs, int count) {
    alignas(16) float scratch[kBlockSamples];
    float* outs[4];
    for (int l = 0; l < 4; ++l)
        outs[l] = l < count ? jobs[l]->out : scratch;
    FromLanes(block, 4, outs, 4);
}

// RunHighPassLanes of two to four voices in one register, its single-precision inputs
// (scaled samples and their two-point mix) formed two samples at a time before the serial
// loop; the voices' values straight from jobs and records into the lanes (lanes past
// `count` repeat the first voice).
__attribute__((target("avx"))) void RunHighPassLanesAvxQuad(LadderJob* const* jobs, int count) {
    using D = LanesAvxQuad::D;
    const LadderJob& j0 = *jobs[0];
    const LadderJob& j1 = *jobs[count > 1 ? 1 : 0];
    const LadderJob& j2 = *jobs[count > 2 ? 2 : 0];
    const LadderJob& j3 = *jobs[count > 3 ? 3 : 0];
    const FilterRecord &r0 = *j0.r, &r1 = *j1.r, &r2 = *j2.r, &r3 = *j3.r;
    alignas(32) float outT[kBlockSamples][4];
    // xsT[i + 1] holds sample i's scaled input, xsT[0] the last block's.
    alignas(32) float xsT[kBlockSamples + 2][4], xmT[kBlockSamples][4];
    _mm_store_ps(&xsT[0][0], _mm_setr_ps(r0.xsPrev, r1.xsPrev, r2.xsPrev, r3.xsPrev));
    {
        const float* ins[4] = {j0.in, j1.in, j2.in, j3.in};
        ToQuadScaled(ins, _mm_set1_ps(0.25f), &xsT[1][0]);
    }
    const __m256 kNew = _mm256_set1_ps(kHighPassNew);
    const __m256 kOld = _mm256_set1_ps(kHighPassOld);
    for (int i = 0; i < kBlockSamples; i += 2)
        _mm256_store_ps(&xmT[i][0], _mm256_add_ps(_mm256_mul_ps(kNew, _mm256_loadu_ps(&xsT[i + 1][0])),
                                                  _mm256_mul_ps(kOld, _mm256_load_ps(&xsT[i][0]))));
    __m128 cUse = _mm_setr_ps(r0.cPrev, r1.cPrev, r2.cPrev, r3.cPrev);
    const __m128 step = _mm_setr_ps(j0.step, j1.step, j2.step, j3.step);
    D lp = {r0.lowpass, r1.lowpass, r2.lowpass, r3.lowpass};
    for (int i = 0; i < kBlockSamples; ++i) {
        D xmD, cD, xsD;
        LanesAvxQuad::QuadToDoubles(_mm_load_ps(&xmT[i][0]), &xmD);
        LanesAvxQuad::QuadToDoubles(cUse, &cD);
        LanesAvxQuad::QuadToDoubles(_mm_load_ps(&xsT[i + 1][0]), &xsD);
        lp = lp + (xmD - lp) * cD;
        const D y = xsD - lp;
        _mm_store_ps(&outT[i][0], LanesAvxQuad::DoublesToQuad(&y));
        cUse = _mm_add_ps(cUse, step);
    }
    for (int l = 0; l < count && l < 4; ++l) {
        const LadderJob& j = *jobs[l];
        FilterRecord& r = *j.r;
        r.lowpass = lp[l];
        r.xsPrev = xsT[kBlockSamples][l];
        r.cPrev = j.c;
    }
    QuadFromLanes(&outT[0][0], jobs, count);
}

// One sample of the ladder, for one voice (D double) or for voices side by side (D a
// vector of doubles): two passes through four one-pole stages, each pass fed back from the
// last stage sum a4 + s4 (x holds the last sample's). A stage is worked out as
// (1 - g) s + g in, so that it waits for its input for one product and one sum; the
// second stage of each pass and both sums a4 + s4 are taken one stage further back
// (a2 = (1 - g) s2 + g b1 - g^2 c k/2 x with b1 = (1 - g) s1 + g u, a4 + s4 =
// (2 - g) s4 + g a3), so that a sample's serial chain is six products and six sums long;
// the factors and the states' own terms are formed beside it. Returns the output mix
// 0.5 (c2 (a2 + s2) + c4 (a4 + s4)) in y, given half the mix factors (c2h = c2 / 2, c4h = c4 / 2).
// No vector passes by value: clang checks the width of such arguments against the targets
// of the functions on both sides before inlining.
template <class D>
HALX_LANE_KERNEL void LadderStep(const D& gi, const D& ci, const D& u, const D& hk, const D& c2h, const D& c4h,
                                 D& s1, D& s2, D& s3, D& s4, D& x, D& y) {
    const D om = 1.0 - gi;
    const D w = 2.0 - gi;
    const D gu = gi * u;
    const D gk = gi * (ci * hk);
    const D gk2 = gi * gk;
    const D b1 = om * s1 + gu;
    const D a1 = b1 - gk * x;
    const D a2 = (om * s2 + gi * b1) - gk2 * x;   // om s2 + g a1
    const D a3 = om * s3 + gi * a2;
    const D a4 = om * s4 + gi * a3;
    const D mid = w * s4 + gi * a3;   // a4 + s4
    const D e1 = om * a1 + gu;
    s1 = e1 - gk * mid;
    s2 = (om * a2 + gi * e1) - gk2 * mid;   // om a2 + g s1
    s3 = om * a3 + gi * s2;
    s4 = om * a4 + gi * s3;
    x = w * a4 + gi * s3;             // a4 + s4
    y = (a2 + s2) * c2h + x * c4h;
}

// The scalar ladder of one voice. The per-sample single-precision values are element-wise
// and worked out for the whole block outside the serial loop.
HALX_LANE_KERNEL void RunLadderBody(const LadderJob& job) {
    FilterRecord& r = *job.r;
    const float* in = job.in;
    float* out = job.out;
    const float g = job.g, p = job.p;
    const double c2h = 0.5 * job.c2, c4h = 0.5 * job.c4;
    const double hk = 0.5 * static_cast<double>(job.k);
    const float gain = job.gain;
    const float gPrev = r.gPrev, pPrev = r.compensationPrev;
    alignas(32) float gf[kBlockSamples], cf[kBlockSamples], uf[kBlockSamples];
    for (int i = 0; i < kBlockSamples; ++i) {
        gf[i] = kRampRest[i] * gPrev + kRamp[i] * g;
        cf[i] = kRampRest[i] * pPrev + kRamp[i] * p;
        uf[i] = gain * in[i];
    }
    // Without an audio-rate input m is +0, and adding it changes no value here (the
    // ramp of two positive coefficients is never -0).
    if (job.modulated)
        for (int i = 0; i < kBlockSamples; ++i)
            gf[i] = gf[i] + job.m[i];
    double s1 = r.s1, s2 = r.s2, s3 = r.s3, s4 = r.s4, x = r.feedbackSum;
    for (int i = 0; i < kBlockSamples; ++i) {
        double y;
        LadderStep<double>(gf[i], cf[i], uf[i], hk, c2h, c4h, s1, s2, s3, s4, x, y);
        out[i] = static_cast<float>(y);
    }
    r.s1 = s1;
    r.s2 = s2;
    r.s3 = s3;
    r.s4 = s4;
    r.feedbackSum = x;
    r.gPrev = g;
    r.compensationPrev = p;
}

void RunLadderSse2(const LadderJob& job) { RunLadderBody(job); }
__attribute__((target("avx"))) void RunLadderAvx(const LadderJob& job) { RunLadderBody(job); }

// A ladder lane group's voices in and out of the lanes (lanes past `count` repeat
// the first voice); st holds s1..s4 and the feedback sum; hk, c2h and c4h are half the
// resonance and mix factors.
template <int N>
struct LadderLanes {
    alignas(64) float gPrev[N], g[N], pPrev[N], p[N], gain[N];
    alignas(64) double hk[N], c2h[N], c4h[N], st[5][N];
    alignas(64) float inT[kBlockSamples][N], mT[kBlockSamples][N], outT[kBlockSamples][N];

    HALX_LANE_KERNEL void Load(LadderJob* const* jobs, int count, bool modulated) {
        const float* ins[N];
        const float* ms[N];
        for (int l = 0; l < N; ++l) {
            const LadderJob& j = *jobs[l < count ? l : 0];
            const FilterRecord& r = *j.r;
            gPrev[l] = r.gPrev;
            g[l] = j.g;
            pPrev[l] = r.compensationPrev;
            p[l] = j.p;
            gain[l] = j.gain;
            hk[l] = 0.5 * static_cast<double>(j.k);
            c2h[l] = 0.5 * j.c2;
            c4h[l] = 0.5 * j.c4;
            st[0][l] = r.s1;
            st[1][l] = r.s2;
            st[2][l] = r.s3;
            st[3][l] = r.s4;
            st[4][l] = r.feedbackSum;
            ins[l] = j.in;
            ms[l] = j.modulated ? j.m : kZeroBlock;
        }
        ToLanes(ins, N, &inT[0][0]);
        if (modulated)
            ToLanes(ms, N, &mT[0][0]);
    }
    HALX_LANE_KERNEL void Store(LadderJob* const* jobs, int count) {
        float* outs[N] = {};
        for (int l = 0; l < count && l < N; ++l) {
            const LadderJob& j = *jobs[l];
            FilterRecord& r = *j.r;
            r.s1 = st[0][l];
            r.s2 = st[1][l];
            r.s3 = st[2][l];
            r.s4 = st[3][l];
            r.feedbackSum = st[4][l];
            r.gPrev = j.g;
            r.compensationPrev = j.p;
            outs[l] = j.out;
        }
        FromLanes(&outT[0][0], N, outs, std::min(count, N));
    }
};

// The ladders of kWidth x G voices side by side: every lane runs exactly the scalar
// loop's operations in the same order (no contraction), so each voice's samples are
// bit-identical to RunLadderBody's. The per-sample values are formed in single precision
// four voices at a time, whose stages then run in kQuadDoubles vectors of doubles.
// Lanes past `count` repeat the first voice and are thrown away. kModulated: some
// voice has an audio-rate cutoff input (otherwise its +0 is not added: see RunLadderBody).
template <class L, int G, bool kModulated>
HALX_LANE_KERNEL void RunLadderLanes(LadderJob* const* jobs, int count) {
    using D = typename L::D;
    constexpr int N = L::kWidth * G;    // voices
    constexpr int K = L::kQuadDoubles;  // double vectors of four voices
    constexpr int H = 4 / K;            // voices of a double vector
    constexpr int C = N / H;            // double vectors
    LadderLanes<N> s;
    s.Load(jobs, count, kModulated);
    D s1[C], s2[C], s3[C], s4[C], sum[C];
    for (int c = 0; c < C; ++c) {
        s1[c] = LoadLanes<D>(s.st[0] + H * c);
        s2[c] = LoadLanes<D>(s.st[1] + H * c);
        s3[c] = LoadLanes<D>(s.st[2] + H * c);
        s4[c] = LoadLanes<D>(s.st[3] + H * c);
        sum[c] = LoadLanes<D>(s.st[4] + H * c);
    }
    for (int i = 0; i < kBlockSamples; ++i) {
        const __m128 vt = _mm_set1_ps(kRamp[i]);
        const __m128 vomt = _mm_set1_ps(kRampRest[i]);
#pragma GCC unroll 8
        for (int q = 0; q < N / 4; ++q) {
            __m128 gf = _mm_add_ps(_mm_mul_ps(vomt, _mm_load_ps(s.gPrev + 4 * q)), _mm_mul_ps(vt, _mm_load_ps(s.g + 4 * q)));
            if (kModulated)
                gf = _mm_add_ps(gf, _mm_load_ps(&s.mT[i][4 * q]));
            const __m128 cf = _mm_add_ps(_mm_mul_ps(vomt, _mm_load_ps(s.pPrev + 4 * q)),
                                         _mm_mul_ps(vt, _mm_load_ps(s.p + 4 * q)));
            const __m128 uf = _mm_mul_ps(_mm_load_ps(s.gain + 4 * q), _mm_load_ps(&s.inT[i][4 * q]));
            D gi[K], ci[K], u[K], y[K];
            L::QuadToDoubles(gf, gi);
            L::QuadToDoubles(cf, ci);
            L::QuadToDoubles(uf, u);
            for (int h = 0; h < K; ++h) {
                const int c = K * q + h;
                LadderStep<D>(gi[h], ci[h], u[h], LoadLanes<D>(s.hk + H * c), LoadLanes<D>(s.c2h + H * c),
                              LoadLanes<D>(s.c4h + H * c), s1[c], s2[c], s3[c], s4[c], sum[c], y[h]);
            }
            _mm_store_ps(&s.outT[i][4 * q], L::DoublesToQuad(y));
        }
    }
    for (int c = 0; c < C; ++c) {
        StoreLanes(s.st[0] + H * c, s1[c]);
        StoreLanes(s.st[1] + H * c, s2[c]);
        StoreLanes(s.st[2] + H * c, s3[c]);
        StoreLanes(s.st[3] + H * c, s4[c]);
        StoreLanes(s.st[4] + H * c, sum[c]);
    }
    s.Store(jobs, count);
}

bool AnyModulated(LadderJob* const* jobs, int count, int lanes) {
    bool any = false;
    for (int l = 0; l < count && l < lanes; ++l)
        any |= jobs[l]->modulated;
    return any;
}

template <int G>
void RunLadderLanesSse2(LadderJob* const* jobs, int count) {
    if (AnyModulated(jobs, count, 4 * G))
        RunLadderLanes<LanesSse2, G, true>(jobs, count);
    else
        RunLadderLanes<LanesSse2, G, false>(jobs, count);
}

template <int G>
__attribute__((target("avx"))) void RunLadderLanesAvx(LadderJob* const* jobs, int count) {
    if (AnyModulated(jobs, count, 8 * G))
        RunLadderLanes<LanesAvx, G, true>(jobs, count);
    else
        RunLadderLanes<LanesAvx, G, false>(jobs, count);
}

// RunLadderLanes of two to four voices in one register (one serial chain, whose length
// sets the pace). The voices' values go straight from jobs and records into the lanes
// (lanes past `count` repeat the first voice).
template <bool kModulated>
inline __attribute__((always_inline, target("avx"))) void RunLadderQuad(LadderJob* const* jobs, int count) {
    using D = LanesAvxQuad::D;
    const LadderJob& j0 = *jobs[0];
    const LadderJob& j1 = *jobs[count > 1 ? 1 : 0];
    const LadderJob& j2 = *jobs[count > 2 ? 2 : 0];
    const LadderJob& j3 = *jobs[count > 3 ? 3 : 0];
    const FilterRecord &r0 = *j0.r, &r1 = *j1.r, &r2 = *j2.r, &r3 = *j3.r;
    // The scaled inputs (gain x sample), the audio-rate cutoff input and the outputs in lanes.
    alignas(32) float uT[kBlockSamples][4], mT[kBlockSamples][4], outT[kBlockSamples][4];
    {
        const float* ins[4] = {j0.in, j1.in, j2.in, j3.in};
        ToQuadScaled(ins, _mm_setr_ps(j0.gain, j1.gain, j2.gain, j3.gain), &uT[0][0]);
        if (kModulated) {
            const float* ms[4] = {j0.modulated ? j0.m : kZeroBlock, j1.modulated ? j1.m : kZeroBlock,
                                  j2.modulated ? j2.m : kZeroBlock, j3.modulated ? j3.m : kZeroBlock};
            ToLanes(ms, 4, &mT[0][0]);
        }
    }
    const D hk = 0.5 * D{static_cast<double>(j0.k), static_cast<double>(j1.k), static_cast<double>(j2.k),
                         static_cast<double>(j3.k)};
    const D c2h = 0.5 * D{j0.c2, j1.c2, j2.c2, j3.c2}, c4h = 0.5 * D{j0.c4, j1.c4, j2.c4, j3.c4};
    D s1 = {r0.s1, r1.s1, r2.s1, r3.s1}, s2 = {r0.s2, r1.s2, r2.s2, r3.s2}, s3 = {r0.s3, r1.s3, r2.s3, r3.s3};
    D s4 = {r0.s4, r1.s4, r2.s4, r3.s4};
    D x = {r0.feedbackSum, r1.feedbackSum, r2.feedbackSum, r3.feedbackSum};
    // The coefficient ramps (and the audio-rate input) of two samples at a time, out of the serial loop.
    alignas(32) float gT[kBlockSamples][4], cT[kBlockSamples][4];
    {
        const __m128 gPrev = _mm_setr_ps(r0.gPrev, r1.gPrev, r2.gPrev, r3.gPrev);
        const __m128 g = _mm_setr_ps(j0.g, j1.g, j2.g, j3.g);
        const __m128 pPrev = _mm_setr_ps(r0.compensationPrev, r1.compensationPrev, r2.compensationPrev,
                                         r3.compensationPrev);
        const __m128 p = _mm_setr_ps(j0.p, j1.p, j2.p, j3.p);
        const __m256 gPrev2 = _mm256_insertf128_ps(_mm256_castps128_ps256(gPrev), gPrev, 1);
        const __m256 g2 = _mm256_insertf128_ps(_mm256_castps128_ps256(g), g, 1);
        const __m256 pPrev2 = _mm256_insertf128_ps(_mm256_castps128_ps256(pPrev), pPrev, 1);
        const __m256 p2 = _mm256_insertf128_ps(_mm256_castps128_ps256(p), p, 1);
        for (int i = 0; i < kBlockSamples; i += 2) {
            const __m256 vt = _mm256_load_ps(&kRampQuads.t[i][0]);
            const __m256 vomt = _mm256_load_ps(&kRampQuads.rest[i][0]);
            __m256 gf = _mm256_add_ps(_mm256_mul_ps(vomt, gPrev2), _mm256_mul_ps(vt, g2));
            if (kModulated)
                gf = _mm256_add_ps(gf, _mm256_load_ps(&mT[i][0]));
            _mm256_store_ps(&gT[i][0], gf);
            _mm256_store_ps(&cT[i][0], _mm256_add_ps(_mm256_mul_ps(vomt, pPrev2), _mm256_mul_ps(vt, p2)));
        }
    }
    for (int i = 0; i < kBlockSamples; ++i) {
        D gi, ci, u;
        LanesAvxQuad::QuadToDoubles(_mm_load_ps(&gT[i][0]), &gi);
        LanesAvxQuad::QuadToDoubles(_mm_load_ps(&cT[i][0]), &ci);
        LanesAvxQuad::QuadToDoubles(_mm_load_ps(&uT[i][0]), &u);
        D y;
        LadderStep<D>(gi, ci, u, hk, c2h, c4h, s1, s2, s3, s4, x, y);
        _mm_store_ps(&outT[i][0], LanesAvxQuad::DoublesToQuad(&y));
    }
    for (int l = 0; l < count && l < 4; ++l) {
        const LadderJob& j = *jobs[l];
        FilterRecord& r = *j.r;
        r.s1 = s1[l];
        r.s2 = s2[l];
        r.s3 = s3[l];
        r.s4 = s4[l];
        r.feedbackSum = x[l];
        r.gPrev = j.g;
        r.compensationPrev = j.p;
    }
    QuadFromLanes(&outT[0][0], jobs, count);
}

__attribute__((target("avx"))) void RunLadderLanesAvxQuad(LadderJob* const* jobs, int count) {
    if (AnyModulated(jobs, count, 4))
        RunLadderQuad<true>(jobs, count);
    else
        RunLadderQuad<false>(jobs, count);
}

template <int G, bool kModulated>
inline __attribute__((always_inline, target("avx512f"))) void RunLadderLanesOctets(LadderJob* const* jobs, int count) {
    constexpr int N = 8 * G;
    LadderLanes<N> s;
    s.Load(jobs, count, kModulated);
    __m512d s1[G], s2[G], s3[G], s4[G], sum[G];
    for (int q = 0; q < G; ++q) {
        s1[q] = _mm512_load_pd(s.st[0] + 8 * q);
        s2[q] = _mm512_load_pd(s.st[1] + 8 * q);
        s3[q] = _mm512_load_pd(s.st[2] + 8 * q);
        s4[q] = _mm512_load_pd(s.st[3] + 8 * q);
        sum[q] = _mm512_load_pd(s.st[4] + 8 * q);
    }
    for (int i = 0; i < kBlockSamples; ++i) {
        const __m256 vt = _mm256_set1_ps(kRamp[i]);
        const __m256 vomt = _mm256_set1_ps(kRampRest[i]);
#pragma GCC unroll 4
        for (int q = 0; q < G; ++q) {
            __m256 gf = _mm256_add_ps(_mm256_mul_ps(vomt, _mm256_load_ps(s.gPrev + 8 * q)),
                                      _mm256_mul_ps(vt, _mm256_load_ps(s.g + 8 * q)));
            if (kModulated)
                gf = _mm256_add_ps(gf, _mm256_load_ps(&s.mT[i][8 * q]));
            const __m256 cf = _mm256_add_ps(_mm256_mul_ps(vomt, _mm256_load_ps(s.pPrev + 8 * q)),
                                            _mm256_mul_ps(vt, _mm256_load_ps(s.p + 8 * q)));
            const __m256 uf = _mm256_mul_ps(_mm256_load_ps(s.gain + 8 * q), _mm256_load_ps(&s.inT[i][8 * q]));
            // The zero-masked forms with every lane set: GCC 12 warns on the plain ones' undefined source.
            const __m512d gi = _mm512_maskz_cvtps_pd(0xFF, gf);
            const __m512d ci = _mm512_maskz_cvtps_pd(0xFF, cf);
            const __m512d u = _mm512_maskz_cvtps_pd(0xFF, uf);
            __m512d y;
            LadderStep<__m512d>(gi, ci, u, _mm512_load_pd(s.hk + 8 * q), _mm512_load_pd(s.c2h + 8 * q),
                                _mm512_load_pd(s.c4h + 8 * q), s1[q], s2[q], s3[q], s4[q], sum[q], y);
            _mm256_store_ps(&s.outT[i][8 * q], _mm512_maskz_cvtpd_ps(0xFF, y));
        }
    }
    for (int q = 0; q < G; ++q) {
        _mm512_store_pd(s.st[0] + 8 * q, s1[q]);
        _mm512_store_pd(s.st[1] + 8 * q, s2[q]);
        _mm512_store_pd(s.st[2] + 8 * q, s3[q]);
        _mm512_store_pd(s.st[3] + 8 * q, s4[q]);
        _mm512_store_pd(s.st[4] + 8 * q, sum[q]);
    }
    s.Store(jobs, count);
}

template <int G>
__attribute__((target("avx512f"))) void RunLadderLanesAvx512(LadderJob* const* jobs, int count) {
    if (AnyModulated(jobs, count, 8 * G))
        RunLadderLanesOctets<G, true>(jobs, count);
    else
        RunLadderLanesOctets<G, false>(jobs, count);
}

// RunHighPassLanes eight voices to a register (AVX-512): the same operations in the same order.
template <int G>
inline __attribute__((always_inline, target("avx512f"))) void RunHighPassLanesOctets(LadderJob* const* jobs,
                                                                                    int count) {
    constexpr int N = 8 * G;
    HighPassLanes<N> s;
    s.Load(jobs, count);
    const __m256 quarter = _mm256_set1_ps(0.25f);
    const __m256 kNew = _mm256_set1_ps(kHighPassNew);
    const __m256 kOld = _mm256_set1_ps(kHighPassOld);
    __m256 cUse[G], vstep[G], prev[G];
    __m512d vlp[G];
    for (int q = 0; q < G; ++q) {
        cUse[q] = _mm256_load_ps(s.cPrev + 8 * q);
        vstep[q] = _mm256_load_ps(s.step + 8 * q);
        prev[q] = _mm256_load_ps(s.xsPrev + 8 * q);
        vlp[q] = _mm512_load_pd(s.lp + 8 * q);
    }
    for (int i = 0; i < kBlockSamples; ++i) {
#pragma GCC unroll 4
        for (int q = 0; q < G; ++q) {
            const __m256 xs = _mm256_mul_ps(quarter, _mm256_load_ps(&s.inT[i][8 * q]));
            const __m256 xm = _mm256_add_ps(_mm256_mul_ps(kNew, xs), _mm256_mul_ps(kOld, prev[q]));
            prev[q] = xs;
            // The zero-masked forms with every lane set: GCC 12 warns on the plain ones' undefined source.
            const __m512d xmD = _mm512_maskz_cvtps_pd(0xFF, xm);
            const __m512d cD = _mm512_maskz_cvtps_pd(0xFF, cUse[q]);
            const __m512d xsD = _mm512_maskz_cvtps_pd(0xFF, xs);
            vlp[q] = vlp[q] + (xmD - vlp[q]) * cD;
            _mm256_store_ps(&s.outT[i][8 * q], _mm512_maskz_cvtpd_ps(0xFF, xsD - vlp[q]));
            cUse[q] = _mm256_add_ps(cUse[q], vstep[q]);
        }
    }
    for (int q = 0; q < G; ++q) {
        _mm256_store_ps(s.xsPrev + 8 * q, prev[q]);
        _mm512_store_pd(s.lp + 8 * q, vlp[q]);
    }
    s.Store(jobs, count);
}

template <int G>
__attribute__((target("avx512f"))) void RunHighPassLanesAvx512(LadderJob* const* jobs, int count) {
    RunHighPassLanesOctets<G>(jobs, count);
}

// One voice's kernel in a group of one.
template <void (*kRun)(const LadderJob&)>
void RunAlone(LadderJob* const* jobs, int) {
    kRun(*jobs[0]);
}

// Each family's groups, from the largest down: 32, 16 and 8 voices in AVX or AVX-512
// registers (16 and 8 for the SSE2 ladder, 16 for the AVX high-pass), two to four in one
// register, one alone.
constexpr LaneGroup<FilterKernel> kLaddersSse2[] = {
    {4, 8, RunLadderLanesSse2<2>},
    {1, 4, RunLadderLanesSse2<1>},
    {0, 1, RunAlone<RunLadderSse2>},
};
constexpr LaneGroup<FilterKernel> kLaddersAvx[] = {
    {16, 32, RunLadderLanesAvx<4>},
    {8, 16, RunLadderLanesAvx<2>},
    {4, 8, RunLadderLanesAvx<1>},
    {1, 4, RunLadderLanesAvxQuad},
    {0, 1, RunAlone<RunLadderAvx>},
};
constexpr LaneGroup<FilterKernel> kLaddersAvx512[] = {
    {16, 32, RunLadderLanesAvx512<4>},
    {8, 16, RunLadderLanesAvx512<2>},
    {4, 8, RunLadderLanesAvx512<1>},
    {1, 4, RunLadderLanesAvxQuad},
    {0, 1, RunAlone<RunLadderAvx>},
};
constexpr LaneGroup<FilterKernel> kHighPassesSse2[] = {
    {8, 16, RunHighPassLanesSse2<4>},
    {4, 8, RunHighPassLanesSse2<2>},
    {1, 4, RunHighPassLanesSse2<1>},
    {0, 1, RunAlone<RunHighPassSse2>},
};
constexpr LaneGroup<FilterKernel> kHighPassesAvx[] = {
    {8, 16, RunHighPassLanesAvx<2>},
    {4, 8, RunHighPassLanesAvx<1>},
    {1, 4, RunHighPassLanesAvxQuad},
    {0, 1, RunAlone<RunHighPassAvx>},
};
constexpr LaneGroup<FilterKernel> kHighPassesAvx512[] = {
    {16, 32, RunHighPassLanesAvx512<4>},
    {8, 16, RunHighPassLanesAvx512<2>},
    {4, 8, RunHighPassLanesAvx512<1>},
    {1, 4, RunHighPassLanesAvxQuad},
    {0, 1, RunAlone<RunHighPassAvx>},
};

constexpr FilterKernels kKernelsSse2 = {.ladders = kLaddersSse2, .highPasses = kHighPassesSse2};
constexpr FilterKernels kKernelsAvx = {.ladders = kLaddersAvx, .highPasses = kHighPassesAvx};
constexpr FilterKernels kKernelsAvx512 = {.ladders = kLaddersAvx512, .highPasses = kHighPassesAvx512};

const FilterKernels& FilterKernelsFor(bool avx, bool wide) {
    return !avx ? kKernelsSse2 : wide ? kKernelsAvx512 : kKernelsAvx;
}

} // namespace halcyonx::filterlanes
