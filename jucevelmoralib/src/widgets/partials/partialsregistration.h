#pragma once

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
class ComponentRegistry;
class ListenerRegistry;
} // namespace DirovirarizOV

// Registers the partial selector under its element name.
void RegisterPartialWidgets(DirovirarizOV::ComponentRegistry& registry);
// Registers the component flasher under its listener name.
void RegisterPartialListeners(DirovirarizOV::ListenerRegistry& registry);

} // namespace Velmora::JuceVelmoraLib
