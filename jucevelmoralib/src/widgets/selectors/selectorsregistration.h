#pragma once

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
class ComponentRegistry;
}

// Registers the keyboard and range selectors and the combo boxes under their element names.
void RegisterSelectorWidgets(DirovirarizOV::ComponentRegistry& registry);

} // namespace Velmora::JuceVelmoraLib
