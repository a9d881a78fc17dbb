#pragma once

// The curves by which the modules turn a parameter's 0..1 value into its unit (Hz, ms, cents):
// the one source for the modules, the host's read-outs (tools/contentsgen) and the factory presets
// (tools/presetgen). A curve is a list of points at equal steps of the value, read with linear
// interpolation (LookupCurve of dspfunctions.h does the same in the modules).

#include <cmath>
#include <cstddef>
#include <span>

namespace halcyonx::units {

// Low-pass filter cutoff, Hz (filter module, slot 5, parameter 7).
inline constexpr float kLowPassCutoffHz[13] = {13.9f,    39.02f,   62.2f,     125.0f,  235.0f,
                                               451.0f,   814.0f,   1800.0f,   3259.559f, 6456.0f,
                                               12186.849f, 16050.0f, 16050.0f};
// Where the low-pass cutoff's points resonate, Hz: the largest gain of the 24 dB ladder at full
// resonance, at 44.1 kHz, lies about 0.6 semitones below its cutoff (0.5 to 0.7 over the range,
// within 0.5 semitones of it at every rate). The read-out and the designed frequencies of the
// factory presets go by this curve, the modules by the one above.
inline constexpr float kLowPassResonanceHz[13] = {13.418f,   37.664f,   60.069f,   120.717f, 227.017f,
                                                  436.144f,  787.889f,  1745.388f, 3163.807f, 6240.569f,
                                                  11726.747f, 15589.021f, 15589.021f};
// High-pass filter cutoff, Hz (slot 4, parameter 7).
inline constexpr float kHighPassCutoffHz[7] = {3.0f, 229.192f, 696.2393f, 1263.0f, 1701.0f, 2529.0f, 2914.0f};
// Envelope stage times, ms: the attack's rise to full level, the decay's fall to the sustain
// (to -80 dB of the distance), the release's fall by 20 dB.
inline constexpr float kAttackMs[13] = {0.79f,  2.177f,  14.762f, 51.0f,   119.0f,  262.0f, 453.0f,
                                        810.0f, 1260.0f, 2187.0f, 3940.0f, 6133.0f, 6166.0f};
inline constexpr float kDecayMs[13] = {0.79f,      3.968f,     25.833f,   115.03f,   315.507f,
                                       760.837f,   1569.522f,  3966.165f, 7946.412f, 13802.426f,
                                       25297.787f, 36467.53f, 34625.37f};
inline constexpr float kReleaseMs[7] = {0.798f, 62.0f, 697.0f, 3810.0f, 9912.0f, 37503.0f, 40194.0f};
// A program's LFO rate, Hz (LFO module, parameter 8).
inline constexpr float kLfoRateHz[11] = {0.01f, 0.03f, 0.1f, 0.4f, 0.7f, 1.0f, 1.8f, 2.9f, 5.0f, 10.0f, 20.0f};
// The LFO delay modules' delay before the rise, ms (parameter 7: LFO Delay, LFO Rise Time).
inline constexpr float kLfoDelayMs[7] = {0.1f, 10.0f, 106.0f, 747.0f, 1440.0f, 6455.0f, 11842.0f};
// Nebulo's three LFO rates, Hz.
inline constexpr float kNebuloRateHz[11] = {0.0f, 0.02f, 0.05f, 0.1f, 0.5f, 1.0f, 3.5f, 9.0f, 15.0f, 30.0f, 50.0f};
// Portamento time and the sequencer's accent and glide times, ms.
inline constexpr float kGlideMs[13] = {0.0f,   7.5f,   15.0f,  30.0f,   60.0f,   120.0f,  240.0f,
                                       480.0f, 860.0f, 1720.0f, 3440.0f, 6880.0f, 13600.0f};
// How long the portamento takes to reach the key, ms: the voice control moves over T x 1e-5 x rate
// blocks of 32 samples for the time T of the curve above, that is 0.32 T at every rate.
inline constexpr float kPortamentoMs[13] = {0.0f,   2.4f,   4.8f,   9.6f,    19.2f,   38.4f,   76.8f,
                                            153.6f, 275.2f, 550.4f, 1100.8f, 2201.6f, 4352.0f};

// A stereo delay side's time, samples at 44.1 kHz (stereo delay module, parameters 7 and 8,
// which take twice the curve's value; the module scales it to the running rate).
inline constexpr float kStereoDelayTimeSamples[11] = {200.0f,   400.0f,   800.0f,   1600.0f,  3200.0f, 6400.0f,
                                                      12800.0f, 17000.0f, 22050.0f, 44100.0f, 88200.0f};
// Oscillator 2's fine tune scales its frequency by 1 + 0.05 (2 v - 1).
inline float FineTuneRatio(float v) { return 1.0f + 0.05f * (2.0f * v - 1.0f); }
inline double FineTuneCents(double v) { return 1200.0 * std::log2(1.0 + 0.05 * (2.0 * v - 1.0)); }
// The value whose fine tune is `cents` (kept within 0..1).
inline double FineTuneValue(double cents)
{
    const double v = (std::exp2(cents / 1200.0) - 1.0) / 0.1 + 0.5;
    return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
}

// The curve at value v (0..1; below or NaN: the first point, 1 or above: the last).
inline double CurveAt(std::span<const float> points, double v)
{
    const std::size_t segments = points.size() - 1;
    if (segments == 0 || !(v >= 0.0))
        return points[0];
    if (v >= 1.0)
        return points[segments];
    const double x = static_cast<double>(segments) * v;
    std::size_t j = static_cast<std::size_t>(x);
    if (j > segments - 1)
        j = segments - 1;
    const double f = x - static_cast<double>(j);
    return (1.0 - f) * points[j] + f * points[j + 1];
}

// The smallest value at which the curve reaches `unit` (the first point's value below it, the
// value of the largest point above it).
inline double CurveValue(std::span<const float> points, double unit)
{
    const std::size_t segments = points.size() - 1;
    if (segments == 0 || !(unit > points[0]))
        return 0.0;
    std::size_t top = 0;
    for (std::size_t j = 0; j < segments; ++j)
    {
        const double a = points[j], b = points[j + 1];
        if (b > points[top])
            top = j + 1;
        if (unit <= b && b > a)
            return (static_cast<double>(j) + (unit - a) / (b - a)) / static_cast<double>(segments);
    }
    return static_cast<double>(top) / static_cast<double>(segments);
}

// A stereo delay side's time in ms for a value v.
inline double StereoDelayTimeMs(double v) { return 2.0 * CurveAt(kStereoDelayTimeSamples, v) / 44.1; }

} // namespace halcyonx::units
