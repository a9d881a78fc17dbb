/*
 * Reading the attributes builds one mapping from the lowest to the highest sensitivity along a
 * named curve. Each sensitivity request then turns the parameter's current value into a position
 * on that curve and evaluates it, so the result changes as the value moves. No result is kept
 * between calls.
 */
#pragma once

// Slider feature: the drag sensitivity follows a curve of the value (or, bipolar, of its
// distance from the reset value on either side), one sixteenth of it with Ctrl or the right
// button.

#include "basictools/cexception.h"
#include "basictools/math/mapping/mappingtools.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/sliders/islider.h"
#include "jucevelmoralib/src/widgets/sliders/sliderfeature.h"

#include <cmath>
#include <limits>

namespace Velmora::JuceVelmoraLib {

template <class Composer>
class WithMappedSensitivity : public SliderFeature<WithMappedSensitivity<Composer>, Composer>
{
public:
    void ReadFeatureAttributes(const XmlNode* node, const std::string& name, DirovirarizOV::UIBuilderContext& context,
                               const DirovirarizOV::ParametersAttributes&)
    {
        using namespace DirovirarizOV;
        constexpr float kBound = std::numeric_limits<float>::max();
        const XmlNode* style = GetPredefinedStyleNode(node, context);
        const float low = GetBoundedFloatAttribute("min-sensitivity", node, context, kBound, 0.004f);
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // numbers.
        if (!(low > 0.0f))
            VTHROW("(" + name + ") WithMappedSensitivity: Invalid min sensitivity");
        const float high = GetBoundedFloatAttribute("max-sensitivity", node, context, kBound, 0.004f);
        if (!(high > 0.0f))
            VTHROW("(" + name + ") WithMappedSensitivity: Invalid max sensitivity");
        const std::string curve =
            GetAttributeStringOrDefault("sensitivity-mapping", node, style, GetDefaultMappingName(), context.mStringConstants);
        mSensitivityMapping = MappingTools::Mapping(low, high, curve);
        mSensitivityMapping.SetPrecision(-1, -1);
        if (const XmlAttribute* a = GetNodeAttribute("bipolar-sensitivity", node, style))
            mBipolar = XmlTools::ReadBoolAttributeWithConstants(a, std::string(node->name(), node->name_size()),
                                                                context.mNumberConstants);
    }

    float GetFeatureSensitivity(const juce::MouseEvent& event, std::uint32_t paramId)
    {
        Composer& slider = this->Slider();
        float x = slider.GetNormalizedValue(paramId);
        IParameterController* controller = slider.GetParamController(paramId);
        // A parameter that cannot be reset has no centre to measure from and uses the plain value
        // even in bipolar mode.
        if (mBipolar && controller->IsResetable())
        {
            // The reset value in the slider's own direction, like the value.
            const float d = controller->GetDefaultValue();
            const float c = slider.mReverse ? 1.0f - d : d;
            // Each side is stretched to run from 0 at the reset value to 1 at its end: with c =
            // 0.25, both 0.7 and 0.1 give 0.6.
            x = x >= c ? (x - c) / (1.0f - c) : (c - x) / c;
        }
        // With the reset value at 1 and the value there too, the step above is 0 / 0; the NaN is
        // read as distance 0.
        float s = mSensitivityMapping.NormalizedToValue(std::isnan(x) ? 0.0f : x);
        const auto raw = event.mods.getRawFlags();
        // Applied after the curve, so it scales the result and not the position: 0.004 becomes
        // 0.00025.
        if ((raw & (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier)) != 0)
            s *= 0.0625f;
        // A NaN from the mapping is replaced, so the caller does not receive one.
        return std::isnan(s) ? 1000.0f : s;
    }

    MappingTools::Mapping mSensitivityMapping;
    bool mBipolar = false;
};

} // namespace Velmora::JuceVelmoraLib
