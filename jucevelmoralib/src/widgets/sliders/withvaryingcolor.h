/*
 * Turns the painted parameter's distance from mAlphaOrigin into an alpha and writes it into the
 * slider's background colour. ReadFeatureAttributes must run first, since it validates the three
 * settings and derives mSpan, the divisor used by UpdateViewFromModel.
 */
#pragma once

// Slider feature: the background colour's alpha follows the painted parameter's distance from
// an origin value, between a minimum and a maximum alpha.

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/sliders/sliderfeature.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velmora::JuceVelmoraLib {

template <class Composer>
class WithVaryingColor : public SliderFeature<WithVaryingColor<Composer>, Composer>
{
public:
    void ReadFeatureAttributes(const XmlNode* node, const std::string& name, DirovirarizOV::UIBuilderContext& context,
                               const DirovirarizOV::ParametersAttributes&)
    {
        using namespace DirovirarizOV;
        constexpr float kBound = std::numeric_limits<float>::max();
        mMinAlpha = GetBoundedFloatAttribute("min-alpha", node, context, kBound, mMinAlpha);
        // The negated form also rejects NaN, which fails both comparisons.
        if (!(mMinAlpha >= 0.0f && mMinAlpha <= 1.0f))
            VTHROW("(" + name + ") WithVaryingColor: Invalid min alpha");
        mMaxAlpha = GetBoundedFloatAttribute("max-alpha", node, context, kBound, mMaxAlpha);
        if (!(mMaxAlpha >= 0.0f && mMaxAlpha <= 1.0f) || mMaxAlpha < mMinAlpha)
            VTHROW("(" + name + ") WithVaryingColor: Invalid max alpha");
        mAlphaOrigin = GetBoundedFloatAttribute("alpha-origin", node, context, kBound, mAlphaOrigin);
        if (!(mAlphaOrigin >= 0.0f && mAlphaOrigin <= 1.0f))
            VTHROW("(" + name + ") WithVaryingColor: Invalid alpha origin");
        // The two differences add up to max minus min, so the larger is never negative. It is 0
        // only if all three settings are equal.
        mSpan = std::max(mAlphaOrigin - mMinAlpha, mMaxAlpha - mAlphaOrigin);
    }

    void UpdateViewFromModel(std::uint32_t paramId)
    {
        Composer& slider = this->Slider();
        if (paramId != slider.GetPaintedParamId())
            return;
        const float p = slider.GetNormalizedValue(paramId);
        // A zero span would divide by zero, so it counts as full distance. With the defaults, a
        // value of 0.75 gives 0.25 / 0.5 = 0.5, then an alpha of 0.5 * 0.5 + 0.5 = 0.75, stored as
        // 191.
        const float distance = mSpan > 0.0f ? std::fabs(p - mAlphaOrigin) / mSpan : 1.0f;
        const float a = std::clamp(distance, 0.0f, 1.0f) * (mMaxAlpha - mMinAlpha) + mMinAlpha;
        const int alpha = a <= 0.0f ? 0 : a >= 1.0f ? 255 : static_cast<int>(a * 255.996f);
        slider.SetBackgroundColour(slider.GetBackgroundColour().withAlpha(static_cast<juce::uint8>(alpha)));
        slider.repaint();
    }

    float mMinAlpha = 0.5f;
    float mMaxAlpha = 1.0f;
    float mAlphaOrigin = 0.5f;
    float mSpan = 0.5f;
};

} // namespace Velmora::JuceVelmoraLib
