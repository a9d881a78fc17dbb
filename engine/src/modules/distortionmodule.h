// Distortion insert effect (type 32): a saturator between two passes of one
// high-pass (optionally four times oversampled), and six further shaping modes.
#pragma once

#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx {

// Parameter numbers of the module (module data words and single sets).
enum DistortionParameter : int {
    kDistortionFeedback = 7,
    kDistortionDrive = 8,
    kDistortionMode = 9,
    kDistortionParameter10 = 10,
    kDistortionTone = 11,
    kDistortionQuality = 12, // 0: one pass, else four times oversampled (mode 0)
    kDistortionParameter13 = 13,
    kDistortionMix = 14,
    kDistortionSymmetry = 15,
    kDistortionWetGain = 16,
    kDistortionLevel = 17,
    kDistortionBypass = 18,
};

// Shaping modes (parameter kDistortionMode).
enum DistortionMode : int {
    kDistortionSaturator = 0, // tanh between two passes of the high-pass
    kDistortionCleanGain = 1,
    kDistortionSoftClipper = 2,
    kDistortionSineFolder = 3,
    kDistortionCubicLimiter = 4,
    kDistortionDryOnly = 5,
    kDistortionRampClipper = 6, // 0..1 clipper
};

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
