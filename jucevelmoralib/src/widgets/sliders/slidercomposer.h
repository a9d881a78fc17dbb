#pragma once

// A slider view combined with an ordered list of features: the composer builds the slider from
// its element and runs every customisation point as the view's behaviour followed by the
// features' in list order (first answer wins where a hook answers).

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/sliders/islider.h"
#include "jucevelmoralib/src/widgets/sliders/sliderfeature.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class IMidiAssignmentManager;

template <class View, template <class> class... Features>
class SliderComposer : public View, public Features<SliderComposer<View, Features...>>...
{
public:
    using Composed = SliderComposer<View, Features...>;
    using UIBuilderContext = DirovirarizOV::UIBuilderContext;

    SliderComposer(const std::string& name, const ISliderAttribute& attributes,
                   IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds)
        : View(name, attributes, generator, paramIds)
    {
    }

    // The slider of the element; throws CException from any step, and then nothing is left
    // behind (no slider, no tooltip record).
    static std::unique_ptr<ISlider> Create(const XmlNode* node, const std::string& name,
                                           IMidiAssignmentManager* midiManager, UIBuilderContext& context)
    {
        DirovirarizOV::ParametersAttributes parameters = DirovirarizOV::GetParametersAttributes(node, name, context);
        if (parameters.ids.empty() || (parameters.id >= 0 && parameters.ids.front() != static_cast<std::uint32_t>(parameters.id)))
        {
            parameters.ids.insert(parameters.ids.begin(), static_cast<std::uint32_t>(parameters.id));
            parameters.titles.insert(parameters.titles.begin(), std::string());
        }
        ISliderAttribute attributes;
        ISlider::ReadSliderAttributes(node, context, attributes);
        auto slider = std::make_unique<Composed>(name, attributes, context.mParamControllerGenerator, parameters.ids);
        if (const XmlAttribute* a = node->first_attribute("show-standard-tooltip"))
            slider->mShowStandardTooltip = XmlTools::ReadBoolAttributeWithConstants(
                a, std::string(node->name(), node->name_size()), context.mNumberConstants);
        DirovirarizOV::ApplyParametersAttributes(node, name, context, parameters, slider.get(), false);
        slider->InitMidiAssignables(midiManager, slider.get());
        if (context.mParamTooltipManager != nullptr && parameters.paramTooltip)
            context.mParamTooltipManager->RecordComponent(slider.get(), static_cast<IViewControlled*>(slider.get()));
        slider->ReadViewAttributes(node, context);
        (static_cast<Features<Composed>&>(*slider).ReadFeatureAttributes(node, name, context, parameters), ...);
        // Every attached parameter, so that each feature starts from its own parameter's value.
        std::vector<std::uint32_t> attached;
        for (const ParamEntry& entry : slider->GetEntries())
            attached.push_back(entry.mParamId);
        for (std::uint32_t id : attached)
            slider->UpdateViewFromModel(id);
        return slider;
    }

    void Paint(juce::Graphics& graphics) override
    {
        if (mPaintView)
            View::Paint(graphics);
        (static_cast<Features<Composed>&>(*this).Paint(graphics), ...);
    }

    bool InterceptMouseEvent(std::int32_t kind, const juce::MouseEvent& event, std::uint32_t& paramId) override
    {
        const bool consumed =
            (false || ... || static_cast<Features<Composed>&>(*this).InterceptMouseEvent(kind, event, paramId));
        return consumed || View::InterceptMouseEvent(kind, event, paramId);
    }

    float GetFeatureSensitivity(const juce::MouseEvent& event, std::uint32_t paramId) override
    {
        (void)event;
        (void)paramId;
        float s = 1000.0f;
        ((s = s == 1000.0f ? static_cast<Features<Composed>&>(*this).GetFeatureSensitivity(event, paramId) : s), ...);
        return s;
    }

    float ComputeDraggedValue(float start, float delta, std::uint32_t paramId) override
    {
        (void)paramId;
        float r = -1.0f;
        ((r = r == -1.0f ? static_cast<Features<Composed>&>(*this).ComputeDraggedValue(start, delta, paramId) : r), ...);
        return r == -1.0f ? View::ComputeDraggedValue(start, delta, paramId) : r;
    }

    void UpdateViewFromModel(std::uint32_t paramId) override
    {
        View::UpdateViewFromModel(paramId);
        (static_cast<Features<Composed>&>(*this).UpdateViewFromModel(paramId), ...);
    }

    void UpdateViewFromValue(std::uint32_t paramId, float value) override
    {
        View::UpdateViewFromValue(paramId, value);
        (static_cast<Features<Composed>&>(*this).UpdateViewFromValue(paramId, value), ...);
    }

    std::string GetTooltip() override
    {
        std::string text;
        if (mShowStandardTooltip)
            text = IViewControlled::GetTooltip();
        [[maybe_unused]] auto append = [&text](const std::string& part) {
            if (part.empty())
                return;
            if (!text.empty())
                text += ", ";
            text += part;
        };
        (append(static_cast<Features<Composed>&>(*this).GetTooltip()), ...);
        return text;
    }

    void OnParamIdChanged(int index, std::uint32_t paramId) override { View::OnParamIdChanged(index, paramId); }

    bool mPaintView = true;
    bool mShowStandardTooltip = true;
};

} // namespace Velmora::JuceVelmoraLib
