// Noise source (type 44): recorded-style noise loops, white noise and a dithered short loop.
#pragma once

#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx {

inline constexpr int kNoiseType = 44;
inline constexpr int kNoiseLoopLong = 88100;
inline constexpr int kNoiseLoopShort = 15938;

// Rate of the tables of family 1 against family 0's.
inline constexpr int kNoiseRateFactor = 4;

// Noise tables: family 0 for 44.1/48 kHz; family 1, from 88.2 kHz, the same loops at
// kNoiseRateFactor times the rate (read at every second sample below 132 kHz); which 0 = A,
// 1 = B, 2 = C. Family 0 is built when the library loads, family 1 once a kernel is set to a
// rate that plays it (null until then); both from a fixed seed.
const float* NoiseTable(int family, int which);
int NoiseTableLength(int family, int which);

// The generators' linear-congruential step.
inline std::uint32_t NoiseStep(std::uint32_t state) { return state * 296314169u + 970633518u; }

// Parameter numbers of the module (module data words and single sets).
enum NoiseParameter : int {
    kNoiseFormat = 3, // tables are chosen only when it is 8
    kNoiseGain0 = 7,
    kNoiseGain1 = 8,
    kNoiseGain2 = 9,
    kNoiseGain3 = 10,
    kNoiseGain4 = 11,
    kNoiseMode0 = 12, // -1 off, 0 A, 1 B, 2 white, 3 C with dither
    kNoiseMode1 = 13,
    kNoiseMode2 = 14,
    kNoiseMode3 = 15,
    kNoiseMode4 = 16,
};

struct NoiseParameters {
    std::int32_t format;       // header word 3; tables are chosen only when it is 8
    const float* tables[3];    // A, B, C (null until chosen)
    float gain[5];
    std::int32_t mode[5];      // -1 off, 0 A, 1 B, 2 white, 3 C with dither
    float tablesRate;          // the sample rate the tables were chosen for (0: none yet)
    float whiteScale;          // gain of the white tables A and C: sqrt(sr / 44100) at their own rate
    std::int32_t stride;       // table samples a sample steps over: 2 in family 1 below 132 kHz, else 1
    std::int32_t loops[3];     // samples a loop of A, B, C lasts at this rate
};

struct NoiseRecord : ModuleRecord {
    AudioOutput outputs[5];
    std::uint32_t position[3];
    std::uint32_t whiteState;
    std::uint32_t ditherState;
};

// Renders only the first sample of each output, and moves the generators and loop
// positions on by one block exactly as a full render does. For a block in which
// only a sample-and-hold (which reads sample 0) takes the outputs.
void NoiseRenderFirstSample(ModuleRecord* record);
// The same as `blocks` NoiseRenderFirstSample calls, in a time that grows only with the bits of `blocks`.
void NoiseSkipBlocks(ModuleRecord* record, std::uint32_t blocks);

} // namespace halcyonx
