/*
 * Maps the element names timeruler and syncedtimeruler to the Create functions of the two ruler
 * classes, and passes that mapping to the registration macro under the family name rulers.
 */
#include "jucevelmoralib/src/widgets/rulers/rulersregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/rulers/syncedtimeruler.h"
#include "jucevelmoralib/src/widgets/rulers/timeruler.h"

namespace Velmora::JuceVelmoraLib {

void RegisterRulerWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("timeruler", &TimeRuler::Create);
    registry.Register("syncedtimeruler", &SyncedTimeRuler::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("rulers", &Velmora::JuceVelmoraLib::RegisterRulerWidgets)
