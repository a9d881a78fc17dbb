// Nebulo X/Y modulation module (type 42): three LFOs, the first two rotated by the third.
#pragma once

#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx {

inline constexpr int kNebuloType = 42;
inline constexpr int kNebuloFrames = 5;
inline constexpr float kNebuloPi = 3.1415927f;

struct NebuloParameters {
    int shape[3];          // 8-10: 0 rising saw, 1 square, 2 sine, 3 triangle
    float rateValue[3];    // 11-13, raw / 16384
    float rate[3];         // Hz
    float division[3];     // sync divisions (0 for a value of 0 or below)
    float degrees[3];      // 14-16
    float times[3];        // 17-19
    float angle;           // 20, radians
    int sync;              // 21
    int freeRunning;       // 22
};

struct NebuloRecord : ModuleRecord {
    ModuleOutput outputs[7];
    std::uint32_t phase[3];
    float rate[3];
    int blockCounter;
    int frameIndex;
    float frames[kNebuloFrames][4];   // X, Y, cosine, sine scaled to 0..1
    double theta;                     // the last rotation angle, its cosine and sine
    double cosine;
    double sine;
};

float NebuloRateHz(float v);
float NebuloDivision(float v);

} // namespace halcyonx
