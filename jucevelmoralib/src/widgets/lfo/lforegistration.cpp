/*
 * Maps the element name "lfoscreen" to LfoShapeScreen::Create and hands that registration function
 * to the widget family macro under the name "lfo".
 */
#include "jucevelmoralib/src/widgets/lfo/lforegistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/lfo/lfoshapescreen.h"

namespace Velmora::JuceVelmoraLib {

void RegisterLfoWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("lfoscreen", &LfoShapeScreen::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("lfo", &Velmora::JuceVelmoraLib::RegisterLfoWidgets)
