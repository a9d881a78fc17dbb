/*
 * Binds an envelope editor to a flat list of parameters and keeps both sides in step.
 * ReadAttributes finds the special parameters by name, then BuildParamLayout assigns the leading
 * positions to point coordinates and bends; everything later addresses parameters by position in
 * mEntries. User edits go from the base class through the Send and Publish methods into SetValue,
 * which groups writes into one edit per parameter while a gesture is open. Changes from outside
 * arrive in UpdateViewFromModel, which updates the stored points, corrects values that break a
 * rule and writes the correction back. The mWriting flag separates the two directions, so a write
 * that is reported back at once is not handled as a new change.
 */
#include "jucevelmoralib/src/widgets/curves/basicmultipointenvelopeditor.h"

#include "basictools/cexception.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// A bend handle whose press and release open and close the editor's edit gestures.
class GestureSegment : public IMultiPointEnvelopeEditor::BendableSegment
{
public:
    GestureSegment(const std::string& name, BasicMultiPointEnvelopEditor* editor, int index)
        : BendableSegment(name, editor, index), mOwner(editor)
    {
    }
    void mouseDown(const juce::MouseEvent& e) override
    {
        // The gesture has to be open before the base handler runs, so that writes made during the
        // press join it.
        mOwner->BeginGesture();
        BendableSegment::mouseDown(e);
    }
    void mouseUp(const juce::MouseEvent& e) override
    {
        // Reverse order of mouseDown: the base handler may still write values, and those belong
        // inside the edit that EndGesture closes.
        BendableSegment::mouseUp(e);
        mOwner->EndGesture();
    }
    void mouseDoubleClick(const juce::MouseEvent& e) override
    {
        // JUCE delivers a double click after the second mouseUp, so the gesture is normally closed
        // by then. EndGesture is harmless in that case, because the set of open edits is empty.
        BendableSegment::mouseDoubleClick(e);
        mOwner->EndGesture();
    }

private:
    BasicMultiPointEnvelopEditor* mOwner;
};

bool StartsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only at the very start, so the rest of the
    // text is not scanned.
    return text.rfind(prefix, 0) == 0;
}

} // namespace

BasicMultiPointEnvelopEditor::NotBendableSegment::NotBendableSegment(const std::string& name,
                                                                     IMultiPointEnvelopeEditor* editor, int index)
    : BendableSegment(name, editor, index)
{
    // With both flags false, neither the handle nor its children take the mouse, and clicks fall
    // through to the component beneath it.
    setInterceptsMouseClicks(false, false);
}

std::unique_ptr<SmartComponent> BasicMultiPointEnvelopEditor::Create(const XmlNode* node, const std::string& name,
                                                                     UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    // Construction binds the ids first; ReadAttributes then needs the resulting mEntries to look
    // up the roles, so the two steps cannot be swapped.
    auto editor = std::make_unique<BasicMultiPointEnvelopEditor>(name, context.mParamControllerGenerator,
                                                                 parameters.ids);
    editor->ReadAttributes(parameters, node, context);
    return editor;
}

BasicMultiPointEnvelopEditor::BasicMultiPointEnvelopEditor(const std::string& name,
                                                           IParameterControllerGenerator* generator,
                                                           const std::vector<std::uint32_t>& ids)
    : IMultiPointEnvelopeEditor(name), IViewControlled(generator, ids, this)
{
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
    RegisterSlotInt("ShowRandom", [this](int value) {
        const bool show = value != 0;
        // Setting the same state again returns early, which avoids rebuilding all points for
        // nothing.
        if (show == mShowRandomness)
            return;
        mShowRandomness = show;
        CreatePoints(false);
    });
}

BasicMultiPointEnvelopEditor::~BasicMultiPointEnvelopEditor()
{
    // The segment handles hold a raw pointer to this editor, so the children are removed while the
    // members of this class still exist.
    DeleteChildren();
}

void BasicMultiPointEnvelopEditor::ReadAttributes(const ParametersAttributes& parameters, const XmlNode* node,
                                                  UIBuilderContext& context)
{
    IMultiPointEnvelopeEditor::ReadAttributes(parameters, node, context);
    const int count = static_cast<int>(mEntries.size());
    for (int k = 0; k < count; ++k)
    {
        // A title from the description wins over the controller's own name. With neither, the name
        // is empty and matches no role.
        const std::string name = k < static_cast<int>(parameters.titles.size())
                                     ? parameters.titles[static_cast<size_t>(k)]
                                     : (mEntries[static_cast<size_t>(k)].mController
                                            ? mEntries[static_cast<size_t>(k)].mController->GetName()
                                            : std::string());
        auto contains = [&](const char* text) { return name.find(text) != std::string::npos; };
        // The first matching test wins, so order matters: a name containing both phase texts
        // becomes mPhaseParam. Apart from the exact comparison here, the role tests accept the
        // text anywhere in the name, and a later parameter with the same role replaces an earlier
        // one.
        if (name == "EnvelopLastActivePointIndex")
            mPointCountParam = k;
        else if (contains("Edited Point"))
            mEditedPointParam = k;
        else if (contains("Edited X"))
            mEditedXParam = k;
        else if (contains("Edited Y"))
            mEditedYParam = k;
        else if (contains("Feedback Current Phase"))
            mPhaseParam = k;
        else if (contains("Current Phase Position"))
            mPhaseSegmentParam = k;
        else if (contains("Bipolar"))
            mBipolarParam = k;
        else if (contains("Added Point"))
            mAddedPointParam = k;
        else if (contains("Removed Point"))
            mRemovedPointParam = k;
        else if (contains("LinkFirstAndLast"))
            mLinkParam = k;
        else if (contains("Snap To Grid"))
            mSnapParam = k;
        else if (StartsWith(name, "RandX") || StartsWith(name, "RandY"))
        {
            // Both prefixes are five characters long, so the rest starts with the point number,
            // and name[4] tells X from Y.
            const std::string rest = name.substr(5);
            if (rest.empty() || !std::isdigit(static_cast<unsigned char>(rest[0])))
                VTHROW(SmartComponent::GetName() + ": randomness parameter without a point number: " + name);
            const long n = std::strtol(rest.c_str(), nullptr, 10);
            // Point numbers in names start at 1; numbers above mMaxPoints are skipped without an
            // error.
            if (n >= 1 && n <= mMaxPoints)
            {
                // The table is created on the first randomness parameter and stays empty when
                // there is none; -1 marks a slot without a parameter. The getters test for both
                // cases.
                if (mRandomParams.empty())
                    mRandomParams.assign(static_cast<size_t>(2 * mMaxPoints), -1);
                // X and Y alternate: RandX3 goes to slot 2 * (3 - 1) = 4 and RandY3 to slot 5.
                mRandomParams[static_cast<size_t>(2 * (n - 1) + (name[4] == 'Y' ? 1 : 0))] = k;
            }
        }
    }

    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const std::string nodeName(node->name(), node->name_size());
    // An absent attribute leaves the target untouched, so the member's previous value acts as the
    // default.
    auto flag = [&](const char* attribute, bool& target) {
        if (const XmlAttribute* a = GetNodeAttribute(attribute, node, style))
            target = XmlTools::ReadBoolAttribute(a, nodeName);
    };
    flag("has-tension", mHasTension);
    flag("link-first-last", mLinkFirstAndLast);
    flag("zero-first-last", mZeroFirstAndLast);
    flag("show-random", mShowRandomness);
    // The grid size is read here only when a snap parameter was found above.
    if (mSnapParam >= 0)
    {
        const OptionalNumber grid = GetOptionalNumberAttribute("grid-size", node, style, context.mNumberConstants);
        if (grid.mPresent)
            mGridSize = ToBoundedInt(grid.mValue, "grid-size");
    }
    if (const XmlAttribute* a = GetNodeAttribute("invert-link-param", node, style))
        mInvertLinkParam = XmlTools::ReadBoolAttributeWithConstants(a, nodeName, context.mNumberConstants);
    // Must come last, since it needs the roles, the randomness table and mHasTension, all of them
    // settled above.
    BuildParamLayout();
}

void BasicMultiPointEnvelopEditor::BuildParamLayout()
{
    if (mMaxPoints < 2)
        throw std::logic_error("BasicMultiPointEnvelopEditor needs at least 2 points");
    if (mPointCountParam < 0)
        VTHROW(SmartComponent::GetName() + ": the parameter EnvelopLastActivePointIndex is required");
    // Each point takes two parameters and each gap between neighbours one bend. With 4 points and
    // tension that is 8 + 3 = 11, so positions 0 to 10 are taken and the first named role may sit
    // at 11 or later.
    const int needed = 2 * mMaxPoints + (mHasTension ? mMaxPoints - 1 : 0);
    // The layout is positional: a named role inside it would be read as a point or a bend.
    int firstRole = static_cast<int>(mEntries.size());
    for (int role : {mPointCountParam, mEditedPointParam, mEditedXParam, mEditedYParam, mBipolarParam,
                     mAddedPointParam, mRemovedPointParam, mLinkParam, mSnapParam, mPhaseParam, mPhaseSegmentParam})
        if (role >= 0)
            firstRole = std::min(firstRole, role);
    for (int random : mRandomParams)
        if (random >= 0)
            firstRole = std::min(firstRole, random);
    if (firstRole < needed)
        VTHROW(SmartComponent::GetName() + ": " + std::to_string(mMaxPoints) + " points need " + std::to_string(needed) +
               " parameters before the named ones, " + std::to_string(firstRole) + " given");
    // Cleared first so that a repeated call rebuilds the lists and does not append to them.
    mPointParams.clear();
    mBendParams.clear();
    for (int i = 0; i < 2 * mMaxPoints; ++i)
        mPointParams.push_back(i);
    // Without tension mBendParams stays empty, and no incoming change can then be taken for a
    // bend.
    if (mHasTension)
        for (int j = 0; j < mMaxPoints - 1; ++j)
            mBendParams.push_back(2 * mMaxPoints + j);
}

// ---- parameter access (by position in the bound list) ----

float BasicMultiPointEnvelopEditor::Value(int k)
{
    // Accepts any index, including the -1 of an unassigned role or a failed IndexOfId, and a
    // missing controller. Callers can therefore pass a role without testing it, but cannot tell a
    // missing parameter from one that is really 0.
    if (k < 0 || k >= static_cast<int>(mEntries.size()) || !mEntries[static_cast<size_t>(k)].mController)
        return 0.0f;
    return mEntries[static_cast<size_t>(k)].mController->GetValue();
}

int BasicMultiPointEnvelopEditor::DiscreteCount(int k)
{
    if (k < 0 || k >= static_cast<int>(mEntries.size()) || !mEntries[static_cast<size_t>(k)].mController)
        return 0;
    return mEntries[static_cast<size_t>(k)].mController->GetNbDiscreteValues();
}

int BasicMultiPointEnvelopEditor::DiscreteIndex(int k)
{
    const int n = DiscreteCount(k);
    if (n <= 0)
        return 0;
    // Splits 0..1 into n equal steps: with n = 5, a value of 0.5 gives 2.5 and so index 2, while
    // 1.0 gives 5 and is cut to 4. NaN, infinity and values at or below 0 give index 0.
    const float v = Value(k);
    if (!std::isfinite(v) || v <= 0.0f)
        return 0;
    return std::min(static_cast<int>(static_cast<float>(n) * v), n - 1);
}

void BasicMultiPointEnvelopEditor::SetValue(int k, float value)
{
    if (k < 0 || k >= static_cast<int>(mEntries.size()) || !mEntries[static_cast<size_t>(k)].mController)
        return;
    IParameterController* controller = mEntries[static_cast<size_t>(k)].mController.get();
    // The old state is restored at the end, not simply cleared, so a write nested inside another
    // one does not lift the guard too early.
    const bool writingBefore = mWriting;
    mWriting = true;
    if (mInGesture)
    {
        // insert reports true only for a parameter not yet in the set, so a drag with many writes
        // opens a single edit per parameter. EndGesture closes it.
        if (mOpenGestures.insert(k).second)
            controller->BeginEdit();
        controller->SetValue(value, true);
    }
    else
    {
        // Outside a gesture each write is a complete edit of its own.
        controller->BeginEdit();
        controller->SetValue(value, true);
        controller->EndEdit();
    }
    mWriting = writingBefore;
}

void BasicMultiPointEnvelopEditor::EndGesture()
{
    // Every BeginEdit made during the gesture gets its matching EndEdit here. Clearing the set
    // afterwards prevents a second EndEdit if this is called again.
    for (int k : mOpenGestures)
        if (k < static_cast<int>(mEntries.size()) && mEntries[static_cast<size_t>(k)].mController)
            mEntries[static_cast<size_t>(k)].mController->EndEdit();
    mOpenGestures.clear();
    mInGesture = false;
}

int BasicMultiPointEnvelopEditor::IndexOfId(std::uint32_t id) const
{
    // Linear search; if an id is bound twice, the first position is returned. -1 means not bound,
    // which Value turns into 0.
    for (size_t k = 0; k < mEntries.size(); ++k)
        if (mEntries[k].mParamId == id)
            return static_cast<int>(k);
    return -1;
}

float BasicMultiPointEnvelopEditor::ReadXParameter(std::uint32_t id)
{
    return Value(IndexOfId(id));
}

float BasicMultiPointEnvelopEditor::ReadYParameter(std::uint32_t id)
{
    return Value(IndexOfId(id));
}

// ---- model ----

int BasicMultiPointEnvelopEditor::GetInitialPointCount()
{
    // The parameter holds the index of the last active point, not a count, so the result is at
    // least 1.
    return DiscreteIndex(mPointCountParam) + 1;
}

float BasicMultiPointEnvelopEditor::GetPointX(int i)
{
    return 2 * i < static_cast<int>(mPointParams.size()) ? Value(mPointParams[static_cast<size_t>(2 * i)]) : 0.0f;
}

float BasicMultiPointEnvelopEditor::GetPointY(int i)
{
    return 2 * i + 1 < static_cast<int>(mPointParams.size()) ? Value(mPointParams[static_cast<size_t>(2 * i + 1)])
                                                             : 0.0f;
}

float BasicMultiPointEnvelopEditor::GetSegmentBend(int i)
{
    // 0.5 is the middle of the stored range and maps to a bend of 0, a straight segment.
    if (!mHasTension || i < 0 || i >= static_cast<int>(mBendParams.size()))
        return 0.5f;
    return Value(mBendParams[static_cast<size_t>(i)]);
}

float BasicMultiPointEnvelopEditor::GetPointRandomX(int i)
{
    const size_t e = static_cast<size_t>(2 * i);
    // The range test also covers the empty table of an editor without randomness parameters.
    return i >= 0 && e < mRandomParams.size() && mRandomParams[e] >= 0 ? Value(mRandomParams[e]) : 0.0f;
}

float BasicMultiPointEnvelopEditor::GetPointRandomY(int i)
{
    const size_t e = static_cast<size_t>(2 * i + 1);
    return i >= 0 && e < mRandomParams.size() && mRandomParams[e] >= 0 ? Value(mRandomParams[e]) : 0.0f;
}

float BasicMultiPointEnvelopEditor::PixelToPointX(int px, int)
{
    return getWidth() > 0 ? static_cast<float>(px) / static_cast<float>(getWidth()) : 0.0f;
}

float BasicMultiPointEnvelopEditor::PixelToPointY(int py)
{
    const int p = GetPointSize();
    const int usable = getHeight() - p;
    if (usable <= 0)
        return 0.0f;
    // Half a point size stays free at the top and bottom so that a point at either limit is fully
    // visible. With height 220 and point size 20, pixel 10 gives 1, pixel 110 gives 0.5 and pixel
    // 210 gives 0. Pixels in the margins give values outside 0..1, which are not clamped here.
    return 1.0f - static_cast<float>(py - p / 2) / static_cast<float>(usable);
}

int BasicMultiPointEnvelopEditor::PointXToPixel(int i)
{
    return static_cast<int>(static_cast<float>(getWidth()) * GetStoredX(i));
}

int BasicMultiPointEnvelopEditor::PointYToPixel(int i)
{
    const int p = GetPointSize();
    // Inverse of PixelToPointY with the same margin; a change to one formula has to be made in the
    // other as well.
    return static_cast<int>((1.0f - GetStoredY(i)) * static_cast<float>(getHeight() - p) + static_cast<float>(p / 2));
}

void BasicMultiPointEnvelopEditor::SendPoint(int i)
{
    if (i < 0 || i >= mPointCount || 2 * i + 1 >= static_cast<int>(mPointParams.size()))
        return;
    SetValue(mPointParams[static_cast<size_t>(2 * i)], GetStoredX(i));
    SetValue(mPointParams[static_cast<size_t>(2 * i + 1)], GetStoredY(i));
    // The edited-point parameters mirror the highlighted point, so they have to follow whenever
    // that point is sent. SetValue ignores them if they are not bound.
    if (i == mHighlightedPoint)
    {
        SetValue(mEditedXParam, GetStoredX(i));
        SetValue(mEditedYParam, GetStoredY(i));
    }
}

void BasicMultiPointEnvelopEditor::SendPointCount()
{
    // Written so that DiscreteIndex reads it back exactly when the parameter has mMaxPoints steps:
    // 3 points of at most 5 give 2 / 4 = 0.5, which reads as index 2 and so as 3 points again.
    SetValue(mPointCountParam, mMaxPoints <= 1 ? 0.0f
                                               : static_cast<float>(mPointCount - 1) / static_cast<float>(mMaxPoints - 1));
}

void BasicMultiPointEnvelopEditor::SendSegmentBend(int i)
{
    if (i < 0 || i + 1 >= mPointCount)
        return;
    // Maps -mMaxBend..mMaxBend to 0..1: with a maximum of 2, a bend of 1 becomes 3 / 4 = 0.75. The
    // zero test avoids a division by zero. The value is stored even without tension, but sent only
    // with it.
    Bend(i) = mMaxBend == 0.0f ? 0.0f : (mMaxBend + GetSegmentHandle(i)->GetBend()) / (2.0f * mMaxBend);
    if (mHasTension && i < static_cast<int>(mBendParams.size()))
        SetValue(mBendParams[static_cast<size_t>(i)], Bend(i));
}

void BasicMultiPointEnvelopEditor::SendPointRandomness(int i)
{
    const size_t e = static_cast<size_t>(2 * i);
    if (i < 0 || e + 1 >= mRandomParams.size())
        return;
    // A point may have just one of its two randomness parameters, so each slot is tested
    // separately.
    if (mRandomParams[e] >= 0)
        SetValue(mRandomParams[e], RandomX(i));
    if (mRandomParams[e + 1] >= 0)
        SetValue(mRandomParams[e + 1], RandomY(i));
}

void BasicMultiPointEnvelopEditor::OnPointAdded(int i)
{
    // Sends i + 1, so 0 does not stand for a real point: with at most 5 points, index 0 is sent as
    // 0.25. OnPointRemoved uses the same coding.
    if (mAddedPointParam >= 0)
        SetValue(mAddedPointParam, mMaxPoints <= 1 ? 0.0f : static_cast<float>(i + 1) / static_cast<float>(mMaxPoints - 1));
}

void BasicMultiPointEnvelopEditor::OnPointRemoved(int i)
{
    if (mRemovedPointParam >= 0)
        SetValue(mRemovedPointParam,
                 mMaxPoints <= 1 ? 0.0f : static_cast<float>(i + 1) / static_cast<float>(mMaxPoints - 1));
}

bool BasicMultiPointEnvelopEditor::CanRemoveLastPoint()
{
    // A last point that is pinned, linked to the first or held at the baseline has to stay in
    // place.
    return !mLastPointPinned && !mLinkFirstAndLast && !mZeroFirstAndLast;
}

void BasicMultiPointEnvelopEditor::UpdateBendFromHandle(int i)
{
    IMultiPointEnvelopeEditor::UpdateBendFromHandle(i);
    // Segment i starts at point i, so bending it makes that point the pressed and highlighted one.
    mLastPressedPoint = i;
    HighlightPoint(i, true);
}

void BasicMultiPointEnvelopEditor::UpdatePointPosition(int i)
{
    IMultiPointEnvelopeEditor::UpdatePointPosition(i);
    const int segments = mPointCount - 1;
    // While points and handles do not match in number, placing a handle could use an index that
    // has none. Requiring two points also keeps segments above 0 for the remainders below.
    if (mPointCount >= 2 && static_cast<int>(mHandles.size()) == segments && i >= 0 && i < mPointCount)
    {
        // Wraps around the ends: with 4 points and 3 segments, point 0 refreshes segments 2 and 0,
        // and point 3 also refreshes 2 and 0. Adding segments before the second remainder is
        // needed because % yields a negative result for -1 in C++.
        PlaceSegmentHandle(((i - 1) % segments + segments) % segments);
        PlaceSegmentHandle(i % segments);
    }
}

void BasicMultiPointEnvelopEditor::NotifyPointMoved(int i)
{
    if (i >= 0 && i <= mPointCount - 1)
        IMultiPointEnvelopeEditor::NotifyPointMoved(i);
}

void BasicMultiPointEnvelopEditor::HighlightPoint(int i, bool publish)
{
    IMultiPointEnvelopeEditor::HighlightPoint(i, publish);
    // publish is false when the index came from the parameter itself, which must not be written
    // back. The coordinates are sent in both cases, since they now describe a different point.
    if (publish)
        PublishEditedPoint();
    PublishEditedX();
    PublishEditedY();
}

void BasicMultiPointEnvelopEditor::PublishEditedPoint()
{
    if (mEditedPointParam < 0)
        return;
    const int n = DiscreteCount(mEditedPointParam);
    // Scales by the parameter's own number of steps, not by the current point count, so an index
    // keeps its value when points are added or removed.
    SetValue(mEditedPointParam, n <= 1 ? 0.0f : static_cast<float>(mHighlightedPoint) / static_cast<float>(n - 1));
    EmitDiscreteValueChanged(mHighlightedPoint);
}

void BasicMultiPointEnvelopEditor::PublishEditedX()
{
    if (mEditedXParam >= 0 && mHighlightedPoint >= 0 && mHighlightedPoint < mPointCount)
        SetValue(mEditedXParam, GetStoredX(mHighlightedPoint));
}

void BasicMultiPointEnvelopEditor::PublishEditedY()
{
    if (mEditedYParam >= 0 && mHighlightedPoint >= 0 && mHighlightedPoint < mPointCount)
        SetValue(mEditedYParam, GetStoredY(mHighlightedPoint));
}

std::unique_ptr<IMultiPointEnvelopeEditor::BendableSegment>
BasicMultiPointEnvelopEditor::CreateSegmentHandle(const std::string& name, int i)
{
    // The two handle types differ in mouse handling: one opens an edit gesture, the other lets
    // clicks pass.
    if (mHasTension)
        return std::make_unique<GestureSegment>(name, this, i);
    return std::make_unique<NotBendableSegment>(name, this, i);
}

void BasicMultiPointEnvelopEditor::SetCentredBaseline(bool centred)
{
    IMultiPointEnvelopeEditor::SetCentredBaseline(centred);
    // When the ends are held at the baseline, moving the baseline has to move them too and send
    // their new values. A single point is simply visited twice.
    if (!mZeroFirstAndLast || mPointCount == 0)
        return;
    for (int end : {0, mPointCount - 1})
    {
        Y(end) = BaselineValue();
        SendPoint(end);
        UpdatePointPosition(end);
        NotifyPointMoved(end);
    }
}

void BasicMultiPointEnvelopEditor::CopyEndY(int from, int to)
{
    // Equal values return early, so two ends that already agree cause no write. from is not
    // checked and must be a valid point.
    if (to < 0 || to >= mPointCount || Y(to) == Y(from))
        return;
    Y(to) = Y(from);
    SendPoint(to);
    UpdatePointPosition(to);
    NotifyPointMoved(to);
}

void BasicMultiPointEnvelopEditor::MovePoint(int px, int py, int i, bool sendNow, bool shift)
{
    const int last = mPointCount - 1;
    // Ends held at the baseline ignore the whole move, in X as well as in Y.
    if (mZeroFirstAndLast && (i == 0 || i == last))
        return;
    IMultiPointEnvelopeEditor::MovePoint(px, py, i, sendNow, shift);
    if (!mLinkFirstAndLast || mPointCount < 2)
        return;
    // An inner point has no partner and gives -1; the first and last point name each other.
    const int other = i == last ? 0 : (i == 0 ? last : -1);
    if (other < 0)
        return;
    // Only the height is shared, so just the Y parameter of the other end is written and its X
    // stays as it is.
    Y(other) = Y(i);
    if (2 * other + 1 < static_cast<int>(mPointParams.size()))
        SetValue(mPointParams[static_cast<size_t>(2 * other + 1)], Y(other));
    UpdatePointPosition(other);
}

int BasicMultiPointEnvelopEditor::ClampPointX(int i, int px, bool keepLastInside)
{
    const int limited = IMultiPointEnvelopeEditor::ClampPointX(i, px, keepLastInside);
    if (!mSnap || mGridSize <= 0 || getWidth() <= 0)
        return limited;
    // Converts the pixel to grid units and pulls it in when it is less than 0.2 of a cell from a
    // line. At width 400 with 8 cells, pixel 203 is 4.06 and snaps to 4, pixel 200; pixel 215 is
    // 4.3 and is not pulled in.
    float c = static_cast<float>(limited) / static_cast<float>(getWidth()) * static_cast<float>(mGridSize);
    const float r = std::round(c);
    if (std::abs(r - c) < 0.2f)
        c = r;
    return static_cast<int>(static_cast<float>(getWidth()) * c / static_cast<float>(mGridSize));
}

void BasicMultiPointEnvelopEditor::PointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& e)
{
    IMultiPointEnvelopeEditor::PointDoubleClicked(point, index, e);
    // The base handler has already run and may have changed the height, so the new value is copied
    // to the other end.
    if (mLinkFirstAndLast && mPointCount >= 2 && (index == 0 || index == mPointCount - 1))
        CopyEndY(index, index == 0 ? mPointCount - 1 : 0);
}

void BasicMultiPointEnvelopEditor::PointPressed(DraggablePoint* point, int index, const juce::Point<int>& position,
                                                const juce::MouseEvent& e)
{
    // Opened before the base handler for the same reason as in GestureSegment; PointReleased
    // closes it after its own base call.
    BeginGesture();
    IMultiPointEnvelopeEditor::PointPressed(point, index, position, e);
}

void BasicMultiPointEnvelopEditor::PointReleased(DraggablePoint* point, int index, const juce::Point<int>& position,
                                                 const juce::MouseEvent& e)
{
    IMultiPointEnvelopeEditor::PointReleased(point, index, position, e);
    EndGesture();
}

void BasicMultiPointEnvelopEditor::mouseDown(const juce::MouseEvent& e)
{
    // Covers presses on the editor's own area, where no point or handle receives the event.
    BeginGesture();
    IMultiPointEnvelopeEditor::mouseDown(e);
}

void BasicMultiPointEnvelopEditor::mouseUp(const juce::MouseEvent& e)
{
    IMultiPointEnvelopeEditor::mouseUp(e);
    EndGesture();
}

void BasicMultiPointEnvelopEditor::UpdateViewFromModel(std::uint32_t paramId)
{
    if (mWriting)
        return; // our own write coming back
    // A return inside the lambda leaves only the lambda. The branches test the named roles first
    // and then search the positional lists; BuildParamLayout has made sure that these do not
    // overlap.
    Guarded("BasicMultiPointEnvelopEditor::UpdateViewFromModel", [&] {
        const int k = IndexOfId(paramId);
        if (k < 0)
            return;
        const int last = mPointCount - 1;
        if (k == mPointCountParam)
        {
            SetPointCount(GetInitialPointCount());
            repaint();
        }
        else if (k == mEditedPointParam)
        {
            const int c = DiscreteIndex(k);
            // The parameter can have more steps than there are active points. An index past the
            // end is refused, and the current one is published in its place.
            if (c < 0 || c >= mPointCount)
                PublishEditedPoint();
            else
            {
                HighlightPoint(c, false);
                mLastPressedPoint = c;
            }
        }
        else if (k == mEditedXParam)
        {
            const int i = mHighlightedPoint;
            if (i < 0 || i >= mPointCount)
                return;
            const float v = ReadXParameter(paramId);
            float x = v;
            // The first point stays at 0 and a pinned last point at 1. Any other point is kept
            // between its neighbours: with neighbours at 0.2 and 0.6, a request of 0.9 becomes
            // 0.6. The inner max keeps the upper bound from falling below the lower one, which
            // std::clamp does not allow.
            if (i == 0)
                x = 0.0f;
            else if (i == last && mLastPointPinned)
                x = 1.0f;
            else
                x = std::clamp(v, X(i - 1), i == last ? 1.0f : std::max(X(i - 1), X(i + 1)));
            X(i) = x;
            // A corrected value is written back so that the parameter shows what the point really
            // has.
            if (x != v)
                PublishEditedX();
            UpdatePointPosition(i);
            NotifyPointMoved(i);
            SendPoint(i);
        }
        else if (k == mEditedYParam)
        {
            if (!mZeroFirstAndLast)
                return;
            const int i = mHighlightedPoint;
            if (i < 0 || i >= mPointCount)
                return;
            const float v = ReadYParameter(paramId);
            const float y = (i == 0 || i == last) ? BaselineValue() : v;
            Y(i) = y;
            PublishEditedY();
            UpdatePointPosition(i);
            NotifyPointMoved(i);
            SendPoint(i);
        }
        else if (k == mPhaseParam)
        {
            // The area is taken before and after the change and both are repainted; otherwise the
            // dot would remain visible at its old place.
            const juce::Rectangle<int> before = PhaseDotArea();
            mPhase = Value(k);
            repaint(before);
            repaint(PhaseDotArea());
        }
        else if (k == mPhaseSegmentParam)
        {
            const juce::Rectangle<int> before = PhaseDotArea();
            mPhaseSegment = static_cast<unsigned>(DiscreteIndex(k));
            repaint(before);
            repaint(PhaseDotArea());
        }
        else if (k == mBipolarParam)
        {
            SetCentredBaseline(Value(k) > 0.0f);
        }
        else if (k == mLinkParam)
        {
            bool on = Value(k) > 0.0f;
            if (mInvertLinkParam)
                on = !on;
            // Acts only on the change from unlinked to linked. The first point wins: its Y
            // randomness and height are copied to the last one.
            if (on && !mLinkFirstAndLast && mPointCount >= 2)
            {
                if (RandomY(last) != RandomY(0))
                {
                    RandomY(last) = RandomY(0);
                    SendPointRandomness(last);
                }
                CopyEndY(0, last);
            }
            mLinkFirstAndLast = on;
        }
        else if (k == mSnapParam)
        {
            mSnap = Value(k) > 0.0f;
            repaint();
        }
        else if (const auto bend = std::find(mBendParams.begin(), mBendParams.end(), k); bend != mBendParams.end())
        {
            const int j = static_cast<int>(bend - mBendParams.begin());
            // Bends of segments beyond the active points have no handle to update.
            if (j + 1 >= mPointCount)
                return;
            Bend(j) = Value(k);
            // Inverse of the mapping in SendSegmentBend: with a maximum of 2, 0.75 gives 4 * 0.75
            // - 2 = 1.
            GetSegmentHandle(j)->SetBend(mMaxBend * 2.0f * Bend(j) - mMaxBend);
            PlaceSegmentHandle(j);
            BuildEnvelopePath();
        }
        else if (const auto point = std::find(mPointParams.begin(), mPointParams.end(), k);
                 point != mPointParams.end())
        {
            // Even positions are X and odd ones Y, so position 5 is the Y of point 2. Both
            // coordinates are read again whichever of them changed.
            const int e = static_cast<int>(point - mPointParams.begin());
            const int i = e / 2;
            if (i >= mPointCount)
                return;
            X(i) = Value(mPointParams[static_cast<size_t>(2 * i)]);
            Y(i) = Value(mPointParams[static_cast<size_t>(2 * i + 1)]);
            // Only a Y change is passed on to the linked end, because the ends share no X.
            if (mLinkFirstAndLast && (e % 2 == 1) && mPointCount >= 2 && (i == 0 || i == last))
                CopyEndY(i, i == 0 ? last : 0);
            UpdatePointPosition(i);
            NotifyPointMoved(i);
            repaint();
        }
        else if (const auto random = std::find(mRandomParams.begin(), mRandomParams.end(), k);
                 random != mRandomParams.end())
        {
            const int e = static_cast<int>(random - mRandomParams.begin());
            const int i = e / 2;
            if (i >= mPointCount)
                return;
            if (e % 2 == 1)
            {
                RandomY(i) = GetPointRandomY(i);
                // With a single point, first and last are the same, and the comparison below then
                // finds nothing to copy.
                const int other = i == 0 ? last : (i == last ? 0 : -1);
                if (mLinkFirstAndLast && other >= 0 && RandomY(other) != RandomY(i))
                {
                    RandomY(other) = RandomY(i);
                    SendPointRandomness(other);
                    UpdatePointPosition(other);
                }
            }
            else
            {
                RandomX(i) = GetPointRandomX(i);
                // A point whose X is fixed cannot vary in X either, so its randomness is reset to
                // 0 and the parameter is corrected.
                if (i == 0 || (i == last && mLastPointPinned))
                {
                    RandomX(i) = 0.0f;
                    SendPointRandomness(i);
                }
            }
            UpdatePointPosition(i);
        }
    });
}

juce::Rectangle<float> BasicMultiPointEnvelopEditor::PhaseDotRectangle() const
{
    // The segment number counts from 1 and names the point the segment ends at: 2 lies between
    // points 1 and 2 and uses handle 1. 0 means no dot, and the rectangle is then empty.
    const int s = static_cast<int>(mPhaseSegment);
    if (s == 0 || s >= mPointCount || mPoints.empty())
        return {};
    const juce::Point<int> a = GetPoint(s - 1)->GetCentre();
    const juce::Point<int> b = GetPoint(s)->GetCentre();
    const float x0 = static_cast<float>(a.x), y0 = static_cast<float>(a.y);
    const float x1 = static_cast<float>(b.x), y1 = static_cast<float>(b.y);
    const float gx = x0 + (x1 - x0) * mPhase;
    float gy = 0.0f;
    // Both ends and a vertical segment are answered directly, so the curve function is not called
    // with a zero width or at an end point.
    if (x1 == x0 || x1 == gx)
        gy = y1;
    else if (gx == x0)
        gy = y0;
    else
        gy = ComputeBentSegmentValue(x0, y0, x1, y1, gx,
                                     std::clamp(GetSegmentHandle(s - 1)->GetBend(), -mMaxBend, mMaxBend));
    // The dot scales with the points: a point 50 pixels high gives a diameter of 20.
    const float d = 0.4f * static_cast<float>(GetPoint(0)->getHeight());
    return {gx - d / 2.0f, gy - d / 2.0f, d, d};
}

void BasicMultiPointEnvelopEditor::Paint(juce::Graphics& g)
{
    if (mGridSize > 0 && getHeight() > 0)
    {
        const float alpha = static_cast<float>(mSegmentColour.getAlpha());
        // The grid takes its strength from the segment colour and is stronger while snapping is
        // on: an alpha of 200 gives 60 with snap and 20 without.
        const int a = std::min(255, juce::roundToInt(alpha * (mSnap ? 0.3f : 0.1f)));
        g.setColour(mSegmentColour.withAlpha(static_cast<juce::uint8>(a)));
        // The product is formed in long long so that a large grid size times the width cannot
        // overflow int.
        for (int i = 0; i <= mGridSize; ++i)
            g.fillRect(static_cast<int>(static_cast<long long>(i) * getWidth() / mGridSize), 0, 1, getHeight());
    }
    // Drawn after the grid and before the dot, so the curve covers the grid lines and the dot lies
    // on top.
    IMultiPointEnvelopeEditor::Paint(g);
    const int s = static_cast<int>(mPhaseSegment);
    if (s > 0 && s < mPointCount)
    {
        // The cast selects the integer overload of withAlpha, where 255 is opaque; the float
        // overload expects 0..1.
        g.setColour(mSegmentColour.withAlpha(static_cast<juce::uint8>(255)));
        g.fillEllipse(PhaseDotRectangle());
    }
}

} // namespace Velmora::JuceVelmoraLib
