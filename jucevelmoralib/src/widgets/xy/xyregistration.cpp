/*
 * Binds the element names "voicemodulator" and "xyparameterpin" to the static Create functions of
 * their classes, and passes the registering function to the widget family macro as "xy".
 */
#include "jucevelmoralib/src/widgets/xy/xyregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/xy/voicemodulator.h"
#include "jucevelmoralib/src/widgets/xy/xyparameterpin.h"

namespace Velmora::JuceVelmoraLib {

void RegisterXYWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("voicemodulator", &VoiceModulator::Create);
    registry.Register("xyparameterpin", &XYParameterPin::Create);
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("xy", &Velmora::JuceVelmoraLib::RegisterXYWidgets)
