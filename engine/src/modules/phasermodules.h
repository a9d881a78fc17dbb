// Phasers: the mono insert phaser (type 38) and the stereo FX phaser (type 40),
// chains of six first-order stages swept by an LFO, with feedback and mix.
#pragma once

#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx {

// Parameter numbers of the module (module data words and single sets).
enum PhaserParameter : int {
    kPhaserTap = 7,
    kPhaserFeedback = 8,
    kPhaserCentre = 9,
    kPhaserDepth = 10,
    kPhaserFreeRate = 11, // or the sync division while kPhaserSync is on
    kPhaserParameter12 = 12,
    kPhaserMix = 13,
    kPhaserShape = 14,
    kPhaserParameter15 = 15,
    kPhaserParameter16 = 16,
    kPhaserSync = 17,
    kPhaserLevel = 18,
    kPhaserBypass = 19,
};

struct PhaserParameters {
    std::int32_t tap;        // 7, 1..6
    float feedback;          // 8
    float centre;            // 9, Hz
    float depth;             // 10
    float freeRate;          // 11, Hz
    float division;          // 11, sync division
    std::int32_t parameter12;
    float mix;               // 13
    std::int32_t shape;      // 14
    std::int32_t parameter15;
    std::int32_t parameter16;
    std::int32_t sync;       // 17
    float level;             // 18, linear factor
    float levelDb;
    std::int32_t bypass;     // 19
};

struct PhaserRecord : ModuleRecord {
    AudioOutput outputs[3];
    std::uint32_t phase;
    float rate;        // smoothed
    float frequency;   // smoothed centre
    float cutoff;      // smoothed
    float mix;         // smoothed
    double stage[6];
    double memory[6];
    float previousInput;
    double tapValue;
};

struct StereoPhaserSide {
    float feedback;
    float centre;
    float depth;
    std::int32_t shape;
    float freeRate;
    float division;
};

// Parameter numbers of the module (module data words and single sets).
enum StereoPhaserParameter : int {
    kStereoPhaserParameter7 = 7,
    kStereoPhaserLeftFeedback = 8,
    kStereoPhaserLeftCentre = 9,
    kStereoPhaserLeftDepth = 10,
    kStereoPhaserLeftShape = 11,
    kStereoPhaserLeftRate = 12,
    kStereoPhaserRightFeedback = 13,
    kStereoPhaserRightCentre = 14,
    kStereoPhaserRightDepth = 15,
    kStereoPhaserRightShape = 16,
    kStereoPhaserRightRate = 17,
    kStereoPhaserParameter18 = 18,
    kStereoPhaserParameter19 = 19,
    kStereoPhaserSync = 20,
    kStereoPhaserCrossFeed = 21,
    kStereoPhaserCrossFeedSet = 22, // the cross-feed as a single set
    kStereoPhaserParameter23 = 23,
    kStereoPhaserParameter24 = 24,
    kStereoPhaserMix = 25,
    kStereoPhaserParameter26 = 26,
    kStereoPhaserParameter27 = 27,
    kStereoPhaserLevel = 28,
    kStereoPhaserBypass = 29,
};

struct StereoPhaserParameters {
    float parameter7;
    StereoPhaserSide side[2];   // left: 8-12, right: 13-17
    float parameter18;
    std::int32_t parameter19;
    std::int32_t sync;          // 20
    std::int32_t crossFeed;     // 21 (22 on set)
    float parameter23;
    float parameter24;
    float mix;                  // 25
    std::int32_t parameter26;
    std::int32_t parameter27;
    float level;                // 28, linear factor
    float levelDb;
    std::int32_t bypass;        // 29
};

struct StereoPhaserChain {
    double stage[6];
    double memory[6];
    float previousInput;
    double output;
};

struct StereoPhaserRecord : ModuleRecord {
    AudioOutput outputs[2];
    // The third output position holds the two LFO phases.
    std::uint32_t phase[2];
    std::uint32_t phasePad[2];
    StereoPhaserChain chain[2];
};

// LFO tables of 257 points (saw, square, sine, triangle) read at a 32-bit phase.
float PhaserLfoValue(int shape, std::uint32_t phase);
// Stage coefficient k = 1 - e(-2 pi f / sr).
float PhaserStageCoefficient(float frequency, float sampleRate);
// The insert phaser's per-block phase step for a rate in Hz; at 44.1 kHz
// exactly trunc(rate * 3116812.25).
std::uint32_t PhaserBlockStep(float rate, float sampleRate);

} // namespace halcyonx
