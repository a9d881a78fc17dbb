// Reverb (type 29), the inner module of an FX unit of FX type 3: a stereo
// pre-delay into an eight-line feedback delay network with damping and
// randomly modulated output taps.
#pragma once

#include "effectsupport.h"
#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx {

inline constexpr int kReverbLines = 8;
// Positions of a line at 44.1 kHz, and the room a record holds: the longest line
// at every rate up to 192 kHz. A line wraps at its length for the running rate.
inline constexpr int kReverbLineLength = 8192;
inline constexpr int kReverbLineCapacity = 4 * kReverbLineLength;
inline constexpr int kReverbPreDelayLength = 96000;
// Start value of the modulation's random generator at every creation.
inline constexpr std::uint32_t kReverbRandomSeed = 0x2545F491u;

// Parameter numbers of the module (module data words and single sets).
enum ReverbParameter : int {
    kReverbSize = 7,
    kReverbParameter8 = 8,
    kReverbHighDamping = 9,
    kReverbParameter10 = 10,
    kReverbLowDamping = 11,
    kReverbPreDelay = 12,
    kReverbWet = 13,
    kReverbStereo = 14,
    kReverbLevel = 15,
    kReverbBypass = 16,
};

struct ReverbParameters {
    float size;           // 7
    float parameter8;
    float highDamping;    // 9, Hz
    float parameter10;
    float lowDamping;     // 11, Hz
    float preDelay;       // 12, ms
    float wet;            // 13
    std::int32_t stereo;  // 14
    float level;          // 15, linear factor
    float levelDb;
    std::int32_t bypass;  // 16
};

struct ReverbHighPass {
    double b0, b1, a1, a2;
};

struct ReverbRecord : ModuleRecord {
    AudioOutput outputs[2];
    fx::LazyLine<kReverbLineCapacity> lines[kReverbLines];
    fx::LazyLineState lineState[kReverbLines];
    fx::LazyLine<kReverbPreDelayLength> preDelay[2];
    fx::LazyLineState preDelayState[2];
    double target[kReverbLines];
    double offset[kReverbLines];
    double allpass[kReverbLines];
    double hpX1[kReverbLines], hpX2[kReverbLines], hpY1[kReverbLines], hpY2[kReverbLines];
    double damped[kReverbLines];
    // The line delays, tap depths and modulation periods at the rate of `rate`.
    float rate;
    std::uint32_t lineLength;
    std::uint32_t baseDelay[kReverbLines];
    std::uint32_t period[kReverbLines];
    double depth[kReverbLines];
    double glide;             // per-sample step of the taps' modulation
    float smoothedPreDelay;   // samples
    float smoothedWet;
    std::uint32_t counter;
    std::uint32_t random;
};

// High-pass biquad of the low damping; at 44.1 kHz exactly the tan(fl pi / 44100) form.
ReverbHighPass ReverbHighPassCoefficients(double frequency, double sampleRate);

} // namespace halcyonx
