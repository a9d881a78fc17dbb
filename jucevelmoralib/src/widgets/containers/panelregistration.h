#pragma once

// Registers the creators of the log view, meters, parameter read-outs, the top-level window,
// the about panel and the other panel widgets with the builder's component registry (replacing any stand-in of the same name).

namespace Velmora::JuceVelmoraLib::DirovirarizOV {
class ComponentRegistry;
class ListenerRegistry;
}

namespace Velmora::JuceVelmoraLib {

void RegisterPanelWidgets(DirovirarizOV::ComponentRegistry& registry);
// Registers the tabbed groups under their listener names.
void RegisterPanelListeners(DirovirarizOV::ListenerRegistry& registry);

} // namespace Velmora::JuceVelmoraLib
