#pragma once

// Registers the preset toolbar, its save dialog and the preset loaders under their element names.

namespace Velmora::JuceVelmoraLib {
namespace DirovirarizOV {
class ComponentRegistry;
}

void RegisterPresetToolbarWidgets(DirovirarizOV::ComponentRegistry& registry);

} // namespace Velmora::JuceVelmoraLib
