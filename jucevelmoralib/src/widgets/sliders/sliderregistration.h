#pragma once

// Registers the creators of the knob, fader, double slider, ribbon, slider-view and keyboard elements
// with the builder's component registry (replacing any stand-in of the same name).

namespace Velmora::JuceVelmoraLib::DirovirarizOV {
class ComponentRegistry;
}

namespace Velmora::JuceVelmoraLib {

void RegisterSliderAndKeyboardWidgets(DirovirarizOV::ComponentRegistry& registry);

} // namespace Velmora::JuceVelmoraLib
