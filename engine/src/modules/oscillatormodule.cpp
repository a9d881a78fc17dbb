#include "oscillatormodule.h"
#include "oscillatorlanes.h"

#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/kernel/kernel.h"
#include "engine/src/kernel/kernelclock.h"
#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/moduletypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include <immintrin.h>

// The lane kernels take and return 32-byte vectors but never exist out of line.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace halcyonx {

namespace {

using namespace oscillatorlanes;

// dst[i] += add[i] for i < n.
inline void AddSamples(float* dst, const float* add, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(dst + i), _mm_loadu_ps(add + i)));
    for (; i < n; ++i)
        dst[i] += add[i];
}

constexpr float kModelFactor[9] = {0.2973f, 0.2973f, 0.2973f, 0.2973f, 0.2973f,
                                   0.2973f, 0.2973f, 0.2973f, 0.2973f};
constexpr float kCoarseCurve[4] = {-12.0f, 0.0f, 12.0f, 24.0f};
constexpr float kWidthCurve[7] = {0.504086f, 0.5164f, 0.61195f, 0.7194f, 0.82095f, 0.922459f, 0.97012f};
constexpr float kWidthDepth[7] = {0.0f, 0.0119f, 0.1107f, 0.2164f, 0.3232f, 0.431f, 0.4671f};

float V(std::int16_t word) { return static_cast<float>(word) / 16384.0f; }

float Frac(float x) { return x - std::floor(x); }

// log(v + 1) of the 64 voice numbers, negated for even v (so -0 for voice 0), taken when the
// library loads: the voices' pitch spread leans down and up in turn.
struct VoiceLogTable {
    float entries[64];
    VoiceLogTable() {
        for (int v = 0; v < 64; ++v)
            entries[v] = (v & 1 ? 1.0f : -1.0f) * std::log(static_cast<float>(v + 1));
    }
};
const VoiceLogTable gVoiceLog;

float SignedVoiceLog(int voice) { return gVoiceLog.entries[voice & 63]; }

float ModelFactor(int model) { return model >= 0 && model <= 8 ? kModelFactor[model] : kModelFactor[8]; }

void UpdateCoarse(OscillatorParameters& P) {
    float s = LookupCurve(P.coarseValue, kCoarseCurve);
    // The stored word lands a hair beside the whole semitone its text names: the nearest one.
    if (P.model != 0)
        s = std::round(s);
    P.coarseSemitones = s;
    P.coarseFactor = SemitoneRatio(s);
}

void UpdateBase(OscillatorParameters& P) {
    P.baseFactor = 2.0f * SemitoneRatio(P.rangeSemitones) * P.modelFactor * P.fineFactor * P.coarseFactor;
}

void UpdateRoles(OscillatorParameters& P) {
    P.roleOutputs = 0;
    for (int o = 0; o < 4; ++o) {
        const bool generated = P.roles[o] >= kRoleSaw && P.roles[o] <= kRoleTriangle;
        P.roleBits[o] = generated ? static_cast<std::uint8_t>(1u << P.roles[o]) : std::uint8_t{0};
        if (generated)
            P.roleOutputs |= 1u << o;
    }
    P.externalRole = P.roles[0] == kRoleExternal || P.roles[1] == kRoleExternal || P.roles[2] == kRoleExternal ||
                     P.roles[3] == kRoleExternal || P.role4 == kRoleExternal;
}

void UpdateWidth(OscillatorParameters& P) {
    P.width = P.model == 8 ? LookupCurve(P.widthValue, kWidthCurve) : P.widthValue;
}

// The kernel's clock (injectable in tests) read now, against the block's stamp.
float RandomPhase(const KernelContext* context) {
    const std::int64_t now =
        context != nullptr && context->kernel != nullptr ? context->kernel->Clock().Now() : SteadyTicks(nullptr);
    const std::int64_t stamp = context != nullptr ? context->blockTicks : 0;
    return static_cast<float>((now - stamp) & 0xFF) * 0.0038f;
}

void ClearRing(OscillatorRing& ring) {
    for (float& s : ring.samples)
        s = 0.0f;
}

void SetSoften(OscillatorRecord& r, float sr);

void Create(ModuleRecord* record, ModuleParameterBlock*, KernelContext* context) {
    auto* r = static_cast<OscillatorRecord*>(record);
    InitAudioOutputs(r->outputs, 5, context);
    ClearRing(r->ringA);
    ClearRing(r->ringB);
    ClearRing(r->ringC);
    r->firstBlock = 1;
    r->bandLimitedPulseSeeded = 0;
    r->softenedA[0] = r->softenedA[1] = 0.0f;
    r->softenedB[0] = r->softenedB[1] = 0.0f;
    r->widthAmount = std::numeric_limits<float>::quiet_NaN();   // nothing looked up yet
    r->ratioOfBits = 0xFFFFFFFFu;   // a NaN no pitch sum carries
    r->ratio = SemitoneRatio(std::numeric_limits<float>::quiet_NaN());
    r->widthDepth = 0.0f;
    r->squareLevel = -0.5f;
    r->squareWidth = 0.5f;
    r->squareCounter = 0.0f;
    r->triangleIntegrator = 0.0f;
    r->triangleLowpass = 0.0f;
    r->auxPhase = 0.0f;
    r->auxIncrement = 0.0f;
    r->auxLeadPhase = 0.0f;
    r->postState1 = 0.0f;
    r->postState2 = 0.0f;
    for (float& s : r->syncedSineRing)
        s = 0.0f;
    r->syncedSineWrite = 0;
    r->syncedSineRead = 0;
    r->syncedSineAccumulator = 0.0;
    for (double& s : r->allpassState)
        s = 0.0;
    r->allpassInput[0] = r->allpassInput[1] = 0.0;
    r->dcState = 0.0f;
    const float sr = context != nullptr ? context->sampleRate : 44100.0f;
    r->a0 = std::pow(20.0f, -320.0f / sr);
    r->a0Complement = 1.0f - r->a0;
    // The integrator's rise over a period follows the period in samples: scaled, the
    // triangle keeps its level at every rate.
    r->triangleStep = 0.0023076923f * (44100.0f / sr);
    // The naive saw's steps leave an offset that grows with the edges per sample: the
    // same at every rate for the same frequency in samples.
    r->sawOffset = 0.000641091f * (44100.0f / sr);
    // The synced saws carry that offset uncorrected; what it is at 44.1 kHz is added at
    // the other rates.
    r->syncedSawOffset = 0.000641091f * (44100.0f / sr - 1.0f);
    // The synced sine integrates its sine over the half-steps of a period.
    r->syncedSineGain = 0.004 * (44100.0 / static_cast<double>(sr));
    // The waves reach the output behind their phase by a count of samples: the block-pitch
    // saw, pulse and triangle by 2.7 (the ring's 32 less the band-limited step's 29.3 ahead
    // of its edge), the per-sample ones by 31.5 (started that much behind their phase, where
    // the differentiated parabolas they replace were heard), the sines by none. Each runs ahead of the block-pitch waves by what its lag
    // behind them takes at 44.1 kHz beyond its lag at the running rate, so the waves meet
    // at the phases they meet at 44.1 kHz.
    const float beyond = sr / 44100.0f - 1.0f;
    r->sineLead = 2.7f * beyond;
    r->parabolicLead = -2.0f * 28.8f * beyond;
    // The lead is a time shift: when the pitch moves it follows as the shifted wave's
    // phase would, at most over the lead's length (no step in the phase).
    r->sineLeadRate = std::min(1.0f, 1.0f / std::max(std::fabs(r->sineLead), 1e-6f));
    r->parabolicLeadRate = std::min(1.0f, 2.0f / std::max(std::fabs(r->parabolicLead), 1e-6f));
    // The triangle's blended saw has no ring behind it, as the sines: it runs ahead by the
    // lag of the integrated square (the block-pitch lag of 2.7 less the integrator's half
    // sample) beyond 44.1 kHz, so that the two meet at the phase they meet at 44.1 kHz.
    // From 88.2 kHz on (48 kHz renders as before).
    r->auxLead = sr >= 88200.0f ? 2.2f * beyond : 0.0f;
    r->auxLeadRate = std::min(1.0f, 1.0f / std::max(r->auxLead, 1e-6f));
    // The per-sample waves hold their pitch over each block, where the block-pitch waves move
    // to it: as the pitch moves they run ahead by half a block at 44.1 kHz. From 88.2 kHz on
    // that lead is counted in time and follows the pitch, and their start's lag does not.
    // Below, the start's lag follows the pitch as it always has (48 kHz renders as before; a
    // glide ends 4 samples of its last pitch off there).
    r->parabolicFollow = sr >= 88200.0f ? 16.0f * beyond : 0.5f * r->parabolicLead;
    // The programs' slave renders before its master and reads the master's sync stream a
    // block late: 32 samples, which are 32 samples of 44.1 kHz only at 44.1 kHz. Above it
    // the stream runs behind by what those 32 samples of 44.1 kHz take beyond one block,
    // so that the slave restarts where it does against its master at 44.1 kHz. The lag is
    // a time shift: it follows the pitch as the leads do.
    r->syncLag = sr > 44100.0f ? 32.0f * beyond : 0.0f;
    r->syncLagRate = std::min(1.0f, 1.0f / std::max(r->syncLag, 1e-6f));
    r->postA = std::pow(150.0f, -2400.0f / sr);
    r->postB = std::pow(250.0f, -4000.0f / sr);
    SetSoften(*r, sr);
    r->syncSource = nullptr;
    r->factorCount = -1;
    for (int k = 0; k < 2; ++k) {
        r->keptWords[k] = 0xFFFFFFFFu;   // kind 15: no output's word
        r->keptBuffers[k] = nullptr;
    }
    for (int k = 0; k < 3; ++k) {   // as kept for no source
        r->keptSources[k] = nullptr;
        r->keptSourceWords[k] = 0xFFFFFFFFu;
        r->keptSourceBuffers[k] = nullptr;
    }

    if (r->marker != kOscillatorMarker) {
        for (OscillatorRing* ring : {&r->ringA, &r->ringB, &r->ringC}) {
            ring->read = 32;
            ring->write = 0;
        }
        r->sawPhase = RandomPhase(context);
        r->syncPhase = RandomPhase(context);
        r->previousFrequency = 20.0f;
        r->widthTarget = 0.5f;
        r->widthSmoothed = 0.5f;
        r->previousBlockWidth = 0.5f;
        r->widthOpening = 0.0f;
        r->pulseLevel = -0.5f;
        r->pulseCounter = 0.0f;
        r->sinePhase = 0.0f;
        r->sineTwoCos = 0.0f;
        r->sineY1 = 0.0f;
        r->sineY2 = 0.0f;
        r->sineRamp = 0.0f;
        r->sineRampIncrement = 0.0f;
        r->parabolicSawPhase = 0.01187f;
        r->parabolicPulsePhase = 0.01187f;
        r->sineLeadPhase = kNoLeadYet;
        r->parabolicSawLeadPhase = kNoLeadYet;
        r->parabolicPulseLeadPhase = kNoLeadYet;
        r->parabolicSawRun = kNoLeadYet;
        r->parabolicPulseRun = kNoLeadYet;
        r->syncLagPhase = kNoLeadYet;
        r->bandLimitedPulsePhase = 0.01187f;
        r->bandLimitedPulseSecond = 0.0f;
        r->marker = kOscillatorMarker;
    }
}

void Destroy(ModuleRecord* record) {
    record->header = 0;
    ReleaseAudioOutputs(static_cast<OscillatorRecord*>(record)->outputs, 5);
}

// --- Generators ----------------------------------------------------------------

// The phase runs alone in the serial loop; the divisions before it and the samples after
// it run in vectors. A step adds to the 31 samples before the write index it fell due at,
// so added once the block is in the ring (in the order they fell due) it meets the same
// samples with the same sums.
HALX_LANE_KERNEL void NaiveSawBody(OscillatorRecord& r, const Block& b) {
    OscillatorRing& ring = r.ringA;
    const float step = (b.F - r.previousFrequency) / 32.0f;
    const float sr = b.sr;
    const float offset = r.sawOffset;
    float fg[kBlockSamples], inc[kBlockSamples], ph[kBlockSamples];
    float g = r.previousFrequency;
#pragma GCC unroll 8
    for (int i = 0; i < kBlockSamples; ++i) {
        fg[i] = g;
        g += step;
    }
    for (int i = 0; i < kBlockSamples; ++i)
        inc[i] = fg[i] / sr;
    float phase = r.sawPhase;
    std::uint32_t wrapped = 0;   // bit i: the phase wrapped at sample i
#pragma GCC unroll 8
    for (int i = 0; i < kBlockSamples; ++i) {
        phase -= inc[i];
        ph[i] = phase;
        if (phase < -0.5f) {
            phase += 1.0f;
            wrapped |= 1u << i;
        }
    }
    r.sawPhase = phase;
    const std::uint32_t write0 = ring.write;
    if ((write0 & 31u) == 0u) {
        float* __restrict dst = ring.samples + write0;
        for (int i = 0; i < kBlockSamples; ++i)
            dst[i] = ph[i] - fg[i] * offset;
    } else {
        for (int i = 0; i < kBlockSamples; ++i)
            ring.samples[(write0 + static_cast<std::uint32_t>(i)) & 63u] = ph[i] - fg[i] * offset;
    }
    for (; wrapped != 0u; wrapped &= wrapped - 1u) {
        const int i = __builtin_ctz(wrapped);
        const float period64 = 64.0f * (sr / fg[i]);
        const float x = (-0.5f - ph[i]) * period64;
        ring.write = (write0 + static_cast<std::uint32_t>(i) + 1u) & 63u;
        InsertSawStep(ring, x);
    }
    ring.write = (write0 + 32u) & 63u;
}

void NaiveSawSse2(OscillatorRecord& r, const Block& b) { NaiveSawBody(r, b); }

__attribute__((target("avx"))) void NaiveSawAvx(OscillatorRecord& r, const Block& b) { NaiveSawBody(r, b); }

void NaiveSaw(OscillatorRecord& r, const Block& b) { (VoiceLanesUseAvx() ? NaiveSawAvx : NaiveSawSse2)(r, b); }

// A slave saw that wrapped within the sample before the master's reset (its wrap `x`,
// 64ths of a sample ago, beyond the reset's `s`) steps at its wrap, then from the wrapped
// phase at the reset: one step of both at the reset put the wrap up to a sample late.
inline void WrapBeforeReset(OscillatorRing& ring, float& phase, float x, float s) {
    if (phase < -0.5f && x > s) {
        phase += 1.0f;
        InsertSawStep(ring, x);
    }
}

void SyncedSawBlock(OscillatorRecord& r, const Block& b) {
    OscillatorRing& ring = r.ringA;
    float fg = r.previousFrequency;
    const float step = (b.F - r.previousFrequency) / 32.0f;
    float phase = r.sawPhase;
    for (int i = 0; i < kBlockSamples; ++i) {
        const float inc = fg / b.sr;
        phase -= inc;
        ring.samples[ring.write] = phase - fg * r.syncedSawOffset;
        ring.write = (ring.write + 1) & 63u;
        const float s = b.sync[i];
        if (s != 0.0f) {
            const float reset = 0.5f - s * inc / 64.0f;
            WrapBeforeReset(ring, phase, (-0.5f - phase) * r.period64, s);
            InsertStep(ring, s, reset - phase);
            phase = reset;
        } else if (phase < -0.5f) {
            const float x = (-0.5f - phase) * r.period64;
            phase += 1.0f;
            InsertSawStep(ring, x);
        }
        fg += step;
    }
    r.sawPhase = phase;
}

void SyncedSawPerSample(OscillatorRecord& r, const Block& b) {
    OscillatorRing& ring = r.ringA;
    float phase = r.sawPhase;
    for (int i = 0; i < kBlockSamples; ++i) {
        const float inc = b.f[i] / b.sr;
        const float period64 = 64.0f * (b.sr / b.f[0]);
        phase -= inc;
        ring.samples[ring.write] = phase - b.f[i] * r.syncedSawOffset;
        ring.write = (ring.write + 1) & 63u;
        const float s = b.sync[i];
        if (s != 0.0f) {
            const float reset = 0.5f - s * inc / 64.0f;
            WrapBeforeReset(ring, phase, (-0.5f - phase) * period64, s);
            InsertStep(ring, s, reset - phase);
            phase = reset;
        } else if (phase < -0.5f) {
            const float x = (-0.5f - phase) * period64;
            phase += 1.0f;
            InsertSawStep(ring, x);
        }
    }
    r.sawPhase = phase;
}

// The per-sample path's waves have always had the top end of a wave averaged over each
// sample: at 44.1 kHz -0.5 dB at 8 kHz, -1.15 dB at 12.5 kHz, -1.6 dB at 16 kHz. The
// band-limited waves keep it with a symmetric three-tap filter, run over the half of the
// ring that the block reads (final once the block's steps are in, and so are the two
// samples after it). Counted in samples, that top end would open up with the rate: from
// 88.2 kHz on the side taps weigh more, so that the filter falls as far at 12.5 kHz (within
// 0.3 dB of it up to 16 kHz), and from 132 kHz on they lie two samples apart.
constexpr float kSoftenSide = 0.05f;

void SetSoften(OscillatorRecord& r, float sr) {
    r.softenSide = kSoftenSide;
    r.softenSpacing = 1;
    if (!(sr >= 88200.0f))
        return;
    r.softenSpacing = sr >= 132000.0f ? 2 : 1;
    constexpr double kTwoPiD = 2.0 * 3.14159265358979323846;
    const double at44 = 2.0 * kSoftenSide * (1.0 - std::cos(kTwoPiD * 12500.0 / 44100.0));
    const double here = 2.0 * (1.0 - std::cos(kTwoPiD * 12500.0 * r.softenSpacing / sr));
    r.softenSide = static_cast<float>(at44 / here);
}

// The per-sample path's saw and pulse are heard where its differentiated parabolas were:
// a band-limited wave runs 28.27 samples ahead of its phase (its steps lead the naive
// wrap), the parabolas half a sample behind theirs. A new wave starts that far back.
constexpr float kParabolaBehind = 28.27f + 0.5f;

// The leads of the per-sample waves away from 44.1 kHz. A new wave holds silent at its
// start until its phase has run as far as `lead` samples of its pitch (parabolicLead, in
// samples here), as a later start would; the waves then start behind their phase by a
// count of samples of their first pitch, which stays as it is when the pitch moves, as at
// 44.1 kHz. What moves with the pitch is the lead of the held pitch (`follow`, parabolicFollow):
// the heard phase runs that many samples of its pitch ahead, the lead following it by
// `rate` a sample (no step in the phase). Where `follow` is `lead` (below 88.2 kHz) the
// start's lag follows the pitch instead. One step of the heard phase for a phase step `inc`
// (cycles); `sounding` tells whether the wave is heard yet.
struct PerSampleLead {
    float lead, follow, rate;   // samples (lead not above 0); share of the way per sample
    float o, run;               // the follow lead now (cycles); cycles run while held (kNoLeadYet: heard)
    bool withinSample = false;  // the wave starts where its hold ends within the sample
    float Step(float inc, bool& sounding) {
        if (lead == 0.0f && follow == 0.0f) {
            sounding = true;
            return inc;
        }
        const float before = o;
        o += rate * (follow * inc - o);
        if (run != kNoLeadYet) {
            run += inc;
            const float past = run + (follow == lead ? o : lead * inc);
            if (past < 0.0f) {
                sounding = false;
                return 0.0f;
            }
            run = kNoLeadYet;
            // The saw's first step: only the part past the hold (a whole step started it up
            // to a sample early, ahead of its sync stream and the block-pitch waves). Where
            // `follow` is `lead` the lead's move is in `past` already. The pulse, and the
            // triangle made from it, keeps its whole first step (with the part past the hold,
            // Chime Keys' triangles came out 1.5 dB brighter at 10 kHz at 192 kHz than at
            // 48 kHz).
            if (withinSample) {
                sounding = true;
                return follow == lead ? past : past + (o - before);
            }
        }
        sounding = true;
        return inc + (o - before);
    }
};

// A wave that began in this block at sample `first` after silence: the steps of its first
// edges would reach back into that silence, which stays silent (from the read half on).
void ClearBeforeStart(OscillatorRing& ring, std::uint32_t blockWrite, int first) {
    if (first < 0)
        return;
    for (std::uint32_t k = blockWrite - 32u; k != blockWrite + static_cast<std::uint32_t>(first); ++k)
        ring.samples[k & 63u] = 0.0f;
}

// The per-sample path's saw without sync: the block path's saw with a frequency per
// sample, its steps band-limited as there, stored negated so that it falls between edges
// as the per-sample saw always has.
void BandLimitedSawPerSample(OscillatorRecord& r, const Block& b) {
    OscillatorRing& ring = r.ringA;
    const float sr = b.sr;
    const float offset = r.sawOffset;
    float phase = r.sawPhase;
    PerSampleLead lead{0.5f * r.parabolicLead, r.parabolicFollow, r.parabolicLeadRate, r.parabolicSawLeadPhase,
                       r.parabolicSawRun, true};
    bool starting = lead.run != kNoLeadYet;
    if (lead.o == kNoLeadYet) {
        const float inc = b.f[0] / sr;
        lead.o = lead.follow * inc;
        lead.run = lead.lead * inc < 0.0f ? 0.0f : kNoLeadYet;
        phase = 0.5f - r.parabolicSawPhase + kParabolaBehind * inc;
        phase -= std::floor(phase + 0.5f);
        starting = true;
    }
    const std::uint32_t blockWrite = ring.write;
    int first = -1;
    for (int i = 0; i < kBlockSamples; ++i) {
        const float fi = b.f[i];
        bool sounding;
        const float step = lead.Step(fi / sr, sounding);
        if (!sounding) {
            ring.samples[ring.write] = 0.0f;
            ring.write = (ring.write + 1) & 63u;
            starting = true;
            continue;
        }
        if (starting) {
            first = i;
            starting = false;
        }
        phase -= step;
        ring.samples[ring.write] = fi * offset - phase;
        ring.write = (ring.write + 1) & 63u;
        if (phase < -0.5f) {
            const float x = (-0.5f - phase) * (64.0f * sr / fi);
            phase += 1.0f;
            InsertStep(ring, std::min(x, 64.0f), -1.0f);
        }
    }
    r.sawPhase = phase;
    r.parabolicSawLeadPhase = lead.o;
    r.parabolicSawRun = lead.run;
    ClearBeforeStart(ring, blockWrite, first);
    Soften(ring, r.softenedA, r.softenSide, r.softenSpacing);
}

// The per-sample path's pulse without sync (and the triangle's source): 0.9 times the
// difference of two band-limited saws, the second ahead of the first by the width, which
// steps from the last block's width to the smoothed one. Phases rise from 0 to 1.
void BandLimitedPulsePerSample(OscillatorRecord& r, const Block& b) {
    OscillatorRing& ring = r.ringB;
    const float sr = b.sr;
    const float w0 = r.previousBlockWidth;
    const float w1 = r.widthSmoothed;
    // A block's width moves from the last block's to this one's once the wave sounds; a
    // note's first move takes as long as a block at 44.1 kHz (several blocks at higher rates).
    const float span = r.widthOpening > 32.0f ? r.widthOpening : 32.0f;
    const float step = (w1 - w0) / span;
    int moved = 0;
    float a = r.bandLimitedPulsePhase;
    float c = r.bandLimitedPulseSecond;
    PerSampleLead lead{0.5f * r.parabolicLead, r.parabolicFollow, r.parabolicLeadRate, r.parabolicPulseLeadPhase,
                       r.parabolicPulseRun};
    bool starting = lead.run != kNoLeadYet;
    if (lead.o == kNoLeadYet) {
        const float inc = b.f[0] / sr;
        lead.o = lead.follow * inc;
        lead.run = lead.lead * inc < 0.0f ? 0.0f : kNoLeadYet;
        a = Frac(r.parabolicPulsePhase - kParabolaBehind * inc);
        starting = true;
    }
    const std::uint32_t blockWrite = ring.write;
    int first = -1;
    if (r.bandLimitedPulseSeeded == 0) {
        c = Frac(a + w0);
        r.bandLimitedPulseSeeded = 1;
    }
    float width = w0;
    for (int i = 0; i < kBlockSamples; ++i) {
        bool sounding;
        const float inc = lead.Step(b.f[i] / sr, sounding);
        if (!sounding) {
            c = Frac(a + width);
            ring.samples[ring.write] = 0.0f;
            ring.write = (ring.write + 1) & 63u;
            starting = true;
            continue;
        }
        if (starting) {
            first = i;
            starting = false;
        }
        width += step;
        ++moved;
        a += inc;
        c += inc + step;
        ring.samples[ring.write] = 0.9f * (a - c);
        ring.write = (ring.write + 1) & 63u;
        if (c >= 1.0f) {
            const float rate = inc + step;
            const float x = rate > 0.0f ? (c - 1.0f) * (64.0f / rate) : 0.0f;
            c -= 1.0f;
            InsertStep(ring, std::min(x, 64.0f), 0.9f);
        } else if (c < 0.0f) {
            c += 1.0f;
            InsertStep(ring, 0.0f, -0.9f);
        }
        if (a >= 1.0f) {
            const float x = inc > 0.0f ? (a - 1.0f) * (64.0f / inc) : 0.0f;
            a -= 1.0f;
            InsertStep(ring, std::min(x, 64.0f), -0.9f);
            // Rounding must not move the second saw off the width: placed again where that
            // crosses no wrap.
            const float placed = Frac(a + width);
            if (std::fabs(placed - c) < 0.25f)
                c = placed;
        }
    }
    const float left = span - static_cast<float>(moved);
    if (left > 0.0f) {
        r.previousBlockWidth = width;
        r.widthOpening = left;
    } else {
        r.previousBlockWidth = w1;
        r.widthOpening = 0.0f;
    }
    r.bandLimitedPulsePhase = a;
    r.bandLimitedPulseSecond = c;
    r.parabolicPulseLeadPhase = lead.o;
    r.parabolicPulseRun = lead.run;
    ClearBeforeStart(ring, blockWrite, first);
    Soften(ring, r.softenedB, r.softenSide, r.softenSpacing);
}

// Counter pulse of the block-pitch paths. withSync: the sync variant (excess folded by 64).
void CounterPulse(OscillatorRecord& r, const Block& b, bool withSync) {
    OscillatorRing& ring = r.ringB;
    float fg = r.previousFrequency;
    const float step = (b.F - r.previousFrequency) / 32.0f;
    float level = r.pulseLevel;
    float counter = r.pulseCounter;
    const float width = r.widthSmoothed;
    const float fold = withSync ? 64.0f : 128.0f;
    for (int i = 0; i < kBlockSamples; ++i) {
        const float period64 = 64.0f * b.sr / fg;
        const float threshold = level == 0.5f ? period64 * width : period64;
        counter += 64.0f;
        ring.samples[ring.write] = level;
        ring.write = (ring.write + 1) & 63u;
        const float s = withSync ? b.sync[i] : 0.0f;
        if (s != 0.0f) {
            // An edge of its own within the sample before the master's reset (x beyond s)
            // steps at its place, then the reset: one step at the reset put a rise up to a
            // sample late and dropped a fall.
            if (counter >= threshold) {
                float x = counter - threshold;
                while (x > fold)
                    x -= fold;
                if (x > s) {
                    level = -level;
                    InsertStep(ring, x, 2.0f * level);
                }
            }
            counter = s;
            if (level == -0.5f) {
                level = 0.5f;
                InsertStep(ring, s, 1.0f);
            }
        } else if (counter >= threshold) {
            float x = counter - threshold;
            while (x > fold)
                x -= fold;
            const float old = level;
            level = -level;
            counter = (old - 0.5f) * period64 + counter;
            InsertStep(ring, x, 2.0f * level);
        }
        fg += step;
    }
    r.pulseLevel = level;
    r.pulseCounter = counter;
}

// The fixed square of the block-pitch triangle: width 0.5, ring C.
void FixedSquare(OscillatorRecord& r, const Block& b) {
    OscillatorRing& ring = r.ringC;
    float fg = r.previousFrequency;
    const float step = (b.F - r.previousFrequency) / 32.0f;
    float level = r.squareLevel;
    float counter = r.squareCounter;
    for (int i = 0; i < kBlockSamples; ++i) {
        const float period64 = 64.0f * b.sr / fg;
        const float threshold = level == 0.5f ? period64 * r.squareWidth : period64;
        counter += 64.0f;
        ring.samples[ring.write] = level;
        ring.write = (ring.write + 1) & 63u;
        if (counter >= threshold) {
            float x = counter - threshold;
            const float whole = std::floor(x);
            x = std::fmod(whole, 64.0f) + (x - whole);
            const float old = level;
            level = -level;
            counter = (old - 0.5f) * period64 + counter;
            InsertStep(ring, x, 2.0f * level);
        }
        fg += step;
    }
    r.squareLevel = level;
    r.squareCounter = counter;
}

void SyncedPulsePerSample(OscillatorRecord& r, const Block& b) {
    OscillatorRing& ring = r.ringB;
    float level = r.pulseLevel;
    float counter = r.pulseCounter;
    const float w = r.widthSmoothed;
    float period64 = r.period64;
    float L = std::trunc((level == -0.5f ? w : 1.0f - w) * period64);
    for (int i = 0; i < kBlockSamples; ++i) {
        counter += 64.0f;
        const float period = b.sr / b.f[i];
        period64 = std::trunc(64.0f * period);
        ring.samples[ring.write] = level;
        ring.write = (ring.write + 1) & 63u;
        const float s = b.sync[i];
        if (s != 0.0f) {
            counter = 0.0f;
            if (level == -0.5f) {
                level = 0.5f;
                float x = s;
                while (x > 64.0f)
                    x -= 64.0f;
                InsertStep(ring, x, 1.0f);
                L = std::trunc(w * period64);
            } else {
                L = std::trunc((1.0f - w) * period64);
            }
        } else if (counter > L) {
            const float x = counter - L;
            level = -level;
            counter = x;
            InsertStep(ring, x, 2.0f * level);
            L = level == -0.5f ? std::trunc(w * period64) : std::trunc((1.0f - w) * period64);
        }
    }
    r.pulseLevel = level;
    r.pulseCounter = counter;
}

void RecursiveSine(OscillatorRecord& r, const Block& b) {
    const SineStart start = StartRecursiveSine(r, b);
    const float w = start.w, c = start.c, k = start.k;
    float y1 = start.y1, y2 = start.y2;
    const float rampInc = r.sineRampIncrement;
    float ramp = r.sineRamp;
    float phase = r.sinePhase;
    for (int i = 0; i < kBlockSamples; ++i) {
        ramp -= rampInc;
        if (ramp < -0.5f)
            ramp += 1.0f;
        const float y = c * y1 - y2;
        y2 = y1;
        y1 = y;
        r.sineBuffer[i] = static_cast<float>(SoftSaturate(0.5f * y + 0.03f * k * ramp));
        phase += w;
    }
    r.sineRamp = ramp;
    r.sinePhase = phase;
    r.sineY1 = y1;
    r.sineY2 = y2;
}

void SyncedSine(OscillatorRecord& r, const Block& b) {
    static constexpr double kChainA[4] = {0.0457281, 0.332501, 0.663202, 0.933856};
    static constexpr double kChainB[3] = {0.168088, 0.504486, 0.803781};
    constexpr double kMiddleC = 261.6255653005986;
    const double wh = static_cast<double>(b.F) * 6.28318 / (2.0 * static_cast<double>(b.sr));
    double phase = r.sinePhase;
    // The integral of the sine falls by 6 dB an octave: its gain rises with the frequency, so
    // the synced sine is as loud as the unsynced one at every pitch (as at middle C before).
    // The sum holds the scaled integral, so a change of pitch changes its slope, not its value.
    const double gain = r.syncedSineGain * (static_cast<double>(b.F) / kMiddleC);
    double acc = r.syncedSineAccumulator;
    for (int i = 0; i < kBlockSamples; ++i) {
        const float s = b.sync[i];
        for (int h = 0; h < 2; ++h) {
            if (s != 0.0f && ((h == 0 && s < 32.0f) || (h == 1 && s >= 32.0f)))
                phase = 0.0;
            r.syncedSineRing[r.syncedSineWrite] = static_cast<float>(acc);
            r.syncedSineWrite = (r.syncedSineWrite + 1) & 127u;
            acc += gain * std::sin(phase);
            phase += wh;
        }
    }
    // Without sync events the phase would grow without bound.
    while (phase > 2.0 * 3.14159265358979323846)
        phase -= 2.0 * 3.14159265358979323846;
    r.sinePhase = static_cast<float>(phase);
    r.syncedSineAccumulator = acc;
    for (int i = 0; i < kBlockSamples; ++i) {
        double x = r.syncedSineRing[r.syncedSineRead];
        const double bIn = r.syncedSineRing[(r.syncedSineRead + 1) & 127u];
        r.syncedSineRead = (r.syncedSineRead + 2) & 127u;
        double xPrev = r.allpassInput[0];
        r.allpassInput[0] = x;
        for (int s = 0; s < 4; ++s) {
            const double y = kChainA[s] * (x - r.allpassState[s]) + xPrev;
            xPrev = r.allpassState[s];
            r.allpassState[s] = y;
            x = y;
        }
        const double yA = x;
        x = bIn;
        xPrev = r.allpassInput[1];
        r.allpassInput[1] = x;
        for (int s = 0; s < 3; ++s) {
            const double y = kChainB[s] * (x - r.allpassState[4 + s]) + xPrev;
            xPrev = r.allpassState[4 + s];
            r.allpassState[4 + s] = y;
            x = y;
        }
        const float y = static_cast<float>(yA + x);
        r.dcState = r.a0 * r.dcState + r.a0Complement * y;
        r.sineBuffer[i] = y - r.dcState;
    }
}

void DirectSine(OscillatorRecord& r, const Block& b) {
    float phase = r.sinePhase;
    const float k = kTwoPi / b.sr;
    const float lead = r.sineLead * k;
    const float a = r.sineLeadRate;
    float o = r.sineLeadPhase == kNoLeadYet ? lead * b.f[0] : r.sineLeadPhase;
    if (lead != 0.0f)
        o += a * (lead * b.f[0] - o);
    r.sineBuffer[0] = std::sin(lead == 0.0f ? phase : phase + o);
    for (int i = 0; i < 31; ++i) {
        phase += k * b.f[i];
        if (phase > kTwoPi)
            phase -= kTwoPi;
        if (lead != 0.0f)
            o += a * (lead * b.f[i + 1] - o);
        r.sineBuffer[i + 1] = std::sin(lead == 0.0f ? phase : phase + o);
    }
    r.sineLeadPhase = o;
    phase += k * b.f[31];
    if (phase > kTwoPi)
        phase -= kTwoPi;
    r.sinePhase = phase;
}

// One step of the sync stream's phase for a phase step `inc`, its lag `o` following the pitch.
inline float LaggedSyncStep(float inc, float lag, float rate, float& o) {
    const float before = o;
    o += rate * (lag * inc - o);
    return inc - (o - before);
}

void SyncStream(OscillatorRecord& r, const Block& b, bool perSample, float* out) {
    const float lag = r.syncLag, rate = r.syncLagRate;
    StartSyncLag(r, perSample ? b.f[0] / b.sr : b.F / b.sr);
    float o = r.syncLagPhase;
    float phase = r.syncPhase;
    if (!perSample) {
        const float inc = b.F / b.sr;
        const float period64 = std::trunc(64.0f * b.sr / b.F);
        for (int i = 0; i < kBlockSamples; ++i) {
            phase -= lag != 0.0f ? LaggedSyncStep(inc, lag, rate, o) : inc;
            if (phase < -0.5f) {
                const float before = phase;
                phase += 1.0f;
                out[i] = (-0.5f - before) * period64;
            } else {
                out[i] = 0.0f;
            }
        }
    } else {
        // The divisions in vectors, then the phase alone.
        const float* __restrict f = b.f;
        const float sr = b.sr;
        float inc[kBlockSamples];
        for (int i = 0; i < kBlockSamples; ++i)
            inc[i] = f[i] / sr;
        ClearBlock(out);
        const float period64 = r.period64;
        if (lag != 0.0f) {
            for (int i = 0; i < kBlockSamples; ++i) {
                phase -= LaggedSyncStep(inc[i], lag, rate, o);
                if (phase < -0.5f) {
                    const float before = phase;
                    phase += 1.0f;
                    out[i] = SyncOffset((-0.5f - before) * period64);
                }
            }
        } else {
#pragma GCC unroll 8
            for (int i = 0; i < kBlockSamples; ++i) {
                phase -= inc[i];
                if (phase < -0.5f) {
                    const float before = phase;
                    phase += 1.0f;
                    out[i] = SyncOffset((-0.5f - before) * period64);
                }
            }
        }
    }
    r.syncPhase = phase;
    r.syncLagPhase = o;
}



// Where a voice's output stage writes: its first output with a buffer (null: none), and
// that output's role.
float* StageOutput(const OscillatorJob& j, int& role) {
    const auto& P = j.r->block->As<OscillatorParameters>();
    for (int o = 0; o < 5; ++o) {
        float* out = o == 0 || o == 4 ? j.out[o] : j.r->outputs[o].Buffer();
        if (out != nullptr) {
            role = o < 4 ? P.roles[o] : P.role4;
            return out;
        }
    }
    role = kRoleNone;
    return nullptr;
}

// --- Render ------------------------------------------------------------------------


// Steps 1-11 of a block: inputs, frequencies, per-block values and the roles present.
// `factors`, when given, holds ConnectionFactors of the control groups' records.
// Written once and compiled for SSE2 and for AVX (PrepareSse2, PrepareAvx): its block
// loops are element-wise, so both give the same values.
// Whether any output has the external role (input A is heard).
bool HasExternalRole(const OscillatorParameters& P) { return P.externalRole != 0; }

HALX_LANE_KERNEL void PrepareBody(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                                  const std::uint8_t* counts, OscillatorJob& j, const float* factors,
                                  const InputLayout& layout, bool external, const float* gathered = nullptr,
                                  std::uint32_t gatheredMixed = 0, int pitchFrom = 0) {
    auto* r = static_cast<OscillatorRecord*>(record);
    j.r = r;
    const auto& P = r->block->As<OscillatorParameters>();
    const KernelContext& c = *r->context;
    const float sr = c.sampleRate;

    // 1. Control sums of groups 0-2.
    r->syncSource = nullptr;
    float sums[3];
    std::uint32_t mixed = 0;   // inputs with a source other than a control output
    if (gathered != nullptr) {   // input by input, kNumOscillatorBatch apart
        sums[0] = gathered[0];
        sums[1] = gathered[kNumOscillatorBatch];
        sums[2] = gathered[2 * kNumOscillatorBatch];
        mixed = gatheredMixed;
    } else {
        GatherModuleInputs(records, factors, sources, counts, 3, sums, mixed);
    }
    const int* n = layout.n;
    const int* first = layout.first;

    // 2. Pulse width.
    double target;
    if (n[2] > 0) {
        const float a = static_cast<float>(records[first[2]].amount) / 16384.0f;
        if (!(a == r->widthAmount)) {
            r->widthAmount = a;
            r->widthDepth = LookupCurve(a, kWidthDepth);
        }
        const float depth = r->widthDepth;
        target = 0.506 - (0.5 * static_cast<double>(sums[2]) - 0.5) * static_cast<double>(depth);
    } else {
        target = P.width;
    }
    r->widthTarget = static_cast<float>(target);
    r->widthSmoothed = static_cast<float>(static_cast<double>(r->widthSmoothed) -
                                          (static_cast<double>(r->widthSmoothed) - target) * 0.05);

    // 3. Pitch mode and the audio-rate pitch modulation.
    bool& perSample = j.perSample;
    perSample = false;
    // Only an input 0 with a source other than a control output can take the per-sample path
    // (the only reader of the modulation). Each such source with a buffer writes the whole
    // modulation block, so the last one is what it holds.
    const bool audioPitch = (mixed & 1u) != 0;
    const float* modulationSource = nullptr;
    float modulationAmount = 0.0f;
    // From the last (or, with gathered sums, from pitchFrom: the connections after it have
    // control sources or none).
    for (int k = audioPitch ? (gathered != nullptr ? pitchFrom : n[0] - 1) : -1; k >= 0; --k) {
        const ModuleOutput* src = sources[first[0] + k];
        if (src == nullptr || src->Kind() == kOutputControl)
            continue;
        perSample = true;
        const float* buf = KeptSourceSamples(*r, 0, src);
        if (buf == nullptr)
            continue;
        const ConnectionRecord& rec = records[first[0] + k];
        modulationSource = buf;
        modulationAmount = static_cast<float>(rec.amount) / 16384.0f * ConnectionScale(rec.ScaleIndex());
        break;
    }
    // A zero amount on finite samples makes every modulation sample a zero, which leaves the
    // pitch sum as it is (a sum of products never comes out as -0).
    bool zeroModulation = modulationSource == nullptr;
    if (modulationSource != nullptr && modulationAmount == 0.0f) {
        // x * 0 is +0 or -0 for a finite x and NaN otherwise; a sum of them is NaN where one is.
        using Eight = float __attribute__((vector_size(32)));
        Eight acc = {};
        for (int i = 0; i < kBlockSamples; i += 8) {
            Eight x;
            std::memcpy(&x, modulationSource + i, sizeof x);
            acc += x * 0.0f;
        }
        // Their sum is NaN where a lane is (a sum of zeros never is).
        __m128 lo, hi;
        std::memcpy(&lo, &acc, sizeof lo);
        std::memcpy(&hi, reinterpret_cast<const char*>(&acc) + sizeof lo, sizeof hi);
        zeroModulation = _mm_movemask_ps(_mm_cmpunord_ps(lo, hi)) == 0;
    }

    // 4. Inputs A and B. Input A is only heard through an output of the external role.
    float (&inputA)[kBlockSamples] = j.inputA;
    if (external) {
        ClearBlock(inputA);
        if (n[4] >= 1) {
            const ModuleOutput* src = sources[first[4]];
            const float* buf = src != nullptr && src->Kind() == kOutputAudio ? OutputBuffer(src) : nullptr;
            if (buf != nullptr) {
                const float a = static_cast<float>(records[first[4]].amount) / 16384.0f;
                for (int i = 0; i < kBlockSamples; ++i)
                    inputA[i] = buf[i] * a;
            }
        }
    }
    // Input B as its source and factor (none: zeros).
    const float* inputBSource = nullptr;
    float inputBAmount = 0.0f;
    if (n[5] >= 1) {
        const ModuleOutput* src = sources[first[5]];
        inputBSource = KeptSourceSamples(*r, 1, src);
        inputBAmount = static_cast<float>(records[first[5]].amount) / 16384.0f;
    }

    // 5-6. Spread and frequency.
    const int voice = r->VoiceNumber();
    const float drift = c.driftAmount.load(std::memory_order_relaxed);
    const float spread = SignedVoiceLog(voice) * (drift + 0.3f) * 0.14f;
    const float reference = c.tuningReference.load(std::memory_order_relaxed);
    const float rb = reference * P.baseFactor;
    float (&f)[kBlockSamples] = j.f;
    float& F = j.F;
    // SemitoneRatio is pure: a pitch sum with the last block's bits reuses its ratio.
    auto ratioOf = [r](float st) {
        std::uint32_t bits;
        std::memcpy(&bits, &st, sizeof bits);
        if (bits != r->ratioOfBits) {
            r->ratioOfBits = bits;
            r->ratio = SemitoneRatio(st);
        }
        return r->ratio;
    };
    if (!perSample) {
        const float b0 = inputBSource != nullptr ? inputBSource[0] * inputBAmount : 0.0f;
        F = rb * ratioOf(sums[0]) + 10.0f * b0 + spread;
        if (F >= 17900.0f)
            F = 17900.0f;
        else if (F <= 4.0f)
            F = 4.0f;
    } else {
        bool constant = zeroModulation;
        float modulation[kBlockSamples];
        if (!zeroModulation) {
            for (int i = 0; i < kBlockSamples; ++i)
                modulation[i] = (modulationSource[i] + 0.5f) * modulationAmount * 1.7f;
            // SemitoneRatio is pure: equal arguments (the usual case) reuse its result.
            const float first = sums[0] + modulation[0];
            int differing = 0;   // counted without an early exit, so the loop runs in vectors
            for (int i = 1; i < kBlockSamples; ++i)
                differing += sums[0] + modulation[i] == first ? 0 : 1;
            constant = differing == 0;
        }
        if (constant) {
            // One ratio for the block; the loop runs in vectors of the target's width.
            const float st = zeroModulation ? sums[0] + 0.0f : sums[0] + modulation[0];
            const float base = rb * ratioOf(st);
            if (inputBSource != nullptr) {
                const float* __restrict in = inputBSource;
                for (int i = 0; i < kBlockSamples; ++i) {
                    const float x = base + 10.0f * (in[i] * inputBAmount) + spread;
                    const float lowOrX = x <= 4.0f ? 4.0f : x;
                    f[i] = x >= 19000.0f ? 17900.0f : lowOrX;
                }
            } else {
                for (int i = 0; i < kBlockSamples; ++i) {
                    const float x = base + 10.0f * 0.0f + spread;
                    const float lowOrX = x <= 4.0f ? 4.0f : x;
                    f[i] = x >= 19000.0f ? 17900.0f : lowOrX;
                }
            }
        }
        float inputB[kBlockSamples];
        if (!constant) {
            if (inputBSource != nullptr) {
                for (int i = 0; i < kBlockSamples; ++i)
                    inputB[i] = inputBSource[i] * inputBAmount;
            } else {
                ClearBlock(inputB);
            }
        }
        float lastS = 0.0f, lastRatio = 0.0f;
        for (int i = 0; i < kBlockSamples && !constant; ++i) {
            const float st = sums[0] + modulation[i];
            if (i == 0 || !(st == lastS)) {
                lastRatio = SemitoneRatio(st);
                lastS = st;
            }
            float x = rb * lastRatio + 10.0f * inputB[i] + spread;
            if (x >= 19000.0f)
                x = 17900.0f;
            else if (x <= 4.0f)
                x = 4.0f;
            f[i] = x;
        }
        F = f[0];
    }

    // 7. No glide or smoothing on the first block.
    if (r->firstBlock != 0) {
        r->previousFrequency = F;
        r->widthSmoothed = r->widthTarget;
        r->widthOpening = 32.0f * (sr / 44100.0f);
    }

    // 8. Low-frequency mode.
    if (P.lowFrequency != 0 && P.model == 8) {
        F = P.baseFactor * 26.0f;
        for (float& x : f)
            x = F;
    }

    // 9. Per-block values.
    r->increment = F / sr;
    r->period = sr / F;
    r->period64 = std::trunc(64.0f * r->period);

    // 10. Sync source.
    static const float kNoSync[kBlockSamples] = {};
    const bool syncOn = P.sync != 0;
    if (syncOn && n[3] > 0)
        r->syncSource = KeptSourceSamples(*r, 2, sources[first[3]]);
    const float* sync = r->syncSource != nullptr ? r->syncSource : kNoSync;

    // 11. Roles present.
    // An output's buffer follows from its word (the pool is the record's own).
    for (int k = 0; k < 2; ++k) {
        const AudioOutput& o = r->outputs[4 * k];
        if (o.word != r->keptWords[k]) {
            r->keptWords[k] = o.word;
            r->keptBuffers[k] = o.Buffer();
        }
    }
    j.out[0] = r->keptBuffers[0];
    j.out[4] = r->keptBuffers[1];
    std::uint32_t present = j.out[0] != nullptr ? P.roleBits[0] : 0u;   // bit: 1 << role
    for (std::uint32_t m = P.roleOutputs & ~1u; m != 0u; m &= m - 1u) {
        const int o = __builtin_ctz(m);
        j.out[o] = r->outputs[o].Buffer();
        if (j.out[o] != nullptr)
            present |= P.roleBits[o];
    }
    j.roles = present;
    const bool triangle = j.Triangle();
    // Of a block-pitch voice's frequencies only the triangle reads more than F.
    if (!perSample && triangle)
        for (float& x : f)
            x = F;
    j.sr = sr;
    j.syncOn = syncOn;
    j.sync = sync;
}

void PrepareSse2(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                 const std::uint8_t* counts, OscillatorJob& j, const float* factors) {
    PrepareBody(record, records, sources, counts, j, factors, InputLayout(counts),
                HasExternalRole(record->block->As<OscillatorParameters>()));
}

__attribute__((target("avx"))) void PrepareAvx(ModuleRecord* record, const ConnectionRecord* records,
                                               ModuleOutput* const* sources, const std::uint8_t* counts,
                                               OscillatorJob& j, const float* factors) {
    PrepareBody(record, records, sources, counts, j, factors, InputLayout(counts),
                HasExternalRole(record->block->As<OscillatorParameters>()));
}

void Prepare(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
             const std::uint8_t* counts, OscillatorJob& j, const float* factors = nullptr) {
    (VoiceLanesUseAvx() ? PrepareAvx : PrepareSse2)(record, records, sources, counts, j, factors);
}

// The voices' jobs, and the generators and output stages that run in lanes (sawDone[v],
// pulseDone[v], sineDone[v], stageDone[v]: job v's are among them), in voice order.
struct PreparedVoices {
    int n = 0, nn = 0, nsounding = 0, npulse = 0, ntrianglePulse = 0, nsine = 0, ntriangle = 0;
    OscillatorJob* naive[kNumOscillatorBatch];            // block-pitch saws without sync
    OscillatorJob* sounding[kNumOscillatorBatch];         // per-sample saws that sound
    OscillatorJob* pulses[kNumOscillatorBatch];           // per-sample pulses heard as a pulse
    OscillatorJob* trianglePulses[kNumOscillatorBatch];   // per-sample pulses the triangle integrates
    OscillatorJob* sines[kNumOscillatorBatch];            // block-pitch sines without sync
    OscillatorJob* triangles[kNumOscillatorBatch];        // voices heard as a triangle
    float* triangleOuts[kNumOscillatorBatch];             // and the outputs their stage writes
    bool sawDone[kNumOscillatorBatch] = {};
    bool pulseDone[kNumOscillatorBatch] = {};
    bool sineDone[kNumOscillatorBatch] = {};
    bool stageDone[kNumOscillatorBatch] = {};
};

// A per-sample saw that sounds: its lead on its way, not held at its start.
inline bool SawSounds(const OscillatorRecord& r) {
    return r.parabolicSawLeadPhase != kNoLeadYet && r.parabolicSawRun == kNoLeadYet;
}

// A per-sample pulse that sounds: its lead on its way, not held at its start, its second saw placed.
inline bool PulseSounds(const OscillatorRecord& r) {
    return r.parabolicPulseLeadPhase != kNoLeadYet && r.parabolicPulseRun == kNoLeadYet &&
           r.bandLimitedPulseSeeded != 0;
}

HALX_LANE_KERNEL void PrepareVoicesBody(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                                        const ConnectionRecord* connections, const std::uint8_t* counts,
                                        const float* factors, OscillatorJob* jobs, PreparedVoices& p,
                                        SumAcrossFunction sumAcross) {
    const InputLayout layout(counts);
    const ModuleParameterBlock* block = nullptr;   // the voices normally share one
    bool external = false;
    // With shared factors the control sums of all voices are gathered input by input first.
    const int batch = std::min(count, kNumOscillatorBatch);
    float gathered[kNumOscillatorBatch * 3];
    std::uint32_t mixed[kNumOscillatorBatch];
    std::int8_t lastOther[kNumOscillatorBatch];
    bool skip[kNumOscillatorBatch] = {};
    const bool across = factors != nullptr && batch >= gather::kAcrossVoices;
    if (across) {
        for (int v = 0; v < batch; ++v)
            skip[v] = records[v] == nullptr;
        sumAcross(connections, factors, sources, skip, batch, layout, gathered, mixed, lastOther);
    }
    int n = 0, nn = 0;
    // Voice v's set-up (its sums gathered where given): inlined in two loops, so the one
    // with the gathered sums carries no gathering of its own.
    auto prepare = [&](int v, const float* sums, std::uint32_t mixedBits, int pitchFrom) __attribute__((always_inline)) {
        if (records[v]->block != block) {
            block = records[v]->block;
            external = HasExternalRole(block->As<OscillatorParameters>());
        }
        OscillatorJob& j = jobs[n];
        PrepareBody(records[v], connections, sources[v], counts, j, factors, layout, external, sums, mixedBits,
                    pitchFrom);
        // A lone voice's saws and pulses are cheaper without lanes.
        if (j.Saw() && !j.syncOn && count > 1) {
            if (!j.perSample) {
                p.naive[nn++] = &j;
                p.sawDone[n] = true;
            } else if (SawSounds(*j.r)) {
                p.sounding[p.nsounding++] = &j;
                p.sawDone[n] = true;
            }
        }
        if ((j.roles & ~(1u << kRoleSaw)) != 0u) {
            if (j.Sine() && !j.perSample && !j.syncOn) {
                p.sines[p.nsine++] = &j;
                p.sineDone[n] = true;
            }
            if ((j.Pulse() || j.Triangle()) && j.perSample && !j.syncOn && count > 1 && PulseSounds(*j.r)) {
                if (j.Pulse())
                    p.pulses[p.npulse++] = &j;
                if (j.Triangle())
                    p.trianglePulses[p.ntrianglePulse++] = &j;
                p.pulseDone[n] = true;
            }
            int role = kRoleNone;
            float* out = !j.Saw() && !j.Pulse() && j.Triangle() ? StageOutput(j, role) : nullptr;
            if (out != nullptr) {
                p.triangles[p.ntriangle] = &j;
                p.triangleOuts[p.ntriangle++] = out;
                p.stageDone[n] = true;
            }
        }
        ++n;
    };
    int v = 0;
    for (; across && v < batch && n < kNumOscillatorBatch; ++v)
        if (records[v] != nullptr)
            prepare(v, gathered + v, mixed[v], lastOther[v]);
    for (; v < count && n < kNumOscillatorBatch; ++v)
        if (records[v] != nullptr)
            prepare(v, nullptr, 0u, 0);
    p.n = n;
    p.nn = nn;
}

// Step 12: the generators; the saw's, the per-sample pulse's and the sync stream only when
// the caller has not run them.
void Generate(OscillatorJob& j, bool sawDone, bool syncDone = false, bool pulseDone = false, bool sineDone = false) {
    OscillatorRecord* r = j.r;
    const float sr = j.sr;
    const float* f = j.f;
    const float F = j.F;
    const bool perSample = j.perSample, syncOn = j.syncOn;
    const float* sync = j.sync;
    const bool saw = j.Saw(), pulse = j.Pulse(), sine = j.Sine(), triangle = j.Triangle();
    const Block b{sr, F, f, sync};
    bool& ranA = j.ranA;
    bool& ranB = j.ranB;
    bool& ranC = j.ranC;
    ranA = ranB = ranC = false;
    if (saw) {
        ranA = true;
        if (sawDone) {
        } else if (!perSample) {
            syncOn ? SyncedSawBlock(*r, b) : NaiveSaw(*r, b);
        } else {
            syncOn ? SyncedSawPerSample(*r, b) : BandLimitedSawPerSample(*r, b);
        }
    }
    if (pulse) {
        ranB = true;
        if (!perSample)
            CounterPulse(*r, b, syncOn);
        else if (syncOn)
            SyncedPulsePerSample(*r, b);
        else if (!pulseDone)
            BandLimitedPulsePerSample(*r, b);
    }
    // The block-pitch triangle integrates its own fixed square (ring C).
    j.triangleFromC = !perSample && !syncOn;
    const bool triangleFromC = j.triangleFromC;
    if (triangle && triangleFromC) {
        ranC = true;
        FixedSquare(*r, b);
    }
    if (sine) {
        if (perSample)
            DirectSine(*r, b);
        else if (syncOn)
            SyncedSine(*r, b);
        else if (!sineDone)
            RecursiveSine(*r, b);
    }
    if (triangle && perSample && !syncOn) {
        ranB = true;
        if (!pulseDone)
            BandLimitedPulsePerSample(*r, b);
    }
    if (float* s = j.out[4]; s != nullptr && !syncDone)
        SyncStream(*r, b, perSample, s);
}

// The per-sample path's post filter of one voice, output 0 in place.
HALX_LANE_KERNEL void PostFilterAloneBody(OscillatorRecord* r, float* out) {
    // The two recursions side by side in one register (pairs s1, s2), their input
    // products before and the output after in whole vectors: the same operations.
    const float a = r->postA, bb = r->postB;
    const __m128 coef = _mm_setr_ps(a, bb, a, bb);
    const __m128 complement = _mm_setr_ps(1.0f - a, 1.0f - bb, 1.0f - a, 1.0f - bb);
    alignas(16) float pairs[2 * kBlockSamples];
    for (int i = 0; i < kBlockSamples; i += 4) {
        const __m128 x = _mm_loadu_ps(out + i);
        _mm_store_ps(pairs + 2 * i, _mm_mul_ps(complement, _mm_unpacklo_ps(x, x)));
        _mm_store_ps(pairs + 2 * i + 4, _mm_mul_ps(complement, _mm_unpackhi_ps(x, x)));
    }
    __m128 s = _mm_setr_ps(r->postState1, r->postState2, 0.0f, 0.0f);
#pragma GCC unroll 8
    for (int i = 0; i < kBlockSamples; ++i) {
        float* pair = pairs + 2 * i;
        s = _mm_add_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(pair))), _mm_mul_ps(coef, s));
        _mm_store_sd(reinterpret_cast<double*>(pair), _mm_castps_pd(s));
    }
    r->postState1 = _mm_cvtss_f32(s);
    r->postState2 = _mm_cvtss_f32(_mm_shuffle_ps(s, s, 1));
    const __m128 k1 = _mm_set1_ps(-1.088f), k2 = _mm_set1_ps(1.44f);
    for (int i = 0; i < kBlockSamples; i += 4) {
        const __m128 lo = _mm_load_ps(pairs + 2 * i), hi = _mm_load_ps(pairs + 2 * i + 4);
        const __m128 s1 = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 s2 = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 x = _mm_loadu_ps(out + i);
        _mm_storeu_ps(out + i, _mm_sub_ps(_mm_mul_ps(k1, s1), _mm_mul_ps(k2, _mm_sub_ps(x, s2))));
    }
}

void PostFilterAlone(OscillatorRecord* r, float* out) { PostFilterAloneBody(r, out); }

// The same in AVX's three-operand instructions (fewer register copies).
__attribute__((target("avx"))) void PostFilterAloneAvx(OscillatorRecord* r, float* out) { PostFilterAloneBody(r, out); }

// The saw ring's read half, negated, into out; with postDone the batched post filter
// reads a contiguous half where it lies (postInput points there instead).
inline void ReadSawHalf(OscillatorJob& j, const OscillatorRecord& r, float* out, bool postDone) {
    const std::uint32_t read = r.ringA.read;
    j.postInput = out;
    if (postDone && (read & 31u) == 0u) {
        j.postInput = r.ringA.samples + read;
    } else if ((read & 31u) == 0u) {
        // The read half is contiguous: the negated copy four samples at a time.
        const __m128 sign = _mm_set1_ps(-0.0f);
        for (int i = 0; i < kBlockSamples; i += 4)
            _mm_storeu_ps(out + i, _mm_xor_ps(sign, _mm_loadu_ps(r.ringA.samples + read + i)));
    } else {
        for (int i = 0; i < kBlockSamples; ++i)
            out[i] = -r.ringA.samples[(read + static_cast<std::uint32_t>(i)) & 63u];
    }
}

// Step 13 and the post filter (unless the caller runs it); the block's closing state. With
// stageDone the caller has written the triangle's output stage.
void Finish(OscillatorJob& j, bool postDone, bool stageDone = false) {
    OscillatorRecord* r = j.r;
    const float sr = j.sr;
    const float* f = j.f;
    const float F = j.F;
    const bool perSample = j.perSample, syncOn = j.syncOn;
    const float* sync = j.sync;
    const bool saw = j.Saw(), pulse = j.Pulse(), sine = j.Sine(), triangle = j.Triangle();
    const auto& P = r->block->As<OscillatorParameters>();
    const float* inputA = j.inputA;
    const bool triangleFromC = j.triangleFromC;
    const bool ranA = j.ranA, ranB = j.ranB, ranC = j.ranC;
    (void)sync;
    (void)syncOn;
    (void)F;
    // 13. Output stage: the first output with a buffer.
    bool readA = false, readB = false, readC = false;
    for (int o = 0; o < 5; ++o) {
        float* out = o == 0 || o == 4 ? j.out[o] : r->outputs[o].Buffer();
        if (out == nullptr)
            continue;
        const int role = o < 4 ? P.roles[o] : P.role4;
        j.postInput = out;
        if (saw) {
            readA = true;
            ReadSawHalf(j, *r, out, postDone);
        } else if (pulse) {
            readB = true;
            const std::uint32_t read = r->ringB.read;
            if ((read & 31u) == 0u)   // the read half in one piece (the usual case)
                std::memcpy(out, r->ringB.samples + read, sizeof(float) * kBlockSamples);
            else
                for (int i = 0; i < kBlockSamples; ++i)
                    out[i] = r->ringB.samples[(read + static_cast<std::uint32_t>(i)) & 63u];
        } else if (triangle && stageDone) {
            (triangleFromC ? readC : readB) = true;
        } else if (triangle) {
            OscillatorRing& ring = triangleFromC ? r->ringC : r->ringB;
            (triangleFromC ? readC : readB) = true;
            float aux = r->auxPhase, auxInc = r->auxIncrement;
            float integrator = r->triangleIntegrator, lp = r->triangleLowpass, lead = r->auxLeadPhase;
            for (int i = 0; i < kBlockSamples; ++i) {
                const float fi = f[i];
                aux -= auxInc;
                if (aux < -0.5f)
                    aux += 1.0f;
                auxInc = fi / sr;
                integrator += ring.samples[(ring.read + static_cast<std::uint32_t>(i)) & 63u] * fi * r->triangleStep;
                lp = r->a0 * lp + r->a0Complement * integrator;
                const float d = (fi - 5000.0f) * 0.1f;
                float saw = aux;
                if (r->auxLead != 0.0f) {
                    lead += r->auxLeadRate * (fi * (r->auxLead / sr) - lead);
                    saw -= lead;
                    if (saw < -0.5f)
                        saw += 1.0f;
                }
                out[i] = (0.5f - 0.5f * SoftSaturate5(d)) * saw * 0.03f + (integrator - lp) * 0.05f;
            }
            r->auxLeadPhase = lead;
            r->auxPhase = aux;
            r->auxIncrement = auxInc;
            r->triangleIntegrator = integrator;
            r->triangleLowpass = lp;
        } else if (role == kRoleExternal) {
            for (int i = 0; i < kBlockSamples; ++i)
                out[i] = inputA[i];
        } else if (sine) {
            for (int i = 0; i < kBlockSamples; ++i)
                out[i] = r->sineBuffer[i];
        }
        break;
    }
    if (ranA || readA)
        r->ringA.read = (r->ringA.read + 32u) & 63u;
    if (ranB || readB)
        r->ringB.read = (r->ringB.read + 32u) & 63u;
    if (ranC || readC)
        r->ringC.read = (r->ringC.read + 32u) & 63u;

    // Post filter of the per-sample path.
    if (perSample && !postDone)
        if (float* out = j.out[0])
            PostFilterAlone(r, out);

    r->previousFrequency = F;
    r->firstBlock = 0;
}

void Render(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
            const std::uint8_t* counts) {
    OscillatorJob j;
    Prepare(record, records, sources, counts, j);
    Generate(j, false);
    Finish(j, false);
}

ModuleOutput* Output(ModuleRecord* record, int index) {
    if (index < 0 || index >= 5)
        return nullptr;
    return &static_cast<OscillatorRecord*>(record)->outputs[index];
}

void Load(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    auto& P = block->As<OscillatorParameters>();
    auto word = [&](int p) { return p < count ? static_cast<std::int16_t>(data[p + 2]) : std::int16_t{0}; };
    P.model = word(kOscillatorModel);
    P.rangeSemitones = static_cast<float>(word(kOscillatorRange) * 12);
    P.widthValue = V(word(kOscillatorWidth));
    P.fineFactor = 1.0f + 0.05f * (2.0f * V(word(kOscillatorFine)) - 1.0f);
    P.coarseValue = V(word(kOscillatorCoarse));
    P.sync = word(kOscillatorSync);
    for (int k = 0; k < 4; ++k)
        P.roles[k] = word(kOscillatorRole0 + k);
    P.role4 = word(kOscillatorRole4);
    UpdateRoles(P);
    P.lowFrequency = word(kOscillatorLowFrequency);
    P.parameter18 = V(word(kOscillatorParameter18));
    UpdateCoarse(P);
    P.modelFactor = ModelFactor(P.model);
    UpdateBase(P);
    UpdateWidth(P);
}

bool Set(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
         KernelContext*) {
    auto& P = block->As<OscillatorParameters>();
    const float v = V(value);
    switch (parameter) {
    case kOscillatorModel:
        P.model = value;
        P.modelFactor = ModelFactor(P.model);
        UpdateCoarse(P);
        *display = static_cast<float>(value);
        *kind = kDisplayChoice;
        return true;
    case kOscillatorRange:
        P.rangeSemitones = static_cast<float>(value * 12);
        UpdateBase(P);
        *display = P.rangeSemitones;
        *kind = kDisplayNoText;
        return true;
    case kOscillatorWidth:
        P.widthValue = v;
        UpdateWidth(P);
        *display = P.width;
        *kind = kDisplayNumber;
        return true;
    case kOscillatorFine:
        P.fineFactor = 1.0f + 0.05f * (2.0f * v - 1.0f);
        UpdateBase(P);
        *display = P.fineFactor;
        *kind = kDisplayNumber;
        return true;
    case kOscillatorCoarse:
        P.coarseValue = v;
        UpdateCoarse(P);
        UpdateBase(P);
        *display = std::trunc(std::log(P.coarseFactor) * 17.316f);
        *kind = kDisplaySemitones;
        return true;
    case kOscillatorSync: case kOscillatorRole0: case kOscillatorRole1: case kOscillatorRole2:
    case kOscillatorRole3: case kOscillatorRole4: case kOscillatorLowFrequency:
        if (parameter == kOscillatorSync)
            P.sync = value;
        else if (parameter <= kOscillatorRole3)
            P.roles[parameter - kOscillatorRole0] = value;
        else if (parameter == kOscillatorRole4)
            P.role4 = value;
        if (parameter >= kOscillatorRole0 && parameter <= kOscillatorRole4)
            UpdateRoles(P);
        else if (parameter == kOscillatorLowFrequency)
            P.lowFrequency = value;
        *display = static_cast<float>(value);
        *kind = parameter == kOscillatorRole4 ? kDisplaySwitch : kDisplayNoText;
        return true;
    case kOscillatorParameter18:
        P.parameter18 = v;
        *display = v;
        *kind = kDisplayNumber;
        return true;
    default:
        return false;
    }
}

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    ops.type = 3;
    ops.recordSize = sizeof(OscillatorRecord);
    ops.create = &Create;
    ops.destroy = &Destroy;
    ops.render = &Render;
    ops.output = &Output;
    ops.load = &Load;
    ops.set = &Set;
    return ops;
}

} // namespace

namespace {

// RenderOscillators, compiled for SSE2 and for AVX (the voice lanes' choice): the same
// operations in either encoding.
HALX_LANE_KERNEL void RenderOscillatorsBody(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                                            const ConnectionRecord* connections, const std::uint8_t* counts,
                                            const bool avx) {
    const OscillatorKernels& kernels = OscillatorKernelsFor(avx);
    OscillatorJob jobs[kNumOscillatorBatch];
    // The voices share the connection list: its amounts after curve and scale once for all,
    // kept in the first voice's record while the amounts and shapes stay.
    float factors[kMaxConnections];
    const int controls = counts != nullptr ? std::min(counts[0] + counts[1] + counts[2], kMaxConnections) : 0;
    const float* shared = nullptr;
    OscillatorRecord* holder = nullptr;
    for (int v = 0; v < count && holder == nullptr; ++v)
        holder = static_cast<OscillatorRecord*>(records[v]);
    if (connections != nullptr && holder != nullptr && controls <= 16) {
        // Whole records compared (a factor follows from the amount and shape in them).
        const std::size_t bytes = static_cast<std::size_t>(controls) * sizeof(ConnectionRecord);
        if (holder->factorCount != controls || std::memcmp(holder->factorRecords, connections, bytes) != 0) {
            std::memcpy(holder->factorRecords, connections, bytes);
            ConnectionFactors(connections, controls, holder->factors);
            holder->factorCount = controls;
        }
        shared = holder->factors;
    } else if (connections != nullptr && count > 1) {   // one voice gains nothing by it
        ConnectionFactors(connections, controls, factors);
        shared = factors;
    }
    PreparedVoices prepared;
    PrepareVoicesBody(records, sources, count, connections, counts, shared, jobs, prepared, kernels.sumAcross);
    const int n = prepared.n, nn = prepared.nn;
    OscillatorJob* const* naive = prepared.naive;
    // The per-sample saws of voices that sound (not held at their start) in lanes; the rest
    // in Generate. Their sync streams run in lanes below.
    const bool* sawDone = prepared.sawDone;
    OscillatorJob* const* sounding = prepared.sounding;
    const int nsounding = prepared.nsounding;
    // A group whose voices all carry a sync stream gets the streams from the saw's lanes.
    bool streamDone[kNumOscillatorBatch] = {};
    ForEachLaneGroup(kernels.bandLimitedSaws, nsounding, [&](const SawKernel& kernel, int first, int group) {
        OscillatorJob* const* voices = sounding + first;
        bool sync = true;
        for (int k = 0; k < group && sync; ++k)
            sync = voices[k]->out[4] != nullptr;
        if (sync)
            for (int k = 0; k < group; ++k)
                streamDone[voices[k] - jobs] = true;
        (sync ? kernel.synced : kernel.plain)(voices, group);
    });
    RunLaneGroups(kernels.naiveSaws, naive, nn);
    // The block-pitch sines in lanes.
    RunLaneGroups(kernels.recursiveSines, prepared.sines, prepared.nsine);
    const bool* sineDone = prepared.sineDone;
    // The per-sample pulses of voices that sound in lanes: once for a pulse role, once more
    // for a triangle role (its source), as Generate runs them.
    RunLaneGroups(kernels.bandLimitedPulses, prepared.pulses, prepared.npulse);
    RunLaneGroups(kernels.bandLimitedPulses, prepared.trianglePulses, prepared.ntrianglePulse);
    const bool* pulseDone = prepared.pulseDone;
    // Every voice's generators, then the per-sample sync streams in lanes, then the
    // output stages: a voice's own order is kept and no voice reads another's state.
    OscillatorJob* synced[kNumOscillatorBatch];
    int nsync = 0;
    for (int v = 0; v < n; ++v) {
        OscillatorJob& j = jobs[v];
        const bool stream = j.out[4] != nullptr && !streamDone[v];
        const bool laned = n > 1 && j.perSample && stream;   // a lone voice's is cheaper without lanes
        if ((j.roles & ~(1u << kRoleSaw)) != 0u || (j.Saw() && !sawDone[v]) || (stream && !laned)) {
            Generate(j, sawDone[v], laned || streamDone[v], pulseDone[v], sineDone[v]);
        } else {   // nothing left to generate: what Generate records for the output stage
            j.ranA = j.Saw();
            j.ranB = j.ranC = false;
            j.triangleFromC = !j.perSample && !j.syncOn;
        }
        if (laned)
            synced[nsync++] = &j;
    }
    RunLaneGroups(kernels.syncStreams, synced, nsync);
    // The output stages of the voices heard as a triangle, in lanes.
    OscillatorJob* const* triangles = prepared.triangles;
    float* const* triangleOuts = prepared.triangleOuts;
    const bool* stageDone = prepared.stageDone;
    ForEachLaneGroup(kernels.triangleStages, prepared.ntriangle, [&](StageKernel kernel, int first, int group) {
        kernel(triangles + first, triangleOuts + first, group);
    });
    OscillatorJob* post[kNumOscillatorBatch];
    int npost = 0;
    for (int v = 0; v < n; ++v) {
        OscillatorJob& j = jobs[v];
        // A lone voice filters faster without lanes.
        const bool batched = n > 1 && j.perSample && j.out[0] != nullptr;
        if (j.out[0] != nullptr && j.Saw() && !j.ranB && !j.ranC) {
            // Finish of a saw heard on output 0 with no other ring moved on: the saw ring's
            // read half, negated (for the batched post filter read where it lies).
            OscillatorRecord* r = j.r;
            float* out = j.out[0];
            ReadSawHalf(j, *r, out, batched);
            r->ringA.read = (r->ringA.read + 32u) & 63u;
            if (j.perSample && !batched)
                (avx ? PostFilterAloneAvx : PostFilterAlone)(r, out);
            r->previousFrequency = j.F;
            r->firstBlock = 0;
        } else {
            Finish(j, batched, stageDone[v]);
        }
        if (batched)
            post[npost++] = &j;
    }
    RunLaneGroups(kernels.postFilters, post, npost);
}

void RenderOscillatorsSse2(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                           const ConnectionRecord* connections, const std::uint8_t* counts) {
    RenderOscillatorsBody(records, sources, count, connections, counts, false);
}

__attribute__((target("avx"))) void RenderOscillatorsAvx(ModuleRecord* const* records,
                                                         ModuleOutput* const* const* sources, int count,
                                                         const ConnectionRecord* connections,
                                                         const std::uint8_t* counts) {
    RenderOscillatorsBody(records, sources, count, connections, counts, true);
}

} // namespace

void RenderOscillators(ModuleRecord* const* records, ModuleOutput* const* const* sources, int count,
                       const ConnectionRecord* connections, const std::uint8_t* counts) {
    (VoiceLanesUseAvx() ? RenderOscillatorsAvx : RenderOscillatorsSse2)(records, sources, count, connections, counts);
}

const float* BandLimitedStep() { return kStep; }

void InsertStep(OscillatorRing& ring, float x, float amplitude) {
    if (!(x >= 0.0f))
        x = 0.0f;
    if (x > 128.0f)
        x = 128.0f;   // largest offset any generator passes
    const int xi = static_cast<int>(x);
    const float frac = x - static_cast<float>(xi);
    // The 31 taps four at a time (a + frac (b - a), then x amplitude, as one by one),
    // added to the ring in its one or two contiguous runs.
    const float* a = kStepRows.rows[xi];
    const float* b = kStepRows.rows[xi + 1];
    alignas(16) float taps[32];
    const __m128 vf = _mm_set1_ps(frac), va = _mm_set1_ps(amplitude);
    for (int k = 0; k < 32; k += 4) {
        const __m128 ak = _mm_load_ps(a + k);
        const __m128 sk = _mm_add_ps(ak, _mm_mul_ps(vf, _mm_sub_ps(_mm_load_ps(b + k), ak)));
        _mm_store_ps(taps + k, _mm_mul_ps(va, sk));
    }
    const int start = static_cast<int>((ring.write - 31u) & 63u);
    const int run = std::min(31, 64 - start);
    AddSamples(ring.samples + start, taps, run);
    AddSamples(ring.samples, taps + run, 31 - run);
}

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
