/*
 * Ties the element names of the browser widgets to the Create functions that build them, and
 * announces the whole group to the widget registry under one family name.
 */
#include "jucevelmoralib/src/presetbrowser/screens/browserpanelregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/presetbrowser/screens/browsercombobox.h"
#include "jucevelmoralib/src/presetbrowser/screens/droppresetcomponent.h"
#include "jucevelmoralib/src/presetbrowser/screens/editablebutton.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetbrowserpanel.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetbrowserresultlist.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetbrowserresultlistheader.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetinfoviewer.h"
#include "jucevelmoralib/src/presetbrowser/screens/smartsearchbar.h"

namespace Velmora::JuceVelmoraLib {

// The strings are the element names a GUI description has to use, so renaming one breaks the
// descriptions that contain it.
void RegisterBrowserPanelWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    // This entry and "preset-viewer" pass an extra flag; the others rely on the default of
    // Register.
    registry.Register("presetbrowser", DirovirarizOV::BrowserWidget(&PresetBrowser::Create),
                      DirovirarizOV::kBuildSlotPlaceholder);
    registry.Register("presetbrowserresultlist", DirovirarizOV::BrowserWidget(&PresetBrowserResultList::Create));
    registry.Register("presetbrowserresultlistheader",
                      DirovirarizOV::BrowserWidget(&PresetBrowserResultListHeader::Create));
    registry.Register("smartsearchbar", DirovirarizOV::BrowserWidget(&SmartSearchBar::Create));
    registry.Register("browsercombobox", DirovirarizOV::BrowserWidget(&BrowserCombobox::Create));
    registry.Register("editablebutton", DirovirarizOV::BrowserWidget(&EditableButton::Create));
    registry.Register("droppresetcomponent", DirovirarizOV::BrowserWidget(&DropPresetComponent::Create));
    registry.Register("preset-viewer", DirovirarizOV::BrowserWidget(&PresetInfoViewer::Create),
                      DirovirarizOV::kBuildSlotPlaceholder);
}

} // namespace Velmora::JuceVelmoraLib

// Stands outside the namespace, hence the fully qualified function name.
VELMORA_REGISTER_WIDGET_FAMILY("browser panel", &Velmora::JuceVelmoraLib::RegisterBrowserPanelWidgets)
