/*
 * Edits an envelope as a row of draggable points joined by bendable segments and draws it as one
 * filled outline. The values live in normalised arrays indexed by point, and the component at
 * position i shows entry i. A point edit goes into the arrays, then UpdatePointPosition moves the
 * point, PlaceSegmentHandle puts the handles back on the curve, and both rebuild the path that
 * PaintEnvelope draws. A handle drag enters the arrays through UpdateBendFromHandle instead. The
 * Send calls pass edits on. ReadAttributes has to run before the points are created, because it
 * resizes and zeroes the arrays.
 */
#include "jucevelmoralib/src/widgets/curves/imultipointenvelopeeditor.h"

#include "basictools/cexception.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/alookandfeel.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// Pixels by which the outline runs past both sides, so that its vertical closing edges lie outside
// the component.
constexpr float kPathOverhang = 5.0f;
// Bends smaller than this are drawn as one straight line instead of pixel by pixel.
constexpr float kMinimumBend = 0.0001f;
constexpr int kPointSide = 64;
constexpr int kHandleWidth = 26;
constexpr int kHandleHeight = 38;

} // namespace

// Height at x of an exponential curve from (x0, y0) to (x1, y1). A positive k keeps the curve near
// y0 for longer, a negative k brings it towards y1 sooner. With y0 = 0, y1 = 1 and k = 2, the
// middle gives expm1(1) / expm1(2) = 1.718 / 6.389, about 0.27, where a straight line gives 0.5.
float ComputeBentSegmentValue(float x0, float y0, float x1, float y1, float x, float k)
{
    // The exponential form would be 0 / 0 at k = 0, so a zero or NaN bend takes the straight line.
    if (k == 0.0f || std::isnan(k))
    {
        if (x0 == x1)
            return (y0 + y1) * 0.5f;
        const float s = (y1 - y0) / (x1 - x0);
        return y0 - s * x0 + s * x;
    }
    // A vertical segment has no single height at x, and the division below would be by zero, so
    // the middle stands in for it.
    if (x0 == x1)
        return (y0 + y1) * 0.5f;
    const float y = y0 + (y1 - y0) * std::expm1(k * (x - x0) / (x1 - x0)) / std::expm1(k);
    // For a large positive k both expm1 calls overflow to infinity and their quotient is NaN; the
    // result then falls back to an end value.
    if (std::isnan(y))
        return k > 0.0f ? y0 : y1;
    return y;
}

// ---- BendableSegment ----

IMultiPointEnvelopeEditor::BendableSegment::BendableSegment(const std::string& name, IMultiPointEnvelopeEditor* editor,
                                                            int index)
    : SmartComponent(name), mEditor(editor), mIndex(index)
{
    setSize(kHandleWidth, kHandleHeight);
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
}

// Keeps the bend within the editor's limit on either side. std::clamp needs a limit that is not
// negative, which ReadAttributes enforces for max-tension.
void IMultiPointEnvelopeEditor::BendableSegment::SetBend(float bend)
{
    const float max = mEditor->GetMaxBend();
    mBend = std::clamp(bend, -max, max);
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    // Lets the drag go on after the pointer has reached the edge of the screen; mouseUp turns this
    // off again.
    e.source.enableUnboundedMouseMovement(true);
    mLastDrag = static_cast<float>(juce::roundToInt(e.getDistanceFromDragStartY()));
}

// Turns vertical movement since the previous event into a change of bend. The handle's own value
// changes first, UpdateBendFromHandle copies it into the editor's array, and only then may
// PlaceSegmentHandle run, because that call sets the handle's bend back from the array.
void IMultiPointEnvelopeEditor::BendableSegment::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    const float d = static_cast<float>(juce::roundToInt(e.position.y - e.mouseDownPosition.y));
    const float delta = mLastDrag - d;
    mLastDrag = d;
    // The right button or Ctrl makes the drag ten times finer.
    const bool fine = e.mods.isRightButtonDown() || e.mods.isCtrlDown();
    float g = delta / (fine ? 500.0f : 50.0f);
    // Where the right point lies lower on screen, a positive bend lifts the curve instead of
    // lowering it. Flipping the sign makes the curve follow the mouse on rising and falling
    // segments alike.
    if (mIndex + 1 < mEditor->GetPointCount() &&
        mEditor->GetPoint(mIndex)->getY() < mEditor->GetPoint(mIndex + 1)->getY())
        g = -g;
    const float b = mBend;
    // Steps on a logarithmic scale, so strong bends change faster than weak ones. For b >= 0 this
    // equals (b + 1) * exp(-g) - 1: from b = 1, g = -0.5 leads to 2 * 1.649 - 1, about 2.30. The
    // negative branch mirrors it.
    const float bent = b >= 0.0f ? std::expm1(std::log(b + 1.0f) - g) : -std::expm1(std::log(1.0f - b) + g);
    SetBend(bent);
    mEditor->UpdateBendFromHandle(mIndex);
    mEditor->PlaceSegmentHandle(mIndex);
    if (!mEditor->IsSetValueOnMouseUp())
        mEditor->SendSegmentBend(mIndex);
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    juce::MouseInputSource source(e.source);
    source.enableUnboundedMouseMovement(false);
    // Puts the pointer back on the handle, which has moved with the curve while the pointer
    // travelled freely.
    source.setScreenPosition(localPointToGlobal(getLocalBounds().getCentre()).toFloat());
    if (mEditor->IsSetValueOnMouseUp())
        mEditor->SendSegmentBend(mIndex);
}

// Straightens the segment: a bend of 0 is stored as 0.5 in the array when the bend limit is above
// 0. The value is sent at once, even if drags send theirs only on release.
void IMultiPointEnvelopeEditor::BendableSegment::mouseDoubleClick(const juce::MouseEvent&)
{
    SetBend(0.0f);
    mEditor->UpdateBendFromHandle(mIndex);
    mEditor->PlaceSegmentHandle(mIndex);
    mEditor->SendSegmentBend(mIndex);
    mEditor->BuildEnvelopePath();
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseEnter(const juce::MouseEvent&)
{
    // Paint picks its colour, and whether to draw at all, from the hover state, so entering and
    // leaving both need a repaint.
    repaint();
}

void IMultiPointEnvelopeEditor::BendableSegment::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void IMultiPointEnvelopeEditor::BendableSegment::Paint(juce::Graphics& g)
{
    const bool over = isMouseOver();
    if (mHiddenUnlessHovered && !over)
        return;
    const juce::Colour colour = mEditor->GetSegmentColour();
    // The cast selects the overload that takes alpha as 0..255; the other one expects a float from
    // 0 to 1.
    g.setColour(over ? colour.brighter(0.4f) : colour.withAlpha(static_cast<juce::uint8>(127)));
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // Splits the height into two arrows and a gap. At 26 by 38 the gap is 26 * 4 / 13 = 8 and each
    // arrow is (38 - 8) / 2 = 15 high.
    const float gap = w * 4.0f / 13.0f;
    const float top = (h - gap) / 2.0f;
    juce::Path arrows;
    arrows.addTriangle(0.5f * w, 0.0f, 0.8f * w, top, 0.2f * w, top);
    arrows.addTriangle(0.2f * w, top + gap, 0.8f * w, top + gap, 0.5f * w, h);
    g.fillPath(arrows);
}

// ---- RandomnessMarker ----

IMultiPointEnvelopeEditor::RandomnessMarker::RandomnessMarker(const std::string& name, int index,
                                                              juce::Rectangle<int> bounds)
    : SmartComponent(name), mIndex(index)
{
    // Markers are added after their points and so lie above them; without this they would catch
    // the clicks meant for the points.
    setInterceptsMouseClicks(false, false);
    setSize(bounds.getWidth(), bounds.getHeight());
}

void IMultiPointEnvelopeEditor::RandomnessMarker::SetHighlighted(bool highlighted)
{
    if (mHighlighted == highlighted)
        return;
    mHighlighted = highlighted;
    repaint();
}

void IMultiPointEnvelopeEditor::RandomnessMarker::CentreOn(int x, int y)
{
    setTopLeftPosition(x - getWidth() / 2, y - getHeight() / 2);
}

// Paints the random range of a point as wedges that leave its disc and fade out towards their
// tips: up and down for Y, left and right for X.
void IMultiPointEnvelopeEditor::RandomnessMarker::Paint(juce::Graphics& g)
{
    if (mRandomX == 0.0f && mRandomY == 0.0f)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float p = static_cast<float>(mPointSize);
    const juce::Point<float> centre(w / 2.0f, h / 2.0f);
    const float alpha = mHighlighted ? 0.5f : 0.3f;
    // Builds a closed shape from the tip to an arc on the disc's edge. Arc angles run clockwise
    // from twelve o'clock, so -pi/4 to pi/4 is the top quarter and -3pi/4 to -pi/4 the left one.
    auto wedge = [&](juce::Point<float> tip, float from, float to) {
        juce::Path path;
        path.startNewSubPath(tip);
        path.addCentredArc(centre.x, centre.y, p / 2.0f, p / 2.0f, 0.0f, from, to, false);
        path.closeSubPath();
        return path;
    };
    auto fillWedge = [&](const juce::Path& path, juce::Point<float> tip) {
        g.setGradientFill(juce::ColourGradient(mColour.withAlpha(alpha), centre, mColour.withAlpha(0.0f), tip, true));
        g.fillPath(path);
    };
    // A range no larger than the disc would leave its tip inside the disc, so nothing is drawn for
    // it. With h = 200, p = 64 and mRandomY = 0.5, the range of 100 pixels exceeds 64 and the tip
    // lies at y = 50, above the disc's top at 68.
    if (h * mRandomY > p)
    {
        const juce::Point<float> tip(w / 2.0f, (h - h * mRandomY) / 2.0f);
        const juce::Path up = wedge(tip, -juce::MathConstants<float>::pi / 4.0f, juce::MathConstants<float>::pi / 4.0f);
        fillWedge(up, tip);
        juce::Path down(up);
        down.applyTransform(juce::AffineTransform::verticalFlip(h));
        fillWedge(down, {tip.x, h - tip.y});
    }
    if (w * mRandomX > p)
    {
        const juce::Point<float> tip((w - w * mRandomX) / 2.0f, h / 2.0f);
        const juce::Path left = wedge(tip, -3.0f * juce::MathConstants<float>::pi / 4.0f,
                                      -juce::MathConstants<float>::pi / 4.0f);
        fillWedge(left, tip);
        juce::Path right(left);
        right.applyTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::pi, centre.x, centre.y));
        fillWedge(right, {w - tip.x, tip.y});
    }
}

// ---- IMultiPointEnvelopeEditor ----

IMultiPointEnvelopeEditor::IMultiPointEnvelopeEditor(const std::string& name) : SmartComponent(name)
{
    mPath.setUsingNonZeroWinding(true);
    RegisterSignalInt("PointMoved", &mPointMoved);
    // Gives the arrays a valid size before any attribute has been read.
    SizeArrays();
}

IMultiPointEnvelopeEditor::~IMultiPointEnvelopeEditor()
{
    // Detaches the child components while the editor and the objects that own them still exist.
    DeleteChildren();
}

int IMultiPointEnvelopeEditor::GetPointSize() const
{
    return static_cast<int>(kPointSide * GetScale());
}

int IMultiPointEnvelopeEditor::GetHandleWidth() const
{
    return static_cast<int>(kHandleWidth * GetScale());
}

int IMultiPointEnvelopeEditor::GetHandleHeight() const
{
    return static_cast<int>(kHandleHeight * GetScale());
}

// The height at which the outline is closed: the middle, the bottom edge, or half a point above
// the bottom. At a height of 200 with 64-pixel points these are 100, 200 and 168, the last being
// where SetPointCount places a value of 0.
float IMultiPointEnvelopeEditor::GetBaseline() const
{
    if (mCentredBaseline)
        return static_cast<float>(getHeight()) * 0.5f;
    if (mFillBottom)
        return static_cast<float>(getHeight());
    return static_cast<float>(getHeight() - GetPointSize() / 2);
}

// Reserves room for the largest point count, so adding a point never resizes an array. All stored
// values are lost. At least one entry is kept, which stops n - 1 from wrapping around; there is
// one bend fewer than points.
void IMultiPointEnvelopeEditor::SizeArrays()
{
    const auto n = static_cast<size_t>(std::max(mMaxPoints, 1));
    mX.assign(n, 0.0f);
    mY.assign(n, 0.0f);
    mRandomX.assign(n, 0.0f);
    mRandomY.assign(n, 0.0f);
    mBends.assign(n - 1, 0.0f);
}

// Removes each component from its parent before clear() destroys it. mPointCount is left alone, so
// a caller that goes on using the editor has to bring the count and the vectors back in step.
void IMultiPointEnvelopeEditor::DeleteChildren()
{
    for (auto it = mHandles.rbegin(); it != mHandles.rend(); ++it)
        removeChildComponent(it->get());
    for (auto it = mMarkers.rbegin(); it != mMarkers.rend(); ++it)
        removeChildComponent(it->get());
    for (auto it = mPoints.rbegin(); it != mPoints.rend(); ++it)
        removeChildComponent(it->get());
    mPoints.clear();
    mMarkers.clear();
    mHandles.clear();
}

void IMultiPointEnvelopeEditor::ReadAttributes(const ParametersAttributes&, const XmlNode* node,
                                               UIBuilderContext& context)
{
    ReadPointStyle(node, context);
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const std::string nodeName = std::string(node->name(), node->name_size());
    const char* location = "jucevelmoralib/src/widgets/curves/imultipointenvelopeeditor";

    const XmlAttribute* colour = GetNodeAttribute("segment-color", node, style);
    XmlTools::RequireAttribute(colour, location, __LINE__, "segment-color", {});
    mSegmentColour = AColour::GetColourFromAttribute(colour, context);

    const XmlAttribute* maxPoints = GetNodeAttribute("max-points", node, style);
    XmlTools::RequireAttribute(maxPoints, location, __LINE__, "max-points", {});
    const OptionalNumber max = GetOptionalNumberAttribute("max-points", node, style, context.mNumberConstants);
    const int maxCount = ToBoundedInt(max.mValue, "max-points");
    // Two is the least count that still forms a segment. Both limits are checked before either is
    // stored, so a throw here leaves the previous ones in place.
    if (maxCount < 2)
        VTHROW(GetName() + ": attribute max-points must be at least 2: " + std::to_string(maxCount));
    const OptionalNumber min = GetOptionalNumberAttribute("min-points", node, style, context.mNumberConstants);
    const int minCount = min.mPresent ? ToBoundedInt(min.mValue, "min-points") : 2;
    if (minCount < 2 || minCount > maxCount)
        VTHROW(GetName() + ": attribute min-points must lie between 2 and max-points (" + std::to_string(maxCount) +
               "): " + std::to_string(minCount));
    mMaxPoints = maxCount;
    mMinPoints = minCount;
    const OptionalNumber tension = GetOptionalNumberAttribute("max-tension", node, style, context.mNumberConstants);
    if (tension.mPresent)
    {
        if (!std::isfinite(tension.mValue) || tension.mValue < 0.0)
            VTHROW(GetName() + ": attribute max-tension must be a number not below 0");
        mMaxBend = static_cast<float>(tension.mValue);
    }
    // An absent attribute leaves the member at the value it already has.
    auto readFlag = [&](const char* name, bool& target) {
        if (const XmlAttribute* a = GetNodeAttribute(name, node, style))
            target = XmlTools::ReadBoolAttributeWithConstants(a, nodeName, context.mNumberConstants);
    };
    readFlag("constrained-last-point", mLastPointPinned);
    readFlag("draw-alpha", mDrawFill);
    readFlag("fill-bottom", mFillBottom);
    readFlag("set-value-on-mouse-up", mSetValueOnMouseUp);
    // The limit may have changed, so the arrays have to be sized anew.
    SizeArrays();
}

void IMultiPointEnvelopeEditor::UpdateAfterChildrenLoading()
{
    // Remembers the height the layout was made for; PaintEnvelope scales its line and glow against
    // it.
    mReferenceHeight = getHeight();
    CreatePoints(false);
}

// Rebuilds all components and reloads the arrays. Positions are set only after every point and
// handle exists, since a handle is placed from the centres of the points on both of its sides and
// the path needs all handles.
void IMultiPointEnvelopeEditor::CreatePoints(bool notify)
{
    mPointCount = std::min(std::max(GetInitialPointCount(), mMinPoints), mMaxPoints);
    DeleteChildren();
    const int pointSize = GetPointSize();
    for (int i = 0; i < mPointCount; ++i)
    {
        auto point = std::make_unique<DraggablePoint>("Point " + std::to_string(i), this, i, juce::Point<int>());
        point->setSize(pointSize, pointSize);
        addAndMakeVisible(point.get());
        mPoints.push_back(std::move(point));
        if (mShowRandomness)
        {
            RandomX(i) = GetPointRandomX(i);
            RandomY(i) = GetPointRandomY(i);
            auto marker = std::make_unique<RandomnessMarker>("RandMarker " + std::to_string(i), i, MarkerBounds());
            marker->SetColour(mSegmentColour);
            marker->SetPointSize(pointSize);
            marker->SetRandomness(RandomX(i), RandomY(i));
            addAndMakeVisible(marker.get());
            mMarkers.push_back(std::move(marker));
        }
        Y(i) = GetPointY(i);
        // A pinned last point belongs to the right edge, whatever position was loaded for it.
        X(i) = (mLastPointPinned && i == mPointCount - 1) ? 1.0f : GetPointX(i);
    }
    for (int i = 0; i + 1 < mPointCount; ++i)
    {
        auto handle = CreateSegmentHandle("Segment " + std::to_string(i), i);
        handle->setSize(GetHandleWidth(), GetHandleHeight());
        handle->SetBend(0.0f);
        addAndMakeVisible(handle.get());
        // Handles go behind the points, so that a point wins the mouse where the two overlap.
        handle->toBack();
        mHandles.push_back(std::move(handle));
        Bend(i) = GetSegmentBend(i);
    }
    // The pinned position was forced to 1 above and may differ from the loaded one, so it is
    // passed on when asked for.
    if (notify && mLastPointPinned && mPointCount > 0)
        SendPoint(mPointCount - 1);
    HighlightPoint(0, true);
    for (int i = 0; i < mPointCount; ++i)
        UpdatePointPosition(i);
    for (int i = 0; i + 1 < mPointCount; ++i)
        PlaceSegmentHandle(i);
}

std::unique_ptr<IMultiPointEnvelopeEditor::BendableSegment>
IMultiPointEnvelopeEditor::CreateSegmentHandle(const std::string& name, int i)
{
    return std::make_unique<BendableSegment>(name, this, i);
}

void IMultiPointEnvelopeEditor::SetCentredBaseline(bool centred)
{
    if (mCentredBaseline == centred)
        return;
    mCentredBaseline = centred;
    BuildEnvelopePath();
}

// Index of the last point at or left of px, which is also the segment that px falls in. With
// centres 0, 100 and 200, px = 100 and px = 150 both give 1 and px = 250 gives 2. The result is -1
// when px lies left of the first point or there are no points.
int IMultiPointEnvelopeEditor::SegmentIndexAt(int px) const
{
    for (int i = 0; i < mPointCount; ++i)
        if (mPoints[static_cast<size_t>(i)]->GetCentre().x > px)
            return i - 1;
    return mPointCount - 1;
}

// Inserts a point after the one found left of px and returns its index, or -1 when the limit is
// reached. The new components are appended at the end and only the array values move up, so every
// component keeps its index; the position updates afterwards bring the picture in line.
int IMultiPointEnvelopeEditor::AddPoint(int px, int py, float bendBefore, float bendAfter, bool notify)
{
    if (mPointCount >= mMaxPoints)
        return -1;
    const int s = SegmentIndexAt(px);
    ++mPointCount;
    const int n = s + 1;
    const int j = mPointCount - 1;
    const int pointSize = GetPointSize();
    auto point = std::make_unique<DraggablePoint>("Point " + std::to_string(j), this, j, juce::Point<int>(px, py));
    point->setSize(pointSize, pointSize);
    point->SetRelativePosition(px, py);
    addAndMakeVisible(point.get());
    mPoints.push_back(std::move(point));
    if (mShowRandomness)
    {
        auto marker = std::make_unique<RandomnessMarker>("RandMarker " + std::to_string(j), j, MarkerBounds());
        marker->CentreOn(px, py);
        marker->SetPointSize(pointSize);
        marker->SetColour(mSegmentColour);
        addAndMakeVisible(marker.get());
        mMarkers.push_back(std::move(marker));
    }
    if (j >= 1)
    {
        auto handle = CreateSegmentHandle("Segment " + std::to_string(mPointCount - 2), mPointCount - 2);
        handle->setSize(GetHandleWidth(), GetHandleHeight());
        addAndMakeVisible(handle.get());
        handle->toBack();
        mHandles.push_back(std::move(handle));
        // Runs from the top down so that no value is overwritten before it is copied. Inserting at
        // n = 2 into four points moves entries 3 and 2 to 4 and 3, and bends 2 and 1 to 3 and 2;
        // bends 1 and 2 are then set below.
        for (int m = mPointCount - 1; m >= n + 1; --m)
        {
            X(m) = X(m - 1);
            Y(m) = Y(m - 1);
            RandomX(m) = RandomX(m - 1);
            RandomY(m) = RandomY(m - 1);
            if (m >= 2)
                Bend(m - 1) = Bend(m - 2);
        }
    }
    // The index passed along is that of the point to the left, and may be -1.
    X(n) = PixelToPointX(px, s);
    Y(n) = std::clamp(PixelToPointY(py), 0.0f, 1.0f);
    RandomX(n) = RandomY(n) = 0.0f;
    if (mShowRandomness)
    {
        mMarkers[static_cast<size_t>(n)]->SetRandomness(0.0f, 0.0f);
        mMarkers[static_cast<size_t>(n)]->repaint();
    }
    const int segments = mPointCount - 1;
    // The split segment s ends at the new point and segment n starts there. Each bend is written
    // only if that segment exists: a point added at the far right has none after it.
    if (s >= 0 && s < segments)
        Bend(s) = bendBefore;
    if (n < segments)
        Bend(n) = bendAfter;
    // Listeners hear of the point when the arrays are complete but before the components have
    // moved.
    for (EnvelopeListener* listener : mListeners)
        listener->PointAdded(n);
    // Starts one point earlier, because the segment before the new point has changed too.
    UpdatePointsFrom(std::max(s, 0));
    PlaceSegmentHandlesFrom(std::max(s, 0));
    if (notify)
    {
        OnPointAdded(n);
        // The count goes out before the values, and all points from n on are sent because their
        // indices have shifted.
        SendPointCount();
        SendPointsFrom(n);
    }
    return n;
}

// Removes point i unless the count is at its minimum, the last point is protected or a listener
// objects. As in AddPoint only the values shift, and it is the last component of each kind that
// goes.
void IMultiPointEnvelopeEditor::RemovePoint(int i, bool notify)
{
    if (mPointCount <= mMinPoints || i < 0 || i > mPointCount - 1)
        return;
    if (i == mPointCount - 1 && (mLastPointPinned || !CanRemoveLastPoint()))
        return;
    bool agreed = true;
    // The call stands left of && so that every listener is asked, even after one has refused.
    for (EnvelopeListener* listener : mListeners)
        agreed = listener->PointRemoved(i) && agreed;
    if (!agreed)
        return;
    for (int m = i; m <= mPointCount - 2; ++m)
    {
        X(m) = X(m + 1);
        Y(m) = Y(m + 1);
        RandomX(m) = RandomX(m + 1);
        RandomY(m) = RandomY(m + 1);
    }
    // The bend after point i disappears with it, while the one before it is kept and now reaches
    // to the next point. Removing point 2 of five copies bend 3 to 2.
    for (int m = i; m <= mPointCount - 3; ++m)
        Bend(m) = Bend(m + 1);
    // Components leave their parent before the resize calls below destroy them.
    removeChildComponent(mPoints.back().get());
    if (!mHandles.empty())
        removeChildComponent(mHandles.back().get());
    if (mShowRandomness && !mMarkers.empty())
        removeChildComponent(mMarkers.back().get());
    --mPointCount;
    mPoints.resize(static_cast<size_t>(mPointCount));
    mHandles.resize(static_cast<size_t>(std::max(mPointCount - 1, 0)));
    if (mShowRandomness)
        mMarkers.resize(static_cast<size_t>(mPointCount));
    // Stored indices may now point past the end and have to be brought back before they are used
    // again.
    if (mDraggedPoint >= mPointCount)
        mDraggedPoint = -1;
    if (mHighlightedPoint >= mPointCount)
        mHighlightedPoint = std::max(mPointCount - 1, 0);
    const int from = std::max(i - 1, 0);
    UpdatePointsFrom(from);
    PlaceSegmentHandlesFrom(from);
    if (notify)
    {
        OnPointRemoved(i);
        SendPointCount();
        SendPointsFrom(i);
    }
}

// Stores a new position for point i after limiting it to its neighbours and to a height from 0 to
// 1. The value is sent only when sendNow is set; otherwise PointReleased does it.
void IMultiPointEnvelopeEditor::MovePoint(int px, int py, int i, bool sendNow, bool)
{
    if (i < 0 || i >= mPointCount)
        return;
    X(i) = PixelToPointX(ClampPointX(i, px, false), i - 1);
    Y(i) = std::clamp(PixelToPointY(py), 0.0f, 1.0f);
    UpdatePointPosition(i);
    NotifyPointMoved(i);
    if (sendNow)
        SendPoint(i);
}

// Limits a pixel position so that points never pass each other: with neighbours at 100 and 200,
// 250 becomes 200 and 50 becomes 100. The first point stays at 0 and a pinned last point at the
// full width.
int IMultiPointEnvelopeEditor::ClampPointX(int i, int px, bool keepLastInside)
{
    if (i < 1)
        return 0;
    int upper = 0;
    if (i < mPointCount - 1)
    {
        upper = mPoints[static_cast<size_t>(i + 1)]->GetCentre().x;
        // Allows this point to move as far as the last one still has room on the right. In a width
        // of 400, with this point at 100 and the last at 350, the limit is 100 + 400 - 350 = 150.
        if (keepLastInside)
            upper = mPoints[static_cast<size_t>(i)]->GetCentre().x + getWidth() -
                    mPoints[static_cast<size_t>(mPointCount - 1)]->GetCentre().x;
    }
    else
    {
        upper = getWidth();
        if (mLastPointPinned)
            return upper;
    }
    if (px >= upper)
        return upper;
    return std::max(px, mPoints[static_cast<size_t>(i - 1)]->GetCentre().x);
}

// Brings the editor to n points, kept within the limits, and then reloads every value. Nothing is
// sent.
void IMultiPointEnvelopeEditor::SetPointCount(int n)
{
    n = std::clamp(n, mMinPoints, mMaxPoints);
    if (n == mPointCount)
        return;
    const int half = GetPointSize() / 2;
    // Point centres keep half a point's distance from the top and bottom, so a value of 1 lies at
    // half and a value of 0 at half + usable.
    const int usable = getHeight() - 2 * half;
    const int oldCount = mPointCount;
    if (n > oldCount)
    {
        // Each added point needs the bends on both of its sides, so the one after it is carried
        // over as the one before the next point. Past the last segment 0.5 is used, which means
        // straight.
        float bendBefore = oldCount > 0 ? GetSegmentBend(oldCount - 1) : 0.5f;
        for (int m = oldCount; m < n; ++m)
        {
            const float bendAfter = (m < mMaxPoints - 1) ? GetSegmentBend(m) : 0.5f;
            AddPoint(static_cast<int>(GetPointX(m) * static_cast<float>(getWidth())),
                     static_cast<int>((1.0f - GetPointY(m)) * static_cast<float>(usable) + static_cast<float>(half)),
                     bendBefore, bendAfter, false);
            bendBefore = bendAfter;
        }
    }
    else
    {
        // Takes the points just before the last one, since RemovePoint can refuse the last. Going
        // from five to three removes index 3 and then index 2.
        for (int k = 0; k < oldCount - n; ++k)
            RemovePoint(oldCount - 2 - k, false);
    }
    // The points were added by way of whole pixels and the removals shifted values, so the exact
    // numbers are loaded again.
    for (int i = 0; i < mPointCount; ++i)
    {
        X(i) = GetPointX(i);
        Y(i) = GetPointY(i);
        RandomX(i) = GetPointRandomX(i);
        RandomY(i) = GetPointRandomY(i);
        if (mShowRandomness)
        {
            mMarkers[static_cast<size_t>(i)]->SetRandomness(RandomX(i), RandomY(i));
            mMarkers[static_cast<size_t>(i)]->repaint();
        }
        mPoints[static_cast<size_t>(i)]->SetRelativePosition(
            static_cast<int>(X(i) * static_cast<float>(getWidth())),
            static_cast<int>((1.0f - Y(i)) * static_cast<float>(usable) + static_cast<float>(half)));
    }
    for (int i = 0; i + 1 < mPointCount; ++i)
        Bend(i) = GetSegmentBend(i);
    for (int i = 0; i < mPointCount; ++i)
        UpdatePointPosition(i);
    for (int i = 0; i + 1 < mPointCount; ++i)
        PlaceSegmentHandle(i);
}

// Moves the circle from the old point to the new one, so that one point at most carries it. An
// index outside the range is ignored, which lets mouseDown pass on a -1 from AddPoint.
void IMultiPointEnvelopeEditor::HighlightPoint(int i, bool)
{
    if (i < 0 || i >= mPointCount)
        return;
    if (mHighlightedPoint >= 0 && mHighlightedPoint < mPointCount)
    {
        mPoints[static_cast<size_t>(mHighlightedPoint)]->SetCircled(false);
        if (mShowRandomness)
            mMarkers[static_cast<size_t>(mHighlightedPoint)]->SetHighlighted(false);
    }
    mPoints[static_cast<size_t>(i)]->SetCircled(true);
    if (mShowRandomness)
        mMarkers[static_cast<size_t>(i)]->SetHighlighted(true);
    mHighlightedPoint = i;
}

void IMultiPointEnvelopeEditor::UpdateBendFromHandle(int i)
{
    if (i < 0 || i + 1 >= mPointCount)
        return;
    // Maps -mMaxBend..mMaxBend to 0..1, with 0.5 as straight: for a limit of 8, a bend of 4 is
    // stored as (8 + 4) / 16 = 0.75. A limit of 0 would divide by zero. PlaceSegmentHandle holds
    // the inverse, so the two must change together.
    Bend(i) = mMaxBend == 0.0f ? 0.0f : (mMaxBend + mHandles[static_cast<size_t>(i)]->GetBend()) / (2.0f * mMaxBend);
}

// Moves the component of point i to where its array values put it, then tells the signal and the
// listeners. The first point is held at the left edge, and a pinned last one at the right edge.
void IMultiPointEnvelopeEditor::UpdatePointPosition(int i)
{
    if (i < 0 || i > mPointCount - 1)
        return;
    const int py = PointYToPixel(i);
    int px = 0;
    if (i == 0)
        px = 0;
    else if (i == mPointCount - 1 && mLastPointPinned)
        px = getWidth();
    else
        px = PointXToPixel(i);
    DraggablePoint* point = mPoints[static_cast<size_t>(i)].get();
    point->SetRelativePosition(px, py);
    mPointMoved(i);
    for (EnvelopeListener* listener : mListeners)
        listener->PointPositionChanged(point, i);
    if (mShowRandomness)
    {
        RandomnessMarker* marker = mMarkers[static_cast<size_t>(i)].get();
        marker->CentreOn(px, py);
        marker->SetRandomness(RandomX(i), RandomY(i));
        marker->repaint();
    }
    // Comes last because the path is built from the centres of the components, not from the
    // arrays.
    BuildEnvelopePath();
}

void IMultiPointEnvelopeEditor::NotifyPointMoved(int i)
{
    mPointMoved(i);
}

void IMultiPointEnvelopeEditor::SendPointsFrom(int i)
{
    for (int j = std::max(i, 0); j <= mPointCount - 2; ++j)
    {
        SendPoint(j);
        SendSegmentBend(j);
        SendPointRandomness(j);
    }
    // The last point has no segment after it, so no bend is sent for it.
    if (mPointCount > 0)
    {
        SendPoint(mPointCount - 1);
        SendPointRandomness(mPointCount - 1);
    }
}

// Centres handle i on its curve, halfway between the two points, and gives it the stored bend.
// Both points must already be in place.
void IMultiPointEnvelopeEditor::PlaceSegmentHandle(int i)
{
    if (i < 0 || i + 1 >= mPointCount)
    {
        std::cout << "out of bounds dragging" << std::endl;
        return;
    }
    const juce::Point<int> c0 = mPoints[static_cast<size_t>(i)]->GetCentre();
    const juce::Point<int> c1 = mPoints[static_cast<size_t>(i + 1)]->GetCentre();
    // Back from 0..1 to a signed bend: 0.75 with a limit of 8 gives 16 * 0.75 - 8 = 4.
    const float k = mMaxBend * 2.0f * Bend(i) - mMaxBend;
    const float midX = (static_cast<float>(c0.x) + static_cast<float>(c1.x)) * 0.5f;
    BendableSegment* handle = mHandles[static_cast<size_t>(i)].get();
    const int x = static_cast<int>(midX - static_cast<float>(GetHandleWidth()) * 0.5f);
    // From (0, 100) to (100, 0) with k = 2 the curve is at about 73 in the middle, so a 26 by 38
    // handle gets its top left corner at (37, 54).
    const float v = k != 0.0f ? ComputeBentSegmentValue(static_cast<float>(c0.x), static_cast<float>(c0.y),
                                                         static_cast<float>(c1.x), static_cast<float>(c1.y), midX, k)
                              : (static_cast<float>(c0.y) + static_cast<float>(c1.y)) * 0.5f;
    const int y = static_cast<int>(v - static_cast<float>(GetHandleHeight()) * 0.5f);
    handle->setTopLeftPosition(x, y);
    handle->SetBend(k);
    BuildEnvelopePath();
}

void IMultiPointEnvelopeEditor::PlaceSegmentHandlesFrom(int i)
{
    for (int j = std::max(i, 0); j + 1 < mPointCount; ++j)
        PlaceSegmentHandle(j);
}

void IMultiPointEnvelopeEditor::UpdatePointsFrom(int i)
{
    for (int j = std::max(i, 0); j < mPointCount; ++j)
        UpdatePointPosition(j);
}

// Builds the outline from baseline to baseline, past both edges. Bends come from the handles, so a
// changed array value shows only after PlaceSegmentHandle has run for that segment.
void IMultiPointEnvelopeEditor::BuildEnvelopePath()
{
    // Every segment reads its handle below, so the path waits until there are enough of them.
    if (mPointCount == 0 || mHandles.size() + 1 < static_cast<size_t>(mPointCount))
        return;
    const float baseline = GetBaseline();
    juce::Path path;
    path.setUsingNonZeroWinding(true);
    const juce::Point<int> first = mPoints[0]->GetCentre();
    path.startNewSubPath(-kPathOverhang, baseline);
    path.lineTo(-kPathOverhang, static_cast<float>(first.y));
    path.lineTo(static_cast<float>(first.x), static_cast<float>(first.y));
    float closingY = static_cast<float>(first.y);
    for (int i = 1; i < mPointCount; ++i)
    {
        const juce::Point<int> a = mPoints[static_cast<size_t>(i - 1)]->GetCentre();
        const juce::Point<int> b = mPoints[static_cast<size_t>(i)]->GetCentre();
        const float x0 = static_cast<float>(a.x), y0 = static_cast<float>(a.y);
        const float x1 = static_cast<float>(b.x), y1 = static_cast<float>(b.y);
        closingY = y1;
        if (x0 < 0.0f || x1 < 0.0f)
            break;
        const float k = std::clamp(mHandles[static_cast<size_t>(i - 1)]->GetBend(), -mMaxBend, mMaxBend);
        // A bent segment is drawn in steps of one pixel; the line to x1 after the loop makes it
        // end exactly on the point.
        if (x0 != x1 && std::abs(k) >= kMinimumBend && x0 < x1)
            for (float x = x0; x < x1; x += 1.0f)
                path.lineTo(x, ComputeBentSegmentValue(x0, y0, x1, y1, x, k));
        path.lineTo(x1, y1);
    }
    const float right = static_cast<float>(getWidth()) + kPathOverhang;
    path.lineTo(right, closingY);
    path.lineTo(right, baseline);
    // Callers updating several points come here once for each, and an unchanged path costs no
    // repaint.
    if (path == mPath)
        return;
    mPath = path;
    repaint();
}

// Copies the part of the path that lies between the left and right edges of the clip, so that a
// small repaint need not draw the whole curve. Only line segments are carried over; curved path
// elements are passed by. It relies on x running from left to right.
juce::Path IMultiPointEnvelopeEditor::TrimEnvelopePath(juce::Rectangle<int> clip, const juce::Path& path,
                                                       bool centred, int height, float baseline)
{
    const float left = static_cast<float>(clip.getX());
    const float right = static_cast<float>(clip.getRight());
    juce::Path out;
    out.setUsingNonZeroWinding(path.isUsingNonZeroWinding());
    if (centred)
        out.startNewSubPath(left - kPathOverhang, static_cast<float>(height) * 0.5f);
    else
        out.startNewSubPath(-kPathOverhang, baseline);
    bool open = true;
    float u = 0.0f, t = 0.0f;
    // Height at x on the line from the previous vertex (u, t) to the next one: from (0, 100) to
    // (100, 0), x = 25 gives 75.
    auto at = [&](float x, float ax, float by) { return ax == u ? t : t + (by - t) * (x - u) / (ax - u); };
    for (juce::Path::Iterator it(path); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
        {
            if (it.x1 > right)
                break;
            if (it.x1 >= left)
            {
                out.startNewSubPath(it.x1, it.y1);
                open = true;
            }
            u = it.x1;
            t = it.y1;
        }
        else if (it.elementType == juce::Path::Iterator::lineTo)
        {
            const float a = it.x1, b = it.y1;
            // Vertices left of the clip are not copied but remembered, because the first line to
            // cross the edge starts from the latest of them.
            if (a < left)
            {
                u = a;
                t = b;
                continue;
            }
            // The line enters the clip here, so a vertex is added exactly on the left edge.
            if (u < left)
            {
                const float y = at(left, a, b);
                if (open)
                    out.lineTo(left, y);
                else
                    out.startNewSubPath(left, y);
                open = true;
            }
            if (a > right)
            {
                out.lineTo(right, at(right, a, b));
                u = right;
                t = at(right, a, b);
                break;
            }
            if (open)
                out.lineTo(a, b);
            else
                out.startNewSubPath(a, b);
            open = true;
            u = a;
            t = b;
        }
        else if (it.elementType == juce::Path::Iterator::closePath)
        {
            if (open)
                out.closeSubPath();
            open = false;
        }
    }
    // Leads the outline down to the baseline just beyond the right edge, so that the fill is
    // bounded there.
    if (open)
    {
        out.lineTo(right + kPathOverhang, t);
        out.lineTo(right + kPathOverhang, baseline);
    }
    return out;
}

void IMultiPointEnvelopeEditor::Paint(juce::Graphics& g)
{
    SmartComponent::Paint(g);
    PaintEnvelope(g);
}

void IMultiPointEnvelopeEditor::PaintEnvelope(juce::Graphics& g)
{
    if (mPointCount == 0 || mPath.isEmpty())
        return;
    const float r = mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) : 1.0f;
    const float glow = 24.0f * r;
    const float thickness = 3.0f * r;
    const int margin = static_cast<int>(std::ceil(glow));
    // The area is widened by the glow, since a line just outside the clip still shines into it.
    juce::Rectangle<int> area = g.getClipBounds().expanded(margin);
    area.setSize(std::max(area.getWidth(), 0), std::max(area.getHeight(), 0));
    // A path that fits into the area is used as it is, which saves building a trimmed copy.
    const bool whole = area.contains(mPath.getBounds().getSmallestIntegerContainer());
    const juce::Path trimmed = whole ? juce::Path() : TrimEnvelopePath(area, mPath, mCentredBaseline, getHeight(),
                                                                       GetBaseline());
    const juce::Path& drawn = whole ? mPath : trimmed;
    // Only ALookAndFeel can draw the glow; any other look gets a plain stroke.
    if (auto* look = dynamic_cast<ALookAndFeel*>(&getLookAndFeel()))
        look->DrawGlowingPath(g, drawn, thickness, glow, mSegmentColour);
    else
    {
        g.setColour(mSegmentColour);
        g.strokePath(drawn, juce::PathStrokeType(thickness));
    }
    if (mDrawFill)
    {
        g.setColour(mSegmentColour);
        if (mCentredBaseline && getWidth() > 0)
            g.fillRect(0, getHeight() / 2, getWidth(), 1);
        if (!drawn.isEmpty() && !g.getClipBounds().isEmpty())
        {
            g.setColour(mSegmentColour.withAlpha(mFillAlpha));
            g.fillPath(drawn);
        }
    }
}

// Null and repeated listeners are ignored, so none is called twice for one event. The pointers are
// not owned: a listener has to be removed before it is destroyed, and not from inside a callback,
// where the list is being walked.
void IMultiPointEnvelopeEditor::AddEnvelopeListener(EnvelopeListener* listener)
{
    if (listener != nullptr && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void IMultiPointEnvelopeEditor::RemoveEnvelopeListener(EnvelopeListener* listener)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

void IMultiPointEnvelopeEditor::PointDragged(DraggablePoint*, int index, const juce::Point<int>& position,
                                             const juce::MouseEvent& e)
{
    MovePoint(position.x, position.y, index, !mSetValueOnMouseUp, e.mods.isShiftDown());
}

// A right press only marks the point; PointReleased carries out the removal. The first point is
// never marked.
void IMultiPointEnvelopeEditor::PointPressed(DraggablePoint*, int index, const juce::Point<int>&,
                                             const juce::MouseEvent& e)
{
    mLastPressedPoint = index;
    if (index >= 1 && e.mods.isRightButtonDown() && index < mPointCount)
        mRemoveOnRelease = true;
}

void IMultiPointEnvelopeEditor::PointReleased(DraggablePoint*, int index, const juce::Point<int>&,
                                              const juce::MouseEvent&)
{
    // Sent before the removal, after which the same index would mean another point.
    if (mSetValueOnMouseUp)
        SendPoint(index);
    if (mRemoveOnRelease)
    {
        mRemoveOnRelease = false;
        RemovePoint(index, true);
    }
}

// Resets the height to 0.5 with a centred baseline and to 0 otherwise, leaving the horizontal
// position alone. The value is sent at once, even when drags wait for the release.
void IMultiPointEnvelopeEditor::PointDoubleClicked(DraggablePoint*, int index, const juce::MouseEvent&)
{
    if (index < 0 || index >= mPointCount)
        return;
    Y(index) = mCentredBaseline ? 0.5f : 0.0f;
    SendPoint(index);
    UpdatePointPosition(index);
    NotifyPointMoved(index);
}

void IMultiPointEnvelopeEditor::PointEntered(DraggablePoint*, int index, const juce::MouseEvent&)
{
    // Keeps the earlier highlight so that PointExited can restore it. A press overwrites it with
    // the pressed point, which therefore stays highlighted: with 0 highlighted, passing over 2
    // returns to 0, while clicking 2 stays at 2.
    mLastPressedPoint = mHighlightedPoint;
    HighlightPoint(index, true);
}

void IMultiPointEnvelopeEditor::PointExited(DraggablePoint*, int, const juce::MouseEvent&)
{
    HighlightPoint(mLastPressedPoint, true);
}

void IMultiPointEnvelopeEditor::mouseDown(const juce::MouseEvent& e)
{
    if (!IsEnabledWithAncestors())
        return;
    SmartComponent::mouseDown(e);
    if (!mAddOnClick || !e.mods.isLeftButtonDown() || mPointCount >= mMaxPoints)
        return;
    Guarded("IMultiPointEnvelopeEditor::mouseDown", [&] {
        const int s = SegmentIndexAt(e.x);
        // The split segment keeps its bend up to the new point, and the part after it starts out
        // straight at 0.5.
        const float bendBefore = (s >= 0 && s < mPointCount - 1) ? Bend(s) : 0.5f;
        mDraggedPoint = AddPoint(e.x, e.y, bendBefore, 0.5f, true);
        HighlightPoint(mDraggedPoint, true);
        // The editor received the press and will get the drag and release events as well, so it
        // passes them on to the new point. One gesture can thus add a point and move it.
        if (mDraggedPoint >= 0)
            mPoints[static_cast<size_t>(mDraggedPoint)]->mouseDown(
                e.getEventRelativeTo(mPoints[static_cast<size_t>(mDraggedPoint)].get()));
    });
}

void IMultiPointEnvelopeEditor::mouseDrag(const juce::MouseEvent& e)
{
    if (!IsEnabledWithAncestors())
        return;
    SmartComponent::mouseDrag(e);
    if (mDraggedPoint >= 0 && mDraggedPoint < mPointCount)
        mPoints[static_cast<size_t>(mDraggedPoint)]->mouseDrag(
            e.getEventRelativeTo(mPoints[static_cast<size_t>(mDraggedPoint)].get()));
}

void IMultiPointEnvelopeEditor::mouseUp(const juce::MouseEvent& e)
{
    if (!IsEnabledWithAncestors())
        return;
    SmartComponent::mouseUp(e);
    if (mDraggedPoint >= 0 && mDraggedPoint < mPointCount)
        mPoints[static_cast<size_t>(mDraggedPoint)]->mouseUp(
            e.getEventRelativeTo(mPoints[static_cast<size_t>(mDraggedPoint)].get()));
    mDraggedPoint = -1;
}

// Pixel positions are worked out again from the arrays. Sizes come first, and all points move
// before any handle, because a handle is placed between the centres of two points.
void IMultiPointEnvelopeEditor::resizedChildren()
{
    SmartComponent::resizedChildren();
    if (mPointCount == 0)
        return;
    const int pointSize = GetPointSize();
    for (auto& point : mPoints)
        point->setSize(pointSize, pointSize);
    for (auto& handle : mHandles)
        handle->setSize(GetHandleWidth(), GetHandleHeight());
    for (auto& marker : mMarkers)
    {
        marker->setSize(getWidth() / 4, getHeight() / 2);
        marker->SetPointSize(pointSize);
        marker->repaint();
    }
    for (int i = 0; i < mPointCount; ++i)
        UpdatePointPosition(i);
    for (int i = 0; i + 1 < mPointCount; ++i)
        PlaceSegmentHandle(i);
}

} // namespace Velmora::JuceVelmoraLib
