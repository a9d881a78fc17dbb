/*
 * Ties the XML element names of three display widgets to their Create factories and hands them to
 * the registry as the family "screens".
 */
#include "jucevelmoralib/src/widgets/screens/screensregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/screens/distortionscreen.h"
#include "jucevelmoralib/src/widgets/screens/reverbscreen.h"
#include "jucevelmoralib/src/widgets/screens/vocalfiltercomponentxy.h"

namespace Velmora::JuceVelmoraLib {

void RegisterScreenWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("distortion-screen", &DistortionScreen::Create);
    registry.Register("reverb-screen", &ReverbScreen::Create);
    registry.Register("vocalfilter", &VocalFilterComponentXY::Create);
}

} // namespace Velmora::JuceVelmoraLib

// Stands outside the namespace, so the function needs its full name.
VELMORA_REGISTER_WIDGET_FAMILY("screens", &Velmora::JuceVelmoraLib::RegisterScreenWidgets)
