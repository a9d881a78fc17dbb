/*
 * Ties the two waveform element names to their factories and passes that function to the widget
 * family macro as "waveforms"; only function addresses are handed over, so no widget is built
 * here.
 */
#include "jucevelmoralib/src/widgets/waveforms/waveformsregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/waveforms/waveformdisplay.h"
#include "jucevelmoralib/src/widgets/waveforms/waveformviewer.h"

namespace Velmora::JuceVelmoraLib {

void RegisterWaveformWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("waveformdisplay", &WaveformDisplay::Create);
    registry.Register("waveform_viewer", &WaveformViewer::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("waveforms", &Velmora::JuceVelmoraLib::RegisterWaveformWidgets)
