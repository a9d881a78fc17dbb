/*
 * Edits a curve through draggable child components and draws it as a line with a gradient fill
 * below. The points are kept in order of their left edge, and each one stores its index, by which
 * it reports presses and drags to the editor. A change runs through ConstrainPoint, which holds a
 * point between its neighbours, and then UpdateCurvePaths, which rebuilds the paths that Paint
 * draws. UpdateAfterChildrenLoading has to run first: it records the size that later scaling
 * refers to and creates the two end points.
 */
#include "jucevelmoralib/src/widgets/tolvane1/deprecatedbasiccurveeditor.h"

#include "jucevelmoralib/src/alookandfeel.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

namespace {

// Side of a point in pixels when the editor has no "bg-image" to take it from.
constexpr int kDefaultPointSize = 40;

} // namespace

// ---- point ----

DeprecatedBasicCurveEditor::DeprecatedBasicPoint::DeprecatedBasicPoint(const std::string& name,
                                                                       DeprecatedBasicCurveEditor& owner)
    : SmartComponent(name)
    , mOwner(owner)
{
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseDown(const juce::MouseEvent& event)
{
    Guarded("DeprecatedBasicPoint::mouseDown", [&] {
        // Drags are measured from this position, so it is stored before the owner reacts to the
        // press.
        mPositionAtPress = getPosition();
        // A right press may delete this point.
        juce::Component::SafePointer<DeprecatedBasicPoint> self(this);
        mOwner.PointPressed(mIndex, event);
        // Writing the member is allowed only if the point survived PointPressed; after a deletion
        // this object no longer exists.
        if (self != nullptr)
            mPressed = true;
    });
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    Guarded("DeprecatedBasicPoint::mouseDrag", [&] {
        if (!mPressed)
            return;
        // The distance is added to the position at the press, not to the current one, so a point
        // held at a border follows the mouse again as soon as it comes back. This clamp allows the
        // editor's full size; ConstrainPoint then applies the tighter limits.
        const int x = std::clamp(mPositionAtPress.x + juce::roundToInt(event.getDistanceFromDragStartX()), 0,
                                 mOwner.getWidth());
        const int y = std::clamp(mPositionAtPress.y + juce::roundToInt(event.getDistanceFromDragStartY()), 0,
                                 mOwner.getHeight());
        mOwner.PointMoved(mIndex, {x, y});
    });
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseUp(const juce::MouseEvent&)
{
    Guarded("DeprecatedBasicPoint::mouseUp", [&] {
        // Ignores a release without a recorded press, so the owner gets PointReleased only for a
        // press it has seen.
        if (!mPressed)
            return;
        mPressed = false;
        mOwner.PointReleased(mIndex);
    });
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::Paint(juce::Graphics& graphics)
{
    // While pressed, the point shows its hover image stretched to its bounds; a missing or invalid
    // image falls through to the normal painting.
    if (mPressed && HasNamedImage("bg-image-hover"))
    {
        const juce::Image image = GetNamedImage("bg-image-hover");
        if (image.isValid())
        {
            graphics.drawImage(image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight());
            return;
        }
    }
    SmartComponent::Paint(graphics);
}

// ---- editor ----

DeprecatedBasicCurveEditor::DeprecatedBasicCurveEditor(const std::string& name, bool seqXAxisConstraint,
                                                       bool firstXAxisFixed, bool lastXAxisFixed, int gapSize)
    : SmartComponent(name)
    , mSeqXAxisConstraint(seqXAxisConstraint)
    , mFirstXAxisFixed(firstXAxisFixed)
    , mLastXAxisFixed(lastXAxisFixed)
    , mGapSize(gapSize)
{
}

DeprecatedBasicCurveEditor::~DeprecatedBasicCurveEditor()
{
    DeleteAllPoints();
}

// mPoints owns the components and the parent holds plain pointers to them, so they are detached
// before being freed.
void DeprecatedBasicCurveEditor::DeleteAllPoints()
{
    for (auto& point : mPoints)
        removeChildComponent(point.get());
    mPoints.clear();
}

// Ratio of the present height to the height at loading; 1 as long as no such height is known.
float DeprecatedBasicCurveEditor::HeightScale() const
{
    return mInitialHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mInitialHeight) : 1.0f;
}

int DeprecatedBasicCurveEditor::CurrentPointSize() const
{
    // Multiplies before dividing, since the integer quotient alone would be 0 for a shrunken
    // editor: 40 * 150 / 200 is 30. The height alone decides; the width has no influence.
    return mInitialHeight > 0 ? mPointSize * getHeight() / mInitialHeight : mPointSize;
}

// Centre in the editor's coordinates, halves rounded down. The index is not checked, so callers
// must pass a valid one.
juce::Point<int> DeprecatedBasicCurveEditor::Centre(int index) const
{
    const DeprecatedBasicPoint& point = *mPoints[static_cast<std::size_t>(index)];
    return {point.getX() + point.getWidth() / 2, point.getY() + point.getHeight() / 2};
}

// Gives the point's place in the curve's own 0..1 range, measured over the area its top-left
// corner can reach, with y growing upwards. With a 440 x 240 editor and 40-pixel points, a corner
// at (100, 50) gives x = 100 / 400 = 0.25 and y = 1 - 50 / 200 = 0.75.
juce::Point<float> DeprecatedBasicCurveEditor::NormalisedPosition(int index) const
{
    const int s = CurrentPointSize();
    const DeprecatedBasicPoint& point = *mPoints[static_cast<std::size_t>(index)];
    const int w = getWidth() - s;
    const int h = getHeight() - s;
    // An editor no larger than its points has a single position per axis.
    const float x = w > 0 ? static_cast<float>(point.getX()) / static_cast<float>(w) : 0.0f;
    const float y = h > 0 ? 1.0f - static_cast<float>(point.getY()) / static_cast<float>(h) : 0.0f;
    return {x, y};
}

// Takes fractions of the reachable area with y growing downwards, the reverse of
// NormalisedPosition. It neither limits the position nor rebuilds the paths, so callers follow it
// with ConstrainAllPoints.
void DeprecatedBasicCurveEditor::AddPoint(float x, float y)
{
    const int s = CurrentPointSize();
    auto point = std::make_unique<DeprecatedBasicPoint>(GetName() + std::to_string(mPoints.size()), *this);
    point->setBounds(static_cast<int>(static_cast<float>(getWidth() - s) * x),
                     static_cast<int>(static_cast<float>(getHeight() - s) * y), s, s);
    const std::string image = GetBackgroundImagePath();
    if (!image.empty() && point->LoadNamedImage("bg-image", image, false))
        point->SetSizeFromImage("bg-image");
    if (!mHoverImagePath.empty())
        point->LoadNamedImage("bg-image-hover", mHoverImagePath, false);
    point->setVisible(true);
    addAndMakeVisible(point.get());
    const int left = point->getX();
    std::size_t at = 0;
    // Inserts behind every point that starts at or left of the new one, so a point with an equal
    // left edge lands after the existing one.
    while (at < mPoints.size() && left >= mPoints[at]->getX())
        ++at;
    mPoints.insert(mPoints.begin() + static_cast<std::ptrdiff_t>(at), std::move(point));
    // Insertion shifts the points behind it, and a stale index would make a drag move a neighbour
    // instead.
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        mPoints[i]->mIndex = static_cast<int>(i);
}

// The first and last points cannot be removed, so the curve keeps both ends. The erase destroys
// the component, even when the call comes from that point's own mouse handler.
void DeprecatedBasicCurveEditor::RemovePoint(int index)
{
    if (index <= 0 || index >= GetPointCount() - 1)
        return;
    removeChildComponent(mPoints[static_cast<std::size_t>(index)].get());
    mPoints.erase(mPoints.begin() + index);
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        mPoints[i]->mIndex = static_cast<int>(i);
    UpdateCurvePaths();
}

void DeprecatedBasicCurveEditor::ResetPoints()
{
    DeleteAllPoints();
    // With y counted from the top, these are the bottom left and top right corners: a rising
    // straight line.
    AddPoint(0.0f, 1.0f);
    AddPoint(1.0f, 0.0f);
    ConstrainAllPoints();
}

// Moves a point as near to (x, y) as its limits allow. Inner points stay between the left edges of
// their neighbours, so a drag cannot change the order that the stored indices rely on: between
// neighbours at 100 and 200, a wish for 250 ends at 200. An end point with a fixed x axis is
// pinned to its side and moves only vertically.
void DeprecatedBasicCurveEditor::ConstrainPoint(int index, int x, int y)
{
    const int n = GetPointCount();
    if (index < 0 || index >= n)
        return;
    const int s = CurrentPointSize();
    const int right = getWidth() - s;
    int minX = 0;
    int maxX = right;
    if (index == 0)
    {
        if (mFirstXAxisFixed)
            maxX = 0;
        else if (n > 1)
            maxX = mPoints[1]->getX();
    }
    else if (index == n - 1)
    {
        if (mLastXAxisFixed)
            minX = right;
        else
            minX = mPoints[static_cast<std::size_t>(index - 1)]->getX();
    }
    else
    {
        minX = mPoints[static_cast<std::size_t>(index - 1)]->getX();
        maxX = mPoints[static_cast<std::size_t>(index + 1)]->getX();
    }
    // With min outermost the upper limit wins if the limits cross, as when a neighbour still lies
    // beyond the right end of a shrunken editor; std::clamp would be undefined there.
    x = std::min(maxX, std::max(minX, x));
    y = std::min(getHeight() - s, std::max(0, y));
    mPoints[static_cast<std::size_t>(index)]->setTopLeftPosition(x, y);
}

void DeprecatedBasicCurveEditor::ConstrainAllPoints()
{
    // Runs from left to right, so each point is held against a left neighbour that has already
    // been placed.
    for (int i = 0; i < GetPointCount(); ++i)
    {
        const DeprecatedBasicPoint& point = *mPoints[static_cast<std::size_t>(i)];
        ConstrainPoint(i, point.getX(), point.getY());
    }
    UpdateCurvePaths();
}

// Rebuilds the line and the fill from the point centres. Without a gap the line is one connected
// path; with a gap each segment is a separate piece that stops short of both its points.
void DeprecatedBasicCurveEditor::UpdateCurvePaths()
{
    const int n = GetPointCount();
    if (n == 0)
        return;
    if (mGapSize <= 0)
    {
        mLinePath.clear();
        mLinePath.startNewSubPath(Centre(0).toFloat());
        for (int i = 1; i < n; ++i)
            mLinePath.lineTo(Centre(i).toFloat());
    }
    else
    {
        // The gap grows and shrinks with the editor's height, cut to whole pixels.
        const double g = static_cast<int>(static_cast<float>(mGapSize) * HeightScale());
        juce::Path line;
        bool kept = false;
        for (int i = 0; i + 1 < n; ++i)
        {
            const juce::Point<int> a = Centre(i);
            const juce::Point<int> b = Centre(i + 1);
            const double dx = b.x - a.x;
            const double dy = b.y - a.y;
            const double d = std::sqrt(dx * dx + dy * dy);
            // Two points with the same centre have no direction, and the divisions by d below
            // would fail.
            if (d == 0.0)
                continue;
            // Moves both ends inwards by g along the segment: from (0, 0) to (30, 40) d is 50, so
            // with g = 10 the piece runs from (6, 8) to (24, 32).
            line.startNewSubPath(static_cast<float>(static_cast<int>(a.x + g * dx / d)),
                                 static_cast<float>(static_cast<int>(a.y + g * dy / d)));
            line.lineTo(static_cast<float>(static_cast<int>(b.x - g * dx / d)),
                        static_cast<float>(static_cast<int>(b.y - g * dy / d)));
            kept = true;
        }
        // If no segment was left to draw, the previous line and fill stay and no repaint is
        // requested.
        if (!kept)
            return;
        mLinePath = line;
    }
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    mFillPath.clear();
    // The outline starts in the bottom left corner and runs level from the side borders to the end
    // points, because their centres lie half a point inside the editor.
    mFillPath.startNewSubPath(0.0f, h);
    mFillPath.lineTo(0.0f, static_cast<float>(Centre(0).y));
    for (int i = 0; i < n; ++i)
        mFillPath.lineTo(Centre(i).toFloat());
    mFillPath.lineTo(w, static_cast<float>(Centre(n - 1).y));
    mFillPath.lineTo(w, h);
    repaint();
}

void DeprecatedBasicCurveEditor::PointMoved(int index, juce::Point<int> position)
{
    if (index > GetPointCount())
        return;
    ConstrainPoint(index, position.x, position.y);
    UpdateCurvePaths();
}

void DeprecatedBasicCurveEditor::PointPressed(int index, const juce::MouseEvent& event)
{
    // A right press deletes the point, so the caller must not rely on it afterwards; RemovePoint
    // leaves the two end points alone.
    if (event.mods.isRightButtonDown() && index < GetPointCount())
    {
        RemovePoint(index);
        UpdateCurvePaths();
    }
}

void DeprecatedBasicCurveEditor::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    Guarded("DeprecatedBasicCurveEditor::mouseDown", [&] {
        // front() below needs at least one point, and at the maximum count a press adds nothing.
        if (!event.mods.isLeftButtonDown() || GetPointCount() >= mMaxPointCount || mPoints.empty())
            return;
        const float w0 = static_cast<float>(mPoints.front()->getWidth());
        const float spanX = static_cast<float>(getWidth()) - w0;
        const float spanY = static_cast<float>(getHeight()) - w0;
        // Subtracting half a point puts the new centre under the mouse: at width 440 with 40-pixel
        // points, a press at 120 gives (120 - 20) / 400 = 0.25, hence a left edge of 100 and a
        // centre of 120. Presses near a border fall outside 0..1 and are pulled back by
        // ConstrainAllPoints.
        const float x = spanX > 0.0f ? (static_cast<float>(event.x) - w0 * 0.5f) / spanX : 0.0f;
        const float y = spanY > 0.0f ? (static_cast<float>(event.y) - w0 * 0.5f) / spanY : 0.0f;
        AddPoint(x, y);
        mModified = true;
        ConstrainAllPoints();
    });
}

void DeprecatedBasicCurveEditor::UpdateAfterChildrenLoading()
{
    // The reference height, last bounds and point size must be set before ResetPoints, which sizes
    // and places the points from them.
    mInitialHeight = getHeight();
    mLastBounds = getBounds();
    if (HasNamedImage("bg-image"))
    {
        const juce::Image image = GetNamedImage("bg-image");
        mPointSize = image.isValid() ? image.getWidth() : 0;
    }
    else
        mPointSize = kDefaultPointSize;
    ResetPoints();
}

void DeprecatedBasicCurveEditor::resizedChildren()
{
    if (mPoints.empty())
        return;
    int e = mInitialHeight > 0 ? static_cast<int>(static_cast<float>(getHeight()) / static_cast<float>(mInitialHeight) *
                                                  static_cast<float>(mPointSize))
                               : mPointSize;
    // An even side lets the centre fall on a whole pixel: a 20-pixel point at 150 of 200 pixels
    // height gives 15 and becomes 16.
    if (e % 2 != 0)
        ++e;
    const int lastW = mLastBounds.getWidth();
    const int lastH = mLastBounds.getHeight();
    // Positions scale from the previous bounds, not those at loading, so a left edge of 50 at
    // width 200 becomes 100 at width 400.
    for (auto& point : mPoints)
    {
        // A previous size of 0 keeps the position: there is no proportion to keep.
        const int x = lastW > 0 ? static_cast<int>(static_cast<float>(point->getX()) / static_cast<float>(lastW) *
                                                   static_cast<float>(getWidth()))
                                : point->getX();
        const int y = lastH > 0 ? static_cast<int>(static_cast<float>(point->getY()) / static_cast<float>(lastH) *
                                                   static_cast<float>(getHeight()))
                                : point->getY();
        point->setBounds(x, y, e, e);
    }
    // Updated only after the loop, which still needs the old size; the next resize starts from
    // here.
    mLastBounds = getBounds();
    ConstrainAllPoints();
}

// Uses the glowing path of ALookAndFeel when that is the active look and feel, else a plain
// stroke. Stroke and glow widths follow the editor's height.
void DeprecatedBasicCurveEditor::Paint(juce::Graphics& graphics)
{
    const float scale = HeightScale();
    const juce::Colour colour = GetForegroundColour();
    if (auto* look = dynamic_cast<ALookAndFeel*>(&getLookAndFeel()))
        look->DrawGlowingPath(graphics, mLinePath, 3.0f * scale, 30.0f * scale, colour);
    else
    {
        graphics.setColour(colour);
        graphics.strokePath(mLinePath, juce::PathStrokeType(3.0f * scale, juce::PathStrokeType::mitered,
                                                            juce::PathStrokeType::butt));
    }
    if (graphics.getClipBounds().isEmpty() || mFillPath.isEmpty())
        return;
    // The fill fades from half the line's opacity at the top to nothing at the bottom; an alpha of
    // 200 gives 100.
    const auto half = static_cast<juce::uint8>(std::min(255, juce::roundToInt(colour.getAlpha() * 0.5f)));
    graphics.setGradientFill(juce::ColourGradient(colour.withAlpha(static_cast<juce::uint8>(0)), 0.0f,
                                                  static_cast<float>(getHeight()), colour.withAlpha(half), 0.0f, 0.0f,
                                                  false));
    graphics.fillPath(mFillPath);
}

} // namespace Velmora::JuceVelmoraLib
