/*
 * Draws a time scale and turns mouse drags and slot calls into a zoom and a scroll, both held as
 * the component's own width and x position. SetZoom computes the two together from the zoom, the
 * visible width and a grab pair: mGrabFraction, a fraction of the ruler's width, and mAnchor, the
 * window x where that fraction should lie. mouseDown sets the pair, Pan shifts the anchor and
 * ResetZoomTo clears both. UpdateAfterChildrenLoading has to run first, because the visible width
 * is 0 until then. Mouse gestures end in EmitZoomChanged, while the slots publish nothing, so a
 * listener can feed NewZoom without causing a loop.
 */
#include "jucevelmoralib/src/widgets/rulers/timeruler.h"

#include "basictools/cexception.h"
#include "basictools/expr/arithmeticexpression.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/cursors/draghandcursor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kCreateLocation = "jucevelmoralib/src/widgets/timeruler";
// Must stay ascending, since ChooseSteps takes the first entry that fits. Each entry divides the
// next, so a label time is also a tick time. The fractions are powers of two, exact in float,
// which lets Paint compare a remainder with 0.
constexpr float kStepTable[] = {0.125f, 0.25f, 0.5f, 1.0f, 5.0f, 10.0f, 20.0f, 100.0f, 500.0f, 1000.0f};
// A paint never draws more ticks than this (a huge max time on a narrow ruler).
constexpr int kMaxTicksPerPaint = 20000;

// Uses the stored length, so the value need not be null-terminated; the attribute itself must not
// be null.
std::string Text(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

} // namespace

TimeRuler::TimeRuler(const std::string& name, float maxTime, int rulerHeight, float defaultZoom)
    : SmartComponent(name)
    , mMaxTime(maxTime)
    , mRulerHeight(rulerHeight)
    , mDefaultZoom(std::max(defaultZoom, 1.0f))
{
    setMouseCursor(MakeDraggingHandCursor());
    RegisterSignalDoubleDouble("ZoomChanged", &mSignalZoomChanged);
    RegisterSignal("AutoZoomReset", &mSignalAutoZoomReset);
    // The 1.05 leaves 5% of room: a fraction of 0.5 gives 1 / 0.525, about 1.9. Zero selects the
    // default zoom, and so do negative and NaN fractions through the negated test below.
    RegisterSlotDouble("AutoZoom", [this](double fraction) {
        float zoom = fraction != 0.0 ? static_cast<float>(1.0 / (fraction * 1.05)) : mDefaultZoom;
        if (!(zoom > 0.0f))
            zoom = mDefaultZoom;
        ResetZoomTo(zoom);
    });
    RegisterSlot<void(double, double)>("NewZoom", [this](double visible, double start) {
        // A visible fraction that is not a positive number names no zoom.
        if (!(visible > 0.0) || !std::isfinite(visible))
            return;
        ResetZoomTo(static_cast<float>(1.0 / visible));
        const double from = std::isfinite(start) ? std::clamp(start, -1.0, 1.0) : 0.0;
        // The reset left the ruler at x = 0 with a cleared grab pair, so s becomes both position
        // and anchor. With a 400-pixel window, visible 0.25 and start 0.5 give a width of 1600 and
        // s = -800, inside the limits -1200 .. 0.
        const int s = -static_cast<int>(static_cast<double>(getWidth()) * from);
        setTopLeftPosition(std::max(std::min(s, 0), mVisibleWidth - getWidth()), getY());
        mAnchor += s;
        repaint();
    });
    RegisterSlotDouble("SetMaxValue", [this](double t) { SetMaxTime(static_cast<float>(t)); });
    RegisterSlotInt("SetMaxValueInt", [this](int t) { SetMaxTime(static_cast<float>(t)); });
}

TimeRuler::~TimeRuler()
{
    ReleaseSlotTracking();
}

std::unique_ptr<SmartComponent> TimeRuler::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const XmlAttribute* maxTime = GetNodeAttribute("max_time", node, style);
    if (maxTime == nullptr)
        throw CException("Time Ruler - undefined max time value", kCreateLocation, __LINE__);
    const XmlAttribute* rulerHeight = GetNodeAttribute("ruler_height", node, style);
    if (rulerHeight == nullptr)
        throw CException("Time Ruler - undefined ruler height", kCreateLocation, __LINE__);
    // max_time has to be a plain number, whereas ruler_height may be an arithmetic expression over
    // the context's number constants.
    const float time = Stof(Text(maxTime));
    const int height = ToBoundedInt(ArithmeticExpression::evaluate(Text(rulerHeight), context.mNumberConstants),
                                    "ruler_height");
    const OptionalNumber defaultZoom = GetOptionalNumberAttribute("default_zoom", node, style, context.mNumberConstants);
    auto ruler = std::make_unique<TimeRuler>(name, time, height,
                                             defaultZoom.mPresent ? static_cast<float>(defaultZoom.mValue) : 1.0f);
    // auto_zoom_reset is looked up just inside this branch, so without zoom_reset it has no
    // effect.
    if (const XmlAttribute* reset = GetNodeAttribute("zoom_reset", node, style))
    {
        const bool automatic = GetNodeAttribute("auto_zoom_reset", node, style) != nullptr
                               && XmlTools::ReadBoolAttribute(GetNodeAttribute("auto_zoom_reset", node, style), name);
        ruler->SetZoomReset(XmlTools::ReadBoolAttribute(reset, name), automatic);
    }
    const OptionalNumber maxZoom = GetOptionalNumberAttribute("max-zoom-factor", node, style, context.mNumberConstants);
    const OptionalNumber interval =
        GetOptionalNumberAttribute("min-time-interval", node, style, context.mNumberConstants);
    // Both attributes end up in mMaxZoom, so accepting the two would let the later call win
    // silently.
    if (maxZoom.mPresent && interval.mPresent)
        throw CException("TimeRuler '" + name + "': " + "max-zoom-factor" + " and " + "min-time-interval"
                             + " are mutually exclusive.",
                         kCreateLocation, __LINE__);
    // The check runs on the double, before conversion to int, and its negated form refuses NaN
    // too.
    if (maxZoom.mPresent)
    {
        // Below 1 the ruler would be narrower than its window (0 pixels wide for a factor 0).
        if (!(maxZoom.mValue >= 1.0))
            throw CException("TimeRuler '" + name + "': max-zoom-factor must be at least 1, not "
                                 + std::to_string(maxZoom.mValue),
                             kCreateLocation, __LINE__);
        ruler->SetMaxZoom(ToBoundedInt(maxZoom.mValue, "max-zoom-factor"));
    }
    if (interval.mPresent)
        ruler->SetMinTimeInterval(static_cast<float>(interval.mValue));
    return ruler;
}

// Dropping the interval stops a later SetMaxTime from overwriting this limit. The current zoom is
// not clamped here but at the next SetZoom.
void TimeRuler::SetMaxZoom(int maxZoom)
{
    if (maxZoom < 1)
        throw CException("TimeRuler '" + GetName() + "': max-zoom-factor must be at least 1, not "
                             + std::to_string(maxZoom),
                         kCreateLocation, __LINE__);
    mMaxZoom = maxZoom;
    mMinTimeInterval = -1.0f;
}

void TimeRuler::SetMinTimeInterval(float interval)
{
    mMinTimeInterval = interval;
    if (interval > 0.0f)
    {
        const double ratio = static_cast<double>(mMaxTime) / static_cast<double>(interval);
        // The ratio is truncated: 10 / 0.5 gives 20. Ratios below 1 and NaN give 1, and the cap is
        // applied before the cast so that a tiny interval cannot overflow the int.
        mMaxZoom = !(ratio >= 1.0) ? 1 : static_cast<int>(std::min(ratio, kMaxAttributeInteger));
    }
}

void TimeRuler::SetZoomReset(bool reset, bool automatic)
{
    mZoomReset = reset;
    mAutoZoomReset = automatic;
}

// The new time must be stored first because SetMinTimeInterval reads it. Going from 10 to 4 with
// interval 0.5 lowers the limit from 20 to 8; a zoom of 16 is then cut to 8, as SetZoom(1)
// multiplies by one and reapplies the limits.
void TimeRuler::SetMaxTime(float maxTime)
{
    mMaxTime = maxTime;
    if (mMinTimeInterval > 0.0f)
    {
        SetMinTimeInterval(mMinTimeInterval);
        if (mZoom > static_cast<float>(mMaxZoom))
            SetZoom(1.0f);
    }
    repaint();
}

// The ratio is fixed at load time, so the strip grows with the component: 40 of 60 pixels becomes
// 80 of 120.
int TimeRuler::GetStripHeight() const
{
    return static_cast<int>(static_cast<float>(getHeight()) * mStripRatio);
}

void TimeRuler::SetZoom(float factor)
{
    // A factor from a slot that is not a positive number (a visible fraction of 0 or NaN) keeps the zoom.
    if (!(factor > 0.0f))
        factor = 1.0f;
    mZoom = std::min(std::max(factor * mZoom, 1.0f), static_cast<float>(mMaxZoom));
    // resizedChildren reads this flag; without it the zoomed width would be taken for a new window
    // width and zoomed again.
    mResizing = true;
    const int w = static_cast<int>(static_cast<float>(mVisibleWidth) * mZoom);
    setSize(w, getHeight());
    // Solves x + w * mGrabFraction = mAnchor. For a fraction of 0.25 held at window x 100, a width
    // of 800 gives x = 100 - 200 = -100. The two limits then keep the window covered, even if the
    // grabbed point has to slip near an edge.
    int x = std::min(-static_cast<int>(static_cast<float>(w) * mGrabFraction - static_cast<float>(mAnchor)), 0);
    x = std::max(x, mVisibleWidth - w);
    setTopLeftPosition(x, getY());
    mResizing = false;
}

// Setting mZoom to 1 first turns SetZoom's multiplication into an absolute value, still limited by
// the max zoom. The grab pair is cleared last, so later zooms grow from the left edge.
void TimeRuler::ResetZoomTo(float zoom)
{
    mZoom = 1.0f;
    SetZoom(zoom);
    setTopLeftPosition(0, getY());
    mGrabFraction = 0.0f;
    mAnchor = 0;
}

// The position is limited but the anchor takes the full dx, so it keeps following the pointer past
// the ends. Callers publish the change themselves.
void TimeRuler::Pan(int dx)
{
    setTopLeftPosition(std::max(std::min(getX() + dx, 0), mVisibleWidth - getWidth()), getY());
    mAnchor += dx;
}

// Returns the shift without applying it. With x = -1100, width 1600 and window 400, position 1599
// lies at window x 499; a margin of 20 asks for -119, but the right edge allows just -100.
int TimeRuler::ClampScrollOffset(int position, int margin) const
{
    const int x = getX();
    const int p = x + position;
    int d = 0;
    if (p < margin)
        d = margin - p;
    else if (p > mVisibleWidth - margin)
        d = (mVisibleWidth - margin) - p;
    if (d > -x)
        d = -x;
    if (x + d < mVisibleWidth - getWidth())
        d = mVisibleWidth - getWidth() - x;
    return d;
}

void TimeRuler::EmitZoomChanged()
{
    // Before the first layout the ruler has no width: the whole range shows from its start.
    const int width = getWidth();
    // At zoom 2 in a 400-pixel window, x = -100 over a width of 800 publishes (0.5, 0.125).
    const double start = width > 0 ? -static_cast<double>(getX()) / width : 0.0;
    mSignalZoomChanged(1.0 / static_cast<double>(mZoom), start);
}

// The current width becomes the window width, so call this while the ruler is unzoomed. Sizes are
// recorded before the reset so that resizedChildren recognises the width change it causes as the
// ruler's own.
void TimeRuler::UpdateAfterChildrenLoading()
{
    mVisibleWidth = mLastWidth = getWidth();
    mLastHeight = getHeight();
    mStripRatio = getHeight() > 0 ? static_cast<float>(mRulerHeight) / static_cast<float>(getHeight()) : 1.0f;
    ResetZoomTo(mDefaultZoom);
}

void TimeRuler::resizedChildren()
{
    SmartComponent::resizedChildren();
    // At an unchanged height, a width change made by SetZoom or no width change at all needs no
    // new layout.
    if (getHeight() == mLastHeight && (mResizing || getWidth() == mLastWidth))
    {
        mLastWidth = getWidth();
        return;
    }
    // Needs the old visible width, hence before the update: an anchor of 100 in a 400-pixel window
    // moves to 150 in a 600-pixel one. The same zoom is then applied again to the new width.
    mAnchor = mVisibleWidth != 0 ? getWidth() * mAnchor / mVisibleWidth : 0;
    mVisibleWidth = mLastWidth = getWidth();
    mLastHeight = getHeight();
    const float zoom = mZoom;
    mZoom = 1.0f;
    SetZoom(zoom);
}

// Takes the first step for which two ticks are wider than a label. Label 50 at 40 pixels per unit:
// 0.5 gives 40, too little, and 1 gives 80, so ticks fall every 1 and labels every 5. If even 1000
// is too narrow, both steps stay at 1.
TimeRuler::Steps TimeRuler::ChooseSteps(float labelWidth, float pixelsPerUnit)
{
    Steps steps;
    constexpr int count = static_cast<int>(std::size(kStepTable));
    for (int i = 0; i < count; ++i)
        if (labelWidth < 2.0f * pixelsPerUnit * kStepTable[i])
        {
            steps.tick = kStepTable[i];
            steps.label = i + 1 < count ? kStepTable[i + 1] : 1000.0f;
            break;
        }
    steps.labelEveryTick = labelWidth <= steps.tick * pixelsPerUnit;
    return steps;
}

std::string TimeRuler::FormatLabel(double time)
{
    char text[16];
    // Whole numbers are tested first because they are multiples of 0.25 as well.
    if (time == std::floor(time))
        Velmora::SnprintfC(text, sizeof text, "%.f", time);
    else if (std::fmod(time, 0.25) == 0.0)
        Velmora::SnprintfC(text, sizeof text, "%.2f", time);
    else
        Velmora::SnprintfC(text, sizeof text, "%.3f", time);
    return text;
}

void TimeRuler::Paint(juce::Graphics& graphics)
{
    const int s = GetStripHeight();
    graphics.setColour(GetBackgroundColour());
    graphics.fillRect(0, 0, getWidth(), s);
    if (mMaxTime == 0.0f || !std::isfinite(mMaxTime) || getWidth() <= 0)
        return;
    graphics.setColour(mForegroundColour);
    const juce::Font font = GetPaintFont();
    graphics.setFont(font);
    const int q = s / 4;
    const int minor = static_cast<int>(static_cast<float>(q) * 0.6f);
    const int box = std::min(static_cast<int>(font.getHeight() * 1.5f), s - q);
    const float d = static_cast<float>(getWidth()) / mMaxTime;
    char widest[64];
    // Six decimals make this sample wider than the labels, which have three at most.
    Velmora::SnprintfC(widest, sizeof widest, "%f", static_cast<double>(mMaxTime + 0.25f));
    const float labelWidth = std::ceil(font.getStringWidthFloat(widest));
    const Steps steps = ChooseSteps(labelWidth, d);
    const juce::Rectangle<int> clip = graphics.getClipBounds();
    // The range reaches one label width beyond the clip on both sides, so that labels centred just
    // outside it are still drawn. Starting on a multiple of the label step puts ticks on the label
    // times. With 80 pixels per unit, label width 60 and clip 400 .. 800, u is 4.25 and v 10.75;
    // at label step 1 this gives 4 .. 10 for a max time of 10.
    const float u = (static_cast<float>(clip.getX()) - labelWidth) / d;
    const float start = std::max(u - std::fmod(u, steps.label), 0.0f);
    const float v = (static_cast<float>(clip.getX()) - labelWidth
                     + std::max(static_cast<float>(clip.getWidth()) + 2.0f * labelWidth, 0.0f))
                    / d;
    const float end = std::min(v - std::fmod(v, steps.label) + steps.label, mMaxTime);
    if (!(start <= end))
        return;
    const int label = static_cast<int>(labelWidth);
    for (int i = 0; i < kMaxTicksPerPaint; ++i)
    {
        // Computed from the index rather than summed, so rounding does not build up along the
        // ruler.
        const float t = start + static_cast<float>(i) * steps.tick;
        if (t > end)
            break;
        const int x = static_cast<int>(t * d);
        const bool labelled = steps.labelEveryTick || std::fmod(t, steps.label) == 0.0f;
        if (!labelled)
        {
            graphics.fillRect(x, 0, 1, minor);
            continue;
        }
        graphics.drawFittedText(FormatLabel(t), x - label / 2, q, label, box, juce::Justification::centred, 1);
        graphics.fillRect(x, 0, 1, q);
    }
}

void TimeRuler::mouseDown(const juce::MouseEvent& event)
{
    if (!IsEnabledWithAncestors())
        return;
    const juce::Point<int> p = event.position.roundToInt();
    if (p.y >= GetStripHeight())
        return;
    mAnchor = p.x + getX();
    mDragging = true;
    mGrabFraction = getWidth() > 0 ? static_cast<float>(p.x) / static_cast<float>(getWidth()) : 0.0f;
    // Screen x is used because the ruler itself moves sideways during a drag, which would distort
    // local x. Local y is reliable since zooming and panning keep the top position.
    mLastScreenX = event.getScreenX();
    mLastY = p.y;
}

void TimeRuler::mouseDrag(const juce::MouseEvent& event)
{
    if (!mDragging)
        return;
    const int dx = event.getScreenX() - mLastScreenX;
    mLastScreenX = event.getScreenX();
    int dy = event.y - mLastY;
    // The axis is chosen anew for each event, and a tie counts as vertical.
    if (std::abs(dx) > std::abs(dy))
    {
        Pan(dx);
        mLastDragZoomed = false;
    }
    else
    {
        if (!mDragEngaged)
        {
            // mLastY stays unchanged on this return, so small moves add up. With a 40-pixel strip,
            // 15 pixels down just publishes; at 20 the drag engages with dy set to 0, avoiding a
            // jump.
            if (std::abs(dy) < GetStripHeight() / 2)
            {
                EmitZoomChanged();
                return;
            }
            dy = 0;
        }
        // One pixel is 1%: 100 pixels down in one event doubles the zoom.
        SetZoom(1.0f + 0.01f * static_cast<float>(dy));
        mLastDragZoomed = true;
    }
    mLastY = event.y;
    // A sideways pan engages the drag too, so a vertical move after it zooms without the
    // threshold.
    mDragEngaged = true;
    EmitZoomChanged();
}

// The grab pair survives the release, so a later SetZoom still zooms around the last grabbed
// point.
void TimeRuler::mouseUp(const juce::MouseEvent&)
{
    mDragging = false;
    mDragEngaged = false;
}

void TimeRuler::mouseDoubleClick(const juce::MouseEvent&)
{
    if (!mZoomReset)
        return;
    // In automatic mode the ruler leaves its zoom alone and signals instead; a listener can answer
    // through the AutoZoom slot. Publishing comes after either path.
    if (mAutoZoomReset)
        mSignalAutoZoomReset();
    else
        ResetZoomTo(mDefaultZoom);
    EmitZoomChanged();
}

} // namespace Velmora::JuceVelmoraLib
