/*
 * Implements two six-stage phasers, a single-channel one with modulation inputs and a stereo one
 * with a separate sweep per side. For each block, the render functions read an LFO from the shared
 * tables, turn it into a cutoff frequency and then into a stage coefficient, which stays fixed
 * while the samples run. Each stage is a first-order allpass, and mixing the chain with the dry
 * signal makes the notches. LFO phases, stage states and the feedback sample stay in the record
 * between blocks. In both modules Load and Set share one store function.
 */
#include "phasermodules.h"

#include "effectsupport.h"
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
// The two curves agree in their first seven points; then this one climbs to 50 Hz, which is also
// the limit InsertRender puts on the modulated rate, and the stereo one to 12 Hz.
constexpr float kInsertRates[11] = {0.001f, 0.02f, 0.05f, 0.1f, 0.5f, 1.0f, 3.5f, 9.0f, 15.0f, 30.0f, 50.0f};
constexpr float kStereoRates[11] = {0.001f, 0.02f, 0.05f, 0.1f, 0.5f, 1.0f, 3.5f, 5.0f, 8.0f, 10.0f, 12.0f};

// One cycle of each LFO shape: 0 rising saw, 1 square, 2 sine, 3 triangle. Entry 256 repeats the
// start of the cycle, so interpolation from entry 255 needs no wrap. The tables are built during
// static initialisation, so initialisers in other source files must not call PhaserLfoValue.
struct LfoTables {
    float t[4][257];
    LfoTables() {
        for (int i = 0; i < 256; ++i) {
            t[0][i] = -1.0f + 2.0f * static_cast<float>(i) / 255.0f;
            t[1][i] = i < 128 ? 1.0f : -1.0f;
            float tri;
            // The triangle starts at 0 like the sine, peaks at entry 64, crosses 0 at 128 and
            // bottoms at 192; entry 96, for example, is 1 - 32 / 64 = 0.5.
            if (i <= 64)
                tri = static_cast<float>(i) / 64.0f;
            else if (i <= 192)
                tri = 1.0f - static_cast<float>(i - 64) / 64.0f;
            else
                tri = -1.0f + static_cast<float>(i - 192) / 64.0f;
            t[3][i] = tri;
        }
        for (int i = 0; i <= 256; ++i)
            t[2][i] = static_cast<float>(std::sin(2.0 * kPi * i / 256.0));
        t[0][256] = -1.0f;
        t[1][256] = 1.0f;
        t[3][256] = 0.0f;
    }
};
const LfoTables kTables;

// The factor is derived from the dB value, so levelDb must be set first. The render functions use
// the factor and the display the dB value.
void SetLevel(float& level, float& levelDb, float v) {
    levelDb = LevelCurveDb(v);
    level = fx::LevelFactor(levelDb);
}

// --- insert phaser (type 38) ---------------------------------------------------

void InsertCreate(ModuleRecord* record, ModuleParameterBlock* block, KernelContext* context) {
    auto* r = static_cast<PhaserRecord*>(record);
    InitAudioOutputs(r->outputs, 3, context);
    // Rate, frequency and cutoff start at 0 and close a tenth of the gap per block: a 1 Hz target
    // gives 0.1 Hz in the first block and 0.19 Hz in the second.
    r->phase = 0;
    r->rate = 0.0f;
    r->frequency = 0.0f;
    r->cutoff = 0.0f;
    for (int k = 0; k < 6; ++k) {
        r->stage[k] = 0.0;
        r->memory[k] = 0.0;
    }
    r->previousInput = 0.0f;
    r->tapValue = 0.0;
    // The mix starts where this block's settings put it.
    const PhaserParameters* p = block != nullptr ? &block->As<PhaserParameters>() : nullptr;
    r->mix = p != nullptr && p->bypass == 0 ? p->mix : 0.0f;
}

// All three outputs: a buffer left on output 2 would be lost to the pool.
void InsertDestroy(ModuleRecord* record) { ReleaseAudioOutputs(static_cast<PhaserRecord*>(record)->outputs, 3); }

ModuleOutput* InsertOutput(ModuleRecord* record, int index) {
    if (index < 0 || index >= 3)
        return nullptr;
    return &static_cast<PhaserRecord*>(record)->outputs[index];
}

void InsertRender(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                  const std::uint8_t* counts) {
    auto* r = static_cast<PhaserRecord*>(record);
    // Without users the whole block is skipped, so the LFO phase, the glides and the filter states
    // stand still until an output is used again.
    if (!fx::HasUsers(r->outputs[0]) && !fx::HasUsers(r->outputs[1]))
        return;
    if (counts == nullptr || r->block == nullptr || r->context == nullptr)
        return;
    float* out = r->outputs[0].Buffer();
    // With no input connected the buffer must be cleared, or it would keep what it held before.
    // The LFO does not advance here either.
    if (counts[0] == 0 || records == nullptr) {
        if (out != nullptr)
            for (int i = 0; i < kBlockSamples; ++i)
                out[i] = 0.0f;
        return;
    }
    const PhaserParameters& p = r->block->As<PhaserParameters>();
    const KernelContext& ctx = *r->context;
    const float gain = fx::Amount(records, 0);
    const float* in = fx::SourceBuffer(sources, 0);
    // The four modulation inputs follow the two audio inputs. c[0] scales the rate, c[1] the
    // centre frequency and c[2] the feedback, while c[3] is added to the depth.
    const int skip = counts[0] + counts[1];
    float c[4];
    GatherModuleInputs(records + skip, sources + skip, counts + 2, 4, c);

    const float rate = p.sync != 0 ? SyncRate(p.division, ctx.tempo) : p.freeRate;
    float smoothed = static_cast<float>(r->rate - (static_cast<double>(r->rate) - (c[0] + 1.0f) * rate) * 0.1);
    if (smoothed > 50.0f)
        smoothed = 50.0f;
    // Written as a negated test so that NaN is caught as well as zero and negative values;
    // otherwise a NaN would stay in r->rate for good.
    if (!(smoothed > 0.0f))
        smoothed = 0.01f;
    r->rate = smoothed;

    // The LFO is read before the phase moves, so a new record begins at the start of the cycle.
    // The unsigned phase wraps at 2^32, which is exactly one cycle.
    const float lfo = PhaserLfoValue(p.shape, r->phase);
    r->phase += PhaserBlockStep(r->rate, ctx.sampleRate);

    // Because modulation is added here, it can open a sweep even when the depth setting is 0.
    float depth = c[3] + p.depth;
    if (depth > 10.0f)
        depth = 10.0f;
    if (!(depth > 0.0f))
        depth = 0.01f;

    r->frequency = r->frequency - (r->frequency - (c[1] + 1.0f) * p.centre) * 0.1f;
    if (r->frequency > 2000.0f)
        r->frequency = 2000.0f;
    if (!(r->frequency > 0.0f))
        r->frequency = 0.01f;

    // The base is 2^(1/12), so the exponent counts semitones. A depth of 0.1 at the LFO peak gives
    // 11 semitones, which takes 500 Hz to about 944 Hz.
    const double target = std::pow(1.059463094359295, static_cast<double>(depth * lfo * 110.0f)) * r->frequency;
    r->cutoff = static_cast<float>(r->cutoff - (r->cutoff - target) * 0.1);
    // The limits test the target, not the glided value. A target outside 10 to 16000 Hz therefore
    // moves the cutoff to the limit at once, while one inside the range is approached by a tenth
    // per block.
    if (target < 10.0)
        r->cutoff = 10.0f;
    if (target > 16000.0)
        r->cutoff = 16000.0f;

    const double g = (c[2] + 1.0f) * p.feedback;
    const float k = PhaserStageCoefficient(r->cutoff, ctx.sampleRate);
    // These factors and cw belong together. For an argument that SoftSaturate leaves unchanged,
    // 1.5 * cw makes the first stage move by k times its error, and 1.35 * cw makes the others
    // move by 0.9 * k. Changing one factor alone shifts the notches.
    const double kb = 1.5 * static_cast<double>(k);
    const double ka = 1.35 * static_cast<double>(k);
    constexpr double cw = 0.6666666595265269;

    const float mixTarget = p.bypass != 0 ? 0.0f : p.mix;
    // The mix moves 1 percent of the way per block, so bypass fades the effect out: from 1 the mix
    // is still about 0.37 after 100 blocks. The level factor switches at once.
    r->mix -= (r->mix - mixTarget) * 0.01f;
    const float m = r->mix;
    const float L = p.bypass != 0 ? 1.0f : p.level;
    const int tap = p.tap;

    for (int i = 0; i < kBlockSamples; ++i) {
        const float x = gain * (in != nullptr ? in[i] : 0.0f);
        double* s = r->stage;
        double* pm = r->memory;
        double u[6];
        // The state is updated from the current and the previous input, so previousInput may only
        // be overwritten afterwards. The same holds for pm[n] in the loop below, which keeps the
        // previous input of stage n.
        s[0] = s[0] + kb * SoftSaturate(-cw * s[0] - cw * (static_cast<double>(x) + r->previousInput));
        r->previousInput = x;
        // The feedback is the tap value of the previous sample, because this sample's tap is not
        // known yet. It joins after the first stage, whose own update sees only the dry input.
        u[0] = s[0] + x - SoftSaturate(g * r->tapValue);
        for (int n = 1; n < 6; ++n) {
            s[n] = s[n] + ka * SoftSaturate(-cw * s[n] - cw * (u[n - 1] + pm[n]));
            pm[n] = u[n - 1];
            u[n] = s[n] + u[n - 1];
        }
        // Tap 1 takes the output of the first stage and tap 6 that of the last. Any other number
        // leaves tapValue unchanged.
        if (tap >= 1 && tap <= 6)
            r->tapValue = u[tap - 1];
        const double y = Flush(r->tapValue);
        if (out != nullptr)
            out[i] = static_cast<float>((x * (1.0f - m) + m * y) * L);
    }
}

bool InsertStore(PhaserParameters& p, int index, std::int16_t value, float* display, int* kind) {
    const float x = Fraction(value);
    switch (index) {
    case kPhaserTap: p.tap = value; *display = static_cast<float>(value); *kind = kDisplayChoice; return true;
    case kPhaserFeedback: p.feedback = x; *display = x; *kind = kDisplayNumber; return true;
    case kPhaserCentre: p.centre = 20.0f + 1000.0f * x; *display = p.centre; *kind = kDisplayHertz; return true;
    case kPhaserDepth: p.depth = x; *display = x; *kind = kDisplayNumber; return true;
    // One value sets both the free rate and the tempo division, so switching sync later needs no
    // new rate value. Sync only decides which of the two is displayed.
    case kPhaserFreeRate:
        p.freeRate = LookupCurve(x, kInsertRates);
        p.division = QuantiseSyncDivision(x);
        *display = p.sync != 0 ? p.division : p.freeRate;
        *kind = p.sync != 0 ? kDisplayTempoFactor : kDisplayHertz;
        return true;
    case kPhaserParameter12: p.parameter12 = value; *display = static_cast<float>(value); *kind = kDisplaySwitch; return true;
    case kPhaserMix: p.mix = x; *display = 100.0f * x; *kind = kDisplayPercent; return true;
    case kPhaserShape: p.shape = value; *display = static_cast<float>(value); *kind = kDisplayChoice; return true;
    case kPhaserParameter15: p.parameter15 = value; *display = static_cast<float>(value); *kind = kDisplayChoice; return true;
    case kPhaserParameter16: p.parameter16 = value; *display = static_cast<float>(value); return true;
    case kPhaserSync: p.sync = value; *display = static_cast<float>(value); *kind = kDisplaySwitch; return true;
    case kPhaserLevel: SetLevel(p.level, p.levelDb, x); *display = p.levelDb; *kind = kDisplayDecibel; return true;
    case kPhaserBypass: p.bypass = value; *display = static_cast<float>(value); *kind = kDisplaySwitch; return true;
    default: return false;
    }
}

// Numbers in this range that InsertStore does not know are skipped, as its result is ignored here;
// InsertSet passes that result on to its caller.
void InsertLoad(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    PhaserParameters& p = block->As<PhaserParameters>();
    float display;
    int kind;
    p.sync = Word(data, count, kPhaserSync);
    for (int index = kPhaserTap; index <= kPhaserBypass; ++index)
        InsertStore(p, index, Word(data, count, index), &display, &kind);
}

bool InsertSet(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
               KernelContext*) {
    return InsertStore(block->As<PhaserParameters>(), parameter, value, display, kind);
}

// --- stereo phaser (type 40) ---------------------------------------------------

void StereoCreate(ModuleRecord* record, ModuleParameterBlock*, KernelContext* context) {
    auto* r = static_cast<StereoPhaserRecord*>(record);
    InitAudioOutputs(r->outputs, 2, context);
    r->phase[0] = 0;
    r->phase[1] = 0;
    r->phasePad[0] = r->phasePad[1] = 0;
    for (StereoPhaserChain& ch : r->chain) {
        for (int k = 0; k < 6; ++k) {
            ch.stage[k] = 0.0;
            ch.memory[k] = 0.0;
        }
        ch.previousInput = 0.0f;
        ch.output = 0.0;
    }
}

void StereoDestroy(ModuleRecord* record) {
    ReleaseAudioOutputs(static_cast<StereoPhaserRecord*>(record)->outputs, 2);
}

ModuleOutput* StereoOutput(ModuleRecord* record, int index) {
    if (index < 0 || index >= 2)
        return nullptr;
    return &static_cast<StereoPhaserRecord*>(record)->outputs[index];
}

// Phase advance for 32 samples, with 2^32 as one full cycle: 1 Hz at 44.1 kHz gives 3116529, so a
// cycle takes about 1378 blocks.
std::uint32_t StereoBlockStep(double rate, double sampleRate) {
    const double step = rate * 4294967296.0 * 32.0 / sampleRate;
    if (!std::isfinite(step) || step <= 0.0)
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::fmod(std::trunc(step), 4294967296.0)));
}

// Runs one sample through six stages and leaves the result in ch.output, which the next call feeds
// back after its first stage. Without saturation each step is linear: c * ka is 0.9 times the
// stage coefficient, and adding the input back to the state makes the stage an allpass. Each stage
// must read its old memory before the new input replaces it.
void RunChain(StereoPhaserChain& ch, double ka, double feedback, double x) {
    constexpr double c = 2.0 / 3.0;
    double* s = ch.stage;
    double* pm = ch.memory;
    s[0] = Flush(s[0] - c * ka * (x + ch.previousInput + s[0]));
    ch.previousInput = static_cast<float>(x);
    double u = s[0] + x - feedback * ch.output;
    for (int n = 1; n < 6; ++n) {
        s[n] = Flush(s[n] - c * ka * (u + pm[n] + s[n]));
        pm[n] = u;
        u = s[n] + u;
    }
    ch.output = u;
}

void StereoRender(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                  const std::uint8_t* counts) {
    auto* r = static_cast<StereoPhaserRecord*>(record);
    if (!fx::HasUsers(r->outputs[0]) && !fx::HasUsers(r->outputs[1]))
        return;
    if (counts == nullptr || records == nullptr || r->block == nullptr || r->context == nullptr)
        return;
    if (counts[0] == 0 || counts[1] == 0)
        return;
    float* outL = r->outputs[0].Buffer();
    float* outR = r->outputs[1].Buffer();
    if (outL == nullptr || outR == nullptr)
        return;
    const StereoPhaserParameters& p = r->block->As<StereoPhaserParameters>();
    const KernelContext& ctx = *r->context;
    const float* in[2] = {fx::SourceBuffer(sources, 0), fx::SourceBuffer(sources, counts[0])};
    const float gain[2] = {fx::Amount(records, 0), fx::Amount(records, 1)};

    double ka[2];
    for (int side = 0; side < 2; ++side) {
        const StereoPhaserSide& s = p.side[side];
        const float rate = p.sync != 0 ? SyncRate(s.division, ctx.tempo) : s.freeRate;
        const float lfo = PhaserLfoValue(s.shape, r->phase[side]);
        r->phase[side] += StereoBlockStep(rate, ctx.sampleRate);
        // The right side sweeps against the left: with a depth of 0.5 and the LFO at 1, the left
        // moves up 25 semitones and the right down 25.
        const float semitones = side == 0 ? s.depth * lfo * 50.0f : -50.0f * s.depth * lfo;
        float f = SemitoneRatio(semitones) * s.centre;
        if (f < 10.0f)
            f = 10.0f;
        if (f > 16000.0f)
            f = 16000.0f;
        ka[side] = static_cast<double>(1.35f * PhaserStageCoefficient(f, ctx.sampleRate));
    }

    // Unlike in the insert phaser, mix and bypass take effect at once. The chains keep running in
    // bypass, so their states follow the input.
    const double m = p.bypass != 0 ? 0.0 : p.mix;
    const double L = p.bypass != 0 ? 1.0 : p.level;
    const double k = p.crossFeed;
    // The six stages pass every frequency at unit gain, so a feedback of 1 rings for ever
    // and a sweep pumps it up without bound; just below 1 every tail dies away.
    constexpr double kMaxFeedback = 0.999;
    double feedback[2];
    for (int side = 0; side < 2; ++side)
        feedback[side] = std::clamp(static_cast<double>(p.side[side].feedback), -kMaxFeedback, kMaxFeedback);
    for (int i = 0; i < kBlockSamples; ++i) {
        double x[2];
        for (int side = 0; side < 2; ++side) {
            x[side] = gain[side] * (in[side] != nullptr ? in[side][i] : 0.0f);
            RunChain(r->chain[side], ka[side], feedback[side], x[side]);
        }
        // Both chains must have run for this sample before the outputs are formed, because each
        // side can take in the other. With a cross feed of 1 both sides carry the same wet sum, yL
        // + yR.
        const double yL = Flush(r->chain[0].output);
        const double yR = r->chain[1].output;
        outL[i] = static_cast<float>(((k * yR + yL) * m + x[0] * (1.0 - m)) * L);
        outR[i] = static_cast<float>(((k * yL + yR) * m + x[1] * (1.0 - m)) * L);
    }
}

bool StereoStore(StereoPhaserParameters& p, int index, std::int16_t value, float* display, int* kind) {
    const float x = Fraction(value);
    const float raw = static_cast<float>(value);
    if (index >= kStereoPhaserLeftFeedback && index <= kStereoPhaserRightRate) {
        const int side = index >= kStereoPhaserRightFeedback ? 1 : 0;
        StereoPhaserSide& s = p.side[side];
        // The right side repeats the five left parameters in the same order, five numbers higher,
        // so subtracting 5 lets both share these cases. The default case is the rate, the only one
        // of the five left.
        switch (index - 5 * side) {
        case kStereoPhaserLeftFeedback: s.feedback = x; *display = x; *kind = kDisplayNumber; return true;
        case kStereoPhaserLeftCentre: s.centre = 20.0f + 1000.0f * x; *display = s.centre; *kind = side == 0 ? kDisplayHertz : kDisplayNumber; return true;
        case kStereoPhaserLeftDepth: s.depth = x; *display = x; *kind = kDisplayNumber; return true;
        case kStereoPhaserLeftShape: s.shape = value; *display = raw; *kind = side == 0 ? kDisplayChoice : kDisplayNumber; return true;
        default:
            s.freeRate = LookupCurve(x, kStereoRates);
            s.division = QuantiseSyncDivision(x);
            *display = p.sync != 0 ? s.division : s.freeRate;
            *kind = p.sync != 0 ? kDisplayTempoFactor : kDisplayHertz;
            return true;
        }
    }
    switch (index) {
    case kStereoPhaserParameter7: p.parameter7 = x; *display = x; *kind = kDisplayNumber; return true;
    case kStereoPhaserParameter18: p.parameter18 = x; *display = x; *kind = kDisplayNumber; return true;
    case kStereoPhaserParameter19: p.parameter19 = value; *display = raw; *kind = kDisplaySwitch; return true;
    case kStereoPhaserSync: p.sync = value; *display = raw; *kind = kDisplaySwitch; return true;
    case kStereoPhaserCrossFeed:
    case kStereoPhaserCrossFeedSet: p.crossFeed = value; *display = raw; *kind = kDisplaySwitch; return true;
    case kStereoPhaserParameter23: p.parameter23 = x; *display = x; *kind = kDisplayNumber; return true;
    case kStereoPhaserParameter24: p.parameter24 = x; *display = x; *kind = kDisplayNumber; return true;
    case kStereoPhaserMix: p.mix = x; *display = 100.0f * x; *kind = kDisplayPercent; return true;
    case kStereoPhaserParameter26: p.parameter26 = value; *display = raw; *kind = kDisplaySwitch; return true;
    case kStereoPhaserParameter27: p.parameter27 = value; *display = raw; *kind = kDisplaySwitch; return true;
    case kStereoPhaserLevel: SetLevel(p.level, p.levelDb, x); *display = p.levelDb; *kind = kDisplayDecibel; return true;
    case kStereoPhaserBypass: p.bypass = value; *display = raw; *kind = kDisplaySwitch; return true;
    default: return false;
    }
}

void StereoLoad(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    StereoPhaserParameters& p = block->As<StereoPhaserParameters>();
    float display;
    int kind;
    p.sync = Word(data, count, kStereoPhaserSync);
    // Two parameter numbers write the cross feed. Loading leaves out the second, so its data word
    // cannot replace the value read from the first.
    for (int index = kStereoPhaserParameter7; index <= kStereoPhaserBypass; ++index)
        if (index != kStereoPhaserCrossFeedSet)
            StereoStore(p, index, Word(data, count, index), &display, &kind);
}

bool StereoSet(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
               KernelContext*) {
    return StereoStore(block->As<StereoPhaserParameters>(), parameter, value, display, kind);
}

ModuleTypeOps MakeInsertOps() {
    ModuleTypeOps ops;
    ops.type = 38;
    // The size must belong to the record type that the functions below cast to, as static_cast
    // does not check it. The same applies to the stereo module.
    ops.recordSize = sizeof(PhaserRecord);
    ops.create = &InsertCreate;
    ops.destroy = &InsertDestroy;
    ops.render = &InsertRender;
    ops.output = &InsertOutput;
    ops.load = &InsertLoad;
    ops.set = &InsertSet;
    return ops;
}

ModuleTypeOps MakeStereoOps() {
    ModuleTypeOps ops;
    ops.type = 40;
    ops.recordSize = sizeof(StereoPhaserRecord);
    ops.create = &StereoCreate;
    ops.destroy = &StereoDestroy;
    ops.render = &StereoRender;
    ops.output = &StereoOutput;
    ops.load = &StereoLoad;
    ops.set = &StereoSet;
    return ops;
}

} // namespace

// The top 8 bits select the table entry and the low 24 bits interpolate to the next. For the
// triangle, phase 0x20800000 is entry 32 plus one half, between 0.5 and 0.515625, so the result is
// 0.5078125. An unknown shape falls back to the saw.
float PhaserLfoValue(int shape, std::uint32_t phase) {
    const float* t = kTables.t[shape >= 0 && shape <= 3 ? shape : 0];
    const std::uint32_t i = phase >> 24;
    const float f = static_cast<float>(phase & 0xFFFFFFu) * (1.0f / 16777216.0f);
    return (1.0f - f) * t[i] + f * t[i + 1];
}

// Computes 1 - e^w with the series cut after the cubic term. At 44.1 kHz, 1000 Hz gives about
// 0.133, close to the exact value, but 16000 Hz gives about 1.656 where the exact value is 0.898.
// Putting std::exp here would therefore change the upper end of the sweep.
float PhaserStageCoefficient(float frequency, float sampleRate) {
    const float w = static_cast<float>(-2.0 * kPi * frequency / sampleRate);
    const double wd = w;
    const double e = 1.0 + wd + wd * wd / 2.0 + wd * wd * wd / 6.0;
    return static_cast<float>(1.0 - e);
}

std::uint32_t PhaserBlockStep(float rate, float sampleRate) {
    // 3116812.25 per Hz at 44.1 kHz, scaled to the actual rate.
    const float perHz = 3116812.25f * (44100.0f / sampleRate);
    const float step = std::trunc(rate * perHz);
    // A zero sample rate ends up here as infinity or NaN, and a step of 0 then holds the LFO
    // still. The fmod below keeps a huge step within 32 bits; whole cycles drop out without
    // changing the phase.
    if (!std::isfinite(step) || step <= 0.0f)
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::fmod(static_cast<double>(step), 4294967296.0)));
}

HALX_REGISTER_MODULE_TYPE(MakeInsertOps())
HALX_REGISTER_MODULE_TYPE(MakeStereoOps())

} // namespace halcyonx
