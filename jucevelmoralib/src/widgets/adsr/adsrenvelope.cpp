/*
 * Turns envelope parameters into the positions of draggable points, draws the line through them
 * and writes drags back to the parameters. The constructor gives each parameter a role from words
 * in its name; the rest of the code addresses parameters by role. A value coming from the model
 * goes through UpdateViewFromModel, where ComputeRolePosition stores a pixel distance in
 * mPositions and PlaceRole moves the points, each time point being laid out from the one before
 * it. A drag takes the reverse path: PointDragged changes pixels into fractions, and Write hands
 * them to the controllers inside the gestures opened by PointPressed. Layout has to have run
 * first, since positions depend on the point size, the inset and the sustain width.
 */
#include "jucevelmoralib/src/widgets/adsr/adsrenvelope.h"

#include "basictools/cexception.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/alookandfeel.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// The index of a word is its Role value, so this list and the enum must keep the same order.
// Matching is case-sensitive, which keeps "peak" from matching "initialPeak".
constexpr const char* kRoleWords[ADSREnvelope::kRoleCount] = {
    "attack", "decay", "sustain", "release", "delay", "att_curve", "dec_curve", "rel_curve", "peak", "initialPeak",
    "releaseLevel", "feedback_current_phase", "feedback_phase_position", "edited_point"};
// Side of a point in pixels at the reference height; resizedChildren scales it down in proportion
// to the editor's height.
constexpr int kMaxPointSide = 64;

} // namespace

// Lets the scroll code move a point without knowing DraggablePoint. It does not own the point:
// mPoints does, and since mScrollPoints is declared after it, the adapters are destroyed first.
class ADSREnvelope::ScrollPoint : public IScrollPoint
{
public:
    explicit ScrollPoint(DraggablePoint* point) : mPoint(point) {}
    int GetPointX() const override { return mPoint->getX(); }
    void SetPointX(int x) override { mPoint->setTopLeftPosition(x, mPoint->getY()); }
    int GetPointWidth() const override { return mPoint->getWidth(); }
    void NotifyPointMoved() override { mPoint->repaint(); }

private:
    DraggablePoint* mPoint;
};

int ADSREnvelope::RoleOfName(const std::string& name)
{
    // "releaseLevel" also contains "release", which comes earlier in the table, so the loop alone
    // would return kRelease for it.
    if (name.find("releaseLevel") != std::string::npos)
        return kReleaseLevel;
    for (int role = 0; role < kRoleCount; ++role)
        if (name.find(kRoleWords[role]) != std::string::npos)
            return role;
    return -1;
}

std::unique_ptr<SmartComponent> ADSREnvelope::Create(const XmlNode* node, const std::string& name,
                                                     UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const std::string nodeName(node->name(), node->name_size());
    auto flag = [&](const char* attribute, bool fallback) {
        const XmlAttribute* a = GetNodeAttribute(attribute, node, style);
        return a != nullptr ? XmlTools::ReadBoolAttributeWithConstants(a, nodeName, context.mNumberConstants) : fallback;
    };
    auto editor = std::make_unique<ADSREnvelope>(name, context.mParamControllerGenerator, parameters.ids,
                                                 parameters.titles, flag("shift-drag-enable", false));
    const OptionalNumber index = GetOptionalNumberAttribute("index", node, style, context.mNumberConstants);
    // The index counts from one: the status slot compares against mIndex - 1, so index 3 answers
    // to envelope 2.
    if (index.mPresent)
        editor->mIndex = ToBoundedInt(index.mValue, "index");
    const std::string sustain = GetAttributeStringOrDefault("sustain-style", node, style, "none", context.mStringConstants);
    // A word other than "img" or "line" falls back to no sustain drawing.
    editor->mSustainStyle = sustain == "img" ? kSustainImage : (sustain == "line" ? kSustainLine : kSustainNone);
    if (editor->mSustainStyle == kSustainLine)
    {
        // The size is counted in segments. With three segments on 300 pixels, a size of 1 gives a
        // sustain of 100 pixels and leaves 200 / 3 for each time segment. The bound needs the
        // segment count, which the constructor has already settled from the presence of a delay.
        const double size = GetAttributeNumberWithMax("sustain-size", node, style, context.mNumberConstants,
                                                      std::numeric_limits<double>::max());
        // The sustain takes size/n of the width: at n or more no time segment would be left.
        if (!std::isfinite(size) || size < 0.0 || size >= editor->SegmentCount())
            VTHROW("ADSR Envelope " + name + ": sustain-size must lie in [0, " +
                   std::to_string(editor->SegmentCount()) + "): " + std::to_string(size));
        editor->mSustainSize = static_cast<float>(size);
    }
    editor->mUsingRates = flag("using-rates", false);
    editor->mLinearTime = flag("linear-time", true);
    editor->mDrawGlow = flag("draw-glow", true);
    editor->mInsetPoints = flag("inset-points", false);
    if (const XmlAttribute* a = GetNodeAttribute("default-color", node, style))
        editor->mDefaultColour = AColour::GetColourFromAttribute(a, context);
    if (const XmlAttribute* a = GetNodeAttribute("hl-color", node, style))
        editor->mHighlightColour = AColour::GetColourFromAttribute(a, context);
    editor->ReadPointStyle(node, context);
    return editor;
}

ADSREnvelope::ADSREnvelope(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& ids, const std::vector<std::string>& names,
                           bool shiftDragEnabled)
    : SmartComponent(name), IViewControlled(generator, ids, this), mShiftDragEnabled(shiftDragEnabled)
{
    mRoleIds.fill(-1);
    for (size_t k = 0; k < ids.size(); ++k)
    {
        // Titles may be fewer than ids; the controller's own name then stands in, and without a
        // controller the empty name gets no role.
        const std::string paramName =
            k < names.size() ? names[k] : (mEntries[k].mController ? mEntries[k].mController->GetName() : std::string());
        const int role = RoleOfName(paramName);
        // When two parameters match the same role, the later one replaces the earlier.
        if (role >= 0)
            mRoleIds[static_cast<size_t>(role)] = static_cast<std::int32_t>(ids[k]);
    }
    // These four are needed for an envelope to be laid out; the other roles are optional, and
    // resizedChildren supplies a position for each one that is absent.
    if (mRoleIds[kAttack] < 0 || mRoleIds[kDecay] < 0 || mRoleIds[kSustain] < 0 || mRoleIds[kRelease] < 0)
        throw CException("ADSR Envelope : unable to find mandatory parameter(s) : attack, decay, sustain, release",
                         "jucevelmoralib/src/widgets/adsrenvelope", 43);
    RegisterSlotIntInt("adsrenvelope_status", [this](int envelope, int status) {
        if (envelope == mIndex - 1)
            SetEnvelopeStatus(status);
    });
    RegisterSignalDouble("SendLastPtPosition", &mSendLastPtPosition);
    RegisterSlot("LastPtPositionAsked", [this] { SendLastPtPosition(); });
    mHasDelay = mRoleIds[kDelay] >= 0;
    // A starting value that real positions do not reach, so that the first ComputeRolePosition
    // reports a change and the point gets placed.
    mPositions.fill(std::numeric_limits<float>::max());
    for (int i = 0; i < 5; ++i)
    {
        mPoints[static_cast<size_t>(i)] =
            std::make_unique<DraggablePoint>("Point " + std::to_string(i), this, i, juce::Point<int>());
        addAndMakeVisible(mPoints[static_cast<size_t>(i)].get());
        mScrollPoints[static_cast<size_t>(i)] = std::make_unique<ScrollPoint>(mPoints[static_cast<size_t>(i)].get());
    }
    // Point 0 is just the start of the line and has no role to write, so it stays hidden.
    // SetEnvelopeStatus later enables it along with the others but hides it again.
    mPoints[0]->setVisible(false);
    mPoints[0]->setEnabled(false);
}

ADSREnvelope::~ADSREnvelope()
{
    // A drag cut short by the envelope's end (an editor closed during it) ends its edits.
    EndGestures();
    for (auto& point : mPoints)
        removeChildComponent(point.get());
}

// Length in pixels of a time at its maximum. The sustain stretch is taken off first: 300 pixels
// with no sustain line and no delay give 100.
float ADSREnvelope::SegmentWidth() const
{
    return (static_cast<float>(InnerWidth()) - mSustainWidth) / static_cast<float>(SegmentCount());
}

// Balances each successful BeginEdit with one EndEdit. Clearing the list makes a repeated call
// harmless, which matters because press, release and destruction all come here.
void ADSREnvelope::EndGestures()
{
    for (IParameterController* c : mGestures)
        c->EndEdit();
    mGestures.clear();
}

// Null when the role has no parameter or its entry has no controller. The pointer is borrowed from
// mEntries.
IParameterController* ADSREnvelope::RoleController(int role)
{
    const std::int32_t id = mRoleIds[static_cast<size_t>(role)];
    if (id < 0)
        return nullptr;
    for (ParamEntry& entry : mEntries)
        if (entry.mParamId == static_cast<std::uint32_t>(id) && entry.mController)
            return entry.mController.get();
    return nullptr;
}

// With no controller the value passes through unchanged, as it does in Unmap.
float ADSREnvelope::Map(int role, float normalised)
{
    IParameterController* c = RoleController(role);
    return c != nullptr ? c->GetMapping().NormalizedToValue(normalised) : normalised;
}

float ADSREnvelope::Unmap(int role, float value)
{
    IParameterController* c = RoleController(role);
    return c != nullptr ? c->GetMapping().ValueToNormalized(value) : value;
}

// Changes a fraction of a segment into a normalised value, the inverse of the time case in
// ComputeRolePosition. If a mapping were 10 * v * v, half of the linear range would not be v =
// 0.5: a fraction of 0.25 is a time of 2.5, which maps back to v = 0.5. Without linear time the
// fraction is itself the normalised value.
float ADSREnvelope::FractionToValue(int role, float fraction)
{
    return mLinearTime ? Unmap(role, fraction * Map(role, 1.0f)) : fraction;
}

// A role without a parameter is skipped, so callers can pass optional roles such as the initial
// peak without checking.
void ADSREnvelope::Write(int role, float value, bool notify)
{
    if (mRoleIds[static_cast<size_t>(role)] < 0)
        return;
    const auto id = static_cast<std::uint32_t>(mRoleIds[static_cast<size_t>(role)]);
    if (IParameterController* c = RoleController(role))
        c->SetValue(value, notify);
    EmitValueChangedWithParamId(static_cast<int>(id), value);
}

// Stores the role's position and tells whether it moved, so the caller can skip placement and
// repainting. Levels and times become pixels, curves the exponent used by BuildPath, and the phase
// a segment number.
bool ADSREnvelope::ComputeRolePosition(int role)
{
    IParameterController* c = RoleController(role);
    if (c == nullptr)
        return false;
    const float v = c->GetValue();
    float position = 0.0f;
    switch (role)
    {
    case kSustain:
    case kPeak:
    case kInitialPeak:
    case kReleaseLevel:
        // Half a point height is kept free at the top so that a full level is not cut off. With a
        // height of 128 and points of 64 the range is 96: a value of 1 lies 96 pixels above the
        // floor, at y = 32, and 0.5 at y = 80.
        position = v * (static_cast<float>(InnerHeight()) - static_cast<float>(mPoints[0]->getHeight()) * 0.5f);
        break;
    case kAttack:
    case kDecay:
    case kRelease:
    case kDelay:
    {
        float t = v;
        // A rate runs against time: the highest rate gives a segment of zero length, the lowest a
        // full one.
        if (mUsingRates)
            t = mLinearTime ? Map(role, 1.0f) - Map(role, v) : 1.0f - v;
        else if (mLinearTime)
            t = Map(role, v);
        // The longest time fills one segment. A value of 0.5 with a 0 to 1 mapping and three
        // segments on 300 pixels gives 50, and with a delay 37.5. A mapping whose maximum is 0
        // would divide by zero, hence the check below.
        const float l = mLinearTime ? Map(role, 1.0f) : 1.0f;
        position = l != 0.0f ? t / (l * static_cast<float>(SegmentCount())) *
                                   (static_cast<float>(InnerWidth()) - mSustainWidth)
                             : 0.0f;
        break;
    }
    case kAttackCurve:
    case kDecayCurve:
    case kReleaseCurve:
        position = Map(role, v);
        break;
    case kPhase:
    {
        const int n = c->GetNbDiscreteValues();
        // Truncates to one of n steps, with a value of 1 held at n - 1: six steps at 0.4 give 2.4,
        // so index 2.
        int index = n > 0 ? std::min(static_cast<int>(static_cast<float>(n) * std::max(v, 0.0f)), n - 1) : 0;
        // Paint counts segments as 1 delay, 2 attack, 3 decay, 4 sustain, 5 release. Without a
        // delay the parameter skips that step, so index 2 becomes 3, the decay. Index 0 stays 0
        // and draws no dot.
        if (index != 0 && !mHasDelay)
            ++index;
        position = static_cast<float>(index);
        break;
    }
    case kPhasePosition:
        position = v;
        break;
    default:
        position = 0.0f;
        break;
    }
    if (!std::isfinite(position))
        position = 0.0f;
    const bool changed = position != mPositions[static_cast<size_t>(role)];
    mPositions[static_cast<size_t>(role)] = position;
    return changed;
}

// Lays a point out from the centre of the previous one. CentreX is in the inset frame, so the
// inset is added back for the editor's frame.
void ADSREnvelope::AfterPoint(int point, int previous, float distance)
{
    // A huge distance (a time far past the view's range) stays a representable pixel.
    float x = static_cast<float>(CentreX(previous)) + distance;
    x = std::isfinite(x) ? std::clamp(x, -1.0e6f, 1.0e6f) : 0.0f;
    mPoints[static_cast<size_t>(point)]->SetRelativeX(static_cast<int>(x) + mInset);
}

// Each time point hangs on the one before it, so a changed time has to move the later points too.
// The cases fall through in the order delay, attack, decay, release for that reason; another order
// would place points from stale centres.
void ADSREnvelope::PlaceRole(int role)
{
    // Levels are measured upwards from this floor, while y grows downwards.
    const int h = InnerHeight() + mInset;
    auto pos = [&](int r) { return mPositions[static_cast<size_t>(r)]; };
    switch (role)
    {
    case kSustain:
        mPoints[3]->SetRelativeY(h - static_cast<int>(pos(kSustain)));
        break;
    case kDelay:
        mPoints[1]->SetRelativeX(static_cast<int>(pos(kDelay)) + mInset);
        [[fallthrough]];
    case kAttack:
        AfterPoint(2, 1, pos(kAttack));
        [[fallthrough]];
    case kDecay:
        AfterPoint(3, 2, pos(kDecay));
        [[fallthrough]];
    case kRelease:
        // The release begins where the sustain stretch ends; its width is 0 unless the sustain is
        // drawn as a line.
        AfterPoint(4, 3, mSustainWidth + pos(kRelease));
        break;
    case kPeak:
        mPoints[2]->SetRelativeY(h - static_cast<int>(pos(kPeak)));
        break;
    case kInitialPeak:
        mPoints[1]->SetRelativeY(h - static_cast<int>(pos(kInitialPeak)));
        break;
    case kReleaseLevel:
        // One parameter sets both ends of the line: it starts and finishes at the release level.
        mPoints[0]->SetRelativeY(h - static_cast<int>(pos(kReleaseLevel)));
        mPoints[4]->SetRelativeY(h - static_cast<int>(pos(kReleaseLevel)));
        break;
    default:
        break;
    }
    repaint();
}

void ADSREnvelope::UpdateViewFromModel(std::uint32_t paramId)
{
    Guarded("ADSREnvelope::UpdateViewFromModel", [&] {
        for (int role = 0; role < kRoleCount; ++role)
            if (mRoleIds[static_cast<size_t>(role)] == static_cast<std::int32_t>(paramId))
            {
                if (ComputeRolePosition(role))
                    PlaceRole(role);
                return;
            }
    });
}

// Statuses outside 0 to 3 are clamped. Status 0 goes behind its siblings, the others come to the
// front, and 3 alone makes the points visible and enabled. mStatus has to be set before
// SendLastPtPosition, which tests it.
void ADSREnvelope::SetEnvelopeStatus(int status)
{
    mStatus = std::clamp(status, 0, 3);
    if (mStatus == 0)
        toBack();
    else
        toFront(false);
    if (mStatus == 3)
        SendLastPtPosition();
    const bool editable = mStatus == 3;
    for (auto& point : mPoints)
        point->setEnabled(editable);
    for (int i = 2; i <= 4; ++i)
        mPoints[static_cast<size_t>(i)]->setVisible(editable);
    // Without a delay or an initial peak, point 1 has nothing to edit and stays hidden.
    mPoints[1]->setVisible(editable && (mHasDelay || mRoleIds[kInitialPeak] >= 0));
    mPoints[0]->setVisible(false);
    repaint();
}

// Right edge of the last point as a share of the parent's width, or 0 when the envelope has none
// to offer.
double ADSREnvelope::GetLastPointPosition() const
{
    if ((mStatus != 2 && mStatus != 3) || !isVisible() || mPoints[4]->getX() <= 0)
        return 0.0;
    const juce::Component* parent = getParentComponent();
    if (parent == nullptr || parent->getWidth() <= 0)
        return 0.0;
    return static_cast<double>(mPoints[4]->getX() + mPoints[4]->getWidth()) / parent->getWidth();
}

void ADSREnvelope::SendLastPtPosition()
{
    if ((mStatus != 2 && mStatus != 3) || !isVisible())
        return;
    const juce::Component* parent = getParentComponent();
    // Unlike GetLastPointPosition, a signal goes out even when the point has no usable position
    // yet, carrying this default.
    double x = 0.3;
    if (mPoints[4]->getX() > 0 && parent != nullptr && parent->getWidth() > 0)
        x = static_cast<double>(mPoints[4]->getX() + mPoints[4]->getWidth()) / parent->getWidth();
    mSendLastPtPosition(x);
}

IScrollPoint* ADSREnvelope::GetPoint(int index)
{
    return index >= 1 && index <= 4 ? mScrollPoints[static_cast<size_t>(index)].get() : nullptr;
}

void ADSREnvelope::PointPressed(DraggablePoint*, int index, const juce::Point<int>&, const juce::MouseEvent&)
{
    if (index < 1 || index > 4)
        return;
    mDraggedIndex = index;
    // One gesture for each parameter the point's drag writes, ended on release.
    EndGestures();
    // The next segment's time is included even without shift, because shift is read afresh at each
    // drag step and may be pressed midway. A controller already in the list, or one that refuses
    // BeginEdit, is not added, so EndEdit is not called without a matching begin.
    for (const int role : {kTime[index], kNext[index], kLevel[index]})
    {
        IParameterController* c = role >= 0 ? RoleController(role) : nullptr;
        if (c != nullptr && std::find(mGestures.begin(), mGestures.end(), c) == mGestures.end() && c->BeginEdit())
            mGestures.push_back(c);
    }
    if (IParameterController* c = RoleController(kEditedPoint))
    {
        // Spreads points 1 to 4 over 0 to 1: point 1 gives 0, point 2 a third, point 4 gives 1.
        c->SetValue(static_cast<float>(index - 1) / 3.0f, false);
        EmitDiscreteValueChanged(index - 1);
    }
    // Start of the dragged segment, taken once at the press; the drag measures its time from here.
    mAnchorX = static_cast<float>(CentreX(index - 1));
}

// Reads the wanted centre back into parameters, using the same frame and ranges as
// ComputeRolePosition. A plain drag changes the point's own time and moves the later points along;
// a shift drag trades time with the next segment, so the later points stay.
void ADSREnvelope::PointDragged(DraggablePoint*, int i, const juce::Point<int>& wanted, const juce::MouseEvent& e)
{
    if (i < 1 || i > 4)
        return;
    const juce::Point<int> position = wanted - juce::Point<int>(mInset, mInset);
    const bool shift = mShiftDragEnabled && e.mods.isShiftDown();
    const int width = InnerWidth();
    const float seg = SegmentWidth();
    int x = position.x;
    const int upper = (shift && i <= 3) ? CentreX(i + 1) : width;
    x = x < upper ? std::max(x, CentreX(i - 1)) : upper;
    // Neither neighbouring segment may grow past its full length. With segments of 100 and points
    // 1 and 3 at 0 and 100, point 2 may go from 0 to 100; at 70 the attack is 0.7 and the decay
    // 0.3.
    if (shift)
    {
        const int s = static_cast<int>(seg);
        int lo = 0, hi = width;
        switch (i)
        {
        case 1: lo = CentreX(2) - s; hi = s; break;
        case 2: lo = CentreX(3) - s; hi = CentreX(1) + s; break;
        case 3: lo = CentreX(4) - s; hi = CentreX(2) + s; break;
        default: lo = CentreX(3); hi = CentreX(3) + s; break;
        }
        lo = std::clamp(lo, 0, width);
        hi = std::clamp(hi, 0, width);
        x = x >= hi ? hi : std::max(x, lo);
    }
    mDragX = x;
    // The release is measured from the end of the sustain line, not from the sustain point itself.
    const float c = (i == 4 && mSustainStyle == kSustainLine) ? mSustainWidth : 0.0f;
    float tf = seg > 0.0f ? std::clamp((static_cast<float>(x) - mAnchorX - c) / seg, 0.0f, 1.0f) : 0.0f;
    const float nextX = i == 4 ? static_cast<float>(width) : static_cast<float>(CentreX(i + 1));
    float nf = seg > 0.0f ? std::clamp((nextX - static_cast<float>(x) - c) / seg, 0.0f, 1.0f) : 0.0f;
    if (mUsingRates)
    {
        tf = 1.0f - tf;
        nf = 1.0f - nf;
    }
    const float levelRange = static_cast<float>(InnerHeight()) - static_cast<float>(mPoints[static_cast<size_t>(i)]->getHeight()) * 0.5f;
    // Inverse of the level position: with a range of 96 and a floor at 128, y = 80 gives 0.5.
    // Dragging beyond either end is held at 0 or 1.
    const float lf = levelRange > 0.0f ? std::clamp((static_cast<float>(InnerHeight() - position.y)) / levelRange, 0.0f, 1.0f) : 0.0f;

    const int time = kTime[i];
    const int next = kNext[i];
    // Point 1 may be shown just for its initial peak; with no delay it then moves vertically only.
    if (mRoleIds[static_cast<size_t>(time)] >= 0)
    {
        if (shift && next >= 0)
            Write(next, FractionToValue(next, nf), false);
        Write(time, FractionToValue(time, tf), !shift);
        // Both times are written before either position is refreshed, then the dragged point alone
        // is placed. Going through PlaceRole would lay the later points out again and could shift
        // them by a rounding pixel.
        if (shift && next >= 0)
        {
            ComputeRolePosition(next);
            ComputeRolePosition(time);
            if (i == 1)
                mPoints[1]->SetRelativeX(static_cast<int>(mPositions[kDelay]) + mInset);
            else
                AfterPoint(i, i - 1, mPositions[static_cast<size_t>(time)]);
            repaint();
        }
    }
    Write(kLevel[i], lf, true);
    CallListeners([&](ISmartComponentListener* listener) { listener->onSmartComponentMouseDrag(this, e); });
}

void ADSREnvelope::PointReleased(DraggablePoint*, int index, const juce::Point<int>&, const juce::MouseEvent& e)
{
    if (index < 1)
        return;
    mDraggedIndex = -1;
    EndGestures();
    CallListeners([&](ISmartComponentListener* listener) { listener->onSmartComponentMouseUp(this, e); });
}

// Only the points of an editable envelope take the mouse, so clicks elsewhere reach the editors
// stacked behind it.
bool ADSREnvelope::hitTest(int x, int y)
{
    if (mStatus != 3)
        return false;
    for (auto& point : mPoints)
        if (point->getBounds().contains(x, y))
            return true;
    return false;
}

void ADSREnvelope::UpdateAfterChildrenLoading()
{
    for (auto& point : mPoints)
        point->ApplyStyle(mPointStyle);
    if (mSustainStyle == kSustainImage)
    {
        // A copy, so that the image shows on the sustain point and the other points keep the
        // common style.
        PointStyle style = mPointStyle;
        style.displayImage = true;
        mPoints[3]->ApplyStyle(style);
        mPoints[3]->repaint();
    }
    // Must precede resizedChildren: point size and line thickness scale with the height relative
    // to this one. It is at least 1 because it is a divisor.
    mReferenceHeight = std::max(getHeight(), 1);
    SetEnvelopeStatus(3);
    resizedChildren();
}

void ADSREnvelope::resizedChildren()
{
    SmartComponent::resizedChildren();
    const float s = static_cast<float>(getHeight()) / static_cast<float>(std::max(mReferenceHeight, 1)) * kMaxPointSide;
    if (s > kMaxPointSide)
        return;
    // The order from here on matters: level positions need the point height, the sustain width
    // needs the inset, and the role positions need both.
    for (auto& point : mPoints)
        point->setBounds(point->getX(), point->getY(), static_cast<int>(s), static_cast<int>(s));
    // Half a hovered point and its outline.
    mInset = mInsetPoints ? static_cast<int>(std::ceil(0.5f * DraggablePoint::kHoverRatio * s + 2.0f *
                                                                                      mPoints[1]->GetPointScale()))
                          : 0;
    // At most a quarter of the shorter side, so at least half of each dimension is left for
    // drawing.
    mInset = std::clamp(mInset, 0, std::min(getWidth(), getHeight()) / 4);
    mSustainWidth = mSustainStyle == kSustainLine
                        ? static_cast<float>(InnerWidth()) * mSustainSize / static_cast<float>(SegmentCount())
                        : 0.0f;
    // Roles run in enum order, so the delay comes after the times that follow it on screen. Its
    // turn lays out points 1 to 4 again from fresh positions, even when there is no delay and its
    // position is 0.
    for (int role = 0; role < kRoleCount; ++role)
    {
        if (mRoleIds[static_cast<size_t>(role)] >= 0)
            ComputeRolePosition(role);
        else
            mPositions[static_cast<size_t>(role)] =
                role == kPeak ? static_cast<float>(InnerHeight()) - static_cast<float>(mPoints[0]->getHeight()) * 0.5f
                              : 0.0f;
        PlaceRole(role);
    }
    mPoints[0]->SetRelativePosition(mInset, CentreY(0) + mInset);
    repaint();
}

juce::Colour ADSREnvelope::LineColour() const
{
    switch (mStatus)
    {
    case 1: return GetForegroundColour().withAlpha(static_cast<juce::uint8>(0x4C));
    // Replaces the highlight's own alpha, which is 0 by default and would leave the line
    // invisible.
    case 2: return mHighlightColour.withAlpha(static_cast<juce::uint8>(0x99));
    case 3: return GetForegroundColour();
    default: return mDefaultColour;
    }
}

juce::Path ADSREnvelope::BuildPath() const
{
    juce::Path path;
    path.startNewSubPath(static_cast<float>(CentreX(0)), static_cast<float>(CentreY(0)));
    auto curveOf = [&](int role) { return mRoleIds[static_cast<size_t>(role)] >= 0 ? mPositions[static_cast<size_t>(role)] : 0.0f; };
    // Draws y along (e^(kt) - 1) / (e^k - 1), one step per pixel. At halfway, k = 1 has covered
    // about 0.38 of the height and k = -1 about 0.62. A k of 0 would be 0 / 0, so it becomes a
    // straight line, as does a segment without width.
    auto segmentTo = [&](float x1, float y1, float k) {
        const juce::Point<float> start = path.getCurrentPosition();
        const float d = x1 - start.x;
        if (k == 0.0f || !std::isfinite(k) || d <= 0.0f)
        {
            path.lineTo(x1, y1);
            return;
        }
        const float denominator = std::expm1(k);
        for (int j = 1; j <= static_cast<int>(d); ++j)
        {
            const float y = start.y + (y1 - start.y) * std::expm1(static_cast<float>(j) * k / d) / denominator;
            // A large positive k overflows to infinity over infinity. Such a curve stays flat
            // until its very end, so the start level is used; the last lineTo then jumps to the
            // end point.
            path.lineTo(start.x + static_cast<float>(j), std::isfinite(y) ? y : (k > 0 ? start.y : y1));
        }
        // Ends exactly on the point, even when the width is not a whole number, as after a sustain
        // line. The next segment starts from this position.
        path.lineTo(x1, y1);
    };
    path.lineTo(static_cast<float>(CentreX(1)), static_cast<float>(CentreY(1)));
    segmentTo(static_cast<float>(CentreX(2)), static_cast<float>(CentreY(2)), curveOf(kAttackCurve));
    segmentTo(static_cast<float>(CentreX(3)), static_cast<float>(CentreY(3)), curveOf(kDecayCurve));
    if (mSustainStyle == kSustainLine)
        path.lineTo(static_cast<float>(CentreX(3)) + mSustainWidth, static_cast<float>(CentreY(3)));
    segmentTo(static_cast<float>(CentreX(4)), static_cast<float>(CentreY(4)), curveOf(kReleaseCurve));
    return path;
}

void ADSREnvelope::Paint(juce::Graphics& g)
{
    const float f = static_cast<float>(getHeight()) / static_cast<float>(std::max(mReferenceHeight, 1));
    if (!GetBackgroundColour().isTransparent())
        g.fillAll(GetBackgroundColour());
    // The path is built in the inset frame; its fill reaches down to the editor's bottom edge.
    g.addTransform(juce::AffineTransform::translation(static_cast<float>(mInset), static_cast<float>(mInset)));
    const float bottom = static_cast<float>(InnerHeight() + mInset);
    const juce::Colour line = LineColour();
    const juce::Path path = BuildPath();
    if (mStatus >= 1)
    {
        juce::Path fill(path);
        fill.lineTo(static_cast<float>(CentreX(4)), bottom);
        fill.lineTo(0.0f, bottom);
        fill.closeSubPath();
        const juce::Colour base = mStatus == 2 ? mHighlightColour : GetForegroundColour();
        g.setColour(base.withAlpha(static_cast<juce::uint8>(mStatus == 3 ? 25 : 51)));
        g.fillPath(fill);
    }
    auto* look = dynamic_cast<ALookAndFeel*>(&getLookAndFeel());
    // The glow needs the project's own look and feel; with another one the line is stroked
    // plainly.
    if (mStatus == 3 && mDrawGlow && look != nullptr)
        look->DrawGlowingPath(g, path, 4.0f * f, 32.0f * f, line);
    else
    {
        g.setColour(line);
        g.strokePath(path, juce::PathStrokeType(4.0f * f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    const int p = static_cast<int>(mPositions[kPhase]);
    if (mRoleIds[kPhase] >= 0 && p >= 1 && p <= 5)
    {
        juce::Colour colour = mStatus == 2 ? mHighlightColour : GetForegroundColour();
        if (mStatus != 3)
            colour = colour.withAlpha(static_cast<juce::uint8>(std::min(255, juce::roundToInt(colour.getAlpha() * 0.4f))));
        // The segment runs from point a to point s. The delay, attack and decay end at points 1, 2
        // and 3. In the sustain both are point 3, so the dot rests there, and the release goes
        // from 3 to 4.
        const int s = p <= 3 ? p : p - 1;
        const int a = p == 5 ? 3 : p - 1;
        const float q = mRoleIds[kPhasePosition] >= 0 ? mPositions[kPhasePosition] : 0.0f;
        const float d = (s == 4 && mSustainStyle == kSustainLine) ? mSustainWidth : 0.0f;
        const float ax = static_cast<float>(CentreX(a)), ay = static_cast<float>(CentreY(a));
        const float bx = static_cast<float>(CentreX(s)), by = static_cast<float>(CentreY(s));
        static constexpr int kCurve[5] = {-1, -1, kAttackCurve, kDecayCurve, kReleaseCurve};
        const float k = kCurve[s] >= 0 && mRoleIds[static_cast<size_t>(kCurve[s])] >= 0
                            ? mPositions[static_cast<size_t>(kCurve[s])]
                            : 0.0f;
        const float x = (bx - ax - d) * q + ax + d;
        // Same curve as in BuildPath, so the dot rides on the drawn line. Halfway through a
        // straight decay from (50, 32) to (100, 80) it sits at (75, 56).
        const float shape = k != 0.0f ? std::expm1(q * k) / std::expm1(k) : q;
        const float y = ay + (by - ay) * shape;
        const float diameter = 25.6f * f;
        g.setColour(colour);
        g.fillEllipse(x - diameter / 2.0f, y - diameter / 2.0f, diameter, diameter);
    }
}

} // namespace Velmora::JuceVelmoraLib
