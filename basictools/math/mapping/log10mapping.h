#pragma once

// A value range on a base-10 logarithmic scale (frequency axes): normalized positions are
// proportional to log10 of the value.

#include "basictools/math/mapping/mappingtools.h"

namespace Velmora::MappingTools {

class Log10Mapping : public Mapping
{
public:
    // Both ends must be above 0.
    Log10Mapping(float min, float max);

    float ValueToNormalized(float value) const override;
    float NormalizedToValue(float normalized) const override;

    float GetLogMin() const { return mLogMin; }
    float GetLogSpan() const { return mLogSpan; }

private:
    float mLogMin;
    float mLogSpan;
};

} // namespace Velmora::MappingTools
