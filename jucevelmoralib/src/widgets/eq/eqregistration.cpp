#include "jucevelmoralib/src/widgets/eq/eqregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/eq/multibandeq.h"
#include "jucevelmoralib/src/widgets/eq/parameqeditor.h"

namespace Velmora::JuceVelmoraLib {

void RegisterEqWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("param-eq", &ParamEQ::Create);
    registry.Register("multibandeq", &MultiBandEQ::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("eq", &Velmora::JuceVelmoraLib::RegisterEqWidgets)
