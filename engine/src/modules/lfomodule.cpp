/*
 * Renders two control modules: an LFO with three outputs, and a delay stage that scales an LFO
 * value by a wait, rise and fall envelope started by a gate. Loads and sets turn raw words into
 * times and rates in the parameter block, and rendering reads those while the moving state stays
 * in the record. An LFO block can run in full, or through LfoAdvance, which notes what the outputs
 * owe until LfoSettleValues writes them. LfoQuietBlocks tells how many coming blocks are uniform
 * enough for LfoSkipBlocks to jump in one go. These shortcuts must leave the same state as LfoStep
 * run block by block, so a change to LfoStep has to be carried into them.
 */
#include "lfomodule.h"

#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/kernel/kernel.h"
#include "engine/src/kernel/moduletypes.h"
#include "engine/src/parameters/unitcurves.h"
#include "lfowaveforms.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace halcyonx {

namespace {

constexpr const auto& kRateCurve = units::kLfoRateHz;
constexpr float kWidthCurve[11] = {0.01f, 0.05f, 0.1f, 0.125f, 0.2f, 0.25f, 0.3f, 0.35f, 0.4f, 0.45f, 0.5f};
// Delay of variant 8, and the first eleven of its points as the fade of the other variants.
constexpr float kVariant8DelayCurve[13] = {1.0f,   5.0f,    13.3f,  45.0f,   109.5f,  240.0f,  4195.0f,
                                           904.0f, 15646.0f, 2293.0f, 4901.0f, 10194.0f, 11173.0f};
// Delay of the other variants and the fade of variant 8.
constexpr float kLongCurve[11] = {3.5f,    3.5f,    7.0f,     35.0f,    175.0f,  770.0f,
                                  2110.0f, 5950.0f, 15365.0f, 34825.0f, 38500.0f};
constexpr const auto& kDelayCurve = units::kLfoDelayMs;

// This variant pairs kVariant8DelayCurve with the delay and kLongCurve with the fade; the other
// variants pair them the other way round.
constexpr int kCurrentVariant = 8;
// The counter must pass this number, so a report comes every 51st block. LfoQuietBlocks uses the
// same limit to stop short of that block.
constexpr int kIndicatorBlocks = 50;

// 16384 stands for 1.0 and 8192 for 0.5; the full range of the word is -2 to just below 2.
float Fraction(std::int16_t raw) { return static_cast<float>(raw) / 16384.0f; }

// Parameter p sits two words into the data; parameters past the count read as 0, so short data
// still loads.
std::int16_t Word(const std::uint16_t* data, int count, int p) {
    return p < count ? static_cast<std::int16_t>(data[p + 2]) : std::int16_t{0};
}

// Samples per cycle of the free rate, at least one.
int HoldPeriod(float rate, float sampleRate) {
    // At 44100 Hz a rate of 5 Hz gives 8820 samples. A rate of 0 gives infinity here, which the
    // upper limit catches.
    const double p = static_cast<double>(sampleRate) / static_cast<double>(rate);
    // Written as a negation so that NaN also ends up as one sample.
    if (!(p >= 1.0))
        return 1;
    // Limited before the cast, because converting a double outside the range of int is undefined.
    if (p > static_cast<double>(INT_MAX / 2))
        return INT_MAX / 2;
    return static_cast<int>(p);
}

// Keeps both the free rate and the sync division up to date, so switching sync later needs no new
// mapping. The hold period comes from the free rate, and neither sync nor rate modulation alters
// it.
void MapRate(LfoParameters& p, float v, const KernelContext* context) {
    p.rateValue = v;
    p.rate = LfoRateHz(v);
    p.division = QuantiseSyncDivision(v);
    p.holdPeriod = HoldPeriod(p.rate, context != nullptr ? context->sampleRate : 44100.0f);
}

// Integer of a value for a reply, saturated (NaN gives 0).
std::int32_t SaturatedInt(double x) {
    if (!(x == x))
        return 0;
    // The limits are tested in double, where both are exact, before a cast that would be undefined
    // outside them.
    if (x >= 2147483647.0)
        return INT_MAX;
    if (x <= -2147483648.0)
        return INT_MIN;
    return static_cast<std::int32_t>(x);
}

// Writes the low byte first whatever the machine's own byte order; -2 becomes FE FF FF FF.
void WriteI32(std::uint8_t* p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
    p[2] = static_cast<std::uint8_t>(u >> 16);
    p[3] = static_cast<std::uint8_t>(u >> 24);
}

// --- LFO ---------------------------------------------------------------------

void LfoCreate(ModuleRecord* record, ModuleParameterBlock*, KernelContext*) {
    auto* lfo = static_cast<LfoRecord*>(record);
    InitControlOutputs(lfo->outputs, 3);
    lfo->phase = 0;
    lfo->rate = 0.0f;
    lfo->phaseStep.Clear();
    lfo->fadeLevel = 0.0f;
    lfo->fadeIncrement = 0.0f;
    lfo->delayClockMs = 0.0f;
    lfo->fadeStarted = 0;
    lfo->heldValue = 0.0f;
    lfo->sampleClock = 0;
    lfo->indicatorCounter = 0;
    lfo->valuesOwed = 0;
    lfo->owedPhase = 0;
    lfo->owedLevel = 0.0f;
    // -1 marks an output for which no value is owed.
    for (int& w : lfo->owedWaveform)
        w = -1;
}

void LfoDestroy(ModuleRecord* record) { InitControlOutputs(static_cast<LfoRecord*>(record)->outputs, 3); }

ModuleOutput* LfoOutput(ModuleRecord* record, int index) {
    if (index < 0 || index >= 3)
        return nullptr;
    return &static_cast<LfoRecord*>(record)->outputs[index];
}

// Reads the first source of the input, without its connection amount, and halves it: a source at
// 1.0 is held as 0.5. An audio source gives the first sample of its block. Without a connection,
// source or buffer the result is 0.
float SampleAndHoldInput(const ConnectionRecord*, ModuleOutput* const* sources, const std::uint8_t* counts) {
    if (counts[kLfoSampleAndHoldInput] == 0)
        return 0.0f;
    const ModuleOutput* src = sources[FirstRecordOfInput(counts, kLfoSampleAndHoldInput)];
    if (src == nullptr)
        return 0.0f;
    if (src->Kind() == kOutputAudio) {
        const float* buffer = OutputBuffer(src);
        return buffer != nullptr ? buffer[0] * 0.5f : 0.0f;
    }
    return src->value * 0.5f;
}

bool HoldsNow(const LfoRecord& lfo, const LfoParameters& p) {
    // The clock moves a whole block at a time and rarely lands on a multiple of the period, so a
    // window after each multiple counts as a hit. With period 8820 and clock 8832 the remainder is
    // 12 and the input is taken. A period of 34 samples or less holds in every block.
    return lfo.sampleClock % static_cast<std::uint32_t>(p.holdPeriod > 0 ? p.holdPeriod : 1) <= 33u;
}

// The output values of a block from the phase and level it reads; with sources, a
// sample-and-hold output takes its input when the clock says so. The last value.
float Values(LfoRecord& lfo, const LfoParameters& p, const int* waveform, std::uint32_t oldPhase, float level,
             const ConnectionRecord* records, ModuleOutput* const* sources, const std::uint8_t* counts,
             bool& computed) {
    float last = 0.0f;
    for (int k = 0; k < 3; ++k) {
        ModuleOutput& out = lfo.outputs[k];
        const int code = waveform[k];
        // Outputs without users are passed over while rendering. LfoSettleValues passes no
        // sources, since its waveform list already has -1 for outputs that were unused in the owed
        // block.
        if (code == -1 || (sources != nullptr && out.Users() == 0))
            continue;
        float y;
        switch (code) {
        case 0: y = -LfoTableValue(kLfoTables.shapes[kLfoRisingSaw], oldPhase); break;
        case 1: y = LfoTableValue(kLfoTables.shapes[kLfoSquare], oldPhase); break;
        case 2: y = LfoTableValue(kLfoTables.shapes[kLfoSine], oldPhase); break;
        case 3: y = LfoTableValue(kLfoTables.shapes[kLfoTriangle], oldPhase); break;
        case 5:
            if (sources != nullptr && HoldsNow(lfo, p))
                lfo.heldValue = SampleAndHoldInput(records, sources, counts);
            y = lfo.heldValue;
            break;
        default:
            y = last;   // no shape of its own: repeats the previous output's waveform
            break;
        }
        // Kept before the fade level is applied, so a repeated waveform is scaled once and the
        // indicator shows the full swing even during a fade.
        last = y;
        computed = true;
        out.value = y * level;
    }
    return last;
}

// The rate limited to 0.001..20 Hz.
float LimitRate(float r) {
    if (!(r >= 0.0001f))
        r = 0.001f;
    if (r > 20.0f)
        r = 20.0f;
    return r;
}

// Once the delay has passed, the fade rises to reach 1 when the fade time is over;
// then the level moves.
void MoveFade(LfoRecord& lfo, const LfoParameters& p, const KernelContext& c) {
    if (lfo.delayClockMs >= p.delayMs) {
        float remainingMs;
        // The first time the delay has passed, the same clock starts again from 0 and measures the
        // fade from then on.
        if (lfo.fadeStarted == 0) {
            lfo.delayClockMs = 0.0f;
            lfo.fadeStarted = 1;
            remainingMs = p.fadeMs;
        } else {
            remainingMs = p.fadeMs - lfo.delayClockMs;
        }
        // The rise is spread over the blocks that are left: 1000 ms at 48000 Hz is 48000 samples,
        // so a block of 32 samples raises a level of 0 by about 0.00067.
        const float remainingSamples = remainingMs * c.sampleRate / 1000.0f;
        if (remainingSamples > 0.0f && std::isfinite(remainingSamples))
            lfo.fadeIncrement = static_cast<float>(kBlockSamples) * (1.0f - lfo.fadeLevel) / remainingSamples;
        else
            lfo.fadeIncrement = 1.0f - lfo.fadeLevel;   // no fade time left: full level now
    }
    // A level that is negative or NaN is set to full. A finished fade stays at exactly 1, which
    // LfoQuietBlocks tests for.
    if (lfo.fadeLevel >= 1.0f || lfo.fadeLevel < 0.0f || !(lfo.fadeLevel == lfo.fadeLevel))
        lfo.fadeLevel = 1.0f;
    else
        lfo.fadeLevel = std::fmin(lfo.fadeLevel + lfo.fadeIncrement, 1.0f);
}

// One block. Without `outputs` only what the next blocks depend on moves (phase,
// fade, clocks, the held sample-and-hold value, the indicator); the output values
// are left as they stand, except in a block that reports the indicator.
void LfoStep(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
             const std::uint8_t* counts, bool outputs) {
    auto* lfo = static_cast<LfoRecord*>(record);
    // Leaves the whole state untouched; LfoQuietBlocks reports the same case as inert.
    if (counts == nullptr || lfo->block == nullptr || lfo->context == nullptr)
        return;
    const LfoParameters& p = lfo->block->As<LfoParameters>();
    const KernelContext& c = *lfo->context;

    // 1. A note on restarts the fade (and the phase unless free running).
    for (int k = 0; k < counts[0]; ++k) {
        // One rising gate among the sources of input 0 is enough. The restart comes before phase
        // and level are read below, so this very block already starts from them.
        if (sources[k] != nullptr && sources[k]->Code() == kGateRising) {
            lfo->fadeLevel = 0.0f;
            lfo->fadeIncrement = 0.0f;
            lfo->delayClockMs = 0.0f;
            if (p.freeRunning == 0.0f)
                lfo->phase = 0;
            break;
        }
    }

    // 2-3. Rate, modulated by input 2 and limited to 0.001..20 Hz.
    float r = p.sync != 0.0f ? SyncRate(p.division, UsableTempo(c.tempo)) : p.rate;
    // Only input 2 is read; an input without connections sums to exactly 0.
    float rateSum = 0.0f;
    // Gathering sums all four inputs, which is wasted work when input 2 has no connection.
    if (counts[2] != 0) {
        float sums[4];
        GatherModuleInputs(records, sources, counts, 4, sums);
        rateSum = sums[2];
    }
    if (rateSum != 0.0f)   // 256^0 is exactly 1
        r = static_cast<float>(std::pow(256.0, static_cast<double>(rateSum))) * r;
    // Limited after the modulation: 5 Hz with a sum of 0.5 would be 80 Hz and becomes 20.
    r = LimitRate(r);
    lfo->rate = r;

    // 4. Step the phase; the waveforms read the old phase.
    const std::uint32_t oldPhase = lfo->phase;
    // The phase is unsigned and simply wraps at 2^32.
    lfo->phase = oldPhase + lfo->phaseStep.Step(r, c.sampleRate);

    // 5. Outputs with consumers.
    const float level = lfo->fadeLevel;
    // A block that reports the indicator needs a value even when the outputs are not asked for.
    // The test looks one count ahead and must agree with the one in step 6.
    const bool values = outputs || lfo->indicatorCounter + 1 > kIndicatorBlocks;
    bool computed = false;
    float last = 0.0f;
    if (values) {
        lfo->valuesOwed = 0;
        const int waveform[3] = {p.waveform[0], p.waveform[1], p.waveform[2]};
        last = Values(*lfo, p, waveform, oldPhase, level, records, sources, counts, computed);
    } else {
        // Users, waveforms and the sample-and-hold input are taken now, since they may differ by
        // the time LfoSettleValues runs. A later advance overwrites these notes, so at most one
        // block is ever owed.
        for (int k = 0; k < 3; ++k) {
            const bool used = lfo->outputs[k].Users() != 0 && p.waveform[k] != -1;
            lfo->owedWaveform[k] = used ? p.waveform[k] : -1;
            if (used && p.waveform[k] == 5 && HoldsNow(*lfo, p))
                lfo->heldValue = SampleAndHoldInput(records, sources, counts);
        }
        lfo->valuesOwed = 1;
        lfo->owedPhase = oldPhase;
        lfo->owedLevel = level;
    }

    // 6. Indicator for the host every 51 blocks.
    if (++lfo->indicatorCounter > kIndicatorBlocks) {
        // The count restarts even if no reply can be allocated; that report is then dropped.
        lfo->indicatorCounter = 0;
        if (c.kernel != nullptr) {
            const ModuleParameterBlock& b = *lfo->block;
            if (std::uint8_t* payload = c.kernel->AllocateModuleReply(b.program, b.group, b.type, b.instance, 0, 4)) {
                const float y = computed ? last : 0.0f;
                // Maps -1..1 to 0..16384. A block in which no output was computed reports the
                // middle, 8192.
                WriteI32(payload, SaturatedInt((static_cast<double>(y) + 1.0) * 8192.0));
            }
        }
    }

    // 7. Clocks.
    lfo->sampleClock += kBlockSamples;
    // Counted before the fade moves, so the delay test in MoveFade includes the block just
    // rendered. The new level is first heard in the next block.
    lfo->delayClockMs += static_cast<float>(kBlockSamples) * 1000.0f / c.sampleRate;

    // 8-9. Fade and level.
    MoveFade(*lfo, p, c);
}

void LfoRender(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
               const std::uint8_t* counts) {
    LfoStep(record, records, sources, counts, true);
}

void LfoLoad(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext* context) {
    LfoParameters& p = block->As<LfoParameters>();
    // The variant has to be read first, because it picks the curves for the delay and fade below.
    p.variant = Word(data, count, kLfoVariant);
    MapRate(p, Fraction(Word(data, count, kLfoRate)), context);
    p.parameter9 = Word(data, count, kLfoParameter9);
    p.width = LookupCurve(Fraction(Word(data, count, kLfoWidth)), kWidthCurve);
    p.sync = static_cast<float>(Word(data, count, kLfoSync));
    p.parameter12 = Fraction(Word(data, count, kLfoParameter12));
    p.delayMs = LfoDelayMs(p.variant, Fraction(Word(data, count, kLfoStartDelay)));
    p.fadeMs = LfoFadeMs(p.variant, Fraction(Word(data, count, kLfoFade)));
    p.freeRunning = Fraction(Word(data, count, kLfoFreeRunning));
    for (int k = 0; k < 3; ++k)
        p.waveform[k] = Word(data, count, kLfoWaveform0 + k);
}

bool LfoSet(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
            KernelContext* context) {
    LfoParameters& p = block->As<LfoParameters>();
    const float v = Fraction(value);
    switch (parameter) {
    case kLfoVariant:
        p.variant = value;
        *display = static_cast<float>(value);
        *kind = kDisplayChoice;
        return true;
    case kLfoRate:
        // Both mappings are refreshed, and the sync switch only decides which of them is shown.
        MapRate(p, v, context);
        *display = p.sync != 0.0f ? p.division : p.rate;
        *kind = p.sync != 0.0f ? kDisplayTempoFactor : kDisplayHertz;
        return true;
    case kLfoWidth:
        p.width = v;
        *display = v;
        *kind = kDisplayNumber;
        return true;
    case kLfoSync:
        p.sync = static_cast<float>(value);
        *display = static_cast<float>(value);
        *kind = kDisplayNoText;
        return true;
    case kLfoParameter12:
        p.parameter12 = v;   // stored only; the rate stays as it is
        return false;
    case kLfoStartDelay:
        p.delayMs = LfoDelayMs(p.variant, v);
        *display = p.delayMs;
        *kind = kDisplayMilliseconds;
        return true;
    case kLfoFade:
        p.fadeMs = LfoFadeMs(p.variant, v);
        *display = p.fadeMs;
        *kind = kDisplayMilliseconds;
        return true;
    case kLfoWaveform0:
    case kLfoWaveform1:
    case kLfoWaveform2:
        // The three waveform parameters are numbered in a row, so the difference is the output's
        // index.
        p.waveform[parameter - kLfoWaveform0] = value;
        *display = static_cast<float>(value);
        *kind = kDisplayNoText;
        return true;
    default:
        return false;
    }
}

ModuleTypeOps MakeLfoOps() {
    ModuleTypeOps ops;
    ops.type = kLfoType;
    ops.recordSize = sizeof(LfoRecord);
    ops.create = &LfoCreate;
    ops.destroy = &LfoDestroy;
    ops.render = &LfoRender;
    ops.output = &LfoOutput;
    ops.load = &LfoLoad;
    ops.set = &LfoSet;
    return ops;
}

// --- LFO delay -----------------------------------------------------------------

void SplitDelay(LfoDelayParameters& p, float v) {
    // One third of the total is spent waiting and two thirds rising: 900 ms gives about 300 and
    // 600.
    const double d = LfoDelayTotalMs(v);
    p.waitMs = d * 0.333333333;
    p.riseMs = p.waitMs * 2.0;
}

void DelayCreate(ModuleRecord* record, ModuleParameterBlock*, KernelContext*) {
    auto* d = static_cast<LfoDelayRecord*>(record);
    InitControlOutputs(&d->output, 1);
    d->stage = kDelayOff;
    d->level = 0.0f;
    d->waitClockMs = 0.0f;
}

void DelayDestroy(ModuleRecord* record) { InitControlOutputs(&static_cast<LfoDelayRecord*>(record)->output, 1); }

ModuleOutput* DelayOutput(ModuleRecord* record, int index) {
    return index == 0 ? &static_cast<LfoDelayRecord*>(record)->output : nullptr;
}

void DelayRender(ModuleRecord* record, const ConnectionRecord*, ModuleOutput* const* sources,
                 const std::uint8_t* counts) {
    auto* d = static_cast<LfoDelayRecord*>(record);
    // 1. Without a gate the output is 0.
    if (counts == nullptr || counts[1] == 0 || d->block == nullptr || d->context == nullptr) {
        // Stage, level and wait clock stay as they are, so the envelope does not move while there
        // is no gate connection.
        d->output.value = 0.0f;
        return;
    }
    const LfoDelayParameters& p = d->block->As<LfoDelayParameters>();
    const float sr = d->context->sampleRate;

    // 2. Gate edges.
    const std::uint32_t gate = FirstSourceCode(sources, counts[0], counts[1]);
    // A new note starts over from any stage, even in the middle of a fall.
    if (gate == kGateRising) {
        d->stage = kDelayWaiting;
        d->level = 0.0f;
        d->waitClockMs = 0.0f;
    } else if (gate == kGateFalling && p.fallOnRelease != 0) {
        // The fall starts from the level reached so far. A release during the wait finds level 0
        // and goes straight to off in the stage test below.
        d->stage = kDelayFalling;
    }

    // 3. Stage ends.
    if (d->stage == kDelayRising && d->level >= 1.0f)
        d->stage = kDelayFull;
    else if (d->stage == kDelayFalling && d->level <= 0.0f)
        d->stage = kDelayOff;

    // 4. Stage work.
    switch (d->stage) {
    case kDelayOff:
        d->level = 0.0f;
        break;
    case kDelayWaiting:
        // The length of 32 samples in milliseconds, about 0.667 at 48000 Hz, so a wait of 300 ms
        // takes about 450 blocks. The rise begins in the block after the wait ends.
        d->waitClockMs += (1.0f / sr) * 32000.0f;
        if (d->waitClockMs >= p.waitMs)
            d->stage = kDelayRising;
        break;
    case kDelayRising:
        // A rise time of 0 must not be divided by; the level then jumps to full.
        if (p.riseMs > 0.0) {
            d->level += static_cast<float>(1.0 / (p.riseMs * 0.032 * sr));
            d->level += static_cast<float>((999.99994 / p.riseMs) * (32.0 / sr));
        } else {
            d->level = 1.0f;
        }
        break;
    case kDelayFull:
        d->level = 1.0f;
        break;
    case kDelayFalling:
        // The time is that of a fall from 1 to 0: 1000 ms at 48000 Hz takes off about 0.00067 a
        // block, some 1500 blocks, and half as many from level 0.5.
        if (p.fallMs > 0.0f)
            d->level -= (999.99994f / p.fallMs) * (32.0f / sr);
        else
            d->level = 0.0f;
        break;
    default:
        // An unknown stage value falls back to silence instead of leaving the level undefined.
        d->stage = kDelayOff;
        d->level = 0.0f;
        break;
    }

    // 5. Limit and scale the LFO value.
    if (!(d->level >= 0.0f))
        d->level = 0.0f;
    else if (d->level > 1.0f)
        d->level = 1.0f;
    // Reads the first source's plain value; LfoDelaySettled repeats this expression and must
    // change with it.
    const float lfo = counts[0] > 0 && sources[0] != nullptr ? sources[0]->value : 0.0f;
    d->output.value = d->level * lfo;
}

void DelayLoad(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    LfoDelayParameters& p = block->As<LfoDelayParameters>();
    p.delayValue = Fraction(Word(data, count, kLfoDelayValue));
    p.fallValue = Fraction(Word(data, count, kLfoDelayFall));
    p.parameter9 = Fraction(Word(data, count, kLfoDelayParameter9));
    p.fallOnRelease = Word(data, count, kLfoDelayFallOnRelease);
    p.parameter11 = Word(data, count, kLfoDelayParameter11);
    SplitDelay(p, p.delayValue);
    p.fallMs = LfoDelayFallMs(p.fallValue);
}

bool DelaySet(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
              KernelContext*) {
    LfoDelayParameters& p = block->As<LfoDelayParameters>();
    switch (parameter) {
    case kLfoDelayValue:
        p.delayValue = Fraction(value);
        // Wait and rise are derived from the one delay value, so they are renewed together; the
        // reply shows the rise part.
        SplitDelay(p, p.delayValue);
        *display = static_cast<float>(p.riseMs);
        *kind = kDisplayMilliseconds;
        return true;
    case kLfoDelayFall:
        p.fallValue = Fraction(value);
        p.fallMs = LfoDelayFallMs(p.fallValue);
        *display = p.fallMs;
        *kind = kDisplayMilliseconds;
        return true;
    case kLfoDelayParameter11:
        p.parameter11 = value;
        *display = static_cast<float>(value);
        *kind = kDisplaySwitch;
        return true;
    default:
        return false;
    }
}

// A new delay falls on the note's release.
constexpr ParameterDefault kDelayDefaults[] = {{kLfoDelayFallOnRelease, 1}};

ModuleTypeOps MakeDelayOps() {
    ModuleTypeOps ops;
    ops.type = kLfoDelayType;
    ops.recordSize = sizeof(LfoDelayRecord);
    ops.create = &DelayCreate;
    ops.destroy = &DelayDestroy;
    ops.render = &DelayRender;
    ops.output = &DelayOutput;
    ops.load = &DelayLoad;
    ops.set = &DelaySet;
    ops.defaults = kDelayDefaults;
    return ops;
}

} // namespace

// For blocks whose outputs nobody reads yet. The outputs keep their old values until
// LfoSettleValues or a full render, so one of these has to run before they are read.
void LfoAdvance(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                const std::uint8_t* counts) {
    LfoStep(record, records, sources, counts, false);
}

void LfoSettleValues(ModuleRecord* record) {
    auto* lfo = static_cast<LfoRecord*>(record);
    if (lfo->valuesOwed == 0 || lfo->block == nullptr)
        return;
    // Cleared first, so a repeated call finds nothing owed and leaves the outputs alone.
    lfo->valuesOwed = 0;
    bool computed = false;
    // The held value was taken in its block already.
    Values(*lfo, lfo->block->As<LfoParameters>(), lfo->owedWaveform, lfo->owedPhase, lfo->owedLevel, nullptr,
           nullptr, nullptr, computed);
}

// Returns how many blocks from now on do nothing but step the phase and clocks by fixed amounts,
// and fills in those steps. 0 means that the next block needs a normal step.
int LfoQuietBlocks(ModuleRecord* record, const ConnectionRecord*, ModuleOutput* const* sources,
                   const std::uint8_t* counts, QuietSteps& steps) {
    auto* lfo = static_cast<LfoRecord*>(record);
    steps = QuietSteps{};
    if (counts == nullptr || lfo->block == nullptr || lfo->context == nullptr) {
        steps.inert = true;
        return kQuietForever;
    }
    const LfoParameters& p = lfo->block->As<LfoParameters>();
    const KernelContext& c = *lfo->context;
    // A note on, rate modulation or a fade still moving: every block differs.
    for (int k = 0; k < counts[0]; ++k)
        if (sources[k] != nullptr && sources[k]->Code() == kGateRising)
            return 0;
    // The level must be exactly 1, the value at which MoveFade holds it.
    if (counts[2] != 0 || lfo->fadeStarted == 0 || !(lfo->fadeLevel == 1.0f))
        return 0;
    // The same rate as in LfoStep, without the modulation that was ruled out above.
    const float r = LimitRate(p.sync != 0.0f ? SyncRate(p.division, UsableTempo(c.tempo)) : p.rate);
    steps.rate[0] = r;
    steps.phaseStep[0] = BlockPhaseStep(r, c.sampleRate);
    steps.clockStepMs = static_cast<float>(kBlockSamples) * 1000.0f / c.sampleRate;
    // The block that reports the indicator writes the values.
    int quiet = kIndicatorBlocks - lfo->indicatorCounter;
    // With the counter at 48 two blocks are quiet and the third one reports; at 50 the very next
    // block reports.
    if (quiet <= 0)
        return 0;
    // So does one that takes a sample-and-hold value.
    bool holds = false;
    for (int k = 0; k < 3; ++k)
        holds |= lfo->outputs[k].Users() != 0 && p.waveform[k] == 5;
    if (holds) {
        const auto period = static_cast<std::uint32_t>(p.holdPeriod > 0 ? p.holdPeriod : 1);
        std::uint32_t clock = lfo->sampleClock;
        // Walks the clock ahead as LfoStep would move it; j is the number of blocks before the
        // first one that takes an input.
        for (int j = 0; j < quiet; ++j, clock += kBlockSamples)
            if (clock % period <= 33u)   // as HoldsNow
                return j;
    }
    return quiet;
}

// Must be given no more blocks than LfoQuietBlocks returned, with the steps it filled in. A larger
// number would jump over an indicator report or a sample-and-hold input.
void LfoSkipBlocks(ModuleRecord* record, const QuietSteps& steps, std::uint32_t blocks) {
    auto* lfo = static_cast<LfoRecord*>(record);
    if (blocks == 0 || steps.inert)
        return;
    const LfoParameters& p = lfo->block->As<LfoParameters>();
    lfo->rate = steps.rate[0];
    // The values the last of the blocks owes read its old phase and the full level.
    lfo->owedPhase = lfo->phase + (blocks - 1) * steps.phaseStep[0];
    // For three blocks from phase P with step S, the owed phase is P + 2S and the new one P + 3S,
    // just as three single steps leave them.
    lfo->phase = lfo->owedPhase + steps.phaseStep[0];
    lfo->owedLevel = lfo->fadeLevel;
    lfo->valuesOwed = 1;
    for (int k = 0; k < 3; ++k)
        lfo->owedWaveform[k] = lfo->outputs[k].Users() != 0 && p.waveform[k] != -1 ? p.waveform[k] : -1;
    lfo->indicatorCounter += static_cast<int>(blocks);
    lfo->sampleClock += blocks * kBlockSamples;
    // Fewer blocks than the indicator's period: the clock adds up as block by block.
    for (std::uint32_t b = 0; b < blocks; ++b)
        lfo->delayClockMs += steps.clockStepMs;
    // One call is enough for all the blocks: the level is already 1, so the increment comes out as
    // 0 and the level stays.
    MoveFade(*lfo, p, *lfo->context);
}

// True when DelayRender would leave level, stage and output exactly as they are, so that the block
// can be left out.
bool LfoDelaySettled(ModuleRecord* record, ModuleOutput* const* sources, const std::uint8_t* counts) {
    auto* d = static_cast<LfoDelayRecord*>(record);
    // Comparing bit patterns tells -0.0 from 0.0 and lets a NaN equal itself, which == on floats
    // does not. Level 0 times an LFO value of -1 is -0.0, for example.
    auto bits = [](float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, sizeof u);
        return u;
    };
    if (counts == nullptr || counts[1] == 0 || d->block == nullptr || d->context == nullptr)
        return bits(d->output.value) == bits(0.0f);
    const std::uint32_t gate = FirstSourceCode(sources, counts[0], counts[1]);
    // A falling gate matters only if the delay falls on release; otherwise DelayRender ignores it
    // too.
    if (gate == kGateRising || (gate == kGateFalling && d->block->As<LfoDelayParameters>().fallOnRelease != 0))
        return false;
    float level;
    if (d->stage == kDelayOff)
        level = 0.0f;
    else if (d->stage == kDelayFull)
        level = 1.0f;
    else
        return false;
    // The output follows the LFO value even at a constant level, so it has to match the source's
    // present value as well.
    const float lfo = counts[0] > 0 && sources[0] != nullptr ? sources[0]->value : 0.0f;
    return bits(d->level) == bits(level) && bits(d->output.value) == bits(level * lfo);
}

float LfoRateHz(float v) { return LookupCurve(v, kRateCurve); }

float LfoDelayMs(int variant, float v) {
    return variant == kCurrentVariant ? LookupCurve(v, kVariant8DelayCurve) : LookupCurve(v, kLongCurve);
}

float LfoFadeMs(int variant, float v) {
    // Variant 8 reads the eleven-point curve it shares with the other variants' delay.
    return variant == kCurrentVariant ? LookupCurve(v, kLongCurve) : LookupCurve(v, kVariant8DelayCurve, 10);
}

double LfoDelayTotalMs(float v) { return static_cast<double>(LookupCurve(v, kDelayCurve)); }

float LfoDelayFallMs(float v) {
    if (v >= 1.0f)
        return 1000.0f;
    // The negated test sends NaN to the shortest time too. The result never reaches 0; a value of
    // 0.5 gives about 500 ms.
    if (!(v > 0.0f))
        return 0.01f;
    return 0.01f + v * 999.99f;
}

HALX_REGISTER_MODULE_TYPE(MakeLfoOps())
HALX_REGISTER_MODULE_TYPE(MakeDelayOps())

} // namespace halcyonx
