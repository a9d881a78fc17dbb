/*
 * Drives a parameter with a periodic waveform from a timer. Create reads and checks the XML
 * attributes and builds the generator, whose constructor starts the timer; each tick then computes
 * one value and writes it to the first parameter. An optional second parameter sets the length of
 * the period and is read again on each tick. mTick is the position within the period, counted in
 * increments of the timer.
 */
#include "jucevelmoralib/src/dirovirarizov/functiongenerator.h"

#include "basictools/cexception.h"
#include "basictools/numbertools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

namespace {
constexpr const char* kSource = "jucevelmoralib/src/dirovirarizov/functiongenerator";
constexpr double kTwoPi = 6.283185307179586;

std::string Value(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}
} // namespace

FunctionGeneratorAttributes FunctionGenerator::GetAttributes(const XmlNode* node)
{
    FunctionGeneratorAttributes a;
    // Reads an attribute that has to be present, reporting its name through RequireAttribute
    // otherwise.
    auto required = [&](const char* name) {
        const XmlAttribute* attribute = node->first_attribute(name);
        XmlTools::RequireAttribute(attribute, kSource, __LINE__, name);
        return Value(attribute);
    };
    // atoi turns text that is no number into 0, which the check below rejects. That check also
    // ensures at least two ticks per period: with a function time of 1000, an increment of 499
    // passes and 500 throws.
    a.mIncrementTime = std::atoi(required("increment-time").c_str());
    a.mFunctionTime = std::atoi(required("function-time").c_str());
    // A period of 0 or less would never tick forward.
    if (a.mIncrementTime <= 0 || a.mIncrementTime >= a.mFunctionTime / 2)
        throw CException("Invalid increment time for this action", kSource, __LINE__);
    const std::string type = required("function-type");
    // The position found here is cast to FunctionType, so this order must stay that of the enum's
    // values.
    static const char* const kTypes[] = {"square", "linear", "exponential", "sine",
                                         "cosine", "pure-sine", "pure-cosine", "random"};
    const auto found = std::find(std::begin(kTypes), std::end(kTypes), type);
    if (found == std::end(kTypes))
        throw CException("Invalid function type : " + type, kSource, __LINE__);
    a.mFunctionType = static_cast<FunctionType>(found - std::begin(kTypes));
    if (const XmlAttribute* reverse = node->first_attribute("reverse"))
        a.mReverse = XmlTools::ReadBoolAttribute(reverse, "function-generator");
    if (const XmlAttribute* maxTime = node->first_attribute("max-time"))
        a.mMaxTime = std::atoi(Value(maxTime).c_str());
    const XmlAttribute* minValue = node->first_attribute("min-val");
    const XmlAttribute* maxValue = node->first_attribute("max-val");
    // Giving either bound makes both required.
    if (minValue != nullptr || maxValue != nullptr)
    {
        // Both bounds are clamped before they are compared: 0.2 and 1.5 become 0.2 and 1, while 2
        // and 3 both become 1 and pass as a range of zero width.
        a.mMinValue = std::clamp(Velmora::StrToF(required("min-val").c_str(), nullptr), 0.0f, 1.0f);
        a.mMaxValue = std::clamp(Velmora::StrToF(required("max-val").c_str(), nullptr), 0.0f, 1.0f);
        if (a.mMinValue > a.mMaxValue)
            throw CException("Invalid range : min is higher than max", kSource, __LINE__);
    }
    return a;
}

// The generator is created with new and returned as a raw pointer, so the caller takes ownership.
FunctionGenerator* FunctionGenerator::Create(const XmlNode* node, const std::string& name,
                                             IParameterControllerGenerator* generator,
                                             const std::vector<std::uint32_t>& paramIds)
{
    if (paramIds.size() > 2)
        throw CException("Too many parameters attached to this function, only 2 parameters can be used", kSource, __LINE__);
    return new FunctionGenerator(name, GetAttributes(node), generator, paramIds);
}

FunctionGenerator::FunctionGenerator(const std::string& name, const FunctionGeneratorAttributes& attributes,
                                     IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds)
    : IViewControlled(generator, paramIds, nullptr)
    , ISmartComponentListener(name)
    , mAttributes(attributes)
    , mFunctionTime(attributes.mFunctionTime)
    , mActiveType(attributes.mFunctionType)
    , mParams(paramIds)
    , mTimer(MakeAnimTimer())
{
    // Keeps the divisions by the increment valid for attributes that did not come through
    // GetAttributes.
    if (mAttributes.mIncrementTime <= 0)
        mAttributes.mIncrementTime = 1;
    mTicksPerPeriod = mFunctionTime / mAttributes.mIncrementTime;
    if (mParams.size() > 1)
        UpdatePeriod();
    mValue = mAttributes.mReverse ? mAttributes.mMaxValue : mAttributes.mMinValue;
    // The timer starts last, once the callback and the state that Tick uses are set.
    mTimer->SetCallback([this] { Tick(); });
    mTimer->Start(mAttributes.mIncrementTime);
}

FunctionGenerator::~FunctionGenerator()
{
    ReleaseSlotTracking();
    // The callback holds this, so the timer must be stopped before the members go.
    mTimer->Stop();
}

// Maps the second parameter from 0 to 1 onto a period from mMaxTime down to one increment. With a
// maximum of 1000 and an increment of 20, a value of 0 gives 1000 (50 ticks), 0.5 gives 510 (25
// ticks) and 1 gives 20 (1 tick).
void FunctionGenerator::UpdatePeriod()
{
    const float v = GetParamController(mParams[1])->GetValue();
    const int increment = mAttributes.mIncrementTime;
    mFunctionTime = static_cast<int>(static_cast<float>(mAttributes.mMaxTime - increment) * (1.0f - v) + static_cast<float>(increment));
    mTicksPerPeriod = mFunctionTime / increment;
    // A period of one tick or less has no room for a curve, so the output switches between the two
    // bounds instead. The configured type returns as soon as the period is longer.
    mActiveType = mTicksPerPeriod > 1 ? mAttributes.mFunctionType : FunctionType::Square;
}

void FunctionGenerator::Tick()
{
    // Done before the comparison with mTick, so a period that shrinks below the current position
    // wraps on this very tick.
    if (mParams.size() > 1)
        UpdatePeriod();
    const float lo = mAttributes.mMinValue;
    const float hi = mAttributes.mMaxValue;
    const bool reverse = mAttributes.mReverse;
    // The comparison is strict, so t = mTicksPerPeriod is still output. With 4 ticks, a linear
    // rise from 0 to 1 gives 0, 0.25, 0.5, 0.75, 1; the wrap then writes 0, and the next tick goes
    // on at 0.25.
    if (mTicksPerPeriod < mTick)
    {
        mTick = 0;
        switch (mActiveType)
        {
        case FunctionType::Square: mValue = mValue != lo ? lo : hi; break;
        // A wrap stands for t = 0, where the sine is at the middle of the range and the cosine at
        // its top.
        case FunctionType::Sine: mValue = (hi - lo) / 2.0f + lo; break;
        case FunctionType::Cosine: mValue = hi; break;
        default: mValue = reverse ? hi : lo; break;
        }
    }
    else
    {
        const double t = mTick;
        // The tick count is 0 when the period is shorter than one increment; the minimum of 1
        // avoids dividing by it.
        const double n = std::max(mTicksPerPeriod, 1);
        switch (mActiveType)
        {
        case FunctionType::Square: mValue = mValue != lo ? lo : hi; break;
        case FunctionType::Linear:
        {
            const float f = static_cast<float>(t / n) * (hi - lo);
            mValue = reverse ? hi - f : lo + f;
            break;
        }
        case FunctionType::Exponential:
        {
            // Falls from 1 at t = 0 to exp(-5), about 0.007, at the end of the period, so the
            // rising form stops just short of hi.
            const float h = static_cast<float>(std::exp(-5.0 * t / n));
            mValue = std::clamp(reverse ? h * (hi - lo) + lo : (1.0f - h) * (hi - lo) + lo, lo, hi);
            break;
        }
        // Scaled to fill the range: a quarter into the period the sine is 1 and the result is hi,
        // at three quarters it is lo.
        case FunctionType::Sine: mValue = ((hi - lo) * static_cast<float>(std::sin(kTwoPi * t / n)) + (hi + lo)) / 2.0f; break;
        case FunctionType::Cosine: mValue = ((hi - lo) * static_cast<float>(std::cos(kTwoPi * t / n)) + (hi + lo)) / 2.0f; break;
        // The pure forms leave out the shift by the bounds and swing around zero with amplitude hi
        // - lo.
        case FunctionType::PureSine: mValue = (hi - lo) * static_cast<float>(std::sin(kTwoPi * t / n)); break;
        case FunctionType::PureCosine: mValue = (hi - lo) * static_cast<float>(std::cos(kTwoPi * t / n)); break;
        case FunctionType::Random:
            // The cast to unsigned makes negative integers the upper half of the range, so the
            // fraction is not negative: 0 gives lo, and the lowest int gives 0.5, the middle.
            mValue = lo + (hi - lo) * static_cast<float>(static_cast<double>(static_cast<juce::uint32>(
                                                            juce::Random::getSystemRandom().nextInt())) /
                                                        4294967296.0);
            break;
        }
    }
    ++mTick;
    SetValueOfParam(mParams[0], mValue, true);
}

} // namespace Velmora::JuceVelmoraLib
