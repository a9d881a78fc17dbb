/*
 * Connects the XML element names of the button widgets to the factories that build them, and hands
 * that function to the widget family registration under the name "buttons".
 */
#include "jucevelmoralib/src/widgets/buttons/buttonsregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/buttons/buttoncontrolled.h"
#include "jucevelmoralib/src/widgets/buttons/circularbutton.h"
#include "jucevelmoralib/src/widgets/buttons/confirmationbutton.h"

namespace Velmora::JuceVelmoraLib {

void RegisterButtonWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("confirmationbutton", &ConfirmationButton::Create);
    registry.Register("button", &Button::Create);
    registry.Register("icon-button", &Button::Create);
    // Both names share one factory, which compares the element's own name and reads the icon
    // attributes only for the "icon-" form.
    registry.Register("buttoncontrolled", &ButtonControlled::Create);
    registry.Register("icon-buttoncontrolled", &ButtonControlled::Create);
    registry.Register("circularbutton", &CircularButton::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("buttons", &Velmora::JuceVelmoraLib::RegisterButtonWidgets)
