/*
 * Binds an editable curve to parameters and draws a fading line for note values that arrive. The
 * id list has a fixed order: kNotes note ids, the point count, then an x and y pair per possible
 * point. Mouse edits go through the base class's points and are written out by
 * WriteCurveToParameters, inside one gesture that spans the count and all coordinates. In the
 * other direction UpdateViewFromModel turns a changed parameter into moved or recreated points, or
 * starts a fade that timerCallback counts down and Paint draws.
 */
#include "jucevelmoralib/src/widgets/tolvane1/deprecatedvelocitycurveeditor.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kSource = "jucevelmoralib/src/widgets/tolvane1/deprecatedvelocitycurveeditor";

// The attribute's leading integer (0 when absent or not a number).
int IntAttribute(const XmlNode* node, const char* name)
{
    const XmlAttribute* a = node->first_attribute(name);
    return a != nullptr ? std::atoi(std::string(a->value(), a->value_size()).c_str()) : 0;
}

} // namespace

std::unique_ptr<SmartComponent> DeprecatedVelocityCurveEditor::Create(const XmlNode* node, const std::string& name,
                                                                      UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    // A flag is set by the value 1 alone; absent attributes leave the flags off and the gap at 0.
    auto editor = std::make_unique<DeprecatedVelocityCurveEditor>(
        name, context.mParamControllerGenerator, parameters.ids, IntAttribute(node, "seqxaxisconstraint") == 1,
        IntAttribute(node, "firstxaxisfixed") == 1, IntAttribute(node, "lastxaxisfixed") == 1,
        IntAttribute(node, "gap-size"));
    if (const XmlAttribute* hover = node->first_attribute("bg-image-hover"))
        editor->SetHoverImagePath(
            ResolveConstants(std::string(hover->value(), hover->value_size()), context.mStringConstants));
    return editor;
}

DeprecatedVelocityCurveEditor::DeprecatedVelocityCurveEditor(const std::string& name,
                                                             IParameterControllerGenerator* generator,
                                                             const std::vector<std::uint32_t>& ids,
                                                             bool seqXAxisConstraint, bool firstXAxisFixed,
                                                             bool lastXAxisFixed, int gapSize)
    : DeprecatedBasicCurveEditor(name, seqXAxisConstraint, firstXAxisFixed, lastXAxisFixed, gapSize)
    , IViewControlled(generator, ids, this)
{
    // This check must come first: the next one subtracts kNotes + 1 from an unsigned size, which
    // would wrap round for a shorter list.
    if (ids.size() < static_cast<std::size_t>(kNotes) + 1)
        throw CException("Velocity curve editor - " + std::to_string(kNotes + 1) + " parameters required, " +
                             std::to_string(ids.size()) + " given",
                         kSource, 33);
    if ((ids.size() - kNotes - 1) % 2 != 0)
        throw CException("Velocity curve editor - Wrong number of curve parameters", kSource, 33);
    mNoteIds.assign(ids.begin(), ids.begin() + kNotes);
    mPointCountId = ids[kNotes];
    mPointIds.assign(ids.begin() + kNotes + 1, ids.end());
    // Replaces the base class's limit of 32 with what the parameters can store: 40 coordinate ids
    // allow 20 points.
    mMaxPointCount = static_cast<int>(mPointIds.size() / 2);
}

DeprecatedVelocityCurveEditor::~DeprecatedVelocityCurveEditor()
{
    // No tick may arrive while the members it uses are being destroyed. A gesture still open from
    // a drag is ended next, with exceptions kept inside the destructor.
    stopTimer();
    try
    {
        EndCurveGesture();
    }
    catch (...)
    {
    }
}

// An id without an entry or a controller reads as 0, which the note branch of UpdateViewFromModel
// then turns away.
float DeprecatedVelocityCurveEditor::ValueOf(std::uint32_t id)
{
    for (ParamEntry& entry : mEntries)
        if (entry.mParamId == id && entry.mController)
            return entry.mController->GetValue();
    return 0.0f;
}

// Opens the count and every coordinate together, because removing a point moves the later ones to
// other pairs. The flag makes repeated calls harmless, so a handler need not know whether the
// press has opened the gesture already.
void DeprecatedVelocityCurveEditor::BeginCurveGesture()
{
    if (mGestureOpen)
        return;
    mGestureOpen = true;
    GetParamController(mPointCountId)->BeginEdit();
    for (std::uint32_t id : mPointIds)
        GetParamController(id)->BeginEdit();
}

void DeprecatedVelocityCurveEditor::EndCurveGesture()
{
    if (!mGestureOpen)
        return;
    mGestureOpen = false;
    GetParamController(mPointCountId)->EndEdit();
    for (std::uint32_t id : mPointIds)
        GetParamController(id)->EndEdit();
}

void DeprecatedVelocityCurveEditor::WriteCurveToParameters()
{
    const int n = GetPointCount();
    // The count is stored as a share of the maximum: 5 points of 20 give 0.25. The maximum is 0
    // when the id list ends with the count, and must not be divided by.
    SetValueOfParam(mPointCountId,
                    mMaxPointCount == 0 ? 0.0f : static_cast<float>(n) / static_cast<float>(mMaxPointCount), false);
    // Pairs beyond the current count keep their old values; UpdateViewFromModel passes over them.
    for (int i = 0; i < n && 2 * i + 1 < static_cast<int>(mPointIds.size()); ++i)
    {
        const juce::Point<float> p = NormalisedPosition(i);
        SetValueOfParam(mPointIds[static_cast<std::size_t>(2 * i)], p.x, false);
        SetValueOfParam(mPointIds[static_cast<std::size_t>(2 * i + 1)], p.y, false);
    }
}

// Here y runs upwards, the form that LoadCurvePoints takes back.
DeprecatedVelocityCurveEditor::CurvePoints DeprecatedVelocityCurveEditor::GetCurvePoints() const
{
    CurvePoints points;
    for (int i = 0; i < GetPointCount(); ++i)
    {
        const juce::Point<float> p = NormalisedPosition(i);
        points.emplace_back(p.x, p.y);
    }
    return points;
}

void DeprecatedVelocityCurveEditor::LoadCurvePoints(const CurvePoints& points)
{
    // Both checks run before the old points are deleted, so a refused curve leaves the present one
    // in place.
    if (static_cast<int>(points.size()) > mMaxPointCount)
        throw CException("Velocity curve editor - Trying to load too many points", kSource, 226);
    if (points.size() < 2)
        throw CException("Velocity curve editor - A curve needs at least two points", kSource, 228);
    DeleteAllPoints();
    // AddPoint measures y downwards, hence the flip: 0.8 becomes 0.2. It does not constrain
    // either, so that is done once for the whole set.
    for (const auto& [x, y] : points)
        AddPoint(std::clamp(x, 0.0f, 1.0f), 1.0f - std::clamp(y, 0.0f, 1.0f));
    ConstrainAllPoints();
    // The engine plays what the editor shows: the loaded curve goes to the parameters at once.
    const bool wasOpen = mGestureOpen;
    BeginCurveGesture();
    WriteCurveToParameters();
    // A gesture that was open before the load belongs to a running mouse edit, whose release
    // closes it.
    if (!wasOpen)
        EndCurveGesture();
}

void DeprecatedVelocityCurveEditor::mouseDown(const juce::MouseEvent& event)
{
    // The base class handles the click first, so the values written below include a point it has
    // added. The gesture then stays open until the release.
    DeprecatedBasicCurveEditor::mouseDown(event);
    Guarded("DeprecatedVelocityCurveEditor::mouseDown", [&] {
        if (!event.mods.isLeftButtonDown())
            return;
        BeginCurveGesture();
        WriteCurveToParameters();
    });
}

void DeprecatedVelocityCurveEditor::mouseUp(const juce::MouseEvent& event)
{
    DeprecatedBasicCurveEditor::mouseUp(event);
    Guarded("DeprecatedVelocityCurveEditor::mouseUp", [&] { EndCurveGesture(); });
}

void DeprecatedVelocityCurveEditor::PointMoved(int index, juce::Point<int> position)
{
    // Moving comes first, so the parameters receive the position the base class settled on and not
    // the raw one.
    DeprecatedBasicCurveEditor::PointMoved(index, position);
    BeginCurveGesture();
    WriteCurveToParameters();
}

void DeprecatedVelocityCurveEditor::PointPressed(int index, const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
    {
        // A removal is one edit: the pressed point may be gone before its release.
        BeginCurveGesture();
        DeprecatedBasicCurveEditor::PointPressed(index, event);
        WriteCurveToParameters();
        EndCurveGesture();
        return;
    }
    // A left press writes nothing yet; the values follow with PointMoved.
    if (event.mods.isLeftButtonDown())
        BeginCurveGesture();
}

void DeprecatedVelocityCurveEditor::PointReleased(int)
{
    EndCurveGesture();
}

void DeprecatedVelocityCurveEditor::UpdateAfterChildrenLoading()
{
    DeprecatedBasicCurveEditor::UpdateAfterChildrenLoading();
    // The count goes first because it creates the points: a coordinate whose point does not exist
    // yet is ignored.
    UpdateViewFromModel(mPointCountId);
    for (std::uint32_t id : mPointIds)
        UpdateViewFromModel(id);
}

void DeprecatedVelocityCurveEditor::UpdateViewFromModel(std::uint32_t paramId)
{
    Guarded("DeprecatedVelocityCurveEditor::UpdateViewFromModel", [&] {
        const auto note = std::find(mNoteIds.begin(), mNoteIds.end(), paramId);
        if (note != mNoteIds.end())
        {
            const float v = ValueOf(paramId);
            // Written with a negation, the test turns away NaN as well as zero and negative
            // values.
            if (!(v > 0.0f) || v > 1.0f)
                return;
            const auto k = static_cast<std::size_t>(note - mNoteIds.begin());
            // A repeated note starts its fade again at full length.
            mFadeCounters[k] = kFadeTicks;
            mNoteValues[k] = v;
            startTimer(kFadeIntervalMs);
        }
        const auto point = std::find(mPointIds.begin(), mPointIds.end(), paramId);
        if (point != mPointIds.end())
        {
            // Position 7 in the list is the y of point 3, whose pair is 6 and 7. Both coordinates
            // are read, whichever of them changed.
            const int p = static_cast<int>(point - mPointIds.begin()) / 2;
            if (p >= GetPointCount())
                return;
            const float x = ValueOf(mPointIds[static_cast<std::size_t>(2 * p)]);
            const float y = ValueOf(mPointIds[static_cast<std::size_t>(2 * p + 1)]);
            const int s = CurrentPointSize();
            // The travel is shortened by the point's side, so 0 and 1 both keep the square inside:
            // at width 440 and side 40, x = 0.5 gives 200.
            const juce::Point<int> target(static_cast<int>(static_cast<float>(getWidth() - s) * x),
                                          static_cast<int>(static_cast<float>(getHeight() - s) * (1.0f - y)));
            DeprecatedBasicPoint* moved = GetCurvePoint(p);
            // An unmoved point ends the update here and spares the constraint pass over the whole
            // curve.
            if (moved->getPosition() == target)
                return;
            moved->setTopLeftPosition(target);
            ConstrainAllPoints();
        }
        if (paramId == mPointCountId)
        {
            IParameterController* controller = GetParamController(mPointCountId);
            const int count = controller->GetNbDiscreteValues();
            // Reverses the share stored by WriteCurveToParameters: with 21 discrete values 0.25
            // gives 5.25, cut to 5, and 1.0 gives 21, limited to 20.
            int n = count > 0 ? std::clamp(static_cast<int>(static_cast<float>(count) * controller->GetValue()), 0,
                                           count - 1)
                              : controller->GetDiscreteIndex();
            // More points than the parameter list can hold are never made.
            n = std::min(n, mMaxPointCount);
            // An unchanged count must not reset points the user has placed, and fewer than two
            // points make no curve.
            if (n == GetPointCount() || n < 2)
                return;
            ResetPoints();
            // Relies on ResetPoints leaving two points. The added ones wait in the lower right
            // corner until their coordinates arrive.
            for (int i = 0; i < n - 2; ++i)
                AddPoint(1.0f, 1.0f);
            UpdateCurvePaths();
        }
    });
}

void DeprecatedVelocityCurveEditor::timerCallback()
{
    Guarded("DeprecatedVelocityCurveEditor::timerCallback", [&] {
        int sum = 0;
        for (int& counter : mFadeCounters)
        {
            if (counter <= kFadeTicks)
                counter = std::max(counter - 1, 0);
            sum += counter;
        }
        // The last tick stops the timer but still repaints, which removes the final line.
        if (sum <= 0)
            stopTimer();
        repaint();
    });
}

void DeprecatedVelocityCurveEditor::Paint(juce::Graphics& graphics)
{
    DeprecatedBasicCurveEditor::Paint(graphics);
    const int n = GetPointCount();
    if (n < 2)
        return;
    const int s = CurrentPointSize();
    for (int k = 0; k < kNotes; ++k)
    {
        const int counter = mFadeCounters[static_cast<std::size_t>(k)];
        if (counter <= 0)
            continue;
        // Opaque while 20 or more ticks remain, then fading: 10 left give an alpha of 0.5.
        graphics.setColour(juce::Colour(0xFFD3D3D3).withAlpha(std::min(1.0f, static_cast<float>(counter) * 0.05f)));
        // Uses the same travel as the point centres, so a note value lines up with a curve point
        // of equal x.
        const int x = static_cast<int>(static_cast<float>(getWidth() - s) * mNoteValues[static_cast<std::size_t>(k)] +
                                       static_cast<float>(s / 2));
        const auto cx = [&](int i) { return static_cast<float>(GetCurvePoint(i)->getX()) + 0.5f * static_cast<float>(s); };
        const auto cy = [&](int i) { return static_cast<float>(GetCurvePoint(i)->getY()) + 0.5f * static_cast<float>(s); };
        int m = 0;
        // Finds the segment under x and stops at the last one, so m + 1 stays a valid index. With
        // centres at 20, 220 and 420 and x at 300, m ends at 1 and the height is taken 80 / 200 of
        // the way along.
        while (m < n - 2 && static_cast<float>(x) >= cx(m + 1))
            ++m;
        const float span = cx(m + 1) - cx(m);
        // Two centres on one vertical: the line starts at the first.
        const float y = span != 0.0f ? cy(m) + (cy(m + 1) - cy(m)) * (static_cast<float>(x) - cx(m)) / span : cy(m);
        if (y < static_cast<float>(getHeight()))
        {
            const int top = static_cast<int>(y);
            graphics.fillRect(x, top, 1, getHeight() - top);
        }
    }
}

} // namespace Velmora::JuceVelmoraLib
