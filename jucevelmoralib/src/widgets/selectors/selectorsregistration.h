#pragma once

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
class ComponentRegistry;
class ListenerRegistry;
}

// Registers the keyboard and range selectors and the combo boxes under their element names.
void RegisterSelectorWidgets(DirovirarizOV::ComponentRegistry& registry);
// Registers the click-and-drag selector under its listener name.
void RegisterSelectorListeners(DirovirarizOV::ListenerRegistry& registry);

} // namespace Velmora::JuceVelmoraLib
