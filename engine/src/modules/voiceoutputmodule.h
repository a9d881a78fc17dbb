// Voice output amplifier (type 7): gain from tremolo, envelope and an audio-rate
// input, added into the program's voice bus.
#pragma once

#include "engine/src/kernel/connections.h"
#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx {

// Parameter numbers of the module (module data words and single sets).
enum VoiceOutputParameter : int {
    kVoiceOutputParameter3 = 3,
    kVoiceOutputLevel = 7,
    kVoiceOutputParameter8 = 8,
    kVoiceOutputParameter9 = 9,
    kVoiceOutputParameter10 = 10,
};

struct VoiceOutputParameters {
    std::int32_t parameter3;
    float level;        // linear gain of parameter 7
    std::int32_t parameter8;
    float parameter9;
    std::int32_t parameter10;
    float dcCoefficient;     // a = 10^(-29.7 / sr)
    float dcComplement;      // 1 - a
    float lowpassB;          // 1 - 0.0025 sr
    float lowpassK;          // 1 / (2 - b)
};

// What the voices of one slot share in a block: where each input's connections lie,
// the amounts of the audio inputs and the factors of the control connections read
// (inputs 2 and 4, from input 2's first connection; worked out in the render where
// they are more than kSharedFactors).
inline constexpr int kSharedFactors = 8;
struct VoiceOutputShared {
    const ConnectionRecord* records;
    const std::uint8_t* counts;
    std::int32_t first[6];
    std::int32_t n[6];
    float amountA;
    float amountB;
    float amount5;
    float t;
    bool factorsGiven;
    bool plain;   // one connection on inputs 0, 2 and 4, none on 1 and 5, factors given
    float factors[kSharedFactors];
};

struct VoiceOutputRecord : ModuleRecord {
    // Set by the voice renderer before each render: the first receives the
    // voice's contribution, the second a copy of the first afterwards.
    float* destinations[2];
    AudioOutput outputs[3];
    float dcState;
    float lowpassIn;
    float lowpassOut;
    float previousGain;
    std::int32_t renderedOnce;
    // The shared facts as last worked out here and the bits they came from: the input
    // counts and up to kSharedKeys connection records (keyCount -1: none kept).
    static constexpr int kSharedKeys = 8;
    VoiceOutputShared shared;
    std::int32_t keyCount;
    std::uint64_t keyCountBits;   // counts 0-5, one byte each
    std::uint64_t keys[kSharedKeys];
};

// Hands the voice's pair of bus buffers to a type-7 record (null clears them).
inline void SetVoiceOutputDestinations(ModuleRecord* record, float* first, float* second) {
    if (record == nullptr || record->Type() != 7)
        return;
    auto* r = static_cast<VoiceOutputRecord*>(record);
    r->destinations[0] = first;
    r->destinations[1] = second;
}

} // namespace halcyonx
