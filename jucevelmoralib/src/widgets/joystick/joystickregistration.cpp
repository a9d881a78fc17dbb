/*
 * Ties the element name "joystick" to Joystick::Create, with flags for a parameter tooltip and
 * MIDI learn, in a function handed by address to the family macro.
 */
#include "jucevelmoralib/src/widgets/joystick/joystickregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/joystick/joystick.h"

namespace Velmora::JuceVelmoraLib {

void RegisterJoystickWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("joystick", &Joystick::Create, DirovirarizOV::kBuildParamTooltip | DirovirarizOV::kBuildMidiLearn);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("joystick", &Velmora::JuceVelmoraLib::RegisterJoystickWidgets)
