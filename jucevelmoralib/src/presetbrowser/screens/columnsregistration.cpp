#include "jucevelmoralib/src/presetbrowser/screens/columnsregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/presetbrowser/screens/editablesmartfilledcomponent.h"
#include "jucevelmoralib/src/presetbrowser/screens/filteritem.h"
#include "jucevelmoralib/src/presetbrowser/screens/playlistcomponent.h"
#include "jucevelmoralib/src/presetbrowser/screens/smartfilledbank.h"
#include "jucevelmoralib/src/presetbrowser/screens/smartfilledcomponent.h"
#include "jucevelmoralib/src/presetbrowser/screens/smartfilledicon.h"

namespace Velmora::JuceVelmoraLib {

void RegisterColumnsWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("smartfilledcomponent", DirovirarizOV::BrowserWidget(&SmartFilledComponent::Create));
    registry.Register("editablesmartfilledcomponent",
                      DirovirarizOV::BrowserWidget(&EditableSmartFilledComponent::Create));
    registry.Register("smartfilledicon", DirovirarizOV::BrowserWidget(&SmartFilledIcon::Create));
    registry.Register("smartfilledbank", DirovirarizOV::BrowserWidget(&SmartFilledBank::Create));
    registry.Register("filteritem", DirovirarizOV::BrowserWidget(&FilterItem::Create));
    registry.Register("playlistcomponent", DirovirarizOV::BrowserWidget(&PlaylistComponent::Create));
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("browser columns", &Velmora::JuceVelmoraLib::RegisterColumnsWidgets)
