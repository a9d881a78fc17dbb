/*
 * Puts a question between a click and its effect. Create builds the button like its base class but
 * forces it to act on the press, and InitAfterAllGUILoaded looks up the popup once the whole GUI
 * exists. DoMouseDown then only fills and opens that popup; its "Ok" callback replays the stored
 * click through the base class, which changes the state and writes the parameter.
 */
#include "jucevelmoralib/src/widgets/buttons/confirmationbutton.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/widgets/dialogs/messagepopup.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {
// Used both to search for the component and in the messages about its absence.
constexpr const char* kPopupName = "MessagePopup";
}

ConfirmationButton::ConfirmationButton(const std::string& name, bool toggle, IParameterControllerGenerator* generator,
                                       std::uint32_t paramId)
    : ButtonControlled(name, toggle, generator, paramId)
{
}

std::unique_ptr<SmartComponent> ConfirmationButton::Create(const XmlNode* node, const std::string& name,
                                                           UIBuilderContext& context)
{
    const std::string elementName(node->name(), node->name_size());
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    const ButtonToggleAttributes toggle = GetToggleAttribute(node, elementName, context);
    auto button = std::make_unique<ConfirmationButton>(name, toggle.toggle, context.mParamControllerGenerator,
                                                       static_cast<std::uint32_t>(parameters.id));
    button->SetToggleAttributes(toggle);
    button->SetButtonControlledAttributes(node, context);
    ApplyParametersAttributes(node, name, context, parameters, button.get(), true);
    button->InitMidiAssignables(context.mMidiAssignmentManager, button.get());
    if (parameters.paramTooltip && context.mParamTooltipManager != nullptr)
        context.mParamTooltipManager->RecordComponent(button.get(), button.get());
    // Has to follow SetToggleAttributes to override what the element asked for. With this set, the
    // release of a toggle writes nothing by itself, so the click that opens the question leaves
    // the parameter alone.
    button->SetClickOnMouseDown(true);
    if (const XmlAttribute* info = GetNodeAttribute("info-text", node, style))
        button->mMessage.assign(info->value(), info->value_size());
    return button;
}

void ConfirmationButton::InitAfterAllGUILoaded(SmartComponent* root)
{
    ButtonControlled::InitAfterAllGUILoaded(root);
    SmartComponent* found = root != nullptr ? root->FindSmartChild(kPopupName, true) : nullptr;
    // A component of that name but of another type gives null as well, and is treated like a
    // missing popup.
    mPopup = dynamic_cast<MessagePopup*>(found);
    if (mPopup == nullptr)
        throw std::runtime_error(std::string("Mandatory component ") + kPopupName + " not found");
}

void ConfirmationButton::DoMouseDown(const juce::MouseEvent& event)
{
    if (mPopup == nullptr)
    {
        // A button built apart from the GUI that holds the popup cannot ask, so it does nothing.
        VLOG("gui", kLogWarning, "ConfirmationButton ", SmartComponent::GetName(), ": no ", kPopupName,
             " known, click ignored");
        return;
    }
    // The popup is shared, so what an earlier user set is cleared before this button fills it.
    mPopup->Reset();
    mPopup->SetTitle("Warning");
    mPopup->SetMessage(mMessage);
    // The callback runs after this method has returned, so it keeps its own copy of the event
    // instead of the reference.
    const juce::MouseEvent click = event;
    // Becomes null if the button is deleted while the question is open; the callback tests it
    // before using this.
    juce::Component::SafePointer<juce::Component> self(this);
    mPopup->SetButton(
        0, "Ok",
        [this, self, click] {
            if (self == nullptr)
                return;
            // The base versions are named explicitly: a virtual call would land in this class
            // again and reopen the popup. Press and release are both replayed to make a complete
            // click.
            ButtonControlled::DoMouseDown(click);
            ButtonControlled::DoMouseUp(click);
        },
        true);
    mPopup->SetButton(1, "Cancel", [] {}, true);
    mPopup->OpenComponent("");
}

} // namespace Velmora::JuceVelmoraLib
