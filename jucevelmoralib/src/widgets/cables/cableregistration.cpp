/*
 * Connects widget names to the factories of the cable board and its jacks, and hands that list to
 * the widget family macro under the name "cables".
 */
#include "jucevelmoralib/src/widgets/cables/cableregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/cables/cableinput.h"
#include "jucevelmoralib/src/widgets/cables/cablemanager.h"
#include "jucevelmoralib/src/widgets/cables/cableoutput.h"
#include "jucevelmoralib/src/widgets/cables/stackablecableinput.h"
#include "jucevelmoralib/src/widgets/cables/stackablecableoutput.h"

namespace Velmora::JuceVelmoraLib {

// The names are plain strings that the compiler cannot check against layouts, so renaming one
// breaks the layouts that use it.
void RegisterCableWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("cablemanager", &CableManager::Create);
    registry.Register("cableinput", &CableInput::Create);
    registry.Register("cableoutput", &CableOutput::Create);
    registry.Register("stackable_cableinput", &StackableCableInput::Create);
    registry.Register("stackable_cableoutput", &StackableCableOutput::Create);
}

} // namespace Velmora::JuceVelmoraLib

// Stands outside the namespace, hence the fully qualified function name.
VELMORA_REGISTER_WIDGET_FAMILY("cables", &Velmora::JuceVelmoraLib::RegisterCableWidgets)
