#include "jucevelmoralib/src/widgets/eq/band.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

namespace {

constexpr const char* kLocation = "Velmora::JuceVelmoraLib::Band::Band";

std::vector<std::uint32_t> CheckedIds(const std::vector<std::uint32_t>& ids)
{
    if (ids.size() > static_cast<std::size_t>(Band::kMaxParams))
        throw CException("[MultiBandEQ] Too many parameters for a band.", kLocation, __LINE__);
    return ids;
}

float Positive(float value)
{
    return std::isfinite(value) ? std::max(value, Band::kMinPositive) : Band::kMinPositive;
}

} // namespace

Band::Band(int type, Listener* owner, int index, IParameterControllerGenerator* generator,
           const std::vector<std::uint32_t>& paramIds, const std::vector<std::string>& titles,
           SmartComponent* component)
    : IViewControlled(generator, CheckedIds(paramIds), component)
    , mOwner(owner)
    , mType(type)
    , mIndex(index)
{
    // The display is no parameter view itself: its signals and slots stay its own.
    if (component != nullptr && component->GetSignalSlotListener() == this)
        component->SetSignalSlotListener(nullptr);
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
    mFreqMapping = GetParamController(mFreqId)->GetMapping();
    mGainMapping = GetParamController(mGainId)->GetMapping();
    if (mQId != kNoParam)
        mQMapping = GetParamController(mQId)->GetMapping();
    mFrequency = Positive(mFrequency);
}

float Band::Magnitude(int type, float frequency, float f0, float gainDb, float q)
{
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

void Band::ComputeResponse(bool notify)
{
    mMagnitudes.resize(mFrequencies.size());
    for (std::size_t i = 0; i < mFrequencies.size(); ++i)
        mMagnitudes[i] = Magnitude(mType, mFrequencies[i], mFrequency, mGain, mQ);
    if (notify && mOwner != nullptr)
        mOwner->BandChanged(mIndex);
}

void Band::UpdateViewFromModel(std::uint32_t paramId)
{
    const float v = GetParamController(paramId)->GetValue();
    auto apply = [&](float& target, float value) {
        if (value == target)
            return;
        target = value;
        ComputeResponse(true);
    };
    if (paramId == mFreqId)
        apply(mFrequency, Positive(mFreqMapping.NormalizedToValue(v)));
    else if (paramId == mGainId)
        apply(mGain, mGainMapping.NormalizedToValue(v));
    else if (paramId == mQId && mQId != kNoParam)
        apply(mQ, Positive(mQMapping.NormalizedToValue(v)));
    else if (paramId == mActiveId && mActiveId != kNoParam)
    {
        const bool active = v > 0.5f;
        if (active == mActive)
            return;
        mActive = active;
        ComputeResponse(true);
    }
}

void Band::SetFreqGain(float frequency, float gain)
{
    mFrequency = Positive(std::clamp(frequency, mFreqMapping.GetMin(), mFreqMapping.GetMax()));
    mGain = std::clamp(gain, mGainMapping.GetMin(), mGainMapping.GetMax());
    SetValueOfParam(mFreqId, mFreqMapping.ValueToNormalized(mFrequency), true);
    SetValueOfParam(mGainId, mGainMapping.ValueToNormalized(mGain), true);
    ComputeResponse(true);
}

void Band::SetQNormalized(float normalized)
{
    if (mQId == kNoParam)
        return;
    const float qn = std::clamp(normalized, 0.0f, 1.0f);
    mQ = Positive(mQMapping.NormalizedToValue(qn));
    SetValueOfParam(mQId, qn, true);
    ComputeResponse(true);
}

} // namespace Velmora::JuceVelmoraLib
