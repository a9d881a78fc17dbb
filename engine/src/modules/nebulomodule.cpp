/*
 * Runs three table LFOs once a block, rotates the first two by an angle taken from the third, and
 * writes up to seven control outputs plus display frames for the host. Step does the block's work:
 * restart, rates, phases, then either Values at once or a note in the record of what Values will
 * need. A caller that skips the values uses NebuloAdvance and later NebuloSettleValues; one that
 * skips whole blocks asks NebuloQuietBlocks first, then calls NebuloSkipBlocks with the steps it
 * filled. These paths share the phases, the owed fields and blockCounter in the record, so they
 * must agree on rates and on when a frame falls due.
 */
#include "nebulomodule.h"

#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/kernel/kernel.h"
#include "engine/src/kernel/moduletypes.h"
#include "engine/src/parameters/unitcurves.h"
#include "lfowaveforms.h"

#include <cmath>
#include <limits>

namespace halcyonx {

namespace {

constexpr const auto& kRateCurve = units::kNebuloRateHz;
constexpr float kAngleScale = 6.283f;
// Set goes from the raw word to radians in one multiply, Load through Fraction and kAngleScale:
// raw 8192 gives about 3.1415 either way.
constexpr float kAngleSetScale = 0.0003834839f;   // 6.283 / 16384
constexpr float kDegreesPerUnit = 0.021972656f;   // 360 / 16384
constexpr int kFrameBlocks = 10;

float Fraction(std::int16_t raw) { return static_cast<float>(raw) / 16384.0f; }

// Parameter p sits two words into the data, so data must hold count + 2 words. A parameter past
// the end of shorter data reads as 0.
std::int16_t Word(const std::uint16_t* data, int count, int p) {
    return p < count ? static_cast<std::int16_t>(data[p + 2]) : std::int16_t{0};
}

// Keeps both the free rate and the sync division, so switching sync needs no remapping: Step picks
// one of them in each block.
void MapRate(NebuloParameters& p, int k, float v) {
    p.rateValue[k] = v;
    p.rate[k] = NebuloRateHz(v);
    p.division[k] = NebuloDivision(v);
}

// Load and Set store shape numbers unchecked, and Create owes shape -1, so the range test here is
// what keeps the table index valid.
float ShapeValue(int shape, std::uint32_t phase) {
    if (shape < 0 || shape >= kLfoTableShapes)
        return 0.0f;   // no such shape: the LFO stays at its centre
    return LfoTableValue(kLfoTables.shapes[shape], phase);
}

// A display value as the host expects it: times 16384, truncated to 16 bits, sign-extended.
std::int32_t DisplayWord(float v) {
    const float scaled = v * 16384.0f;
    // Converting an out-of-range float to an integer is undefined in C++. Written as a negated
    // range test, this turns NaN into 0 as well.
    if (!(scaled > -2147483648.0f && scaled < 2147483647.0f))
        return 0;
    // Only the low 16 bits survive, so 1.0 gives 16384 while 2.0 wraps from 32768 to -32768.
    const auto truncated = static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled));
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(truncated & 0xFFFFu));
}

void Create(ModuleRecord* record, ModuleParameterBlock*, KernelContext*) {
    auto* n = static_cast<NebuloRecord*>(record);
    InitControlOutputs(n->outputs, 7);
    for (int k = 0; k < 3; ++k) {
        n->phase[k] = 0;
        n->rate[k] = 0.0f;
        n->phaseSteps[k].Clear();
    }
    n->blockCounter = 0;
    n->frameIndex = 0;
    // NaN equals nothing, so the first call of Values must compute the cosine and sine.
    n->theta = std::numeric_limits<double>::quiet_NaN();   // nothing cached
    n->cosine = 1.0;
    n->sine = 0.0;
    n->valuesOwed = 0;
    for (int k = 0; k < 3; ++k) {
        n->owedPhase[k] = 0;
        n->owedShape[k] = -1;
    }
    n->owedAngle = 0.0f;
    n->owedUsers = 0;
    for (auto& frame : n->frames)
        for (float& f : frame)
            f = 0.0f;
}

void Destroy(ModuleRecord* record) { InitControlOutputs(static_cast<NebuloRecord*>(record)->outputs, 7); }

ModuleOutput* Output(ModuleRecord* record, int index) {
    if (index < 0 || index >= 7)
        return nullptr;
    return &static_cast<NebuloRecord*>(record)->outputs[index];
}

// Steps 5-6 of a block: the rotation and the output values with users (`users`
// bit k for output k), from the phases and shapes the block reads. x and y.
void Values(NebuloRecord& n, const std::uint32_t* phase, const int* shape, float angle, unsigned users, double& x,
            double& y) {
    // All three LFOs are read whatever the users, because x and y also feed the display frame.
    float value[3];
    for (int k = 0; k < 3; ++k)
        value[k] = ShapeValue(shape[k], phase[k]);
    const double a1 = static_cast<double>(value[0]) * 0.99999;
    const double a2 = static_cast<double>(value[1]) * 0.99999;
    const double a3 = static_cast<double>(value[2]) * 0.99999;
    // LFO 3 sweeps the angle over nearly one full turn. With a3 = 0 and angle = 0, theta is pi, so
    // x is about -a1 and y about -a2.
    double theta = (a3 + 1.0) * static_cast<double>(kNebuloPi) + static_cast<double>(angle);
    if (!std::isfinite(theta))
        theta = 0.0;
    // A still angle (a slow or stopped LFO 3) keeps its cosine and sine.
    if (!(theta == n.theta)) {
        n.theta = theta;
        n.cosine = std::cos(theta);
        n.sine = std::sin(theta);
    }
    const double cosine = n.cosine;
    const double sine = n.sine;
    x = a1 * cosine - a2 * sine;
    y = a1 * sine + a2 * cosine;
    // In output order: the three LFOs, their mean, the rotated pair and the mean of that pair. An
    // output without users keeps its earlier value.
    const double values[7] = {a1, a2, a3, (a1 + a2 + a3) / 3.0, x, y, (x + y) * 0.5};
    for (int k = 0; k < 7; ++k)
        if ((users >> k) & 1u)
            n.outputs[k].value = static_cast<float>(values[k]);
}

// One block; without `outputs` the values are left owed, except in a block that
// takes a display frame.
void Step(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
          const std::uint8_t* counts, bool outputs) {
    auto* n = static_cast<NebuloRecord*>(record);
    // Nothing moves in this case, not even the phases; NebuloQuietBlocks reports the same
    // condition as inert.
    if (counts == nullptr || n->block == nullptr || n->context == nullptr)
        return;
    const NebuloParameters& p = n->block->As<NebuloParameters>();
    const KernelContext& c = *n->context;

    // 1. A note on restarts the phases unless free running.
    if (p.freeRunning == 0) {
        // The connections of input 0 come first in sources. One rising gate is enough, and since
        // the restart precedes the reading of the phases, this very block outputs phase 0.
        for (int k = 0; k < counts[0]; ++k) {
            if (sources[k] != nullptr && sources[k]->Code() == kGateRising) {
                n->phase[0] = n->phase[1] = n->phase[2] = 0;
                break;
            }
        }
    }

    // 2-3. Rates; input 3 modulates LFO 3.
    const float tempo = UsableTempo(c.tempo);
    for (int k = 0; k < 3; ++k)
        n->rate[k] = p.sync != 0 ? SyncRate(p.division[k], tempo) : p.rate[k];
    // Only input 3 is read; an input without connections sums to exactly 0.
    float rateSum = 0.0f;
    if (counts[3] != 0) {
        float sums[4];
        GatherModuleInputs(records, sources, counts, 4, sums);
        rateSum = sums[3];
    }
    // 256^0 is exactly 1: no modulation needs no power.
    if (rateSum != 0.0f)
        n->rate[2] = static_cast<float>(std::pow(256.0, static_cast<double>(rateSum))) * n->rate[2];
    // A modulation sum of 0.5 multiplies the rate by 16, and a large one can overflow float; an
    // infinite or NaN rate must not reach the phase step.
    if (!std::isfinite(n->rate[2]))
        n->rate[2] = 0.0f;

    // 4. Values from the old phases, then the phases step (modulo 2^32 for any rate).
    std::uint32_t oldPhase[3];
    for (int k = 0; k < 3; ++k) {
        oldPhase[k] = n->phase[k];
        n->phase[k] += n->phaseSteps[k].Step(n->rate[k], c.sampleRate);
    }
    unsigned users = 0;
    for (int k = 0; k < 7; ++k)
        users |= n->outputs[k].Users() > 0 ? 1u << k : 0u;
    const int shape[3] = {p.shape[0], p.shape[1], p.shape[2]};

    // 5-6. Rotation by LFO 3 and the angle; outputs with users.
    const bool frame = n->blockCounter + 1 > kFrameBlocks;
    // x and y stay 0 only in blocks that take no frame, where they go unread. The frame test above
    // must match the counter test in step 7, or a frame would record these zeros.
    double x = 0.0, y = 0.0;
    if (outputs || frame) {
        n->valuesOwed = 0;
        Values(*n, oldPhase, shape, p.angle, users, x, y);
    } else {
        // Copies are kept because the phases have already moved on and the parameters may change
        // before the values are settled. A newer debt simply replaces an older one, as a newer
        // block would overwrite the outputs.
        n->valuesOwed = 1;
        for (int k = 0; k < 3; ++k) {
            n->owedPhase[k] = oldPhase[k];
            n->owedShape[k] = shape[k];
        }
        n->owedAngle = p.angle;
        n->owedUsers = static_cast<std::uint8_t>(users);
    }
    // Read after Values, which may just have refreshed them for this block's angle.
    const double cosine = n->cosine;
    const double sine = n->sine;

    // 7. A display frame every 11 blocks; five frames go to the host together.
    if (++n->blockCounter > kFrameBlocks) {
        n->blockCounter = 0;
        float* frame = n->frames[n->frameIndex];
        // With LFO values within -1..1, x and y reach at most about 1.414, so 0.35 keeps the
        // result between roughly 0.005 and 0.995.
        frame[0] = static_cast<float>(x * 0.35 + 0.5);
        frame[1] = static_cast<float>(y * 0.35 + 0.5);
        frame[2] = static_cast<float>((cosine + 1.0) * 0.5);
        frame[3] = static_cast<float>((sine + 1.0) * 0.5);
        // The index wraps even without a kernel or a reply buffer; those five frames are then
        // dropped and later ones overwrite them.
        if (++n->frameIndex >= kNebuloFrames) {
            n->frameIndex = 0;
            if (c.kernel != nullptr) {
                const ModuleParameterBlock& b = *n->block;
                // 80 bytes are five frames of four values at four bytes each.
                if (std::uint8_t* payload =
                        c.kernel->AllocateModuleReply(b.program, b.group, b.type, b.instance, 0, 80)) {
                    int offset = 0;
                    for (const auto& f : n->frames) {
                        for (float v : f) {
                            const auto u = static_cast<std::uint32_t>(DisplayWord(v));
                            // Low byte first on any processor: 0.5 becomes 8192, sent as 00 20 00
                            // 00 in hexadecimal.
                            payload[offset] = static_cast<std::uint8_t>(u);
                            payload[offset + 1] = static_cast<std::uint8_t>(u >> 8);
                            payload[offset + 2] = static_cast<std::uint8_t>(u >> 16);
                            payload[offset + 3] = static_cast<std::uint8_t>(u >> 24);
                            offset += 4;
                        }
                    }
                }
            }
        }
    }
}

void Render(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
            const std::uint8_t* counts) {
    Step(record, records, sources, counts, true);
}

void Load(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    NebuloParameters& p = block->As<NebuloParameters>();
    for (int k = 0; k < 3; ++k) {
        p.shape[k] = Word(data, count, kNebuloShape0 + k);
        MapRate(p, k, Fraction(Word(data, count, kNebuloRate0 + k)));
        p.degrees[k] = Fraction(Word(data, count, kNebuloDegrees0 + k));
        p.times[k] = Fraction(Word(data, count, kNebuloTimes0 + k));
    }
    p.angle = Fraction(Word(data, count, kNebuloAngle)) * kAngleScale;
    p.sync = Word(data, count, kNebuloSync);
    p.freeRunning = Word(data, count, kNebuloFreeRunning);
}

// Returns true for a parameter it handles and fills display with the value to show. An unknown
// parameter returns false and leaves display untouched, though kind has been reset by then.
bool Set(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
         KernelContext*) {
    NebuloParameters& p = block->As<NebuloParameters>();
    const float raw = static_cast<float>(value);
    *kind = kDisplayNoText;
    switch (parameter) {
    case kNebuloShape0:
    case kNebuloShape1:
    case kNebuloShape2:
        // Indexing by subtraction relies on the three numbers of each group being consecutive in
        // NebuloParameter.
        p.shape[parameter - kNebuloShape0] = value;
        *display = raw;
        return true;
    case kNebuloRate0:
    case kNebuloRate1:
    case kNebuloRate2: {
        const int k = parameter - kNebuloRate0;
        MapRate(p, k, Fraction(value));
        *display = p.sync != 0 ? p.division[k] : p.rate[k];
        *kind = p.sync != 0 ? kDisplayTempoFactor : kDisplayHertz;
        return true;
    }
    case kNebuloDegrees0:
    case kNebuloDegrees1:
    case kNebuloDegrees2:
        p.degrees[parameter - kNebuloDegrees0] = raw;
        *display = raw;
        *kind = kDisplayDegrees;
        return true;
    case kNebuloTimes0:
    case kNebuloTimes1:
    case kNebuloTimes2:
        p.times[parameter - kNebuloTimes0] = raw;
        *display = raw;
        *kind = kDisplayMilliseconds;
        return true;
    case kNebuloAngle:
        // Stored in radians but shown in degrees: raw 4096 is stored as about 1.571 and displayed
        // as 90.
        p.angle = raw * kAngleSetScale;
        *display = raw * kDegreesPerUnit;
        *kind = kDisplayDegrees;
        return true;
    case kNebuloSync:
        p.sync = value;
        *display = raw;
        return true;
    case kNebuloFreeRunning:
        p.freeRunning = value;
        *display = raw;
        return true;
    default:
        return false;
    }
}

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    ops.type = kNebuloType;
    // The callbacks cast the record they are given to NebuloRecord, so the size must be that of
    // the whole derived struct.
    ops.recordSize = sizeof(NebuloRecord);
    ops.create = &Create;
    ops.destroy = &Destroy;
    ops.render = &Render;
    ops.output = &Output;
    ops.load = &Load;
    ops.set = &Set;
    return ops;
}

} // namespace

void NebuloAdvance(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                   const std::uint8_t* counts) {
    Step(record, records, sources, counts, false);
}

// Works from the owed copies alone, so the result is that of the block that left the debt, even if
// parameters or phases have changed since. Only outputs that had users in that block are written.
void NebuloSettleValues(ModuleRecord* record) {
    auto* n = static_cast<NebuloRecord*>(record);
    if (n->valuesOwed == 0)
        return;
    n->valuesOwed = 0;
    double x = 0.0, y = 0.0;
    Values(*n, n->owedPhase, n->owedShape, n->owedAngle, n->owedUsers, x, y);
}

int NebuloQuietBlocks(ModuleRecord* record, const ConnectionRecord*, ModuleOutput* const* sources,
                      const std::uint8_t* counts, QuietSteps& steps) {
    auto* n = static_cast<NebuloRecord*>(record);
    // Reset first, so a return of 0 below leaves no steps from an earlier call.
    steps = QuietSteps{};
    if (counts == nullptr || n->block == nullptr || n->context == nullptr) {
        steps.inert = true;
        return kQuietForever;
    }
    const NebuloParameters& p = n->block->As<NebuloParameters>();
    const KernelContext& c = *n->context;
    if (p.freeRunning == 0)
        for (int k = 0; k < counts[0]; ++k)
            if (sources[k] != nullptr && sources[k]->Code() == kGateRising)
                return 0;
    // Any connection on input 3 rules out skipping, even one that sums to 0 now, since the steps
    // assume a constant rate.
    if (counts[3] != 0)
        return 0;
    const float tempo = UsableTempo(c.tempo);
    // Must choose the rates as Step does, including the finite check on LFO 3 alone, or skipped
    // blocks would end on other phases than rendered ones.
    for (int k = 0; k < 3; ++k) {
        steps.rate[k] = p.sync != 0 ? SyncRate(p.division[k], tempo) : p.rate[k];
        if (k == 2 && !std::isfinite(steps.rate[k]))
            steps.rate[k] = 0.0f;
        steps.phaseStep[k] = BlockPhaseStep(steps.rate[k], c.sampleRate);
    }
    // The block that takes a display frame writes the values.
    const int quiet = kFrameBlocks - n->blockCounter;
    return quiet > 0 ? quiet : 0;
}

int NebuloQuietBlocksWithin(ModuleRecord* record, const ConnectionRecord* records, ModuleOutput* const* sources,
                            const std::uint8_t* counts, QuietSteps& steps) {
    auto* n = static_cast<NebuloRecord*>(record);
    // Falls back to the full calculation whenever the steps in hand might not apply; otherwise
    // they stay untouched and no rate is worked out again.
    if (steps.inert || counts == nullptr || n->block == nullptr || n->context == nullptr || counts[3] != 0)
        return NebuloQuietBlocks(record, records, sources, counts, steps);
    if (n->block->As<NebuloParameters>().freeRunning == 0)
        for (int k = 0; k < counts[0]; ++k)
            if (sources[k] != nullptr && sources[k]->Code() == kGateRising)
                return NebuloQuietBlocks(record, records, sources, counts, steps);
    const int quiet = kFrameBlocks - n->blockCounter;
    return quiet > 0 ? quiet : 0;
}

// blocks must not exceed the quiet count just returned, or the counter would run past a display
// frame. With the counter at 3 that count is 7; skipping 7 leaves it at 10, and the next Step
// takes the frame.
void NebuloSkipBlocks(ModuleRecord* record, const QuietSteps& steps, std::uint32_t blocks) {
    auto* n = static_cast<NebuloRecord*>(record);
    if (blocks == 0 || steps.inert)
        return;
    const NebuloParameters& p = n->block->As<NebuloParameters>();
    for (int k = 0; k < 3; ++k) {
        n->rate[k] = steps.rate[k];
        // The owed phase is the one the last skipped block read, a step behind the new phase. From
        // phase 100 with step 10, four blocks owe 130 and leave 140. Unsigned wrapping makes the
        // product equal to repeated additions.
        n->owedPhase[k] = n->phase[k] + (blocks - 1) * steps.phaseStep[k];
        n->phase[k] = n->owedPhase[k] + steps.phaseStep[k];
        n->owedShape[k] = p.shape[k];
    }
    // No outputs are written during the skip, so the users counted now stand for those of its last
    // block.
    unsigned users = 0;
    for (int k = 0; k < 7; ++k)
        users |= n->outputs[k].Users() > 0 ? 1u << k : 0u;
    n->owedAngle = p.angle;
    n->owedUsers = static_cast<std::uint8_t>(users);
    n->valuesOwed = 1;
    n->blockCounter += static_cast<int>(blocks);
}

float NebuloRateHz(float v) { return LookupCurve(v, kRateCurve); }

// The comparison is false for NaN too, which therefore gives 0 and never reaches
// QuantiseSyncDivision.
float NebuloDivision(float v) { return v > 0.0f ? QuantiseSyncDivision(v) : 0.0f; }

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
