/*
 * Binds the element names "param-eq" and "multibandeq" to their factory functions and build flags,
 * and hands that function to the widget family registration under "eq".
 */
#include "jucevelmoralib/src/widgets/eq/eqregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/eq/multibandeq.h"
#include "jucevelmoralib/src/widgets/eq/parameqeditor.h"

namespace Velmora::JuceVelmoraLib {

void RegisterEqWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    // Only the legacy variant of the equaliser registers with the parameter tooltips.
    registry.Register("param-eq", &ParamEQ::Create,
                      DirovirarizOV::kBuildLegacyVariant | DirovirarizOV::kBuildLegacyParamTooltip);
    // MultiBandEQ::Create walks the element's "band" children itself.
    registry.Register("multibandeq", &MultiBandEQ::Create, DirovirarizOV::kBuildNoChildren);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("eq", &Velmora::JuceVelmoraLib::RegisterEqWidgets)
