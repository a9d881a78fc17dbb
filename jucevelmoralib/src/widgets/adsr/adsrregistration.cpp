/*
 * Makes the envelope editor available to the XML builder by registering its factory under the
 * element name "adsrenvelope", as part of the "adsr" widget family.
 */
#include "jucevelmoralib/src/widgets/adsr/adsrregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/adsr/adsrenvelope.h"

namespace Velmora::JuceVelmoraLib {

void RegisterAdsrWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("adsrenvelope", &ADSREnvelope::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("adsr", &Velmora::JuceVelmoraLib::RegisterAdsrWidgets)
