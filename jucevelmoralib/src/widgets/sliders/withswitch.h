/*
 * InterceptMouseEvent handles drags itself, together with the wheel moves that concern the switch.
 * Drag writes the main value until it rests at the switch end, then lets the travel from
 * mDragReference build up until it exceeds mSwitchSensitivity and calls Turn. A press sets that
 * reference, and Drag and Turn move it on. When the switch parameter is reported,
 * UpdateViewFromModel brings mSwitchOn, the main value and mPaintView into line with it.
 * ReadFeatureAttributes must run first, as it supplies the parameter index, the end and the
 * threshold.
 */
#pragma once

// Slider feature: pushing the slider past its switch end turns a second parameter (titled
// "Switch") on; while on, the main value rests at that end, the view is hidden under the
// "switch-img" image, and pulling back by the same distance turns it off again.

#include "basictools/cexception.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/sliders/islider.h"
#include "jucevelmoralib/src/widgets/sliders/sliderfeature.h"
#include "jucevelmoralib/src/widgets/sliders/sliderfeaturesource.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velmora::JuceVelmoraLib {

template <class Composer>
class WithSwitch : public SliderFeature<WithSwitch<Composer>, Composer>
{
public:
    void ReadFeatureAttributes(const XmlNode* node, const std::string& name, DirovirarizOV::UIBuilderContext& context,
                               const DirovirarizOV::ParametersAttributes& parameters)
    {
        using namespace DirovirarizOV;
        Composer& slider = this->Slider();
        const XmlNode* style = GetPredefinedStyleNode(node, context);
        if (const XmlAttribute* a = GetNodeAttribute("switch-img", node, style))
        {
            const std::string written(a->value(), a->value_size());
            if (!slider.LoadNamedImage("switch-img", ResolveConstants(written, context.mStringConstants), true))
                throw CException("Can't find switch image " + written + " for component " + name,
                                 kSliderFeaturesSource, 1072);
        }
        const std::string nodeName(node->name(), node->name_size());
        const XmlAttribute* onMin = GetNodeAttribute("switch-on-min", node, style);
        const XmlAttribute* onMax = GetNodeAttribute("switch-on-max", node, style);
        // Giving both attributes is an error even when they agree. With neither, the switch stays
        // at the minimum end; switch-on-max set to false also selects the minimum.
        if (onMin != nullptr && onMax != nullptr)
            throw CException("Can't have both switch-on-min & switch-on-max in Switch Slider " + name,
                             kSliderFeaturesSource, 1080);
        if (onMin != nullptr)
            mSwitchOnMin = XmlTools::ReadBoolAttributeWithConstants(onMin, nodeName, context.mNumberConstants);
        else if (onMax != nullptr)
            mSwitchOnMin = !XmlTools::ReadBoolAttributeWithConstants(onMax, nodeName, context.mNumberConstants);
        // The threshold is in normalised value units, since Drag compares it with the scaled
        // pointer travel.
        mSwitchSensitivity = GetBoundedFloatAttribute("switch-sensitivity", node, context,
                                                      std::numeric_limits<float>::max(), 0.15f);
        // Written as a negated comparison so that NaN is rejected along with negative numbers.
        if (!(mSwitchSensitivity >= 0.0f))
            throw CException("(" + name + ") WithSwitch: Invalid switch sensitivity", kSliderFeaturesSource, 1086);
        mSwitchParamIdx = FindStringIndex(parameters.titles, "Switch");
        if (mSwitchParamIdx == -1)
            throw CException("Can't find switch parameter for component " + name, kSliderFeaturesSource, 1093);
    }

    bool InterceptMouseEvent(std::int32_t kind, const juce::MouseEvent& event, std::uint32_t& paramId)
    {
        Composer& slider = this->Slider();
        const std::uint32_t s = SwitchId();
        // While a learn mode shows, the press belongs to the learning.
        if (paramId == s || slider.IsLearnModeOn() || slider.GetEntryOf(paramId).mMidiAssignable.IsAnyModeOn())
            return false;
        const float p = Pointer(event);
        switch (kind)
        {
        case kSliderMouseDown:
            // Travel is measured from the press, also when the switch is already on and the
            // gesture may turn it off.
            mDragReference = p;
            return mSwitchOn;
        case kSliderDoubleClick:
            // A double click releases the switch but still returns false, just as it does when the
            // switch is off.
            if (mSwitchOn)
            {
                mSwitchOn = false;
                WriteSwitch(0.0f);
            }
            return false;
        case kSliderWheelDrag:
            return WheelDrag(event, paramId, p);
        case kSliderMouseDrag:
            Drag(event, paramId, p);
            return true;
        default:
            return false;
        }
    }

    void UpdateViewFromModel(std::uint32_t paramId)
    {
        if (mSwitchParamIdx < 0 || paramId != SwitchId())
            return;
        Composer& slider = this->Slider();
        // Any value above 0 counts as on.
        mSwitchOn = slider.GetNormalizedValue(paramId) > 0.0f;
        const std::uint32_t painted = slider.GetPaintedParamId();
        // The main value is moved to the end only if it is elsewhere, which spares a redundant
        // write.
        if (mSwitchOn && slider.GetNormalizedValue(painted) != End())
            slider.SetNormalizedValueFromGui(End(), painted, true, false);
        slider.mPaintView = !mSwitchOn;
        slider.repaint();
    }

    void Paint(juce::Graphics& graphics)
    {
        if (!mSwitchOn)
            return;
        Composer& slider = this->Slider();
        const juce::Image image = slider.GetNamedImage("switch-img");
        // Without an image nothing is drawn here, though the normal view is still hidden while the
        // switch is on.
        if (!image.isValid())
            return;
        graphics.drawImage(image, 0, 0, slider.getWidth(), slider.getHeight(), 0, 0, image.getWidth(),
                           image.getHeight(), false);
    }

    bool mSwitchOn = false;
    bool mSwitchOnMin = true;
    std::int32_t mSwitchParamIdx = -1;
    float mSwitchSensitivity = 0.0f;
    float mDragReference = 0.0f;

private:
    // Gives kNoParam until the index is known, as casting -1 would produce a huge index.
    std::uint32_t SwitchId() const
    {
        return mSwitchParamIdx < 0 ? IViewControlled::kNoParam
                                   : this->Slider().GetParamIdFromIdx(static_cast<std::size_t>(mSwitchParamIdx));
    }
    // The const helpers below need a const accessor. Declaring it hides the inherited Slider(), so
    // the non-const form is declared here as well. The casts hold only if Composer derives from
    // this class.
    const Composer& Slider() const { return static_cast<const Composer&>(*this); }
    Composer& Slider() { return static_cast<Composer&>(*this); }
    float End() const { return mSwitchOnMin ? 0.0f : 1.0f; }

    float Pointer(const juce::MouseEvent& event) const
    {
        const juce::Point<int> p = event.getScreenPosition();
        return static_cast<float>(Slider().mOrientation == 0 ? p.x : p.y);
    }
    // Positive towards higher values.
    float Distance(float pointer) const
    {
        // Screen y grows downwards, so the vertical case is subtracted the other way round: from a
        // reference of 200, a pointer at 180 gives +20.
        return Slider().mOrientation == 0 ? pointer - mDragReference : mDragReference - pointer;
    }
    // Movement past the switch end (below the bottom, above the top).
    bool PastEnd(float movement) const { return mSwitchOnMin ? movement < 0.0f : movement > 0.0f; }

    void WriteSwitch(float position) { Slider().SetNormalizedValueFromGui(position, SwitchId(), true, false); }
    // The reference restarts at the pointer, so the way back needs the full threshold again.
    // mSwitchOn is set before the write, so it is already right if the write reports back to
    // UpdateViewFromModel.
    void Turn(bool on, float pointer)
    {
        mDragReference = pointer;
        mSwitchOn = on;
        WriteSwitch(on ? 1.0f : 0.0f);
        Slider().mPaintView = !on;
    }

    bool WheelDrag(const juce::MouseEvent& event, std::uint32_t paramId, float pointer)
    {
        Composer& slider = this->Slider();
        const float v = slider.GetNormalizedValue(paramId);
        const float d = slider.GetMouseDelta(event);
        if (!mSwitchOn)
        {
            // The wheel has no threshold, but the value must already be exactly at the end. A step
            // that merely arrives there returns false, and the next one in the same direction
            // turns the switch on.
            if (v == End() && PastEnd(d))
            {
                Turn(true, pointer);
                return true;
            }
            return false;
        }
        // While on, the wheel only turns the switch off, by a move away from the end.
        if (d != 0.0f && !PastEnd(d))
            Turn(false, pointer);
        // Wheel moves are reported as handled while the switch was on, so they do not shift the
        // main value from its end.
        return true;
    }

    void Drag(const juce::MouseEvent& event, std::uint32_t paramId, float pointer)
    {
        Composer& slider = this->Slider();
        const float e = End();
        const float v = slider.GetNormalizedValue(paramId);
        // Travel is scaled to normalised units before it is added to the value or compared with
        // the threshold.
        const float t = slider.GetDragSensitivity(event, paramId) * Distance(pointer);
        const float c = std::clamp(v + t, 0.0f, 1.0f);
        if (!mSwitchOn)
        {
            // Take the minimum end and a threshold of 0.15. At value 0, a travel of -0.1 does
            // nothing and leaves the reference in place; when it grows to -0.16 the switch turns
            // on. From 0.05, a travel of -0.2 first writes 0, and once that value has changed the
            // reference moves up, so the excess does not count towards the push.
            if (c != e || v != e)
                slider.SetNormalizedValueFromGui(c, paramId, true, false);
            else if (PastEnd(t) && std::fabs(t) > mSwitchSensitivity)
                Turn(true, pointer);
            // The reference follows the pointer only while the stored value moves, so that
            // small steps on a snapped value add up and the push past the end accumulates.
            if (!mSwitchOn && slider.GetNormalizedValue(paramId) != v)
                mDragReference = pointer;
        }
        else
        {
            // Positive when pulling away from the end on either side: at the maximum end a travel
            // of -0.2 gives 0.2. The reference stays put below the threshold, so slow pulls add
            // up.
            const float away = mSwitchOnMin ? t : -t;
            if (away > mSwitchSensitivity)
                Turn(false, pointer);
        }
        slider.repaint();
    }
};

} // namespace Velmora::JuceVelmoraLib
