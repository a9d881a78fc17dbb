// Voice output amplifier (type 7): gain from tremolo, envelope and an audio-rate
// input, added into the program's voice bus.
#pragma once

#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx {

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
