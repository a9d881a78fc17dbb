#pragma once

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
class ComponentRegistry;
}

// Registers the parameter label, the hoverable knob, the spinner, the text boxes, the message
// manager and the tooltip bubble.
void RegisterLabelWidgets(DirovirarizOV::ComponentRegistry& registry);

} // namespace Velmora::JuceVelmoraLib
