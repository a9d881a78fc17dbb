#pragma once

// The sound store's elements of the GUI description: "soundstore", "pack-info-viewer" and the
// packs column of the browser, "purchasablepacksfilter".

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
class ComponentRegistry;
}

void RegisterStoreScreens(DirovirarizOV::ComponentRegistry& registry);

} // namespace Velmora::JuceVelmoraLib
