/*
 * Snaps a dragged slider to a grid that is even in display units, not in normalized position.
 * ReadFeatureAttributes must set the number of steps first; ComputeDraggedValue then converts the
 * dragged position to a display value, rounds it to the grid and converts it back.
 */
#pragma once

// Slider feature: a drag moves the value in equal steps of the default parameter's display
// value, counted from the display minimum.

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/sliders/islider.h"
#include "jucevelmoralib/src/widgets/sliders/sliderfeature.h"
#include "jucevelmoralib/src/widgets/sliders/sliderfeaturesource.h"

#include <cmath>
#include <limits>

namespace Velmora::JuceVelmoraLib {

template <class Composer>
class WithDiscretization : public SliderFeature<WithDiscretization<Composer>, Composer>
{
public:
    void ReadFeatureAttributes(const XmlNode* node, const std::string& name, DirovirarizOV::UIBuilderContext& context,
                               const DirovirarizOV::ParametersAttributes&)
    {
        using namespace DirovirarizOV;
        const XmlNode* style = GetPredefinedStyleNode(node, context);
        if (GetNodeAttribute("steps", node, style) == nullptr)
            throw CException("Number of steps is undefined " + name, kSliderFeaturesSource, 1244);
        const double steps =
            GetAttributeNumberWithMax("steps", node, style, context.mNumberConstants, std::numeric_limits<double>::max());
        // Written as a negated range so that NaN is refused too. A fraction is cut off afterwards,
        // so 4.9 gives 4 steps.
        if (!(steps >= 1.0 && steps <= static_cast<double>(std::numeric_limits<std::int32_t>::max())))
            throw CException("(" + name + ") WithDiscretization: Invalid number of steps", kSliderFeaturesSource, 1249);
        mSteps = static_cast<std::int32_t>(steps);
    }

    float ComputeDraggedValue(float start, float delta, std::uint32_t)
    {
        const MappingTools::Mapping& m = this->Slider().GetParamController(IViewControlled::kNoParam)->GetMapping();
        const float low = m.NormalizedToValue(0.0f);
        const float high = m.NormalizedToValue(1.0f);
        const float step = (high - low) / static_cast<float>(mSteps);
        // Without a usable step, as when both ends of the mapping are equal, -1 is returned before
        // anything is divided by it.
        if (!(std::isfinite(step) && step != 0.0f))
            return -1.0f;
        const float y = m.NormalizedToValue(start + delta);
        // With a range of 0 to 10 and 4 steps, step is 2.5; 6 is 2.4 steps up, rounds to 2 and
        // becomes 5.
        const float snapped = low + std::round((y - low) / step) * step;
        return m.ValueToNormalized(snapped);
    }

    std::int32_t mSteps = 1;
};

} // namespace Velmora::JuceVelmoraLib
