// Stereo delay (type 28), the inner module of an FX unit of FX type 2: two
// sides with free or tempo-synced times, feedback, cross-feedback, a damping
// filter and a saturator in the loop.
#pragma once

#include "effectsupport.h"
#include "engine/src/kernel/modulerecord.h"

#include <cstdint>

namespace halcyonx {

// Holds the longest free time (4 s) at 192 kHz.
inline constexpr int kStereoDelayLineLength = 768002;
// Longest delay at 44.1 kHz (16 s); at other rates the same time, up to the
// longest delay whose two reads stay inside the line (StereoDelayMaxTime).
inline constexpr double kStereoDelayMaxTime = 705598;
double StereoDelayMaxTime(float sampleRate);

// Parameter numbers of the module (module data words and single sets).
enum StereoDelayParameter : int {
    kStereoDelayTime0 = 7,
    kStereoDelayTime1 = 8,
    kStereoDelayFeedback0 = 9,
    kStereoDelayFeedback1 = 10,
    kStereoDelayCross0 = 11,
    kStereoDelayCross1 = 12,
    kStereoDelayParameter13 = 13,
    kStereoDelayDamping = 14,
    kStereoDelayParameter15 = 15,
    kStereoDelayLink = 16,
    kStereoDelayMix = 17,
    kStereoDelaySync = 18,
    kStereoDelayLevel = 19,
    kStereoDelayBypass = 20,
};

struct StereoDelayParameters {
    float time[2];          // 7, 8 (samples at 44.1 kHz)
    float division[2];      // 7, 8 (sync division)
    float feedback[2];      // 9, 10
    float cross[2];         // 11, 12
    std::int32_t parameter13;
    float damping;          // 14, Hz
    float parameter15;
    std::int32_t link;      // 16
    float mix;              // 17
    float sync;             // 18
    float level;            // 19, linear factor
    float levelDb;
    std::int32_t bypass;    // 20
};

struct StereoDelayRecord : ModuleRecord {
    AudioOutput outputs[2];
    fx::LazyLine<kStereoDelayLineLength> lines[2];
    fx::LazyLineState lineState[2];
    double interpolator[2];
    double band[2];
    double low[2];
    double smoothedTime[2];
    double crossValue[2];
    double ceilingGain[2];   // 1 unless the recirculation reached the ceiling
    float peakCoefficient;   // the damping coefficient that `dampingPeak` belongs to
    double dampingPeak;      // the damping filter's largest gain over frequency
    float mix;
};

// The target delay times (samples) of both sides for this block: sync, link and
// the clamp to the line applied.
void StereoDelayTargetTimes(const StereoDelayParameters& p, float sampleRate, float tempo, double times[2]);

// Frequency coefficient of the feedback damping filter, which runs at twice the sample rate;
// at 44.1 kHz this is 2 sin(pi min(fc / 88200, 0.25)).
float StereoDelayDampingCoefficient(float cutoffHz, float sampleRate);

// The largest gain over frequency of the damping filter with coefficient g (run twice a
// sample, the two low-pass values averaged).
double StereoDelayDampingPeak(float g);

// An upper bound of the loop gain of both sides together for small signals: below 1 every
// echo dies away.
double StereoDelayLoopBound(double dampingPeak, const double feedback[2], const double cross[2]);

} // namespace halcyonx
