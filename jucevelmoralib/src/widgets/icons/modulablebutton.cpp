/*
 * Runs a button that edits its on/off parameter normally and its modulation amount in modulation
 * mode. The mouse handlers choose the parameter by mModMode, while UpdateViewFromModel carries
 * changes back by parameter id into the signal, the enabled state and the image. The constructor
 * fixes the order of the parameters, and At fetches their controllers by that position. The
 * feedback state decides whether the button is enabled outside modulation mode and which picture
 * Paint takes.
 */
#include "jucevelmoralib/src/widgets/icons/modulablebutton.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

#include <algorithm>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kSource = "jucevelmoralib/src/widgets/modulablebutton";

} // namespace

// The base class is built before the list can be checked, so an empty list passes kNoParam rather
// than reading a first element that isn't there.
ModulableButton::ModulableButton(const std::string& name, bool toggle, IParameterControllerGenerator* generator,
                                 const std::vector<std::uint32_t>& paramIds)
    : ButtonControlled(name, toggle, generator, paramIds.empty() ? kNoParam : paramIds.front())
    , mIds(paramIds)
{
    RegisterSignalInt("HasModulation", &mHasModulation);
    if (mIds.size() < 2)
        throw CException("ModulableButton need a param for the on/off value and a param for the modulation.", kSource,
                         17);
    // Init has to come before At, which reads the controllers from the entries.
    Init(mIds);
    IParameterController* amount = At(1);
    // ToggleModulation writes just 0 and 1, so a parameter with more values would not fit.
    if (!amount->IsDiscrete() || amount->GetNbDiscreteValues() != 2)
        throw CException("ModulableButton: Mod Amount must be a On/Off parameter.", kSource, 21);
    if (mIds.size() > 2)
    {
        mHasFeedback = true;
        IParameterController* feedback = At(2);
        // The four values match the states 0 to 3 that UpdateViewFromModel computes; 1 and 2 are
        // the assigned ones.
        if (!feedback->IsDiscrete() || feedback->GetNbDiscreteValues() != 4)
            throw CException("ModulableButton: Feedback param must have 4 discrete values: Off, Not Assigned Off, "
                             "Note Assigned On, and On.",
                             kSource, 27);
    }
}

ModulableButton::~ModulableButton()
{
    ReleaseSlotTracking();
}

std::unique_ptr<SmartComponent> ModulableButton::Create(const XmlNode* node, const std::string& name,
                                                        UIBuilderContext& context)
{
    const std::string elementName(node->name(), node->name_size());
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    const ButtonToggleAttributes toggle = GetToggleAttribute(node, elementName, context);
    std::vector<std::uint32_t> ids = parameters.ids;
    // A lone id becomes a list of one, so the constructor rejects it with its message about
    // needing two parameters. A negative id means that there is none.
    if (ids.empty() && parameters.id >= 0)
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
    auto button = std::make_unique<ModulableButton>(name, toggle.toggle, context.mParamControllerGenerator, ids);
    button->SetToggleAttributes(toggle);
    ApplyParametersAttributes(node, name, context, parameters, button.get(), true);
    button->InitMidiAssignables(context.mMidiAssignmentManager, button.get());
    button->SetButtonControlledAttributes(node, context);
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    // Without the attribute the button keeps the default colour of mModColour.
    if (const XmlAttribute* colour = GetNodeAttribute("mod-color", node, style))
        button->mModColour = AColour::GetColourFromAttribute(colour, context);
    for (const char* imageName : {"img-assigned-on", "img-assigned-off"})
    {
        const std::string path = GetAttributeStringOrDefault(imageName, node, style, "", context.mStringConstants);
        // Both pictures are optional, but a path that was given and can't be loaded stops the
        // creation instead of leaving a blank button later.
        if (!path.empty() && !button->LoadNamedImage(imageName, path, true))
            throw CException("Can't find image " + path + " for modbutton " + name,
                             "Velmora::JuceVelmoraLib::ModulableButton::Create", __LINE__);
    }
    if (parameters.paramTooltip && context.mParamTooltipManager != nullptr)
        context.mParamTooltipManager->RecordComponent(button.get(), button.get());
    return button;
}

IParameterController* ModulableButton::At(std::size_t index)
{
    // By position: the default parameter index makes GetParamController answer the first entry.
    std::vector<ParamEntry>& entries = GetEntries();
    // Callers use the result without a null check, so a missing entry or an empty controller has
    // to throw. The pointer stays owned by the entry.
    if (index >= entries.size() || !entries[index].mController)
        throw CException("ModulableButton " + SmartComponent::GetName() + " has no parameter " + std::to_string(index),
                         kSource, __LINE__);
    return entries[index].mController.get();
}

bool ModulableButton::HasModAmount()
{
    return At(1)->GetValue() > 0.0f;
}

void ModulableButton::ToggleModulation()
{
    At(1)->SetValue(HasModAmount() ? 0.0f : 1.0f, true);
}

void ModulableButton::DoMouseDown(const juce::MouseEvent& event)
{
    // Selection comes before the overlay test, so a press selects the parameter even while the
    // learn overlay swallows the rest of the click.
    GetParamController(kNoParam)->Select(event.mods.isRightButtonDown());
    if (IsLearnOverlayShown())
        return;
    // Modulation mode returns before ButtonMouseDown, which keeps the button's own on/off state
    // untouched.
    if (mModMode)
    {
        if (IsClickOnMouseDown())
            ToggleModulation();
        SmartComponent::mouseDown(event);
        return;
    }
    ButtonMouseDown(event);
    if (IsClickOnMouseDown())
        ApplyStateToParameter();
}

void ModulableButton::DoMouseUp(const juce::MouseEvent& event)
{
    if (IsLearnOverlayShown())
        return;
    if (mModMode)
    {
        // This is the opposite of the condition in DoMouseDown, so one press and release toggles
        // the amount once, not twice.
        if (!IsClickOnMouseDown())
            ToggleModulation();
        SmartComponent::mouseUp(event);
        return;
    }
    ButtonControlled::DoMouseUp(event);
}

void ModulableButton::UpdateViewFromModel(std::uint32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        if (mIds.size() >= 2 && paramId == mIds[1])
        {
            // Outside modulation mode a changed amount is ignored here; SetModulationMode calls
            // this method again when the mode is switched on.
            if (mModMode)
            {
                mHasModulation(HasModAmount() ? 1 : 0);
                repaint();
            }
            return;
        }
        if (mHasFeedback && paramId == mIds[2])
        {
            IParameterController* feedback = At(2);
            const int count = feedback->GetNbDiscreteValues();
            const float value = feedback->GetValue();
            // The value is scaled to a state: with 4 values, 0.5 gives 2, and 1.0 gives 4, which
            // is cut back to 3. Writing the test as !(value > 0) also sends a value that is not a
            // number to state 0.
            const int state = count < 1 || !(value > 0.0f) ? 0 : std::min(static_cast<int>(count * value), count - 1);
            if (state != mFeedbackState)
            {
                mFeedbackState = state;
                // While an assign source drives the button (states 1 and 2) it takes no clicks,
                // except in modulation mode, where a click edits the amount instead.
                setEnabled(mModMode || mFeedbackState == 0 || mFeedbackState == 3);
                repaint();
            }
            return;
        }
        ButtonControlled::UpdateViewFromModel(paramId);
    });
}

void ModulableButton::SetModulationMode(bool on)
{
    if (on == mModMode)
        return;
    // The flag must be set before the update, because the amount branch reports its value only
    // when the mode is on. On switching off that branch does nothing, so the signal is cleared
    // explicitly at the end.
    mModMode = on;
    UpdateViewFromModel(mIds[1]);
    setEnabled(on || mFeedbackState == 0 || mFeedbackState == 3);
    repaint();
    if (!on)
        mHasModulation(0);
}

std::string ModulableButton::GetTooltip()
{
    std::string text;
    // An assigned button shows the source's state, not the parameter's own value. In modulation
    // mode the note about the source gives way to the amount, as in "Name: On, Amount: Off".
    if (AssignedState())
    {
        text = GetParamName(kNoParam) + ": " + (mFeedbackState == 2 ? "On" : "Off");
        if (!mModMode)
            text += " (Controlled by an ASSIGN source)";
    }
    else
        text = IViewControlled::GetTooltip();
    if (mModMode)
        text += ", " + At(1)->GetName() + ": " + (HasModAmount() ? "On" : "Off");
    return text;
}

void ModulableButton::Paint(juce::Graphics& graphics)
{
    juce::Image image;
    if (mFeedbackState == 2)
        image = GetNamedImage("img-assigned-on");
    else if (mFeedbackState == 1)
        image = GetNamedImage("img-assigned-off");
    else
        image = GetStateImage(mState);
    DrawStateImage(graphics, image);
    // The tint goes over the button's picture to mark an active modulation, and the learn overlay
    // is painted last so that it stays on top.
    if (mModMode && HasModAmount())
    {
        PaintBackground(graphics, isMouseButtonDown(), IsMouseOverOrForced(), mModColour, false);
        PaintOwnBorder(graphics);
    }
    PaintLearnOverlay(graphics, *this, *this, image);
}

} // namespace Velmora::JuceVelmoraLib
