/*
 * Renders a stereo delay with feedback, cross-feedback, damping and saturation. Store turns 16-bit
 * words into parameters for both Load and Set; Render derives target times, filter coefficient and
 * limits once per block and then runs both sides sample by sample. Each side reads an interpolated
 * tap for the output, while the plain delayed sample goes through a two-pass low-pass and the
 * saturator back into the line. Smoothed times, filter states and ceiling gains carry over between
 * blocks in the record.
 */
#include "stereodelaymodule.h"

#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/moduletypes.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace halcyonx {

namespace {

using fx::Flush;
using fx::Fraction;
using fx::Word;

constexpr double kPi = 3.14159265358979323846;
// In samples at 44.1 kHz and doubled by Store: the table's ends stand for 400 and 176400 samples,
// about 9 ms and 4 s.
constexpr float kTimeCurve[11] = {200.0f,   400.0f,   800.0f,   1600.0f,  3200.0f, 6400.0f,
                                  12800.0f, 17000.0f, 22050.0f, 44100.0f, 88200.0f};
constexpr float kParameter15Curve[11] = {0.01f, 0.01f, 0.01f, 0.01f, 0.5f, 0.76f, 0.99f, 1.01f, 1.03f, 1.0f, 1.0f};
constexpr std::uint32_t kLength = kStereoDelayLineLength;
constexpr double kWetCeiling = 0.5;   // -6 dBFS

// Wraps without unsigned underflow as long as the delay does not exceed the line length: write 5
// and delay 10 give kLength - 5.
std::uint32_t Behind(std::uint32_t write, std::uint32_t delay) {
    return write >= delay ? write - delay : write + kLength - delay;
}

void SetLevel(StereoDelayParameters& p, float v) {
    p.levelDb = LevelCurveDb(v);
    p.level = fx::LevelFactor(p.levelDb);
}

void Create(ModuleRecord* record, ModuleParameterBlock* block, KernelContext* context) {
    auto* r = static_cast<StereoDelayRecord*>(record);
    InitAudioOutputs(r->outputs, 2, context);
    for (int k = 0; k < 2; ++k) {
        // Forgetting the lines stands for clearing 11 MB: reads of positions not
        // written since give 0.
        r->lineState[k].Forget();
        r->interpolator[k] = 0.0;
        r->band[k] = 0.0;
        r->low[k] = 0.0;
        r->crossValue[k] = 0.0;
        r->ceilingGain[k] = 1.0;
        r->smoothedTime[k] = 0.0;
    }
    r->mix = 0.0f;
    // Damping coefficients come out positive, so the first Render sees a mismatch and computes the
    // peak.
    r->peakCoefficient = -1.0f;
    r->dampingPeak = 1.0;
    // Starting on the target times avoids a glide up from 0, which would sweep the read position
    // through the line. The mix does start at 0 and fades in.
    if (block != nullptr && context != nullptr)
        StereoDelayTargetTimes(block->As<StereoDelayParameters>(), context->sampleRate, context->tempo,
                               r->smoothedTime);
}

void Destroy(ModuleRecord* record) { ReleaseAudioOutputs(static_cast<StereoDelayRecord*>(record)->outputs, 2); }

ModuleOutput* Output(ModuleRecord* record, int index) {
    if (index < 0 || index >= 2)
        return nullptr;
    return &static_cast<StereoDelayRecord*>(record)->outputs[index];
}

// Input samples of an input that holds exactly one connection; null otherwise.
const float* SideInput(const ConnectionRecord* records, ModuleOutput* const* sources, const std::uint8_t* counts,
                       int input, float& gain) {
    // Cleared ahead of the early exit, so the gain is defined for an input with no connection or
    // several, which counts as silent.
    gain = 0.0f;
    if (counts[input] != 1)
        return nullptr;
    const int index = fx::FirstOfInput(counts, input);
    gain = fx::Amount(records, index);
    return fx::SourceBuffer(sources, index);
}

void Render(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
            const std::uint8_t* counts) {
    auto* r = static_cast<StereoDelayRecord*>(record);
    // Without users nothing advances: lines and smoothers stand still and continue from there once
    // an output is used again.
    const bool users0 = fx::HasUsers(r->outputs[0]);
    const bool users1 = fx::HasUsers(r->outputs[1]);
    if (!users0 && !users1)
        return;
    if (counts == nullptr || r->block == nullptr || r->context == nullptr)
        return;
    float* out0 = r->outputs[0].Buffer();
    float* out1 = r->outputs[1].Buffer();
    if ((counts[0] == 1 && out0 == nullptr) || (counts[1] == 1 && out1 == nullptr))
        return;
    const StereoDelayParameters& p = r->block->As<StereoDelayParameters>();
    const KernelContext& ctx = *r->context;

    float gain[2];
    const float* in[2] = {nullptr, nullptr};
    if (records != nullptr) {
        in[0] = SideInput(records, sources, counts, 0, gain[0]);
        in[1] = SideInput(records, sources, counts, 1, gain[1]);
    } else {
        gain[0] = gain[1] = 0.0f;
    }

    double times[2];
    StereoDelayTargetTimes(p, ctx.sampleRate, ctx.tempo, times);
    // With the link on, side 1 runs on side 0's feedback while its own stored value stays
    // untouched.
    const double fb[2] = {p.feedback[0], p.link != 0 ? p.feedback[0] : p.feedback[1]};
    const double cross[2] = {p.cross[0], p.cross[1]};

    // Bypass moves the mix towards 0 by 1 % of the distance per block instead of cutting it. The
    // level goes to 1 at once, and the lines keep running.
    const float target = p.bypass != 0 ? 0.0f : p.mix;
    r->mix += (target - r->mix) * 0.01f;
    const float m = r->mix;
    const float L = p.bypass != 0 ? 1.0f : p.level;

    const float g = StereoDelayDampingCoefficient(p.damping, ctx.sampleRate);
    // Lowers the band damping at high cutoffs: up to g = 1.236 it is 1, at the largest g, 1.414,
    // it is 0.707. StereoDelayDampingPeak repeats this formula and has to follow any change.
    const float kq = std::min(2.0f / g - g / 2.0f, 1.0f);
    const double gd = g;
    const double kd = kq;

    // The glide of the times takes as long at every rate.
    const double glide = 0.0001 / fx::RateFactor(ctx.sampleRate);
    // Feedback and cross-feedback together can exceed a loop gain of 1; the saturator then
    // holds the echoes near 3 (4.5 with the cross value), far above full scale. Where the
    // loop may not decay, what goes back into a line is kept below the level at which the
    // wet share would leave at -6 dBFS (the interpolating tap adds up to 3 dB on a
    // saturated tone): the gain drops at once where it would pass and returns to 1 within
    // about a quarter of a second. A loop that decays is left untouched.
    if (g != r->peakCoefficient) {
        // The peak takes a scan over 513 frequencies, so it is kept until the coefficient changes.
        r->peakCoefficient = g;
        r->dampingPeak = StereoDelayDampingPeak(g);
    }
    const double wetScale = static_cast<double>(m) * L;
    const bool sustains = StereoDelayLoopBound(r->dampingPeak, fb, cross) >= 1.0;
    // Zero switches the ceiling off. At level 1, a mix of 0.5 allows 1.0 into the line and a full
    // mix 0.5.
    const double ceiling = sustains && wetScale > 0.0 ? kWetCeiling / wetScale : 0.0;
    const double recovery = 0.0001 / fx::RateFactor(ctx.sampleRate);
    for (int i = 0; i < kBlockSamples; ++i) {
        double x[2];
        float d[2];
        for (int k = 0; k < 2; ++k) {
            x[k] = in[k] != nullptr ? static_cast<double>(gain[k] * in[k][i]) : 0.0;
            // Moving the read position a little per sample bends the pitch during a time change,
            // where a jump would click.
            r->smoothedTime[k] += (times[k] - r->smoothedTime[k]) * glide;
            d[k] = static_cast<float>(r->smoothedTime[k]);
        }
        double t[2];
        for (int k = 0; k < 2; ++k) {
            fx::LazyLineState& st = r->lineState[k];
            const auto& line = r->lines[k];
            // Whole part and fraction come from the same float, so f stays from 0 to below 1. The
            // cap on the target times leaves room for the sample one further back.
            const auto whole = static_cast<std::uint32_t>(d[k]);
            const double f = static_cast<double>(d[k]) - whole;
            const std::uint32_t j = Behind(st.write, whole);
            const std::uint32_t jm1 = j == 0 ? kLength - 1 : j - 1;
            // A first-order all-pass on two neighbouring samples and its own last output: f = 0.25
            // weights them 0.75, 1 and -0.75, so a constant signal passes at gain 1.
            const double tap = (1.0 - f) * st.Read(line, j) + st.Read(line, jm1) - (1.0 - f) * r->interpolator[k];
            r->interpolator[k] = tap;
            t[k] = Flush(tap);

            // The loop takes the plain sample rather than the tap, so the interpolator colours the
            // output once and not again with every echo.
            const double u = x[k] + fb[k] * static_cast<float>(st.Read(line, j));

            double& b = r->band[k];
            double& l = r->low[k];
            // Two filter passes per sample, in which low moves by the old band and band then by
            // the new low. StereoDelayDampingPeak models exactly this order.
            const double l1 = l + gd * b;
            const double h1 = u - kd * b - l1;
            const double b1 = b + gd * h1;
            const double l2 = l1 + gd * b1;
            const double h2 = u - kd * b1 - l2;
            const double b2 = b1 + gd * h2;
            b = Flush(b2);
            l = Flush(l2);
            const double o = Flush((l1 + l2) * 0.5);

            const double y = 3.0 * SoftSaturate(0.3 * o);
            r->crossValue[k] = cross[k] * y;
            double w = Flush(Flush(r->crossValue[1 - k]) + y);
            double& limit = r->ceilingGain[k];
            if (ceiling > 0.0) {
                // With a ceiling of 1, w = 2.5 drops the gain to 0.4 at once and 1.0 is written.
                // The recovery only creeps towards 1, hence the snap within 1e-9, after which the
                // multiplication is skipped.
                if (std::fabs(w) * limit > ceiling)
                    limit = ceiling / std::fabs(w);
                else if (limit < 1.0)
                    limit = 1.0 - limit < 1e-9 ? 1.0 : limit + (1.0 - limit) * recovery;
                if (limit != 1.0)
                    w *= limit;
            }
            st.Write(r->lines[k], w);
        }
        if (users0 && out0 != nullptr)
            out0[i] = static_cast<float>(((1.0f - m) * x[1] + m * t[1]) * L);
        if (users1 && out1 != nullptr)
            out1[i] = static_cast<float>(((1.0f - m) * x[0] + m * t[0]) * L);
    }
}

// The result is in milliseconds: 22050 samples at 44100 Hz give 500.
float Seconds(float samples, float sampleRate) { return samples / sampleRate * 1000.0f; }

bool Store(StereoDelayParameters& p, int index, std::int16_t value, float* display, int* kind, bool isSet) {
    const float x = Fraction(value);
    const float raw = static_cast<float>(value);
    switch (index) {
    case kStereoDelayTime0:
    case kStereoDelayTime1: {
        const int k = index - kStereoDelayTime0;
        p.time[k] = 2.0f * LookupCurve(x, kTimeCurve);
        // Free time and division are both stored, so switching sync needs no new time value.
        p.division[k] = QuantiseSyncDivision(x);
        if (isSet && k == 0 && p.link != 0) {
            p.time[1] = p.time[0];
            p.division[1] = p.division[0];
        }
        *display = p.sync != 0.0f ? p.division[k] : p.time[k];   // samples; converted by the caller
        *kind = p.sync != 0.0f ? kDisplayTempoFactor : kDisplayMilliseconds;
        return true;
    }
    case kStereoDelayFeedback0:
    case kStereoDelayFeedback1:
        p.feedback[index - kStereoDelayFeedback0] = x;
        if (isSet && index == kStereoDelayFeedback0 && p.link != 0)
            p.feedback[1] = x;
        *display = x;
        *kind = kDisplayNumber;
        return true;
    case kStereoDelayCross0:
    case kStereoDelayCross1:
        p.cross[index - kStereoDelayCross0] = isSet ? 0.5f * x : x;
        if (isSet && index == kStereoDelayCross0 && p.link != 0)
            p.cross[1] = p.cross[0];
        *display = p.cross[index - kStereoDelayCross0];
        *kind = kDisplayNumber;
        return true;
    case kStereoDelayParameter13: p.parameter13 = value; *display = raw; *kind = kDisplayChoice; return true;
    case kStereoDelayDamping:
        // An exponential scale: x = 0 gives 10 Hz, 0.5 about 312 Hz and 1 about 9.7 kHz.
        p.damping = 10.0f * std::pow(1.059f, 120.0f * x);
        *display = p.damping;
        *kind = kDisplayHertz;
        return true;
    case kStereoDelayParameter15: p.parameter15 = LookupCurve(x, kParameter15Curve); *display = p.parameter15; *kind = kDisplayNumber; return true;
    case kStereoDelayLink: p.link = value; *display = raw; *kind = kDisplaySwitch; return true;
    case kStereoDelayMix: p.mix = x; *display = 100.0f * x; *kind = kDisplayPercent; return true;
    case kStereoDelaySync: p.sync = raw; *display = raw; *kind = kDisplaySwitch; return true;
    case kStereoDelayLevel: SetLevel(p, x); *display = p.levelDb; *kind = kDisplayDecibel; return true;
    case kStereoDelayBypass: p.bypass = value; *display = raw; *kind = kDisplaySwitch; return true;
    default: return false;
    }
}

void Load(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    StereoDelayParameters& p = block->As<StereoDelayParameters>();
    float display;
    int kind;
    // Read ahead of the loop because the time parameters come first in it and their branch already
    // looks at the sync switch.
    p.sync = static_cast<float>(Word(data, count, kStereoDelaySync));
    for (int index = kStereoDelayTime0; index <= kStereoDelayBypass; ++index)
        Store(p, index, Word(data, count, index), &display, &kind, false);
    // Cleared last, since the loop has just stored the link word. Both sides keep their own loaded
    // values until a Set turns the link on.
    p.link = 0;
}

bool Set(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
         KernelContext*) {
    const bool handled = Store(block->As<StereoDelayParameters>(), parameter, value, display, kind, true);
    // Store leaves a free time in samples; a synced one shows its division and must not be
    // converted.
    if (handled && (parameter == kStereoDelayTime0 || parameter == kStereoDelayTime1) && *kind == 5)
        *display = Seconds(*display, 44100.0f);   // free times are samples at 44.1 kHz
    return handled;
}

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    ops.type = 28;
    ops.recordSize = sizeof(StereoDelayRecord);
    ops.create = &Create;
    ops.destroy = &Destroy;
    ops.render = &Render;
    ops.output = &Output;
    ops.load = &Load;
    ops.set = &Set;
    return ops;
}

} // namespace

// The filter runs twice per sample, hence twice the rate: 1000 Hz at 44100 gives 2 sin(pi x 1000 /
// 88200) = 0.0712. The limit of 0.25, a cutoff of half the sample rate, holds g at 1.414.
float StereoDelayDampingCoefficient(float cutoffHz, float sampleRate)
{
    const float twiceRate = sampleRate > 0.0f ? 2.0f * sampleRate : 88200.0f;
    return static_cast<float>(2.0 * std::sin(kPi * std::min(cutoffHz / twiceRate, 0.25f)));
}

double StereoDelayDampingPeak(float g) {
    // Per sample s' = A s + B u, o = C s + D u over the state (band, low), where one pass is
    // P = [[1 - g k - g^2, -g], [g, 1]], A = P^2, B = (P + I)(g, 0) and the output averages
    // the low values of both passes.
    const double gd = g;
    const double kd = std::min(2.0f / g - g / 2.0f, 1.0f);
    const double p00 = 1.0 - gd * kd - gd * gd, p01 = -gd, p10 = gd, p11 = 1.0;
    const double a00 = p00 * p00 + p01 * p10, a01 = p00 * p01 + p01 * p11;
    const double a10 = p10 * p00 + p11 * p10, a11 = p10 * p01 + p11 * p11;
    const double b0 = (p00 + 1.0) * gd, b1 = p10 * gd;
    const double c0 = 0.5 * (gd * (1.0 + p00) + p10), c1 = 0.5 * (gd * p01 + 1.0 + p11);
    const double d = 0.5 * gd * gd;
    double peak = 0.0;
    constexpr int kPoints = 512;
    // Steps z along the upper half of the unit circle, from 0 Hz to half the sample rate; with
    // real coefficients the lower half mirrors it.
    for (int n = 0; n <= kPoints; ++n) {
        const std::complex<double> z = std::polar(1.0, kPi * n / kPoints);
        // (zI - A)^-1 B by Cramer's rule.
        const std::complex<double> m00 = z - a00, m11 = z - a11;
        const std::complex<double> det = m00 * m11 - a01 * a10;
        const std::complex<double> x0 = (m11 * b0 + a01 * b1) / det;
        const std::complex<double> x1 = (a10 * b0 + m00 * b1) / det;
        peak = std::max(peak, std::abs(c0 * x0 + c1 * x1 + d));
    }
    return peak;
}

double StereoDelayLoopBound(double dampingPeak, const double feedback[2], const double cross[2]) {
    // The saturator's gain is at most 0.9. Line k takes side k's output and side (1 - k)'s
    // cross value: the bound is the spectral radius of 0.9 peak diag(|fb|) [[1, |c1|], [|c0|, 1]].
    const double a = std::fabs(feedback[0]), d = std::fabs(feedback[1]);
    const double b = a * std::fabs(cross[1]), c = d * std::fabs(cross[0]);
    const double half = 0.5 * (a - d);
    // The larger eigenvalue of the 2 x 2 matrix in closed form. Feedback 0.8 and cross 0.5 on both
    // sides give 0.8 + 0.4 = 1.2, which at a peak of 1 makes a bound of 1.08; without cross it is
    // 0.72 and the loop decays.
    const double radius = 0.5 * (a + d) + std::sqrt(half * half + b * c);
    return 0.9 * dampingPeak * radius;
}

double StereoDelayMaxTime(float sampleRate) {
    // The margin of 2 keeps the tap's second read, one sample further back, inside the line.
    return std::min(kStereoDelayMaxTime * fx::RateFactor(sampleRate), static_cast<double>(kStereoDelayLineLength - 2));
}

void StereoDelayTargetTimes(const StereoDelayParameters& p, float sampleRate, float tempo, double times[2]) {
    const double longest = StereoDelayMaxTime(sampleRate);
    for (int k = 0; k < 2; ++k) {
        const int side = p.link != 0 ? 0 : k;
        double t;
        // The synced time is the sample rate divided by the rate from SyncRate: 2 per second at
        // 48000 Hz is 24000 samples. A rate of 0 gives infinity, which the negated test below
        // turns into the longest time, as it does NaN.
        if (p.sync != 0.0f)
            t = 1.0 / ((1.0f / sampleRate) * SyncRate(p.division[side], tempo));
        else
            t = p.time[side] * fx::RateFactor(sampleRate);
        // Slow tempos (and tempo 0) would reach past the line.
        if (!(t <= longest))
            t = longest;
        if (!(t >= 1.0))
            t = 1.0;
        times[k] = t;
    }
}

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
