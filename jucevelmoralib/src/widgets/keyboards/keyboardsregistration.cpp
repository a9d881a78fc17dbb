/*
 * Ties the element name "eight-positions-keyboard" to its class's Create function in a component
 * registry and hands the registering function to the widget family macro as "keyboards".
 */
#include "jucevelmoralib/src/widgets/keyboards/keyboardsregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/keyboards/eightpositionskeyboard.h"

namespace Velmora::JuceVelmoraLib {

void RegisterKeyboardWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("eight-positions-keyboard", &EightPositionsKeyboard::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("keyboards", &Velmora::JuceVelmoraLib::RegisterKeyboardWidgets)
