/*
 * Maps the XML element names of the pedal widgets to their Create factories; the macro at the end
 * hands RegisterPedalWidgets over as the "pedals" family, so a new pedal widget needs its line
 * here.
 */
#include "jucevelmoralib/src/widgets/pedals/pedalregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/pedals/effectpedals.h"
#include "jucevelmoralib/src/widgets/pedals/stompcable.h"
#include "jucevelmoralib/src/widgets/pedals/stomps.h"

namespace Velmora::JuceVelmoraLib {

void RegisterPedalWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("effect-pedals", &EffectPedals::Create);
    registry.Register("stomps", &Stomps::Create);
    registry.Register("stomp-cable", &StompCable::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("pedals", &Velmora::JuceVelmoraLib::RegisterPedalWidgets)
