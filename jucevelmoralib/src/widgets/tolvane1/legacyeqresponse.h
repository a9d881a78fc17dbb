#pragma once

// Display model of the legacy four-band equaliser (low shelf, two peaks, high shelf): band
// values to frequencies, gains and Q, a logarithmic frequency axis in pixels and back, one
// biquad per band at 44.1 kHz, and the combined response sampled once per pixel column into a
// curve path and a fill path.

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace Velmora::JuceVelmoraLib {

class LegacyEqResponse
{
public:
    static constexpr int kBands = 4;
    static constexpr double kDbRange = 40.0;

    struct Margins
    {
        int left = 0, right = 1, top = 1, bottom = 0;
    };

    // Throws CException unless 0 < minimum, 2 x minimum <= maximum and the frequency table has a
    // segment above the minimum.
    static void CheckAxis(int minFrequency, int maxFrequency);

    // Axis in Hz (checked).
    void SetAxis(int minFrequency, int maxFrequency);
    void SetMargins(const Margins& margins) { mMargins = margins; }
    void SetComponentSize(int width, int height);
    // A band's display range in Hz; -1 or an empty range shows the plain frequency.
    void SetBandRange(int band, int minimum, int maximum);
    // Normalised values of band 0..3 (q only for bands 1 and 2) and its on flag.
    void SetBand(int band, float frequency, float gain, float q, int on);

    float NormalizedToFrequency(float v) const;
    // The frequency that band 0..3 shows for a frequency value.
    float ShownFrequency(float v, int band) const;
    double FrequencyToX(double frequency) const;
    double BandToX(float v, int band) const;
    double XToNormalized(double x, int band) const;
    void ComputeCoefficients();
    double BandMagnitude(int band, double frequency) const;
    double TotalMagnitude(double frequency) const;
    // The y of a level in dB (negated magnitude), clamped into the plot.
    double LevelToY(double level) const;
    // Clears both paths when the plot has no area.
    void ComputeCurvePaths();

    int PlotWidth() const { return mWidth - mMargins.left - mMargins.right; }
    int PlotHeight() const { return mHeight - mMargins.top - mMargins.bottom; }
    bool HasPlotArea() const { return PlotWidth() > 0 && PlotHeight() > 0; }
    int GetMinFrequency() const { return mMinFrequency; }
    int GetMaxFrequency() const { return mMaxFrequency; }
    // Integer quotient of the axis bounds.
    int GetQuotient() const { return mQuotient; }
    const Margins& GetMargins() const { return mMargins; }
    const juce::Path& GetLinePath() const { return mLinePath; }
    const juce::Path& GetFillPath() const { return mFillPath; }
    float GetFrequencyValue(int band) const { return mFrequency[static_cast<std::size_t>(band)]; }
    float GetGainValue(int band) const { return mGain[static_cast<std::size_t>(band)]; }
    float GetQValue(int band) const { return mQ[static_cast<std::size_t>(band)]; }
    int GetOn(int band) const { return mOn[static_cast<std::size_t>(band)]; }
    const std::array<double, 5>& GetCoefficients(int band) const { return mCoefficients[static_cast<std::size_t>(band)]; }

    static float GainLookup(float v);
    static float QLookup(float v);

private:
    bool HasRange(int band) const;

    int mMinFrequency = 12;
    int mMaxFrequency = 20000;
    int mQuotient = 1666;
    int mLo = -1; // largest table index at most the minimum (-1: none)
    int mHi = 10; // largest table index at most the maximum
    Margins mMargins;
    int mWidth = 0;
    int mHeight = 0;
    std::array<int, kBands> mRangeMin{-1, -1, -1, -1};
    std::array<int, kBands> mRangeMax{-1, -1, -1, -1};
    std::array<float, kBands> mFrequency{};
    std::array<float, kBands> mGain{0.5f, 0.5f, 0.5f, 0.5f};
    std::array<float, kBands> mQ{};
    std::array<int, kBands> mOn{};
    // b0, b1, b2, a1, a2 (a0 = 1)
    std::array<std::array<double, 5>, kBands> mCoefficients{};
    juce::Path mLinePath;
    juce::Path mFillPath;
};

} // namespace Velmora::JuceVelmoraLib
