#pragma once

// A parameter's value mapping: a shared curve combined with a plain range and
// a display precision, plus the factory of curves named by their text.

#include "basictools/math/mapping/potardmapping.h"

#include <string>

namespace Velmora::MappingTools {

// Shared curve for a text such as "linear", "X(2)" or
// "BipolarVariableCenterInvPow(3,0.2)". Raises CException for texts it cannot
// read. The returned curve lives until the library unloads; never delete it.
const IPotardMapping* CreatePotardMapping(const std::string& text);

// The shared linear curve.
const IPotardMapping* GetLinearPotardMapping();

// "linear": the curve used when a description names none.
const std::string& GetDefaultCurveName();

class Mapping
{
public:
    // 0..1, linear, automatic precisions.
    Mapping();
    Mapping(float min, float max, const std::string& curveText);
    virtual ~Mapping() = default;

    Mapping(const Mapping&) = default;
    Mapping& operator=(const Mapping&) = default;

    // A fine-tune precision of -1 follows the precision.
    void SetPrecision(int precision, int fineTunePrecision);

    virtual float ValueToNormalized(float value) const;
    virtual float NormalizedToValue(float normalized) const;

    std::string FormatValue(float value, bool fineTune) const;

    float GetMin() const { return mMin; }
    float GetMax() const { return mMax; }
    int GetPrecision() const { return mPrecision; }
    int GetFineTunePrecision() const { return mFineTunePrecision; }
    const IPotardMapping* GetCurve() const { return mCurve; }

protected:
    float mMin = 0.0f;
    float mMax = 1.0f;
    int mPrecision = -1;          // -1 = automatic
    int mFineTunePrecision = -1;  // -1 = automatic
    const IPotardMapping* mCurve; // shared, not owned
};

} // namespace Velmora::MappingTools
