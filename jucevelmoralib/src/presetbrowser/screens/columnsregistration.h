#pragma once

// The element names of the browser's filter columns and playlist column.

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
class ComponentRegistry;
}

void RegisterColumnsWidgets(DirovirarizOV::ComponentRegistry& registry);

} // namespace Velmora::JuceVelmoraLib
