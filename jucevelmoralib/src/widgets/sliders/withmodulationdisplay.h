/*
 * Two parameter indices, looked up by title when the attributes are read, are turned into ids
 * through the host slider on each use. ShowModulation flips mIsModulationEnabled, the gate that
 * painting, mouse redirection, sensitivity, view updates and the tooltip test before they do
 * anything. With the gate open, a press stores in mRedirectGesture whether the gesture edits the
 * amount, and the drags and release reuse that answer. ReadFeatureAttributes has to run first,
 * because it finds the amount index and registers the signal that Emit sends.
 */
#pragma once

// Slider feature: a modulation destination. While the modulation manager has a source selected
// the slider shows the selected source's amount as a range from its value, drags the amount
// (shift keeps the drag on the value), adds the amount to its tooltip and emits "HasModulation".

#include "basictools/cexception.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/actions/modulationmanager.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/sliders/sliderfeature.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace Velmora::JuceVelmoraLib {

template <class Composer>
class WithModulationDisplay : public SliderFeature<WithModulationDisplay<Composer>, Composer>,
                              public ModulationManagerDest
{
public:
    void ReadFeatureAttributes(const XmlNode* node, const std::string& name, DirovirarizOV::UIBuilderContext& context,
                               const DirovirarizOV::ParametersAttributes& parameters)
    {
        using namespace DirovirarizOV;
        Composer& slider = this->Slider();
        const XmlNode* style = GetPredefinedStyleNode(node, context);
        if (const XmlAttribute* a = GetNodeAttribute("mod-color", node, style))
            mModColour = AColour::GetColourFromAttribute(a, context);
        // Half the alpha is the fallback for the inactive colour, so this must sit after mod-color
        // is read and before mod-inactive-color may replace it. An alpha of 255 gives 127.5, which
        // rounds to 128 in the default rounding mode.
        mModInactiveColour = mModColour.withAlpha(static_cast<juce::uint8>(
            std::min(255.0, std::nearbyint(static_cast<double>(mModColour.getAlpha()) * 0.5))));
        if (const XmlAttribute* a = GetNodeAttribute("mod-inactive-color", node, style))
            mModInactiveColour = AColour::GetColourFromAttribute(a, context);
        mModAmountClick = ISlider::GetMouseModifiersAttribute("mod-amount-click", node, style, mModAmountClick, context);
        mModBaseClick = ISlider::GetMouseModifiersAttribute("mod-base-click", node, style, mModBaseClick, context);
        mModAmountParamIdx = FindStringIndex(parameters.titles, "mod-amount");
        if (mModAmountParamIdx == -1)
            VTHROW("(" + name + ") : WithModulationDisplay requires a multiple-param with title \"mod-amount\" ");
        // Optional, unlike the amount: an index of -1 makes IsActivated answer true.
        mModActivatedParamIdx = FindStringIndex(parameters.titles, "mod-activated");
        if (const XmlAttribute* a = GetNodeAttribute("mod-reverse", node, style))
            mModReverse = XmlTools::ReadBoolAttributeWithConstants(a, name, context.mNumberConstants);
        mModRangeMultiplier = GetBoundedFloatAttribute("mod-range-multiplier", node, context,
                                                       std::numeric_limits<float>::max(), mModRangeMultiplier);
        // The feature owns the signal and the slider receives a raw pointer to it, so the object
        // must not be replaced once it is registered.
        mHasModulationSignal = std::make_unique<DirovirarizOV::SignalInt>();
        slider.RegisterSignalInt("HasModulation", mHasModulationSignal.get());
    }

    std::uint32_t AmountId() { return this->Slider().GetParamIdFromIdx(mModAmountParamIdx); }
    // The signed amount: 2a - 1 of the amount's slider-domain value, negated when reversed.
    float SignedAmount()
    {
        // A stored 0.5 gives 0, the "no modulation" case for the callers; 0.75 gives 0.5, or -0.5
        // when reversed.
        const float s = 2.0f * this->Slider().GetNormalizedValue(AmountId()) - 1.0f;
        return mModReverse ? -s : s;
    }
    bool IsActivated()
    {
        return mModActivatedParamIdx == -1
               || this->Slider().GetNormalizedValue(this->Slider().GetParamIdFromIdx(mModActivatedParamIdx)) > 0.5f;
    }

    void Paint(juce::Graphics& graphics)
    {
        if (!mIsModulationEnabled)
            return;
        const float s = SignedAmount();
        if (s == 0.0f)
            return;
        Composer& slider = this->Slider();
        const juce::Colour colour = IsActivated() ? mModColour : mModInactiveColour;
        const juce::Colour overlay = slider.GetEntryOf(AmountId()).mMidiAssignable.GetOverlayColour();
        // The signed amount is the extent of the range, so a negative one runs to the other side
        // of the value. With a stored 0.75 and a multiplier of 1 the extent is 0.5.
        slider.DrawRange(graphics, slider.GetNormalizedValue(IViewControlled::kNoParam), s * mModRangeMultiplier,
                         colour, overlay);
    }

    // The press decides whether the gesture edits the amount; its drags and release follow it.
    bool InterceptMouseEvent(std::int32_t kind, const juce::MouseEvent& event, std::uint32_t& paramId)
    {
        if (!mIsModulationEnabled)
            return false;
        // Drags and the release take the answer stored by the press, so letting go of a modifier
        // in mid-gesture does not switch parameters. Other kinds of event are judged by their own
        // modifiers.
        const bool redirect = kind == kSliderMouseDrag || kind == kSliderMouseUp ? mRedirectGesture : Redirects(event);
        if (kind == kSliderMouseDown)
            mRedirectGesture = redirect;
        if (redirect)
        {
            const std::uint32_t amount = AmountId();
            if (amount != IViewControlled::kNoParam)
                paramId = amount;
        }
        return false;
    }

    float GetFeatureSensitivity(const juce::MouseEvent& event, std::uint32_t paramId)
    {
        // While modulation is off, or for another parameter, the answer is the same 1000 that a
        // drag with ctrl or the right button gets below.
        if (!mIsModulationEnabled || paramId != AmountId())
            return 1000.0f;
        const auto raw = event.mods.getRawFlags();
        // The sign flips together with the one in SignedAmount, so a drag moves the displayed
        // range the same way whether or not the slider is reversed.
        if ((raw & (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier)) == 0)
            return mModReverse ? -1.0f / 375.0f : 1.0f / 375.0f;
        return mModReverse ? -1000.0f : 1000.0f;
    }

    void UpdateViewFromModel(std::uint32_t paramId)
    {
        if (!mIsModulationEnabled)
            return;
        Composer& slider = this->Slider();
        const bool amount = paramId == AmountId();
        // The index is tested first so that a missing parameter's -1 is not turned into an id.
        const bool activated =
            mModActivatedParamIdx != -1 && paramId == slider.GetParamIdFromIdx(mModActivatedParamIdx);
        if (!amount && !activated)
            return;
        slider.repaint();
        Emit(SignedAmount() != 0.0f && IsActivated() ? 1 : 0);
    }

    std::string GetTooltip()
    {
        if (!mIsModulationEnabled)
            return {};
        IParameterController* controller = this->Slider().GetParamController(AmountId());
        std::string text = this->Slider().GetValueAsText(AmountId());
        // The text is flipped to match the reversed range: "-12" becomes "12" and "12" becomes
        // "-12". Text that starts with no positive number, such as "0" or a word, stays as it is.
        if (mModReverse && !text.empty())
        {
            if (text[0] == '-')
                text.erase(0, 1);
            else if (Velmora::StrToD(text.c_str(), nullptr) > 0.0)
                text = "-" + text;
        }
        return controller->GetName() + ": " + text;
    }

    // ---- ModulationManagerDest ----
    int GetAmountParamIdx() override { return mModAmountParamIdx; }
    int GetActivatedParamIdx() override { return mModActivatedParamIdx; }
    // The stored value that SignedAmount maps to 0, so a destination set to it paints no range.
    float GetNeutralAmount() override { return 0.5f; }
    void ShowModulation(bool on) override
    {
        // Repeated calls with the same state cause neither a repaint nor a second signal.
        if (on == mIsModulationEnabled)
            return;
        mIsModulationEnabled = on;
        this->Slider().repaint();
        Emit(on && SignedAmount() != 0.0f ? 1 : 0);
    }

    bool IsModulationEnabled() const { return mIsModulationEnabled; }

    juce::Colour mModColour{0xFFE88723u};
    juce::Colour mModInactiveColour;
    int mModAmountParamIdx = -1;
    int mModActivatedParamIdx = -1;
    bool mIsModulationEnabled = false;
    int mModAmountClick = 0;
    int mModBaseClick = juce::ModifierKeys::shiftModifier;
    bool mModReverse = false;
    float mModRangeMultiplier = 1.0f;

private:
    // The amount combination must be held completely; the default 0 asks for nothing and is always
    // met. If the base combination is held as well, the one with more modifiers wins, and a tie
    // goes to the base. With the defaults a plain press edits the amount and a shift press the
    // value; with shift+ctrl for the amount and shift for the base, holding both keys edits the
    // amount.
    bool Redirects(const juce::MouseEvent& event) const
    {
        const int held = event.mods.getRawFlags();
        if ((held & mModAmountClick) != mModAmountClick)
            return false;
        return (held & mModBaseClick) != mModBaseClick
               || std::popcount(static_cast<unsigned>(mModBaseClick)) < std::popcount(static_cast<unsigned>(mModAmountClick));
    }
    void Emit(int value)
    {
        // The signal does not exist until ReadFeatureAttributes has run.
        if (mHasModulationSignal)
            (*mHasModulationSignal)(value);
    }

    std::unique_ptr<DirovirarizOV::SignalInt> mHasModulationSignal;
    bool mRedirectGesture = false;
};

} // namespace Velmora::JuceVelmoraLib
