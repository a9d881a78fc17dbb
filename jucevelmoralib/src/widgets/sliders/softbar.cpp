/*
 * Draws a bar slider, horizontal or vertical, and supplies the ranges, thumbs and repaint areas
 * that go with it. Inner sizes are read as pixels and become fractions of the component in
 * UpdateAfterChildrenLoading, which has to run before GetInnerRectangle gives a usable result.
 * Nearly all the geometry starts from that rectangle. Values grow to the right or upwards, so the
 * vertical branches flip them, since y grows downwards.
 */
#include "jucevelmoralib/src/widgets/sliders/softbar.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// An inner size and its margin: both given is an error; a size is kept as written, a margin
// negated; neither keeps 1 (the full size). Negative values are refused.
float ReadInnerSize(const char* sizeName, const char* marginName, const XmlNode* node, const XmlNode* style,
                    const UIBuilderContext& context, const std::string& sliderName, float current)
{
    // Zero is the default, so a size or margin written as 0 counts as not given.
    const std::int32_t size = ISlider::ReadIntAttribute(sizeName, node, style, 0, context);
    const std::int32_t margin = ISlider::ReadIntAttribute(marginName, node, style, 0, context);
    if (size < 0 || margin < 0)
        VTHROW(std::string("Negative ") + (size < 0 ? sizeName : marginName) + " for slider " + sliderName);
    if (size != 0 && margin != 0)
        VTHROW(std::string("Can't have both ") + sizeName + " and " + marginName + " for slider " + sliderName);
    if (size != 0)
        return static_cast<float>(size);
    // The minus sign marks a margin until ToFraction can subtract it from the real length.
    if (margin != 0)
        return -static_cast<float>(margin);
    return current;
}

// For a length of 100, a size of 80 gives 0.8, and a margin of 20, held as -20, first becomes 80
// and then 0.8 too. The margin is thus the total for both sides. Values from 0 to 1 pass
// unchanged, a margin beyond the length ends at 0, and a pixel size with no length to divide by
// gives 1.
float ToFraction(float value, int length)
{
    if (value < 0.0f)
        value += static_cast<float>(length);
    if (value > 1.0f)
        value = length > 0 ? value / static_cast<float>(length) : 1.0f;
    return std::max(value, 0.0f);
}

} // namespace

void SoftBar::ReadViewAttributes(const XmlNode* node, UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    mInnerWidth = ReadInnerSize("inner-width", "margin-width", node, style, context, SliderName(), mInnerWidth);
    mInnerHeight = ReadInnerSize("inner-height", "margin-height", node, style, context, SliderName(), mInnerHeight);
    const std::string nodeName(node->name(), node->name_size());
    // Both flags are reset before reading, so an absent attribute means these defaults and not an
    // earlier value. The inner sizes and the centre colour keep theirs instead.
    mIsBipolar = false;
    if (const XmlAttribute* a = GetNodeAttribute("bipolar", node, style))
        mIsBipolar = XmlTools::ReadBoolAttributeWithConstants(a, nodeName, context.mNumberConstants);
    mIsFullPosition = true;
    if (const XmlAttribute* a = GetNodeAttribute("full-position", node, style))
        mIsFullPosition = XmlTools::ReadBoolAttributeWithConstants(a, nodeName, context.mNumberConstants);
    if (const XmlAttribute* a = GetNodeAttribute("center-color", node, style))
        mCenterColour = AColour::GetColourFromAttribute(a, context);
}

// The component needs its size by now, as the pixels are divided by it. Later resizes scale the
// inner area in proportion. A second call changes nothing, because fractions from 0 to 1 pass
// through ToFraction as they are.
void SoftBar::UpdateAfterChildrenLoading()
{
    ISlider::UpdateAfterChildrenLoading();
    mInnerWidth = ToFraction(mInnerWidth, getWidth());
    mInnerHeight = ToFraction(mInnerHeight, getHeight());
}

juce::Rectangle<float> SoftBar::GetInnerRectangle() const
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float innerW = mInnerWidth * w;
    const float innerH = mInnerHeight * h;
    // The inner area is centred: a width of 200 with a fraction of 0.8 gives 160, starting at 20.
    const float left = mInnerWidth == 1.0f ? 0.0f : (w - innerW) / 2.0f;
    const float top = mInnerHeight == 1.0f ? 0.0f : (h - innerH) / 2.0f;
    return {left, top, innerW, innerH};
}

void SoftBar::Paint(juce::Graphics& graphics)
{
    const float u = GetPaintedValue();
    const juce::Rectangle<float> inner = GetInnerRectangle();
    const float left = inner.getX(), top = inner.getY(), innerW = inner.getWidth(), innerH = inner.getHeight();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const bool horizontal = mOrientation == 0;

    graphics.setColour(GetBackgroundColour());
    graphics.fillRect(inner);

    const juce::Colour value = GetForegroundColour();
    if (HasForegroundGradient())
    {
        // The gradient runs from full colour at the value's edge to transparent at the zero end,
        // so its end points move with the value.
        const juce::Colour clear = juce::Colours::white.withAlpha(0.0f);
        if (horizontal)
            graphics.setGradientFill(juce::ColourGradient(value, left + innerW * u, top, clear, left, top, false));
        else
            graphics.setGradientFill(
                juce::ColourGradient(value, left, top + innerH - innerH * u, clear, left, top + innerH, false));
    }
    else
        graphics.setColour(value);

    juce::Rectangle<float> fill;
    if (horizontal)
    {
        if (mIsBipolar)
        {
            // The bipolar fill grows from the middle, which the component and its centred inner
            // area share. With both 100 wide, u = 0.75 fills 50 to 75 and u = 0.25 fills 25 to 50.
            const float d = std::fabs(u - 0.5f) * innerW;
            fill = u > 0.5f ? juce::Rectangle<float>(w / 2.0f, top, d, innerH)
                            : juce::Rectangle<float>(w / 2.0f - d, top, d, innerH);
        }
        else
            fill = {left, top, innerW * u, innerH};
    }
    else
    {
        if (mIsBipolar)
        {
            const float d = std::fabs(u - 0.5f) * innerH;
            // Above one half the fill goes up from the middle, so its top is moved by d; below, it
            // hangs from the middle.
            fill = u > 0.5f ? juce::Rectangle<float>(left, h / 2.0f - d, innerW, d)
                            : juce::Rectangle<float>(left, h / 2.0f, innerW, d);
        }
        else
            fill = {left, top + innerH - innerH * u, innerW, innerH * u};
    }
    graphics.fillRect(fill);

    // Drawn after the fill to stay visible over it, and across the whole component rather than the
    // inner area, whether or not the bar is bipolar.
    graphics.setColour(mCenterColour);
    if (horizontal)
        graphics.fillRect(w / 2.0f - 0.5f, 0.0f, 1.0f, h);
    else
        graphics.fillRect(0.0f, h / 2.0f - 0.5f, w, 1.0f);

    if (HasBorder())
        PaintBorder(graphics, GetBorderColour(), GetAbsoluteBorderThickness(), inner);

    // No colour is set here: the fill uses whatever PaintOverlay leaves on the graphics context.
    if (GetPaintedEntry().mMidiAssignable.PaintOverlay(graphics))
        graphics.fillRect(inner);
}

// Gives a line one pixel thick across the bar. In a vertical bar with an inner height of 100, x =
// 0.25 lies 75 below the inner top.
juce::Rectangle<float> SoftBar::GetValueRectangle(float x)
{
    x = std::clamp(x, 0.0f, 1.0f);
    const juce::Rectangle<float> inner = GetInnerRectangle();
    if (mOrientation == 0)
        return {inner.getX() + x * inner.getWidth(), inner.getY(), 1.0f, inner.getHeight()};
    return {inner.getX(), inner.getY() + (1.0f - x) * inner.getHeight(), inner.getWidth(), 1.0f};
}

void SoftBar::DrawRange(juce::Graphics& graphics, float start, float length, juce::Colour colour, juce::Colour overlay)
{
    // A negative length is turned round so the area never has a negative size: start 0.7 with
    // length -0.2 becomes start 0.5 with length 0.2.
    if (length < 0.0f)
    {
        start += length;
        length = -length;
    }
    const juce::Rectangle<float> inner = GetInnerRectangle();
    const float innerW = inner.getWidth(), innerH = inner.getHeight();
    juce::Rectangle<float> area;
    if (mOrientation == 0)
    {
        // Each end is clamped separately, so a range that overshoots is cut at the edge: start 0.9
        // with length 0.3 over 100 pixels covers 90 to 100.
        const float x0 = std::clamp(innerW * start, 0.0f, innerW);
        const float x1 = std::clamp(innerW * (start + length), 0.0f, innerW);
        area = {inner.getX() + x0, inner.getY(), x1 - x0, innerH};
    }
    else
    {
        // The higher value is the upper edge: start 0.5 with length 0.2 over 100 pixels covers 30
        // to 50 from the top.
        const float y0 = std::clamp(innerH * (1.0f - start - length), 0.0f, innerH);
        const float y1 = std::clamp(innerH * (1.0f - start), 0.0f, innerH);
        area = {inner.getX(), inner.getY() + y0, innerW, y1 - y0};
    }
    graphics.setColour(colour);
    graphics.fillRect(area);
    if (overlay.getAlpha() != 0)
    {
        graphics.setColour(overlay);
        graphics.fillRect(area);
    }
}

void SoftBar::DrawThumb(juce::Graphics& graphics, float value, juce::Colour colour, juce::Colour overlay)
{
    // The overlay is blended into the colour first, so one fill is enough and a transparent
    // overlay leaves the colour as it was.
    graphics.setColour(colour.overlaidWith(overlay));
    graphics.fillRect(GetValueRectangle(value));
}

// Marks just the two value lines, rounded outwards to whole pixels, and not the area between them.
// Drawing that changes in between needs its own repaint.
void SoftBar::RepaintBetween(float a, float b)
{
    repaint(GetValueRectangle(a).getSmallestIntegerContainer());
    repaint(GetValueRectangle(b).getSmallestIntegerContainer());
}

juce::Rectangle<float> SoftBar::GetThumbBounds(float x, int size)
{
    if (mIsFullPosition)
        return ISlider::GetThumbBounds(x, size);
    const juce::Rectangle<float> inner = GetInnerRectangle();
    const float s = static_cast<float>(size);
    // The travel is shortened by the thumb's own size to keep it inside: with a width of 100 and a
    // size of 10, x = 1 starts it at 90. Unlike in GetValueRectangle, x isn't clamped, so it must
    // already be within 0 to 1.
    if (mOrientation == 0)
        return {inner.getX() + (inner.getWidth() - s) * x, inner.getY(), s, inner.getHeight()};
    return {inner.getX(), inner.getY() + (inner.getHeight() - s) * (1.0f - x), inner.getWidth(), s};
}

} // namespace Velmora::JuceVelmoraLib
