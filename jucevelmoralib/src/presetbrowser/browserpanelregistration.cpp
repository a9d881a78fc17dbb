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

void RegisterBrowserPanelWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("presetbrowser", &PresetBrowser::Create);
    registry.Register("presetbrowserresultlist", &PresetBrowserResultList::Create);
    registry.Register("presetbrowserresultlistheader", &PresetBrowserResultListHeader::Create);
    registry.Register("smartsearchbar", &SmartSearchBar::Create);
    registry.Register("browsercombobox", &BrowserCombobox::Create);
    registry.Register("editablebutton", &EditableButton::Create);
    registry.Register("droppresetcomponent", &DropPresetComponent::Create);
    registry.Register("preset-viewer", &PresetInfoViewer::Create);
}

} // namespace Velmora::JuceVelmoraLib
