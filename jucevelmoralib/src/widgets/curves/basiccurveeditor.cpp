/*
 * Lets the user shape a curve by adding, dragging and removing points that are child components,
 * and ties such a curve to a list of parameters. Edits move the points, then UpdateCurve rebuilds
 * from their pixel centres the stroke and fill paths that Paint draws. The derived editor sends
 * the centres out as values from 0 to 1 after a user's edit, and moves or recreates points when a
 * parameter changes. It also draws vertical markers that a timer fades out.
 * UpdateAfterChildrenLoading has to run first, because it sets the reference sizes and creates the
 * two end points.
 */
#include "jucevelmoralib/src/widgets/curves/basiccurveeditor.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/alookandfeel.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// A marker counts down from 20 at 60 ms a tick, so it fades out in about 1.2 seconds.
constexpr int kMarkerTicks = 20;
constexpr int kMarkerIntervalMs = 60;

int IntAttribute(const XmlNode* node, const char* name)
{
    // A missing attribute reads as 0, as does text that does not start with a number. The value is
    // copied by its length because atoi needs a terminated string.
    const XmlAttribute* a = node->first_attribute(name);
    return a != nullptr ? std::atoi(std::string(a->value(), a->value_size()).c_str()) : 0;
}

} // namespace

// ---- BasicCurveEditor ----

void BasicCurveEditor::ReadFlags(const XmlNode* node, bool& seq, bool& first, bool& last, int& gap)
{
    seq = IntAttribute(node, "seqxaxisconstraint") == 1;
    first = IntAttribute(node, "firstxaxisfixed") == 1;
    last = IntAttribute(node, "lastxaxisfixed") == 1;
    gap = IntAttribute(node, "gap-size");
}

std::unique_ptr<SmartComponent> BasicCurveEditor::Create(const XmlNode* node, const std::string& name,
                                                         UIBuilderContext&)
{
    bool seq = false, first = false, last = false;
    int gap = 0;
    ReadFlags(node, seq, first, last, gap);
    return std::make_unique<BasicCurveEditor>(name, seq, first, last, gap);
}

BasicCurveEditor::BasicCurveEditor(const std::string& name, bool seqXAxisConstraint, bool firstXAxisFixed,
                                   bool lastXAxisFixed, int gapSize)
    : SmartComponent(name)
    , mSeqXAxisConstraint(seqXAxisConstraint)
    , mFirstXAxisFixed(firstXAxisFixed)
    , mLastXAxisFixed(lastXAxisFixed)
    , mGapSize(gapSize)
{
}

BasicCurveEditor::~BasicCurveEditor()
{
    for (auto& point : mPoints)
        removeChildComponent(point.get());
}

// Scales with the height in whole pixels: 50 at a reference height of 200 becomes 37 at a height
// of 150.
int BasicCurveEditor::PointSize() const
{
    return mReferenceHeight > 0 ? mReferencePointSize * getHeight() / mReferenceHeight : mReferencePointSize;
}

// Takes pixels in this component, not values from 0 to 1, and drops the fraction. Returns the
// index the point was given, which mouseDown needs to go on dragging it.
int BasicCurveEditor::AddPoint(float x, float y)
{
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    auto point = std::make_unique<DraggablePoint>(GetName() + std::to_string(mPoints.size()), this, 0, juce::Point<int>());
    const int d = PointSize();
    point->setSize(d, d);
    point->SetRelativePosition(ix, iy);
    const std::string image = GetBackgroundImagePath();
    if (!image.empty() && point->LoadNamedImage("bg-image", image, false))
        point->SetSizeFromImage("bg-image");
    addAndMakeVisible(point.get());
    // Inserts behind the points whose centre is at or left of x: with centres 0, 40 and 100, a new
    // point at 40 gets index 2.
    size_t at = 0;
    while (at < mPoints.size() && mPoints[at]->GetCentre().x <= ix)
        ++at;
    mPoints.insert(mPoints.begin() + static_cast<std::ptrdiff_t>(at), std::move(point));
    for (size_t i = 0; i < mPoints.size(); ++i)
        mPoints[i]->mIndex = static_cast<int>(i);
    return static_cast<int>(at);
}

void BasicCurveEditor::RemovePoint(int index)
{
    // Both end points stay: with three points only index 1 can go, with two none can.
    if (index <= 0 || index >= GetPointCount() - 1)
        return;
    removeChildComponent(mPoints[static_cast<size_t>(index)].get());
    mPoints.erase(mPoints.begin() + index);
    for (size_t i = 0; i < mPoints.size(); ++i)
        mPoints[i]->mIndex = static_cast<int>(i);
    if (mDraggedIndex >= GetPointCount())
        mDraggedIndex = -1;
    UpdateCurve();
}

// Starts again with two points at pixel x 0 and 1, which settles their order; ConstrainAllPoints
// then moves the last one to the right edge if mLastXAxisFixed is set.
void BasicCurveEditor::ResetPoints()
{
    for (auto& point : mPoints)
        removeChildComponent(point.get());
    mPoints.clear();
    mDraggedIndex = -1;
    AddPoint(0.0f, 1.0f);
    AddPoint(1.0f, 0.0f);
    ConstrainAllPoints();
}

// Keeps the left-to-right order by limiting x to the centres of the neighbours, equality included,
// and y to the height. A fixed end point gets two equal limits, so only its y can change. With
// neighbours at 40 and 100, a drag to 120 stops at 100.
void BasicCurveEditor::ConstrainPoint(int index, int x, int y)
{
    const int n = GetPointCount();
    if (index < 0 || index >= n)
        return;
    int lower = 0, upper = getWidth();
    if (index == 0)
        upper = mFirstXAxisFixed ? 0 : (n > 1 ? Centre(1).x : getWidth());
    else if (index == n - 1)
    {
        lower = mLastXAxisFixed ? getWidth() : Centre(index - 1).x;
        upper = getWidth();
    }
    else
    {
        lower = Centre(index - 1).x;
        upper = Centre(index + 1).x;
    }
    y = std::min(std::max(y, 0), getHeight());
    x = std::min(std::max(x, lower), upper);
    mPoints[static_cast<size_t>(index)]->SetRelativePosition(x, y);
}

void BasicCurveEditor::ConstrainAllPoints()
{
    for (int i = 0; i < GetPointCount(); ++i)
        ConstrainPoint(i, Centre(i).x, Centre(i).y);
    UpdateCurve();
}

void BasicCurveEditor::UpdateCurve()
{
    const int n = GetPointCount();
    if (n == 0)
        return;
    if (mGapSize <= 0)
    {
        mCurvePath.clear();
        mCurvePath.startNewSubPath(Centre(0).toFloat());
        for (int i = 1; i < n; ++i)
            mCurvePath.lineTo(Centre(i).toFloat());
    }
    else
    {
        // The gap is meant for the reference height and scales with the component. Each segment
        // loses r pixels at both ends: with r = 10, one from x 0 to x 100 is drawn from 10 to 90.
        const float scale = mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) : 1.0f;
        const int r = static_cast<int>(static_cast<float>(mGapSize) * scale);
        juce::Path path;
        bool any = false;
        for (int j = 0; j + 1 < n; ++j)
        {
            const juce::Point<float> a = Centre(j).toFloat(), b = Centre(j + 1).toFloat();
            const float length = a.getDistanceFrom(b);
            if (length == 0.0f)
                continue;
            const juce::Point<float> unit = (b - a) / length;
            const juce::Point<float> s((float) (int) (a.x + r * unit.x), (float) (int) (a.y + r * unit.y));
            const juce::Point<float> e((float) (int) (b.x - r * unit.x), (float) (int) (b.y - r * unit.y));
            path.startNewSubPath(s);
            path.lineTo(e);
            any = true;
        }
        // With no segment to draw, both earlier paths are kept and nothing is repainted.
        if (!any)
            return;
        mCurvePath = path;
    }
    const float h = static_cast<float>(getHeight()), w = static_cast<float>(getWidth());
    // The fill runs from the bottom left along the curve to the bottom right. Level stretches to
    // both edges complete the area when an end point is not at its edge.
    mFillPath.clear();
    mFillPath.startNewSubPath(0.0f, h);
    mFillPath.lineTo(0.0f, static_cast<float>(Centre(0).y));
    for (int i = 0; i < n; ++i)
        mFillPath.lineTo(Centre(i).toFloat());
    mFillPath.lineTo(w, static_cast<float>(Centre(n - 1).y));
    mFillPath.lineTo(w, h);
    repaint();
}

void BasicCurveEditor::PointDragged(DraggablePoint*, int index, const juce::Point<int>& position, const juce::MouseEvent&)
{
    ConstrainPoint(index, position.x, position.y);
    UpdateCurve();
}

void BasicCurveEditor::PointPressed(DraggablePoint*, int index, const juce::Point<int>&, const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && index < GetPointCount())
    {
        RemovePoint(index);
        UpdateCurve();
    }
}

// A left press adds a point and starts dragging it in the same gesture, unless mMaxPoints is
// reached.
void BasicCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    if (!e.mods.isLeftButtonDown() || GetPointCount() >= mMaxPoints)
        return;
    Guarded("BasicCurveEditor::mouseDown", [&] {
        mDraggedIndex = AddPoint(static_cast<float>(e.x), static_cast<float>(e.y));
        DraggablePoint* point = mPoints[static_cast<size_t>(mDraggedIndex)].get();
        // Hands the press on in the point's own coordinates. mouseDrag forwards the moves
        // likewise, since JUCE keeps sending them to the component that got the press.
        point->mouseDown(e.getEventRelativeTo(point));
        // The new point may have become the first or the last one, so the limits for the ends have
        // to be applied.
        ConstrainAllPoints();
    });
}

void BasicCurveEditor::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    if (mDraggedIndex >= 0 && mDraggedIndex < GetPointCount())
    {
        DraggablePoint* point = mPoints[static_cast<size_t>(mDraggedIndex)].get();
        point->mouseDrag(e.getEventRelativeTo(point));
    }
}

void BasicCurveEditor::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    mDraggedIndex = -1;
}

void BasicCurveEditor::UpdateAfterChildrenLoading()
{
    // This size is the reference for later scaling. It has to be stored, with the point size,
    // before ResetPoints, because AddPoint sizes the points from both.
    mReferenceHeight = getHeight();
    mLastBounds = getBounds();
    if (HasNamedImage("bg-image"))
    {
        const juce::Image image = GetNamedImage("bg-image");
        mReferencePointSize = image.isValid() ? image.getWidth() : 0;
    }
    else
        mReferencePointSize = 50;
    ResetPoints();
}

// Moves each centre in proportion to the change of size: when the width goes from 200 to 300, x 50
// becomes 75. The early return avoids a division by zero and covers calls made before the points
// exist.
void BasicCurveEditor::resizedChildren()
{
    if (mPoints.empty() || mLastBounds.getWidth() <= 0 || mLastBounds.getHeight() <= 0 || mReferenceHeight <= 0)
        return;
    int size = static_cast<int>(static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) *
                                static_cast<float>(mReferencePointSize));
    // Half of an even size is a whole number, so the centre can lie exactly on a pixel position.
    if (size % 2 != 0)
        ++size;
    for (auto& point : mPoints)
    {
        const juce::Point<int> old = point->GetCentre();
        point->setBounds(point->getX(), point->getY(), size, size);
        point->SetRelativePosition(static_cast<int>(static_cast<float>(old.x) / mLastBounds.getWidth() * getWidth()),
                                   static_cast<int>(static_cast<float>(old.y) / mLastBounds.getHeight() * getHeight()));
    }
    mLastBounds = getBounds();
    ConstrainAllPoints();
}

void BasicCurveEditor::Paint(juce::Graphics& g)
{
    const float scale = mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) : 1.0f;
    const juce::Colour c = GetForegroundColour();
    if (auto* look = dynamic_cast<ALookAndFeel*>(&getLookAndFeel()))
        look->DrawGlowingPath(g, mCurvePath, 3.0f * scale, 30.0f * scale, c);
    else
    {
        g.setColour(c);
        g.strokePath(mCurvePath, juce::PathStrokeType(3.0f * scale));
    }
    if (!mFillPath.isEmpty() && !g.getClipBounds().isEmpty())
    {
        // The fill fades from half of the colour's alpha at the top to nothing at the bottom. The
        // cast selects the overload that takes alpha as 0 to 255, not as a float fraction.
        const auto half = static_cast<juce::uint8>(std::min(255, juce::roundToInt(c.getAlpha() * 0.5f)));
        g.setGradientFill(juce::ColourGradient(c.withAlpha(static_cast<juce::uint8>(0)), 0.0f,
                                               static_cast<float>(getHeight()), c.withAlpha(half), 0.0f, 0.0f, false));
        g.fillPath(mFillPath);
    }
}

// ---- VelocityCurveEditor ----

std::unique_ptr<SmartComponent> VelocityCurveEditor::Create(const XmlNode* node, const std::string& name,
                                                            UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    bool seq = false, first = false, last = false;
    int gap = 0;
    ReadFlags(node, seq, first, last, gap);
    return std::make_unique<VelocityCurveEditor>(name, context.mParamControllerGenerator, parameters.ids, seq, first,
                                                 last, gap);
}

// The ids come in a fixed order: kMarkers marker ids, the id of the point count, then an x id and
// a y id for each point. Eight ids after the count therefore allow four points.
VelocityCurveEditor::VelocityCurveEditor(const std::string& name, IParameterControllerGenerator* generator,
                                         const std::vector<std::uint32_t>& ids, bool seqXAxisConstraint,
                                         bool firstXAxisFixed, bool lastXAxisFixed, int gapSize)
    : BasicCurveEditor(name, seqXAxisConstraint, firstXAxisFixed, lastXAxisFixed, gapSize)
    , IViewControlled(generator, ids, this)
{
    // Has to come first, because the unsigned subtraction in the next check would wrap around for
    // a shorter list.
    if (ids.size() < kMarkers + 1)
        throw CException("Velocity curve editor - " + std::to_string(kMarkers + 1) + " parameters required, " +
                             std::to_string(ids.size()) + " given",
                         "jucevelmoralib/src/widgets/velocitycurveeditor", 33);
    if ((ids.size() - kMarkers - 1) % 2 != 0)
        throw CException("Velocity curve editor - Wrong number of curve parameters",
                         "jucevelmoralib/src/widgets/velocitycurveeditor", 33);
    mMarkerIds.assign(ids.begin(), ids.begin() + kMarkers);
    mPointCountId = static_cast<std::int32_t>(ids[kMarkers]);
    mPointIds.assign(ids.begin() + kMarkers + 1, ids.end());
    mMaxPoints = static_cast<int>(mPointIds.size() / 2);
}

VelocityCurveEditor::~VelocityCurveEditor()
{
    stopTimer();
}

// Gives 0 for an id without a controller, which callers cannot tell from a real 0.
float VelocityCurveEditor::ValueOf(std::uint32_t id)
{
    for (ParamEntry& entry : mEntries)
        if (entry.mParamId == id && entry.mController)
            return entry.mController->GetValue();
    return 0.0f;
}

void VelocityCurveEditor::Set(std::uint32_t id, float value)
{
    for (ParamEntry& entry : mEntries)
        if (entry.mParamId == id && entry.mController)
        {
            entry.mController->SetValue(value, false);
            return;
        }
}

// Writes the count as a fraction of mMaxPoints, so three of four points give 0.75, then each
// centre in steps of 1/127. At a width of 200, x 50 gives 31.75, rounded to 32/127. Pixel y grows
// downwards and is flipped, so the top edge sends 1.
void VelocityCurveEditor::SendCurveToParameters()
{
    const int n = GetPointCount();
    Set(static_cast<std::uint32_t>(mPointCountId),
        mMaxPoints == 0 ? 0.0f : static_cast<float>(n) / static_cast<float>(mMaxPoints));
    const float w = static_cast<float>(std::max(getWidth(), 1)), h = static_cast<float>(std::max(getHeight(), 1));
    for (int i = 0; i < n && 2 * i + 1 < static_cast<int>(mPointIds.size()); ++i)
    {
        const juce::Point<int> c = Centre(i);
        Set(mPointIds[static_cast<size_t>(2 * i)], std::round(static_cast<float>(c.x) / w * 127.0f) / 127.0f);
        Set(mPointIds[static_cast<size_t>(2 * i + 1)], std::round((1.0f - static_cast<float>(c.y) / h) * 127.0f) / 127.0f);
    }
}

void VelocityCurveEditor::PointDragged(DraggablePoint* point, int index, const juce::Point<int>& position,
                                       const juce::MouseEvent& e)
{
    BasicCurveEditor::PointDragged(point, index, position, e);
    SendCurveToParameters();
}

void VelocityCurveEditor::PointPressed(DraggablePoint* point, int index, const juce::Point<int>& position,
                                       const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        return;
    BasicCurveEditor::PointPressed(point, index, position, e);
    // A removal shifts the later points to lower indices, so the whole curve is sent.
    SendCurveToParameters();
}

void VelocityCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    BasicCurveEditor::mouseDown(e);
    if (e.mods.isLeftButtonDown())
        SendCurveToParameters();
}

void VelocityCurveEditor::UpdateAfterChildrenLoading()
{
    // The order matters: the base makes the two end points, the count then creates the inner ones,
    // and only after that do the coordinate ids find points to move. An id for a point beyond the
    // curve is ignored.
    BasicCurveEditor::UpdateAfterChildrenLoading();
    UpdateViewFromModel(static_cast<std::uint32_t>(mPointCountId));
    for (std::uint32_t id : mPointIds)
        UpdateViewFromModel(id);
}

void VelocityCurveEditor::UpdateViewFromModel(std::uint32_t paramId)
{
    Guarded("VelocityCurveEditor::UpdateViewFromModel", [&] {
        const auto marker = std::find(mMarkerIds.begin(), mMarkerIds.end(), paramId);
        if (marker != mMarkerIds.end())
        {
            const float v = ValueOf(paramId);
            // The negated test rejects NaN too. Zero starts no marker and leaves a fading one
            // alone.
            if (!(v > 0.0f) || v > 1.0f)
                return;
            const auto i = static_cast<size_t>(marker - mMarkerIds.begin());
            mMarkerCounters[i] = kMarkerTicks;
            mMarkerValues[i] = v;
            startTimer(kMarkerIntervalMs);
            return;
        }
        const auto pointId = std::find(mPointIds.begin(), mPointIds.end(), paramId);
        if (pointId != mPointIds.end())
        {
            // The x id and the y id of a point both lead here and reread the pair: offsets 4 and 5
            // give point 2.
            const int j = static_cast<int>(pointId - mPointIds.begin()) / 2;
            if (j >= GetPointCount())
                return;
            float x = ValueOf(mPointIds[static_cast<size_t>(2 * j)]);
            const float y = ValueOf(mPointIds[static_cast<size_t>(2 * j + 1)]);
            if (j == 0)
                x = 0.0f;
            else if (j == GetPointCount() - 1)
                x = 1.0f;
            // Reverses the scaling and the flip of SendCurveToParameters: in 200 x 100 pixels, the
            // values 0.25 and 0.75 give the pixel 50, 25.
            const juce::Point<int> target(static_cast<int>(static_cast<float>(getWidth()) * x),
                                          static_cast<int>(static_cast<float>(getHeight()) * (1.0f - y)));
            if (Centre(j) == target)
                return;
            mPoints[static_cast<size_t>(j)]->SetRelativePosition(target.x, target.y);
            UpdateCurve();
            return;
        }
        if (mPointCountId >= 0 && paramId == static_cast<std::uint32_t>(mPointCountId))
        {
            IParameterController* c = nullptr;
            for (ParamEntry& entry : mEntries)
                if (entry.mParamId == paramId && entry.mController)
                    c = entry.mController.get();
            if (c == nullptr)
                return;
            // Turns the fraction back into a whole number: with 5 steps, 0.75 gives 3.75 and so 3,
            // while 1.0 gives 5 and is held at 4.
            const int steps = c->GetNbDiscreteValues();
            const float v = c->GetValue();
            int n = steps > 0 ? std::min(static_cast<int>(static_cast<float>(steps) * std::max(v, 0.0f)), steps - 1)
                              : c->GetDiscreteIndex();
            // A stored count above what the parameter list holds is limited to it.
            n = std::min(n, mMaxPoints);
            // A count equal to the present one must not reset the curve, or the positions of its
            // points would be lost. Below 2 there would be no pair of ends.
            if (n == GetPointCount() || n < 2)
                return;
            ResetPoints();
            // These points are placeholders at pixel 1, 1; their positions come from the updates
            // of their own ids.
            for (int k = 0; k < n - 2; ++k)
                AddPoint(1.0f, 1.0f);
            UpdateCurve();
        }
    });
}

void VelocityCurveEditor::timerCallback()
{
    int sum = 0;
    for (int& counter : mMarkerCounters)
    {
        if (counter <= kMarkerTicks)
            counter = std::max(counter - 1, 0);
        sum += counter;
    }
    // Stops once the counters have all reached 0; the repaint that follows clears the last marker.
    if (sum <= 0)
        stopTimer();
    repaint();
}

void VelocityCurveEditor::Paint(juce::Graphics& g)
{
    BasicCurveEditor::Paint(g);
    const int n = GetPointCount();
    if (n < 2)
        return;
    const int d = PointSize();
    for (int i = 0; i < kMarkers; ++i)
    {
        const int counter = mMarkerCounters[static_cast<size_t>(i)];
        if (counter <= 0)
            continue;
        g.setColour(juce::Colour(static_cast<juce::uint8>(211), 211, 211, std::clamp(counter * 0.05f, 0.0f, 1.0f)));
        // Inset by half a point size: at a width of 220 with points of 20, the value 0.5 lands on
        // 110.
        const int x = static_cast<int>(static_cast<float>(getWidth() - d) * mMarkerValues[static_cast<size_t>(i)] +
                                       static_cast<float>(d / 2));
        int k = 0;
        // Finds the segment under x, relying on the points being in order. k stays at or below n -
        // 2, so Centre(k + 1) exists.
        for (int p = 1; p <= n - 2 && Centre(p).x <= x; ++p)
            k = p;
        const juce::Point<int> a = Centre(k), b = Centre(k + 1);
        // Linear interpolation gives the height of the curve at x: from (0, 100) to (100, 0), x 25
        // gives y 75. A vertical segment would divide by zero, so it uses its first point.
        const int y = b.x == a.x ? a.y : a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
        if (y < getHeight())
            g.fillRect(x, y, 1, getHeight() - y);
    }
}

} // namespace Velmora::JuceVelmoraLib
