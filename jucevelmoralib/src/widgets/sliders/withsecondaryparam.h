/*
 * InterceptMouseEvent redirects a gesture by swapping the paramId its caller passed by reference,
 * and mIsEditingSecondary holds that choice from press to release. With show-both-params, Paint
 * draws the second thumb and UpdateViewFromModel refreshes it; otherwise the slider is told to
 * paint the secondary parameter for the length of the gesture. ReadFeatureAttributes must first
 * have found the secondary index, on which the other methods rely.
 */
#pragma once

// Slider feature: a second parameter on the same control, edited by a gesture that starts with
// shift or the right button, shown as its own thumb or, while edited, in place of the main one;
// it adds its name and value to the tooltip.

#include "basictools/cexception.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/sliders/sliderfeature.h"

namespace Velmora::JuceVelmoraLib {

template <class Composer>
class WithSecondaryParam : public SliderFeature<WithSecondaryParam<Composer>, Composer>
{
public:
    void ReadFeatureAttributes(const XmlNode* node, const std::string& name, DirovirarizOV::UIBuilderContext& context,
                               const DirovirarizOV::ParametersAttributes& parameters)
    {
        using namespace DirovirarizOV;
        const XmlNode* style = GetPredefinedStyleNode(node, context);
        mSecondaryParamIdx = FindStringIndex(parameters.titles, "secondary");
        if (mSecondaryParamIdx == -1)
            VTHROW("(" + name + ") WithSecondaryParam requires a multiple-param with title \"secondary\" ");
        if (const XmlAttribute* a = GetNodeAttribute("hide-secondary-tooltip", node, style))
            mHideSecondaryTooltip = XmlTools::ReadBoolAttributeWithConstants(a, name, context.mNumberConstants);
        if (const XmlAttribute* a = GetNodeAttribute("show-both-params", node, style))
            mShowBothParams = XmlTools::ReadBoolAttributeWithConstants(a, name, context.mNumberConstants);
        if (const XmlAttribute* a = GetNodeAttribute("secondary-color", node, style))
            mSecondaryColour = AColour::GetColourFromAttribute(a, context);
    }

    std::uint32_t SecondaryId() { return this->Slider().GetParamIdFromIdx(mSecondaryParamIdx); }

    void Paint(juce::Graphics& graphics)
    {
        if (!mShowBothParams)
            return;
        Composer& slider = this->Slider();
        const std::uint32_t id = SecondaryId();
        slider.DrawThumb(graphics, slider.GetNormalizedValue(id), mSecondaryColour,
                         slider.GetEntryOf(id).mMidiAssignable.GetOverlayColour());
    }

    bool InterceptMouseEvent(std::int32_t kind, const juce::MouseEvent& event, std::uint32_t& paramId)
    {
        Composer& slider = this->Slider();
        // An event aimed at anything but the first parameter passes through unchanged.
        if (paramId != slider.GetParamIdFromIdx(0))
            return false;
        const auto raw = event.mods.getRawFlags();
        const bool modified = (raw & (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::rightButtonModifier)) != 0;
        if (kind == kSliderMouseDown && modified)
        {
            // From here the gesture stays with the secondary parameter, even if shift is let go
            // before the release.
            mIsEditingSecondary = true;
            if (!mShowBothParams)
                slider.SetParamIdxToPaint(static_cast<unsigned>(mSecondaryParamIdx));
        }
        // A double click with a modifier is redirected on its own account, without the flag being
        // set.
        if (mIsEditingSecondary || (modified && kind == kSliderDoubleClick))
            paramId = SecondaryId();
        // This follows the redirection above, so the release still carries the secondary id.
        // Clearing the flag earlier would send the end of the gesture to the main parameter.
        if (kind == kSliderMouseUp)
        {
            if (mIsEditingSecondary && !mShowBothParams)
                slider.SetParamIdxToPaint(0);
            mIsEditingSecondary = false;
        }
        return false;
    }

    float GetFeatureSensitivity(const juce::MouseEvent& event, std::uint32_t paramId)
    {
        // The fine step applies to the secondary parameter without ctrl; ctrl or another parameter
        // gives 1000.
        if (paramId == SecondaryId() && (event.mods.getRawFlags() & juce::ModifierKeys::ctrlModifier) == 0)
            return 0.004f;
        return 1000.0f;
    }

    void UpdateViewFromModel(std::uint32_t paramId)
    {
        // Without show-both-params there is no separate thumb to refresh.
        if (paramId != SecondaryId() || !mShowBothParams)
            return;
        const float v = this->Slider().GetNormalizedValue(paramId);
        if (v != mLastSecondaryValue)
        {
            // Just the stretch between the old and new thumb is repainted, so the remembered value
            // may be replaced only afterwards. Its initial -1 lies outside the 0 to 1 range, which
            // makes the first reported value count as a change.
            this->Slider().RepaintBetween(mLastSecondaryValue, v);
            mLastSecondaryValue = v;
        }
    }

    std::string GetTooltip()
    {
        if (mHideSecondaryTooltip)
            return {};
        const std::uint32_t id = SecondaryId();
        // The controller is used without a null check, so the secondary id must resolve to one.
        return this->Slider().GetParamController(id)->GetName() + ": " + this->Slider().GetValueAsText(id);
    }

    int mSecondaryParamIdx = 0;
    juce::Colour mSecondaryColour{0xFFFFFFFFu};
    bool mShowBothParams = false;
    bool mHideSecondaryTooltip = false;
    bool mIsEditingSecondary = false;
    float mLastSecondaryValue = -1.0f;
};

} // namespace Velmora::JuceVelmoraLib
