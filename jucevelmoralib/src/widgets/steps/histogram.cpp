/*
 * Shows one bar per parameter and edits the bars by mouse tools, harmonic presets and slots. A
 * press opens an edit in mEdits, ApplyTool and SetBarValue pass the values to the controllers, and
 * the release closes the edit. UpdateViewFromModel brings values back into mDisplayed, which Paint
 * reads, or into mTargets while the animation timer runs. SwitchRestriction fills mLocked, which
 * keeps SetBarValue off some bars. With a non-zero mShift, shown and stored values differ, so
 * stored values pass through ShownValue before display.
 */
#include "jucevelmoralib/src/widgets/steps/histogram.h"

#include "basictools/cexception.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/dirovirarizov/parameteredit.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kSource = "jucevelmoralib/src/widgets/histogram";

// Turns conversion failures into CException. The out_of_range handler must stay first, because the
// general one would catch that type too.
float ReadShift(const XmlAttribute* attribute)
{
    try
    {
        return Velmora::Stof(attribute->value());
    }
    catch (const std::out_of_range&)
    {
        throw CException("stof argument out of range", kSource, __LINE__);
    }
    catch (const std::exception&)
    {
        throw CException("invalid stof argument", kSource, __LINE__);
    }
}

// Index of a normalised value among n items, and that index rotated by half the items.
int ItemIndex(int n, float value)
{
    // Converting NaN or infinity to int is undefined, so such values give index 0.
    if (n < 1 || !std::isfinite(value))
        return 0;
    // A value of 1 would give n, one past the last item, hence the clamp. A stored k / (n - 1)
    // leads back to k: with 4 items, 1/3 gives 1.33 and so index 1.
    return std::clamp(static_cast<int>(static_cast<float>(n) * value), 0, n - 1);
}

} // namespace

std::unique_ptr<SmartComponent> Histogram::Create(const XmlNode* node, const std::string& name,
                                                  UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    // A flag is set only by text that atoi reads as 1, so "true" counts as off.
    auto flag = [node](const char* attributeName) {
        const XmlAttribute* attribute = node->first_attribute(attributeName);
        return attribute != nullptr && std::atoi(attribute->value()) == 1;
    };
    float shift = 0.0f;
    if (const XmlAttribute* attribute = node->first_attribute("shift"))
        shift = ReadShift(attribute);
    int bars = 16;
    // Text that is not a number gives 0, which the constructor rejects. Without the attribute, the
    // node must supply exactly 16 parameters.
    if (const XmlAttribute* attribute = node->first_attribute("bars-count"))
        bars = std::atoi(attribute->value());
    auto histogram = std::make_unique<Histogram>(name, context.mParamControllerGenerator, parameters.ids, bars,
                                                 flag("signed"), shift, flag("feedback-mode"));
    if (const XmlAttribute* attribute = node->first_attribute("tooltip-text"))
        histogram->SetTooltipLabel(attribute->value());
    return histogram;
}

Histogram::Histogram(const std::string& name, IParameterControllerGenerator* generator,
                     const std::vector<std::uint32_t>& ids, int bars, bool isSigned, float shift, bool feedback)
    : SmartComponent(name)
    , IViewControlled(generator, ids, this)
    , mIds(ids)
    , mBars(bars)
    , mSigned(isSigned)
    , mShift(std::isfinite(shift) ? shift : 0.0f)
    , mBaseline(isSigned ? 0.5f : 0.0f)
    , mFeedback(feedback)
{
    // The rest of the class indexes mIds and the per-bar vectors by bar number without further
    // size checks and relies on there being at least one bar. The test for less than 1 comes first
    // so a negative count is not cast to an unsigned size.
    if (bars < 1 || static_cast<std::size_t>(bars) != ids.size())
        throw CException("Histogram: The number of bars is different from the number of parameters", kSource,
                         __LINE__);
    const std::size_t n = static_cast<std::size_t>(bars);
    mDisplayed.assign(n, mBaseline);
    mStart.assign(n, mBaseline);
    mTargets.assign(n, mBaseline);
    mLocked.assign(n, false);
    // Mode 0 unlocks the bars. It writes to mLocked, which therefore has to be sized beforehand.
    SwitchRestriction(0);
    RegisterSignal("AnimationTriggered", &mAnimationSignal);
    // The slots capture this, so they must not be called once the component is gone.
    RegisterSlotInt("SwitchTool", [this](int tool) { SwitchTool(tool); });
    RegisterSlotInt("SwitchRestriction", [this](int mode) { SwitchRestriction(mode); });
    RegisterSlot("Reset", [this] { Reset(); });
    RegisterSlot("Animate", [this] { Animate(); });
    RegisterSlot("SineHarmonics", [this] { SineHarmonics(); });
    RegisterSlot("SawtoothHarmonics", [this] { SawtoothHarmonics(); });
    RegisterSlot("TriangleHarmonics", [this] { TriangleHarmonics(); });
    RegisterSlot("SquareHarmonics", [this] { SquareHarmonics(); });
    RegisterSlot("TrianglePhases", [this] { TrianglePhases(); });
}

// A component destroyed between press and release still has an edit open, so it is closed first,
// while the base's controller entries exist. The timer is stopped before the vectors that
// timerCallback uses are destroyed.
Histogram::~Histogram()
{
    mEdits.End();
    ReleaseSlotTracking();
    stopTimer();
}

// Finds the controller by the bar's parameter id, not by its position in mEntries. The pointer
// stays owned by the entry and may be null, which callers have to check.
IParameterController* Histogram::BarController(int bar)
{
    if (bar < 0 || bar >= mBars)
        return nullptr;
    const std::uint32_t id = mIds[static_cast<std::size_t>(bar)];
    for (ParamEntry& entry : mEntries)
        if (entry.mParamId == id && entry.mController)
            return entry.mController.get();
    return nullptr;
}

int Histogram::BarAtX(float x) const
{
    const float w = static_cast<float>(getWidth());
    if (w <= 0.0f)
        return 0;
    // With 16 bars on a width of 320, x = 50 gives 2.5 and so bar 2. The right edge gives 16,
    // which the clamp below brings back to 15.
    const int bar = static_cast<int>(static_cast<float>(mBars) * std::clamp(x, 0.0f, w) / w);
    return std::clamp(bar, 0, mBars - 1);
}

// Converts a stored value to the one drawn. It reads the bar's previous mDisplayed entry, so
// callers must store the result only after the call.
float Histogram::ShownValue(int bar, float v)
{
    IParameterController* controller = BarController(bar);
    float shown = v;
    if (mShift != 0.0f && controller != nullptr && controller->IsDiscrete())
    {
        const int n = controller->GetNbDiscreteValues();
        const int k = ItemIndex(n, v);
        // With 4 items, a stored 1/3 is index 1, rotated to 3 and shown as 1. A single item is
        // shown as 0, which avoids dividing by zero.
        shown = n > 1 ? static_cast<float>((k + n / 2) % n) / static_cast<float>(n - 1) : 0.0f;
    }
    else if (mShift != 0.0f)
        shown = std::fmod(mShift + v, 1.0f);
    // After a shift, 0 may stand for either end of the cycle. A bar that was above the baseline
    // goes to the top instead of dropping to the bottom: with a shift of 0.5, a stored 0.5 wraps
    // to 0 and is then shown as 1.
    if (mShift != 0.0f && shown == 0.0f && mDisplayed[static_cast<std::size_t>(bar)] > mBaseline)
        shown = 1.0f;
    return shown;
}

void Histogram::SetBarValue(int bar, float x)
{
    // Locked bars are skipped here, so the drawing tools can sweep across them without checking
    // the restriction themselves.
    if (bar < 0 || bar >= mBars || mLocked[static_cast<std::size_t>(bar)])
        return;
    IParameterController* controller = BarController(bar);
    if (controller == nullptr)
        return;
    if (controller->IsDiscrete())
    {
        const int n = controller->GetNbDiscreteValues();
        // With 5 items and k = 1, the write uses (1 + 2 + 1) % 5 = 4, and reading gives (4 + 2) %
        // 5 = 1. The extra n % 2 matters for odd counts, where two rotations by n / 2 fall one
        // short of a full turn.
        int k = ItemIndex(n, x);
        // The shown index is rotated by half the items; the written one is rotated so that
        // reading it back (rotated by n / 2 again) gives k.
        if (mShift != 0.0f && n > 0)
            k = (k + n / 2 + n % 2) % n;
        const float value = n > 1 ? static_cast<float>(k) / static_cast<float>(n - 1) : 0.0f;
        mEdits.Write(*controller, value, true);
        mDisplayed[static_cast<std::size_t>(bar)] = ShownValue(bar, value);
    }
    else
    {
        const float value = mShift != 0.0f ? std::fmod(mShift + x, 1.0f) : x;
        mEdits.Write(*controller, value, false);
        mDisplayed[static_cast<std::size_t>(bar)] = ShownValue(bar, value);
    }
}

// Locks bars by harmonic number, which is the bar index plus 1. Mode 1 leaves odd numbers
// editable, mode 2 even ones, mode 3 powers of two and mode 4 three times a power of two; other
// modes lock nothing. With 16 bars, mode 3 leaves 1, 2, 4, 8 and 16, and mode 4 leaves 3, 6 and
// 12.
void Histogram::SwitchRestriction(int mode)
{
    mRestriction = mode;
    for (int i = 0; i < mBars; ++i)
    {
        int n = i + 1;
        bool editable = true;
        switch (mode)
        {
        case 1:
            editable = n % 2 == 1;
            break;
        case 2:
            editable = n % 2 == 0;
            break;
        case 3:
            // Halving until the number is odd leaves 1 exactly for the powers of two, 1 itself
            // included.
            while (n % 2 == 0 && n > 1)
                n /= 2;
            editable = n == 1;
            break;
        case 4:
            if (n % 2 == 1)
                editable = n == 3;
            else
            {
                while (n > 3 && n % 2 == 0)
                    n /= 2;
                editable = n == 3;
            }
            break;
        default:
            break;
        }
        mLocked[static_cast<std::size_t>(i)] = !editable;
    }
    repaint();
}

void Histogram::Reset()
{
    std::fill(mDisplayed.begin(), mDisplayed.end(), 0.0f);
    for (int i = 0; i < mBars; ++i)
        if (IParameterController* controller = BarController(i))
            SetValueInEdit(*controller, 0.0f);
    repaint();
}

// Expects at least mBars values. The display is filled before the first controller is written, so
// if a write reports back through UpdateViewFromModel, the first loop cannot overwrite what it
// stored. Locked bars are set as well, as this path does not go through SetBarValue.
void Histogram::ApplyPreset(const std::vector<float>& values)
{
    for (int i = 0; i < mBars; ++i)
        mDisplayed[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i)];
    for (int i = 0; i < mBars; ++i)
        if (IParameterController* controller = BarController(i))
            SetValueInEdit(*controller, values[static_cast<std::size_t>(i)]);
    repaint();
}

void Histogram::SineHarmonics()
{
    std::vector<float> values(static_cast<std::size_t>(mBars), 0.0f);
    // The first element exists because the constructor refuses fewer than one bar.
    values[0] = 1.0f;
    ApplyPreset(values);
}

// Harmonic n gets 1/n: 1, 0.5, 0.333 and so on.
void Histogram::SawtoothHarmonics()
{
    std::vector<float> values(static_cast<std::size_t>(mBars));
    for (int i = 0; i < mBars; ++i)
        values[static_cast<std::size_t>(i)] = 1.0f / static_cast<float>(i + 1);
    ApplyPreset(values);
}

// Odd harmonics get 1/n², so the third is 0.111 and the fifth 0.04. An odd index is an even
// harmonic and gets 0.
void Histogram::TriangleHarmonics()
{
    std::vector<float> values(static_cast<std::size_t>(mBars));
    for (int i = 0; i < mBars; ++i)
        values[static_cast<std::size_t>(i)] =
            i % 2 == 1 ? 0.0f : static_cast<float>(1.0 / (static_cast<double>(i + 1) * static_cast<double>(i + 1)));
    ApplyPreset(values);
}

// Odd harmonics get 1/n and even ones 0: 1, 0, 0.333, 0, 0.2.
void Histogram::SquareHarmonics()
{
    std::vector<float> values(static_cast<std::size_t>(mBars));
    for (int i = 0; i < mBars; ++i)
        values[static_cast<std::size_t>(i)] = i % 2 == 1 ? 0.0f : 1.0f / static_cast<float>(i + 1);
    ApplyPreset(values);
}

// Harmonics 3, 7, 11 and so on get 0.5, the ones with a negative sign in the sine series of a
// triangle wave.
void Histogram::TrianglePhases()
{
    std::vector<float> values(static_cast<std::size_t>(mBars));
    for (int i = 0; i < mBars; ++i)
        values[static_cast<std::size_t>(i)] = i % 4 == 2 ? 0.5f : 0.0f;
    ApplyPreset(values);
}

void Histogram::Animate()
{
    // A second start during a run would take the half-grown bars as the new targets.
    if (isTimerRunning())
        return;
    mTargets = mDisplayed;
    std::fill(mDisplayed.begin(), mDisplayed.end(), mBaseline);
    mTicks = 0;
    startTimer(kAnimationIntervalMs);
    mAnimationSignal();
    repaint();
}

void Histogram::timerCallback()
{
    const double t = mTicks * 0.1;
    // The two quartic halves meet at 0.5 when t is 0.5, and the curve reaches 1 at tick 10.
    const double e = t < 0.5 ? 8.0 * t * t * t * t : 1.0 - 8.0 * std::pow(t - 1.0, 4.0);
    const float ease = static_cast<float>(e);
    bool done = true;
    for (std::size_t i = 0; i < mDisplayed.size(); ++i)
    {
        const float target = mTargets[i];
        if (!mSigned || target >= 0.5f)
        {
            // Growth starts at the baseline and is capped at the target, so a signed bar can
            // arrive early: for a target of 0.75, an ease of 0.5 gives 0.875, cut to 0.75.
            mDisplayed[i] = std::min(target * ease + mBaseline, target);
            done = done && mDisplayed[i] >= target;
        }
        else
        {
            // Bars below the middle grow downwards: a target of 0.25 follows 0.5 - 0.75 * ease and
            // stops at 0.25.
            mDisplayed[i] = std::max(mBaseline - (1.0f - target) * ease, target);
            done = done && !(mDisplayed[i] > target);
        }
    }
    // Ends once the bars have arrived, or at tick 10 at the latest. Copying the targets leaves the
    // exact values, without rounding from the easing.
    if (done || mTicks >= 10)
    {
        mDisplayed = mTargets;
        stopTimer();
    }
    ++mTicks;
    repaint();
}

void Histogram::UpdateViewFromModel(std::uint32_t paramId)
{
    const auto it = std::find(mIds.begin(), mIds.end(), paramId);
    if (it == mIds.end())
        return;
    const int bar = static_cast<int>(it - mIds.begin());
    IParameterController* controller = BarController(bar);
    if (controller == nullptr)
        return;
    const float shown = ShownValue(bar, controller->GetValue());
    if (isTimerRunning())
    {
        // During the animation the next tick would overwrite mDisplayed, so the new value becomes
        // the target. Resetting the ticks runs the easing from the start towards it.
        mTargets[static_cast<std::size_t>(bar)] = shown;
        mTicks = 0;
    }
    else
        mDisplayed[static_cast<std::size_t>(bar)] = shown;
    repaint();
}

void Histogram::UpdateTooltip(float x)
{
    const int bar = BarAtX(x);
    const std::string label = mTooltipLabel.empty() ? "Level" : mTooltipLabel;
    std::string value;
    IParameterController* controller = BarController(bar);
    if (controller != nullptr && controller->IsDiscrete())
    {
        const std::vector<std::string> names = controller->GetDiscreteValues();
        const int index = controller->GetDiscreteIndex();
        if (index >= 0 && static_cast<std::size_t>(index) < names.size())
            value = names[static_cast<std::size_t>(index)];
    }
    // Used for continuous parameters, and for discrete ones whose index is outside the name list
    // or whose name is empty. The number is the displayed value, not the stored one.
    if (value.empty())
    {
        char text[32];
        Velmora::SnprintfC(text, sizeof text, "%.3f", static_cast<double>(mDisplayed[static_cast<std::size_t>(bar)]));
        value = text;
    }
    SetTooltip("Harmonic " + std::to_string(bar + 1) + " " + label + ": " + value);
}

void Histogram::ApplyTool(const juce::MouseEvent& event)
{
    int tool = mTool;
    // Tool 4 picks the tool from the modifiers at each event: right button for baseline, then
    // shift for a line, alt for scaling, otherwise freehand. The first match wins if several are
    // held.
    if (tool == 4)
        tool = event.mods.isRightButtonDown() ? 2 : event.mods.isShiftDown() ? 1 : event.mods.isAltDown() ? 3 : 0;
    const float h = static_cast<float>(getHeight());
    mCurrentBar = BarAtX(event.position.x);
    mCurrentValue = h > 0.0f ? (h - std::clamp(event.position.y, 0.0f, h)) / h : 0.0f;
    UpdateTooltip(event.position.x);
    // The pointer may be left of the press, so the ends are sorted and each keeps the value that
    // belongs to it.
    const int lo = std::min(mPressBar, mCurrentBar), hi = std::max(mPressBar, mCurrentBar);
    const float vlo = mPressBar == mCurrentBar ? mCurrentValue : lo == mPressBar ? mPressValue : mCurrentValue;
    const float vhi = mPressBar == mCurrentBar ? mCurrentValue : hi == mPressBar ? mPressValue : mCurrentValue;
    switch (tool)
    {
    case 0:
        SetBarValue(mCurrentBar, mCurrentValue);
        break;
    case 1:
        // Draws a straight line from press to pointer: from bar 2 at 0.2 to bar 6 at 0.6, bar 4
        // gets 0.2 + 2 * 0.4 / 4 = 0.4. A single bar is handled apart because hi - lo would be 0.
        if (lo == hi)
            SetBarValue(lo, mCurrentValue);
        else
            for (int i = lo; i <= hi; ++i)
                SetBarValue(i, vlo + static_cast<float>(i - lo) * (vhi - vlo) / static_cast<float>(hi - lo));
        break;
    case 2:
        for (int i = lo; i <= hi; ++i)
            SetBarValue(i, mBaseline);
        break;
    case 3:
    {
        const float y = static_cast<float>(event.getPosition().y);
        // The press only records the start position and heights; scaling begins with the first
        // drag.
        if (!mDragged)
        {
            mLastY = y;
            mStart = mDisplayed;
        }
        else if (h > 0.0f)
        {
            // Moving up by a quarter of the height gives 0.25, so a bar at 0.4 goes to 0.5. mLastY
            // is updated at each event, which makes the factors multiply over the drag.
            const float f = (mLastY - y) / h;
            mLastY = y;
            for (int i = 0; i < mBars; ++i)
            {
                float& start = mStart[static_cast<std::size_t>(i)];
                // Bars resting on the baseline are left out of the scaling.
                if (start == mBaseline)
                    continue;
                // mStart keeps the unclamped result while the bar receives the clamped one. A bar
                // pushed past 1 thus keeps its proportion to the others when the drag turns back.
                start *= 1.0f + f;
                SetBarValue(i, std::clamp(start, 0.0f, 1.0f));
            }
        }
        break;
    }
    default:
        break;
    }
    repaint();
}

void Histogram::mouseMove(const juce::MouseEvent& event)
{
    SmartComponent::mouseMove(event);
    UpdateTooltip(event.position.x);
}

void Histogram::mouseDown(const juce::MouseEvent& event)
{
    mPressed = true;
    // The edit must be open before ApplyTool writes, and the press bar and value must be set
    // before it, as it reads them for the range tools.
    mEdits.Start();
    const float h = static_cast<float>(getHeight());
    mPressBar = BarAtX(event.position.x);
    mPressValue = h > 0.0f ? (h - std::clamp(event.position.y, 0.0f, h)) / h : 0.0f;
    ApplyTool(event);
}

void Histogram::mouseDrag(const juce::MouseEvent& event)
{
    // Set before ApplyTool, which uses it to tell the first drag from the press.
    mDragged = true;
    if (mPressed)
        ApplyTool(event);
}

void Histogram::mouseUp(const juce::MouseEvent&)
{
    mEdits.End();
    mPressed = mDragged = false;
    mPressBar = mCurrentBar = -1;
}

void Histogram::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (IParameterController* controller = BarController(BarAtX(event.position.x)))
        mEdits.Write(*controller, controller->GetDefaultValue(), true);
}

void Histogram::Paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll(GetBackgroundColour());
    // Two pixels of each slot are the gap: 16 bars on a width of 320 have slots of 20 and bars 18
    // wide, starting at 1, 21, 41.
    const float bw = static_cast<float>(w) / static_cast<float>(mBars) - 2.0f;
    const juce::Colour fg = GetForegroundColour();
    for (int i = 0; i < mBars; ++i)
    {
        const int x = static_cast<int>(std::round(static_cast<float>(i) * (bw + 2.0f))) + 1;
        const int width = static_cast<int>(bw);
        const float v = mDisplayed[static_cast<std::size_t>(i)];
        int y = 0, height = 0;
        if (!mSigned)
        {
            y = std::max(0, static_cast<int>((1.0f - v) * static_cast<float>(h)));
            height = h - y;
        }
        else if (v >= 0.5f)
        {
            // For a height of 100 and a value of 0.75, over is -25, giving a bar from y = 26 with
            // height 25 that ends at the middle. At exactly 0.5 the height is 0 and the bar is
            // skipped below.
            const int over = static_cast<int>((v - 1.0f) * static_cast<float>(h));
            y = 1 - over;
            height = h / 2 + over;
        }
        else
        {
            y = h / 2;
            height = static_cast<int>((0.5f - v) * static_cast<float>(h));
        }
        if (!mFeedback)
        {
            g.setColour(fg.withAlpha(static_cast<juce::uint8>(25)));
            g.fillRect(x, 0, width, h);
        }
        if (height == 0)
            continue;
        g.setColour(mLocked[static_cast<std::size_t>(i)] ? fg.withAlpha(static_cast<juce::uint8>(127)) : fg);
        // Feedback mode draws a 4-pixel marker at the value's end of the bar in place of the
        // filled bar.
        if (!mFeedback)
            g.fillRect(x, y, width, height);
        else if (!mSigned || v >= 0.5f)
            g.fillRect(x, y - 4, width, 4);
        else
            g.fillRect(x, y + height, width, 4);
    }
    if (!mFeedback)
    {
        g.setColour(fg);
        // The baseline runs through the middle for signed bars and along the last pixel row
        // otherwise.
        const float y = mBaseline == 0.5f ? static_cast<float>(static_cast<int>(static_cast<float>(h) * 0.5f))
                                          : static_cast<float>(h - 1);
        g.fillRect(juce::Rectangle<float>(0.0f, y, static_cast<float>(w), 1.0f));
    }
}

} // namespace Velmora::JuceVelmoraLib
