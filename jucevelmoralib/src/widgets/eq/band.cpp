/*
 * Turns a band's parameter values into display units and into a magnitude for each display column.
 * A Scale converts between normalized and shown values, through a BandCurve if one is set and
 * otherwise through the parameter's mapping. Changes arrive either from the model through
 * UpdateViewFromModel or from the display through SetFreqGain and SetQNormalized; both routes
 * store the new value and then call ComputeResponse, which refills the magnitudes and tells the
 * listener. The constructor computes no response, so magnitudes stay empty until column
 * frequencies are set and ComputeResponse runs.
 */
#include "jucevelmoralib/src/widgets/eq/band.h"

#include "basictools/cexception.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::Band::Band";
constexpr const char* kCurveLocation = "Velmora::JuceVelmoraLib::BandCurve::BandCurve";

// Called in the base-class initializer, so a list of five ids throws before IViewControlled is
// constructed with it; four or fewer pass unchanged.
std::vector<std::uint32_t> CheckedIds(const std::vector<std::uint32_t>& ids)
{
    if (ids.size() > static_cast<std::size_t>(Band::kMaxParams))
        throw CException("[MultiBandEQ] Too many parameters for a band.", kLocation, __LINE__);
    return ids;
}

// NaN and infinities become the minimum too, so the result can be used as a divisor.
float Positive(float value)
{
    return std::isfinite(value) ? std::max(value, Band::kMinPositive) : Band::kMinPositive;
}

} // namespace

// ---- value tables -----------------------------------------------------------------------------

BandCurve::BandCurve(std::vector<float> points, bool factors)
    : mPoints(std::move(points))
    , mFactors(factors)
{
    // Text holding nothing but separators ends here as well, since Parse makes zero points of it.
    // The conversions rely on this minimum because they scale and divide by the point count minus
    // one.
    if (mPoints.size() < 2)
        throw CException("[MultiBandEQ] A value table needs two points at least.", kCurveLocation, __LINE__);
    for (std::size_t i = 0; i < mPoints.size(); ++i)
    {
        // Factors must be above zero because Shown takes their logarithm.
        if (!std::isfinite(mPoints[i]) || (mFactors && mPoints[i] <= 0.0f))
            throw CException("[MultiBandEQ] Bad point in a value table.", kCurveLocation, __LINE__);
        // Equal neighbours are allowed, so a table may have flat stretches; a falling one would
        // break the segment search in ValueToNormalized.
        if (i > 0 && mPoints[i] < mPoints[i - 1])
            throw CException("[MultiBandEQ] A value table must not fall.", kCurveLocation, __LINE__);
    }
}

BandCurve BandCurve::Parse(const std::string& text, bool factors)
{
    std::vector<float> points;
    const char* cursor = text.c_str();
    while (*cursor != '\0')
    {
        if (*cursor == ' ' || *cursor == ',' || *cursor == '\t' || *cursor == '\n' || *cursor == '\r')
        {
            ++cursor;
            continue;
        }
        char* end = nullptr;
        const float value = Velmora::StrToF(cursor, &end);
        // No progress means the text at the cursor is not a number; without this check the loop
        // would never end.
        if (end == cursor)
            throw CException("[MultiBandEQ] Bad point in a value table : " + text + ".", kCurveLocation, __LINE__);
        points.push_back(value);
        cursor = end;
    }
    return BandCurve(std::move(points), factors);
}

// Applied after interpolation, so a factor table is linear in factors and not in dB: halfway
// between factors 1 and 4 is 2.5, shown as about 7.96 dB.
float BandCurve::Shown(float point) const
{
    return mFactors ? 20.0f * std::log10(point) : point;
}

float BandCurve::NormalizedToValue(float normalized) const
{
    if (mPoints.empty())
        return 0.0f;
    // Returning here for 1 and above keeps the i + 1 subscript below inside the table.
    if (normalized >= 1.0f)
        return Shown(mPoints.back());
    // Written as a negated comparison so that NaN also gives the first point.
    if (!(normalized >= 0.0f))
        return Shown(mPoints.front());
    // The whole part of x picks the segment and the rest is the position in it. With points 20,
    // 100, 1000 and normalized 0.75, x is 1.5, so i is 1, f is 0.5 and the result is 550.
    const float x = normalized * static_cast<float>(mPoints.size() - 1);
    const auto i = static_cast<std::size_t>(x);
    const float f = x - static_cast<float>(i);
    return Shown((1.0f - f) * mPoints[i] + f * mPoints[i + 1]);
}

float BandCurve::ValueToNormalized(float value) const
{
    if (mPoints.empty())
        return 0.0f;
    // Undoes Shown first, so the search below compares in the units in which the points are
    // stored.
    const float point = mFactors ? std::pow(10.0f, value / 20.0f) : value;
    if (!(point > mPoints.front()))
        return 0.0f;
    const std::size_t last = mPoints.size() - 1;
    for (std::size_t i = 0; i < last; ++i)
    {
        // Stops at the first segment whose end reaches the point, which is what yields the lowest
        // position on a flat stretch: in 1, 2, 2, 4 the value 2 stops in segment 0 with f = 1 and
        // gives 1/3.
        if (point > mPoints[i + 1])
            continue;
        const float span = mPoints[i + 1] - mPoints[i];
        const float f = span > 0.0f ? (point - mPoints[i]) / span : 0.0f;
        return (static_cast<float>(i) + f) / static_cast<float>(last);
    }
    return 1.0f;
}

float BandCurve::GetMin() const
{
    return mPoints.empty() ? 0.0f : Shown(mPoints.front());
}

float BandCurve::GetMax() const
{
    return mPoints.empty() ? 0.0f : Shown(mPoints.back());
}

float Band::Scale::ToValue(float normalized) const
{
    return curve.IsSet() ? curve.NormalizedToValue(normalized) : mapping.NormalizedToValue(normalized);
}

float Band::Scale::ToNormalized(float value) const
{
    return curve.IsSet() ? curve.ValueToNormalized(value) : mapping.ValueToNormalized(value);
}

// ---- band -------------------------------------------------------------------------------------

Band::Band(int type, Listener* owner, int index, IParameterControllerGenerator* generator,
           const std::vector<std::uint32_t>& paramIds, const std::vector<std::string>& titles,
           SmartComponent* component, const BandCurves& curves)
    : IViewControlled(generator, CheckedIds(paramIds), component)
    , mOwner(owner)
    , mType(type)
    , mIndex(index)
{
    // The display is no parameter view itself: its signals and slots stay its own.
    if (component != nullptr && component->GetSignalSlotListener() == this)
        component->SetSignalSlotListener(nullptr);
    // Ids and titles are paired by position, and entries without a partner are ignored. If a title
    // occurs twice, the later id wins.
    for (std::size_t i = 0; i < paramIds.size() && i < titles.size(); ++i)
    {
        if (titles[i] == "Freq")
            mFreqId = paramIds[i];
        else if (titles[i] == "Gain")
            mGainId = paramIds[i];
        else if (titles[i] == "Q")
            mQId = paramIds[i];
        else if (titles[i] == "Active")
            mActiveId = paramIds[i];
    }
    if (mFreqId == kNoParam)
        throw CException("[MultiBandEQ] Unable to find mandatory parameter(s) : Freq.", kLocation, __LINE__);
    if (mGainId == kNoParam)
        throw CException("[MultiBandEQ] Unable to find mandatory parameter(s) : Gain.", kLocation, __LINE__);
    mFreqScale.mapping = GetParamController(mFreqId)->GetMapping();
    mGainScale.mapping = GetParamController(mGainId)->GetMapping();
    if (mQId != kNoParam)
        mQScale.mapping = GetParamController(mQId)->GetMapping();
    // The tables must be in place before the first ToValue below, or the starting values would be
    // read through the mappings instead.
    mFreqScale.curve = curves.frequency;
    mGainScale.curve = curves.gain;
    mQScale.curve = curves.q;
    // The values the parameters hold already (a preset loaded before the screen was built).
    mFrequency = Positive(mFreqScale.ToValue(GetParamController(mFreqId)->GetValue()));
    mGain = mGainScale.ToValue(GetParamController(mGainId)->GetValue());
    if (mQId != kNoParam)
        mQ = Positive(mQScale.ToValue(GetParamController(mQId)->GetValue()));
    if (mActiveId != kNoParam)
        mActive = GetParamController(mActiveId)->GetValue() > 0.5f;
}

// Evaluates the squared magnitude of the analog prototype directly, without complex numbers. A low
// shelf reaches full gain towards 0 Hz and a high shelf towards infinity, both passing half the dB
// gain at f0; a peak has its full gain at f0. An unknown type is flat at 1.
float Band::Magnitude(int type, float frequency, float f0, float gainDb, float q)
{
    // The factor is ln(10) / 40, so a is 10^(gainDb / 40) and a * a is the full linear gain. For 6
    // dB, a is about 1.413 and a * a about 1.995.
    const float a = std::exp(gainDb * 0.057564627f);
    const float ratio = frequency / Positive(f0);
    const float x = ratio * ratio;
    const float q2 = Positive(q) * Positive(q);
    switch (type)
    {
    case kLowShelf:
    {
        const float num = (a - x) * (a - x) + a * x / q2;
        const float den = (1.0f - a * x) * (1.0f - a * x) + a * x / q2;
        return a * std::sqrt(num / den);
    }
    case kHighShelf:
    {
        const float num = (1.0f - a * x) * (1.0f - a * x) + a * x / q2;
        const float den = (a - x) * (a - x) + a * x / q2;
        return a * std::sqrt(num / den);
    }
    case kPeak:
    {
        const float num = a * a * x / q2 + (1.0f - x) * (1.0f - x);
        const float den = x / (a * a * q2) + (1.0f - x) * (1.0f - x);
        return std::sqrt(num / den);
    }
    default: return 1.0f;
    }
}

// Works on local copies of frequency and Q, so the Zolzer adjustment never leaks into the values
// shown or written to parameters. At 20 dB, quarter is about 1.778: a low shelf's corner rises by
// that factor, a high shelf's falls by it, and a peak's Q is divided by about 3.162. Pass notify
// as false when the caller rebuilds the summed curve itself.
void Band::ComputeResponse(bool notify)
{
    float f0 = mFrequency;
    float q = mQ;
    if (mZolzer)
    {
        // 10^(|g| / 80): the shelves' corner against the cookbook's; its square is A.
        const float quarter = std::pow(10.0f, std::fabs(mGain) / 80.0f);
        constexpr float kShelfQ = 0.70710678f;
        if (mType == kLowShelf)
        {
            f0 *= quarter;
            q = kShelfQ;
        }
        else if (mType == kHighShelf)
        {
            f0 /= quarter;
            q = kShelfQ;
        }
        else if (mType == kPeak)
            q /= quarter * quarter;
    }
    mMagnitudes.resize(mFrequencies.size());
    for (std::size_t i = 0; i < mFrequencies.size(); ++i)
        mMagnitudes[i] = Magnitude(mType, mFrequencies[i], f0, mGain, q);
    if (notify && mOwner != nullptr)
        mOwner->BandChanged(mIndex);
}

void Band::UpdateViewFromModel(std::uint32_t paramId)
{
    const float v = GetParamController(paramId)->GetValue();
    // Stores the value before recomputing because ComputeResponse reads the members. An unchanged
    // value returns early and causes no redraw.
    auto apply = [&](float& target, float value) {
        if (value == target)
            return;
        target = value;
        ComputeResponse(true);
    };
    if (paramId == mFreqId)
        apply(mFrequency, Positive(mFreqScale.ToValue(v)));
    else if (paramId == mGainId)
        apply(mGain, mGainScale.ToValue(v));
    else if (paramId == mQId && mQId != kNoParam)
        apply(mQ, Positive(mQScale.ToValue(v)));
    else if (paramId == mActiveId && mActiveId != kNoParam)
    {
        const bool active = v > 0.5f;
        if (active == mActive)
            return;
        mActive = active;
        // The magnitudes do not depend on the active flag; the call is needed for its
        // notification, which makes the display include or drop this band.
        ComputeResponse(true);
    }
}

void Band::SetFreqGain(float frequency, float gain)
{
    // Positive comes after the clamp so that a range starting at 0 still leaves a usable
    // frequency. Both members are set before either parameter is written, so the pair is already
    // consistent during the writes.
    mFrequency = Positive(std::clamp(frequency, mFreqScale.GetMin(), mFreqScale.GetMax()));
    mGain = std::clamp(gain, mGainScale.GetMin(), mGainScale.GetMax());
    SetValueOfParam(mFreqId, mFreqScale.ToNormalized(mFrequency), true);
    SetValueOfParam(mGainId, mGainScale.ToNormalized(mGain), true);
    // Recomputes once for both values, without relying on the parameter writes to report back.
    ComputeResponse(true);
}

void Band::SetQNormalized(float normalized)
{
    if (mQId == kNoParam)
        return;
    const float qn = std::clamp(normalized, 0.0f, 1.0f);
    mQ = Positive(mQScale.ToValue(qn));
    // Writes the clamped position itself and not one derived back from mQ, which on a flat stretch
    // of a table could be a lower position.
    SetValueOfParam(mQId, qn, true);
    ComputeResponse(true);
}

std::string Band::GetTooltip()
{
    // The order must follow the Type enum, whose value is the subscript.
    static const char* const kKinds[] = {"Low shelf", "High shelf", "Peak"};
    const char* kind = mType >= 0 && mType <= kPeak ? kKinds[mType] : "Band";
    char text[128] = {};
    if (HasQ())
        Velmora::SnprintfC(text, sizeof(text), "%s: %.2f Hz, %.1f dB, Q %.2f", kind, static_cast<double>(mFrequency),
                           static_cast<double>(mGain), static_cast<double>(mQ));
    else
        Velmora::SnprintfC(text, sizeof(text), "%s: %.2f Hz, %.1f dB", kind, static_cast<double>(mFrequency),
                           static_cast<double>(mGain));
    return text;
}

} // namespace Velmora::JuceVelmoraLib
