#include "filtermodule.h"
#include "filterlanes.h"

#include "engine/src/kernel/cpufeatures.h"
#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/moduletypes.h"
#include "engine/src/parameters/unitcurves.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include <immintrin.h>

// The lane kernels take and return 32-byte vectors but never exist out of line.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace halcyonx {

namespace {

using namespace filterlanes;

constexpr const auto& kLowPassCutoff = units::kLowPassCutoffHz;
constexpr const auto& kHighPassCutoff = units::kHighPassCutoffHz;
constexpr float kLowPassResonance[13] = {0.0001f, 0.001f, 0.03f,  0.067f, 0.17f,     0.3f,     0.42f,
                                         0.546f,  0.633f, 0.735f, 0.849f, 0.883955f, 0.883955f};
constexpr float kHighPassResonance[11] = {0.01f, 0.01f, 0.01f, 0.01f, 0.5f, 0.76f, 0.99f, 1.01f, 1.03f, 1.0f, 1.0f};

constexpr float kMixLowPass12[5] = {0, 0, 1, 0, 0};
constexpr float kMixLowPass24[5] = {0, 0, 0, 0, 1};
constexpr float kMixHighPass12[5] = {1, -2, 1, 0, 0};

float V(std::int16_t word) { return static_cast<float>(word) / 16384.0f; }

float MapCutoff(float v, int variant, int mode) {
    if (variant == 8) {
        switch (mode) {
        case 0:
        case 1: return LookupCurve(v, kLowPassCutoff);
        case 4: return 5.0f * std::pow(1.059f, 82.0f * v);
        case 6: return LookupCurve(v, kHighPassCutoff);
        default: return v;
        }
    }
    switch (mode) {
    case 0: return 10.0f * std::pow(1.059f, 120.0f * v);
    case 1: return LookupCurve(v, kLowPassCutoff);
    case 4: return 5.0f * std::pow(1.059f, 82.0f * v);
    default: return v;
    }
}

float MapResonance(float v, int variant, int mode) {
    if (variant != 8)
        return v * 4.0f;
    switch (mode) {
    case 0:
    case 1: return LookupCurve(v, kLowPassResonance) * 4.0f;
    case 4: return LookupCurve(v, kHighPassResonance) * 4.0f;
    default: return v;
    }
}

void ApplyMode(FilterParameters& P) {
    const float* mix = nullptr;
    switch (P.mode) {
    case 0:
        mix = kMixLowPass12;
        P.gain = 1.1f;
        break;
    case 1:
        mix = kMixLowPass24;
        P.gain = 1.0f;
        break;
    case 4:
    case 6:
        mix = kMixHighPass12;
        break;
    default:
        return;
    }
    for (int k = 0; k < 5; ++k)
        P.mix[k] = mix[k];
}

void Create(ModuleRecord* record, ModuleParameterBlock* block, KernelContext* context) {
    auto* r = static_cast<FilterRecord*>(record);
    InitAudioOutputs(&r->output, 1, context);
    r->cutoffA = block != nullptr ? block->As<FilterParameters>().cutoff : 0.0f;
    r->cutoffB = 0.0f;
    r->resonanceR = 0.0f;
    r->s1 = r->s2 = r->s3 = r->s4 = r->feedbackSum = 0.0;
    r->gPrev = 0.0f;
    r->compensationPrev = 0.0f;
    r->xsPrev = 0.0f;
    r->lowpass = 0.0;
    r->cPrev = 0.0f;
    r->coefficientCutoff = std::numeric_limits<float>::quiet_NaN();   // nothing cached
    r->ratioOfBits = 0xFFFFFFFFu;   // a NaN no modulation sum carries
    r->ratio = SemitoneRatio(std::numeric_limits<float>::quiet_NaN());
    r->coefficientRate = 0.0f;
    r->coefficientG = 0.0f;
    r->coefficientP = 0.0f;
    r->highPassCutoff = std::numeric_limits<float>::quiet_NaN();   // nothing cached
    r->highPassRate = 0.0f;
    r->highPassC = 0.0f;
    r->factorCount = -1;
    for (float& x : r->topHistory)
        x = 0.0f;
}

void Destroy(ModuleRecord* record) {
    record->header = 0;
    ReleaseAudioOutputs(&static_cast<FilterRecord*>(record)->output, 1);
}

// The cutoff input's value at the block's start; the third model also keeps the input's
// whole block in the job. 0 without a buffer.
inline __attribute__((always_inline)) float CutoffModulation(LadderJob& job, const ModuleOutput* source, int model,
                                                             float amount) {
    const float* buf = OutputBuffer(source);
    if (buf == nullptr)
        return 0.0f;
    if (model != 2)
        return buf[0] * amount * 6.0f;
    for (int i = 0; i < kBlockSamples; ++i)
        job.m[i] = buf[i] * amount * 6.0f;
    job.modulated = true;
    return job.m[0];
}

enum class FilterBlock { kDone, kLadder, kHighPass };

// A connection's bits: its factor is worked out from its amount and shape words, and comparing
// the whole record (its descriptor too) takes fewer instructions.
std::uint64_t FactorKey(const ConnectionRecord& c) {
    std::uint64_t bits;
    std::memcpy(&bits, &c, sizeof bits);
    return bits;
}

// SemitoneRatio inline, on the table it reads.
const float* const gSemitoneTable = SemitoneTableEntries();

HALX_LANE_KERNEL float Ratio(float s) { return SemitoneRatioIn(gSemitoneTable, s); }

HALX_LANE_KERNEL float HighPassCoefficient(float f, float sr) {
    const float w = 6.2831854820251465f * f / sr;
    const float w2 = w * w;
    return 0.9892f * w - 0.4342f * w2 + 0.1381f * w2 * w - 0.0202f * w2 * w2;
}

// The high-pass coefficient and its step for cutoff fc + m0; a cutoff and rate equal to the
// last block's reuse its coefficient (settled notes keep their cutoff from block to block).
HALX_LANE_KERNEL void HighPassCoefficients(LadderJob& job, FilterRecord& r, float fc, float m0, float sr) {
    float f = fc + m0;
    f = f < 5.0f ? 5.0f : f;
    f = f > 17000.0f ? 17000.0f : f;
    if (f != r.highPassCutoff || sr != r.highPassRate) {
        r.highPassCutoff = f;
        r.highPassRate = sr;
        r.highPassC = HighPassCoefficient(f, sr);
    }
    const float c = r.highPassC;
    job.c = c;
    job.step = (c - r.cPrev) * 0.03125f;
}

typedef float Float4 __attribute__((vector_size(16)));

HALX_LANE_KERNEL float Splat(float x, float) { return x; }
HALX_LANE_KERNEL Float4 Splat(float x, Float4) { return Float4{x, x, x, x}; }

// The ladder's coefficients g and p of cutoff fc at rate sr: for one voice (T float) or for
// four side by side (T Float4), the same operations in the same order either way.
template <class T>
HALX_LANE_KERNEL void LadderCoefficientValues(T fc, float sr, T& g, T& p) {
    const bool high = sr >= 96000.0f;
    fc = fc < 10.0f ? Splat(10.0f, fc) : fc;
    const float top = high ? 30000.0f : 18500.0f;
    fc = fc > top ? Splat(top, fc) : fc;
    // The second compensation is a function of the cutoff at 96 kHz; above, of the cutoff
    // at the same fraction of the rate.
    const T fp = sr > 96000.0f ? fc * (96000.0f / sr) : fc;
    const T f2 = fp * fp;
    if (high)
        p = 0.9995f + 1.8039e-5f * fp - 4.3173e-10f * f2 + 9.5031e-15f * f2 * fp - 2.7246e-19f * f2 * f2;
    else
        p = 1.0003f + 4.1825e-5f * fp - 1.9622e-9f * f2 + 2.0765e-14f * f2 * fp - 1.2589e-18f * f2 * f2;
    const T w = fc / sr;
    const T h = fc / (2.0f * sr);
    const T x = -(6.2756457f - 4.0777874f * w + 3.1133184f * w * w + 11.768407f * w * w * w) * h;
    const T x2 = x * x;
    g = -(x + x2 / 2.0f + x2 * x / 6.0f + x2 * x2 / 24.0f + x2 * x2 * x / 120.0f);
}

HALX_LANE_KERNEL void LadderCoefficientsInline(LadderJob& job, float fc, float sr) {
    LadderCoefficientValues(fc, sr, job.g, job.p);
}

// The coefficients of `n` (two to four) ladder jobs whose kept ones do not serve, worked out
// side by side and kept in their records (lanes past n repeat the first cutoff).
HALX_LANE_KERNEL void LadderCoefficientsOfJobs(LadderJob* const* jobs, const float* fc, int n, float sr) {
    Float4 f = {fc[0], fc[n > 1 ? 1 : 0], fc[n > 2 ? 2 : 0], fc[n > 3 ? 3 : 0]};
    Float4 g, p;
    LadderCoefficientValues(f, sr, g, p);
    for (int l = 0; l < n; ++l) {
        LadderJob& job = *jobs[l];
        FilterRecord& r = *job.r;
        job.g = g[l];
        job.p = p[l];
        r.coefficientCutoff = fc[l];
        r.coefficientRate = sr;
        r.coefficientG = g[l];
        r.coefficientP = p[l];
    }
}

// The coefficients of the jobs a few-voice set-up left pending: one alone, more side by side.
HALX_LANE_KERNEL void FinishPendingCoefficients(LadderJob* const* pending, const float* fc, int n, float sr) {
    if (n == 1) {
        LadderJob& job = *pending[0];
        FilterRecord& r = *job.r;
        LadderCoefficientsInline(job, fc[0], sr);
        r.coefficientCutoff = fc[0];
        r.coefficientRate = sr;
        r.coefficientG = job.g;
        r.coefficientP = job.p;
    } else if (n > 1) {
        LadderCoefficientsOfJobs(pending, fc, n, sr);
    }
}

// One block of the match with taps D steps apart: the last 2D outputs of the block before are
// the last 2D entries of the history (oldest first).
template <int D>
void MatchTopEndBlock(float* out, float* history, float a, float b) {
    float x[2 * D + kBlockSamples];
    for (int j = 0; j < 2 * D; ++j)
        x[j] = history[8 - 2 * D + j];
    for (int i = 0; i < kBlockSamples; ++i)
        x[2 * D + i] = out[i];
    for (int i = 0; i < kBlockSamples; ++i)
        out[i] = a * (x[i] + x[2 * D + i]) + b * x[D + i];
    for (int j = 0; j < 8; ++j)
        history[j] = x[2 * D + kBlockSamples - 8 + j];
}

// The ladder runs at twice the rate, holding each input for two of its steps and averaging two
// steps' outputs: that takes cos^2(pi f / 2 sr) off the top, 2.5 dB at 16 kHz at 48 kHz and
// next to nothing at 192 kHz. Above 48 kHz the output goes through what that droop at 48 kHz
// has more than the one at this rate, a x[n] + (1 - 2a) x[n - d] + a x[n - 2d] with d steps
// of about 1/96000 s, so that the top end sounds the same at every rate.
// The match at rate sr: its tap spacing d (0: none, at 48 kHz and below) and weights.
struct TopEndMatch {
    int d = 0;
    float a = 0.0f, b = 1.0f;
};

TopEndMatch TopEndMatchAt(float sr) {
    TopEndMatch m;
    if (!(sr > 48000.0f))
        return m;
    m.d = std::clamp(static_cast<int>(std::lround(sr / 96000.0f)), 1, 4);
    // The droop at 48 kHz less the ladder's own at this rate, matched where f is small.
    const float spacing = sr / (96000.0f * static_cast<float>(m.d));
    m.a = 0.25f * (spacing * spacing - 0.25f / static_cast<float>(m.d * m.d));
    m.b = 1.0f - 2.0f * m.a;
    return m;
}

void MatchTopEnd(const LadderJob& job, const TopEndMatch& m) {
    float* history = job.r->topHistory;
    switch (m.d) {
    case 0: break;
    case 1: MatchTopEndBlock<1>(job.out, history, m.a, m.b); break;
    case 2: MatchTopEndBlock<2>(job.out, history, m.a, m.b); break;
    case 3: MatchTopEndBlock<3>(job.out, history, m.a, m.b); break;
    default: MatchTopEndBlock<4>(job.out, history, m.a, m.b); break;
    }
}

// Set by tests only (SetFilterLadderReference).
std::atomic<bool> gLadderReference{false};

// The ladder as its two passes read when written out stage by stage, s + g (in - s), the
// feedback k (a4 + s4) / 2 formed in the chain: what LadderStep's samples are measured
// against.
__attribute__((noinline)) void RunLadderReference(const LadderJob& job) {
    FilterRecord& r = *job.r;
    const double kd = job.k;
    double s1 = r.s1, s2 = r.s2, s3 = r.s3, s4 = r.s4, fb = 0.5 * r.feedbackSum;
    for (int i = 0; i < kBlockSamples; ++i) {
        float gs = kRampRest[i] * r.gPrev + kRamp[i] * job.g;
        if (job.modulated)
            gs = gs + job.m[i];
        const double gi = gs;
        const double ci = kRampRest[i] * r.compensationPrev + kRamp[i] * job.p;
        const double u = job.gain * job.in[i];
        double v = u - kd * fb * ci;
        const double a1 = s1 + gi * (v - s1);
        const double a2 = s2 + gi * (a1 - s2);
        const double a3 = s3 + gi * (a2 - s3);
        const double a4 = s4 + gi * (a3 - s4);
        v = u - 0.5 * (a4 + s4) * kd * ci;
        s1 = a1 + gi * (v - a1);
        s2 = a2 + gi * (s1 - a2);
        s3 = a3 + gi * (s2 - a3);
        s4 = a4 + gi * (s3 - a4);
        fb = 0.5 * (a4 + s4);
        job.out[i] = static_cast<float>(0.5 * ((a2 + s2) * job.c2 + (a4 + s4) * job.c4));
    }
    r.s1 = s1;
    r.s2 = s2;
    r.s3 = s3;
    r.s4 = s4;
    r.feedbackSum = 2.0 * fb;
    r.gPrev = job.g;
    r.compensationPrev = job.p;
}

// Where the processor has AVX-512 (and the voice lanes use AVX), ladders and high-passes
// of 5 to 32 voices run eight to a register: the same operations in the same order as
// RunLadderLanes, so the same samples. Decided when the library loads.
std::atomic<bool> gUseAvx512{ProcessorFeatures().avx512f};

// The control sums of inputs 1 and 2 (cutoff and resonance), as gather::Sum<true> gives them,
// its loop over the two inputs unrolled.
HALX_LANE_KERNEL void ControlSums(const ConnectionRecord* records, const float* factors, ModuleOutput* const* sources,
                                  const std::uint8_t* counts, float* sums) {
    const int c1 = counts[0], c2 = counts[1];
    bool allControl = true;
    sums[0] = c1 == 0 ? 0.0f : gather::InputSum<true>(records, factors, sources, c1, allControl);
    allControl = true;
    sums[1] = c2 == 0 ? 0.0f : gather::InputSum<true>(records + c1, factors + c1, sources + c1, c2, allControl);
}

// ControlSums of `voices` voices (voice v's sources controls[v]) with the arithmetic of W
// voices side by side: each lane adds its voice's products in the connections' order (no
// contraction), so every sum has the bits ControlSums gives. A connection whose source is not
// a control output (or none) gives its lane a 0, whose product with a factor (always finite)
// is +0 or -0: that leaves a sum started at +0 as it is, since such a sum is never -0. Voice
// v's sums go to sum0[v] and sum1[v]; whole groups of W are written (the lanes past `voices`
// get +0), so both hold room for kMaxBatchVoices.
template <int W>
HALX_LANE_KERNEL void ControlSumsLanes(const ConnectionRecord* records, const float* factors,
                                       ModuleOutput* const* const* controls, int voices, const std::uint8_t* counts,
                                       float* sum0, float* sum1) {
    typedef float V __attribute__((vector_size(4 * W)));
    typedef std::uint32_t U __attribute__((vector_size(4 * W)));
    typedef std::int32_t I __attribute__((vector_size(4 * W)));
    static ModuleOutput* const kNone[kMaxConnections] = {};
    const int c[2] = {counts[0], counts[1]};
    float* const sums[2] = {sum0, sum1};
    for (int g = 0; g < voices; g += W) {
        const int lanes = std::min(W, voices - g);
        ModuleOutput* const* src[W];
        for (int l = 0; l < W; ++l)
            src[l] = l < lanes ? controls[g + l] : kNone;
        for (int i = 0, first = 0; i < 2; first += c[i], ++i) {
            V acc = {};
            I small = {};
            std::uint32_t other = 0;
            for (int k = first; k < first + c[i]; ++k) {
                alignas(32) float x[W];
                for (int l = 0; l < W; ++l) {
                    const ModuleOutput* s = src[l][k];
                    const bool control = s != nullptr && s->Kind() == kOutputControl;
                    x[l] = control ? s->value : 0.0f;
                    other |= static_cast<std::uint32_t>(!control) << l;
                }
                V xv;
                U bits;
                std::memcpy(&xv, x, sizeof xv);
                std::memcpy(&bits, x, sizeof bits);
                // 0 < |x| < 1e-30 on the magnitude's bits (NaNs lie above), as the gather tells it.
                small |= (bits & 0x7FFFFFFFu) - 1u < gather::kTinyBits - 1u;
                acc += factors[k] * xv;
            }
            std::memcpy(sums[i] + g, &acc, sizeof acc);
            if (c[i] == 0)
                continue;
            // Values below 1e-30 where every source is a control output: that voice's sum again, flushed.
            __m128i half[W / 4];
            std::memcpy(half, &small, sizeof half);
            std::uint32_t tiny = static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(half[0])));
            if (W == 8)
                tiny |= static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(half[W / 4 - 1]))) << 4;
            for (std::uint32_t flush = tiny & ~other & ((1u << lanes) - 1u); flush != 0u; flush &= flush - 1u) {
                const int l = __builtin_ctz(flush);
                sums[i][g + l] = FlushedInputSum(records + first, src[l] + first, c[i]);
            }
        }
    }
}

// What the voices of one slot share in a block: the connection list, the context and
// the parameter block.
struct SlotFacts {
    const ConnectionRecord* records;
    const std::uint8_t* counts;
    const float* factors;   // ConnectionFactors of the records of inputs 0-2, or null
    const KernelContext* context;
    const ModuleParameterBlock* block;
    int n[4];
    float slotSpread;   // the slot's part of the drift spread
    float driftTerm;    // 0.08 x drift amount + 0.03
};

HALX_LANE_KERNEL void MakeSlotFactsInline(const ModuleRecord* record, const ConnectionRecord* records,
                                          const std::uint8_t* counts, const float* factors, SlotFacts& f) {
    const KernelContext& c = *record->context;
    f.records = records;
    f.counts = counts;
    f.factors = factors;
    f.context = &c;
    f.block = record->block;
    for (int g = 0; g < 4; ++g)
        f.n[g] = counts != nullptr ? counts[g] : 0;
    const int slot = records != nullptr ? records[0].descriptor.DestSlot() : 0;
    f.slotSpread = slot < kNumSlots ? c.slotSpread[slot] : 0.0f;
    f.driftTerm = 0.08f * c.driftAmount.load(std::memory_order_relaxed) + 0.03f;
    ApplyMode(record->block->As<FilterParameters>());
}

void MakeSlotFacts(const ModuleRecord* record, const ConnectionRecord* records, const std::uint8_t* counts,
                   const float* factors, SlotFacts& f) {
    MakeSlotFactsInline(record, records, counts, factors, f);
}

// Everything of a block up to the ladder's sample loop; true when `job` holds a
// ladder or high-pass block still to run. `f` holds the slot's facts for records of
// its context and parameter block.
// Written once and compiled for SSE2 and for AVX (the voice lanes' choice); its block
// loops are element-wise, so both give the same values.
HALX_LANE_KERNEL FilterBlock PrepareBody(ModuleRecord* record, ModuleOutput* const* sources, const SlotFacts& slotFacts,
                                         LadderJob& job, const float* gathered = nullptr) {
    auto* r = static_cast<FilterRecord*>(record);
    float* out = r->output.Buffer();
    if (out == nullptr)
        return FilterBlock::kDone;
    SlotFacts own;
    const SlotFacts* fp = &slotFacts;
    if (r->context != slotFacts.context || r->block != slotFacts.block) {
        MakeSlotFacts(r, slotFacts.records, slotFacts.counts, slotFacts.factors, own);
        fp = &own;
    }
    const SlotFacts& f = *fp;
    auto& P = r->block->As<FilterParameters>();
    const KernelContext& c = *f.context;
    const ConnectionRecord* records = f.records;
    const std::uint8_t* counts = f.counts;
    const int* n = f.n;

    const float spread = c.voiceSpread[r->VoiceNumber() & 31] + f.slotSpread;
    const float d = 1.0f + spread * f.driftTerm;

    float sums[2] = {0.0f, 0.0f};
    if (gathered != nullptr) {
        sums[0] = gathered[0];
        sums[1] = gathered[1];
    } else if (counts != nullptr && f.factors != nullptr)
        ControlSums(records + n[0], f.factors + n[0], sources + n[0], counts + 1, sums);
    else if (counts != nullptr)
        GatherModuleInputs(records + n[0], sources + n[0], counts + 1, 2, sums);
    // The audio-rate cutoff input; without one m is left unwritten and its value is +0.
    float m0 = 0.0f;
    job.modulated = false;
    if (n[3] > 0) {
        const int first = n[0] + n[1] + n[2];
        const ModuleOutput* src = sources[first];
        const float* buf = src != nullptr && src->Kind() == kOutputAudio ? OutputBuffer(src) : nullptr;
        if (buf != nullptr) {
            const float a = static_cast<float>(records[first].amount) / 16384.0f;
            // Only the ladder reads the block; the high-pass takes its first sample.
            if (P.model == 2) {
                float* m = job.m;
                for (int i = 0; i < kBlockSamples; ++i)
                    m[i] = buf[i] * a * 6.0f;
                job.modulated = true;
                m0 = m[0];
            } else {
                m0 = buf[0] * a * 6.0f;
            }
        }
    }

    r->cutoffA = static_cast<float>(static_cast<double>(r->cutoffA) +
                                    (static_cast<double>(P.cutoff) - r->cutoffA) * 0.02);
    r->cutoffB -= (r->cutoffB - r->cutoffA) * 0.86965f;

    // SemitoneRatio is pure: an unchanged modulation reuses the last block's ratio.
    const float modulation = sums[0] + m0;
    std::uint32_t bits;
    std::memcpy(&bits, &modulation, sizeof bits);
    if (bits != r->ratioOfBits) {
        r->ratioOfBits = bits;
        r->ratio = Ratio(modulation);
    }
    const float ratio = r->ratio;
    const float fc = r->cutoffB * ratio * d + m0;
    r->resonanceR -= (r->resonanceR - (sums[1] + 1.0f) * P.resonance) * 0.44436965f;
    float k = r->resonanceR + m0;
    if (k > 3.5f)
        k = 3.5f;
    if (k <= 0.00001f)
        k = 0.00001f;

    if (n[0] < 1)
        return FilterBlock::kDone;
    const ModuleOutput* src = sources[0];
    const float* in = src != nullptr && src->Kind() == kOutputAudio ? OutputBuffer(src) : nullptr;
    if (in == nullptr)
        return FilterBlock::kDone;
    job.r = r;
    job.in = in;
    job.out = out;
    if (P.model == 0) {
        HighPassCoefficients(job, *r, fc, m0, c.sampleRate);
        return FilterBlock::kHighPass;
    }
    if (P.model != 2)
        return FilterBlock::kDone;
    job.k = k;
    job.gain = P.gain;
    job.c2 = P.mix[2];
    job.c4 = P.mix[4];
    // Held notes keep their cutoff from block to block: the coefficients of the last one serve.
    if (fc == r->coefficientCutoff && c.sampleRate == r->coefficientRate) {
        job.g = r->coefficientG;
        job.p = r->coefficientP;
    } else {
        LadderCoefficientsInline(job, fc, c.sampleRate);
        r->coefficientCutoff = fc;
        r->coefficientRate = c.sampleRate;
        r->coefficientG = job.g;
        r->coefficientP = job.p;
    }
    return FilterBlock::kLadder;
}

// PrepareBody for the voices of one slot that share its facts: the buffers looked up
// voice by voice, the control sums of the voices with an output gathered input by input,
// then the smoothers, ratios, cutoffs and high-pass coefficients in loops over the voices
// (element-wise, so vectorised; the same operations in the same order as PrepareBody,
// so the same values), then records and jobs written. False, with no record changed,
// when some voice has other facts. kPad: at most that many voices, whose loops then run
// over kPad lanes (no remainder), the lanes past the voices holding the first voice's values.
template <int kPad>
HALX_LANE_KERNEL bool PrepareSharedVoices(ModuleRecord* const* records, ModuleOutput* const* const* sources,
                                          int count, const SlotFacts& f, LadderJob* jobs,
                                          LadderJob** ladders, int& nl, LadderJob** highPasses, int& nh) {
    const auto& P = f.block->As<FilterParameters>();
    const KernelContext& c = *f.context;
    // Locals, so that the stores into jobs and records do not reload them.
    const int model = P.model;
    const int n0 = f.n[0];
    const bool cutoffInput = f.n[3] > 0;
    const int first = f.n[0] + f.n[1] + f.n[2];
    const float amount = cutoffInput ? static_cast<float>(f.records[first].amount) / 16384.0f : 0.0f;
    const KernelContext* const context = f.context;
    const ModuleParameterBlock* const block = f.block;
    const float* const voiceSpread = c.voiceSpread;
    FilterRecord* rs[kMaxBatchVoices];
    const float* ins[kMaxBatchVoices];
    ModuleOutput* const* controls[kMaxBatchVoices];
    alignas(32) float cutoffA[kMaxBatchVoices], cutoffB[kMaxBatchVoices], resonance[kMaxBatchVoices],
        spread[kMaxBatchVoices], m0[kMaxBatchVoices], sum0[kMaxBatchVoices], sum1[kMaxBatchVoices],
        ratio[kMaxBatchVoices], cPrev[kMaxBatchVoices];
    int lanes = 0;
    for (int v = 0; v < count; ++v) {
        if (records[v] == nullptr)
            continue;
        auto* r = static_cast<FilterRecord*>(records[v]);
        if (r->context != context || r->block != block)
            return false;
        float* out = r->output.Buffer();
        if (out == nullptr)
            continue;
        LadderJob& job = jobs[lanes];
        ModuleOutput* const* src = sources[v];
        job.modulated = false;
        const float m = cutoffInput ? CutoffModulation(job, src[first], model, amount) : 0.0f;
        job.r = r;
        job.out = out;
        ins[lanes] = n0 > 0 ? OutputBuffer(src[0]) : nullptr;
        rs[lanes] = r;
        cutoffA[lanes] = r->cutoffA;
        cutoffB[lanes] = r->cutoffB;
        resonance[lanes] = r->resonanceR;
        spread[lanes] = voiceSpread[r->VoiceNumber() & 31];
        m0[lanes] = m;
        controls[lanes] = src + n0;
        cPrev[lanes] = r->cPrev;
        ++lanes;
    }
    // Four voices sum faster one by one.
    if (kPad == 4)
        for (int l = 0; l < lanes; ++l) {
            float sums[2];
            ControlSums(f.records + n0, f.factors + n0, controls[l], f.counts + 1, sums);
            sum0[l] = sums[0];
            sum1[l] = sums[1];
        }
    else
        ControlSumsLanes<8>(f.records + n0, f.factors + n0, controls, lanes, f.counts + 1, sum0, sum1);
    if (kPad > 0 && lanes == 0)
        return true;
    for (int l = lanes; l < kPad; ++l) {
        cutoffA[l] = cutoffA[0];
        cutoffB[l] = cutoffB[0];
        resonance[l] = resonance[0];
        spread[l] = spread[0];
        m0[l] = m0[0];
        sum0[l] = sum0[0];
        sum1[l] = sum1[0];
        cPrev[l] = cPrev[0];
    }
    // The element-wise loops' lanes.
    const int width = kPad > 0 ? kPad : lanes;
    const double target = P.cutoff;
    const float resonanceScale = P.resonance;
    alignas(32) float modulation[kMaxBatchVoices], fc[kMaxBatchVoices], k[kMaxBatchVoices];
    for (int l = 0; l < width; ++l) {
        cutoffA[l] = static_cast<float>(static_cast<double>(cutoffA[l]) + (target - cutoffA[l]) * 0.02);
        cutoffB[l] -= (cutoffB[l] - cutoffA[l]) * 0.86965f;
        modulation[l] = sum0[l] + m0[l];
        resonance[l] -= (resonance[l] - (sum1[l] + 1.0f) * resonanceScale) * 0.44436965f;
    }
    for (int l = 0; l < lanes; ++l) {
        FilterRecord& r = *rs[l];
        std::uint32_t bits;
        std::memcpy(&bits, &modulation[l], sizeof bits);
        if (bits != r.ratioOfBits) {
            r.ratioOfBits = bits;
            r.ratio = Ratio(modulation[l]);
        }
        ratio[l] = r.ratio;
    }
    for (int l = lanes; l < kPad; ++l)
        ratio[l] = ratio[0];
    const float slotSpread = f.slotSpread, driftTerm = f.driftTerm;
    for (int l = 0; l < width; ++l) {
        const float d = 1.0f + (spread[l] + slotSpread) * driftTerm;
        fc[l] = cutoffB[l] * ratio[l] * d + m0[l];
        float kl = resonance[l] + m0[l];
        kl = kl > 3.5f ? 3.5f : kl;
        k[l] = kl <= 0.00001f ? 0.00001f : kl;
    }
    const float sr = c.sampleRate;
    const float gain = P.gain;
    const double c2 = P.mix[2], c4 = P.mix[4];
    alignas(32) float hc[kMaxBatchVoices], hstep[kMaxBatchVoices];
    // The voices' new ladder coefficients, worked out after the loop four side by side.
    LadderJob* pending[kMaxBatchVoices];
    float pendingFc[kMaxBatchVoices];
    int np = 0;
    if (model == 0)
        for (int l = 0; l < width; ++l) {
            float fh = fc[l] + m0[l];
            fh = fh < 5.0f ? 5.0f : fh;
            fh = fh > 17000.0f ? 17000.0f : fh;
            const float w = 6.2831854820251465f * fh / sr;
            const float w2 = w * w;
            const float cl = 0.9892f * w - 0.4342f * w2 + 0.1381f * w2 * w - 0.0202f * w2 * w2;
            hc[l] = cl;
            hstep[l] = (cl - cPrev[l]) * 0.03125f;
        }
    for (int l = 0; l < lanes; ++l) {
        FilterRecord& r = *rs[l];
        r.cutoffA = cutoffA[l];
        r.cutoffB = cutoffB[l];
        r.resonanceR = resonance[l];
        if (ins[l] == nullptr)
            continue;
        LadderJob& job = jobs[l];
        job.in = ins[l];
        if (model == 0) {
            job.c = hc[l];
            job.step = hstep[l];
            highPasses[nh++] = &job;
        } else if (model == 2) {
            job.k = k[l];
            job.gain = gain;
            job.c2 = c2;
            job.c4 = c4;
            if (fc[l] == r.coefficientCutoff && sr == r.coefficientRate) {
                job.g = r.coefficientG;
                job.p = r.coefficientP;
            } else {
                pending[np] = &job;
                pendingFc[np++] = fc[l];
            }
            ladders[nl++] = &job;
        }
    }
    for (int done = 0; done < np; done += 4)
        FinishPendingCoefficients(pending + done, pendingFc + done, np - done < 4 ? np - done : 4, sr);
    return true;
}

// PrepareSharedVoices for two or three voices: voice by voice in one pass (the same
// operations in the same order), the slot's values read once before it. False, with no
// record changed, when some voice has other facts.
HALX_LANE_KERNEL bool PrepareFewVoices(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                                       const SlotFacts& f, LadderJob* jobs, LadderJob** ladders, int& nl,
                                       LadderJob** highPasses, int& nh) {
    const KernelContext* const context = f.context;
    const ModuleParameterBlock* const block = f.block;
    for (int v = 0; v < count; ++v)
        if (records[v] != nullptr && (records[v]->context != context || records[v]->block != block))
            return false;
    const auto& P = block->As<FilterParameters>();
    const KernelContext& c = *context;
    const int model = P.model;
    const int n0 = f.n[0];
    const bool cutoffInput = f.n[3] > 0;
    const int first = f.n[0] + f.n[1] + f.n[2];
    const float amount = cutoffInput ? static_cast<float>(f.records[first].amount) / 16384.0f : 0.0f;
    const ConnectionRecord* const controlRecords = f.records + n0;
    const float* const factors = f.factors + n0;
    const std::uint8_t* const controlCounts = f.counts + 1;
    const float* const voiceSpread = c.voiceSpread;
    const double target = P.cutoff;
    const float resonanceScale = P.resonance;
    const float slotSpread = f.slotSpread, driftTerm = f.driftTerm;
    const float sr = c.sampleRate;
    const float gain = P.gain;
    const double c2 = P.mix[2], c4 = P.mix[4];
    // The voices' new ladder coefficients, worked out side by side after the loop.
    LadderJob* pending[3];
    float pendingFc[3];
    int np = 0;
    int used = 0;
    for (int v = 0; v < count; ++v) {
        if (records[v] == nullptr)
            continue;
        auto* r = static_cast<FilterRecord*>(records[v]);
        float* out = r->output.Buffer();
        if (out == nullptr)
            continue;
        LadderJob& job = jobs[used];
        ModuleOutput* const* src = sources[v];
        job.modulated = false;
        const float m = cutoffInput ? CutoffModulation(job, src[first], model, amount) : 0.0f;
        float sums[2];
        ControlSums(controlRecords, factors, src + n0, controlCounts, sums);
        const float cutoffA = static_cast<float>(static_cast<double>(r->cutoffA) + (target - r->cutoffA) * 0.02);
        float cutoffB = r->cutoffB;
        cutoffB -= (cutoffB - cutoffA) * 0.86965f;
        const float modulation = sums[0] + m;
        float resonance = r->resonanceR;
        resonance -= (resonance - (sums[1] + 1.0f) * resonanceScale) * 0.44436965f;
        std::uint32_t bits;
        std::memcpy(&bits, &modulation, sizeof bits);
        if (bits != r->ratioOfBits) {
            r->ratioOfBits = bits;
            r->ratio = Ratio(modulation);
        }
        const float d = 1.0f + (voiceSpread[r->VoiceNumber() & 31] + slotSpread) * driftTerm;
        const float fc = cutoffB * r->ratio * d + m;
        r->cutoffA = cutoffA;
        r->cutoffB = cutoffB;
        r->resonanceR = resonance;
        const float* in = n0 > 0 ? OutputBuffer(src[0]) : nullptr;
        if (in == nullptr)
            continue;
        job.r = r;
        job.out = out;
        job.in = in;
        if (model == 0) {
            HighPassCoefficients(job, *r, fc, m, sr);
            highPasses[nh++] = &job;
            ++used;
        } else if (model == 2) {
            float kl = resonance + m;
            kl = kl > 3.5f ? 3.5f : kl;
            job.k = kl <= 0.00001f ? 0.00001f : kl;
            job.gain = gain;
            job.c2 = c2;
            job.c4 = c4;
            if (fc == r->coefficientCutoff && sr == r->coefficientRate) {
                job.g = r->coefficientG;
                job.p = r->coefficientP;
            } else {
                pending[np] = &job;
                pendingFc[np++] = fc;
            }
            ladders[nl++] = &job;
            ++used;
        }
    }
    FinishPendingCoefficients(pending, pendingFc, np, sr);
    return true;
}

// Prepares the voices' blocks of one slot into jobs, listing ladders and high-passes;
// returns the number of jobs used.
HALX_LANE_KERNEL int PrepareSlot(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                                 const SlotFacts& f, LadderJob* jobs, LadderJob** ladders, int& nl,
                                 LadderJob** highPasses, int& nh) {
    // The control sums of inputs 1 and 2 of all voices, gathered input by input.
    const int batch = std::min(count, kMaxBatchVoices);
    const bool given = f.counts != nullptr && f.factors != nullptr;
    const bool across = given && batch >= gather::kAcrossVoices;
    // Voices of the slot's own context and parameters: the shared form (four voices in loops
    // of four lanes, two or three in one pass voice by voice; a lone voice, faster alone, goes
    // to PrepareLone).
    if (given && count > 1 && count < 4 && PrepareFewVoices(records, sources, count, f, jobs, ladders, nl, highPasses, nh))
        return count;
    if (given && count == 4 && PrepareSharedVoices<4>(records, sources, count, f, jobs, ladders, nl, highPasses, nh))
        return count;
    if (across && count > 4 && count <= kMaxBatchVoices &&
        PrepareSharedVoices<0>(records, sources, count, f, jobs, ladders, nl, highPasses, nh))
        return count;
    float gathered[kMaxBatchVoices * 2];
    if (across) {
        std::uint32_t mixed[kMaxBatchVoices];
        bool skip[kMaxBatchVoices];
        ModuleOutput* const* controls[kMaxBatchVoices];
        for (int v = 0; v < batch; ++v) {
            skip[v] = records[v] == nullptr;
            controls[v] = skip[v] ? nullptr : sources[v] + f.n[0];
        }
        gather::SumAcross<2>(f.records + f.n[0], f.factors + f.n[0], controls, skip, batch, f.counts + 1, gathered,
                             mixed);
    }
    int n = 0;
    for (int v = 0; v < count && n < kMaxBatchVoices; ++v) {
        if (records[v] == nullptr)
            continue;
        switch (PrepareBody(records[v], sources[v], f, jobs[n], across && v < batch ? gathered + 2 * v : nullptr)) {
        case FilterBlock::kLadder: ladders[nl++] = &jobs[n++]; break;
        case FilterBlock::kHighPass: highPasses[nh++] = &jobs[n++]; break;
        default: break;
        }
    }
    return n;
}

// A lone voice, without the frame of the general form.
HALX_LANE_KERNEL int PrepareLone(ModuleRecord* record, ModuleOutput* const* sources, const SlotFacts& f,
                                 LadderJob* jobs, LadderJob** ladders, int& nl, LadderJob** highPasses, int& nh) {
    switch (PrepareBody(record, sources, f, jobs[0])) {
    case FilterBlock::kLadder: ladders[nl++] = &jobs[0]; return 1;
    case FilterBlock::kHighPass: highPasses[nh++] = &jobs[0]; return 1;
    default: return 0;
    }
}

__attribute__((noinline)) int PrepareLoneSse2(ModuleRecord* record, ModuleOutput* const* sources, const SlotFacts& f,
                                             LadderJob* jobs, LadderJob** ladders, int& nl, LadderJob** highPasses,
                                             int& nh) {
    return PrepareLone(record, sources, f, jobs, ladders, nl, highPasses, nh);
}

__attribute__((noinline, target("avx"))) int PrepareLoneAvx(ModuleRecord* record, ModuleOutput* const* sources,
                                                            const SlotFacts& f, LadderJob* jobs, LadderJob** ladders,
                                                            int& nl, LadderJob** highPasses, int& nh) {
    return PrepareLone(record, sources, f, jobs, ladders, nl, highPasses, nh);
}

__attribute__((noinline)) int PrepareSlotAllSse2(ModuleRecord* const* records, ModuleOutput* const* const* sources,
                                                 int count, const SlotFacts& f, LadderJob* jobs, LadderJob** ladders,
                                                 int& nl, LadderJob** highPasses, int& nh) {
    return PrepareSlot(records, sources, count, f, jobs, ladders, nl, highPasses, nh);
}

__attribute__((noinline, target("avx"))) int PrepareSlotAllAvx(ModuleRecord* const* records,
                                                               ModuleOutput* const* const* sources, int count,
                                                               const SlotFacts& f, LadderJob* jobs,
                                                               LadderJob** ladders, int& nl, LadderJob** highPasses,
                                                               int& nh) {
    return PrepareSlot(records, sources, count, f, jobs, ladders, nl, highPasses, nh);
}

// One voice's block: its set-up and its kernel. `factors` as in SlotFacts.
HALX_LANE_KERNEL void RenderOne(ModuleRecord* record, ModuleOutput* const* sources, const ConnectionRecord* records,
                                const std::uint8_t* counts, const float* factors) {
    SlotFacts f;
    MakeSlotFactsInline(record, records, counts, factors, f);
    LadderJob job;
    LadderJob* ladder = nullptr;
    LadderJob* highPass = nullptr;
    int nl = 0, nh = 0;
    const bool avx = VoiceLanesUseAvx();
    (avx ? PrepareLoneAvx : PrepareLoneSse2)(record, sources, f, &job, &ladder, nl, &highPass, nh);
    if (nl > 0) {
        if (__builtin_expect(gLadderReference.load(std::memory_order_relaxed), 0))
            RunLadderReference(job);
        else
            (avx ? RunLadderAvx : RunLadderSse2)(job);
        MatchTopEnd(job, TopEndMatchAt(job.r->context->sampleRate));
    }
    if (nh > 0)
        (avx ? RunHighPassAvx : RunHighPassSse2)(job);
}

void Render(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
            const std::uint8_t* counts) {
    if (static_cast<FilterRecord*>(record)->output.Buffer() == nullptr)
        return;
    RenderOne(record, sources, records, counts, nullptr);
}

ModuleOutput* Output(ModuleRecord* record, int index) {
    return index == 0 ? &static_cast<FilterRecord*>(record)->output : nullptr;
}

void Load(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    auto& P = block->As<FilterParameters>();
    auto word = [&](int p) { return p < count ? static_cast<std::int16_t>(data[p + 2]) : std::int16_t{0}; };
    P.variant = word(kFilterVariant);
    P.cutoffValue = V(word(kFilterCutoff));
    P.resonanceValue = V(word(kFilterResonance));
    P.stored9 = V(word(kFilterReported9));
    P.stored10 = V(word(kFilterReported10));
    P.mode = word(kFilterMode);
    P.stored12 = word(kFilterReported12);
    P.gain = static_cast<float>(word(kFilterInputGain)) * 3.7252903e-9f;
    P.stored14 = static_cast<float>(word(kFilterReported14)) * 3.7252903e-9f;
    P.stored15 = word(kFilterReported15);
    P.stored16 = V(word(kFilterReported16));
    P.model = word(kFilterModel);
    for (float& x : P.mix)
        x = 0.0f;
    P.cutoff = MapCutoff(P.cutoffValue, P.variant, P.mode);
    P.resonance = MapResonance(P.resonanceValue, P.variant, P.mode);
    ApplyMode(P);
}

bool Set(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
         KernelContext*) {
    auto& P = block->As<FilterParameters>();
    const float v = V(value);
    switch (parameter) {
    case kFilterVariant: *display = static_cast<float>(P.variant); *kind = kDisplayChoice; return true;
    case kFilterCutoff:
        P.cutoffValue = v;
        P.cutoff = MapCutoff(v, P.variant, P.mode);
        *display = P.cutoff;
        *kind = kDisplayHertz;
        return true;
    case kFilterResonance:
        P.resonanceValue = v;
        P.resonance = MapResonance(v, P.variant, P.mode);
        *display = P.resonance;
        *kind = kDisplayNumber;
        return true;
    case kFilterReported9: *display = P.stored9; *kind = kDisplayPercent; return true;
    case kFilterReported10: *display = P.stored10; *kind = kDisplayHertz; return true;
    case kFilterMode:
        P.mode = value;
        ApplyMode(P);
        *display = static_cast<float>(P.mode);
        *kind = kDisplayNoText;
        return true;
    case kFilterReported12: *display = static_cast<float>(P.stored12); *kind = kDisplayChoice; return true;
    case kFilterInputGain:
        *display = P.gain > 0.0f ? 20.0f * std::log10(P.gain) : 0.0f;
        *kind = kDisplayDecibel;
        return true;
    case kFilterReported14: *display = P.stored14; *kind = kDisplayChoice; return true;
    case kFilterReported15: *display = static_cast<float>(P.stored15); *kind = kDisplaySwitch; return true;
    case kFilterReported16: *display = P.stored16; *kind = kDisplayHertz; return true;
    case kFilterModel: *display = static_cast<float>(P.model); *kind = kDisplayNumber; return true;
    default: return false;
    }
}

constexpr ParameterDefault kDefaults[] = {
    {kFilterCutoff, 8000}, {kFilterResonance, 4000}, {kFilterReported9, 8000}, {kFilterReported10, 8000},
};

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    ops.type = 4;
    ops.recordSize = sizeof(FilterRecord);
    ops.create = &Create;
    ops.destroy = &Destroy;
    ops.render = &Render;
    ops.output = &Output;
    ops.load = &Load;
    ops.set = &Set;
    ops.defaults = kDefaults;
    return ops;
}

// The connection factors of a slot (ConnectionFactors of its first `controls` connections),
// kept in the record of its first voice while the connections' amounts and shapes stay; null
// without connections or for more than the record keeps.
inline const float* KeptFactors(FilterRecord* holder, const ConnectionRecord* connections, int controls) {
    if (connections == nullptr || controls > 16)
        return nullptr;
    std::uint64_t differ = holder->factorCount == controls ? 0u : 1u;
    for (int k = 0; k < controls; ++k)   // without an early exit: no branch a key
        differ |= holder->factorKeys[k] ^ FactorKey(connections[k]);
    if (differ != 0u) {
        for (int k = 0; k < controls; ++k)
            holder->factorKeys[k] = FactorKey(connections[k]);
        ConnectionFactors(connections, controls, holder->factors);
        holder->factorCount = controls;
    }
    return holder->factors;
}

inline int ControlConnections(const std::uint8_t* counts) {
    return counts != nullptr ? std::min(counts[0] + counts[1] + counts[2], kMaxConnections) : 0;
}

// RenderFilters of one voice, without the frame of many voices' jobs.
__attribute__((noinline)) void RenderLoneFilter(ModuleRecord* record, ModuleOutput* const* sources,
                                                const ConnectionRecord* connections, const std::uint8_t* counts) {
    // A factor is the same value however it is had: kept ones serve a lone voice too.
    RenderOne(record, sources, connections, counts,
              KeptFactors(static_cast<FilterRecord*>(record), connections, ControlConnections(counts)));
}

} // namespace

void RenderFilters(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                   const ConnectionRecord* connections, const std::uint8_t* counts) {
    int lead = 0;
    while (lead < count && records[lead] == nullptr)
        ++lead;
    if (lead == count)
        return;
    if (count - lead == 1) {
        RenderLoneFilter(records[lead], sources[lead], connections, counts);
        return;
    }
    LadderJob jobs[kMaxBatchVoices];
    LadderJob* ladders[kMaxBatchVoices];
    LadderJob* highPasses[kMaxBatchVoices];
    int nl = 0, nh = 0;
    // The voices share the connection list: its amounts after curve and scale once for all.
    const int controls = ControlConnections(counts);
    const float* shared = KeptFactors(static_cast<FilterRecord*>(records[lead]), connections, controls);
    float factors[kMaxConnections];
    if (shared == nullptr && connections != nullptr) {
        ConnectionFactors(connections, controls, factors);
        shared = factors;
    }
    SlotFacts f;
    MakeSlotFactsInline(records[lead], connections, counts, shared, f);
    const bool avx = VoiceLanesUseAvx();
    (avx ? PrepareSlotAllAvx : PrepareSlotAllSse2)(records + lead, sources + lead, count - lead, f, jobs, ladders, nl,
                                                   highPasses, nh);
    const FilterKernels& kernels = FilterKernelsFor(avx, gUseAvx512.load(std::memory_order_relaxed));
    const int ladderCount = nl;
    if (__builtin_expect(gLadderReference.load(std::memory_order_relaxed), 0)) {
        for (int i = 0; i < nl; ++i)
            RunLadderReference(*ladders[i]);
        nl = 0;
    }
    // More than 16 ladders run in one call (so do high-passes eight to a register): the more
    // independent filters side by side, the more of each sample's serial chain the processor
    // overlaps.
    RunLaneGroups(kernels.ladders, ladders, nl);
    if (ladderCount > 0) {
        const TopEndMatch match = TopEndMatchAt(ladders[0]->r->context->sampleRate);
        if (match.d > 0)
            for (int i = 0; i < ladderCount; ++i)
                MatchTopEnd(*ladders[i], match);
    }
    RunLaneGroups(kernels.highPasses, highPasses, nh);
}

bool ProcessorHasAvx512() { return ProcessorFeatures().avx512f; }

void SetFilterLanesAvx512(bool on) { gUseAvx512.store(on && ProcessorFeatures().avx512f, std::memory_order_relaxed); }

void SetFilterLadderReference(bool on) { gLadderReference.store(on, std::memory_order_relaxed); }

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
