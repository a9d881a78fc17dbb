/*
 * Makes the file drop target known to the component registry: the macro names the "filedrop"
 * family and takes the function that registers the target's factory.
 */
#include "jucevelmoralib/src/widgets/filedrop/filedropregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/filedrop/filedroptarget.h"

namespace Velmora::JuceVelmoraLib {

void RegisterFileDropWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("filedroptarget", &FileDropTarget::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("filedrop", &Velmora::JuceVelmoraLib::RegisterFileDropWidgets)
