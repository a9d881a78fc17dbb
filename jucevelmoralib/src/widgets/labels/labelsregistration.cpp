#include "jucevelmoralib/src/widgets/labels/labelsregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/labels/hoverableslider.h"
#include "jucevelmoralib/src/widgets/labels/messagemanager.h"
#include "jucevelmoralib/src/widgets/labels/paramlabel.h"
#include "jucevelmoralib/src/widgets/labels/paramnamedisplay.h"
#include "jucevelmoralib/src/widgets/labels/spinner.h"
#include "jucevelmoralib/src/widgets/labels/textbox.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

namespace Velmora::JuceVelmoraLib {

void RegisterLabelWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("param-label", &ParamLabel::Create);
    registry.Register(ParamNameDisplay::kElementName, &ParamNameDisplay::Create);
    registry.Register("hoverable_knob", &HoverableSlider::Create);
    registry.Register("spinner", &Spinner::Create);
    registry.Register(DirovirarizOV::ComponentRegistry::kMessageManager, &MessageManager::Create);
    registry.Register(DirovirarizOV::ComponentRegistry::kTooltipBubble, &TooltipDisplay::Create);
    registry.Register("textbox", &TextBox::Create);
    registry.Register("data_message_textbox", &TextBox::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("labels", &Velmora::JuceVelmoraLib::RegisterLabelWidgets)
