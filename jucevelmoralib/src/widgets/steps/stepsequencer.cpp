/*
 * Turns the mouse events that child sliders report into new slider values, and turns parameter
 * values into the colours and widths of those same sliders. Create reads the attributes and builds
 * the object, the children are loaded, and UpdateAfterChildrenLoading then checks their number and
 * records their original look, so drawing and hit testing depend on that call. A press, its drag
 * and its release form one gesture: mEdits keeps the edits open in between, and ApplyTool writes
 * through SetStepValue. Both mouse handlers and model updates end in UpdateFromParams followed by
 * LayoutSteps, which share mLinks, mAccents, mPlayStep and mLength.
 */
#include "jucevelmoralib/src/widgets/steps/stepsequencer.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/parameteredit.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/sliders/slider.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kSource = "jucevelmoralib/src/widgets/stepsequencer";
// Largest step count: far more than a row of sliders can show.
constexpr int kMaxSteps = 1024;

// Maps 0..1 to an alpha byte. The factor just below 256 gives the 256 results nearly equal shares
// of the range: 0.3 * 255.996 is 76.8, cut to 76. The two comparisons keep the cast away from
// values outside a byte.
juce::uint8 AlphaOf(float alpha)
{
    return static_cast<juce::uint8>(alpha <= 0.0f ? 0 : alpha >= 1.0f ? 255 : static_cast<int>(alpha * 255.996f));
}

// Builds the glow from four strokes laid over each other, widest and faintest first, then the
// solid line on top. With a glow of 16 the widths are 16, 12.8, 10.4 and 6.4, so the brightness
// rises towards the middle. withAlpha replaces the colour's own alpha, which therefore counts for
// the solid line alone.
void StrokeGlow(juce::Graphics& g, const juce::Path& path, float thickness, float glow, juce::Colour colour)
{
    const float alphas[] = {0.02f, 0.04f, 0.06f, 0.1f};
    const float widths[] = {1.0f, 0.8f, 0.65f, 0.4f};
    for (int i = 0; i < 4; ++i)
    {
        g.setColour(colour.withAlpha(alphas[i]));
        g.strokePath(path, juce::PathStrokeType(glow * widths[i], juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace

// Starts from the struct's defaults; an attribute that is not found leaves its default in place.
StepSequencerAttributes StepSequencer::ReadAttributes(const XmlNode* node, UIBuilderContext& context)
{
    StepSequencerAttributes a;
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    if (const XmlAttribute* steps = GetNodeAttribute("max-step", node, style))
        a.steps = ReadIntegerAttribute(steps);
    if (const XmlAttribute* minSteps = GetNodeAttribute("min-step", node, style))
        a.minSteps = ReadIntegerAttribute(minSteps);
    if (const XmlAttribute* colour = GetNodeAttribute("accent-color", node, style))
        a.accent = AColour::GetColourFromAttribute(colour, context);
    if (const XmlAttribute* colour = GetNodeAttribute("current-color", node, style))
        a.current = AColour::GetColourFromAttribute(colour, context);
    // The axis takes the current-step colour unless it has its own, so this copy must come after
    // current-color is read and before axis-color.
    a.axis = a.current;
    if (const XmlAttribute* colour = GetNodeAttribute("axis-color", node, style))
        a.axis = AColour::GetColourFromAttribute(colour, context);
    const std::pair<const char*, bool*> flags[] = {
        {"link", &a.link}, {"accent", &a.accents}, {"glow-on-axis", &a.glowOnAxis}, {"draw-gradient", &a.drawGradient}};
    for (const auto& [name, flag] : flags)
        if (const XmlAttribute* attribute = GetNodeAttribute(name, node, style))
            *flag = XmlTools::ReadBoolAttribute(attribute, "step-sequencer");
    // Depends on the flag loop above having set drawGradient; without a gradient the alpha keeps
    // its default.
    if (a.drawGradient)
        if (const XmlAttribute* alpha = GetNodeAttribute("gradient-alpha", node, style))
            a.gradientAlpha = static_cast<float>(ReadDecimalAttribute(alpha));
    return a;
}

std::unique_ptr<SmartComponent> StepSequencer::Create(const XmlNode* node, const std::string& name,
                                                      UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    const StepSequencerAttributes attributes = ReadAttributes(node, context);
    auto sequencer = std::make_unique<StepSequencer>(name, attributes, context.mParamControllerGenerator, parameters.ids);
    sequencer->InitMidiAssignables(context.mMidiAssignmentManager, sequencer.get());
    return sequencer;
}

// Checks the step counts before anything is sized by them, and the number of parameters before any
// is read by index. Initial values come straight from the controllers, since the child sliders do
// not exist yet.
StepSequencer::StepSequencer(const std::string& name, const StepSequencerAttributes& attributes,
                             IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids)
    : SmartComponent(name)
    , IViewControlled(generator, ids, this)
    , DirovirarizOV::ISmartComponentListener(name)
    , mAttributes(attributes)
{
    const int s = mAttributes.steps;
    if (s < 2)
        throw CException("Invalid number of steps, must be at least 2", kSource, __LINE__);
    if (s > kMaxSteps)
        throw CException(name + ": max-step " + std::to_string(s) + " above " + std::to_string(kMaxSteps), kSource,
                         __LINE__);
    if (mAttributes.minSteps < 1 || mAttributes.minSteps > s)
        throw CException(name + ": min-step " + std::to_string(mAttributes.minSteps) + " outside 1.." +
                             std::to_string(s),
                         kSource, __LINE__);
    const std::size_t steps = static_cast<std::size_t>(s);
    mFirstLink = mAttributes.link ? 2 : 1;
    mFirstAccent = mFirstLink + steps;
    // With 16 steps, links and accents both on, links take entries 2 to 17, accents 18 to 33, and
    // 34 entries are needed.
    const std::size_t needed = mAttributes.accents ? mFirstAccent + steps : mAttributes.link ? mFirstLink + steps : 2;
    if (mEntries.size() < needed)
        throw CException(name + ": " + std::to_string(mEntries.size()) + " parameters for " + std::to_string(needed) +
                             " (length, play step" + (mAttributes.link ? ", links" : "") +
                             (mAttributes.accents ? ", accents" : "") + ")",
                         kSource, __LINE__);
    mLinks.assign(steps, 0.0f);
    mAccents.assign(steps, 0.0f);
    mWidths.assign(steps, 0);
    for (std::size_t i = 0; i < steps; ++i)
    {
        if (mAttributes.link)
            mLinks[i] = ParamValue(mFirstLink + i);
        if (mAttributes.accents)
            mAccents[i] = ParamValue(mFirstAccent + i);
    }
    mPlayStep = mEntries[1].mController->GetDiscreteIndex();
    mLength = mEntries[0].mController->GetDiscreteIndex();
    RegisterSlotInt("SelectCurrentTool", [this](int t) { SelectTool(t); });
    RegisterSlot("EraseAll", [this] { EraseAll(); });
    RegisterSlot("Randomize", [this] { Randomize(); });
}

StepSequencer::~StepSequencer()
{
    // Closes edits that are still open if the object goes away in the middle of a drag.
    mEdits.End();
    ReleaseSlotTracking();
    // The children belong to the base class and outlive this part of the object, so they must drop
    // their pointer to it here.
    for (const ChildEntry& child : GetSmartChildren())
        child.mChild->RemoveSmartComponentListener(this);
}

// An entry without a controller reads as 0. The index itself is not checked; the constructor's
// count check covers the ones used here.
float StepSequencer::ParamValue(std::size_t index)
{
    return mEntries[index].mController ? mEntries[index].mController->GetValue() : 0.0f;
}

// Returns null outside the loaded children, which callers use as their end test; the pointer stays
// owned by the child list.
SmartComponent* StepSequencer::Step(int i) const
{
    const auto& children = GetSmartChildren();
    return i >= 0 && static_cast<std::size_t>(i) < children.size() ? children[static_cast<std::size_t>(i)].mChild.get()
                                                                    : nullptr;
}

// Sets both the active and the saved tool, so the release of a right-button press returns to this
// choice. Numbers outside 0..2 are ignored.
void StepSequencer::SelectTool(int tool)
{
    if (tool >= 0 && tool <= 2)
        mTool = mSavedTool = tool;
}

// Writes one step either as part of the running gesture or, with none running, as a complete edit
// of its own. Children that are not Sliders are skipped.
void StepSequencer::SetStepValue(int i, float value)
{
    auto* slider = dynamic_cast<Slider*>(Step(i));
    if (slider == nullptr)
        return;
    if (!mEdits.IsActive())
    {
        SetStepValueInEdit(i, value);
        return;
    }
    // The pressed slider holds its own edit from its press to its release.
    if (IParameterController* controller = slider->GetParamController(kNoParam); controller != nullptr && slider != mPressed)
        mEdits.Open(*controller);
    slider->SetValueFromView(value);
}

// 0.5 is the same neutral value the reset tool writes, and the axis is drawn at that half height.
void StepSequencer::EraseAll()
{
    for (int i = 0; i < mAttributes.steps; ++i)
        SetStepValueInEdit(i, 0.5f);
}

// Each step gets its own value from 0 up to but not including 1, and its own separate edit.
void StepSequencer::Randomize()
{
    for (int i = 0; i < mAttributes.steps; ++i)
        SetStepValueInEdit(i, juce::Random::getSystemRandom().nextFloat());
}

// The value must change between BeginEdit and EndEdit to belong to the edit. A slider without a
// controller is still moved, with no edit around it.
void StepSequencer::SetStepValueInEdit(int i, float value)
{
    auto* slider = dynamic_cast<Slider*>(Step(i));
    if (slider == nullptr)
        return;
    IParameterController* controller = slider->GetParamController(kNoParam);
    if (controller == nullptr)
    {
        slider->SetValueFromView(value);
        return;
    }
    controller->BeginEdit();
    slider->SetValueFromView(value);
    controller->EndEdit();
}

// Must run before LayoutSteps first changes the children: the first step's colours serve as the
// plain look of all steps, and the widths recorded here are what a step returns to when its link
// is cleared.
void StepSequencer::UpdateAfterChildrenLoading()
{
    const auto& children = GetSmartChildren();
    if (children.size() != static_cast<std::size_t>(mAttributes.steps))
        throw CException("Incompatible number of steps and sliders in sequencer", kSource, __LINE__);
    SmartComponent* first = children.front().mChild.get();
    mGroupColour = first->GetBackgroundColour();
    mStepColour = first->GetForegroundColour();
    mInactiveColour = first->GetDisabledColour();
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        SmartComponent* child = children[i].mChild.get();
        child->AddSmartComponentListener(this);
        // The sliders must not follow the mouse themselves, because a drag across the row is
        // handled here and may write several steps.
        if (auto* slider = dynamic_cast<Slider*>(child))
            slider->SetDragDisabled(true);
        if (mAttributes.link)
            mWidths[i] = child->getWidth();
    }
    UpdateFromParams();
    LayoutSteps();
}

// Refreshes the cached state from the parameters without touching any component; LayoutSteps shows
// the result.
void StepSequencer::UpdateFromParams()
{
    const int s = mAttributes.steps;
    for (std::size_t i = 0; i < static_cast<std::size_t>(s); ++i)
    {
        if (mAttributes.link)
            mLinks[i] = ParamValue(mFirstLink + i);
        if (mAttributes.accents)
            mAccents[i] = ParamValue(mFirstAccent + i);
    }
    const float length = ParamValue(0);
    const float lengthSteps = std::isfinite(length) ? std::clamp(length, 0.0f, 1.0f) : 0.0f;
    // Spreads 0..1 over minSteps..steps: with 16 steps and a minimum of 1, 0.4 gives 0.4 * 15 + 1
    // = 7. A value that is not finite counts as 0 and so gives the minimum.
    mLength = static_cast<int>(std::round(lengthSteps * static_cast<float>(s - mAttributes.minSteps) +
                                          static_cast<float>(mAttributes.minSteps)));
    const float play = ParamValue(1);
    // Cuts the scaled value down to a step index: with 16 steps 0.5 gives 8, while 1.0 gives 16
    // and is held at 15. The finite test comes first because converting NaN to int is undefined.
    mPlayStep = std::isfinite(play) ? std::clamp(static_cast<int>(std::clamp(play, 0.0f, 1.0f) * static_cast<float>(s)),
                                                 0, s - 1)
                                    : 0;
}

// Applies the cached state to the sliders. It measures the gaps between left edges before it sets
// any width.
void StepSequencer::LayoutSteps()
{
    const int s = mAttributes.steps;
    // A linked step reaches as far as the closest two steps lie apart: where the size rounds the
    // steps' starts unevenly, every linked step is as wide as the others.
    int reach = std::numeric_limits<int>::max();
    // If four steps start at 0, 21, 41 and 62, the gaps are 21, 20 and 21, and the reach is 20.
    for (int i = 0; i + 1 < s; ++i)
        if (SmartComponent* step = Step(i), *next = Step(i + 1); step != nullptr && next != nullptr)
            reach = std::min(reach, next->getX() - step->getX());
    for (int i = 0; i < s; ++i)
    {
        SmartComponent* step = Step(i);
        if (step == nullptr)
            return;
        const std::size_t k = static_cast<std::size_t>(i);
        // The order sets the priority: the play step's colour hides an accent, and an accent hides
        // the plain colour.
        if (i == mPlayStep)
            step->SetForegroundColour(mAttributes.current);
        else if (mAttributes.accents && mAccents[k] > 0.0f)
            step->SetForegroundColour(mAttributes.accent);
        else
            step->SetForegroundColour(mStepColour);
        // The last step has no neighbour to reach, so its width is left alone.
        if (mAttributes.link && i < s - 1)
        {
            if (mLinks[k] > 0.0f)
                step->SetWidth(reach);
            else if (mWidths[k] > 0)
                step->SetWidth(mWidths[k]);
        }
        step->repaint();
    }
}

void StepSequencer::resizedChildren()
{
    SmartComponent::resizedChildren();
    if (mAttributes.link && !GetSmartChildren().empty())
    {
        const auto& children = GetSmartChildren();
        // Records the fresh widths before LayoutSteps widens linked steps; taken afterwards, a
        // widened size would be stored as the normal one and clearing the link would no longer
        // shrink the step.
        for (std::size_t i = 0; i < children.size() && i < mWidths.size(); ++i)
            mWidths[i] = children[i].mChild->getWidth();
        LayoutSteps();
    }
}

// Ignores which parameter changed and reads them all again, since length, play step, links and
// accents share one layout pass.
void StepSequencer::UpdateViewFromModel(std::uint32_t)
{
    UpdateFromParams();
    LayoutSteps();
    repaint();
}

// Compares left edges and not widths, so a widened step does not take over its neighbour's area.
// With steps starting at 0, 20 and 40, x = 25 gives step 1. Positions left of the row give step 0
// and those right of it the last step. The children must lie in ascending x order.
int StepSequencer::StepAtX(int x) const
{
    const int s = mAttributes.steps;
    for (int i = 0; i < s - 1; ++i)
        if (SmartComponent* next = Step(i + 1); next != nullptr && x < next->getX())
            return i;
    return s - 1;
}

// Turns the pointer height into a value, 1 at the top and 0 at the bottom, and applies the active
// tool: 0 writes the step under the pointer, 1 draws a line from the pressed step, 2 resets to
// 0.5. Relies on the mouse handlers having set mCurrentStep, mPressStep and mPressValue.
void StepSequencer::ApplyTool(int x, int y)
{
    if (x < 0)
        return;
    const float h = static_cast<float>(getHeight());
    mCurrentValue = h > 0.0f ? std::clamp((h - static_cast<float>(y)) / h, 0.0f, 1.0f) : 0.0f;
    switch (mTool)
    {
    case 0:
        SetStepValue(mCurrentStep, mCurrentValue);
        break;
    case 1:
    {
        const int a = std::min(mPressStep, mCurrentStep), b = std::max(mPressStep, mCurrentStep);
        // A line within one step has no length, and the interpolation below would divide by zero.
        if (a == b)
        {
            SetStepValue(mCurrentStep, mCurrentValue);
            break;
        }
        // Matches each end to its own value, so drawing to the left works like drawing to the
        // right. From step 2 at 0.2 to step 6 at 0.6, step 4 gets 0.2 + 2 * 0.4 / 4 = 0.4.
        const float va = a == mPressStep ? mPressValue : mCurrentValue;
        const float vb = b == mPressStep ? mPressValue : mCurrentValue;
        for (int i = a; i <= b; ++i)
            SetStepValue(i, va + static_cast<float>(i - a) * (vb - va) / static_cast<float>(b - a));
        break;
    }
    case 2:
        SetStepValue(mCurrentStep, 0.5f);
        break;
    default:
        break;
    }
}

// The event is relative to the pressed slider, so the slider's position is added to reach the
// sequencer's coordinates.
void StepSequencer::onSmartComponentMouseDown(SmartComponent* step, const juce::MouseEvent& event)
{
    const int x = juce::roundToInt(event.mouseDownPosition.x) + step->getX();
    const int y = step->getY() + event.getPosition().y;
    if (x < 0 || y < 0)
        return;
    // The right button borrows the reset tool for this gesture; mSavedTool still holds the draw
    // tool for the release.
    if (event.mods.isRightButtonDown() && mTool == 0)
        mTool = 2;
    // Must come before ApplyTool, as must mPressed: SetStepValue uses both to choose between the
    // gesture's edits and the pressed slider's own.
    mEdits.Start();
    mPressed = step;
    mPressStep = mCurrentStep = StepAtX(x);
    const float h = static_cast<float>(getHeight());
    mPressValue = h > 0.0f ? (h - static_cast<float>(y)) / h : 0.0f;
    ApplyTool(x, y);
    UpdateFromParams();
    LayoutSteps();
    repaint();
}

void StepSequencer::onSmartComponentMouseDrag(SmartComponent* step, const juce::MouseEvent& event)
{
    const int down = juce::roundToInt(event.mouseDownPosition.x);
    // Adds the rounded movement to the rounded press position, so a drag event without movement
    // lands on the same x as the press.
    const int x = juce::roundToInt(event.position.x - event.mouseDownPosition.x) + down + step->getX();
    const int y = step->getY() + event.getPosition().y;
    mCurrentStep = StepAtX(x);
    // JUCE keeps sending the drag to the slider that was pressed, so that slider is told here that
    // the pointer has left it.
    if (mCurrentStep != mPressStep && mPressed != nullptr)
        mPressed->mouseExit(event);
    ApplyTool(x, y);
    UpdateFromParams();
    LayoutSteps();
    repaint();
}

void StepSequencer::onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent& event)
{
    mEdits.End();
    // JUCE still reports the released button in a mouse-up event, which is how a right-button
    // gesture is recognised here.
    if (event.mods.isRightButtonDown())
        mTool = mSavedTool;
    mPressed = nullptr;
}

void StepSequencer::enablementChanged()
{
    SmartComponent::enablementChanged();
    // Disabled steps pass on no release: the drag's edits end here.
    if (!IsEnabledWithAncestors())
        mEdits.End();
}

void StepSequencer::Paint(juce::Graphics& g)
{
    juce::Colour colour = mGroupColour;
    for (int i = 0; i < mAttributes.steps; ++i)
    {
        SmartComponent* step = Step(i);
        if (step == nullptr)
            break;
        if (i % 4 == 0)
        {
            // Alternates the shade every four steps by comparing with the previous group: steps 0
            // to 3 get the full colour, 4 to 7 get 60 percent of its alpha (200 becomes 120), and
            // 8 to 11 the full colour again.
            const bool previousPlain = i > 0 && colour == mGroupColour;
            colour = previousPlain
                         ? mGroupColour.withAlpha(static_cast<juce::uint8>(
                               std::min(255, juce::roundToInt(mGroupColour.getAlpha() * 0.6f))))
                         : mGroupColour;
        }
        g.setColour(colour);
        g.fillRect(step->getBounds());
    }
}

void StepSequencer::PaintOverChildren(juce::Graphics& g)
{
    SmartComponent* first = Step(0);
    SmartComponent* last = Step(mAttributes.steps - 1);
    if (first != nullptr && last != nullptr)
    {
        g.saveState();
        // Limits the axis, gradient and dimming to the span of the steps; restoreState lifts the
        // limit before the base class and the disabled overlay paint.
        g.reduceClipRegion(first->getX(), 0, last->getRight() - first->getX(), getHeight());
        const float axisY = static_cast<float>(getHeight()) * 0.5f;
        juce::Path axis;
        axis.startNewSubPath(0.0f, axisY);
        axis.lineTo(static_cast<float>(getWidth()), axisY);
        if (mAttributes.glowOnAxis)
            StrokeGlow(g, axis, 2.0f, 16.0f, mAttributes.axis);
        else
        {
            g.setColour(mAttributes.axis);
            g.strokePath(axis, juce::PathStrokeType(2.0f));
        }
        if (mAttributes.drawGradient)
            if (SmartComponent* play = Step(mPlayStep))
            {
                const float r = static_cast<float>(play->getRight());
                const float w = static_cast<float>(play->getWidth());
                // Fades from transparent, five step widths back, to the axis colour at the play
                // step's right edge. With steps 20 wide starting at 0, play step 7 ends at 160 and
                // the trail begins at 60.
                g.setGradientFill(juce::ColourGradient(juce::Colour(0x00FFFFFFu), r - 5.0f * w, 0.0f,
                                                       mAttributes.axis.withAlpha(AlphaOf(mAttributes.gradientAlpha)), r,
                                                       0.0f, false));
                // Near the start the trail is cut at 0 but its gradient still begins further left:
                // play step 2 ends at 60, so the fade starts at -40 and is already partly visible
                // at the edge.
                const float x0 = mPlayStep >= 5 ? r - 5.0f * w : 0.0f;
                g.fillRect(juce::Rectangle<float>(x0, 0.0f, r - x0, static_cast<float>(getHeight())));
            }
        if (mLength != mAttributes.steps)
            if (SmartComponent* beyond = Step(mLength))
            {
                g.setColour(mInactiveColour);
                g.fillRect(juce::Rectangle<int>::leftTopRightBottom(beyond->getX(), beyond->getY(), last->getRight(),
                                                                    last->getBottom()));
            }
        g.restoreState();
    }
    SmartComponent::PaintOverChildren(g);
    if (!isEnabled())
    {
        g.setColour(GetDisabledColour());
        g.fillRect(getLocalBounds());
    }
}

} // namespace Velmora::JuceVelmoraLib
