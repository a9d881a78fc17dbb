/*
 * Turns at least 18 parameter values into an equaliser plot, and mouse drags on that plot back
 * into parameter values. UpdateViewFromModel is the hub: it copies each band's values out of the
 * controllers, moves the band's point, recomputes the filter coefficients and rebuilds the curve
 * and fill paths that Paint draws. A drag writes to the controllers first and then calls it, so
 * the picture follows what the controllers hold and not the mouse. The two directions use inverse
 * formulas, BandHz with FreqToX against XToFreqValue, and the point's row against the gain in
 * PointDragged; change them in pairs.
 */
#include "jucevelmoralib/src/widgets/eq/parameqeditor.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/alookandfeel.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/dirovirarizov/velmoraimagemanager.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// Hz at the frequency values 0, 0.1 and so on up to 1. They must keep rising, because XToFreqValue
// searches them for the segment a frequency lies in, and must begin and end at the 20 and 20000
// that both directions clamp to.
constexpr float kFreqBreakpoints[11] = {20.0f,     130.105f,   319.81f,    661.677f,   1204.197f, 2018.0f,
                                        3242.0581f, 5129.896f, 8095.8008f, 12761.026f, 20000.0f};
// Linear gain factors at 19 evenly spaced parameter values. The middle one is 1, so 0.5 is 0 dB,
// while 0 gives 0.1 (-20 dB) and 1 gives 10 (+20 dB). The flat test in UpdateResponseCurve and the
// double click both rely on that 0.5.
constexpr float kGainBreakpoints[19] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
                                        2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};
// Q at the values 0, 0.2 and so on up to 1, scaled by qScale before use: 0.5 falls halfway between
// 4 and 8, giving 6 here and about 5.7 in the filter.
constexpr float kQBreakpoints[6] = {1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 20.0f};
// The coefficients and LevelAt must use the same rate, or the bands would be drawn away from their
// frequencies.
constexpr double kSampleRate = 44100.0;
// Decades covered by the axis, about 3.22, from 12 Hz to 12 * 1666 = 19992 Hz. The 12 and 1666
// recur in FreqToX, XToFreqValue, the curve and the grid, and have to agree.
const double kLogSpan = std::log10(1666.0);

// Breakpoints interpolated at position p (0 .. count - 1), the ends beyond.
template <size_t N>
float Interpolate(const float (&table)[N], float p)
{
    // The negated comparison also catches NaN, which would otherwise reach the cast to int.
    if (!(p >= 0.0f))
        return table[0];
    // Returning here for the last position keeps table[k + 1] inside the array.
    if (p >= static_cast<float>(N - 1))
        return table[N - 1];
    const int k = static_cast<int>(std::floor(p));
    const float t = p - static_cast<float>(k);
    return table[k] + (table[k + 1] - table[k]) * t;
}

} // namespace

juce::String FormatFrequency(double x)
{
    const double v = x >= 1000.0 ? x / 1000.0 : x;
    // Floor, not rounding: 1686 becomes 1.686, then 16, then 1.6, and is shown as 1.6K.
    const double t = std::floor(v * 10.0) * 0.1;
    // Multiplying by 0.1 can miss a whole number by a rounding error, hence the tolerance; 2018
    // comes out as 2K, not 2.0K.
    juce::String text = std::abs(t - std::round(t)) > 1e-9 ? juce::String(t, 1) : juce::String(static_cast<long long>(std::round(t)));
    if (x >= 1000.0)
        text << "K";
    return text;
}

std::vector<float> ParamEQ::SmoothCurve(const std::vector<float>& values)
{
    const int n = static_cast<int>(values.size());
    std::vector<float> out(values.size());
    for (int i = 0; i < n; ++i)
    {
        // The window shrinks on both sides alike, so it stays centred and the first and last
        // values pass unchanged: 0, 0, 10, 0, 0 becomes 0, 3.33, 2, 3.33, 0.
        const int a = std::min({i, n - 1 - i, 2});
        float sum = 0.0f;
        for (int j = i - a; j <= i + a; ++j)
            sum += values[static_cast<size_t>(j)];
        out[static_cast<size_t>(i)] = sum / static_cast<float>(2 * a + 1);
    }
    return out;
}

// Linear between the breakpoints, with NaN treated like 0. A value of 0.5 hits 2018 Hz exactly;
// 0.25 lies halfway between 319.81 and 661.677, about 490.7 Hz.
float ParamEQ::FreqValueToHz(float v)
{
    if (v >= 1.0f)
        return 20000.0f;
    if (!(v >= 0.0f))
        return 20.0f;
    return Interpolate(kFreqBreakpoints, 10.0f * v);
}

// Absent attributes take the fallbacks given here. A dB-lines below 1 or a pin image that is not
// found throws, so a bad layout fails before the widget is built; freq-lines is checked in the
// constructor instead.
ParamEQAttributes ParamEQ::GetParamEQAttribute(const XmlNode* node, UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    ParamEQAttributes attributes;
    auto text = [&](const char* name) -> const XmlAttribute* { return GetNodeAttribute(name, node, style); };
    // atoi needs a terminated string, so the value is first copied by its size. Text that is not a
    // number reads as 0, which for dB-lines then fails the check below.
    auto integer = [&](const char* name, int fallback) {
        const XmlAttribute* a = text(name);
        return a != nullptr ? std::atoi(std::string(a->value(), a->value_size()).c_str()) : fallback;
    };
    // Only a value that reads as 1 turns a flag on; the word true reads as 0 and turns it off.
    auto flag = [&](const char* name, bool fallback) {
        const XmlAttribute* a = text(name);
        return a != nullptr ? std::atoi(std::string(a->value(), a->value_size()).c_str()) == 1 : fallback;
    };
    if (const XmlAttribute* a = text("color"))
        attributes.colour = AColour::GetColourFromAttribute(a, context);
    attributes.pointSize = integer("point-size", 10);
    attributes.dbLines = integer("dB-lines", 2);
    attributes.freqLines = integer("freq-lines", 1);
    attributes.drawGrid = flag("draw-grid", true);
    attributes.drawGlow = flag("draw-glow", false);
    attributes.invertedQ = flag("inverted-q", false);
    if (const XmlAttribute* a = text("pin-image"))
        attributes.pinImage = ResolveConstants(std::string(a->value(), a->value_size()), context.mStringConstants);
    if (attributes.dbLines < 1)
        VTHROW("param-eq: attribute dB-lines must be at least 1: " + std::to_string(attributes.dbLines));
    std::string resolved;
    if (!attributes.pinImage.empty() &&
        !VelmoraImageManager::GetInstance()->GetImageFromPath(attributes.pinImage, resolved, false, false))
        throw CException("Can't find image " + attributes.pinImage + " for param-eq ",
                         "Velmora::JuceVelmoraLib::ParamEQ::GetParamEQAttribute", 936);
    return attributes;
}

// Ids beyond the required 18 are accepted and passed on; the constructor takes the first of them
// as the selected-band parameter.
std::unique_ptr<SmartComponent> ParamEQ::Create(const XmlNode* node, const std::string& name,
                                                UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    if (parameters.ids.size() < kRequiredParams)
        VTHROW("param-eq " + name + ": 18 parameters required, " + std::to_string(parameters.ids.size()) + " given");
    const ParamEQAttributes attributes = GetParamEQAttribute(node, context);
    return std::make_unique<ParamEQ>(name, attributes, context.mParamControllerGenerator, parameters.ids);
}

// The order of the steps matters. The id count is checked first because entries are then indexed
// without a bounds check. Ranges are read before the first band update, since BandHz depends on
// them, and the points are created before it too, since UpdateBandFromParameters uses them without
// a null check.
ParamEQ::ParamEQ(const std::string& name, const ParamEQAttributes& attributes, IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this), mIds(ids)
{
    if (mIds.size() < kRequiredParams)
        VTHROW("param-eq " + name + ": 18 parameters required, " + std::to_string(mIds.size()) + " given");
    mColour = attributes.colour;
    mGridColour = mColour.withAlpha(static_cast<juce::uint8>(0x33));
    mPointSize = attributes.pointSize;
    // DrawDbGrid divides by this, so it is held at 1 or more even for attributes that did not come
    // through GetParamEQAttribute.
    mDbLines = std::max(attributes.dbLines, 1);
    mFreqLines = attributes.freqLines;
    mDrawGrid = attributes.drawGrid;
    mDrawGlow = attributes.drawGlow;
    mInvertedQ = attributes.invertedQ;
    SetClickOnMouseDown(true);
    // DrawFrequencyGrid divides by this count.
    if (mFreqLines < 1)
        throw std::runtime_error("mNumGridLines must be greater than 0. parameqeditor");
    for (int band = 0; band < kBands; ++band)
    {
        const ParamEntry& entry = mEntries[FreqEntry(band)];
        if (entry.mController)
        {
            const MappingTools::Mapping& mapping = entry.mController->GetMapping();
            // A 0 to 1 mapping says nothing about Hz, so the default range stays. With the
            // defaults BandHz leaves the frequency as it is: band 0 maps 20 to 20000 onto itself,
            // and the 0 to 0 of the others fails its min < max test.
            if (mapping.GetMin() != 0.0f || mapping.GetMax() != 1.0f)
            {
                mRangeMin[static_cast<size_t>(band)] = mapping.GetMin();
                mRangeMax[static_cast<size_t>(band)] = mapping.GetMax();
            }
        }
    }
    mPointStyle.colour = mColour;
    for (int band = 0; band < kBands; ++band)
    {
        auto point = std::make_unique<DraggablePoint>("Point " + std::to_string(band), this, band, juce::Point<int>(100, 100));
        point->setSize(GetPointSize(), GetPointSize());
        point->SetRelativePosition(100, 100);
        addAndMakeVisible(point.get());
        mPoints[static_cast<size_t>(band)] = std::move(point);
    }
    if (mIds.size() > kRequiredParams)
        mSelectedParamId = static_cast<std::int32_t>(mIds[kRequiredParams]);
    if (!attributes.pinImage.empty())
        LoadNamedImage("pin-image", attributes.pinImage, true);
    for (int band = 0; band < kBands; ++band)
        UpdateBandFromParameters(band);
    UpdateResponseCurve();
    repaint();
}

ParamEQ::~ParamEQ()
{
    // mPoints owns the points and the JUCE child list only refers to them, so they are detached
    // before the array destroys them.
    for (auto& point : mPoints)
        removeChildComponent(point.get());
}

// Truncates: a size of 10 at scale 1.25 gives 12 pixels. Without a root view, the scale counts as
// 1.
int ParamEQ::GetPointSize() const
{
    const float scale = GetRootView() != nullptr ? GetScale() : 1.0f;
    return static_cast<int>(static_cast<float>(mPointSize) * scale);
}

// A missing entry or controller reads as 0. For an on switch that means off, so the band is hidden
// and left out of the response.
float ParamEQ::Value(size_t entry)
{
    if (entry >= mEntries.size() || !mEntries[entry].mController)
        return 0.0f;
    return mEntries[entry].mController->GetValue();
}

void ParamEQ::SetEntry(size_t entry, float value, bool notify)
{
    if (entry < mEntries.size() && mEntries[entry].mController)
        mEntries[entry].mController->SetValue(value, notify);
}

// Moves the table frequency linearly into the band's own range, if it has one. With a range of 20
// to 5000, a value of 0.5 gives 2018 Hz, c = 1998 / 19980 = 0.1, and so 0.9 * 20 + 0.1 * 5000 =
// 518 Hz.
float ParamEQ::BandHz(int band) const
{
    const float min = mRangeMin[static_cast<size_t>(band)];
    const float max = mRangeMax[static_cast<size_t>(band)];
    const float hz = FreqValueToHz(mFreq[static_cast<size_t>(band)]);
    if (min >= 0.0f && min < max)
    {
        const float c = std::clamp((hz - 20.0f) / (20000.0f - 20.0f), 0.0f, 1.0f);
        return (1.0f - c) * min + c * max;
    }
    return hz;
}

// Logarithmic position, rounded down to a whole pixel: on a plot 300 wide with no left margin,
// 1000 Hz lands at 178.
int ParamEQ::FreqToX(float f) const
{
    return static_cast<int>(std::floor(static_cast<float>(mLeftMargin) +
                                       static_cast<float>(PlotWidth()) * std::log(f / 12.0f) / std::log(1666.0f)));
}

// Undoes FreqToX, then BandHz, then FreqValueToHz. For the range 20 to 5000, a column at 518 Hz
// gives c = 0.1, which goes back to 2018 Hz, breakpoint 5, and the value 0.5. A plot without width
// returns 0 to avoid dividing by zero.
float ParamEQ::XToFreqValue(int x, int band) const
{
    if (PlotWidth() <= 0)
        return 0.0f;
    float f = 12.0f * std::pow(10.0f, static_cast<float>(kLogSpan) * static_cast<float>(x - mLeftMargin) /
                                          static_cast<float>(PlotWidth()));
    const float min = mRangeMin[static_cast<size_t>(band)];
    const float max = mRangeMax[static_cast<size_t>(band)];
    if (min >= 0.0f && min < max)
    {
        const float c = std::clamp((f - min) / (max - min), 0.0f, 1.0f);
        f = (1.0f - c) * 20.0f + c * 20000.0f;
    }
    if (f < 20.0f)
        return 0.0f;
    if (f >= 20000.0f)
        return 1.0f;
    int l = 0;
    // Stops at segment 9 at the latest, so the breakpoint at l + 1 always exists.
    while (l + 1 < 10 && kFreqBreakpoints[l + 1] <= f)
        ++l;
    return (static_cast<float>(l) + (f - kFreqBreakpoints[l]) / (kFreqBreakpoints[l + 1] - kFreqBreakpoints[l])) / 10.0f;
}

// Refreshes one band's cached values and its point. The coefficients are recomputed for all bands
// from the cache, so in a loop over the bands they are complete only after the last call.
void ParamEQ::UpdateBandFromParameters(int band)
{
    const auto b = static_cast<size_t>(band);
    mFreq[b] = Value(FreqEntry(band));
    mGain[b] = Value(GainEntry(band));
    if (band >= 1 && band <= 3)
        mQ[b] = Value(static_cast<size_t>(4 * band + 1));
    // Rounding up makes any positive value count as on: 0.3 becomes 1, while zero and negative
    // values become 0.
    mOn[b] = static_cast<int>(std::ceil(std::max(Value(OnEntry(band)), 0.0f)));
    // The row is linear in the parameter value, not in dB: on a plot 200 high with a top margin of
    // 1, a gain of 0.75 gives 1 + 50 = 51.
    mPoints[b]->SetRelativePosition(FreqToX(BandHz(band)),
                                    mTopMargin - static_cast<int>((mGain[b] - 1.0f) * static_cast<float>(PlotHeight())));
    mPoints[b]->setVisible(mOn[b] > 0);
    ComputeFilterCoefficients();
}

// Stores b0, b1, b2, a1 and a2 per band, divided by a0, which is why LevelAt uses a plain 1 in the
// denominator. For each band type the two gain signs swap the roles of numerator and denominator.
// At 0 dB v is 1, both polynomials coincide and the band has no effect.
void ParamEQ::ComputeFilterCoefficients()
{
    const float piOverRate = static_cast<float>(juce::MathConstants<double>::pi / kSampleRate);
    const double root2 = std::sqrt(2.0);
    const double qScale = std::pow(2.0, 1.0 - kLogSpan / 3.0);
    for (int band = 0; band < kBands; ++band)
    {
        const auto b = static_cast<size_t>(band);
        // The tangent makes up for the frequency warping of the bilinear transform, so the band
        // sits at BandHz on the digital axis; 1000 Hz gives about 0.0714.
        const double k = std::tan(static_cast<double>(BandHz(band)) * static_cast<double>(piOverRate));
        const double k2 = k * k;
        const double linear = Interpolate(kGainBreakpoints, 18.0f * mGain[b]);
        // The forms below give the filter of the negated gain; LevelAt negates it back.
        const double g = 20.0 * std::log10(linear);
        std::array<double, 5>& c = mCoefficients[b];
        if (band == 0)
        {
            if (g > 0)
            {
                const double v = std::pow(10.0, g / 20.0), d = 1 + std::sqrt(2 * v) * k + v * k2;
                c = {(1 + root2 * k + k2) / d, 2 * (k2 - 1) / d, (1 - root2 * k + k2) / d, 2 * (v * k2 - 1) / d,
                     (1 - std::sqrt(2 * v) * k + v * k2) / d};
            }
            else
            {
                const double v = std::pow(10.0, -g / 20.0), d = 1 + root2 * k + k2;
                c = {(1 + std::sqrt(2 * v) * k + v * k2) / d, 2 * (v * k2 - 1) / d, (1 - std::sqrt(2 * v) * k + v * k2) / d,
                     2 * (k2 - 1) / d, (1 - root2 * k + k2) / d};
            }
        }
        else if (band == 4)
        {
            if (g >= 0)
            {
                const double v = std::pow(10.0, g / 20.0);
                // d2 equals d1 / v. The feedback terms are written divided by v as well, so both
                // halves end up normalised alike.
                const double d1 = v + std::sqrt(2 * v) * k + k2, d2 = 1 + std::sqrt(2 / v) * k + k2 / v;
                c = {(1 + root2 * k + k2) / d1, 2 * (k2 - 1) / d1, (1 - root2 * k + k2) / d1, 2 * (k2 / v - 1) / d2,
                     (1 - std::sqrt(2 / v) * k + k2 / v) / d2};
            }
            else
            {
                const double v = std::pow(10.0, -g / 20.0), d = 1 + root2 * k + k2;
                c = {(v + std::sqrt(2 * v) * k + k2) / d, 2 * (k2 - v) / d, (v - std::sqrt(2 * v) * k + k2) / d,
                     2 * (k2 - 1) / d, (1 - root2 * k + k2) / d};
            }
        }
        else
        {
            // Inversion flips only the reading of the value, so 0.25 is looked up as 0.75; the
            // parameter itself stays untouched.
            const float qv = mInvertedQ ? 1.0f - mQ[b] : mQ[b];
            const double q = Interpolate(kQBreakpoints, 5.0f * qv) * qScale;
            if (g > 0)
            {
                const double v = std::pow(10.0, g / 20.0), d = 1 + v * k / q + k2;
                const double c1 = 2 * (k2 - 1) / d;
                c = {(1 + k / q + k2) / d, c1, (1 - k / q + k2) / d, c1, (1 - v * k / q + k2) / d};
            }
            else
            {
                const double v = std::pow(10.0, -g / 20.0), d = 1 + k / q + k2;
                const double c1 = 2 * (k2 - 1) / d;
                c = {(1 + v * k / q + k2) / d, c1, (1 - v * k / q + k2) / d, c1, (1 - k / q + k2) / d};
            }
        }
    }
}

// Evaluates each switched-on band on the unit circle at f, with z1 as a delay of one sample, and
// multiplies the magnitudes, which adds the bands in dB. With no band on, the product stays 1 and
// the level is 0 dB.
double ParamEQ::LevelAt(double f) const
{
    const double w = 2.0 * juce::MathConstants<double>::pi * f / kSampleRate;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    double product = 1.0;
    for (int band = 0; band < kBands; ++band)
    {
        if (mOn[static_cast<size_t>(band)] == 0)
            continue;
        const std::array<double, 5>& c = mCoefficients[static_cast<size_t>(band)];
        product *= std::abs(c[0] + c[1] * z1 + c[2] * z2) / std::abs(1.0 + c[3] * z1 + c[4] * z2);
    }
    // The minus undoes the negated gain of the coefficients: two bands of magnitude 0.5 give a
    // product of 0.25, drawn as about +12 dB.
    return -20.0 * std::log10(product);
}

// Spreads -mDbRange to +mDbRange over the plot and clamps beyond it. With a height of 101 and a
// top margin of 1, 0 dB is at 51 and +15 dB at 26. The plot height must not be negative, as clamp
// needs ordered limits.
float ParamEQ::LevelToY(double level) const
{
    const double bottom = getHeight() - mBottomMargin;
    const double y = bottom - (mDbRange + level) * (getHeight() - mBottomMargin - mTopMargin) / (2.0 * mDbRange);
    return static_cast<float>(std::clamp(y, static_cast<double>(mTopMargin), static_cast<double>(mTopMargin + PlotHeight())));
}

// Samples the response once per pixel column, smooths the rows and builds both paths from them.
// With no plot area the paths stay empty, and Paint then skips the fill.
void ParamEQ::UpdateResponseCurve()
{
    mCurvePath.clear();
    mFillPath.clear();
    if (PlotWidth() <= 0 || PlotHeight() <= 0)
        return;
    mCurvePath.startNewSubPath(static_cast<float>(mLeftMargin), LevelToY(LevelAt(static_cast<double>(mMinFreq))));
    // The fill starts and ends at half the plot height, near the 0 dB row, so it covers the area
    // between that level and the curve, out to both edges of the component.
    mFillPath.startNewSubPath(0.0f, static_cast<float>(PlotHeight()) / 2.0f);
    // When every gain that matters is at 0 dB, the first column's row is reused for the rest,
    // which saves evaluating the filters per pixel. The shelves must be at 0.5 even when switched
    // off, whereas a peak band that is off is ignored.
    bool flat = mGain[0] == 0.5f && mGain[4] == 0.5f;
    for (int band = 1; band <= 3; ++band)
        flat = flat && (mOn[static_cast<size_t>(band)] == 0 || mGain[static_cast<size_t>(band)] == 0.5f);
    std::vector<float> ys;
    std::vector<int> xs;
    const float end = static_cast<float>(FreqToX(static_cast<float>(mMaxFreq))) - 0.5f;
    float flatY = 0.0f;
    for (int x = mLeftMargin + 1; static_cast<float>(x) < end; ++x)
    {
        float y = 0.0f;
        if (flat && !ys.empty())
            y = flatY;
        else
        {
            const double f = 12.0 * std::pow(10.0, (x - mLeftMargin) * kLogSpan / PlotWidth());
            y = LevelToY(LevelAt(f));
            flatY = y;
        }
        xs.push_back(x);
        ys.push_back(y);
    }
    const std::vector<float> smooth = SmoothCurve(ys);
    if (!smooth.empty())
        mFillPath.lineTo(0.0f, smooth.front());
    for (size_t i = 0; i < smooth.size(); ++i)
    {
        mCurvePath.lineTo(static_cast<float>(xs[i]), smooth[i]);
        mFillPath.lineTo(static_cast<float>(xs[i]), smooth[i]);
    }
    if (!smooth.empty())
        mFillPath.lineTo(static_cast<float>(getWidth()), smooth.back());
    mFillPath.lineTo(static_cast<float>(getWidth()), static_cast<float>(PlotHeight()) / 2.0f);
    mFillPath.closeSubPath();
}

// Does nothing unless a selected-band parameter was given. Bands map to 0, 0.25, 0.5, 0.75 and 1.
// UpdateViewFromModel also arrives here when that parameter changes; the write passes false for
// notify, where drags pass true.
void ParamEQ::SelectBand(int band)
{
    if (mSelectedParamId < 0 || band < 0 || band > 4)
        return;
    if (mSelectedBand >= 0 && mSelectedBand < kBands)
        mPoints[static_cast<size_t>(mSelectedBand)]->SetCircled(false);
    mSelectedBand = band;
    mPoints[static_cast<size_t>(band)]->SetCircled(true);
    SetEntry(kRequiredParams, static_cast<float>(band) * 0.25f, false);
}

// The Q is remembered because a right drag measures its whole distance from the press, not from
// the previous event.
void ParamEQ::PointPressed(DraggablePoint*, int index, const juce::Point<int>&, const juce::MouseEvent&)
{
    SelectBand(index);
    if (index >= 1 && index <= 3)
        mQAtPress = mQ[static_cast<size_t>(index)];
}

// A left drag sets frequency and gain from the point's position; a right drag changes Q, and only
// for the peak bands, so on a shelf it changes nothing.
void ParamEQ::PointDragged(DraggablePoint*, int i, const juce::Point<int>& position, const juce::MouseEvent& e)
{
    if (i < 0 || i >= kBands || PlotHeight() <= 0)
        return;
    const float freq = std::clamp(XToFreqValue(position.x, i), 0.0f, 1.0f);
    if (!e.mods.isRightButtonDown())
    {
        const float gain = std::clamp(1.0f - static_cast<float>(position.y - mTopMargin) / static_cast<float>(PlotHeight()),
                                      0.0f, 1.0f);
        SetEntry(FreqEntry(i), freq, true);
        SetEntry(GainEntry(i), gain, true);
    }
    else if (i >= 1 && i <= 3)
    {
        // Dragging down lowers the value: 50 pixels down on a plot 200 high is d = 0.25, taking a
        // Q value of 0.8 at the press to 0.55.
        const float d = std::clamp(static_cast<float>(juce::roundToInt(e.position.y - e.mouseDownPosition.y)) /
                                       static_cast<float>(PlotHeight()),
                                   -1.0f, 1.0f);
        SetEntry(static_cast<size_t>(4 * i + 1), std::clamp(mQAtPress - d, 0.0f, 1.0f), true);
    }
    UpdateViewFromModel(kNoParam);
}

void ParamEQ::PointDoubleClicked(DraggablePoint*, int index, const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown() && index >= 0 && index < kBands)
        SetEntry(GainEntry(index), 0.5f, true);
}

// A change of the selected-band parameter only moves the selection, as the response does not
// depend on it. Any other id, kNoParam included, rebuilds all bands and the curve.
void ParamEQ::UpdateViewFromModel(std::uint32_t paramId)
{
    Guarded("ParamEQ::UpdateViewFromModel", [&] {
        // The sign is tested first because -1, meaning no such parameter, would turn into a large
        // unsigned id in the comparison.
        if (mSelectedParamId >= 0 && paramId == static_cast<std::uint32_t>(mSelectedParamId))
        {
            IParameterController* c = mEntries[kRequiredParams].mController.get();
            const int n = c != nullptr ? c->GetNbDiscreteValues() : 0;
            const float v = c != nullptr ? c->GetValue() : 0.0f;
            // With 5 discrete values, 0.5 gives 2.5 and so band 2, and the min keeps a value of 1
            // at band 4 instead of 5. Without discrete values, rounding v * 4 is the inverse of
            // what SelectBand writes.
            SelectBand(n > 0 ? std::min(static_cast<int>(static_cast<float>(n) * std::max(v, 0.0f)), n - 1)
                             : juce::roundToInt(v * 4.0f));
            return;
        }
        for (int band = 0; band < kBands; ++band)
            UpdateBandFromParameters(band);
        UpdateResponseCurve();
        repaint();
    });
}

void ParamEQ::UpdateAfterChildrenLoading()
{
    mReferenceHeight = getHeight();
}

void ParamEQ::resizedChildren()
{
    SmartComponent::resizedChildren();
    // Only the size changes here; the update below then sets the positions, which depend on the
    // new plot size.
    for (auto& point : mPoints)
        point->setBounds(point->getX(), point->getY(), GetPointSize(), GetPointSize());
    UpdateViewFromModel(kNoParam);
}

// Divides the axis into equal logarithmic steps. With 3 divisions the inner lines fall at about
// 142 Hz and 1.69 kHz; with 1 there are only the two end labels.
void ParamEQ::DrawFrequencyGrid(juce::Graphics& g, float s)
{
    const juce::Font font = GetFont();
    const float h = font.getHeight();
    g.setFont(font);
    g.setColour(mGridColour);
    for (int i = 0; i <= mFreqLines; ++i)
    {
        const float f = 12.0f * std::pow(10.0f, static_cast<float>(i * kLogSpan / mFreqLines));
        const float x = static_cast<float>(FreqToX(f));
        if (i > 0 && i < mFreqLines)
        {
            const float dashes[] = {5.0f * s, 2.0f * s};
            g.drawDashedLine(juce::Line<float>(x, static_cast<float>(mTopMargin), x,
                                               static_cast<float>(getHeight() - mBottomMargin)),
                             dashes, 2, s);
            const juce::String label = FormatFrequency(f);
            const float w = font.getStringWidthFloat(label);
            g.drawText(label, static_cast<int>(x - 3.0f - w / 2.0f), static_cast<int>(static_cast<float>(getHeight()) - h),
                       static_cast<int>(w), static_cast<int>(h), juce::Justification::centred, false);
        }
        else if (i == 0)
        {
            const juce::String label = FormatFrequency(f) + "Hz";
            const float w = font.getStringWidthFloat(label);
            g.drawText(label, static_cast<int>(x - w / 2.0f), static_cast<int>(static_cast<float>(getHeight()) - h),
                       static_cast<int>(w), static_cast<int>(h), juce::Justification::centred, false);
        }
        else
        {
            // The last step works out at 19992 Hz, which FormatFrequency would cut to 19.9K, so
            // the label is made from 20000. It is shifted left to sit within the edge.
            const juce::String label = FormatFrequency(20000.0);
            const float w = font.getStringWidthFloat(label);
            g.drawText(label, static_cast<int>(x - w / 2.0f - 12.0f), static_cast<int>(static_cast<float>(getHeight()) - h),
                       static_cast<int>(w) + mRightMargin, static_cast<int>(h), juce::Justification::centred, false);
        }
    }
}

// Draws 2 * mDbLines - 1 lines and leaves out the top and bottom edges: with 2 the step is 15,
// giving -15, 0 and +15 dB, the 0 dB line solid.
void ParamEQ::DrawDbGrid(juce::Graphics& g, float s)
{
    g.setColour(mGridColour);
    const int step = mDbRange / mDbLines;
    const float right = static_cast<float>(static_cast<int>(static_cast<float>(FreqToX(20000.0f)) - 0.5f));
    for (int i = -mDbLines + 1; i <= mDbLines - 1; ++i)
    {
        // The 60 is twice mDbRange and has to change with it, or the lines would no longer match
        // LevelToY.
        const float y = std::floor(static_cast<float>(getHeight() - mBottomMargin) -
                                   static_cast<float>(step * i + mDbRange) * static_cast<float>(PlotHeight()) / 60.0f);
        const juce::Line<float> line(static_cast<float>(mLeftMargin), y, right, y);
        if (i == 0)
            g.drawLine(line);
        else
        {
            const float dashes[] = {5.0f * s, 2.0f * s};
            g.drawDashedLine(line, dashes, 2, s);
        }
    }
}

void ParamEQ::Paint(juce::Graphics& g)
{
    SmartComponent::Paint(g);
    // Line widths and dashes grow with the height relative to the one noted after loading: 150
    // against 100 gives 1.5 and a curve 4.5 wide. Before that height is known the factor is 1.
    const float s = mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) : 1.0f;
    if (mDrawGrid)
    {
        DrawFrequencyGrid(g, s);
        DrawDbGrid(g, s);
    }
    auto* look = dynamic_cast<ALookAndFeel*>(&getLookAndFeel());
    // The glow needs ALookAndFeel; under another look and feel the curve is stroked plainly.
    if (mDrawGlow && look != nullptr)
        look->DrawGlowingPath(g, mCurvePath, 3.0f * s, 30.0f * s, mColour);
    else
    {
        g.setColour(mColour);
        g.strokePath(mCurvePath, juce::PathStrokeType(3.0f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    if (!mFillPath.isEmpty() && !g.getClipBounds().isEmpty())
    {
        // A fifth of the curve's own alpha, so a translucent colour gets a fainter fill: 255
        // becomes 51.
        g.setColour(mColour.withAlpha(static_cast<juce::uint8>(std::min(255, juce::roundToInt(mColour.getAlpha() * 0.2f)))));
        g.fillPath(mFillPath);
    }
}

} // namespace Velmora::JuceVelmoraLib
