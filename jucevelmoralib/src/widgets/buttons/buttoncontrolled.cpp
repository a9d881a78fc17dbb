/*
 * Binds a button to a parameter in both directions. A press changes the button's state, and
 * ApplyStateToParameter writes the matching value; a parameter change arrives in
 * UpdateViewFromModel, and ShowParameter sets the state through the base class, so the change is
 * not written back. When the parameter goes off and a reset time is set, the timer lowers the
 * owner's opacity tick by tick before the off state appears. Create reads the XML attributes
 * first, and UpdateAfterChildrenLoading then refreshes the view with all of them in place.
 */
#include "jucevelmoralib/src/widgets/buttons/buttoncontrolled.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/expr/arithmeticexpression.h"
#include "basictools/math/clamp01.h"
#include "jucevelmoralib/src/alookandfeel.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// Passed with the exceptions thrown while the attributes are read; the number given beside it
// tells the failed checks apart.
constexpr const char* kAttributesLocation = "Velmora::JuceVelmoraLib::ButtonControlled::SetButtonControlledAttributes";
// Values closer than this count as equal.
constexpr float kValueTolerance = 1.0e-6f;

// Copies by explicit length, so the attribute's characters need no terminating zero; a missing
// attribute gives an empty string.
std::string Text(const XmlAttribute* attribute)
{
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

} // namespace

// ---- the fade -----------------------------------------------------------------------------

void ButtonTimerReset::Prepare(bool buttonOn)
{
    // One step per started 10 ms: 95 ms gives ceil(9.5) = 10 steps.
    mSteps = static_cast<int>(std::ceil(static_cast<double>(mResetMs) * 0.1));
    mStartLevel = buttonOn ? 1.0f : 0.0f;
}

// Runs one tick of the fade: shows the next level, rearms the timer while steps remain and
// switches the owner off once the level is below half. With 100 ms there are 10 steps, so the
// ticks give 0.9, 0.8 and so on; 0.4 is the first level below 0.5 and triggers the switch.
void ButtonTimerReset::timerCallback()
{
    // A timer callback: nothing thrown may reach JUCE.
    try
    {
        // Makes each tick a one-shot: the timer goes on only if it is started again below, so the
        // tick that finds mSteps at 1 is the last.
        stopTimer();
        const double total = std::ceil(static_cast<double>(mResetMs) * 0.1);
        // A reset time of 0 makes total 0; level 0 then avoids the division and leads straight to
        // the off state.
        const float level = total > 0.0 ? static_cast<float>((mSteps - 1) * mStartLevel / total) : 0.0f;
        mOwner->ApplyLevel(level);
        if (mSteps > 1)
        {
            // The difference can be 0 or negative on the first tick (95 - 10 * 10 = -5), so the
            // interval is held between 1 and 10 ms.
            startTimer(std::max(1, std::min(mResetMs - 10 * mSteps, 10)));
            --mSteps;
        }
        if (level < 0.5f)
        {
            // The off look comes back at full opacity. Ticks still left after this end in the same
            // branch, so the dimmed level they set is undone at once.
            mOwner->ShowState(false);
            mOwner->ApplyLevel(1.0f);
        }
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "Exception in the reset timer of ", mOwner->SmartComponent::GetName(), ": ", error.what());
    }
    catch (...)
    {
        VLOG("gui", kLogError, "Exception in the reset timer of ", mOwner->SmartComponent::GetName());
    }
}

// ---- construction -------------------------------------------------------------------------

ButtonControlled::ButtonControlled(const std::string& name, bool toggle, IParameterControllerGenerator* generator,
                                   std::uint32_t paramId)
    : Button(name, toggle)
    , IViewControlled(generator, paramId, this)
{
}

ButtonControlled::~ButtonControlled()
{
    // The timer reaches this button through a raw pointer, so no tick may come once destruction
    // has begun.
    mReset.stopTimer();
}

// Builds the button in dependent steps: the constructor gets the generator and parameter id first,
// because reading the discrete state values below already asks the parameter controller for its
// number of values.
std::unique_ptr<SmartComponent> ButtonControlled::Create(const XmlNode* node, const std::string& name,
                                                         UIBuilderContext& context)
{
    const std::string elementName(node->name(), node->name_size());
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    const ButtonToggleAttributes toggle = GetToggleAttribute(node, elementName, context);
    auto button = std::make_unique<ButtonControlled>(name, toggle.toggle, context.mParamControllerGenerator,
                                                     static_cast<std::uint32_t>(parameters.id));
    button->SetToggleAttributes(toggle);
    if (elementName == "icon-buttoncontrolled")
        button->SetIconAttributes(GetIconAttribute(node, elementName, context));
    button->SetButtonControlledAttributes(node, context);
    ApplyParametersAttributes(node, name, context, parameters, button.get(), true);
    button->InitMidiAssignables(context.mMidiAssignmentManager, button.get());
    if (parameters.paramTooltip && context.mParamTooltipManager != nullptr)
        context.mParamTooltipManager->RecordComponent(button.get(), button.get());
    return button;
}

// Reads the attributes that tie the button's states to parameter values, taking the predefined
// style into account. Contradictory or out-of-range discrete settings throw a CException that
// names the button.
void ButtonControlled::SetButtonControlledAttributes(const XmlNode* node, UIBuilderContext& context)
{
    const std::string elementName(node->name(), node->name_size());
    const std::string prefix = "buttoncontrolled " + SmartComponent::GetName() + ": ";
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    auto attr = [&](const char* name) { return GetNodeAttribute(name, node, style); };
    auto number = [&](const XmlAttribute* a) {
        return ArithmeticExpression::evaluate(Text(a), context.mNumberConstants);
    };

    if (const XmlAttribute* a = attr("invert"))
    {
        mInvert = XmlTools::ReadBoolAttribute(a, elementName);
        UpdateViewFromModel(kNoParam);
    }
    // While names are being recorded, the entry is noted whether or not the attribute is present,
    // for example "buttoncontrolled_automatic-reset-ms".
    if (context.mRecordElementNames)
        context.mUsedElementNames.insert(elementName + "_automatic-reset-ms");
    if (const XmlAttribute* a = attr("automatic-reset-ms"))
        mReset.mResetMs = std::stoi(Text(a));

    auto discrete = [&](const char* valueName, const char* discreteName, float& target, int exclusiveLine,
                        int kindLine, const char* kindText, int rangeLine) {
        // Each state value can be given directly or as the index of a discrete value, but not
        // both. If neither is present, target keeps its default.
        const XmlAttribute* value = attr(valueName);
        const XmlAttribute* index = attr(discreteName);
        if (value != nullptr && index != nullptr)
            throw CException(prefix + valueName + " and " + discreteName + " are exclusive.", kAttributesLocation,
                             exclusiveLine);
        if (value != nullptr)
            target = static_cast<float>(number(value));
        if (index == nullptr)
            return;
        IParameterController* controller = GetParamController(kNoParam);
        if (!controller->IsDiscrete())
            throw CException(prefix + "can't use " + discreteName + kindText + controller->GetName(),
                             kAttributesLocation, kindLine);
        const int n = controller->GetNbDiscreteValues();
        const int i = static_cast<int>(number(index));
        // Indices count from 0, so a parameter with 4 values accepts 3 as its highest index and
        // rejects 4.
        if (i >= n)
            throw CException(prefix + "using " + discreteName + "=\"" + std::to_string(i) + "\" but param has " +
                                 std::to_string(n) + " discrete values.",
                             kAttributesLocation, rangeLine);
        // Spreads the indices evenly over 0 to 1: index 2 of 5 values becomes 2 / 4 = 0.5, which
        // ShowParameter turns back into int(5 * 0.5) = 2. A single value would divide by zero,
        // hence the special case.
        target = n == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(n - 1);
    };
    discrete("state-on-value", "state-on-discrete-value", mStateOnValue, 254, 261, " with non-discrete parameter.",
             267);
    discrete("state-off-value", "state-off-discrete-value", mStateOffValue, 278, 285, " with non-discrete parameter ",
             291);
    if (const XmlAttribute* a = attr("midi-only"))
        mMidiOnly = XmlTools::ReadBoolAttribute(a, elementName);
}

// ---- view and parameter -------------------------------------------------------------------

float ButtonControlled::ClampedValue()
{
    return Clamp01(GetParamController(kNoParam)->GetValue());
}

// Carries the button's current state to the parameter and reports it to listeners. It returns
// early when the parameter already holds the target, so repeating a state creates no empty edit
// gesture.
void ButtonControlled::ApplyStateToParameter()
{
    // Inversion swaps the two values. With the defaults 1 and 0, an inverted button that is on
    // writes 0, and ShowParameter negates its result in turn, so 0 is shown as on again.
    float target = mState ? mStateOnValue : mStateOffValue;
    if (mInvert)
        target = mState ? mStateOffValue : mStateOnValue;
    IParameterController* controller = GetParamController(kNoParam);
    if (mMidiOnly)
    {
        // Nothing is written, so the parameter never follows: each state change is reported
        // once, compared with the last state reported rather than with the parameter.
        if (mMidiReportedState == mState)
            return;
        mMidiReportedState = mState;
    }
    else if (target == ClampedValue())
        return;
    if (!mMidiOnly)
    {
        // The begin and end calls must enclose the write, so that it counts as one complete
        // gesture.
        controller->BeginEdit();
        SetValueOnActiveParams(target, true);
        controller->EndEdit();
    }
    // Midi-only buttons get here too; this report is all that their state change produces.
    EmitValueChangedWithParamId(static_cast<int>(GetParamIdFromIdx(0)), mState ? mStateOnValue : mStateOffValue);
}

// Unlike ShowState, this also writes the parameter. Code that follows the parameter must use the
// base version, or the view would write back what it has just read.
void ButtonControlled::SetState(bool on)
{
    Button::SetState(on);
    ApplyStateToParameter();
}

void ButtonControlled::ApplyLevel(float level)
{
    setAlpha(Clamp01(level));
}

void ButtonControlled::UpdateViewFromModel(std::uint32_t /*paramId*/)
{
    // Parameter notifications come from the host, timers and posted messages.
    Guarded("UpdateViewFromModel", [&] { ShowParameter(); });
}

// Works out from the parameter whether the button is on, then shows it at once or starts the fade
// towards off. During a fade the state stays on until the timer changes it, and a new notification
// stops the running fade before deciding again.
void ButtonControlled::ShowParameter()
{
    IParameterController* controller = GetParamController(kNoParam);
    const float v = ClampedValue();
    bool isOn = false;
    if (controller->IsDiscrete())
    {
        const int n = controller->GetNbDiscreteValues();
        // Value 1.0 would give index n, so the result is limited to n - 1. With 4 values, 0.3333
        // gives int(1.33) = 1 and 1.0 gives 4, cut to 3. Comparing indices instead of floats lets
        // slightly rounded values still match.
        const int onIndex = n <= 0 ? 0 : std::max(0, std::min(static_cast<int>(static_cast<float>(n) * mStateOnValue), n - 1));
        const int valueIndex = std::max(0, std::min(static_cast<int>(static_cast<float>(n) * v), n - 1));
        isOn = onIndex == valueIndex;
    }
    else
    {
        // On unless the value is the "off" value, so an "off" value above 0 reads as off.
        isOn = std::fabs(v - Clamp01(mStateOffValue)) > kValueTolerance;
    }
    if (isOn != mState)
        EmitValueChanged(v);
    const bool shown = mInvert ? !isOn : isOn;
    if (shown)
    {
        // An "on" that arrives during a fade has to cancel it and restore the opacity; otherwise
        // the next tick would go on dimming the button.
        Button::SetState(true);
        mReset.stopTimer();
        ApplyLevel(1.0f);
        return;
    }
    if (mReset.isTimerRunning())
        mReset.stopTimer();
    // Must run before the state is changed: the start level comes from the state still shown. A
    // button that is already off starts at level 0, and its first tick ends on the off look.
    mReset.Prepare(mState);
    if (mReset.mResetMs < 1)
    {
        Button::SetState(false);
        return;
    }
    ApplyLevel(1.0f);
    mReset.startTimer(std::min(mReset.mResetMs, 10));
}

void ButtonControlled::UpdateAfterChildrenLoading()
{
    Button::UpdateAfterChildrenLoading();
    // By now the state values have been read, so the first visible state rests on the final
    // settings and the current parameter value.
    UpdateViewFromModel(kNoParam);
}

// ---- mouse --------------------------------------------------------------------------------

bool ButtonControlled::IsLearnOverlayShown()
{
    if (mEntries.empty())
        return false;
    const MidiAssignable& learn = mEntries.front().mMidiAssignable;
    return (learn.mMidiAssignable && learn.mMidiLearnOn) ||
           (learn.mMappable && (learn.mMapAssignOn || learn.mMacroAssignOn));
}

void ButtonControlled::DoMouseDown(const juce::MouseEvent& event)
{
    // Selection comes before the overlay check, because in learn mode a click should still pick
    // the parameter while its value stays untouched.
    GetParamController(kNoParam)->Select(event.mods.isRightButtonDown());
    if (IsLearnOverlayShown())
        return;
    ButtonMouseDown(event);
    if (IsClickOnMouseDown())
        ApplyStateToParameter();
}

void ButtonControlled::DoMouseUp(const juce::MouseEvent& event)
{
    if (IsLearnOverlayShown())
        return;
    ButtonMouseUp(event);
    // A toggle that acts on the press has already written its value, so its release writes
    // nothing. Buttons acting on release write here, and a non-toggle writes here as well so that
    // the parameter follows its state after the release.
    if (!IsClickOnMouseDown() || !mToggle)
        ApplyStateToParameter();
}

// ---- painting -----------------------------------------------------------------------------

void ButtonControlled::PaintLearnOverlay(juce::Graphics& graphics, Button& button, IViewControlled& binding,
                                         const juce::Image& stateImage)
{
    if (binding.GetEntries().empty())
        return;
    // The record leaves its colour in the context.
    if (!binding.GetEntries().front().mMidiAssignable.PaintOverlay(graphics))
        return;
    // An image with no visible pixel could not carry the overlay colour, so the whole button area
    // is filled in that case. The scan stops at the first pixel that is not fully transparent; an
    // invalid image counts as transparent.
    bool transparent = true;
    if (stateImage.isValid())
    {
        const juce::Image::BitmapData data(stateImage, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < stateImage.getHeight() && transparent; ++y)
            for (int x = 0; x < stateImage.getWidth() && transparent; ++x)
                transparent = data.getPixelColour(x, y).getAlpha() == 0;
    }
    // In the other branch the final true makes JUCE use the image's alpha as a mask for the
    // current colour, so the overlay takes the shape of the button.
    if (transparent)
        graphics.fillRect(button.getLocalBounds());
    else
        graphics.drawImage(stateImage, 0, 0, button.getWidth(), button.getHeight(), 0, 0, stateImage.getWidth(),
                           stateImage.getHeight(), true);
}

void ButtonControlled::Paint(juce::Graphics& graphics)
{
    // The same image is drawn and later used as the overlay's mask, so both have the same outline.
    // The overlay comes last to lie above the icon.
    const juce::Image image = GetStateImage(mState);
    DrawStateImage(graphics, image);
    DrawIcon(graphics);
    PaintLearnOverlay(graphics, *this, *this, image);
}

} // namespace Velmora::JuceVelmoraLib
