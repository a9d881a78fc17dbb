#pragma once

// Element names of the browser panel, its result list and header, the information panel and
// their small widgets.

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
class ComponentRegistry;
}

void RegisterBrowserPanelWidgets(DirovirarizOV::ComponentRegistry& registry);

} // namespace Velmora::JuceVelmoraLib
