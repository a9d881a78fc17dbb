/*
 * Plays up to three lines of steps against a tempo clock and writes, for each active line, a raw
 * value, a quantised value, an accent envelope and a gate. Load and Set translate 16-bit words
 * into the parameter block; Render reads that block afresh, while the record keeps what must
 * survive between blocks: clock, steps, direction, glide and accent positions. A rising trigger
 * sets the sequencer running, and the clock then decides when Advance picks another step.
 * SequencerSettled repeats Render's early exits without changing anything, so the two have to
 * change together.
 */
#include "sequencermodule.h"

#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/kernel/kernel.h"
#include "engine/src/kernel/moduletypes.h"
#include "engine/src/parameters/unitcurves.h"
#include "lfowaveforms.h"

#include <cmath>
#include <cstring>

namespace halcyonx {

namespace {

constexpr const auto& kTimeCurve = units::kGlideMs;
constexpr float kRateScale = 0.0146484375f;   // 240 / 16384
// Keeps 1 - swing at 0.02 or more, so the short step of a swung pair cannot shrink to zero length,
// by which Render would divide.
constexpr float kMaxSwing = 0.98f;
constexpr float kStepUnits = 512.0f;
// At most one step is ever pending: a step shorter than a block plays once per block.
constexpr float kMaxAccumulator = 2.0f * kStepUnits - 1.0f;
constexpr int kRandomRetries = 64;

// A falling exponential, shifted and scaled to run from 1 at index 0 to 0 at index 31; index 10
// gives (0.368 - 0.045) / 0.955 = 0.338. Glides and both accent stages share it.
struct CurveTable {
    float c[32];
    CurveTable() {
        const double tail = std::exp(-3.1);
        for (int t = 0; t < 32; ++t)
            c[t] = static_cast<float>((std::exp(-0.1 * t) - tail) / (1.0 - tail));
        // Pinned so that rounding in exp cannot leave a residue: a finished decay has to write
        // exactly 0.
        c[31] = 0.0f;
    }
};

const CurveTable kCurve;

float Fraction(std::int16_t raw) { return static_cast<float>(raw) / 16384.0f; }

// Parameter p lies two words into data and the bound is on p, so data must hold count + 2 words.
// Parameters past the end read as 0, which lets a short block load.
std::int16_t Word(const std::uint16_t* data, int count, int p) {
    return p < count ? static_cast<std::int16_t>(data[p + 2]) : std::int16_t{0};
}

// The value is cut to the mask and cannot spill into the neighbouring field: 33 with a mask of 31
// is stored as 1.
void SetField(std::uint32_t& flags, int shift, std::uint32_t mask, std::uint32_t value) {
    flags = (flags & ~(mask << shift)) | ((value & mask) << shift);
}

float Swing(float v) {
    if (!(v > 0.0f))
        return 0.0f;
    return v < kMaxSwing ? v : kMaxSwing;
}

std::uint32_t* MaskOf(SequencerLine& line, int which) {
    switch (which) {
    case 0: return &line.accentMask;
    case 1: return &line.glideMask;
    default: return &line.triggerMask;
    }
}

void WriteI32(std::uint8_t* p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
    p[2] = static_cast<std::uint8_t>(u >> 16);
    p[3] = static_cast<std::uint8_t>(u >> 24);
}

// Both steps share the low 16 bits of the state word; the running, direction and swing bits above
// them must survive a step change.
void SetSteps(SequencerRecord& s, int current, int previous) {
    s.state = (s.state & ~0xFFFFu) | (static_cast<std::uint32_t>(current) & 0xFFu) |
              ((static_cast<std::uint32_t>(previous) & 0xFFu) << 8);
}

int Rand(KernelContext& c) { return c.random.Next(); }

// Next step of an advance (not a restart).
int Advance(SequencerRecord& s, const SequencerParameters& p, KernelContext& c) {
    const int current = s.Current();
    const int last = p.LastStep();
    switch (p.Order()) {
    case kSeqForward:
        // Wraps to the loop start, not to 0: with loop start 4 and last step 7, steps 0 to 3 play
        // once after a restart, then 4 to 7 repeat.
        return current < last ? current + 1 : p.LoopStart();
    case kSeqBackward:
        return current > 0 ? current - 1 : last;
    case kSeqPingPong:
        // With a single step the turn below would return -1, which SetSteps would store as 255.
        if (last == 0)
            return 0;
        if ((s.state & kSeqDirectionUp) != 0) {
            if (current < last)
                return current + 1;
            // The end steps are not doubled: a last step of 3 plays 0 1 2 3 2 1 0 1.
            s.state &= ~kSeqDirectionUp;
            return current - 1;
        }
        if (current > 0)
            return current - 1;
        s.state |= kSeqDirectionUp;
        return current + 1;
    case kSeqRandom: {
        if (last <= 0)
            return 0;
        const int previous = current;   // P has just become S
        int next = Rand(c) % (last + 1);
        // Redraws until the step differs from the one just played. The retry limit keeps the loop
        // finite whatever the generator returns, and the fallback is then the following step.
        for (int attempt = 0; next == previous && attempt < kRandomRetries; ++attempt)
            next = Rand(c) % (last + 1);
        if (next == previous)
            next = (previous + 1) % (last + 1);
        return next;
    }
    default:
        return current;
    }
}

// Rounds half away from zero to a whole number before dividing by 48: range 24 and value 0.3 give
// 7.2, rounded to 7, so 0.1458.
float Quantise(float range, float value) {
    const float x = range * value + (value >= 0.0f ? 0.5f : -0.5f);
    // Converting a float outside the int range is undefined in C++; the negated test catches NaN
    // too.
    if (!(x > -2147483648.0f && x < 2147483647.0f))
        return 0.0f;
    return static_cast<float>(static_cast<int>(x)) / 48.0f;
}

void Create(ModuleRecord* record, ModuleParameterBlock* block, KernelContext*) {
    auto* s = static_cast<SequencerRecord*>(record);
    InitControlOutputs(s->outputs, 4 * kSequencerLines);
    // A full accumulator makes the first running block advance at once when the trigger does not
    // restart. As the current step is preset to the last one, forward order then begins at its
    // loop start.
    s->accumulator = kStepUnits;
    s->elapsedMs = 0.0f;
    const SequencerParameters* p = block != nullptr ? &block->As<SequencerParameters>() : nullptr;
    s->state = kSeqDirectionUp | kSeqSwingPhase;
    SetSteps(*s, p != nullptr ? p->LastStep() : 0, 0);
    for (int l = 0; l < kSequencerLines; ++l) {
        SequencerLineState& ls = s->lines[l];
        ls = SequencerLineState{};
        if (p != nullptr && p->lines[l].active != 0 && p->lines[l].glideMs > 0.0f)
            ls.glideRate = 32.0f / p->lines[l].glideMs;
    }
}

void Destroy(ModuleRecord* record) {
    InitControlOutputs(static_cast<SequencerRecord*>(record)->outputs, 4 * kSequencerLines);
}

ModuleOutput* Output(ModuleRecord* record, int index) {
    if (index < 0 || index >= 4 * kSequencerLines)
        return nullptr;
    return &static_cast<SequencerRecord*>(record)->outputs[index];
}

void Render(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
            const std::uint8_t* counts) {
    auto* s = static_cast<SequencerRecord*>(record);
    // 1. Nothing without a trigger.
    if (counts == nullptr || counts[0] == 0 || sources == nullptr || sources[0] == nullptr || s->block == nullptr ||
        s->context == nullptr)
        return;
    const SequencerParameters& p = s->block->As<SequencerParameters>();
    KernelContext& c = *s->context;
    const float blockMs = 32000.0f / c.sampleRate;

    // A rising or falling code lasts one block. This runs ahead of the stopped exit, so an edge
    // still settles after the sequencer has stopped.
    for (int l = 0; l < kSequencerLines; ++l) {
        ModuleOutput& gate = s->outputs[4 * l + 3];
        if (gate.Code() == kGateFalling)
            gate.SetCode(kGateIdle);
        else if (gate.Code() == kGateRising)
            gate.SetCode(kGateHeld);
    }

    // 2. Trigger.
    bool restart = false;
    switch (sources[0]->Code()) {
    case kGateRising:
        s->state |= kSeqRunning;
        if ((p.flags & kSeqRestart) != 0) {
            restart = true;
            s->state |= kSeqDirectionUp;
            // Step 0 is what remains for orders that the restart switch further down does not
            // handle; the four known orders overwrite it there.
            SetSteps(*s, 0, s->Previous());
            for (SequencerLineState& ls : s->lines) {
                ls.accentStage = 0;
                ls.accentPositionMs = 0.0f;
            }
        }
        break;
    case kGateFalling:
        // Without the stop flag a released trigger changes nothing and the sequence runs on. With
        // it, three values per line are cleared and the gate outputs left alone; an idle trigger
        // clears those values too.
        if ((p.flags & kSeqStop) != 0) {
            s->state &= ~kSeqRunning;
            for (int l = 0; l < kSequencerLines; ++l)
                for (int k = 0; k < 3; ++k)
                    s->outputs[4 * l + k].value = 0.0f;
            return;
        }
        break;
    case kGateIdle:
        if ((p.flags & kSeqStop) != 0) {
            s->state &= ~kSeqRunning;
            for (ModuleOutput& out : s->outputs)
                out.value = 0.0f;
            return;
        }
        break;
    default:
        break;
    }

    // 3. Stopped.
    if ((s->state & kSeqRunning) == 0)
        return;

    // 4. Tempo, glide rates and the duration modulation.
    const float tempo = (p.flags & kSeqSync) != 0 ? UsableTempo(c.tempo) : p.rate;
    // Recomputed in every running block, so a glide time changed by Set acts on a glide already
    // under way.
    for (int l = 0; l < kSequencerLines; ++l)
        if (p.lines[l].active != 0 && p.lines[l].glideMs > 0.0f)
            s->lines[l].glideRate = 32.0f / p.lines[l].glideMs;
    // Only input 2 is read; an input without connections sums to exactly 0.
    float stretchSum = 0.0f;
    if (counts[1] != 0) {
        float sums[2];
        GatherModuleInputs(records, sources, counts, 2, sums);
        stretchSum = sums[1];
    }
    // A sum of 0.5 makes steps half as long again, -0.5 halves them. The floor of 0.01 keeps the
    // duration positive for the division below, and a non-finite sum counts as no modulation.
    float stretch = std::isfinite(stretchSum) ? 1.0f + stretchSum : 1.0f;
    if (!(stretch >= 0.01f))
        stretch = 0.01f;

    // 5-6. Swing and the step clock; a step is 512 accumulator units.
    const float swing = Swing(p.swing);
    // Long and short steps alternate: swing 0.5 gives 1.5 and 0.5 of the plain length, so a pair
    // keeps its total.
    const float sw = (s->state & kSeqSwingPhase) != 0 ? 1.0f + swing : 1.0f - swing;
    const float tq = tempo * p.quantize;
    float increment = 0.0f;
    if (tq > 0.0f && std::isfinite(tq)) {
        // 117.1875 x 512 = 60000, so a plain step lasts 60000 / (tempo x quantize) ms: 120 and 4
        // give 125 ms. A rate of zero does not get here and leaves the clock standing.
        increment = blockMs / (117.1875f / tq * stretch * sw);
        if (!std::isfinite(increment))
            increment = kMaxAccumulator;
    }
    s->accumulator += increment;
    if (!(s->accumulator <= kMaxAccumulator))
        s->accumulator = kMaxAccumulator;

    const int last = p.LastStep();
    bool stepped = false;
    if (restart) {
        // 7. Replay from the order's first step.
        s->accumulator = 0.0f;
        s->elapsedMs = 0.0f;
        s->state |= kSeqSwingPhase;
        switch (p.Order()) {
        case kSeqForward:
        case kSeqPingPong:
            // Naming the last step as previous makes the glide flag and the raw starting value
            // come from there, as if the pattern had just wrapped.
            SetSteps(*s, 0, last);
            s->state |= kSeqDirectionUp;
            break;
        case kSeqBackward:
            SetSteps(*s, last, 0);
            s->state &= ~kSeqDirectionUp;
            break;
        case kSeqRandom: {
            const int step = Rand(c) % (last + 1);
            SetSteps(*s, step, step);
            break;
        }
        default:
            break;
        }
        stepped = true;
    } else if (s->accumulator >= kStepUnits) {
        // 8. Advance.
        s->elapsedMs = 0.0f;
        // Subtracting instead of clearing carries the remainder over, so steps that can start only
        // on block edges do not drift: 520 leaves 8.
        s->accumulator -= kStepUnits;
        s->state ^= kSeqSwingPhase;
        const int previous = s->Current();
        SetSteps(*s, previous, previous);
        // Advance may flip the direction bit. As an argument it is evaluated before SetSteps reads
        // the state word, so the flip is kept.
        SetSteps(*s, Advance(*s, p, c), previous);
        stepped = true;
    }

    if (stepped) {
        const int step = s->Current();
        const int previous = s->Previous();
        // 9. Current step for the host.
        if ((p.flags & kSeqReport) != 0 && c.kernel != nullptr) {
            const ModuleParameterBlock& b = *s->block;
            if (std::uint8_t* payload = c.kernel->AllocateModuleReply(b.program, b.group, b.type, b.instance, 0, 4))
                WriteI32(payload, step);
        }
        // 10. New step values, accents and gates.
        for (int l = 0; l < kSequencerLines; ++l) {
            const SequencerLine& line = p.lines[l];
            if (line.active == 0)
                continue;
            SequencerLineState& ls = s->lines[l];
            ls.previousRaw = line.values[previous & 31];
            // Has to precede the new quantised value below. After a restart the quantised glide
            // starts from 0, the raw one still from the previous step's value.
            ls.previousQuantised = restart ? 0.0f : ls.quantised;
            // The glide flag belongs to the step being left: a mark on step 3 glides from step 3
            // into its successor.
            ls.glidePrevious = (line.glideMask >> (previous & 31)) & 1u;
            ls.quantised = Quantise(line.range, line.values[step & 31]);
            if (((line.accentMask >> (step & 31)) & 1u) != 0) {
                // An attack no longer than one block is skipped and the accent starts at full
                // level in its decay. A step without an accent leaves a running envelope alone.
                if (blockMs >= line.attackMs) {
                    ls.accentStage = 2;
                    ls.accentRate = 32.0f / line.decayMs;
                } else {
                    ls.accentStage = 1;
                    ls.accentRate = 32.0f / line.attackMs;
                }
                ls.accentPositionMs = 0.0f;
            }
            // Triggers on consecutive steps give a new rising edge each time; a step without one
            // goes straight to idle, with no falling edge.
            s->outputs[4 * l + 3].SetCode(((line.triggerMask >> (step & 31)) & 1u) != 0 ? kGateRising : kGateIdle);
        }
    }

    // 11. Glide and accent envelopes.
    const int step = s->Current() & 31;
    for (int l = 0; l < kSequencerLines; ++l) {
        const SequencerLine& line = p.lines[l];
        if (line.active == 0)
            continue;
        SequencerLineState& ls = s->lines[l];
        // Read live, so an edited value shows at once in the raw output, while the quantised one
        // was latched at the step.
        const float value = line.values[step];
        if (ls.glidePrevious == 0) {
            s->outputs[4 * l].value = value;
            s->outputs[4 * l + 1].value = ls.quantised;
        } else {
            // The elapsed time is 0 in a step's first block, so g starts at 1, on the previous
            // value, and falls to 0. With a glide of 100 ms, 50 ms in is curve position 16 and g =
            // 0.164.
            const float g = SequencerCurve(ls.glideRate * s->elapsedMs);
            s->outputs[4 * l].value = value + (ls.previousRaw - value) * g;
            s->outputs[4 * l + 1].value = ls.quantised + (ls.previousQuantised - ls.quantised) * g;
        }
        if (ls.accentStage == 1) {
            s->outputs[4 * l + 2].value =
                line.accentLevel * (1.0f - SequencerCurve(ls.accentRate * ls.accentPositionMs));
            if (ls.accentPositionMs >= line.attackMs) {
                ls.accentStage = 2;
                ls.accentRate = 32.0f / line.decayMs;
                ls.accentPositionMs = 0.0f;
            } else {
                ls.accentPositionMs += blockMs;
            }
        } else if (ls.accentStage == 2) {
            s->outputs[4 * l + 2].value = line.accentLevel * SequencerCurve(ls.accentRate * ls.accentPositionMs);
            // At an unchanged decay time the curve has reached 0 here, and stage 0 no longer
            // writes the output, so that 0 stays.
            if (ls.accentPositionMs >= line.decayMs) {
                ls.accentStage = 0;
                ls.accentPositionMs = 0.0f;
            } else {
                ls.accentPositionMs += blockMs;
            }
        }
    }

    // 12.
    s->elapsedMs += blockMs;
}

// b is the parameter number of the line's first word. Five single words are followed by flag
// blocks at 5, 37 and 69 and by the values at 101, which fills the stride of 133.
void LoadLine(SequencerLine& line, const std::uint16_t* data, int count, int b) {
    line.glideMs = SequencerTimeMs(Fraction(Word(data, count, b + 1)));
    line.attackMs = SequencerTimeMs(Fraction(Word(data, count, b + 2)));
    line.accentLevel = Fraction(Word(data, count, b + 3));
    line.decayMs = SequencerTimeMs(Fraction(Word(data, count, b + 4)));
    line.accentMask = line.glideMask = line.triggerMask = 0;
    for (int j = 0; j < kSequencerSteps; ++j) {
        if (Word(data, count, b + 5 + j) != 0)
            line.accentMask |= 1u << j;
        if (Word(data, count, b + 37 + j) != 0)
            line.glideMask |= 1u << j;
        if (Word(data, count, b + 69 + j) != 0)
            line.triggerMask |= 1u << j;
        // Maps 0, 8192 and 16384 to -1, 0 and 1.
        line.values[j] = 2.0f * Fraction(Word(data, count, b + 101 + j)) - 1.0f;
    }
}

void Load(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    SequencerParameters& p = block->As<SequencerParameters>();
    std::uint32_t f = 0;
    SetField(f, 0, 1u, static_cast<std::uint32_t>(Word(data, count, kSequencerReport)));
    SetField(f, 18, 3u, static_cast<std::uint32_t>(Word(data, count, kSequencerLineCount)));
    SetField(f, 1, 31u, static_cast<std::uint32_t>(Word(data, count, kSequencerLoopStart)));
    SetField(f, 6, 31u, static_cast<std::uint32_t>(Word(data, count, kSequencerLastStep)));
    SetField(f, 11, 15u, static_cast<std::uint32_t>(Word(data, count, kSequencerOrder)));
    SetField(f, 15, 1u, static_cast<std::uint32_t>(Word(data, count, kSequencerSync)));
    SetField(f, 16, 1u, static_cast<std::uint32_t>(Word(data, count, kSequencerRestart)));
    SetField(f, 17, 1u, static_cast<std::uint32_t>(Word(data, count, kSequencerStop)));
    p.flags = f;
    p.rate = static_cast<float>(Word(data, count, kSequencerRate)) * kRateScale;
    p.quantize = static_cast<float>(Word(data, count, kSequencerQuantize)) * 0.25f;
    p.swing = Swing(Fraction(Word(data, count, kSequencerSwing)));
    for (int l = 0; l < kSequencerLines; ++l) {
        const int b = kSequencerLineBase + kSequencerLineStride * l;
        SequencerLine& line = p.lines[l];
        line.range = static_cast<float>(Word(data, count, b));
        // Lines past the count get a new range but otherwise keep what they held; Render skips
        // them.
        line.active = l < p.LineCount() ? 1 : 0;
        if (line.active != 0)
            LoadLine(line, data, count, b);
    }
}

bool Set(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
         KernelContext*) {
    SequencerParameters& p = block->As<SequencerParameters>();
    const float v = Fraction(value);
    const auto raw = static_cast<std::uint32_t>(value);
    *kind = kDisplayNoText;
    *display = static_cast<float>(value);
    // The report flag and the line count lie below the first accepted number and change through
    // Load alone. The upper bound, 18 + 3 x 133 = 417, keeps the line index within 0..2.
    if (parameter < kSequencerRate || parameter >= kSequencerParameters)
        return false;
    switch (parameter) {
    case kSequencerRate:
        p.rate = static_cast<float>(value) * kRateScale;
        if (!(p.rate >= 0.001f))
            p.rate = 0.001f;
        *display = p.rate;
        *kind = kDisplayBpm;
        return true;
    case kSequencerQuantize: p.quantize = static_cast<float>(value) * 0.25f; return true;
    case kSequencerLoopStart: SetField(p.flags, 1, 31u, raw); return true;
    case kSequencerLastStep: SetField(p.flags, 6, 31u, raw); return true;
    case kSequencerSwing:
        p.swing = Swing(v);
        *display = p.swing * 100.0f;
        *kind = kDisplayPercent;
        return true;
    case kSequencerOrder: SetField(p.flags, 11, 15u, raw); return true;
    case kSequencerSync: SetField(p.flags, 15, 1u, raw); return true;
    case kSequencerRestart: SetField(p.flags, 16, 1u, raw); return true;
    case kSequencerStop: SetField(p.flags, 17, 1u, raw); return true;
    default: break;
    }
    const int l = (parameter - kSequencerLineBase) / kSequencerLineStride;
    if (l >= kSequencerLines)
        return false;
    const int off = (parameter - kSequencerLineBase) % kSequencerLineStride;
    SequencerLine& line = p.lines[l];
    if (off == 0) {
        line.range = static_cast<float>(value);
    } else if (off == 1 || off == 2 || off == 4) {
        const float ms = SequencerTimeMs(v);
        (off == 1 ? line.glideMs : off == 2 ? line.attackMs : line.decayMs) = ms;
        *display = ms;
        *kind = kDisplayMilliseconds;
    } else if (off == 3) {
        line.accentLevel = v;
        *display = v;
        *kind = kDisplayNumber;
    } else if (off <= 100) {
        const int j = (off - 5) % kSequencerSteps;
        std::uint32_t* mask = MaskOf(line, (off - 5) / kSequencerSteps);
        if ((raw & 1u) != 0)
            *mask |= 1u << j;
        else
            *mask &= ~(1u << j);
    } else {
        line.values[off - 101] = 2.0f * v - 1.0f;
    }
    return true;
}

constexpr int LineWord(int line, int word) { return kSequencerLineBase + kSequencerLineStride * line + word; }

// Every line of a new sequencer: a range of 24 and an accent level of 1.
constexpr ParameterDefault kDefaults[] = {
    {LineWord(0, kSequencerLineRange), 24}, {LineWord(0, kSequencerLineAccent), 1},
    {LineWord(1, kSequencerLineRange), 24}, {LineWord(1, kSequencerLineAccent), 1},
    {LineWord(2, kSequencerLineRange), 24}, {LineWord(2, kSequencerLineAccent), 1},
};

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    ops.type = kSequencerType;
    ops.recordSize = sizeof(SequencerRecord);
    ops.create = &Create;
    ops.destroy = &Destroy;
    ops.render = &Render;
    ops.output = &Output;
    ops.load = &Load;
    ops.set = &Set;
    ops.defaults = kDefaults;
    return ops;
}

} // namespace

bool SequencerSettled(ModuleRecord* record, ModuleOutput* const* sources, const std::uint8_t* counts) {
    auto* s = static_cast<SequencerRecord*>(record);
    if (counts == nullptr || counts[0] == 0 || sources == nullptr || sources[0] == nullptr || s->block == nullptr ||
        s->context == nullptr)
        return true;
    // Render would age either edge in its next block, so an output is still due to change.
    for (int l = 0; l < kSequencerLines; ++l) {
        const std::uint32_t code = s->outputs[4 * l + 3].Code();
        if (code == kGateRising || code == kGateFalling)
            return false;
    }
    if ((s->state & kSeqRunning) != 0)
        return false;
    const std::uint32_t trigger = sources[0]->Code();
    if (trigger == kGateRising)
        return false;
    if ((trigger == kGateIdle || trigger == kGateFalling) &&
        (s->block->As<SequencerParameters>().flags & kSeqStop) != 0) {
        // A stop clears the values (every output on an idle trigger): already +0.
        for (int k = 0; k < 4 * kSequencerLines; ++k) {
            if (trigger == kGateFalling && k % 4 == 3)
                continue;
            std::uint32_t bits;
            // Compares bits because -0 equals 0 as a number, yet a stop would replace it by +0.
            std::memcpy(&bits, &s->outputs[k].value, sizeof bits);
            if (bits != 0)
                return false;
        }
    }
    return true;
}

// The floor keeps the divisions of 32 by a time finite; NaN ends at 0.001 as well.
float SequencerTimeMs(float v) {
    const float ms = LookupCurve(v, kTimeCurve);
    return ms >= 0.001f ? ms : 0.001f;
}

float SequencerCurve(float t) {
    if (!(t > 0.0f))
        return kCurve.c[0];
    // The clamp keeps i at 30 or less, so c[i + 1] stays inside the table. Position 10.5 averages
    // entries 10 and 11.
    if (t >= 31.0f)
        return kCurve.c[31];
    const int i = static_cast<int>(t);
    const float f = t - static_cast<float>(i);
    return (1.0f - f) * kCurve.c[i] + f * kCurve.c[i + 1];
}

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
