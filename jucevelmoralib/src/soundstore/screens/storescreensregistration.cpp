/*
 * Ties the store's element names to the factories that build them, so that a GUI description can
 * use them.
 */
#include "jucevelmoralib/src/soundstore/screens/storescreensregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/soundstore/screens/packinfoviewer.h"
#include "jucevelmoralib/src/soundstore/screens/purchasablepacksfilter.h"
#include "jucevelmoralib/src/soundstore/screens/soundstore.h"

namespace Velmora::JuceVelmoraLib {

void RegisterStoreScreens(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("soundstore", &SoundStore::Create);
    registry.Register("pack-info-viewer", &PackInfoViewer::Create);
    // Unlike the other two, this factory is registered through BrowserWidget.
    registry.Register("purchasablepacksfilter", DirovirarizOV::BrowserWidget(&PurchasablePacksFilter::Create));
}

} // namespace Velmora::JuceVelmoraLib

// Stands outside the namespace, hence the fully qualified function name.
VELMORA_REGISTER_WIDGET_FAMILY("sound store", &Velmora::JuceVelmoraLib::RegisterStoreScreens)
