#pragma once

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
class ComponentRegistry;
}

// Registers the legacy velocity curve and equaliser editors (as the legacy builds' variants of
// "velocitycurveeditor" and "param-eq") and the velocity curve browser.
void RegisterTolvane1Widgets(DirovirarizOV::ComponentRegistry& registry);

} // namespace Velmora::JuceVelmoraLib
