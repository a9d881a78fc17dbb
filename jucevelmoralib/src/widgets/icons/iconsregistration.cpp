/*
 * Supplies the creators for the "copyicon" and "modbutton" elements. The registry receives them in
 * one function, which the closing macro hands over as the "icons" family.
 */
#include "jucevelmoralib/src/widgets/icons/iconsregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/icons/copyicon.h"
#include "jucevelmoralib/src/widgets/icons/modulablebutton.h"

namespace Velmora::JuceVelmoraLib {

void RegisterIconWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("copyicon", &CopyIcon::Create);
    registry.Register("modbutton", &ModulableButton::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("icons", &Velmora::JuceVelmoraLib::RegisterIconWidgets)
