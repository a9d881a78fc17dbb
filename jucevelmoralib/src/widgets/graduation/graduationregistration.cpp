/*
 * Ties the element name "graduation" to the creator of the ruler component; the closing macro
 * hands the registering function over under a family of that name.
 */
#include "jucevelmoralib/src/widgets/graduation/graduationregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/graduation/graduationcomponent.h"

namespace Velmora::JuceVelmoraLib {

void RegisterGraduationWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("graduation", &GraduationComponent::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("graduation", &Velmora::JuceVelmoraLib::RegisterGraduationWidgets)
