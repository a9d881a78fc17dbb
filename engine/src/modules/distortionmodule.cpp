/*
 * Distorts one audio input block by block, with the curve chosen by the mode parameter. Load and
 * Set turn 16-bit values into parameters; the drive curve and the wet gain depend on the mode, so
 * the order of those assignments matters. Render scales the input by the connection amount, and in
 * the shaping modes applies drive and a symmetry offset, shapes the result and mixes it with the
 * dry signal into output 0. The saturator keeps a one-pole filter and an oversampler in the
 * record, the other shapers one feedback sample, and Create clears them all.
 */
#include "distortionmodule.h"

#include "effectsupport.h"
#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/moduletypes.h"

#include <cmath>

namespace halcyonx {

// Symmetric half-band low-pass: apart from the centre, every second coefficient is practically
// zero. The sum is about 2, which makes up for the level lost when Stage puts a zero after each
// sample.
const double kDistortionHalfBand[kDistortionTaps] = {
    -0.00062701990838, 1.03e-12,          0.00473231950196,  -5.55e-12,         -0.01964123360432,
    1.59e-11,          0.06010721422232,  -3.113e-11,        -0.16302273418814, 4.545e-11,
    0.61844801950169,  0.99999999994862,  0.61844801950169,  4.545e-11,         -0.16302273418814,
    -3.113e-11,        0.06010721422232,  1.59e-11,          -0.01964123360432, -5.55e-12,
    0.00473231950196,  1.03e-12,          -0.00062701990838};

namespace {

using fx::Fraction;
using fx::Word;

constexpr float kFeedbackCurve[11] = {0.0f, 0.003f, 0.01f, 0.05f, 0.1f, 0.2f, 0.25f, 0.5f, 0.8f, 0.9f, 1.0f};
// The last point is 5.0, so the weight 1 - tone in Render can go negative, down to -4.
constexpr float kToneCurve[11] = {0.0f, 0.003f, 0.01f, 0.05f, 0.1f, 0.2f, 0.25f, 0.5f, 0.8f, 0.9f, 5.0f};
constexpr float kSymmetryCurve[11] = {0.001f, 0.003f, 0.01f, 0.05f, 0.1f, 0.2f, 0.25f, 0.5f, 0.8f, 0.9f, 1.0f};
constexpr float kDriveMode0[11] = {1.0f, 1.2f, 1.5f, 1.8f, 2.1f, 2.6f, 3.0f, 3.7f, 4.9f, 5.0f, 6.0f};
constexpr float kDriveMode2[11] = {1.0f, 1.01f, 1.1f, 1.25f, 1.3f, 1.5f, 1.75f, 2.0f, 3.0f, 5.0f, 10.0f};

// Table of the straight line from 0 to 1 that DistortionRamp interpolates in; entry 511 is exactly
// 1.
struct Ramp {
    float r[512];
    Ramp() {
        for (int i = 0; i < 512; ++i)
            r[i] = static_cast<float>(i) / 511.0f;
    }
};
const Ramp kRamp;

// Sum of h_k ring[start + k] over the 23 taps.
double Evaluate(const double* ring, int start) {
    double e = 0.0;
    // Stage passes the index after advancing it, so the sum starts at the oldest entry and wraps
    // once round the ring to the newest.
    int j = start;
    for (int k = 0; k < kDistortionTaps; ++k) {
        e += kDistortionHalfBand[k] * ring[j];
        if (++j == kDistortionTaps)
            j = 0;
    }
    return e;
}

// Writes v and then a zero into a ring, evaluating after each write.
void Stage(double* ring, std::int32_t& index, double v, double& first, double& second) {
    ring[index] = v;
    index = index + 1 == kDistortionTaps ? 0 : index + 1;
    first = Evaluate(ring, index);
    // The inserted zero doubles the sample rate and the filter smooths over the gap. Both writes
    // move the index, so one input sample uses two of the 23 places and gives two outputs.
    ring[index] = 0.0;
    index = index + 1 == kDistortionTaps ? 0 : index + 1;
    second = Evaluate(ring, index);
}

// Gives the modes with a fixed wet gain their value, overwriting the one from the parameter. It
// has to run after wetGain is assigned, or the raw parameter would win.
void ApplyModeGain(DistortionParameters& p) {
    switch (p.mode) {
    case kDistortionSaturator: p.wetGain = 0.3f; break;
    case kDistortionCleanGain: p.wetGain = 0.000001f; break;
    case kDistortionSoftClipper:
    case kDistortionSineFolder:
    case kDistortionCubicLimiter:
    case kDistortionDryOnly: p.wetGain = 1.0f; break;
    default: break;   // mode 6 (and unknown modes) keep the value
    }
}

// The curve depends on the mode, so p.mode must already be set. The inverse is taken just for the
// saturator, whose drive points start at 1.0 and so cannot cause a division by zero.
void SetDrive(DistortionParameters& p, float v) {
    p.drive = DistortionDriveCurve(p.mode, v);
    if (p.mode == kDistortionSaturator)
        p.driveInverse = 1.0f / p.drive;
}

void SetLevel(DistortionParameters& p, float v) {
    p.levelDb = LevelCurveDb(v);
    p.level = fx::LevelFactor(p.levelDb);
}

void Create(ModuleRecord* record, ModuleParameterBlock*, KernelContext* context) {
    auto* d = static_cast<DistortionRecord*>(record);
    InitAudioOutputs(d->outputs, 2, context);
    const double sr = context != nullptr ? context->sampleRate : 44100.0;
    // Filter coefficient per sample, scaled by the rate so that the decay per second stays the
    // same: 10^(-160 / 44100) = 0.9917 at 44.1 kHz. Render uses this stored value and does not
    // follow a later change of rate.
    d->c = std::pow(10.0, -160.0 / sr);
    d->oneMinusC = 1.0 - d->c;
    d->lp = 0.0;
    for (int k = 0; k < kDistortionTaps; ++k) {
        d->oversampler.ringA[k] = 0.0;
        d->oversampler.ringB[k] = 0.0;
    }
    d->oversampler.a = 0;
    d->oversampler.b = 0;
    d->z = 0.0f;
    d->modFeedback = 0.0f;
    d->modDrive = 0.0f;
    // Starts at zero, so the modes that use the smoothed mix fade their wet part in.
    d->smoothedMix = 0.0f;
}

void Destroy(ModuleRecord* record) { ReleaseAudioOutputs(static_cast<DistortionRecord*>(record)->outputs, 2); }

ModuleOutput* Output(ModuleRecord* record, int index) {
    if (index < 0 || index >= 2)
        return nullptr;
    return &static_cast<DistortionRecord*>(record)->outputs[index];
}

void Render(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
            const std::uint8_t* counts) {
    auto* d = static_cast<DistortionRecord*>(record);
    // With no one using either output the block is skipped whole, and filter state and smoothed
    // mix stay where they were.
    if (!fx::HasUsers(d->outputs[0]) && !fx::HasUsers(d->outputs[1]))
        return;
    if (counts == nullptr || records == nullptr || d->block == nullptr || counts[0] == 0)
        return;
    float* out = d->outputs[0].Buffer();
    if (out == nullptr)
        return;
    if (counts[1] != 0 && d->outputs[1].Buffer() == nullptr)
        return;
    const DistortionParameters& p = d->block->As<DistortionParameters>();

    const float g = fx::Amount(records, 0);
    const float* in = fx::SourceBuffer(sources, 0);
    // The connections of both audio inputs come first; the single modulation input follows them.
    const int skip = counts[0] + counts[1];
    float m = 0.0f;
    GatherModuleInputs(records + skip, sources + skip, counts + 2, 1, &m);
    // One modulation value scales feedback and drive together: 0 leaves both as set, 0.5 gives one
    // and a half times, -1 switches both to zero.
    d->modFeedback = (1.0f + m) * p.feedback;
    d->modDrive = (1.0f + m) * p.drive;
    const float Fm = d->modFeedback;
    const float Dm = d->modDrive;

    // Bypass removes the wet part and sets the level to 1, which leaves the dry signal times the
    // connection amount in the shaping modes.
    const float W = p.bypass != 0 ? 0.0f : p.mix;
    const float L = p.bypass != 0 ? 1.0f : p.level;
    // Goes 1 percent of the way to the target per block. Just the cubic limiter and the ramp
    // clipper use it; the other modes take W directly, so their mix changes in one step.
    d->smoothedMix -= (d->smoothedMix - W) * 0.01f;
    const float Ws = d->smoothedMix;
    const float S = p.symmetry;
    const float D = p.drive;
    const float K = p.wetGain;
    const double c = d->c;
    const double c1 = d->oneMinusC;

    // A connection without a buffer reads as silence, so the filter and feedback state still run
    // on.
    auto input = [&](int i) { return in != nullptr ? in[i] : 0.0f; };

    switch (p.mode) {
    case kDistortionSaturator:
        if (p.quality == 0) {
            for (int i = 0; i < kBlockSamples; ++i) {
                const float x = input(i);
                const float u = g * x * Dm - S;
                // lp follows the slow part of the signal, and subtracting it works as a high-pass.
                // The same state is updated again with the shaped sample, so the two updates and
                // the subtractions between them depend on this order.
                d->lp = c * d->lp + c1 * u;
                // Drive acts twice here: modulated within u, and unmodulated on the way into the
                // tanh.
                const float y = DistortionTanh(static_cast<float>((u - d->lp) * D));
                d->lp = c * d->lp + c1 * y;
                out[i] = static_cast<float>((g * x * (1.0f - W) + (y - d->lp) * W) * L);
            }
        } else {
            for (int i = 0; i < kBlockSamples; ++i) {
                const float x = input(i);
                const float u = g * x * Dm - S;
                d->lp = c * d->lp + c1 * u;
                const double v = u - d->lp;
                double s[4];
                d->oversampler.Push(v, s);
                double y4d = 0.0;
                // Four shaped samples are added up to one, without dividing by four. The sum can
                // reach 4, which the saturator's wet gain of 0.3 brings to 1.2; the path without
                // oversampling does not use that gain.
                for (int k = 0; k < 4; ++k)
                    y4d += DistortionTanh(static_cast<float>(D * s[k]));
                const float y4 = static_cast<float>(y4d);
                d->lp = c * d->lp + c1 * y4;
                float h4 = static_cast<float>(y4 - d->lp);
                // Tiny remainders are set to zero before they reach the output as very small,
                // slow-to-process floats.
                if (std::fabs(h4) < 1e-30f)
                    h4 = 0.0f;
                out[i] = (h4 * W * K + g * x * (1.0f - W)) * L;
            }
        }
        break;
    case kDistortionCleanGain:
        // Passes the input at the connection amount alone; mix, level, drive and bypass have no
        // effect in this mode.
        for (int i = 0; i < kBlockSamples; ++i)
            out[i] = g * input(i);
        break;
    case kDistortionSoftClipper:
    case kDistortionSineFolder:
    case kDistortionCubicLimiter:
    case kDistortionRampClipper: {
        const float tone = p.tone;
        for (int i = 0; i < kBlockSamples; ++i) {
            const float x = input(i);
            const float u = g * x * Dm - S;
            // Blends the driven input with the last fed-back output, then adds the blend times
            // feedback to the input. With tone 0.25, feedback 0.5, u 0.4 and z 0.2, z1 is 0.3 +
            // 0.05 = 0.35 and a is 0.175 + 0.4 = 0.575. With tone 0 the old output drops out.
            const float z1 = (1.0f - tone) * u + tone * d->z;
            const float a = z1 * Fm + u;
            float s;
            switch (p.mode) {
            case kDistortionSoftClipper: s = DistortionSoftClip(a); break;
            case kDistortionSineFolder:
                // Drive is already in a and multiplies again, so folding grows faster than the
                // drive itself. Quality 0 adds a further factor of 10.
                s = static_cast<float>(std::sin(p.quality == 0 ? 10.0f * a * Dm : a * Dm));
                break;
            // The factor 10000 makes this close to a hard switch: from a * Dm = 0.0001 upwards the
            // curve is at its limit of 1.
            case kDistortionCubicLimiter: s = DistortionCubic(10000.0 * a * Dm); break;
            default: s = DistortionRamp(a); break;
            }
            // Kept for the next sample, and taken before s is flushed and mixed, so mix and level
            // do not change the feedback.
            d->z = static_cast<float>(SoftSaturate(static_cast<double>(Fm * s)));
            s = fx::Flush(s);
            float o;
            switch (p.mode) {
            // The wet part follows the square of the mix and the dry part falls in a straight
            // line: a mix of 0.5 gives 0.25 wet and 0.5 dry. The level scales the wet part alone.
            case kDistortionSoftClipper: o = s * W * W * L + g * x * (1.0f - W); break;
            case kDistortionSineFolder:
                // With quality 0 the level scales wet and dry together, otherwise the wet part
                // alone.
                o = p.quality == 0 ? (s * W * K + g * x * (1.0f - W)) * L : s * W * K * L + g * x * (1.0f - W);
                break;
            default: o = g * x * (1.0f - Ws) + Ws * s * K; break;
            }
            out[i] = o;
        }
        break;
    }
    case kDistortionDryOnly:
        // Clears the feedback sample, so that a change back to a shaping mode does not start from
        // an old value.
        d->z = 0.0f;
        for (int i = 0; i < kBlockSamples; ++i)
            out[i] = g * input(i) * (1.0f - W);
        break;
    default:
        break;
    }
}

void Load(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    DistortionParameters& p = block->As<DistortionParameters>();
    // Read first, because SetDrive below picks its curve by mode.
    p.mode = Word(data, count, kDistortionMode);
    p.feedback = LookupCurve(Fraction(Word(data, count, kDistortionFeedback)), kFeedbackCurve);
    SetDrive(p, Fraction(Word(data, count, kDistortionDrive)));
    p.parameter10 = Fraction(Word(data, count, kDistortionParameter10));
    p.tone = LookupCurve(Fraction(Word(data, count, kDistortionTone)), kToneCurve);
    p.quality = Word(data, count, kDistortionQuality);
    p.parameter13 = Word(data, count, kDistortionParameter13);
    p.mix = Fraction(Word(data, count, kDistortionMix));
    p.symmetry = LookupCurve(Fraction(Word(data, count, kDistortionSymmetry)), kSymmetryCurve);
    p.wetGain = Fraction(Word(data, count, kDistortionWetGain));
    SetLevel(p, Fraction(Word(data, count, kDistortionLevel)));
    p.bypass = static_cast<std::int32_t>(Fraction(Word(data, count, kDistortionBypass)));
    // Runs last so that modes with a fixed gain replace the wetGain read above.
    ApplyModeGain(p);
}

// Applies one changed value and reports what to display; an unknown number returns false with
// nothing written.
bool Set(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
         KernelContext*) {
    DistortionParameters& p = block->As<DistortionParameters>();
    const float v = Fraction(value);
    switch (parameter) {
    case kDistortionFeedback:
        p.feedback = LookupCurve(v, kFeedbackCurve);
        *display = p.feedback;
        *kind = kDisplayNumber;
        return true;
    case kDistortionDrive:
        SetDrive(p, v);
        *display = p.drive;
        *kind = kDisplayNumber;
        return true;
    case kDistortionMode:
        p.mode = value;
        ApplyModeGain(p);
        SetDrive(p, p.drive);
        *display = static_cast<float>(value);
        *kind = kDisplayChoice;
        return true;
    case kDistortionParameter10:
    case kDistortionTone:
        (parameter == kDistortionParameter10 ? p.parameter10 : p.tone) = static_cast<float>(value);
        *display = static_cast<float>(value);
        *kind = kDisplayNumber;
        return true;
    case kDistortionQuality:
    case kDistortionParameter13:
        (parameter == kDistortionQuality ? p.quality : p.parameter13) = value;
        *display = static_cast<float>(value);
        *kind = kDisplaySwitch;
        return true;
    case kDistortionMix:
        p.mix = v;
        *display = v * 100.0f;
        *kind = kDisplayPercent;
        return true;
    case kDistortionSymmetry:
        p.symmetry = LookupCurve(v, kSymmetryCurve);
        *display = p.symmetry;
        *kind = kDisplayNumber;
        return true;
    case kDistortionWetGain:
        p.wetGain = v;
        // In a mode with a fixed gain the new value is replaced at once, and the display shows the
        // fixed one.
        ApplyModeGain(p);
        *display = p.wetGain;
        *kind = kDisplayNumber;
        return true;
    case kDistortionLevel:
        SetLevel(p, v);
        *display = p.levelDb;
        *kind = kDisplayDecibel;
        return true;
    case kDistortionBypass:
        p.bypass = value;
        *display = static_cast<float>(value);
        *kind = kDisplaySwitch;
        return true;
    default:
        return false;
    }
}

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    ops.type = 32;
    ops.recordSize = sizeof(DistortionRecord);
    ops.create = &Create;
    ops.destroy = &Destroy;
    ops.render = &Render;
    ops.output = &Output;
    ops.load = &Load;
    ops.set = &Set;
    return ops;
}

} // namespace

// Turns one sample into four by doubling the rate twice. The two results of the first stage must
// enter ringB in time order, since its contents are the history of the second filter.
void DistortionOversampler::Push(double v, double out[4]) {
    double e1, e2;
    Stage(ringA, a, v, e1, e2);
    Stage(ringB, b, e1, out[0], out[1]);
    Stage(ringB, b, e2, out[2], out[3]);
}

// Uses tanh(t) = 1 - 2 / (exp(2t) + 1), with the exponential cut after the fifth power. At t = 1
// the sum is 7.267 and the result 0.758, against 0.762 for the true tanh. Working on the absolute
// value keeps the curve symmetric and the result within -1..1.
float DistortionTanh(float x) {
    const float t = std::fabs(x);
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float t4 = t3 * t;
    const float t5 = t4 * t;
    const float e = 1.0f + 2.0f * t + 2.0f * t2 + 1.3333334f * t3 + 0.6666667f * t4 + 0.26666668f * t5;
    const float r = 1.0f - 2.0f / (e + 1.0f);
    return x < 0.0f ? -r : r;
}

float DistortionSoftClip(float a) {
    constexpr float kTwoThirds = 0.6666667f;
    float s = a;
    if (std::fabs(s) < kTwoThirds)
        s = 2.0f * s;
    if (std::fabs(s) >= kTwoThirds) {
        if (s > 0.0f) {
            const float q = 2.0f - 3.0f * s;
            s = (3.0f - q * q) * 0.33333334f;
        }
        if (s < 0.0f) {
            const float q = 2.0f - 3.0f * std::fabs(s);
            s = (3.0f - q * q) * -0.33333334f;
        }
    }
    if (std::fabs(s) > kTwoThirds)
        s = s > 0.0f ? 1.0f : -1.0f;
    return s;
}

// The cubic reaches 1 at b = 1 with slope zero, so it meets the flat part without a corner; b =
// 0.5 gives 0.75 - 0.0625 = 0.6875.
float DistortionCubic(double b) {
    if (b > -1.0 && b < 1.0)
        return static_cast<float>(1.5 * b - 0.5 * b * b * b);
    return b > 0.0 ? 1.0f : -1.0f;
}

// Negative input gives 0 and input above 1 gives 1. Between them the table returns the input
// itself: 0.5 gives x = 255.5, halfway between entries 255 and 256, which is 0.5 again.
float DistortionRamp(float a) {
    const float b = a < -1.0f ? -1.0f : a;
    if (b > 1.0f)
        return 1.0f;
    if (b < 0.0f)
        return 0.0f;
    const float x = 511.0f * b;
    const int i = static_cast<int>(x);
    // An input of exactly 1 gives i = 511, and the interpolation below would read entry 512, past
    // the end of the table.
    if (i >= 511)
        return kRamp.r[511];
    const float f = x - static_cast<float>(i);
    return (1.0f - f) * kRamp.r[i] + f * kRamp.r[i + 1];
}

// Maps a drive setting by mode: tables for saturator and soft clipper, a line from 1.44 to about
// 7.8 for the sine folder, and a constant 1 where drive cannot be adjusted. Other modes use v
// unchanged.
float DistortionDriveCurve(int mode, float v) {
    switch (mode) {
    case kDistortionSaturator: return LookupCurve(v, kDriveMode0);
    case kDistortionSoftClipper: return LookupCurve(v, kDriveMode2);
    case kDistortionSineFolder: return static_cast<float>(6.359997 * static_cast<double>(v) + 1.44);
    case kDistortionCubicLimiter:
    case kDistortionDryOnly: return 1.0f;
    default: return v;
    }
}

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
