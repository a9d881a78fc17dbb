/*
 * Keeps a cached lower and upper bound and clamps dragged values to them. UpdateViewFromModel
 * refreshes a bound when its parameter is reported, with the margin already worked in, so the
 * margins must be read before the first update. Until then a side stays at its default of 0 or 1,
 * which is also how a side without a parameter remains open.
 */
#pragma once

// Slider feature: drags stay between the positions of the parameters titled "constrain-lower"
// and "constrain-upper" (each with its margin); the bounds follow those parameters.

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/sliders/islider.h"
#include "jucevelmoralib/src/widgets/sliders/sliderfeature.h"
#include "jucevelmoralib/src/widgets/sliders/sliderfeaturesource.h"

#include <algorithm>
#include <limits>

namespace Velmora::JuceVelmoraLib {

template <class Composer>
class WithParamConstrainer : public SliderFeature<WithParamConstrainer<Composer>, Composer>
{
public:
    void ReadFeatureAttributes(const XmlNode* node, const std::string& name, DirovirarizOV::UIBuilderContext& context,
                               const DirovirarizOV::ParametersAttributes& parameters)
    {
        using namespace DirovirarizOV;
        mUpperParamIdx = FindStringIndex(parameters.titles, "constrain-upper");
        mLowerParamIdx = FindStringIndex(parameters.titles, "constrain-lower");
        if (mUpperParamIdx == -1 && mLowerParamIdx == -1)
            throw CException("(" + name
                                 + ") WithParamConstrainer requires at least a multiple-param with title "
                                   "\"constrain-upper\" or \"constrain-lower\"",
                             kSliderFeaturesSource, 975);
        constexpr float kBound = std::numeric_limits<float>::max();
        mUpperMargin = GetBoundedFloatAttribute("constrain-upper-margin", node, context, kBound, 0.0f);
        mLowerMargin = GetBoundedFloatAttribute("constrain-lower-margin", node, context, kBound, 0.0f);
    }

    void UpdateViewFromModel(std::uint32_t paramId)
    {
        Composer& slider = this->Slider();
        // One parameter may bound both sides.
        if (paramId == IdOf(mUpperParamIdx))
            mUpperBound = slider.GetNormalizedValue(paramId) - mUpperMargin;
        // With the lower parameter at 0.3 and a margin of 0.05, drags stop at 0.35.
        if (paramId == IdOf(mLowerParamIdx))
            mLowerBound = slider.GetNormalizedValue(paramId) + mLowerMargin;
    }

    float ComputeDraggedValue(float start, float delta, std::uint32_t paramId)
    {
        // A bounding parameter is not held by its own bound; its drag gets -1 in place of a
        // clamped value.
        if (paramId == IdOf(mUpperParamIdx) || paramId == IdOf(mLowerParamIdx))
            return -1.0f;
        // The lower bound is applied last and so wins when the bounds cross: with an upper bound
        // of 0.4 and a lower of 0.6, a proposed 0.8 becomes 0.4 and then 0.6. std::clamp must not
        // replace this, as it requires ordered bounds.
        return std::max(std::min(start + delta, mUpperBound), mLowerBound);
    }

    std::int32_t mUpperParamIdx = -1;
    std::int32_t mLowerParamIdx = -1;
    float mUpperBound = 1.0f;
    float mLowerBound = 0.0f;
    float mUpperMargin = 0.0f;
    float mLowerMargin = 0.0f;

private:
    std::uint32_t IdOf(std::int32_t index)
    {
        // The test precedes the cast because -1 would become a huge unsigned index.
        return index < 0 ? IViewControlled::kNoParam
                         : this->Slider().GetParamIdFromIdx(static_cast<std::size_t>(index));
    }
};

} // namespace Velmora::JuceVelmoraLib
