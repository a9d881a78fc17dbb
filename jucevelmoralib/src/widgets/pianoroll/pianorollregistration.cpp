/*
 * Binds the element name "pianoroll" to PianoRoll::Create in a component registry and passes the
 * binding function to the widget family macro under that name.
 */
#include "jucevelmoralib/src/widgets/pianoroll/pianorollregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/pianoroll/pianoroll.h"

namespace Velmora::JuceVelmoraLib {

void RegisterPianoRollWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("pianoroll", &PianoRoll::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("pianoroll", &Velmora::JuceVelmoraLib::RegisterPianoRollWidgets)
