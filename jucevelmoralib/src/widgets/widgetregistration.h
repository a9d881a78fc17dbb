#pragma once

// Registers the library's widgets, dialogs and drawables under the element names of the GUI
// description, replacing the builder's stand-ins of the same names.

namespace Velmora::JuceVelmoraLib::DirovirarizOV {
class ComponentRegistry;
}

namespace Velmora::JuceVelmoraLib {

void RegisterLibraryWidgets(DirovirarizOV::ComponentRegistry& registry);

} // namespace Velmora::JuceVelmoraLib
