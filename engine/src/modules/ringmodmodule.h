// Ring modulator insert effect (type 13): the input times an internal sine
// carrier with an offset (ring towards amplitude modulation) or an external
// modulator, a DC-removing high-pass, dry/wet mix, level and bypass.
#pragma once

#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx {

// Parameter numbers of the module (module data words and single sets).
enum RingModParameter : int {
    kRingModParameter3 = 3,
    kRingModFrequency = 7,
    kRingModOffset = 8,
    kRingModParameter14 = 14,
    kRingModMix = 15,
    kRingModLevel = 16,
    kRingModBypass = 17,
};

struct RingModParameters {
    std::int32_t parameter3;
    float frequency;   // 7, Hz
    float offset;      // 8
    std::int32_t parameter14;
    float mix;         // 15
    float level;       // 16, linear factor
    float levelDb;
    std::int32_t bypass;   // 17
    std::int32_t jump;     // set when the bypass is switched off: the mix is not smoothed
};

struct RingModRecord : ModuleRecord {
    AudioOutput output;
    double s1;
    double s2;
    float frequency;
    float offset;
    float smoothedMix;
    double lp;
    double c;
    double oneMinusC;
};

} // namespace halcyonx
