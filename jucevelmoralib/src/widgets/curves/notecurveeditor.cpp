/*
 * Shows and edits a curve spread over the notes, stores it as one binary block in a parameter, and
 * lights up notes whose parameters report a value. ReadAttributes assigns the parameters their
 * roles by position and then loads mCurve, from which the model getters serve the points. An edit
 * ends in SendPointsFrom, which copies the live coordinates to mCurve and the curve parameter and,
 * if enabled, sends one sampled value per note to the processor parameter. Changes from outside
 * enter through UpdateViewFromModel, which reloads the curve or starts a glow that timerCallback
 * fades and Paint draws.
 */
#include "jucevelmoralib/src/widgets/curves/notecurveeditor.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr int kReferenceOffset = 16;
constexpr int kGlowTicks = 20;
constexpr int kGlowIntervalMs = 60;

} // namespace

// The layout is the count, all x, all y, then the bends, each field 4 bytes in the machine's own
// byte order. Unused slots are written too, so the block has the same size for any number of
// points. FromBlock must mirror these offsets exactly.
std::array<std::uint8_t, NoteCurveEditor::kBlockSize> NoteCurveEditor::ToBlock(const CurveData& data)
{
    std::array<std::uint8_t, kBlockSize> block{};
    std::uint8_t* p = block.data();
    std::memcpy(p, &data.count, 4);
    std::memcpy(p + 4, data.x.data(), 4 * kMaxCurvePoints);
    std::memcpy(p + 4 + 4 * kMaxCurvePoints, data.y.data(), 4 * kMaxCurvePoints);
    std::memcpy(p + 4 + 8 * kMaxCurvePoints, data.bend.data(), 4 * (kMaxCurvePoints - 1));
    return block;
}

bool NoteCurveEditor::FromBlock(const void* bytes, std::uint32_t size, CurveData& data)
{
    // Only the size is verified, and on failure data is left untouched. The count is taken as
    // read; ConsumeGuiData brings it into range.
    if (bytes == nullptr || size != kBlockSize)
        return false;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::memcpy(&data.count, p, 4);
    std::memcpy(data.x.data(), p + 4, 4 * kMaxCurvePoints);
    std::memcpy(data.y.data(), p + 4 + 4 * kMaxCurvePoints, 4 * kMaxCurvePoints);
    std::memcpy(data.bend.data(), p + 4 + 8 * kMaxCurvePoints, 4 * (kMaxCurvePoints - 1));
    return true;
}

std::unique_ptr<SmartComponent> NoteCurveEditor::Create(const XmlNode* node, const std::string& name,
                                                        UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    auto editor = std::make_unique<NoteCurveEditor>(name, context.mParamControllerGenerator, parameters.ids);
    // Called after construction so that this class's override runs. If it throws, the unique_ptr
    // destroys the half-configured editor.
    editor->ReadAttributes(parameters, node, context);
    return editor;
}

NoteCurveEditor::NoteCurveEditor(const std::string& name, IParameterControllerGenerator* generator,
                                 const std::vector<std::uint32_t>& ids)
    : IMultiPointEnvelopeEditor(name), IViewControlled(generator, ids, this)
{
    // The first kNotes ids belong to the notes, in note order; the curve and processor ids follow
    // them. The min keeps a shorter list from being read past its end, and ReadAttributes rejects
    // such a list later.
    mNoteIds.assign(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(ids.size(), kNotes)));
    mCentredBaseline = true;
    mLastPointPinned = true;
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
}

NoteCurveEditor::~NoteCurveEditor()
{
    // Stopped first so that no tick arrives while the children are being torn down.
    stopTimer();
    DeleteChildren();
}

// Returns a borrowed pointer, or null if the id is unknown or has no controller, so each caller
// tests the result.
IParameterController* NoteCurveEditor::Controller(std::uint32_t id)
{
    for (ParamEntry& entry : mEntries)
        if (entry.mParamId == id && entry.mController)
            return entry.mController.get();
    return nullptr;
}

void NoteCurveEditor::ReadAttributes(const ParametersAttributes& parameters, const XmlNode* node,
                                     UIBuilderContext& context)
{
    // Goes first because the check below needs mMaxPoints as the base class leaves it. The curve
    // arrays have a fixed size, so a larger limit cannot be accepted.
    IMultiPointEnvelopeEditor::ReadAttributes(parameters, node, context);
    if (mMaxPoints > kMaxCurvePoints)
        VTHROW(SmartComponent::GetName() + ": attribute max-points too big: " + std::to_string(mMaxPoints) +
               " (max " + std::to_string(kMaxCurvePoints) + ")");
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const OptionalNumber send = GetOptionalNumberAttribute("send-to-processor", node, style, context.mNumberConstants);
    if (send.mPresent)
        mSendToProcessor = send.mValue > 0.0;
    // One entry per note plus the curve, and one more when the processor curve is sent. The check
    // protects the fixed positions kNotes and kNotes + 1 used below.
    const size_t needed = mSendToProcessor ? kNotes + 2 : kNotes + 1;
    if (mEntries.size() < needed)
        throw CException("Note curve editor - Wrong number of parameters", "jucevelmoralib/src/widgets/notecurveeditor",
                         __LINE__);
    mCurveParamId = mEntries[kNotes].mParamId;
    if (mSendToProcessor)
        mProcessorParamId = mEntries[kNotes + 1].mParamId;
    // Needs mCurveParamId, so it can only run once the roles are assigned.
    ConsumeGuiData();
}

// Loads the curve parameter into mCurve without touching the points; the caller decides whether to
// rebuild them. With no controller or a block of the wrong size, the previous curve stays.
void NoteCurveEditor::ConsumeGuiData()
{
    IParameterController* controller = Controller(mCurveParamId);
    if (controller == nullptr)
        return;
    const void* bytes = nullptr;
    std::uint32_t size = 0;
    controller->GetData(bytes, size);
    CurveData data;
    if (!FromBlock(bytes, size, data))
    {
        VLOG_LOC("preset", kLogError, "Note curve editor : curve data of ", size, " bytes instead of ", kBlockSize,
                 ", ignored");
        return;
    }
    // A curve needs two points to have a segment, so a count of 0, 1 or below zero is raised to 2
    // and the coordinates in the block are used as they are.
    if (data.count < 2)
    {
        VLOG_LOC("preset", kLogError, "Note curve editor : corrupted preset data");
        data.count = 2;
    }
    // With a limit of 8 points, a stored count of 12 becomes 8 and the remaining points are
    // dropped.
    data.count = std::min(data.count, static_cast<std::int32_t>(std::min(mMaxPoints, kMaxCurvePoints)));
    mCurve = data;
}

int NoteCurveEditor::GetInitialPointCount()
{
    return mCurve.count;
}

float NoteCurveEditor::GetPointX(int i)
{
    // The index is checked against the array size, not the current count, so a slot beyond the
    // last point returns whatever the block held there.
    return i >= 0 && i < kMaxCurvePoints ? mCurve.x[static_cast<size_t>(i)] : 0.0f;
}

float NoteCurveEditor::GetPointY(int i)
{
    return i >= 0 && i < kMaxCurvePoints ? mCurve.y[static_cast<size_t>(i)] : 0.0f;
}

float NoteCurveEditor::GetSegmentBend(int i)
{
    if (mMaxBend == 0.0f || i < 0 || i >= kMaxCurvePoints - 1)
        return 0.0f;
    // Maps -mMaxBend..mMaxBend to 0..1; SendPointsFrom applies the inverse, and the two must
    // change together.
    return (mMaxBend + mCurve.bend[static_cast<size_t>(i)]) / (2.0f * mMaxBend);
}

float NoteCurveEditor::PixelToPointX(int px, int)
{
    return getWidth() > 0 ? static_cast<float>(px) / static_cast<float>(getWidth()) : 0.0f;
}

float NoteCurveEditor::PixelToPointY(int py)
{
    const int p = GetPointSize();
    // Half a point size is kept free at the top and bottom so that a point at either extreme stays
    // fully visible. With height 216 and point size 16, pixel 108 gives (108 - 8) / 200 = 0.5. The
    // result is not clamped, and 0 is the top.
    const int usable = getHeight() - p;
    return usable > 0 ? static_cast<float>(py - p / 2) / static_cast<float>(usable) : 0.0f;
}

int NoteCurveEditor::PointXToPixel(int i)
{
    if (i < 0 || i >= mPointCount)
        return 0;
    // Uses the full width, without the margin that y has, and truncates to a whole pixel.
    return static_cast<int>(static_cast<float>(getWidth()) * GetStoredX(i));
}

int NoteCurveEditor::PointYToPixel(int i)
{
    if (i < 0 || i >= mPointCount)
        return 0;
    const int p = GetPointSize();
    return static_cast<int>(static_cast<float>(getHeight() - p) * GetStoredY(i) + static_cast<float>(p / 2));
}

void NoteCurveEditor::SendPointsFrom(int)
{
    CurveData data;
    data.count = mPointCount;
    const int count = std::min(mPointCount, kMaxCurvePoints);
    for (int i = 0; i < count; ++i)
    {
        data.x[static_cast<size_t>(i)] = GetStoredX(i);
        data.y[static_cast<size_t>(i)] = GetStoredY(i);
        // The last point has no segment after it, so its bend is skipped. With mMaxBend 10, a
        // stored 0.75 becomes 20 * 0.75 - 10 = 5.
        if (i < static_cast<int>(mHandles.size()) && i < kMaxCurvePoints - 1)
            data.bend[static_cast<size_t>(i)] = mMaxBend * 2.0f * GetStoredBend(i) - mMaxBend;
    }
    // Updated before the write, so that if the same block comes back, UpdateViewFromModel finds no
    // difference and does not recreate the points in the middle of a drag.
    mCurve = data;
    if (IParameterController* controller = Controller(mCurveParamId))
    {
        const auto block = ToBlock(data);
        controller->SetData(block.data(), kBlockSize, true);
    }
    SendProcessorCurve();
}

// Samples the curve from the positions of the point components, not from the stored values, so the
// points must already be laid out for the current size. Pixel y grows downwards and is flipped: y
// 50 in a height of 200 gives 0.75. With fewer than two points or no height, all values are 0.
std::array<float, NoteCurveEditor::kNotes> NoteCurveEditor::ComputeProcessorCurve() const
{
    std::array<float, kNotes> values{};
    if (mPointCount < 2 || getHeight() <= 0)
        return values;
    auto reference = [&](int i) {
        const DraggablePoint* point = GetPoint(i);
        return juce::Point<float>(static_cast<float>(point->getX() + kReferenceOffset),
                                  static_cast<float>(point->getY() + kReferenceOffset));
    };
    const float height = static_cast<float>(getHeight());
    // Never reset inside the loop: the columns do not decrease from note to note, so one pass over
    // the points serves all notes. This relies on the points being ordered by x.
    int r = 0;
    for (int n = 0; n < kNotes; ++n)
    {
        const float c = static_cast<float>(static_cast<int>(static_cast<float>(getWidth()) * n / 127.0f));
        // The <= also steps over points sharing the same x, so at a vertical jump the last of them
        // applies.
        while (r + 1 < mPointCount && reference(r + 1).x <= c)
            ++r;
        const juce::Point<float> a = reference(r);
        float e = a.y;
        if (r + 1 < mPointCount && a.x <= c)
        {
            const juce::Point<float> b = reference(r + 1);
            const float d = r < static_cast<int>(mHandles.size()) ? GetSegmentHandle(r)->GetBend() : 0.0f;
            const float t = b.x != a.x ? (c - a.x) / (b.x - a.x) : 1.0f;
            // Exponential easing that still meets both end points: with d = 2 the halfway mark has
            // covered only about 0.27 of the rise, with d = -2 about 0.73. A bend of 0 needs the
            // linear form, as the quotient would be 0 / 0.
            e = d != 0.0f ? a.y + (b.y - a.y) * std::expm1(d * t) / std::expm1(d) : a.y + (b.y - a.y) * t;
            // A very large positive bend overflows expm1 and yields NaN. Such a curve stays at its
            // start value until the very end, hence a.y.
            if (!std::isfinite(e))
                e = d > 0.0f ? a.y : b.y;
        }
        // Left of the first reference and right of the last one the curve keeps that point's value.
        values[static_cast<size_t>(n)] = 1.0f - e / height;
    }
    return values;
}

void NoteCurveEditor::SendProcessorCurve()
{
    if (!mSendToProcessor || mPointCount < 2)
        return;
    IParameterController* controller = Controller(mProcessorParamId);
    if (controller == nullptr)
        return;
    const std::array<float, kNotes> values = ComputeProcessorCurve();
    controller->SetData(values.data(), kProcessorBlockSize, true);
}

void NoteCurveEditor::NotifyPointMoved(int i)
{
    if (i < 0 || i >= mPointCount)
        return;
    // Moving point i changes the segments on both sides, so placement starts at handle i - 1: for
    // point 3 that is handle 2. Point 0 has no segment before it.
    PlaceSegmentHandlesFrom(std::max(i - 1, 0));
    IMultiPointEnvelopeEditor::NotifyPointMoved(i);
}

void NoteCurveEditor::PointDragged(DraggablePoint*, int index, const juce::Point<int>& position,
                                   const juce::MouseEvent& e)
{
    // Must precede the send, which copies the stored coordinates.
    MovePoint(position.x, position.y, index, !mSetValueOnMouseUp, e.mods.isShiftDown());
    SendPointsFrom(0);
}

void NoteCurveEditor::UpdateViewFromModel(std::uint32_t paramId)
{
    Guarded("NoteCurveEditor::UpdateViewFromModel", [&] {
        if (paramId == mCurveParamId)
        {
            const CurveData before = mCurve;
            ConsumeGuiData();
            // The byte comparison skips needless rebuilds. The count test covers the case where
            // ReadAttributes has already loaded mCurve but the points do not match it yet. Points
            // are created with notify off, since the data has just come from the model.
            if (std::memcmp(&before, &mCurve, sizeof(CurveData)) != 0 || mPointCount != mCurve.count)
                CreatePoints(false);
            return;
        }
        // This parameter is only written by the editor, so its changes need no redraw.
        if (mSendToProcessor && paramId == mProcessorParamId)
            return;
        const auto it = std::find(mNoteIds.begin(), mNoteIds.end(), paramId);
        if (it == mNoteIds.end())
            return;
        const auto note = static_cast<size_t>(it - mNoteIds.begin());
        IParameterController* controller = Controller(paramId);
        const float v = controller != nullptr ? controller->GetValue() : 0.0f;
        // A value of 0 does not cut a glow short; one already running fades out by itself.
        if (v == 0.0f || !std::isfinite(v))
            return;
        mLevel[note] = getHeight() * static_cast<int>(std::clamp(v, 0.0f, 1.0f));
        // A full glow lasts 20 ticks of 60 ms, about 1.2 seconds, and a new value restarts it.
        mActivity[note] = kGlowTicks;
        if (!isTimerRunning())
            startTimer(kGlowIntervalMs);
        repaint();
    });
}

void NoteCurveEditor::timerCallback()
{
    bool any = false;
    for (int& a : mActivity)
    {
        if (a <= kGlowTicks)
            a = std::max(a - 1, 0);
        any = any || a > 0;
    }
    // The timer runs only while some note glows; UpdateViewFromModel starts it again. The repaint
    // below still follows, to erase the last trace.
    if (!any)
        stopTimer();
    repaint();
}

void NoteCurveEditor::Paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const float width = static_cast<float>(w);
    const float height = static_cast<float>(h);
    // The cast selects the overload of withAlpha that takes 0..255; the float one expects 0..1. An
    // alpha of 200 gives a grid of 100.
    const juce::Colour grid =
        mSegmentColour.withAlpha(static_cast<juce::uint8>(std::min(255, juce::roundToInt(mSegmentColour.getAlpha() * 0.5f))));
    for (int k = 0; k < kNotes; k += 12)
    {
        const int x = static_cast<int>(static_cast<float>(k) / 127.0f * width);
        g.setColour(grid);
        if (k > 0)
            for (int y = 0; y < h; y += 2)
                g.fillRect(x, y, 1, 1);
        g.setColour(GetTextColour());
        g.setFont(GetFont().withHeight(0.05f * height));
        const int side = static_cast<int>(0.083f * height);
        // One label per octave: note 60 gives 60 / 12 - 2, so C3, and note 0 gives C-2. Note 0
        // gets a label but no dotted line, as it lies on the left edge.
        g.drawText("C" + juce::String(k / 12 - 2), static_cast<int>(static_cast<float>(x) + 0.01f * width),
                   static_cast<int>(0.87f * height), side, side, juce::Justification::bottomLeft, false);
    }
    for (int n = 0; n < kNotes; ++n)
    {
        const int a = mActivity[static_cast<size_t>(n)];
        if (a <= 0)
            continue;
        const int x = static_cast<int>(static_cast<float>(n) / 127.0f * width);
        const float top = height - static_cast<float>(mLevel[static_cast<size_t>(n)]) + 0.5f;
        for (int l = -4; l <= 4; ++l)
        {
            // Nine columns, brightest in the middle; squaring makes the edges and the fade fall
            // off faster. At 20 ticks the centre has alpha 1 and the outermost column 0.2 * 0.2 =
            // 0.04; at 10 ticks the centre is down to 0.25.
            const float base = (5.0f - static_cast<float>(std::abs(l))) * static_cast<float>(a) * 0.01f;
            const juce::Colour colour = mSegmentColour.withAlpha(std::clamp(base * base, 0.0f, 1.0f));
            const float column = static_cast<float>(x + l);
            g.setColour(colour);
            g.fillRect(column, top, 1.0f, height - top);
            // Below the level the column is evenly coloured; above it the colour thins out to
            // nothing at the top edge.
            g.setGradientFill(juce::ColourGradient(colour, column, top, colour.withAlpha(0.0f), column, 0.0f, false));
            g.fillRect(column, 0.0f, 1.0f, top);
        }
    }
    // Drawn last so that the curve stays on top of the grid and the glows.
    PaintEnvelope(g);
}

} // namespace Velmora::JuceVelmoraLib
