// Distortion insert effect (type 32): a saturator between two passes of one
// high-pass (optionally four times oversampled), and six further shaping modes.
#pragma once

#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx {

struct DistortionParameters {
    float feedback;       // 7, F
    float drive;          // 8, D (mapped by the mode's drive curve)
    float driveInverse;   // reciprocal of the mode-0 drive (kept, not rendered)
    std::int32_t mode;    // 9
    float parameter10;    // 10
    float tone;           // 11, p
    std::int32_t quality; // 12
    std::int32_t parameter13;
    float mix;            // 14, W
    float symmetry;       // 15, S
    float wetGain;        // 16, K
    float level;          // 17, linear factor
    float levelDb;
    std::int32_t bypass;  // 18
};

inline constexpr int kDistortionTaps = 23;

// Four-times upsampler of two half-band stages (rings of 23 zero-stuffed values).
struct DistortionOversampler {
    double ringA[kDistortionTaps];
    double ringB[kDistortionTaps];
    std::int32_t a;
    std::int32_t b;

    // Pushes one input sample; writes the four output phases.
    void Push(double v, double out[4]);
};

struct DistortionRecord : ModuleRecord {
    AudioOutput outputs[2];
    double lp;
    double c;
    double oneMinusC;
    DistortionOversampler oversampler;
    float z;
    float modFeedback;
    float modDrive;
    float smoothedMix;
};

extern const double kDistortionHalfBand[kDistortionTaps];

// Shaping functions of the modes (exposed for tests).
float DistortionTanh(float x);          // mode 0's series tanh
float DistortionSoftClip(float a);      // mode 2
float DistortionCubic(double b);        // mode 4 after b = 10000 a D'
float DistortionRamp(float a);          // mode 6
float DistortionDriveCurve(int mode, float v);

} // namespace halcyonx
