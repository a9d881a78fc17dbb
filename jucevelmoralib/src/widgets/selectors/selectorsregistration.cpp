/*
 * Ties element names of the GUI description to the functions that build the selector widgets, and
 * one listener name to its factory. Widgets and listeners live in separate registries, so each
 * kind has its own function, and the macros at the end hand both over under the family name
 * "selectors".
 */
#include "jucevelmoralib/src/widgets/selectors/selectorsregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/dirovirarizov/listenerfactory.h"
#include "jucevelmoralib/src/widgets/selectors/clickanddragselector.h"
#include "jucevelmoralib/src/widgets/selectors/combobox.h"
#include "jucevelmoralib/src/widgets/selectors/comboboxcustom.h"
#include "jucevelmoralib/src/widgets/selectors/keyboardselector.h"
#include "jucevelmoralib/src/widgets/selectors/rangeselector.h"

#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

void RegisterSelectorWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("keyboardselector", &KeyboardSelector::Create);
    registry.Register("rangeselector", &RangeSelector::Create);
    registry.Register("combobox", &Combobox::Create);
    registry.Register("combobox-custom", &ComboboxCustom::Create);
}

void RegisterSelectorListeners(DirovirarizOV::ListenerRegistry& registry)
{
    // Unlike the widgets' Create functions, this one goes through a lambda, which gives the result
    // the type of a pointer to the listener interface.
    registry.Register("click_and_drag_selector", [](const XmlNode* element, const std::string& title,
                                                    DirovirarizOV::UIBuilderContext& context) {
        return std::unique_ptr<DirovirarizOV::ISmartComponentListener>(ClickAndDragSelector::Create(element, title, context));
    });
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("selectors", &Velmora::JuceVelmoraLib::RegisterSelectorWidgets)
VELMORA_REGISTER_LISTENER_FAMILY("selectors", &Velmora::JuceVelmoraLib::RegisterSelectorListeners)
