#pragma once

// The sound store's elements of the GUI description: "soundstore" and "pack-info-viewer".

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
class ComponentRegistry;
}

void RegisterStoreScreens(DirovirarizOV::ComponentRegistry& registry);

} // namespace Velmora::JuceVelmoraLib
