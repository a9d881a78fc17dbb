/*
 * Ties the two local preset combo browsers to the element names that create them. The macro at the
 * end hands the function to the "presets" widget family, and the function enters both Create
 * functions in the registry.
 */
#include "jucevelmoralib/src/widgets/presets/presetsregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/presets/localpresetcomboboxbrowser.h"
#include "jucevelmoralib/src/widgets/presets/localpresetcomboboxbrowsercontrolled.h"

namespace Velmora::JuceVelmoraLib {

void RegisterPresetWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("localpresetcombobrowser", &LocalPresetComboboxBrowser::Create);
    registry.Register("localpresetcombobrowser_controlled", &LocalPresetComboboxBrowserControlled::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("presets", &Velmora::JuceVelmoraLib::RegisterPresetWidgets)
