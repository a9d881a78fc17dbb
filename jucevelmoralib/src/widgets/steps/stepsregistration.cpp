/*
 * Ties each element name to its widget's Create function and hands the registration to the family
 * macro as "steps"; only the step sequencer is registered with the tooltip and MIDI learn flags.
 */
#include "jucevelmoralib/src/widgets/steps/stepsregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/steps/histogram.h"
#include "jucevelmoralib/src/widgets/steps/stepsequencer.h"

namespace Velmora::JuceVelmoraLib {

void RegisterStepWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("step-sequencer", &StepSequencer::Create,
                      DirovirarizOV::kBuildParamTooltip | DirovirarizOV::kBuildMidiLearn);
    registry.Register("histogram", &Histogram::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("steps", &Velmora::JuceVelmoraLib::RegisterStepWidgets)
