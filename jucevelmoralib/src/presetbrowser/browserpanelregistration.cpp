/*
 * Ties eight widget names to the Create functions of the browser panel's components, each wrapped
 * in a BrowserWidget, and hands the function that does so to a registration macro as one family.
 */
#include "jucevelmoralib/src/presetbrowser/browserpanelregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/presetbrowser/browsercombobox.h"
#include "jucevelmoralib/src/presetbrowser/droppresetcomponent.h"
#include "jucevelmoralib/src/presetbrowser/editablebutton.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowserpanel.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowserresultlist.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowserresultlistheader.h"
#include "jucevelmoralib/src/presetbrowser/presetinfoviewer.h"
#include "jucevelmoralib/src/presetbrowser/smartsearchbar.h"

namespace Velmora::JuceVelmoraLib {

// Touches only the registry it is given. The keys are independent of the class names
// ("preset-viewer" stands for PresetInfoViewer), so renaming a class leaves its key alone.
void RegisterBrowserPanelWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("presetbrowser", DirovirarizOV::BrowserWidget(&PresetBrowser::Create));
    registry.Register("presetbrowserresultlist", DirovirarizOV::BrowserWidget(&PresetBrowserResultList::Create));
    registry.Register("presetbrowserresultlistheader",
                      DirovirarizOV::BrowserWidget(&PresetBrowserResultListHeader::Create));
    registry.Register("smartsearchbar", DirovirarizOV::BrowserWidget(&SmartSearchBar::Create));
    registry.Register("browsercombobox", DirovirarizOV::BrowserWidget(&BrowserCombobox::Create));
    registry.Register("editablebutton", DirovirarizOV::BrowserWidget(&EditableButton::Create));
    registry.Register("droppresetcomponent", DirovirarizOV::BrowserWidget(&DropPresetComponent::Create));
    registry.Register("preset-viewer", DirovirarizOV::BrowserWidget(&PresetInfoViewer::Create));
}

} // namespace Velmora::JuceVelmoraLib

// Placed outside the namespace, hence the full name. The macro gets the function's address;
// nothing in these lines calls it directly.
VELMORA_REGISTER_WIDGET_FAMILY("browser panel", &Velmora::JuceVelmoraLib::RegisterBrowserPanelWidgets)
