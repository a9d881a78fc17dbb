/*
 * Ties the element name "sampleloader" to SampleLoader::Create and hands the registering function
 * to the widget registration under the family name "samples".
 */
#include "jucevelmoralib/src/widgets/samples/samplesregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/samples/sampleloader.h"

namespace Velmora::JuceVelmoraLib {

void RegisterSampleWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("sampleloader", &SampleLoader::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("samples", &Velmora::JuceVelmoraLib::RegisterSampleWidgets)
