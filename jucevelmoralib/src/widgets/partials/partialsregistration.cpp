/*
 * Makes the partial selector and the component flasher buildable from XML by name: each function
 * adds one creator to the registry it is handed, and the macros at the end offer both functions
 * under the family "partials".
 */
#include "jucevelmoralib/src/widgets/partials/partialsregistration.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/dirovirarizov/listenerfactory.h"
#include "jucevelmoralib/src/widgets/partials/componentflasher.h"
#include "jucevelmoralib/src/widgets/partials/partialselector.h"

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

void RegisterPartialWidgets(ComponentRegistry& registry)
{
    registry.Register("partialselector", &PartialSelector::Create);
}

void RegisterPartialListeners(ListenerRegistry& registry)
{
    // The result of Create is wrapped as an owning pointer to the listener base, so the lambda
    // returns that type and not the concrete flasher.
    registry.Register("component-flasher", [](const XmlNode* element, const std::string& title,
                                              UIBuilderContext& context) {
        return std::unique_ptr<ISmartComponentListener>(ComponentFlasher::Create(element, title, context));
    });
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("partials", &Velmora::JuceVelmoraLib::RegisterPartialWidgets)
VELMORA_REGISTER_LISTENER_FAMILY("partials", &Velmora::JuceVelmoraLib::RegisterPartialListeners)
