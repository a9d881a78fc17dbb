#include "jucevelmoralib/src/widgets/selectors/selectorsregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/selectors/keyboardselector.h"
#include "jucevelmoralib/src/widgets/selectors/rangeselector.h"

namespace Velmora::JuceVelmoraLib {

void RegisterSelectorWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("keyboardselector", &KeyboardSelector::Create);
    registry.Register("rangeselector", &RangeSelector::Create);
}

} // namespace Velmora::JuceVelmoraLib
