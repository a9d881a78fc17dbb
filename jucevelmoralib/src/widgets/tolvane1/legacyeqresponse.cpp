/*
 * Turns the normalised values of four equaliser bands into a response curve in pixels. SetAxis
 * fixes which slice of the frequency table is used, while SetBand and SetBandRange only store
 * values. ComputeCoefficients derives one filter per band from all of these, and ComputeCurvePaths
 * samples the product of the filters that are on. No setter recomputes anything, so after a change
 * the coefficients must be computed first and the paths second.
 */
#include "jucevelmoralib/src/widgets/tolvane1/legacyeqresponse.h"

#include "basictools/cexception.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Velmora::JuceVelmoraLib {

namespace {

constexpr int kFrequencyEntries = 11;
constexpr float kFrequencyTable[kFrequencyEntries] = {20.0f,     130.105f,  319.81f,   661.677f,
                                                      1204.197f, 2018.0f,   3242.058f, 5129.896f,
                                                      8095.801f, 12761.026f, 20000.0f};
// The 19 entries put 1.0 exactly in the middle: 0.5 * 18 is index 9, so a gain value of 0.5 means
// 0 dB. Steps are 0.1 below it and 1.0 above it.
constexpr float kGainTable[19] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
                                  2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};
constexpr float kQTable[6] = {1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 20.0f};
// Slightly below pi / 44100: the display's own constant.
constexpr double kTanFactor = 7.123792734561627e-5;
constexpr double kOmegaFactor = 1.4247585730565955e-4; // 2 pi / 44100
constexpr const char* kSource = "jucevelmoralib/src/widgets/tolvane1/legacyeqresponse";

// Interpolates linearly between neighbouring entries. In the gain table 0.25 scales to 4.5,
// halfway between 0.5 and 0.6, which gives 0.55.
template <std::size_t N>
float Lookup(const float (&table)[N], float v)
{
    // Values from 1 up leave here, which keeps table[i + 1] below inside the array.
    if (v >= 1.0f)
        return table[N - 1];
    // Written as a negation so that NaN takes the first entry too, instead of reaching the cast to
    // int.
    if (!(v >= 0.0f))
        return table[0];
    const float scaled = v * static_cast<float>(N - 1);
    const int i = static_cast<int>(scaled);
    const float t = scaled - static_cast<float>(i);
    return (1.0f - t) * table[i] + t * table[i + 1];
}

// Largest table index whose entry is at most the frequency; -1 when none is.
int LastEntryAtMost(double frequency)
{
    int index = -1;
    for (int i = 0; i < kFrequencyEntries; ++i)
        if (static_cast<double>(kFrequencyTable[i]) <= frequency)
            index = i;
    return index;
}

} // namespace

void LegacyEqResponse::CheckAxis(int minFrequency, int maxFrequency)
{
    if (minFrequency <= 0)
        throw CException("param-eq: min-freq must be above 0 (" + std::to_string(minFrequency) + ")", kSource, __LINE__);
    // Integer division: 20 and 39 give 1 and are refused. A quotient of 1 would make the logarithm
    // that FrequencyToX divides by zero.
    if (maxFrequency / minFrequency < 2)
        throw CException("param-eq: max-freq must be at least twice min-freq (" + std::to_string(minFrequency) + ", " +
                             std::to_string(maxFrequency) + ")",
                         kSource, __LINE__);
    // Counts the table segments between the first entry above the minimum and the last one within
    // the maximum. 200 to 400 Hz passes the check above but gives 2 - 1 - 1 = 0 here and is
    // refused.
    if (LastEntryAtMost(maxFrequency) - LastEntryAtMost(minFrequency) - 1 < 1)
        throw CException("param-eq: no frequency table segment lies between min-freq and max-freq (" +
                             std::to_string(minFrequency) + ", " + std::to_string(maxFrequency) + ")",
                         kSource, __LINE__);
}

void LegacyEqResponse::SetAxis(int minFrequency, int maxFrequency)
{
    // Checked before the first assignment, so a throw leaves the old axis in place.
    CheckAxis(minFrequency, maxFrequency);
    mMinFrequency = minFrequency;
    mMaxFrequency = maxFrequency;
    mQuotient = maxFrequency / minFrequency;
    mLo = LastEntryAtMost(minFrequency);
    mHi = LastEntryAtMost(maxFrequency);
}

void LegacyEqResponse::SetComponentSize(int width, int height)
{
    mWidth = width;
    mHeight = height;
}

void LegacyEqResponse::SetBandRange(int band, int minimum, int maximum)
{
    mRangeMin[static_cast<std::size_t>(band)] = minimum;
    mRangeMax[static_cast<std::size_t>(band)] = maximum;
}

void LegacyEqResponse::SetBand(int band, float frequency, float gain, float q, int on)
{
    const auto b = static_cast<std::size_t>(band);
    mFrequency[b] = frequency;
    mGain[b] = gain;
    mQ[b] = q;
    mOn[b] = on;
}

bool LegacyEqResponse::HasRange(int band) const
{
    const auto b = static_cast<std::size_t>(band);
    // The default of -1 fails the first test and equal bounds fail the second, so XToNormalized
    // never divides by an empty range.
    return mRangeMin[b] >= 0 && mRangeMin[b] < mRangeMax[b];
}

float LegacyEqResponse::GainLookup(float v)
{
    return Lookup(kGainTable, v);
}

float LegacyEqResponse::QLookup(float v)
{
    return Lookup(kQTable, v);
}

float LegacyEqResponse::NormalizedToFrequency(float v) const
{
    if (v >= 1.0f)
        return static_cast<float>(mMaxFrequency);
    if (!(v >= 0.0f))
        return kFrequencyTable[mLo + 1];
    // Spreads 0..1 evenly over the usable segments. On the default axis (mLo -1, mHi 10) 0.25
    // gives t = 2.5, halfway between 319.81 and 661.677, about 490.74 Hz.
    const float t = static_cast<float>(mHi - mLo - 1) * v;
    const int k = static_cast<int>(t);
    const float fraction = t - static_cast<float>(k);
    return (1.0f - fraction) * kFrequencyTable[mLo + 1 + k] + fraction * kFrequencyTable[mLo + 2 + k];
}

float LegacyEqResponse::ShownFrequency(float v, int band) const
{
    const float f = NormalizedToFrequency(v);
    if (!HasRange(band))
        return f;
    const auto b = static_cast<std::size_t>(band);
    // Takes the position within 20..20000 Hz and applies it linearly to the band's range: 10010 Hz
    // is halfway, so a range of 100 to 1100 shows 600 Hz.
    const float c = std::clamp((f - 20.0f) / (20000.0f - 20.0f), 0.0f, 1.0f);
    return (1.0f - c) * static_cast<float>(mRangeMin[b]) + c * static_cast<float>(mRangeMax[b]);
}

double LegacyEqResponse::FrequencyToX(double frequency) const
{
    return std::floor(mMargins.left + PlotWidth() * std::log(frequency / mMinFrequency) / std::log(mQuotient));
}

double LegacyEqResponse::BandToX(float v, int band) const
{
    return FrequencyToX(ShownFrequency(v, band));
}

double LegacyEqResponse::XToNormalized(double x, int band) const
{
    if (PlotWidth() <= 0)
        return 0.0;
    // Inverse of the logarithmic axis in FrequencyToX, taken at a whole pixel.
    const double f = mMinFrequency *
                     std::pow(10.0, std::log10(mQuotient) * (static_cast<int>(x) - mMargins.left) / PlotWidth());
    double g = f;
    if (HasRange(band))
    {
        // Undoes the range mapping of ShownFrequency, because the table search below works on the
        // plain frequency.
        const auto b = static_cast<std::size_t>(band);
        const double m = std::clamp((f - mRangeMin[b]) / (mRangeMax[b] - mRangeMin[b]), 0.0, 1.0);
        g = (1.0 - m) * 20.0 + m * 20000.0;
    }
    int l = -1;
    for (int i = mLo + 1; i <= mHi; ++i)
        if (static_cast<double>(kFrequencyTable[i]) <= g)
            l = i;
    if (l < 0)
        return 0.0;
    // Also keeps the l + 1 below from running past the table when mHi is its last index.
    if (l == mHi)
        return 1.0;
    const double low = kFrequencyTable[l];
    const double high = kFrequencyTable[l + 1];
    // Mirrors NormalizedToFrequency: 490.74 Hz on the default axis lies halfway in segment 2, so
    // (0.5 + 2) / 10 gives 0.25 again.
    return ((g - low) / (high - low) + (l - mLo - 1)) / (mHi - mLo - 1);
}

void LegacyEqResponse::ComputeCoefficients()
{
    const double sqrt2 = std::sqrt(2.0);
    // Scales Q with the width of the axis: a quotient of 1000 gives a factor of 1, and 100 gives
    // about 1.26.
    const double qFactor = std::pow(2.0, 1.0 - std::log10(static_cast<double>(mQuotient)) / 3.0);
    for (int band = 0; band < kBands; ++band)
    {
        const auto b = static_cast<std::size_t>(band);
        const float gainDb = 20.0f * std::log10(GainLookup(mGain[b]));
        const double K = std::tan(ShownFrequency(mFrequency[b], band) * kTanFactor);
        const double K2 = K * K;
        // V comes from the absolute gain, so it is at least 1, and the sign only picks the branch.
        // For a boost V goes into the denominator, so each filter attenuates by the amount the
        // band boosts; ComputeCurvePaths turns the sign back. At +20 dB V is 10 and the low
        // shelf's magnitude at 0 Hz is 0.1.
        const double V = std::pow(10.0, std::fabs(static_cast<double>(gainDb)) / 20.0);
        std::array<double, 5>& c = mCoefficients[b];
        if (band == 0)
        {
            if (gainDb > 0.0f)
            {
                const double D = 1.0 + std::sqrt(2.0 * V) * K + V * K2;
                c = {(1.0 + sqrt2 * K + K2) / D, 2.0 * (K2 - 1.0) / D, (1.0 - sqrt2 * K + K2) / D,
                     2.0 * (V * K2 - 1.0) / D, (1.0 - std::sqrt(2.0 * V) * K + V * K2) / D};
            }
            else
            {
                const double D = 1.0 + sqrt2 * K + K2;
                c = {(1.0 + std::sqrt(2.0 * V) * K + V * K2) / D, 2.0 * (V * K2 - 1.0) / D,
                     (1.0 - std::sqrt(2.0 * V) * K + V * K2) / D, 2.0 * (K2 - 1.0) / D, (1.0 - sqrt2 * K + K2) / D};
            }
        }
        else if (band == 3)
        {
            if (gainDb >= 0.0f)
            {
                const double D1 = V + std::sqrt(2.0 * V) * K + K2;
                // D2 is D1 / V. Dividing the feedback terms by V as well leaves the same filter,
                // with its leading coefficient at 1.
                const double D2 = 1.0 + std::sqrt(2.0 / V) * K + K2 / V;
                c = {(1.0 + sqrt2 * K + K2) / D1, 2.0 * (K2 - 1.0) / D1, (1.0 - sqrt2 * K + K2) / D1,
                     2.0 * (K2 / V - 1.0) / D2, (1.0 - std::sqrt(2.0 / V) * K + K2 / V) / D2};
            }
            else
            {
                const double D = 1.0 + sqrt2 * K + K2;
                c = {(V + std::sqrt(2.0 * V) * K + K2) / D, 2.0 * (K2 - V) / D, (V - std::sqrt(2.0 * V) * K + K2) / D,
                     2.0 * (K2 - 1.0) / D, (1.0 - sqrt2 * K + K2) / D};
            }
        }
        else
        {
            const double Q = QLookup(mQ[b]) * qFactor;
            if (gainDb > 0.0f)
            {
                const double D = 1.0 + V * K / Q + K2;
                const double a1 = 2.0 * (K2 - 1.0) / D;
                c = {(1.0 + K / Q + K2) / D, a1, (1.0 - K / Q + K2) / D, a1, (1.0 - V * K / Q + K2) / D};
            }
            else
            {
                const double D = 1.0 + K / Q + K2;
                const double a1 = 2.0 * (K2 - 1.0) / D;
                c = {(1.0 + V * K / Q + K2) / D, a1, (1.0 - V * K / Q + K2) / D, a1, (1.0 - K / Q + K2) / D};
            }
        }
    }
}

double LegacyEqResponse::BandMagnitude(int band, double frequency) const
{
    const std::array<double, 5>& c = mCoefficients[static_cast<std::size_t>(band)];
    const double w = frequency * kOmegaFactor;
    const double cw = std::cos(w);
    const double sw = std::sin(w);
    const double c2 = cw * cw - sw * sw;
    // Numerator and denominator are both multiplied by z squared, which has magnitude 1 on the
    // unit circle, so the ratio stays the same. The sine of the double angle is 2 * sw * cw, hence
    // the factor sw in the imaginary parts.
    const double nRe = c[0] * c2 + c[1] * cw + c[2];
    const double nIm = (2.0 * c[0] * cw + c[1]) * sw;
    const double dRe = c2 + c[3] * cw + c[4];
    const double dIm = (2.0 * cw + c[3]) * sw;
    return std::sqrt(nRe * nRe + nIm * nIm) / std::sqrt(dRe * dRe + dIm * dIm);
}

double LegacyEqResponse::TotalMagnitude(double frequency) const
{
    double total = 1.0;
    for (int band = 0; band < kBands; ++band)
        if (mOn[static_cast<std::size_t>(band)] != 0)
            total *= BandMagnitude(band, frequency);
    return total;
}

double LegacyEqResponse::LevelToY(double level) const
{
    const double top = mMargins.top;
    // Level 0 lies in the middle and +40 at the top. With a height of 161, top margin 1 and bottom
    // margin 0, +20 dB gives 161 - 60 * 160 / 80 = 41.
    const double y = (mHeight - mMargins.bottom) - (kDbRange + level) * PlotHeight() / (2.0 * kDbRange);
    // std::clamp would pass NaN on into the path.
    if (std::isnan(y))
        return top + PlotHeight() / 2.0;
    return std::clamp(y, top, top + PlotHeight());
}

void LegacyEqResponse::ComputeCurvePaths()
{
    mLinePath.clear();
    mFillPath.clear();
    if (!HasPlotArea())
        return;
    const int left = mMargins.left;
    const float span = static_cast<float>(FrequencyToX(mMaxFrequency) - left - 0.5);
    // With each relevant gain at exactly 0.5 the response is the same in every column, so one
    // computed y serves all. Band 0 counts here even when it is off; that only costs the shortcut,
    // not the result.
    bool flat = mGain[0] == 0.5f;
    for (int band = 1; band < kBands && flat; ++band)
        if (mOn[static_cast<std::size_t>(band)] != 0 && mGain[static_cast<std::size_t>(band)] != 0.5f)
            flat = false;
    // The minus sign undoes the inverted filters from ComputeCoefficients, so a boost is drawn
    // upwards.
    const auto level = [&](double frequency) { return -20.0 * std::log10(TotalMagnitude(frequency)); };
    const float middle = static_cast<float>(PlotHeight()) / 2.0f;
    const double startLevel = level(mMinFrequency);
    mLinePath.startNewSubPath(static_cast<float>(left), static_cast<float>(LevelToY(startLevel)));
    mFillPath.startNewSubPath(0.0f, middle);
    const double logQ = std::log10(static_cast<double>(mQuotient));
    std::vector<juce::Point<float>> points;
    points.reserve(static_cast<std::size_t>(std::max(0.0f, span)) + 1);
    double flatY = 0.0;
    // The left column is already the start point of the line, so sampling begins one pixel further
    // on.
    for (int i = left + 1; static_cast<float>(i) < static_cast<float>(left) + span; ++i)
    {
        double y;
        if (flat && !points.empty())
            y = flatY;
        else
        {
            const double f = mMinFrequency * std::pow(10.0, (i - left) * logQ / PlotWidth());
            y = LevelToY(level(f));
            flatY = y;
        }
        points.emplace_back(static_cast<float>(i), static_cast<float>(y));
    }
    if (!points.empty())
        mFillPath.lineTo(0.0f, points.front().y);
    for (const juce::Point<float>& p : points)
    {
        mLinePath.lineTo(p);
        mFillPath.lineTo(p);
    }
    const float width = static_cast<float>(mWidth);
    // The fill runs on to the component's right edge at the height of the last sample, while the
    // line stops inside the plot.
    if (!points.empty())
        mFillPath.lineTo(width, points.back().y);
    mFillPath.lineTo(width, middle);
    mFillPath.closeSubPath();
}

} // namespace Velmora::JuceVelmoraLib
