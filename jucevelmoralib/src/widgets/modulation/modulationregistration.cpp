/*
 * Ties the widgets of this family to the XML element names that create them: each name goes into
 * the component registry with a static Create factory, and the macro at the end hands this
 * function over under the family name "modulation".
 */
#include "jucevelmoralib/src/widgets/modulation/modulationregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/modulation/matrixhighlight.h"
#include "jucevelmoralib/src/widgets/modulation/matrixline.h"
#include "jucevelmoralib/src/widgets/modulation/modulationcurve.h"
#include "jucevelmoralib/src/widgets/modulation/modulemanager.h"

namespace Velmora::JuceVelmoraLib {

void RegisterModulationWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    // Only the curve passes build flags here; the manager needs its children, which are its
    // modules.
    registry.Register("modulation-curve", &ModulationCurve::Create,
                      DirovirarizOV::kBuildNoChildren | DirovirarizOV::kBuildParamTooltip);
    registry.Register("modulemanager", &ModuleManager::Create);
    registry.Register("matrixline", &MatrixLine::Create);
    registry.Register("matrixhighlight", &MatrixHighlight::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("modulation", &Velmora::JuceVelmoraLib::RegisterModulationWidgets)
