// Chorus/flanger (type 24): the insert effect (mono, 1-4 taps) and the stereo
// FX unit's chorus (four lines a side, right side swept opposite).
#pragma once

#include "effectsupport.h"
#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx {

// Line length at 44.1 kHz; at other rates the line is as long in time, up to the
// memory a record holds (the longest delays fit at every rate up to 192 kHz).
inline constexpr int kChorusLineLength = 8192;
inline constexpr int kChorusLineCapacity = 2 * kChorusLineLength;
inline constexpr std::uint32_t kChorusMarker = 143943;

// Parameter numbers of the module (module data words and single sets).
enum ChorusFlangerParameter : int {
    kChorusFlangerTaps = 7, // taps minus 1
    kChorusFlangerDelay = 8,
    kChorusFlangerFreeRate = 9, // or the sync division while kChorusFlangerSync is on
    kChorusFlangerDepth = 10,
    kChorusFlangerParameter11 = 11,
    kChorusFlangerFeedback = 12,
    kChorusFlangerSpread = 13,
    kChorusFlangerParameter14 = 14,
    kChorusFlangerSync = 16,
    kChorusFlangerMix = 17,
    kChorusFlangerLevel = 18,
    kChorusFlangerBypass = 19,
};

struct ChorusFlangerParameters {
    std::int32_t taps;      // 7, taps minus 1
    float delay;            // 8, samples
    float freeRate;         // 9, Hz
    float division;         // 9, sync division
    float depth;            // 10
    std::int32_t parameter11;
    float feedback;         // 12, 0.9 x
    float spread;           // 13
    std::int32_t parameter14;
    std::int32_t sync;      // 16
    float mix;              // 17
    float level;            // 18, linear factor
    float levelDb;
    std::int32_t bypass;    // 19
};

struct ChorusFlangerRecord : ModuleRecord {
    AudioOutput outputs[2];
    fx::LazyLine<kChorusLineCapacity> lines[8];
    fx::LazyLineState lineState[8];
    double interpolator[8];
    double feedbackFilter[8];
    double previousFeedback[8];
    double lfoPhase[4];
    float mix;
    float delay;
    float rate;
    float depth;
    float feedback;
    float spread;
    std::uint32_t marker;
    std::uint32_t released;   // the lines were let go by the last release
    std::uint32_t length;     // positions of each line in use at the rate below
    float lengthRate;         // sample rate that length was set for
};

// Positions of a chorus line at this sample rate.
std::uint32_t ChorusLineLength(float sampleRate);

} // namespace halcyonx
