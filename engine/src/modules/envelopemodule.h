// Envelope module (type 6): attack-decay-sustain-release, one control value per block.
#pragma once

#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx {

inline constexpr std::uint32_t kEnvelopeMarker = 923824;

enum EnvelopeStage : std::uint8_t {
    kEnvelopeAttack = 0,
    kEnvelopeDecay = 1,
    kEnvelopeSustain = 2,
    kEnvelopeRelease = 3,
    kEnvelopeIdle = 4,
};

// Parameter numbers of the module (module data words and single sets).
enum EnvelopeParameter : int {
    kEnvelopeVariant = 3,
    kEnvelopeAttackTime = 8,
    kEnvelopeParameter9 = 9,
    kEnvelopeDecayTime = 10,
    kEnvelopeReleaseTime = 11,
    kEnvelopeStored12 = 12,
    kEnvelopeStored13 = 13,
    kEnvelopeStored14 = 14,
    kEnvelopeSustainLevel = 15,
    kEnvelopeStored16 = 16,
    kEnvelopeStored17 = 17,
    kEnvelopeStored18 = 18,
    kEnvelopeStored19 = 19,
    kEnvelopeStored20 = 20,
    kEnvelopePolarity = 21,
};

struct EnvelopeParameters {
    std::int32_t variant;   // parameter 3
    float attack;           // 8, ms
    float parameter9;       // 9
    float decay;            // 10, ms
    float release;          // 11, ms
    float stored12, stored13, stored14;
    float sustain;          // 15, level
    std::int32_t stored16, stored17, stored18, stored19;
    float stored20;
    std::int32_t polarity;  // 21
};

struct EnvelopeRecord : ModuleRecord {
    ModuleOutput outputs[2];   // output 0 carries the level
    std::uint8_t stage;
    std::uint8_t previousStage;
    float factor;
    float elapsed;             // samples since the stage began
    float base;
    float releaseLevel;
    float lastDecay;
    float previousOutput;
    std::uint32_t marker;
    // The last stage factor's power (a pure function of base and exponent): a stage's
    // blocks repeat it.
    float powBase;
    float powExponent;
    float powValue;
};

// True when the record is an envelope in its idle stage.
inline bool EnvelopeIsIdle(const ModuleRecord* record) {
    return record != nullptr && record->Type() == 6 &&
           static_cast<const EnvelopeRecord*>(record)->stage == kEnvelopeIdle;
}

} // namespace halcyonx
