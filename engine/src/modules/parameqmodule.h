// Four-band parametric equaliser insert effect (type 34): low shelf, two
// peaking bands and a high shelf, with per-band modulation.
#pragma once

#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx {

// Parameter numbers of the module (module data words and single sets).
enum ParamEqParameter : int {
    kParamEqFrequency1 = 7,
    kParamEqGain1 = 8,
    kParamEqFrequency2 = 9,
    kParamEqGain2 = 10,
    kParamEqQ2 = 11,
    kParamEqFrequency3 = 12,
    kParamEqGain3 = 13,
    kParamEqQ3 = 14,
    kParamEqFrequency4 = 15,
    kParamEqGain4 = 16,
    kParamEqOn1 = 17,
    kParamEqOn2 = 18,
    kParamEqOn3 = 19,
    kParamEqOn4 = 20,
    kParamEqMix = 21,
    kParamEqParameter22 = 22,
    kParamEqLevel = 23,
    kParamEqBypass = 24,
};

struct ParamEqParameters {
    float frequency[4];   // 7, 9, 12, 15 (Hz)
    float gainDb[4];      // 8, 10, 13, 16
    float q[2];           // 11, 14 (bands 2 and 3)
    float qValue[2];      // the 0..1 values of 11 and 14
    std::int32_t on[4];   // 17-20
    float mix;            // 21
    std::int32_t parameter22;
    float level;          // 23, linear factor
    float levelDb;
    std::int32_t bypass;  // 24
};

// y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2
struct EqCoefficients {
    float b0, b1, b2, a1, a2;
};

struct EqBandMemory {
    double x1, x2, y1, y2;
};

struct ParamEqRecord : ModuleRecord {
    AudioOutput outputs[2];
    double smoothedFrequency[3];   // bands 2, 3, 4
    double frequency[4];           // this block's band frequencies
    float gain[4];
    float q[2];
    EqCoefficients coefficients[4];
    EqBandMemory memory[4];
};

// Prewarped tan(pi f / sr); at 44.1 kHz exactly tan(f * 7.123792734561627e-5).
double EqPrewarp(double frequency, double sampleRate);
EqCoefficients EqLowShelf(double K, double gainDb);
EqCoefficients EqPeak(double K, double gainDb, double q);
EqCoefficients EqHighShelf(double K, double gainDb);

} // namespace halcyonx
