/*
 * Draws a slider as a ring knob and works out the areas its pointer and thumb cover. A normalized
 * value v becomes the angle mAngle * (2v - 1), so 0.5 points to 12 o'clock and 0 and 1 to the two
 * ends of the sweep. ReadViewAttributes fills in the geometry that the drawing methods read. Paint
 * lays down track, value and overlay through DrawArc, which leaves clamping and wrapping to
 * DrawArcOnce. DrawThumb and RepaintBetween share GetPointerPath, so the repainted boxes match the
 * drawn pointer.
 */
#include "jucevelmoralib/src/widgets/sliders/softknob.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// Stands in as the bound where an attribute has no upper limit of its own; the reader still
// refuses an infinite value.
constexpr float kLargestFloat = std::numeric_limits<float>::max();

// Screen y grows downwards, hence the minus: angle 0 gives (cx, cy - radius) and a quarter turn
// gives (cx + radius, cy).
juce::Point<float> OnCircle(float cx, float cy, float radius, float angle)
{
    return {cx + radius * std::sin(angle), cy - radius * std::cos(angle)};
}

} // namespace

void SoftKnob::ReadViewAttributes(const XmlNode* node, UIBuilderContext& context)
{
    mAngle = GetBoundedFloatAttribute("angle", node, context, kLargestFloat, mAngle);
    // Written as a negated comparison so that NaN is refused along with 0 and negative angles.
    if (!(mAngle > 0.0f))
        VTHROW(SliderName() + ": the knob's angle must be above 0");
    mRingThickness = GetBoundedFloatAttribute("ring-thickness", node, context, kLargestFloat, mRingThickness);
    mInnerRingThickness =
        GetBoundedFloatAttribute("inner-ring-thickness", node, context, kLargestFloat, mInnerRingThickness);
    if (mRingThickness < 0.0f || mInnerRingThickness < 0.0f)
        VTHROW(SliderName() + ": ring thicknesses can't be negative");
    // Reset first: without the attribute the knob is unipolar, whereas the geometry above keeps
    // its current value as the default.
    mIsBipolar = false;
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    if (const XmlAttribute* a = GetNodeAttribute("bipolar", node, style))
        mIsBipolar = XmlTools::ReadBoolAttributeWithConstants(a, std::string(node->name(), node->name_size()),
                                                             context.mNumberConstants);
}

// mAngle is half the sweep, so a full turn is pi. The tolerance admits rounded attribute text:
// 3.1416 counts as full, 3.14 is off by about 0.0016 and doesn't.
bool SoftKnob::IsFullCircle() const
{
    return std::fabs(static_cast<double>(mAngle) - juce::MathConstants<double>::pi) < 0.001;
}

void SoftKnob::DrawArc(juce::Graphics& graphics, float start, float length, juce::Colour colour, float outer,
                       float thickness)
{
    DrawArcOnce(graphics, start, length, colour, outer, thickness, 0);
}

void SoftKnob::DrawArcOnce(juce::Graphics& graphics, float start, float length, juce::Colour colour, float outer,
                           float thickness, int depth)
{
    // The radius is 0 or less once the smaller side is under 6 pixels (4 / 2 - 2 = 0). Leaving
    // here also keeps the division by outer below valid.
    const float rho = GetRadius();
    if (!(outer > 0.0f) || !(rho > 0.0f) || !std::isfinite(start) || !std::isfinite(length))
        return;
    // Bipolar values below the centre arrive with a negative length: start 0.5 and length -0.2
    // become start 0.3 and length 0.2.
    if (length < 0.0f)
    {
        start += length;
        length = -length;
    }
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float r = rho * outer;
    const bool full = IsFullCircle();
    float t1 = mAngle * (2.0f * start - 1.0f);
    float t2 = mAngle * (2.0f * (start + length) - 1.0f);
    // Only a wrapping full circle may run past the ends, since an angle beyond pi already lands at
    // the other end there. Otherwise the excess is cut off here and, with wrap, drawn by the
    // second pass below.
    if (!(full && mValueWrap))
    {
        t1 = std::clamp(t1, -mAngle, mAngle);
        t2 = std::clamp(t2, -mAngle, mAngle);
    }
    // A wrapping full circle covers the ring at most once.
    if (t2 - t1 > 2.0f * juce::MathConstants<float>::pi)
        t2 = t1 + 2.0f * juce::MathConstants<float>::pi;
    if (t2 > t1 && !graphics.getClipBounds().isEmpty())
    {
        juce::Path path;
        // The last argument is the hole's share of the outer radius: outer 1 and thickness 0.4
        // leave 0.6. A thickness above outer clamps to 0, a solid wedge.
        path.addPieSegment(w / 2.0f - r, h / 2.0f - r, 2.0f * r, 2.0f * r, t1, t2,
                           std::clamp(1.0f - thickness / outer, 0.0f, 1.0f));
        if (!path.isEmpty())
        {
            graphics.setColour(colour);
            graphics.fillPath(path);
        }
    }
    // The part past an end of the sweep, drawn from the other end: one more pass at most, so a
    // range of a whole sweep or more covers the ring once.
    if (!full && mValueWrap && depth == 0)
    {
        // Start -0.1 with length 0.3 adds a pass from 0.9 of length 0.1; start 0.9 with length 0.3
        // adds one from 0 of length 0.2.
        if (start < 0.0f)
            DrawArcOnce(graphics, start + 1.0f, std::min(-start, 1.0f), colour, outer, thickness, depth + 1);
        else if (start + length > 1.0f)
            DrawArcOnce(graphics, 0.0f, std::min(start + length - 1.0f, 1.0f), colour, outer, thickness, depth + 1);
    }
}

void SoftKnob::Paint(juce::Graphics& graphics)
{
    const float u = GetPaintedValue();
    DrawArc(graphics, 0.0f, 1.0f, GetBackgroundColour(), 1.0f, mRingThickness);
    // The signed length lets one call serve both sides of 12 o'clock.
    if (mIsBipolar)
        DrawArc(graphics, 0.5f, u - 0.5f, GetForegroundColour(), 1.0f, mRingThickness);
    else
        DrawArc(graphics, 0.0f, u, GetForegroundColour(), 1.0f, mRingThickness);
    const juce::Colour overlay = GetPaintedEntry().mMidiAssignable.GetOverlayColour();
    if (overlay.getAlpha() != 0)
        DrawArc(graphics, 0.0f, 1.0f, overlay, 1.0f, mRingThickness);
}

void SoftKnob::DrawRange(juce::Graphics& graphics, float start, float length, juce::Colour colour, juce::Colour overlay)
{
    // Centres the thinner ring in the main one. With the defaults outer is 0.8665 and the band
    // runs from 0.7335 to 0.8665, around the middle 0.8 of the 0.6 to 1 ring.
    const float outer = 1.0f - (mRingThickness - mInnerRingThickness) / 2.0f;
    DrawArc(graphics, start, length, colour, outer, mInnerRingThickness);
    if (overlay.getAlpha() != 0)
        DrawArc(graphics, start, length, overlay, outer, mInnerRingThickness);
}

// The triangle is built pointing up around the origin, its tip on the ring's inner edge. The
// rotation must come before the translation, or the pointer would swing around the component's
// corner instead of the knob's centre.
juce::Path SoftKnob::GetPointerPath(float x, juce::AffineTransform& transform)
{
    const float theta = std::clamp(mAngle * (2.0f * x - 1.0f), -mAngle, mAngle);
    const float r = GetRadius();
    juce::Path path;
    path.startNewSubPath(-0.125f * r, -0.35f * r);
    path.lineTo(0.0f, (mRingThickness - 1.0f) * r);
    path.lineTo(0.125f * r, -0.35f * r);
    path.closeSubPath();
    transform = juce::AffineTransform::rotation(theta).translated(static_cast<float>(getWidth()) / 2.0f,
                                                                   static_cast<float>(getHeight()) / 2.0f);
    return path;
}

void SoftKnob::DrawThumb(juce::Graphics& graphics, float value, juce::Colour colour, juce::Colour overlay)
{
    juce::AffineTransform transform;
    const juce::Path path = GetPointerPath(value, transform);
    graphics.setColour(colour.overlaidWith(overlay));
    graphics.fillPath(path, transform);
}

void SoftKnob::RepaintBetween(float a, float b)
{
    for (float value : {a, b})
    {
        juce::AffineTransform transform;
        const juce::Path path = GetPointerPath(value, transform);
        // Rounding outwards keeps the antialiased edge pixels inside the repainted box.
        repaint(path.getBoundsTransformed(transform).getSmallestIntegerContainer());
    }
}

juce::Rectangle<float> SoftKnob::GetThumbBounds(float x, int size)
{
    x = std::clamp(x, 0.0f, 1.0f);
    const float theta = mAngle * (2.0f * x - 1.0f);
    const float rho = GetRadius();
    const float cx = static_cast<float>(getWidth()) / 2.0f + 0.8f * rho * std::sin(theta);
    const float cy = static_cast<float>(getHeight()) / 2.0f - 0.8f * rho * std::cos(theta);
    // Integer division: a size of 9 puts the left edge 4 pixels from the centre point, not 4.5.
    const float half = static_cast<float>(size / 2);
    return {cx - half, cy - half, static_cast<float>(size), static_cast<float>(size)};
}

void SoftKnob::DrawThumbAt(juce::Graphics& graphics, float a, float b, float v, juce::Colour c, juce::Colour o)
{
    const float rho = GetRadius();
    if (!(rho > 0.0f))
        return;
    const float cx = static_cast<float>(getWidth()) / 2.0f;
    const float cy = static_cast<float>(getHeight()) / 2.0f;
    const float radius = rho / 2.0f;
    const float stroke = 0.1f * rho;
    auto angle = [&](float p) { return std::clamp(mAngle * (2.0f * p - 1.0f), -mAngle, mAngle); };
    const float tv = angle(v);

    juce::Path dot;
    // An arc of 0.002 radians is almost a point; the rounded caps turn its stroke into a dot as
    // wide as the stroke.
    dot.addCentredArc(cx, cy, radius, radius, 0.0f, tv - 0.001f, tv + 0.001f, true);
    graphics.setColour(c.overlaidWith(o));
    graphics.strokePath(dot, juce::PathStrokeType(stroke, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));

    if (b < a)
        return;
    const float ta = angle(a), tm = angle((a + b) / 2.0f), tb = angle(b);
    // A range shorter than the stroke is wide gets no tail, only the dot.
    if ((tb - ta) * radius < stroke)
        return;
    const juce::Colour end = c.withAlpha(static_cast<juce::uint8>(2));
    // Left unclamped so that the gradient can begin and end 0.02 beyond the range, even past the
    // sweep.
    auto unclamped = [&](float p) { return OnCircle(cx, cy, radius, mAngle * (2.0f * p - 1.0f)); };
    const juce::Point<float> p1 = unclamped(a - 0.02f), pm = unclamped((a + b) / 2.0f), p3 = unclamped(b + 0.02f);
    // How far the colour at the middle has risen from the faint end towards full. For range 0 to 1
    // and value 0.25 the fade from the far end covers 1.5 * mAngle, of which the middle has done
    // 1, so t is 2/3.
    float t = 0.0f;
    if (tv < tm)
        t = tb - tv != 0.0f ? (tb - tm) / (tb - tv) : 1.0f;
    else
        t = tv - ta != 0.0f ? (tm - ta) / (tv - ta) : 1.0f;
    const juce::Colour middle = end.interpolatedWith(c, std::clamp(t, 0.0f, 1.0f));
    // Butt caps let the two halves meet at the middle without overlapping, which would show twice
    // in translucent colours.
    const juce::PathStrokeType type(stroke, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    juce::Path first;
    first.addCentredArc(cx, cy, radius, radius, 0.0f, ta, tm, true);
    juce::ColourGradient g1(end.overlaidWith(o), p1, middle.overlaidWith(o), pm, false);
    // Puts the full colour at the value when it lies in this half: value 0.25 of range 0 to 1
    // gives the stop 0.5. The second half does the same for values past the middle.
    if (tv < tm && tm - ta > 0.0f)
        g1.addColour(std::clamp((tv - ta) / (tm - ta), 0.0f, 1.0f), c.overlaidWith(o));
    graphics.setGradientFill(g1);
    graphics.strokePath(first, type);

    juce::Path second;
    second.addCentredArc(cx, cy, radius, radius, 0.0f, tm, tb, true);
    juce::ColourGradient g2(middle.overlaidWith(o), pm, end.overlaidWith(o), p3, false);
    if (tv > tm && tb - tm > 0.0f)
        g2.addColour(std::clamp((tv - tm) / (tb - tm), 0.0f, 1.0f), c.overlaidWith(o));
    graphics.setGradientFill(g2);
    graphics.strokePath(second, type);
}

} // namespace Velmora::JuceVelmoraLib
