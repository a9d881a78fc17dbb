/*
 * Multiplies an audio signal by a second audio input if one is connected, otherwise by a built-in
 * sine oscillator with an adjustable offset. Load and Set turn 16-bit values into
 * RingModParameters, which Render reads for each block along with the control inputs that shift
 * frequency and offset. The oscillator, the filter memory and the smoothed mix live in the record
 * that Create prepares, and carry over from block to block.
 */
#include "ringmodmodule.h"

#include "effectsupport.h"
#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/moduletypes.h"

#include <algorithm>
#include <cmath>

namespace halcyonx {

namespace {

using fx::Fraction;
using fx::Word;

constexpr float kFrequencyCurve[11] = {0.01f, 0.5f, 3.0f, 30.0f, 90.0f, 300.0f, 600.0f, 1200.0f, 2000.0f, 2700.0f, 3000.0f};
constexpr float kOffsetCurve[11] = {1.6f, 1.5f, 1.3f, 1.0f, 0.9f, 0.7f, 0.5f, 0.3f, 0.2f, 0.1f, 0.01f};
constexpr double kPi = 3.14159265358979323846;

void Create(ModuleRecord* record, ModuleParameterBlock*, KernelContext* context) {
    auto* r = static_cast<RingModRecord*>(record);
    InitAudioOutputs(&r->output, 1, context);
    // The oscillator must not start at 0, 0, as its recursion would stay there for good.
    r->s1 = 1.0;
    r->s2 = 0.0;
    r->frequency = 0.0f;
    r->offset = 0.0f;
    r->smoothedMix = 0.0f;
    r->lp = 0.0;
    const double sr = context != nullptr ? context->sampleRate : 44100.0;
    // One-pole coefficient for a corner near 76 Hz, which is 208 * ln(10) / (2 pi); at 44.1 kHz c
    // is about 0.989.
    r->c = std::pow(10.0, -208.0 / sr);
    r->oneMinusC = 1.0 - r->c;
}

void Destroy(ModuleRecord* record) { ReleaseAudioOutputs(&static_cast<RingModRecord*>(record)->output, 1); }

ModuleOutput* Output(ModuleRecord* record, int index) {
    return index == 0 ? &static_cast<RingModRecord*>(record)->output : nullptr;
}

// Samples of the first connection of an input: null when the input has none;
// `ok` turns false when it has one that is not an audio output with a buffer.
const float* AudioInput(ModuleOutput* const* sources, const std::uint8_t* counts, int input, bool& ok) {
    if (counts[input] == 0)
        return nullptr;
    const float* b = fx::SourceBuffer(sources, fx::FirstOfInput(counts, input));
    if (b == nullptr)
        ok = false;
    return b;
}

void Render(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
            const std::uint8_t* counts) {
    auto* r = static_cast<RingModRecord*>(record);
    if (counts == nullptr || records == nullptr || r->block == nullptr || r->context == nullptr)
        return;
    bool ok = true;
    // Input 1 is the signal and input 2 the optional modulator. A missing signal, or a connection
    // without a buffer, leaves the output buffer as it was.
    const float* in = AudioInput(sources, counts, 1, ok);
    const float* mod = AudioInput(sources, counts, 2, ok);
    float* out = r->output.Buffer();
    if (!ok || in == nullptr || out == nullptr)
        return;
    const RingModParameters& p = r->block->As<RingModParameters>();
    const float ga = fx::Amount(records, fx::FirstOfInput(counts, 1));
    const float gb = mod != nullptr ? fx::Amount(records, fx::FirstOfInput(counts, 2)) : 0.0f;

    // The controls come after inputs 0 to 2: m[0] belongs to input 3 and moves the frequency, m[1]
    // to input 4 and moves the offset.
    const int skip = counts[0] + counts[1] + counts[2];
    float m[3];
    GatherModuleInputs(records + skip, sources + skip, counts + 3, 3, m);
    r->offset = SemitoneRatio(30.0f * m[1]) * p.offset;
    r->frequency = std::min(SemitoneRatio(48.0f * m[0]) * p.frequency, 3000.0f);

    const float target = p.bypass != 0 ? 0.0f : p.mix;
    // With jump set the mix takes its target at once; otherwise each block covers 1 % of the
    // remaining distance.
    if (p.jump != 0)
        r->smoothedMix = target;
    else
        r->smoothedMix -= (r->smoothedMix - target) * 0.01f;
    const float level = p.bypass != 0 ? 1.0f : p.level;

    // A connected modulator replaces the oscillator, whose state stands still meanwhile. With mix
    // 0.5, a = 0.8 and b = 0.5 give 0.8 * (0.25 + 0.5) = 0.6.
    if (mod != nullptr) {
        const float mix = p.mix;
        for (int i = 0; i < kBlockSamples; ++i) {
            const float a = ga * in[i];
            const float b = gb * mod[i];
            out[i] = a * (b * mix + (1.0f - mix));
        }
        return;
    }

    // This step makes the recursion turn at exactly the wanted frequency; 300 Hz at 44.1 kHz gives
    // about 0.0427.
    const double k = 2.0 * std::sin(kPi * r->frequency / r->context->sampleRate);
    const float mixS = r->smoothedMix;
    const double offset = r->offset;
    for (int i = 0; i < kBlockSamples; ++i) {
        const float a = ga * in[i];
        r->s1 = r->s1 - k * r->s2;
        // Must use the s1 just updated: that keeps the amplitude steady, while the old s1 would
        // make it grow with each sample.
        r->s2 = r->s2 + k * r->s1;
        // s2 swings between about -1 and 1, so an offset of 0.2 centres the carrier on 0. Other
        // offsets leave a constant part of 0.2 - offset, which lets the input itself through.
        const double carrier = (1.4 * r->s2 + 0.2) - offset;
        const double mm = carrier * a * 0.6;
        // lp follows the slow part of the product, and subtracting it leaves a high-pass.
        r->lp = r->c * r->lp + r->oneMinusC * mm;
        const double y = mm - r->lp;
        out[i] = static_cast<float>((y * mixS + (1.0f - mixS) * a) * level);
    }
}

void SetLevel(RingModParameters& p, float v) {
    p.levelDb = LevelCurveDb(v);
    p.level = fx::LevelFactor(p.levelDb);
}

void Load(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    RingModParameters& p = block->As<RingModParameters>();
    p.parameter3 = Word(data, count, kRingModParameter3);
    p.frequency = LookupCurve(Fraction(Word(data, count, kRingModFrequency)), kFrequencyCurve);
    p.offset = LookupCurve(Fraction(Word(data, count, kRingModOffset)), kOffsetCurve);
    p.parameter14 = Word(data, count, kRingModParameter14);
    p.mix = Fraction(Word(data, count, kRingModMix));
    SetLevel(p, Fraction(Word(data, count, kRingModLevel)));
    // A load switches bypass off, whatever the data hold.
    p.bypass = 0;
}

bool Set(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
         KernelContext*) {
    RingModParameters& p = block->As<RingModParameters>();
    const float v = Fraction(value);
    switch (parameter) {
    case kRingModParameter3:
        p.parameter3 = value;
        *display = static_cast<float>(value);
        *kind = kDisplayChoice;
        return true;
    case kRingModFrequency:
        p.frequency = LookupCurve(v, kFrequencyCurve);
        *display = p.frequency;
        *kind = kDisplayHertz;
        return true;
    case kRingModOffset:
        p.offset = LookupCurve(v, kOffsetCurve);
        *display = p.offset;
        *kind = kDisplayNumber;
        return true;
    case kRingModParameter14:
        p.parameter14 = value;
        *display = static_cast<float>(value);
        *kind = kDisplaySwitch;
        return true;
    case kRingModMix:
        p.mix = v;
        *display = v * 100.0f;
        *kind = kDisplayPercent;
        return true;
    case kRingModLevel:
        SetLevel(p, v);
        *display = p.levelDb;
        *kind = kDisplayDecibel;
        return true;
    case kRingModBypass:
        p.bypass = value;
        // Leaving bypass makes Render take the mix at once instead of fading it in.
        if (value == 0)
            p.jump = 1;
        *display = static_cast<float>(value);
        *kind = kDisplaySwitch;
        return true;
    default:
        return false;
    }
}

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    ops.type = 13;
    ops.recordSize = sizeof(RingModRecord);
    ops.create = &Create;
    ops.destroy = &Destroy;
    ops.render = &Render;
    ops.output = &Output;
    ops.load = &Load;
    ops.set = &Set;
    return ops;
}

} // namespace

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
