#pragma once

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
class ComponentRegistry;
}

// Registers the OpenGL knob, the blurable component and the OpenGL-rendered component under
// their element names.
void RegisterOpenGLWidgets(DirovirarizOV::ComponentRegistry& registry);

} // namespace Velmora::JuceVelmoraLib
