/*
 * Shows a knob's value as a short arc on top of a full background ring. The thumb's angle is
 * converted to a fraction of the sweep when painting, and ThumbStart then places that fraction
 * around the value.
 */
#include "jucevelmoralib/src/widgets/sliders/slidingknob.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <limits>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

void SlidingKnob::ReadViewAttributes(const XmlNode* node, UIBuilderContext& context)
{
    SoftKnob::ReadViewAttributes(node, context);
    if (mIsBipolar)
        VTHROW(SliderName() + ": SlidingKnob can't be bipolar.");
    mThumbAngle = GetBoundedFloatAttribute("thumb-angle", node, context, std::numeric_limits<float>::max(), mThumbAngle);
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    // An absent attribute or an unlisted word keeps the current position.
    if (const XmlAttribute* a = GetNodeAttribute("thumb-position", node, style))
    {
        const std::string text = ResolveConstants(std::string(a->value(), a->value_size()), context.mStringConstants);
        if (text == "standard")
            mThumbPosition = kThumbStandard;
        else if (text == "centered")
            mThumbPosition = kThumbCentered;
        else if (text == "left")
            mThumbPosition = kThumbLeft;
        else if (text == "right")
            mThumbPosition = kThumbRight;
    }
}

// With u = 1 and e = 0.1, the thumb starts at 0.9 for standard and left, 0.95 for centered and 1
// for right. Only standard keeps it within 0 to 1 for every value in that range.
float SlidingKnob::ThumbStart(float u, float e) const
{
    switch (mThumbPosition)
    {
    case kThumbStandard:
        return u - e * u;
    case kThumbCentered:
        return u - e / 2.0f;
    case kThumbLeft:
        return u - e;
    case kThumbRight:
        return u;
    }
    return 0.0f;
}

void SlidingKnob::Paint(juce::Graphics& graphics)
{
    const float u = GetPaintedValue();
    DrawArc(graphics, 0.0f, 1.0f, GetBackgroundColour(), 1.0f, mRingThickness);
    // The sweep counts as twice mAngle: a thumb of 0.157 radians with mAngle at 0.785 covers about
    // 0.1 of it.
    const float e = 0.5f / mAngle * mThumbAngle;
    DrawArc(graphics, ThumbStart(u, e), e, GetForegroundColour(), 1.0f, mRingThickness);
    const juce::Colour overlay = GetPaintedEntry().mMidiAssignable.GetOverlayColour();
    if (overlay.getAlpha() != 0)
        DrawArc(graphics, 0.0f, 1.0f, overlay, 1.0f, mRingThickness);
}

} // namespace Velmora::JuceVelmoraLib
