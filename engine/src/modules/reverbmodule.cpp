/*
 * Renders a stereo reverb: each input channel runs through a pre-delay into four of eight delay
 * lines, whose damped outputs are mixed back into all eight. Load and Set turn 16-bit module
 * values into ReverbParameters, which Render reads for each block of samples. Create and Render
 * both call FollowRate, which fits the 44.1 kHz tuning tables to the running rate. Line positions,
 * filter memories and the random state live in ReverbRecord and carry over from block to block.
 */
#include "reverbmodule.h"

#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/moduletypes.h"

#include <algorithm>
#include <cmath>

namespace halcyonx {

namespace {

using fx::Flush;
using fx::Fraction;
using fx::Word;

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kBaseDelay[kReverbLines] = {2473, 2767, 3217, 3557, 3907, 4127, 2143, 1933};
constexpr double kDepth[kReverbLines] = {44.1, 48.51, 74.97, 26.46, 44.1, 48.51, 74.97, 26.46};
constexpr std::uint32_t kPeriod[kReverbLines] = {14225, 12600, 40090, 11099, 18838, 23247, 49494, 13691};
constexpr double kInitialOffset[kReverbLines] = {44.45045846782744,  40.71478007158053,  83.5962111729715,
                                                 28.01021325133661,  27.597800061184138, 49.07166963201261,
                                                 49.25765298057277,  34.98595464538654};
constexpr double kInitialTarget[kReverbLines] = {0.3213210105895996, -0.9320999979972839, 1.3209999799728394,
                                                 -1.3200000524520874, 0.5429999828338623, 1.3212000131607056,
                                                 -0.3213199973106384, 0.72953200340271};
constexpr float kLowDampingCurve[4] = {60.0f, 200.0f, 300.0f, 400.0f};
constexpr float kPreDelayCurve[8] = {1.0f, 25.0f, 50.0f, 75.0f, 100.0f, 125.0f, 150.0f, 200.0f};

// Ring position `delay` samples before `write`, which must be below `length`. The values are
// unsigned, so the length is added before subtracting: write 10, delay 30, length 100 gives 80.
std::uint32_t Behind(std::uint32_t write, std::uint32_t delay, std::uint32_t length) {
    delay %= length;
    return write >= delay ? write - delay : write + length - delay;
}

void SetLevel(ReverbParameters& p, float v) {
    p.levelDb = LevelCurveDb(v);
    p.level = fx::LevelFactor(p.levelDb);
}

// Scales the line set-up, tuned in samples at 44.1 kHz, to the rate (exact at 44.1 kHz).
void FollowRate(ReverbRecord& r, float sampleRate) {
    // Render calls this for each block, so an unchanged rate returns at once. Create sets the rate
    // to 0 to force the first set-up.
    if (r.rate == sampleRate)
        return;
    const double q = fx::RateFactor(sampleRate);
    const double length = std::ceil(kReverbLineLength * q);
    const std::uint32_t lineLength = length < kReverbLineCapacity ? static_cast<std::uint32_t>(std::max(length, 1024.0))
                                                                  : kReverbLineCapacity;
    if (lineLength != r.lineLength) {
        // Positions past a shorter length are gone: the lines start silent.
        for (fx::LazyLineState& st : r.lineState)
            st.Forget();
        r.lineLength = lineLength;
    }
    for (int k = 0; k < kReverbLines; ++k) {
        const double base = std::round(kBaseDelay[k] * q);
        // The cap leaves 256 positions for the modulation offset that Render adds to the delay.
        r.baseDelay[k] = base < lineLength - 256 ? static_cast<std::uint32_t>(base) : lineLength - 256;
        // Never below 1, as Render takes the counter modulo this value.
        r.period[k] = static_cast<std::uint32_t>(std::max(1.0, std::round(kPeriod[k] * q)));
        r.depth[k] = kDepth[k] * q;
    }
    // The step shrinks as the rate grows, so a glide lasts about as long in seconds: at 44.1 kHz
    // the time constant is 25000 samples, or 0.57 s.
    r.glide = 0.00004 / q;
    r.rate = sampleRate;
}

// Exponential map: v = 0 gives 40 Hz and v = 1 about 3924 Hz, 40 times 1.059 to the power 80.
float HighDamping(float v) { return static_cast<float>(40.0 * std::pow(1.059, 80.0 * static_cast<double>(v))); }

void Create(ModuleRecord* record, ModuleParameterBlock* block, KernelContext* context) {
    auto* r = static_cast<ReverbRecord*>(record);
    InitAudioOutputs(r->outputs, 2, context);
    r->rate = 0.0f;
    r->lineLength = 0;
    FollowRate(*r, context != nullptr ? context->sampleRate : 44100.0f);
    const double q = fx::RateFactor(r->rate);
    // Forgotten lines read as cleared (2 MB) without touching them.
    for (int k = 0; k < kReverbLines; ++k) {
        r->lineState[k].Forget();
        r->target[k] = kInitialTarget[k] * q;
        r->offset[k] = kInitialOffset[k] * q;
        r->allpass[k] = 0.0;
        r->hpX1[k] = r->hpX2[k] = r->hpY1[k] = r->hpY2[k] = 0.0;
        r->damped[k] = 0.0;
    }
    r->preDelayState[0].Forget();
    r->preDelayState[1].Forget();
    r->counter = 0;
    r->random = kReverbRandomSeed;
    r->smoothedWet = 0.0f;
    const float sr = context != nullptr ? context->sampleRate : 44100.0f;
    // The pre-delay starts at its set value rather than sweeping up from 0, while the wet part
    // fades in from 0.
    r->smoothedPreDelay = block != nullptr ? sr / 1000.0f * block->As<ReverbParameters>().preDelay : 0.0f;
}

void Destroy(ModuleRecord* record) { ReleaseAudioOutputs(static_cast<ReverbRecord*>(record)->outputs, 2); }

ModuleOutput* Output(ModuleRecord* record, int index) {
    if (index < 0 || index >= 2)
        return nullptr;
    return &static_cast<ReverbRecord*>(record)->outputs[index];
}

void Render(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
            const std::uint8_t* counts) {
    auto* r = static_cast<ReverbRecord*>(record);
    const bool users0 = fx::HasUsers(r->outputs[0]);
    const bool users1 = fx::HasUsers(r->outputs[1]);
    // With no users on either output the whole state stands still, and the tail resumes from here
    // later.
    if (!users0 && !users1)
        return;
    if (counts == nullptr || r->block == nullptr || r->context == nullptr)
        return;
    float* out0 = r->outputs[0].Buffer();
    float* out1 = r->outputs[1].Buffer();
    if ((counts[0] != 0 && out0 == nullptr) || (counts[1] != 0 && out1 == nullptr))
        return;
    const ReverbParameters& p = r->block->As<ReverbParameters>();
    const KernelContext& ctx = *r->context;
    const double sr = ctx.sampleRate;
    FollowRate(*r, ctx.sampleRate);

    const float* inL = nullptr;
    const float* inR = nullptr;
    float gL = 0.0f, gR = 0.0f;
    float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (records != nullptr) {
        // Inputs 0 and 1 are the left and right signal. Sources lie in input order, so input 1
        // starts at counts[0]; connections after the first of each are skipped.
        if (counts[0] != 0) {
            inL = fx::SourceBuffer(sources, 0);
            gL = fx::Amount(records, 0);
        }
        if (counts[1] != 0) {
            inR = fx::SourceBuffer(sources, counts[0]);
            gR = fx::Amount(records, counts[0]);
        }
        const int skip = counts[0] + counts[1];
        GatherModuleInputs(records + skip, sources + skip, counts + 2, 4, sums);
    }

    // sums[2] belongs to input 4, counted with the two audio inputs, and moves the cutoff in
    // semitones around the set value.
    const double fh = static_cast<double>(SemitoneRatio(107.0f * sums[2]) * p.highDamping);
    const double w = 2.0 * kPi * fh / sr;
    // Coefficient of a one-pole low-pass that is 3 dB down at fh. At 3924 Hz and 44.1 kHz, b is
    // about 0.58; a lower cutoff brings it nearer to 1.
    const double a = 2.0 - std::cos(w);
    const double b = a - std::sqrt(a * a - 1.0);
    const ReverbHighPass hp = ReverbHighPassCoefficients(p.lowDamping, sr);

    // Bypass fades the wet part by 1 % of the remaining distance per block, while the level goes
    // to 1 at once. The lines keep running meanwhile.
    const float wetTarget = p.bypass != 0 ? 0.0f : p.wet;
    r->smoothedWet -= (r->smoothedWet - wetTarget) * 0.01f;
    const float level = p.bypass != 0 ? 1.0f : p.level;
    r->smoothedPreDelay -= (r->smoothedPreDelay - static_cast<float>(sr / 1000.0) * p.preDelay) * 0.01f;
    const float W = r->smoothedWet;
    const double g = p.size;
    const auto preDelay = static_cast<std::uint32_t>(r->smoothedPreDelay > 0.0f ? r->smoothedPreDelay : 0.0f);

    double baseDelay[kReverbLines];
    for (int k = 0; k < kReverbLines; ++k)
        baseDelay[k] = r->baseDelay[k];
    for (int i = 0; i < kBlockSamples; ++i) {
        double sumDamped = 0.0;
        for (int k = 0; k < kReverbLines; ++k)
            sumDamped += r->damped[k];
        // A quarter is 2 / 8 for eight lines. If all damped values hold at 1, fb is 2 and each
        // line later subtracts its own 1, so 1 goes back in: at a steady level the mixing adds no
        // gain, and the decay comes from g and the filters. The sum uses the previous sample's
        // values, so it comes before the filter loop.
        const double fb = Flush(0.25 * sumDamped);

        const float xL = inL != nullptr ? gL * inL[i] : 0.0f;
        const float xR = inR != nullptr ? gR * inR[i] : 0.0f;
        double pre[2];
        const float x[2] = {xL, xR};
        for (int s = 0; s < 2; ++s) {
            fx::LazyLineState& st = r->preDelayState[s];
            pre[s] = st.Read(r->preDelay[s], Behind(st.write, preDelay, kReverbPreDelayLength));
            st.Write(r->preDelay[s], x[s]);
        }

        // The lines in phases, each a loop over the eight (the compiler vectorises the
        // arithmetic ones): every line reads its taps before any line writes, and new
        // tap targets are drawn in line order from the shared generator.
        for (int k = 0; k < kReverbLines; ++k)
            if (r->counter % r->period[k] == 0) {
                // The generator wraps modulo 2^32. A draw lies between 0.5 and 1.5 times the
                // depth, so a depth of 44.1 gives a target of about 22 to 66 samples, never
                // negative.
                r->random = r->random * 296314169u + 970633518u;
                r->target[k] = (static_cast<double>(r->random) * (1.0 / 4294967296.0) + 0.5) * r->depth[k];
            }
        double d[kReverbLines];
        for (int k = 0; k < kReverbLines; ++k) {
            r->offset[k] -= (r->offset[k] - r->target[k]) * r->glide;
            d[k] = baseDelay[k] + r->offset[k];
        }
        double frac[kReverbLines], tap0[kReverbLines], tap1[kReverbLines], feed[kReverbLines];
        for (int k = 0; k < kReverbLines; ++k) {
            const fx::LazyLineState& st = r->lineState[k];
            const auto& line = r->lines[k];
            // The moving tap lies between two neighbours: rr at the whole delay and q one sample
            // older, with the wrap at 0 done by hand because positions are unsigned.
            const auto whole = static_cast<std::uint32_t>(d[k]);
            frac[k] = d[k] - whole;
            const std::uint32_t rr = Behind(st.write, whole, r->lineLength);
            const std::uint32_t q = rr == 0 ? r->lineLength - 1 : rr - 1;
            tap0[k] = st.Read(line, rr);
            tap1[k] = st.Read(line, q);
            // The feedback reads at the fixed base delay, so the modulation reaches the output but
            // does not build up inside the loop.
            feed[k] = st.Read(line, Behind(st.write, r->baseDelay[k], r->lineLength));
        }
        double o[kReverbLines], in[kReverbLines];
        for (int k = 0; k < kReverbLines; ++k) {
            const double keep = 1.0 - frac[k];
            // First-order all-pass interpolation, which for a fixed frac keeps the gain equal at
            // all frequencies. With frac 0.25, taps of 1 and a previous output of 1 it gives 0.75
            // + 1 - 0.75 = 1.
            o[k] = Flush(keep * tap0[k] + tap1[k] - keep * r->allpass[k]);
            r->allpass[k] = o[k];

            const double xt = g * feed[k];
            // The outer feed-forward coefficients of the high-pass are equal, so b0 serves both
            // the new input and the one two samples back.
            const double y = Flush(hp.b0 * (xt + r->hpX2[k]) + hp.b1 * r->hpX1[k] - hp.a1 * r->hpY1[k] -
                                   hp.a2 * r->hpY2[k]);
            r->hpX2[k] = r->hpX1[k];
            r->hpX1[k] = xt;
            r->hpY2[k] = r->hpY1[k];
            r->hpY1[k] = y;
            r->damped[k] = Flush(y + (r->damped[k] - y) * b);
            in[k] = fb + pre[k < 4 ? 0 : 1] - r->damped[k];
        }
        for (int k = 0; k < kReverbLines; ++k)
            r->lineState[k].Write(r->lines[k], in[k], r->lineLength);
        ++r->counter;

        double SL, SR;
        if (p.stereo != 0) {
            SL = o[0] + o[1] + o[2] + o[3];
            SR = o[4] + o[5] + o[6] + o[7];
        } else {
            SL = SR = o[0] + o[1] + o[2] + o[3] + o[4] + o[5] + o[6] + o[7];
        }
        if (users0 && out0 != nullptr)
            out0[i] = static_cast<float>(((1.0f - W) * xL + W * SL) * level);
        if (users1 && out1 != nullptr)
            out1[i] = static_cast<float>(((1.0f - W) * xR + W * SR) * level);
    }
}

// Shared by Load and Set, which `isSet` tells apart: v = 1 gives a size of 0.95 in a set and 1 in
// a load, and a load turns stereo on whatever the value. Known parameters write display and kind,
// so neither may be null.
bool Store(ReverbParameters& p, int index, std::int16_t value, float* display, int* kind, bool isSet) {
    const float v = Fraction(value);
    switch (index) {
    case kReverbSize:
    case kReverbParameter8: {
        float& field = index == kReverbSize ? p.size : p.parameter8;
        field = isSet ? 0.95f * v : v;
        *display = field;
        *kind = kDisplayNumber;
        return true;
    }
    case kReverbHighDamping:
    case kReverbParameter10: {
        float& field = index == kReverbHighDamping ? p.highDamping : p.parameter10;
        field = HighDamping(v);
        *display = field;
        *kind = kDisplayHertz;
        return true;
    }
    case kReverbLowDamping:
        p.lowDamping = LookupCurve(v, kLowDampingCurve);
        *display = p.lowDamping;
        *kind = kDisplayHertz;
        return true;
    case kReverbPreDelay:
        p.preDelay = LookupCurve(v, kPreDelayCurve);
        *display = p.preDelay;
        *kind = kDisplayMilliseconds;
        return true;
    case kReverbWet:
        p.wet = v;
        *display = v * 100.0f;
        *kind = kDisplayPercent;
        return true;
    case kReverbStereo:
        p.stereo = isSet ? value : 1;
        *display = static_cast<float>(p.stereo);
        *kind = kDisplaySwitch;
        return true;
    case kReverbLevel:
        SetLevel(p, v);
        *display = p.levelDb;
        *kind = kDisplayDecibel;
        return true;
    case kReverbBypass:
        p.bypass = value;
        *display = static_cast<float>(value);
        *kind = kDisplaySwitch;
        return true;
    default:
        return false;
    }
}

void Load(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    ReverbParameters& p = block->As<ReverbParameters>();
    float display;
    int kind;
    // Relies on the numbers 7 to 16 having no gap; the display results are discarded.
    for (int index = kReverbSize; index <= kReverbBypass; ++index)
        Store(p, index, Word(data, count, index), &display, &kind, false);
}

bool Set(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
         KernelContext*) {
    return Store(block->As<ReverbParameters>(), parameter, value, display, kind, true);
}

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    ops.type = 29;
    ops.recordSize = sizeof(ReverbRecord);
    ops.create = &Create;
    ops.destroy = &Destroy;
    ops.render = &Render;
    ops.output = &Output;
    ops.load = &Load;
    ops.set = &Set;
    return ops;
}

} // namespace

// Bilinear transform of a second-order Butterworth high-pass, for frequencies between 0 and half
// the rate. At a quarter of the rate K is 1, so n is about 0.293, a1 is 0 and a2 about 0.172. The
// feed-forward terms n, -2n and n add up to 0, which keeps a constant offset out of the feedback.
ReverbHighPass ReverbHighPassCoefficients(double frequency, double sampleRate) {
    constexpr double kSqrt2 = 1.4142135623730951;
    const double K = std::tan(frequency * kPi / sampleRate);
    const double n = 1.0 / (1.0 + kSqrt2 * K + K * K);
    return {n, -2.0 * n, 2.0 * (K * K - 1.0) * n, (1.0 - kSqrt2 * K + K * K) * n};
}

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
