#include "jucevelmoralib/src/widgets/labels/labelsregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/dirovirarizov/tooltipmanagers.h"
#include "jucevelmoralib/src/widgets/labels/hoverableslider.h"
#include "jucevelmoralib/src/widgets/labels/messagemanager.h"
#include "jucevelmoralib/src/widgets/labels/paramlabel.h"
#include "jucevelmoralib/src/widgets/labels/paramnamedisplay.h"
#include "jucevelmoralib/src/widgets/labels/spinner.h"
#include "jucevelmoralib/src/widgets/labels/textbox.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

namespace Velmora::JuceVelmoraLib {

namespace {

// The builder's tooltip managers: a "text_tooltip" component shows in its bubble, a registered
// display of another kind is handed over as it is.
DirovirarizOV::TooltipManagerHooks TooltipManagers()
{
    DirovirarizOV::TooltipManagerHooks hooks;
    hooks.makeText = [](SmartComponent* display, bool inBubble) {
        juce::Component* shownIn = display;
        if (auto* bubbleDisplay = inBubble ? dynamic_cast<TooltipDisplay*>(display) : nullptr)
            shownIn = &bubbleDisplay->GetBubble();
        return new TextTooltipManager(shownIn);
    };
    hooks.makeParam = [](SmartComponent* messageManager) { return new ParamTooltipManager(messageManager); };
    hooks.deleteText = [](TextTooltipManager* manager) { delete manager; };
    hooks.deleteParam = [](ParamTooltipManager* manager) { delete manager; };
    hooks.recordText = [](TextTooltipManager& manager, SmartComponent* component) {
        manager.RecordComponent(component, component);
    };
    hooks.isParamRecorded = [](const ParamTooltipManager& manager, SmartComponent* component) {
        return manager.IsRecorded(component);
    };
    hooks.recordParam = [](ParamTooltipManager& manager, SmartComponent* component, IViewControlled* binding) {
        manager.RecordComponent(component, binding);
    };
    return hooks;
}

[[maybe_unused]] const bool velmoraTooltipManagersAdded = DirovirarizOV::SetTooltipManagerHooks(TooltipManagers());

} // namespace

void RegisterLabelWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("param-label", &ParamLabel::Create, DirovirarizOV::kBuildParamTooltip);
    registry.Register(ParamNameDisplay::kElementName, &ParamNameDisplay::Create);
    registry.Register("hoverable_knob", &HoverableSlider::Create, DirovirarizOV::kBuildNoChildren);
    registry.Register("spinner", &Spinner::Create);
    registry.Register(DirovirarizOV::ComponentRegistry::kMessageManager, &MessageManager::Create);
    registry.Register(DirovirarizOV::ComponentRegistry::kTooltipBubble, &TooltipDisplay::Create);
    registry.Register("textbox", &TextBox::Create);
    registry.Register("data_message_textbox", &TextBox::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("labels", &Velmora::JuceVelmoraLib::RegisterLabelWidgets)
