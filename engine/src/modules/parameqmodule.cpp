/*
 * Runs one audio input through four second-order filters in series and writes the dry/wet mix to
 * output 0. Load and Set both pass 16-bit values through Store, which keeps them in the parameter
 * block as Hz, dB, widths and switches. For each audio block Render adds modulation to those
 * settings, glides the upper three frequencies, rebuilds the coefficients and only then filters
 * the samples. Filter memories and glided frequencies live in the record, so they carry over
 * between blocks.
 */
#include "parameqmodule.h"

#include "effectsupport.h"
#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/moduletypes.h"

#include <algorithm>
#include <cmath>

namespace halcyonx {

namespace {

using fx::Fraction;
using fx::Word;

constexpr float kFrequencyCurve[11] = {20.0f,   50.0f,   100.0f,  500.0f,  1000.0f, 3500.0f,
                                       7000.0f, 12000.0f, 15000.0f, 18000.0f, 20000.0f};
// These are linear factors, which GainDb converts: the ends 0.1 and 10 become -20 dB and +20 dB,
// and the middle entry 1.0 becomes 0 dB.
constexpr float kGainCurve[19] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
                                  2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};
constexpr float kQCurve[6] = {1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 20.0f};
constexpr double kSqrt2 = 1.4142135623730951;
// A peaking width at or below zero has no filter; keep it just above.
constexpr float kMinimumQ = 0.01f;

// Indexed by band, because the numbers are unevenly spaced: bands 2 and 3 each have a width
// parameter after their gain.
constexpr int kFrequencyParameter[4] = {kParamEqFrequency1, kParamEqFrequency2, kParamEqFrequency3, kParamEqFrequency4};
constexpr int kGainParameter[4] = {kParamEqGain1, kParamEqGain2, kParamEqGain3, kParamEqGain4};

float GainDb(float v) {
    const float factor = LookupCurve(v, kGainCurve);
    return factor > 0.0f ? static_cast<float>(20.0 * std::log10(static_cast<double>(factor))) : 0.0f;
}

// Dividing by d makes the factor of the current output 1, as RunBand assumes. The results fill
// EqCoefficients by position, so their order must match its members.
EqCoefficients Normalised(double b0, double b1, double b2, double a1, double a2, double d) {
    return {static_cast<float>(b0 / d), static_cast<float>(b1 / d), static_cast<float>(b2 / d),
            static_cast<float>(a1 / d), static_cast<float>(a2 / d)};
}

double Clamp20k(double f) { return std::min(std::max(f, 20.0), 20000.0); }

void Create(ModuleRecord* record, ModuleParameterBlock*, KernelContext* context) {
    auto* r = static_cast<ParamEqRecord*>(record);
    InitAudioOutputs(r->outputs, 2, context);
    for (int b = 0; b < 4; ++b) {
        r->frequency[b] = 0.0;
        r->gain[b] = 0.0f;
        r->coefficients[b] = {};
        r->memory[b] = {};
    }
    for (double& f : r->smoothedFrequency)
        f = 0.0;
    r->q[0] = r->q[1] = 0.0f;
}

void Destroy(ModuleRecord* record) { ReleaseAudioOutputs(static_cast<ParamEqRecord*>(record)->outputs, 2); }

ModuleOutput* Output(ModuleRecord* record, int index) {
    if (index < 0 || index >= 2)
        return nullptr;
    return &static_cast<ParamEqRecord*>(record)->outputs[index];
}

// The output is computed from the old history first, and x2 and y2 are filled before x1 and y1 are
// overwritten. Any other order would lose a sample of delay.
double RunBand(const EqCoefficients& c, EqBandMemory& m, double x) {
    const double y = c.b0 * x + c.b1 * m.x1 + c.b2 * m.x2 - c.a1 * m.y1 - c.a2 * m.y2;
    m.x2 = m.x1;
    m.x1 = x;
    m.y2 = m.y1;
    m.y1 = y;
    return y;
}

void Render(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
            const std::uint8_t* counts) {
    auto* r = static_cast<ParamEqRecord*>(record);
    if (counts == nullptr || records == nullptr || r->block == nullptr || r->context == nullptr)
        return;
    if (counts[0] == 0 || sources[0] == nullptr || sources[0]->Kind() != kOutputAudio)
        return;
    float* out = r->outputs[0].Buffer();
    if (out == nullptr)
        return;
    if (counts[1] != 0) {
        const ModuleOutput* s1 = sources[counts[0]];
        if (s1 == nullptr || s1->Kind() != kOutputAudio || r->outputs[1].Buffer() == nullptr)
            return;
    }
    const ParamEqParameters& p = r->block->As<ParamEqParameters>();
    const float xGain = fx::Amount(records, 0);
    const float* in = fx::SourceBuffer(sources, 0);

    // Connections lie input by input, so the ten modulation inputs start after both audio inputs.
    // They run band by band: frequency and gain, with the width following for bands 2 and 3.
    const int skip = counts[0] + counts[1];
    float m[10];
    GatherModuleInputs(records + skip, sources + skip, counts + 2, 10, m);

    // Targets; bands 2-4 glide towards theirs, band 1 follows at once.
    r->frequency[0] = Clamp20k(static_cast<double>(SemitoneRatio(100.0f * m[0]) * p.frequency[0]));
    // Modulation scales the dB figure: 6 dB with m[1] = 0.5 becomes 9 dB, 0 dB stays flat at any
    // modulation, and a value below -1 turns a boost into a cut.
    r->gain[0] = (1.0f + m[1]) * p.gainDb[0];
    const float targets[3] = {SemitoneRatio(100.0f * m[2]) * p.frequency[1],
                              SemitoneRatio(100.0f * m[5]) * p.frequency[2],
                              SemitoneRatio(100.0f * m[8]) * p.frequency[3]};
    r->gain[1] = (1.0f + m[3]) * p.gainDb[1];
    r->q[0] = (1.0f + m[4]) * p.q[0];
    r->gain[2] = (1.0f + m[6]) * p.gainDb[2];
    r->q[1] = (1.0f + m[7]) * p.q[1];
    r->gain[3] = (1.0f + m[9]) * p.gainDb[3];
    for (int b = 0; b < 3; ++b) {
        double& f = r->smoothedFrequency[b];
        // Each block closes about 4.37 percent of the gap: from 1000 Hz towards 2000 Hz the first
        // step reaches 1043.7 Hz. A new record starts at 0, so its bands climb from the 20 Hz end.
        f = Clamp20k(f - (f - static_cast<double>(targets[b])) * 0.0436965);
        r->frequency[b + 1] = f;
    }

    // In bypass the output formula reduces to x, but the bands keep filtering, so their memories
    // are current when bypass ends.
    const float mix = p.bypass != 0 ? 0.0f : p.mix;
    const float level = p.bypass != 0 ? 1.0f : p.level;

    const double sr = r->context->sampleRate;
    r->coefficients[0] = EqLowShelf(EqPrewarp(r->frequency[0], sr), r->gain[0]);
    r->coefficients[1] = EqPeak(EqPrewarp(r->frequency[1], sr), r->gain[1], std::max(r->q[0], kMinimumQ));
    r->coefficients[2] = EqPeak(EqPrewarp(r->frequency[2], sr), r->gain[2], std::max(r->q[1], kMinimumQ));
    r->coefficients[3] = EqHighShelf(EqPrewarp(r->frequency[3], sr), r->gain[3]);

    for (int i = 0; i < kBlockSamples; ++i) {
        const float x = xGain * (in != nullptr ? in[i] : 0.0f);
        double y = x;
        for (int b = 0; b < 4; ++b) {
            // A band that is switched off still filters the signal reaching it and only its result
            // is dropped. Its memory therefore does not go stale before it is switched on again.
            const double v = RunBand(r->coefficients[b], r->memory[b], y);
            if (p.on[b] != 0)
                y = v;
        }
        y = fx::Flush(y);
        out[i] = static_cast<float>(((1.0f - mix) * x + mix * y) * level);
    }
}

void SetLevel(ParamEqParameters& p, float v) {
    p.levelDb = LevelCurveDb(v);
    p.level = fx::LevelFactor(p.levelDb);
}

// Stores parameter index from value; the display value and unit of a set.
bool Store(ParamEqParameters& p, int index, std::int16_t value, float* display, int* kind) {
    const float v = Fraction(value);
    for (int b = 0; b < 4; ++b) {
        if (index == kFrequencyParameter[b]) {
            p.frequency[b] = LookupCurve(v, kFrequencyCurve);
            *display = p.frequency[b];
            *kind = kDisplayHertz;
            return true;
        }
        if (index == kGainParameter[b]) {
            p.gainDb[b] = GainDb(v);
            *display = p.gainDb[b];
            *kind = kDisplayDecibel;
            return true;
        }
    }
    switch (index) {
    case kParamEqQ2:
    case kParamEqQ3: {
        // Only the two peaking bands have a width, so band 2 uses entry 0 and band 3 entry 1.
        // Render reads q, not qValue.
        const int k = index == kParamEqQ2 ? 0 : 1;
        p.q[k] = LookupCurve(v, kQCurve);
        p.qValue[k] = v;
        *display = v;
        *kind = kDisplayNumber;
        return true;
    }
    case kParamEqOn1:
    case kParamEqOn2:
    case kParamEqOn3:
    case kParamEqOn4:
        p.on[index - kParamEqOn1] = value;
        *display = static_cast<float>(value);
        *kind = kDisplaySwitch;
        return true;
    case kParamEqMix:
        p.mix = v;
        *display = v;
        *kind = kDisplayNumber;
        return true;
    case kParamEqParameter22:
        p.parameter22 = value;
        *display = static_cast<float>(value);
        *kind = kDisplayChoice;
        return true;
    case kParamEqLevel:
        SetLevel(p, v);
        *display = p.levelDb;
        *kind = kDisplayDecibel;
        return true;
    case kParamEqBypass:
        p.bypass = value;
        *display = static_cast<float>(value);
        *kind = kDisplaySwitch;
        return true;
    default:
        // At this point nothing has been written: the parameter block, display and kind are as the
        // caller left them.
        return false;
    }
}

void Load(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    ParamEqParameters& p = block->As<ParamEqParameters>();
    float display;
    int kind;
    for (int index = kParamEqFrequency1; index <= kParamEqBypass; ++index)
        Store(p, index, Word(data, count, index), &display, &kind);
}

bool Set(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
         KernelContext*) {
    return Store(block->As<ParamEqParameters>(), parameter, value, display, kind);
}

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    ops.type = 34;
    ops.recordSize = sizeof(ParamEqRecord);
    ops.create = &Create;
    ops.destroy = &Destroy;
    ops.render = &Render;
    ops.output = &Output;
    ops.load = &Load;
    ops.set = &Set;
    return ops;
}

} // namespace

// Gives the K that the three filter designs below expect. At 44.1 kHz the upper clamp of 20000 Hz
// makes an angle of about 1.425, still below pi / 2, where tan has its pole.
double EqPrewarp(double frequency, double sampleRate) {
    // pi / 44100 as the reference constant, scaled to the actual rate.
    constexpr double kPrewarp44k = 7.123792734561627e-5;
    return std::tan(frequency * (kPrewarp44k * (44100.0 / sampleRate)));
}

// V is the size of the gain without its sign, about 1.995 for both 6 dB and -6 dB. The cut swaps
// the numerator and denominator of the boost, so equal boost and cut cancel out. At 0 dB V is 1,
// both polynomials agree and the band changes nothing. The gain is V at DC and 1 at the Nyquist
// frequency.
EqCoefficients EqLowShelf(double K, double gainDb) {
    const double V = std::pow(10.0, std::fabs(gainDb) / 20.0);
    const double K2 = K * K;
    const double s2V = std::sqrt(2.0 * V);
    if (gainDb >= 0.0) {
        const double d = 1.0 + kSqrt2 * K + K2;
        return Normalised(1.0 + s2V * K + V * K2, 2.0 * (V * K2 - 1.0), 1.0 - s2V * K + V * K2, 2.0 * (K2 - 1.0),
                          1.0 - kSqrt2 * K + K2, d);
    }
    const double d = 1.0 + s2V * K + V * K2;
    return Normalised(1.0 + kSqrt2 * K + K2, 2.0 * (K2 - 1.0), 1.0 - kSqrt2 * K + K2, 2.0 * (V * K2 - 1.0),
                      1.0 - s2V * K + V * K2, d);
}

// V scales only the K / q terms, so the gain is V at the centre but 1 at DC and at the Nyquist
// frequency. A larger q narrows the band; q must not be zero, as it is a divisor.
EqCoefficients EqPeak(double K, double gainDb, double q) {
    const double V = std::pow(10.0, std::fabs(gainDb) / 20.0);
    const double K2 = K * K;
    if (gainDb >= 0.0) {
        const double d = 1.0 + K / q + K2;
        return Normalised(1.0 + V * K / q + K2, 2.0 * (K2 - 1.0), 1.0 - V * K / q + K2, 2.0 * (K2 - 1.0),
                          1.0 - K / q + K2, d);
    }
    const double d = 1.0 + V * K / q + K2;
    return Normalised(1.0 + K / q + K2, 2.0 * (K2 - 1.0), 1.0 - K / q + K2, 2.0 * (K2 - 1.0),
                      1.0 - V * K / q + K2, d);
}

EqCoefficients EqHighShelf(double K, double gainDb) {
    const double V = std::pow(10.0, std::fabs(gainDb) / 20.0);
    const double K2 = K * K;
    const double s2V = std::sqrt(2.0 * V);
    if (gainDb >= 0.0) {
        const double d = 1.0 + kSqrt2 * K + K2;
        return Normalised(V + s2V * K + K2, 2.0 * (K2 - V), V - s2V * K + K2, 2.0 * (K2 - 1.0),
                          1.0 - kSqrt2 * K + K2, d);
    }
    // The feedback terms are written divided by V, so they need dp, which equals d / V. With V = 2
    // and K = 1, d is 5 and dp is 2.5; the first feedback term is 2 * (0.5 - 1) / 2.5 = -0.4, the
    // same as 2 * (1 - 2) / 5.
    const double d = V + s2V * K + K2;
    const double s2oV = std::sqrt(2.0 / V);
    const double dp = 1.0 + s2oV * K + K2 / V;
    return {static_cast<float>((1.0 + kSqrt2 * K + K2) / d), static_cast<float>(2.0 * (K2 - 1.0) / d),
            static_cast<float>((1.0 - kSqrt2 * K + K2) / d), static_cast<float>(2.0 * (K2 / V - 1.0) / dp),
            static_cast<float>((1.0 - s2oV * K + K2 / V) / dp)};
}

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
