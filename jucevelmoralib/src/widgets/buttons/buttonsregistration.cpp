#include "jucevelmoralib/src/widgets/buttons/buttonsregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/buttons/confirmationbutton.h"

namespace Velmora::JuceVelmoraLib {

void RegisterButtonWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("confirmationbutton", &ConfirmationButton::Create);
}

} // namespace Velmora::JuceVelmoraLib
