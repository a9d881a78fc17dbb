/*
 * Reads a point style from XML attributes, copies it into points, passes their mouse gestures to
 * the owner and paints them. A press stores the centre; drags add the movement since then and
 * report the result, and the handlers here leave moving the point to the owner, through the
 * SetRelative methods. Enter and exit raise flags that the timer works off, changing the diameter
 * that Paint uses. Sizes scale with the component's height relative to a base of 26.
 */
#include "jucevelmoralib/src/widgets/points/draggablepoint.h"

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr int kHoverIntervalMs = 20;
constexpr juce::uint8 kHoverFillAlpha = 0x99;
constexpr juce::uint8 kIdleFillAlpha = 0x4C;
constexpr juce::uint8 kRingAlpha = 0x99;

} // namespace

// An absent attribute resets the shape, image and flags to circle, empty and false, but leaves the
// colour as it was, so a second read on the same owner is not a full reset.
void DraggablePoint::Owner::ReadPointStyle(const XmlNode* node, UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const std::string nodeName = node != nullptr ? std::string(node->name(), node->name_size()) : std::string();
    auto readText = [&](const char* name) -> std::string {
        const XmlAttribute* a = GetNodeAttribute(name, node, style);
        if (a == nullptr)
            return {};
        return ResolveConstants(std::string(a->value(), a->value_size()), context.mStringConstants);
    };
    auto readFlag = [&](const char* name) {
        const XmlAttribute* a = GetNodeAttribute(name, node, style);
        return a != nullptr && XmlTools::ReadBoolAttributeWithConstants(a, nodeName, context.mNumberConstants);
    };

    const XmlAttribute* shape = GetNodeAttribute("pt-shape", node, style);
    const std::string shapeText = shape != nullptr ? readText("pt-shape") : std::string("circle");
    if (shapeText == "circle")
        mPointStyle.shape = kShapeCircle;
    else if (shapeText == "square")
        mPointStyle.shape = kShapeSquare;
    if (const XmlAttribute* colour = GetNodeAttribute("pt-color", node, style))
        mPointStyle.colour = AColour::GetColourFromAttribute(colour, context);
    mPointStyle.image = readText("pt-img");
    mPointStyle.fill = readFlag("pt-fill");
    mPointStyle.circled = readFlag("circled-pt");
    mPointStyle.displayImage = readFlag("diplay-pt-img");
    mPointStyle.displayOnHover = readFlag("display-pt-on-hover");
}

DraggablePoint::DraggablePoint(const std::string& name, Owner* owner, int index, const juce::Point<int>& position)
    : SmartComponent(name), mIndex(index), mOwner(owner)
{
    // The size comes first because GetPointScale divides the height by 26 and SetRelativePosition
    // takes half the width. At 26 by 26 the scale is 1 and the diameter is 0.4 * 26 = 10.4.
    setBounds(0, 0, mBaseSize, mBaseSize);
    mDiameter = kNormalRatio * static_cast<float>(mBaseSize) * GetPointScale();
    SetRelativePosition(position.x, position.y);
    setRepaintsOnMouseActivity(true);
    // The style is copied, so a later change to the owner's mPointStyle reaches this point only
    // through another ApplyStyle call.
    if (mOwner != nullptr)
        ApplyStyle(mOwner->mPointStyle);
}

DraggablePoint::~DraggablePoint()
{
    stopTimer();
}

void DraggablePoint::SetRelativePosition(int x, int y)
{
    const int w = getWidth();
    setBounds(x - w / 2, y - w / 2, w, getHeight());
}

void DraggablePoint::SetRelativeX(int x)
{
    const int w = getWidth();
    setBounds(x - w / 2, getY(), w, getHeight());
}

void DraggablePoint::SetRelativeY(int y)
{
    const int w = getWidth();
    setBounds(getX(), y - w / 2, w, getHeight());
}

void DraggablePoint::SetCircled(bool circled)
{
    if (mCircled == circled)
        return;
    mCircled = circled;
    repaint();
}

void DraggablePoint::ApplyStyle(const PointStyle& style)
{
    mShape = style.shape;
    if (mFill != style.fill)
    {
        mFill = style.fill;
        repaint();
    }
    if (mColour != style.colour)
    {
        mColour = style.colour;
        repaint();
    }
    SetCircled(style.circled);
    if (LoadNamedImage("bg-image", style.image, false))
        SetSizeFromImage("bg-image");
    if (mDisplayImage != style.displayImage)
    {
        mDisplayImage = style.displayImage;
        repaint();
    }
    mDisplayOnHover = style.displayOnHover;
}

juce::Point<int> DraggablePoint::ClampToOwner(juce::Point<int> position) const
{
    // Owner is not itself a component type, so a cross cast finds the widget behind it; without
    // one, the position passes through unclamped.
    const auto* owner = dynamic_cast<const juce::Component*>(mOwner);
    if (owner == nullptr)
        return position;
    // Both limits are inclusive: in an owner 100 wide, an x of 130 becomes 100 and -30 becomes 0.
    // std::clamp needs an upper limit no smaller than the lower one, which std::max ensures.
    return {std::clamp(position.x, 0, std::max(0, owner->getWidth())),
            std::clamp(position.y, 0, std::max(0, owner->getHeight()))};
}

void DraggablePoint::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    // Stored before the owner is told, since its callback may move the point.
    mCentreAtPress = GetCentre();
    Guarded("DraggablePoint::mouseDown", [&] {
        if (mOwner != nullptr)
            mOwner->PointPressed(this, mIndex, ClampToOwner(mCentreAtPress), e);
    });
}

void DraggablePoint::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    // This is the whole movement since the press, so it must be added to mCentreAtPress; adding it
    // to the current centre would count earlier movement again. From (50, 40), a move of (4.6,
    // -2.4) rounds to (5, -2) and asks for (55, 38).
    const juce::Point<float> moved = e.position - e.mouseDownPosition;
    const juce::Point<int> wanted(mCentreAtPress.x + juce::roundToInt(moved.x),
                                  mCentreAtPress.y + juce::roundToInt(moved.y));
    Guarded("DraggablePoint::mouseDrag", [&] {
        if (mOwner != nullptr)
            mOwner->PointDragged(this, mIndex, ClampToOwner(wanted), e);
    });
}

void DraggablePoint::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    Guarded("DraggablePoint::mouseUp", [&] {
        // Reports where the point stands now, which can differ from the last position a drag asked
        // for.
        if (mOwner != nullptr)
            mOwner->PointReleased(this, mIndex, ClampToOwner(GetCentre()), e);
    });
}

void DraggablePoint::mouseDoubleClick(const juce::MouseEvent& e)
{
    Guarded("DraggablePoint::mouseDoubleClick", [&] {
        if (mOwner != nullptr)
            mOwner->PointDoubleClicked(this, mIndex, e);
    });
}

void DraggablePoint::mouseEnter(const juce::MouseEvent& e)
{
    Guarded("DraggablePoint::mouseEnter", [&] {
        if (mOwner != nullptr)
            mOwner->PointEntered(this, mIndex, e);
    });
    // Members are still written after the callback, so the owner must not delete the point from
    // PointEntered; the same holds for PointExited.
    mGrowing = true;
    if (!isTimerRunning())
        startTimer(kHoverIntervalMs);
}

void DraggablePoint::mouseExit(const juce::MouseEvent& e)
{
    Guarded("DraggablePoint::mouseExit", [&] {
        if (mOwner != nullptr)
            mOwner->PointExited(this, mIndex, e);
    });
    // Growth in progress is not cancelled: with both flags set, timerCallback finishes growing and
    // then shrinks, so a brief pass over the point still shows the full size.
    mShrinking = true;
    if (!isTimerRunning())
        startTimer(kHoverIntervalMs);
}

// Ignoring the coordinates makes the whole rectangle react, not just the drawn disc. On false,
// JUCE offers the click to whatever lies behind.
bool DraggablePoint::hitTest(int, int)
{
    return isEnabled();
}

// Moves the diameter one pixel per tick and pins it to the limit on overshoot. At scale 1, growth
// goes from 10.4 to 15.4 in five ticks; the sixth would give 16.4, so it lands on 15.6 and clears
// the flag.
void DraggablePoint::timerCallback()
{
    const float scale = GetPointScale();
    const float base = static_cast<float>(mBaseSize);
    if (mGrowing)
    {
        mDiameter += 1.0f;
        if (mDiameter > kHoverRatio * base * scale)
        {
            mDiameter = kHoverRatio * base * scale;
            mGrowing = false;
        }
    }
    else if (mShrinking)
    {
        mDiameter -= 1.0f;
        if (mDiameter < kNormalRatio * base * scale)
        {
            mDiameter = kNormalRatio * base * scale;
            mShrinking = false;
        }
    }
    if (!mGrowing && !mShrinking)
        stopTimer();
    repaint();
}

void DraggablePoint::resizedChildren()
{
    SmartComponent::resizedChildren();
    mDiameter = kNormalRatio * static_cast<float>(mBaseSize) * GetPointScale();
}

void DraggablePoint::Paint(juce::Graphics& g)
{
    // A drag counts too, so a point displayed on hover stays visible when the pointer leaves it
    // mid-drag.
    const bool hovered = isMouseOverOrDragging();
    if (mDisplayOnHover && !hovered)
        return;
    const float scale = GetPointScale();
    const juce::Colour outline = mColour;
    const juce::Colour fill = mFill ? mColour : mColour.withAlpha(hovered ? kHoverFillAlpha : kIdleFillAlpha);
    g.setColour(outline);
    const float width = static_cast<float>(getWidth());
    const float off = (width - mDiameter) / 2.0f;
    const juce::Image image = HasNamedImage("bg-image") ? GetNamedImage("bg-image") : juce::Image();

    if (mShape == kShapeSquare)
    {
        if (image.isValid())
        {
            g.drawImage(image, static_cast<int>(off), static_cast<int>(off), static_cast<int>(mDiameter),
                        static_cast<int>(mDiameter), 0, 0, image.getWidth(), image.getHeight());
            return;
        }
        g.drawRect(off, off, mDiameter, mDiameter, 2.0f * scale);
        g.setColour(fill);
        g.fillRect(off, off, mDiameter, mDiameter);
        return;
    }
    if (mShape != kShapeCircle)
        return;

    if (image.isValid() && mDisplayImage)
    {
        const float d2 = mDiameter + 4.0f * scale;
        const float origin = (width - d2) / 2.0f;
        // Restores the clip region when this block ends; the ring drawn below is wider than the
        // clip and would be cut away otherwise.
        juce::Graphics::ScopedSaveState saved(g);
        juce::Path clip;
        clip.addEllipse(origin, origin, d2, d2);
        g.reduceClipRegion(clip);
        const int side = static_cast<int>(std::ceil(d2));
        const int corner = static_cast<int>(std::floor(origin));
        g.drawImage(image, corner, corner, side, side, 0, 0, image.getWidth(), image.getHeight());
    }
    else
    {
        g.drawEllipse(off, off, mDiameter, mDiameter, 2.0f * scale);
        g.setColour(fill);
        g.fillEllipse(off, off, mDiameter, mDiameter);
    }
    if (mCircled)
    {
        g.setColour(outline.withAlpha(kRingAlpha));
        // Based on mBaseSize and not mDiameter, so at scale 1 the ring stays 23.4 across while the
        // disc grows inside it.
        const float ring = kRingRatio * static_cast<float>(mBaseSize) * scale;
        const float origin = (width - ring) / 2.0f;
        g.drawEllipse(origin, origin, ring, ring, (4.0f / 3.0f) * scale);
    }
}

} // namespace Velmora::JuceVelmoraLib
