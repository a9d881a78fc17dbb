#include "jucevelmoralib/src/widgets/selectors/selectorsregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/selectors/combobox.h"
#include "jucevelmoralib/src/widgets/selectors/comboboxcustom.h"
#include "jucevelmoralib/src/widgets/selectors/keyboardselector.h"
#include "jucevelmoralib/src/widgets/selectors/rangeselector.h"

namespace Velmora::JuceVelmoraLib {

void RegisterSelectorWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("keyboardselector", &KeyboardSelector::Create);
    registry.Register("rangeselector", &RangeSelector::Create);
    registry.Register("combobox", &Combobox::Create);
    registry.Register("combobox-custom", &ComboboxCustom::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("selectors", &Velmora::JuceVelmoraLib::RegisterSelectorWidgets)
