// Voice control module (type 2): portamento, keyboard follow, velocity and
// pressure curves and the smoothed pitch bend of one voice.
#pragma once

#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx {

inline constexpr std::uint32_t kVoiceControlMarker = 923824;

// Parameter numbers of the module (module data words and single sets).
enum VoiceControlParameter : int {
    kVoiceControlScale0 = 7, // scale, stored and reference: four sets, 3 apart
    kVoiceControlStored0 = 8,
    kVoiceControlReference0 = 9,
    kVoiceControlScale1 = 10,
    kVoiceControlStored1 = 11,
    kVoiceControlReference1 = 12,
    kVoiceControlScale2 = 13,
    kVoiceControlStored2 = 14,
    kVoiceControlReference2 = 15,
    kVoiceControlScale3 = 16,
    kVoiceControlStored3 = 17,
    kVoiceControlReference3 = 18,
    kVoiceControlCurveSelect = 19,
    kVoiceControlPortamento = 20,
    kVoiceControlStored29 = 29, // stored, not read by the module
    kVoiceControlStored30 = 30,
    kVoiceControlVelocityCurve0 = 31,
    kVoiceControlVelocityCurve1 = 32,
    kVoiceControlVelocityCurve2 = 33,
    kVoiceControlVelocityCurve3 = 34,
    kVoiceControlPressureCurve0 = 35,
    kVoiceControlPressureCurve1 = 36,
    kVoiceControlPressureCurve2 = 37,
    kVoiceControlPressureCurve3 = 38,
};

struct VoiceControlParameters {
    float scale[4];          // parameters 7, 10, 13, 16
    float reference[4];      // parameters 9, 12, 15, 18
    float stored[4];         // parameters 8, 11, 14, 17
    std::int32_t curveSelect;   // parameter 19
    float portamentoValue;   // parameter 20 before mapping
    float portamentoTime;    // mapped, ms
    float velocityCurve[4];  // Y0, X1, Y1, Y2 (parameters 31-34)
    float pressureCurve[4];  // parameters 35-38
    float velocityPoints[7];
    float pressurePoints[7];
};

struct VoiceControlRecord : ModuleRecord {
    ModuleOutput outputs[7];   // 0-3 keyboard follow, 4 velocity, 5 pitch bend, 6 pressure
    float targetKey;
    float pitch;
    float glideStep;
    std::int32_t velocity;
    std::int32_t glidePhase;
    float smoothedBend;
    std::int32_t snapBend;
    float pitchCopies[4];
    const float* pitchBend;        // the part's bend, -1..1
    const float* channelPressure;  // the part's channel pressure, 0..1
    std::uint32_t marker;
    std::int32_t hasPitch;         // 0 until the record's first note: that note starts on its key
};

// The portamento set-up of a started voice: target = key, per-block glide step
// from the mapped glide time, landing at once when one step would pass the key.
// A record's first note has no pitch to glide from and starts on its key.
void VoiceControlStartNote(ModuleRecord* record, int key, int velocity);

// Seven points of the quadratic Bezier (0, y0), (x1, y1), (1, y2) at x = k/6.
void BuildVoiceCurve(const float* yxyy, float* points);

} // namespace halcyonx
