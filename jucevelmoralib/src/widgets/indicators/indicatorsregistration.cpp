// Registers the LED under its element name.

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/indicators/led.h"

namespace {

void RegisterIndicatorWidgets(Velmora::JuceVelmoraLib::DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("led", &Velmora::JuceVelmoraLib::Led::Create);
}

} // namespace

VELMORA_REGISTER_WIDGET_FAMILY("indicators", &RegisterIndicatorWidgets)
