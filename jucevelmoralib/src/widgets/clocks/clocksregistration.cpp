/*
 * Makes the element name liveclock create a LiveClock, through a function that the macro at the
 * end ties to the family name clocks.
 */
#include "jucevelmoralib/src/widgets/clocks/clocksregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/clocks/liveclock.h"

namespace Velmora::JuceVelmoraLib {

void RegisterClockWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("liveclock", &LiveClock::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("clocks", &Velmora::JuceVelmoraLib::RegisterClockWidgets)
