#pragma once

// Slider feature: while the painted parameter rests at its default, and nobody presses the
// slider or types into it, a flat block of the hiding colour covers the slider inside its
// border.

#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/sliders/sliderfeature.h"

namespace Velmora::JuceVelmoraLib {

template <class Composer>
class WithHideOnDefaultValue : public SliderFeature<WithHideOnDefaultValue<Composer>, Composer>,
                               private juce::FocusChangeListener
{
public:
    WithHideOnDefaultValue() { juce::Desktop::getInstance().addFocusChangeListener(this); }
    ~WithHideOnDefaultValue() override { juce::Desktop::getInstance().removeFocusChangeListener(this); }
    WithHideOnDefaultValue(const WithHideOnDefaultValue&) = delete;
    WithHideOnDefaultValue& operator=(const WithHideOnDefaultValue&) = delete;

    void ReadFeatureAttributes(const XmlNode* node, const std::string&, DirovirarizOV::UIBuilderContext& context,
                               const DirovirarizOV::ParametersAttributes&)
    {
        using namespace DirovirarizOV;
        if (const XmlAttribute* a = GetNodeAttribute("hidding-color", node, GetPredefinedStyleNode(node, context)))
            mHiddingColor = AColour::GetColourFromAttribute(a, context);
    }

    // Whether the block is shown in the hiding colour now.
    bool IsHidden()
    {
        Composer& slider = this->Slider();
        IParameterController* controller = slider.GetParamController(slider.GetPaintedParamId());
        // Value and default compared in the parameter's own domain, reversed or not.
        if (controller->GetValue() != controller->GetDefaultValue() || slider.isMouseButtonDown(false))
            return false;
        const juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused == nullptr || focused == &slider || !slider.isParentOf(focused);
    }

    void Paint(juce::Graphics& graphics)
    {
        Composer& slider = this->Slider();
        const float w = static_cast<float>(slider.getWidth());
        const float h = static_cast<float>(slider.getHeight());
        const float i = slider.HasBorder() ? slider.GetAbsoluteBorderThickness() : 0.0f;
        const juce::Rectangle<float> block(i, i, w - 2.0f * i, h - 2.0f * i);
        const float corner = slider.GetAbsoluteCornerSize();
        graphics.setColour(IsHidden() ? mHiddingColor : juce::Colour(0x00FFFFFFu));
        if (corner > 0.0f)
            graphics.fillRoundedRectangle(block, corner);
        else
            graphics.fillRect(block);
    }

    // A press or a release changes what shows.
    bool InterceptMouseEvent(std::int32_t kind, const juce::MouseEvent&, std::uint32_t&)
    {
        if (kind == kSliderMouseDown || kind == kSliderMouseUp)
            this->Slider().repaint();
        return false;
    }

    juce::Colour mHiddingColor{0xFF555555u};

private:
    void globalFocusChanged(juce::Component* focused) override
    {
        Composer& slider = this->Slider();
        const bool inside = focused != nullptr && focused != &slider && slider.isParentOf(focused);
        if (inside != mFocusInside)
        {
            mFocusInside = inside;
            slider.repaint();
        }
    }

    bool mFocusInside = false;
};

} // namespace Velmora::JuceVelmoraLib
