// The voice oscillator's generators: the saws, pulses, squares, sines and sync stream of one
// voice's block, written into its rings and buffers.
#include "oscillatorvoice.h"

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

namespace halcyonx::oscillatorvoice {

using namespace oscillatorlanes;

namespace {

float Frac(float x) { return x - std::floor(x); }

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

} // namespace

void NaiveSaw(OscillatorRecord& r, const Block& b) { (VoiceLanesUseAvx() ? NaiveSawAvx : NaiveSawSse2)(r, b); }

namespace {

// A slave saw that wrapped within the sample before the master's reset (its wrap `x`,
// 64ths of a sample ago, beyond the reset's `s`) steps at its wrap, then from the wrapped
// phase at the reset: one step of both at the reset put the wrap up to a sample late.
inline void WrapBeforeReset(OscillatorRing& ring, float& phase, float x, float s) {
    if (phase < -0.5f && x > s) {
        phase += 1.0f;
        InsertSawStep(ring, x);
    }
}

} // namespace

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

namespace {

// The per-sample path's waves have always had the top end of a wave averaged over each
// sample: at 44.1 kHz -0.5 dB at 8 kHz, -1.15 dB at 12.5 kHz, -1.6 dB at 16 kHz. The
// band-limited waves keep it with a symmetric three-tap filter, run over the half of the
// ring that the block reads (final once the block's steps are in, and so are the two
// samples after it). Counted in samples, that top end would open up with the rate: from
// 88.2 kHz on the side taps weigh more, so that the filter falls as far at 12.5 kHz (within
// 0.3 dB of it up to 16 kHz), and from 132 kHz on they lie two samples apart.
constexpr float kSoftenSide = 0.05f;

} // namespace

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

namespace {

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

} // namespace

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
    // A step, and where the triangle integrates the wave its integral's share.
    const auto insert = [&](float x, float amplitude) {
        InsertStep(ring, x, amplitude);
        if (r.triangleHeard != 0)
            InsertStepIntegral(r.ringE, ring.write, x, amplitude);
    };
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
            insert(std::min(x, 64.0f), 0.9f);
        } else if (c < 0.0f) {
            c += 1.0f;
            insert(0.0f, -0.9f);
        }
        if (a >= 1.0f) {
            const float x = inc > 0.0f ? (a - 1.0f) * (64.0f / inc) : 0.0f;
            a -= 1.0f;
            insert(std::min(x, 64.0f), -0.9f);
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
    if (r.triangleHeard != 0)
        ClearBeforeStart(r.ringE, blockWrite, first);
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
            if (r.triangleHeard != 0)
                InsertStepIntegral(r.ringE, ring.write, x, 2.0f * level);
        }
        fg += step;
    }
    r.squareLevel = level;
    r.squareCounter = counter;
}

namespace {

// Samples that the blended saw's phase runs ahead of where the saw without a ring was heard:
// a wave of ring T reaches the output 2.7 samples behind its phase (the ring's 32 less the
// band-limited step's 29.3 ahead of its edge), and the integrated square half a sample later
// than its rectangles' sum did (its integral between samples), which the saw follows.
constexpr float kRampRingLag = 2.2f;

} // namespace

// The blended saw falls from 0.5 to -0.5 and steps up at each wrap, where a naive saw aliased
// (-45 dB of energy off the harmonics at C8). Band-limited as the block-pitch saw is, its phase
// runs ahead by its ring's lag: it meets the integrated square where the naive one did, at
// every rate, a block's pitch later (as the square is).
void TriangleRamp(OscillatorRecord& r, const Block& b) {
    OscillatorRing& ring = r.ringT;
    const float sr = b.sr;
    float aux = r.auxPhase, auxInc = r.auxIncrement, lead = r.auxLeadPhase, previous = r.rampPhase;
    const std::uint32_t write0 = ring.write;
    for (int i = 0; i < kBlockSamples; ++i) {
        const float fi = b.f[i];
        aux -= auxInc;
        if (aux < -0.5f)
            aux += 1.0f;
        auxInc = fi / sr;
        float ahead = kRampRingLag * auxInc;
        if (r.auxLead != 0.0f) {
            lead += r.auxLeadRate * (fi * (r.auxLead / sr) - lead);
            ahead += lead;
        }
        float phase = aux - ahead;
        if (phase < -0.5f)
            phase += 1.0f;
        const std::uint32_t at = (write0 + static_cast<std::uint32_t>(i)) & 63u;
        if (phase - previous > 0.5f) {
            // Wrapped within this sample: the sample keeps the phase before the wrap and the
            // step goes in as the naive saw's does.
            const float before = phase - 1.0f;
            const float fall = previous - before;
            ring.samples[at] = before - fi * r.sawOffset;
            ring.write = (at + 1u) & 63u;
            InsertSawStep(ring, fall > 0.0f ? (-0.5f - before) * (64.0f / fall) : 0.0f);
        } else {
            ring.samples[at] = phase - fi * r.sawOffset;
        }
        previous = phase;
    }
    ring.write = (write0 + 32u) & 63u;
    r.auxPhase = aux;
    r.auxIncrement = auxInc;
    r.auxLeadPhase = lead;
    r.rampPhase = previous;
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

namespace {

// One step of the sync stream's phase for a phase step `inc`, its lag `o` following the pitch.
inline float LaggedSyncStep(float inc, float lag, float rate, float& o) {
    const float before = o;
    o += rate * (lag * inc - o);
    return inc - (o - before);
}

} // namespace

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

} // namespace halcyonx::oscillatorvoice
