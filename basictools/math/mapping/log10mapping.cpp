/*
 * Converts between values and positions on a logarithmic scale, using logarithms of the range
 * computed once in the constructor.
 */
#include "basictools/math/mapping/log10mapping.h"

#include <algorithm>
#include <cmath>

namespace Velmora::MappingTools {

Log10Mapping::Log10Mapping(float min, float max)
    : Mapping(min, max, GetDefaultCurveName())
    , mLogMin(std::log10(min))
    , mLogSpan(std::log10(max) - std::log10(min))
{
}

float Log10Mapping::ValueToNormalized(float value) const
{
    // Equal ends give a span of 0, which cannot be divided by.
    if (mLogSpan == 0.0f || !std::isfinite(mLogSpan))
        return 0.0f;
    const float clamped = std::clamp(value, mMin, mMax);
    // With 20..20000, 200 gives (2.301 - 1.301) / 3 = 0.333.
    return std::clamp((std::log10(clamped) - mLogMin) / mLogSpan, 0.0f, 1.0f);
}

float Log10Mapping::NormalizedToValue(float normalized) const
{
    const float n = std::clamp(normalized, 0.0f, 1.0f);
    return std::clamp(std::pow(10.0f, n * mLogSpan + mLogMin), mMin, mMax);
}

} // namespace Velmora::MappingTools
