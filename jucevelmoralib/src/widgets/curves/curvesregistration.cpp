#include "jucevelmoralib/src/widgets/curves/curvesregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/curves/basicmultipointenvelopeditor.h"

namespace Velmora::JuceVelmoraLib {

void RegisterCurveWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("multisegment", &BasicMultiPointEnvelopEditor::Create);
}

} // namespace Velmora::JuceVelmoraLib
