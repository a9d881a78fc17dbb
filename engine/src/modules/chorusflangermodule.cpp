#include "chorusflangermodule.h"

#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/moduletypes.h"

#include <cmath>

namespace halcyonx {

namespace {

using fx::Flush;
using fx::Fraction;
using fx::Word;

constexpr double kTwoPi = 6.283185307179586;
// Samples at 44.1 kHz between neighbouring taps, before the spread factor scales them; without
// spread the fourth tap's base delay is 3 x 1.99 = 5.97 samples longer than the first's.
constexpr double kTapSpacing = 1.9895347141858912;
constexpr float kDelayCurve[14] = {1.0f,   10.0f,  50.0f,  100.0f,  150.0f,  200.0f,  250.0f,
                                   300.0f, 400.0f, 500.0f, 1000.0f, 1500.0f, 2250.0f, 3500.0f};
constexpr float kRateCurve[9] = {0.01f, 0.03f, 0.1f, 0.4f, 0.7f, 1.0f, 1.8f, 2.9f, 5.0f};
// Brings a position that may be negative or past the end into 0..length-1. The C++ remainder keeps
// the sign of j, hence the added n: with length 8192, -3 becomes 8189. The length must not be
// zero, which FollowRate ensures before Render reads a line.
std::uint32_t Wrap(std::int64_t j, std::uint32_t length) {
    const auto n = static_cast<std::int64_t>(length);
    j %= n;
    if (j < 0)
        j += n;
    return static_cast<std::uint32_t>(j);
}

// Converting NaN or infinity to an integer is undefined in C++, so such a delay counts as 0.
// Otherwise 405.25 gives 405, and callers get the fraction from the difference.
std::int64_t WholePart(double d) { return std::isfinite(d) ? static_cast<std::int64_t>(d) : 0; }

// Reads D samples behind the write position without interpolating. With write 1000 and D 300.5 the
// position 699.5 is cut to 699; with write 100 it is -200.5, cut to -200 and wrapped to 7992 in a
// line of 8192.
double FeedbackRead(const ChorusFlangerRecord& r, int line, float D) {
    const fx::LazyLineState& st = r.lineState[line];
    const float position = static_cast<float>(st.write) - D;
    const std::uint32_t j = Wrap(std::isfinite(position) ? static_cast<std::int64_t>(position) : 0, r.length);
    return static_cast<float>(st.Read(r.lines[line], j));
}

// Sets the line length for the context's rate; a new length starts from silent lines.
void FollowRate(ChorusFlangerRecord& r, float sampleRate) {
    // Render calls this for each block, so an unchanged rate leaves at once. The zero length that
    // Create sets for fresh lines forces the full pass.
    if (r.lengthRate == sampleRate && r.length != 0)
        return;
    const std::uint32_t length = ChorusLineLength(sampleRate);
    // Samples stored under one length would be read at wrong delays under another. Rates that
    // share a length, such as 96 and 192 kHz, both capped at 16384, keep the contents.
    if (length != r.length)
        for (fx::LazyLineState& st : r.lineState)
            st.Forget();
    r.length = length;
    r.lengthRate = sampleRate;
}

// 32 samples of a sine LFO by recurrence; advances the phase.
void RunLfo(double& phase, float rate, float sampleRate, double* y) {
    const float w = static_cast<float>(kTwoPi * rate / sampleRate);
    while (phase >= kTwoPi)
        phase -= kTwoPi;
    // Seeds the recurrence sin(t) = 2 cos(w) sin(t - w) - sin(t - 2w) with the two values before
    // the block, so y[0] is sin(phase). Seeding again from the phase in each call stops rounding
    // errors from growing across blocks and lets the rate change without a jump in the wave.
    double y1 = std::sin(phase - w);
    double y2 = std::sin(phase - 2.0 * w);
    const double c = 2.0 * std::cos(static_cast<double>(w));
    for (int n = 0; n < kBlockSamples; ++n) {
        const double v = c * y1 - y2;
        y[n] = v;
        y2 = y1;
        y1 = v;
        phase += w;
    }
}

void SetLevel(ChorusFlangerParameters& p, float v) {
    p.levelDb = LevelCurveDb(v);
    p.level = fx::LevelFactor(p.levelDb);
}

void Create(ModuleRecord* record, ModuleParameterBlock* block, KernelContext* context) {
    auto* r = static_cast<ChorusFlangerRecord*>(record);
    InitAudioOutputs(r->outputs, 2, context);
    for (int k = 0; k < 8; ++k) {
        r->interpolator[k] = 0.0;
        r->feedbackFilter[k] = 0.0;
        r->previousFeedback[k] = 0.0;
    }
    for (double& ph : r->lfoPhase)
        ph = 0.0;
    // The wet part fades in from zero, while delay, rate, depth and feedback start at their
    // parameter values and need no glide.
    r->mix = 0.0f;
    if (block != nullptr) {
        const ChorusFlangerParameters& p = block->As<ChorusFlangerParameters>();
        r->delay = p.delay;
        r->rate = p.freeRate;
        r->depth = p.depth;
        r->feedback = p.feedback;
    } else {
        r->delay = r->rate = r->depth = r->feedback = 0.0f;
    }
    // These fields are read before being set, because the memory may still hold an earlier
    // instance, which the marker reveals. Spread is reset just when the marker is absent;
    // otherwise its smoothed value carries on.
    if (r->marker != kChorusMarker || r->released != 0) {
        // Fresh lines: forgetting them reads as cleared memory without touching it.
        if (r->marker != kChorusMarker)
            r->spread = 0.0f;
        r->marker = kChorusMarker;
        r->length = 0;
        r->lengthRate = 0.0f;
        for (fx::LazyLineState& st : r->lineState)
            st.Forget();
    } else {
        // Re-created without a release: the lines keep their contents (no memory is touched).
        for (fx::LazyLineState& st : r->lineState)
            st.Restart();
    }
    r->released = 0;
    FollowRate(*r, context != nullptr ? context->sampleRate : 44100.0f);
}

void Destroy(ModuleRecord* record) {
    auto* r = static_cast<ChorusFlangerRecord*>(record);
    ReleaseAudioOutputs(r->outputs, 2);
    // The delay memory counts as cleared from here on (see LazyLineState).
    r->released = 1;
}

ModuleOutput* Output(ModuleRecord* record, int index) {
    if (index < 0 || index >= 2)
        return nullptr;
    return &static_cast<ChorusFlangerRecord*>(record)->outputs[index];
}

void Render(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
            const std::uint8_t* counts) {
    auto* r = static_cast<ChorusFlangerRecord*>(record);
    if (counts == nullptr || records == nullptr || r->block == nullptr || r->context == nullptr)
        return;
    float* out0 = r->outputs[0].Buffer();
    float* out1 = r->outputs[1].Buffer();
    // Without a connection on the first input the block is left untouched, and neither the lines
    // nor the smoothed values advance.
    if (counts[0] == 0 || out0 == nullptr)
        return;
    const bool stereo = counts[1] != 0;
    if (stereo && out1 == nullptr)
        return;
    const ChorusFlangerParameters& p = r->block->As<ChorusFlangerParameters>();
    const KernelContext& ctx = *r->context;
    FollowRate(*r, ctx.sampleRate);
    const double q = fx::RateFactor(ctx.sampleRate);   // delays below are samples at 44.1 kHz

    // Connections are grouped by input, so those of both audio inputs are stepped over to reach
    // the four modulation inputs. With one connection on each audio input, modulation starts at
    // record 2.
    const int skip = counts[0] + counts[1];
    float c[4];
    GatherModuleInputs(records + skip, sources + skip, counts + 2, 4, c);

    // Bypass lowers the mix target, so the wet part fades out while the lines keep running; the
    // level factor below goes to 1 at once.
    const float mixTarget = p.bypass != 0 ? 0.0f : p.mix;
    r->mix += (mixTarget - r->mix) * 0.01f;
    // Each block covers a fixed share of the remaining distance: at 0.01 about 63 percent after
    // 100 blocks, while depth at 0.001 takes about ten times as long. Modulation of 0 leaves a
    // parameter as it is, -1 brings it to zero.
    r->delay += ((c[0] + 1.0f) * p.delay - r->delay) * 0.01f;
    r->rate += ((c[1] + 1.0f) * p.freeRate - r->rate) * 0.005f;
    r->depth += ((c[2] + 1.0f) * p.depth - r->depth) * 0.001f;
    r->feedback += ((c[3] + 1.0f) * p.feedback - r->feedback) * 0.01f;
    // The parameter ends at 0.9, but modulation can lift it: 0.9 x 1.5 = 1.35. The cap is stored,
    // so a later fall starts from 0.99.
    if (r->feedback > 0.99f)
        r->feedback = 0.99f;
    r->spread += (p.spread - r->spread) * 0.01f;
    // The negated comparison also turns NaN into 0. An exact 0 makes s exactly 1 and saves the pow
    // call.
    if (!(r->spread > 1e-5f))
        r->spread = 0.0f;

    const float rate = p.sync != 0 ? SyncRate(p.division, ctx.tempo) : r->rate;
    // Factor between LFO rates, also applied to tap spacing and sweep width: 1 without spread,
    // 1.059^10 = 1.77 at full spread.
    const double s = r->spread == 0.0f ? 1.0 : std::pow(1.059, 10.0 * static_cast<double>(r->spread));
    const float L = p.bypass != 0 ? 1.0f : p.level;
    const float m = r->mix;
    const double W = r->depth;
    const double e = kTapSpacing * s;
    const auto D = static_cast<float>(r->delay * q);
    const double F = r->feedback;

    const float* inL = fx::SourceBuffer(sources, 0);
    const float gainL = fx::Amount(records, 0);

    if (!stereo) {
        double yA[kBlockSamples], yB[kBlockSamples];
        RunLfo(r->lfoPhase[0], rate, ctx.sampleRate, yA);
        RunLfo(r->lfoPhase[1], static_cast<float>(rate * s), ctx.sampleRate, yB);
        // Store keeps the value unchecked, so it is limited here; 0 means one tap and 3 means
        // four.
        const int taps = p.taps < 0 ? 0 : (p.taps > 3 ? 3 : p.taps);
        for (int i = 0; i < kBlockSamples; ++i) {
            const float x = gainL * (inL != nullptr ? inL[i] : 0.0f);
            // An LFO value of -1..1 becomes 0.25..0.75 of 800 samples, times depth. At depth 1 and
            // yA 0, a is 400 and the first delay is 405 samples at 44.1 kHz.
            const double a = (0.25 * yA[i] + 0.5) * 800.0 * W;
            const double b = (0.25 * yB[i] + 0.5) * 800.0 * W * s;
            const double delays[4] = {q * (5.0 + a), q * (5.0 + e + b), q * (5.0 + 2.0 * e + a),
                                      q * (5.0 + 3.0 * e + b)};
            // As the stereo lines below, in phases over the four.
            double near[4], far[4], keep[4], fed[4];
            for (int k = 0; k < 4; ++k) {
                const std::int64_t whole = WholePart(delays[k]);
                // A delay of 405.25 gives whole 405 and keep 0.75; near is the sample at 405 and
                // far the one before it, which for position 0 is at the end of the line.
                keep[k] = 1.0 - (delays[k] - static_cast<double>(whole));
                const fx::LazyLineState& st = r->lineState[k];
                const std::uint32_t j = Wrap(static_cast<std::int64_t>(st.write) - whole, r->length);
                far[k] = st.Read(r->lines[k], j == 0 ? r->length - 1 : j - 1);
                near[k] = st.Read(r->lines[k], j);
                fed[k] = FeedbackRead(*r, k, D);
            }
            double taps4[4], in[4];
            for (int k = 0; k < 4; ++k) {
                // The all-pass feeds back its own last output, so interpolator has to be updated
                // once per sample for each line, heard or not.
                taps4[k] = far[k] + keep[k] * (near[k] - r->interpolator[k]);
                r->interpolator[k] = taps4[k];
                // F is applied twice, so the loop gain is its square, 0.5 giving 0.25, and the
                // result is subtracted from the input.
                in[k] = x - Flush(fed[k] * F) * F;
            }
            double wet = 0.0;
            // All four lines are written whatever the tap count, so raising the count brings in
            // lines that already hold recent input.
            for (int k = 0; k < 4; ++k) {
                r->lineState[k].Write(r->lines[k], in[k], r->length);
                if (k <= taps)
                    wet += taps4[k];
            }
            if (fx::HasUsers(r->outputs[0]))
                out0[i] = static_cast<float>((1.0f - m) * x + m * wet) * L;
        }
        return;
    }

    const float* inR = fx::SourceBuffer(sources, counts[0]);
    const float gainR = fx::Amount(records, counts[0]);
    double y[4][kBlockSamples];
    float rates[4];
    rates[0] = rate;
    // Each LFO runs s times as fast as the one before: at full spread a 1 Hz rate gives about 1,
    // 1.77, 3.15 and 5.58 Hz.
    for (int k = 1; k < 4; ++k)
        rates[k] = static_cast<float>(rates[k - 1] * s);
    for (int k = 0; k < 4; ++k)
        RunLfo(r->lfoPhase[k], rates[k], ctx.sampleRate, y[k]);
    // The right side mirrors its sweeps within S. At depth 1, without spread and with the LFO at
    // 1, a0 is 600: left delay 605, right 800 - 600 + 5 = 205. Since a0 lacks the factor s
    // contained in S, it is multiplied in there.
    const double S = 800.0 * W * s;
    constexpr double k07 = 0.7f;
    constexpr double k16 = 1.6f;
    for (int i = 0; i < kBlockSamples; ++i) {
        const float xl = gainL * (inL != nullptr ? inL[i] : 0.0f);
        const float xr = gainR * (inR != nullptr ? inR[i] : 0.0f);
        const double a0 = (0.25 * y[0][i] + 0.5) * 800.0 * W;
        const double a1 = (0.25 * y[1][i] + 0.5) * S;
        const double a2 = (0.25 * y[2][i] + 0.5) * S;
        const double a3 = (0.25 * y[3][i] + 0.5) * S;
        const double delays[8] = {a0 + 5.0,         a1 + 5.0 + e,     a2 + 5.0 + 2.0 * e, a3 + 5.0 + 3.0 * e,
                                  S - a0 * s + 5.0, S - a1 + 5.0 + e, S - a2 + 5.0 + 2.0 * e,
                                  S - a3 + 5.0 + 3.0 * e};
        // The lines in phases, each a loop over the eight (the compiler vectorises the
        // arithmetic one): every line reads before any line writes. A tap is an
        // all-pass interpolated read at its delay.
        double near[8], far[8], keep[8], fed[8];
        for (int k = 0; k < 8; ++k) {
            const double d = q * delays[k];
            const std::int64_t whole = WholePart(d);
            keep[k] = 1.0 - (d - static_cast<double>(whole));
            const fx::LazyLineState& st = r->lineState[k];
            const std::uint32_t j = Wrap(static_cast<std::int64_t>(st.write) - whole, r->length);
            far[k] = st.Read(r->lines[k], j == 0 ? r->length - 1 : j - 1);
            near[k] = st.Read(r->lines[k], j);
            fed[k] = FeedbackRead(*r, k, D);
        }
        double taps[8], in[8];
        for (int k = 0; k < 8; ++k) {
            const double t = far[k] + keep[k] * (near[k] - r->interpolator[k]);
            r->interpolator[k] = t;
            taps[k] = Flush(t);
            const double v = Flush(fed[k]);
            // Low-pass in the feedback path. Its gain is highest for a constant signal, 1 / 1.7 =
            // 0.588; with k16 and F applied twice the loop stays below 1 even at the cap: 0.99 x
            // 0.99 x 0.94 = 0.92.
            r->feedbackFilter[k] = Flush((v + r->previousFeedback[k]) * 0.5 - k07 * r->feedbackFilter[k]);
            r->previousFeedback[k] = v;
            const double inner = Flush(F * r->feedbackFilter[k] * k16);
            in[k] = (k < 4 ? xl : xr) - F * inner;
        }
        double sum[2] = {0.0, 0.0};
        for (int k = 0; k < 8; ++k) {
            r->lineState[k].Write(r->lines[k], in[k], r->length);
            sum[k / 4] += taps[k];
        }
        const double wetL = Flush(sum[0] * 0.5);
        const double wetR = Flush(sum[1] * 0.5);
        if (fx::HasUsers(r->outputs[0]))
            out0[i] = static_cast<float>(((1.0f - m) * xl + m * wetL) * L);
        if (fx::HasUsers(r->outputs[1]))
            out1[i] = static_cast<float>(((1.0f - m) * xr + m * wetR) * L);
    }
}

// Converts one raw value, stores it and reports what to display. An unknown index returns false
// and leaves the parameters, display and kind untouched.
bool Store(ChorusFlangerParameters& p, int index, std::int16_t value, float* display, int* kind) {
    const float x = Fraction(value);
    const float raw = static_cast<float>(value);
    switch (index) {
    case kChorusFlangerTaps: p.taps = value; *display = raw; *kind = kDisplayChoice; return true;
    case kChorusFlangerDelay: p.delay = LookupCurve(x, kDelayCurve); *display = p.delay; *kind = kDisplayMilliseconds; return true;
    case kChorusFlangerFreeRate:
        p.freeRate = LookupCurve(x, kRateCurve);
        // Both readings of the value are kept, so switching sync later needs no new rate value.
        p.division = QuantiseSyncDivision(x);
        *display = p.sync != 0 ? p.division : p.freeRate;
        *kind = p.sync != 0 ? kDisplayTempoFactor : kDisplayHertz;
        return true;
    case kChorusFlangerDepth: p.depth = x; *display = x; *kind = kDisplayNumber; return true;
    case kChorusFlangerParameter11: p.parameter11 = value; *display = raw; *kind = kDisplayChoice; return true;
    case kChorusFlangerFeedback: p.feedback = 0.9f * x; *display = p.feedback; *kind = kDisplayNumber; return true;
    case kChorusFlangerSpread: p.spread = x; *display = x; *kind = kDisplayNumber; return true;
    case kChorusFlangerParameter14: p.parameter14 = value; *display = raw; *kind = kDisplaySwitch; return true;
    case kChorusFlangerSync: p.sync = value; *display = raw; *kind = kDisplaySwitch; return true;
    case kChorusFlangerMix: p.mix = x; *display = 100.0f * x; *kind = kDisplayPercent; return true;
    case kChorusFlangerLevel: SetLevel(p, x); *display = p.levelDb; *kind = kDisplayDecibel; return true;
    case kChorusFlangerBypass: p.bypass = value; *display = raw; *kind = kDisplaySwitch; return true;
    default: return false;
    }
}

void Load(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    ChorusFlangerParameters& p = block->As<ChorusFlangerParameters>();
    float display;
    int kind;
    // The rate's case in Store looks at sync, which has a higher number and would come later in
    // the loop, so it is read first.
    p.sync = Word(data, count, kChorusFlangerSync);
    // Number 15 has no case; Store returns false for it and changes nothing.
    for (int index = kChorusFlangerTaps; index <= kChorusFlangerBypass; ++index)
        Store(p, index, Word(data, count, index), &display, &kind);
}

bool Set(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
         KernelContext*) {
    return Store(block->As<ChorusFlangerParameters>(), parameter, value, display, kind);
}

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    ops.type = 24;
    ops.recordSize = sizeof(ChorusFlangerRecord);
    ops.create = &Create;
    ops.destroy = &Destroy;
    ops.render = &Render;
    ops.output = &Output;
    ops.load = &Load;
    ops.set = &Set;
    return ops;
}

} // namespace

std::uint32_t ChorusLineLength(float sampleRate) {
    // Gives 8192 at 44.1 kHz, 8916 at 48 kHz and the full 16384 from 88.2 kHz up. The floor of 64
    // keeps the length from being zero, which Wrap divides by and FollowRate takes as unset.
    const double n = std::round(kChorusLineLength * fx::RateFactor(sampleRate));
    return n >= kChorusLineCapacity ? kChorusLineCapacity : (n <= 64.0 ? 64u : static_cast<std::uint32_t>(n));
}

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
