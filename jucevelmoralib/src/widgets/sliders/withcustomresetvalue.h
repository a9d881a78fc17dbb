#pragma once

// Slider feature: a double click sets the slider to its own reset position instead of the
// parameter's reset value, while the slot "UseCustomReset" leaves it enabled.

#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/sliders/islider.h"
#include "jucevelmoralib/src/widgets/sliders/sliderfeature.h"

#include <algorithm>
#include <limits>

namespace Velmora::JuceVelmoraLib {

template <class Composer>
class WithCustomResetValue : public SliderFeature<WithCustomResetValue<Composer>, Composer>
{
public:
    void ReadFeatureAttributes(const XmlNode* node, const std::string&, DirovirarizOV::UIBuilderContext& context,
                               const DirovirarizOV::ParametersAttributes&)
    {
        using namespace DirovirarizOV;
        const float value = GetBoundedFloatAttribute("custom-reset-value", node, context,
                                                     std::numeric_limits<float>::max(), mCustomResetValue);
        // A slider position: the ends of the travel at most.
        mCustomResetValue = std::clamp(value, 0.0f, 1.0f);
        this->Slider().RegisterSlotInt("UseCustomReset", [this](int n) { mCustomResetEnabled = n > 0; });
    }

    bool InterceptMouseEvent(std::int32_t kind, const juce::MouseEvent& event, std::uint32_t& paramId)
    {
        Composer& slider = this->Slider();
        if (kind != kSliderDoubleClick || !mCustomResetEnabled || !slider.isEnabled())
            return false;
        if (!slider.GetParamController(paramId)->IsResetable() || IsCtrl(event.mods))
            return false;
        slider.ClearFineTuneRemainder();
        slider.SetNormalizedValueFromGui(mCustomResetValue, paramId, true, false);
        return true;
    }

    bool mCustomResetEnabled = true;
    float mCustomResetValue = 0.5f;

private:
    static bool IsCtrl(const juce::ModifierKeys& mods)
    {
        return (mods.getRawFlags() & juce::ModifierKeys::ctrlModifier) != 0;
    }
};

} // namespace Velmora::JuceVelmoraLib
