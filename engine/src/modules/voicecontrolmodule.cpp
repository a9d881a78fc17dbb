/*
 * Turns a voice's note, pitch bend and pressure into seven control values, refreshed each time the
 * voice is rendered. VoiceControlStartNote puts the target key, glide step and velocity into the
 * voice's record; each render then moves the pitch by that step, smooths the bend and fills the
 * outputs. Load and Set write the shared parameter block and expand each set of four curve
 * controls into seven points at once, so rendering only interpolates. Create has to run before the
 * first note, since it prepares the pitch that a glide starts from.
 */
#include "voicecontrolmodule.h"

#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/kernel/kernel.h"
#include "engine/src/kernel/moduletypes.h"
#include "engine/src/parameters/unitcurves.h"

#include <cmath>

namespace halcyonx {

namespace {

constexpr const auto& kPortamentoCurve = units::kGlideMs;

// 16384 stands for 1.0 and 8192 for 0.5. The full 16-bit range spans -2 to just under 2, so code
// that needs 0 to 1 has to clamp for itself.
float V(std::int16_t word) { return static_cast<float>(word) / 16384.0f; }

float MapPortamento(float v) {
    if (v < 0.0f)
        v = 0.0f;
    if (v > 1.0f)
        v = 1.0f;
    return LookupCurve(v, kPortamentoCurve);
}

// Reads linearly between seven points spaced 1/6 apart: x = 0.25 gives p = 1.5, half-way between
// points 1 and 2. Inputs of 1 and above hold the last point.
float ReadCurve(const float* points, float x) {
    if (x >= 1.0f)
        return points[6];
    // The negated test also catches NaN, which must not reach the conversion to an index.
    if (!(x >= 0.0f))
        return points[0];
    const float p = 6.0f * x;
    int i = static_cast<int>(p);
    // Keeps i + 1 within the seven points.
    if (i > 5)
        i = 5;
    const float f = p - static_cast<float>(i);
    return (1.0f - f) * points[i] + f * points[i + 1];
}

void Create(ModuleRecord* record, ModuleParameterBlock* block, KernelContext* context) {
    auto* r = static_cast<VoiceControlRecord*>(record);
    InitControlOutputs(r->outputs, 7);
    // A record that already carries the marker keeps its pitch and hasPitch, so the next note can
    // glide from where the previous one stood. Without the marker the contents count as unset.
    if (r->marker != kVoiceControlMarker) {
        r->pitch = 0.0f;
        r->smoothedBend = 0.0f;
        r->targetKey = 0.0f;
        r->glideStep = 0.0f;
        r->hasPitch = 0;
        r->marker = kVoiceControlMarker;
    }
    // Makes the first block take the bend as it stands instead of sliding there from an old value.
    r->snapBend = 1;
    r->velocity = 0;
    r->glidePhase = 0;
    for (float& c : r->pitchCopies)
        c = r->pitch;
    r->pitchBend = nullptr;
    r->channelPressure = nullptr;
    // Program numbers in the block count from 1. If no program is found both pointers stay null,
    // and rendering uses 0 in their place.
    if (context != nullptr && context->kernel != nullptr && block != nullptr && block->program >= 1) {
        if (Program* p = context->kernel->GetProgram(block->program - 1)) {
            r->pitchBend = &p->pitchBend;
            r->channelPressure = &p->channelPressure;
        }
    }
}

inline __attribute__((always_inline)) void RenderBody(ModuleRecord* record) {
    auto* r = static_cast<VoiceControlRecord*>(record);
    const auto& P = r->block->As<VoiceControlParameters>();

    const float bend = r->pitchBend != nullptr ? *r->pitchBend : 0.0f;
    if (r->snapBend != 0) {
        r->smoothedBend = bend;
        r->snapBend = 0;
    }
    // Covers 5 percent of the remaining distance per block: a jump from 0 to 1 gives 0.05, then
    // 0.0975. Right after a snap the distance is 0.
    r->smoothedBend = static_cast<float>(static_cast<double>(r->smoothedBend) +
                                         (static_cast<double>(bend) - r->smoothedBend) * 0.05);

    // The glide lands on the key and never passes it (a rounded landing step
    // must not carry the pitch a whole step beyond).
    if (r->glideStep > 0.0f) {
        // Rising from 60 to 64 in steps of 1.5 gives 61.5, 63 and then 64, because 64.5 would pass
        // the key.
        const float next = r->pitch + r->glideStep;
        r->pitch = r->pitch >= r->targetKey || next > r->targetKey ? r->targetKey : next;
    } else {
        // For a falling step both tests must hold to go on: from 64 to 60 by -1.5 gives 62.5, 61
        // and then 60.
        const float next = r->pitch + r->glideStep;
        r->pitch = r->pitch > r->targetKey && next > r->targetKey ? next : r->targetKey;
    }
    for (float& c : r->pitchCopies)
        c = r->pitch;

    // An output without users is skipped and keeps its old value. With reference 60 and scale
    // 0.25, pitch 72 gives 12 * 0.25 / 12 = 0.25.
    for (int k = 0; k < 4; ++k)
        if (r->outputs[k].Users() != 0)
            r->outputs[k].value = (r->pitchCopies[k] - P.reference[k]) * P.scale[k] / 12.0f;
    // The factor is about 1/127, so velocity 127 reads the end of the curve.
    if (r->outputs[4].Users() != 0)
        r->outputs[4].value = ReadCurve(P.velocityPoints, 0.007874016f * static_cast<float>(r->velocity));
    if (r->outputs[5].Users() != 0)
        r->outputs[5].value = r->smoothedBend;
    if (r->outputs[6].Users() != 0) {
        float pressure = r->channelPressure != nullptr ? *r->channelPressure : 0.0f;
        // The mask keeps the index within 0 to 31. The sum of both pressures may exceed 1;
        // ReadCurve then holds the last point.
        if (r->context != nullptr)
            pressure = r->context->voicePressure[r->VoiceNumber() & 31] + pressure;
        r->outputs[6].value = ReadCurve(P.pressurePoints, pressure);
    }
}

void Render(ModuleRecord* record, const ConnectionRecord*, ModuleOutput* const*, const std::uint8_t*) {
    RenderBody(record);
}

void RenderVoices(ModuleRecord* const* records, ModuleOutput* const* const*, int count, const ConnectionRecord*,
                  const std::uint8_t*) {
    for (int v = 0; v < count; ++v)
        RenderBody(records[v]);
}

ModuleOutput* Output(ModuleRecord* record, int index) {
    if (index < 0 || index >= 7)
        return nullptr;
    return &static_cast<VoiceControlRecord*>(record)->outputs[index];
}

void Load(const std::uint16_t* data, int count, ModuleParameterBlock* block, KernelContext*) {
    auto& P = block->As<VoiceControlParameters>();
    // Parameter p sits two words further on in the data, and a parameter at or beyond count reads
    // as 0.
    auto word = [&](int p) { return p < count ? static_cast<std::int16_t>(data[p + 2]) : std::int16_t{0}; };
    for (int k = 0; k < 4; ++k) {
        P.scale[k] = V(word(kVoiceControlScale0 + 3 * k));
        P.stored[k] = V(word(kVoiceControlStored0 + 3 * k));
        P.reference[k] = V(word(kVoiceControlReference0 + 3 * k));
    }
    P.curveSelect = word(kVoiceControlCurveSelect);
    P.portamentoValue = V(word(kVoiceControlPortamento));
    for (int k = 0; k < 4; ++k) {
        P.velocityCurve[k] = V(word(kVoiceControlVelocityCurve0 + k));
        P.pressureCurve[k] = V(word(kVoiceControlPressureCurve0 + k));
    }
    BuildVoiceCurve(P.velocityCurve, P.velocityPoints);
    BuildVoiceCurve(P.pressureCurve, P.pressurePoints);
    // These constants replace what was just read for scale and reference. Set stores the same two
    // values whatever it is given, so both routes agree.
    P.stored[0] = 2.0f;
    for (int k = 0; k < 4; ++k) {
        P.reference[k] = 60.0f;
        P.scale[k] = 0.25f;
    }
    P.portamentoTime = MapPortamento(P.portamentoValue);
}

bool Set(std::int16_t value, int parameter, float* display, int* kind, ModuleParameterBlock* block,
         KernelContext*) {
    auto& P = block->As<VoiceControlParameters>();
    const float v = V(value);
    if (parameter >= kVoiceControlScale0 && parameter <= kVoiceControlReference3) {
        // Parameter 14 is 7 past the first: 7 / 3 selects set 2, and the remainder 1 selects its
        // stored value.
        const int k = (parameter - kVoiceControlScale0) / 3;
        switch ((parameter - kVoiceControlScale0) % 3) {
        case 0:
            P.scale[k] = 0.25f;
            *display = 0.25f;
            break;
        case 1:
            P.stored[k] = v;
            *display = v;
            break;
        default:
            P.reference[k] = 60.0f;
            *display = 60.0f;
            break;
        }
        *kind = kDisplayNumber;
        return true;
    }
    if (parameter == kVoiceControlCurveSelect) {
        P.curveSelect = value;
        *display = static_cast<float>(value);
        *kind = kDisplayChoice;
        return true;
    }
    if (parameter == kVoiceControlPortamento) {
        P.portamentoValue = v;
        P.portamentoTime = MapPortamento(v);
        *display = v;
        *kind = kDisplayNoText;
        return true;
    }
    if (parameter >= kVoiceControlVelocityCurve0 && parameter <= kVoiceControlVelocityCurve3) {
        P.velocityCurve[parameter - kVoiceControlVelocityCurve0] = v;
        // Rendering reads only the points, so a changed control has no effect until they are
        // rebuilt.
        BuildVoiceCurve(P.velocityCurve, P.velocityPoints);
        *display = v;
        *kind = kDisplayNumber;
        return true;
    }
    if (parameter >= kVoiceControlPressureCurve0 && parameter <= kVoiceControlPressureCurve3) {
        P.pressureCurve[parameter - kVoiceControlPressureCurve0] = v;
        BuildVoiceCurve(P.pressureCurve, P.pressurePoints);
        *display = v;
        *kind = kDisplayNumber;
        return true;
    }
    return false;
}

constexpr ParameterDefault kDefaults[] = {
    {kVoiceControlStored29, 4080},         {kVoiceControlStored30, 1365},
    {kVoiceControlVelocityCurve1, 8192},   {kVoiceControlVelocityCurve2, 8192},
    {kVoiceControlVelocityCurve3, 16384},  {kVoiceControlPressureCurve1, 8192},
    {kVoiceControlPressureCurve2, 8192},   {kVoiceControlPressureCurve3, 16384},
};

ModuleTypeOps MakeOps() {
    ModuleTypeOps ops;
    // VoiceControlStartNote tests for this same number before it casts a record, so the two must
    // change together.
    ops.type = 2;
    ops.recordSize = sizeof(VoiceControlRecord);
    ops.create = &Create;
    ops.render = &Render;
    ops.renderVoices = &RenderVoices;
    ops.output = &Output;
    ops.load = &Load;
    ops.set = &Set;
    ops.defaults = kDefaults;
    return ops;
}

} // namespace

void BuildVoiceCurve(const float* c, float* points) {
    const float y0 = c[0], x1 = c[1], y1 = c[2], y2 = c[3];
    float t = 0.0f;
    // t carries over from point to point, so the points have to be built in rising order.
    for (int k = 0; k <= 6; ++k) {
        if (k == 0) {
            t = 0.0f;
        } else if (k == 6) {
            t = 1.0f;
        } else {
            // The first guess moves t by an equal share of what is left: 1/6 for k = 1, then 1/6 +
            // (5/6)/5 = 1/3 for k = 2.
            t = t + (1.0f - t) / static_cast<float>(7 - k);
            const float target = static_cast<float>(k) / 6.0f;
            // Moves t by half the error in x until x is within 1/60 of k/6. The guard ends the
            // search for control values where it does not settle.
            for (int guard = 0; guard < 10000; ++guard) {
                const float err = 2.0f * t * (1.0f - t) * x1 + t * t - target;
                if (std::fabs(err) <= 0.016666668f)
                    break;
                t = t - 0.5f * err;
            }
        }
        const float u = 1.0f - t;
        // With y0 = 0, y1 = 1, y2 = 1 and t = 0.5 this gives 0 + 0.5 + 0.25 = 0.75.
        float p = u * u * y0 + 2.0f * t * u * y1 + t * t * y2;
        if (p < -1.0f)
            p = -1.0f;
        if (p > 1.0f)
            p = 1.0f;
        points[k] = p;
    }
}

void VoiceControlStartNote(ModuleRecord* record, int key, int velocity) {
    if (record == nullptr || record->Type() != 2 || record->block == nullptr || record->context == nullptr)
        return;
    auto* r = static_cast<VoiceControlRecord*>(record);
    const auto& P = r->block->As<VoiceControlParameters>();
    if (r->hasPitch == 0) {
        r->pitch = static_cast<float>(key);
        for (float& c : r->pitchCopies)
            c = r->pitch;
        r->hasPitch = 1;
    }
    const double k = static_cast<double>(key);
    const double current = r->pitch;
    // With portamentoTime 100 at 44100 Hz the divisor is about 44.1, so 12 keys are crossed at
    // about 0.27 per block. The added 0.001 keeps the divisor above zero when the time is 0.
    double step = (k - current) /
                  (static_cast<double>(P.portamentoTime) * 1e-5 * static_cast<double>(r->context->sampleRate) + 0.001);
    // A step longer than the distance is cut to it, so a time of 0 lands on the key in the next
    // render.
    if ((step > 0.0 && current + step > k) || (step < 0.0 && current + step < k))
        step = k - current;
    r->targetKey = static_cast<float>(key);
    r->glideStep = static_cast<float>(step);
    r->velocity = velocity;
    r->glidePhase = 0;
}

HALX_REGISTER_MODULE_TYPE(MakeOps())

} // namespace halcyonx
