/*
 * Fills a listener registry with one creator for each UI action, stored under an element name. The
 * creators come from one template, which calls the static Create of the action class with the XML
 * element, the title and the builder context. A new action therefore needs such a Create and one
 * more Register line.
 */
#include "jucevelmoralib/src/actions/uiactions.h"

#include "jucevelmoralib/src/actions/componentwatchers.h"
#include "jucevelmoralib/src/actions/copyselector.h"
#include "jucevelmoralib/src/actions/datadispatcher.h"
#include "jucevelmoralib/src/actions/exclusivecombobox.h"
#include "jucevelmoralib/src/actions/groupvoicemanager.h"
#include "jucevelmoralib/src/actions/localpresetmanager.h"
#include "jucevelmoralib/src/actions/modulationmanager.h"
#include "jucevelmoralib/src/actions/mouseboundsscroll.h"
#include "jucevelmoralib/src/actions/multienvautozoom.h"
#include "jucevelmoralib/src/actions/paramblockselector.h"
#include "jucevelmoralib/src/actions/paramcopier.h"
#include "jucevelmoralib/src/actions/signaldispatcher.h"
#include "jucevelmoralib/src/actions/viewlinked.h"
#include "jucevelmoralib/src/dirovirarizov/listenerfactory.h"

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

// Create may return any pointer from which a unique_ptr to ISmartComponentListener can be built;
// the wrapper takes over the ownership. The lambda captures nothing, so a creator has no state and
// can run any number of times.
template <class Action>
ListenerCreator CreatorOf()
{
    return [](const XmlNode* element, const std::string& title, UIBuilderContext& context) {
        return std::unique_ptr<ISmartComponentListener>(Action::Create(element, title, context));
    };
}

} // namespace

void RegisterUIActions(ListenerRegistry& registry)
{
    registry.Register("signal_dispatcher", CreatorOf<SignalDispatcher>());
    registry.Register("data_dispatcher", CreatorOf<DataDispatcher>());
    registry.Register("linkedcompparamdispatcher", CreatorOf<LinkedComponentParamDispatcher>());
    registry.Register("param_copier", CreatorOf<ParamCopier>());
    registry.Register("exclusive_combobox", CreatorOf<ExclusiveComboboxValue>());
    registry.Register("localpresetmanager", CreatorOf<LocalPresetManager>());
    registry.Register("modulationmanager", CreatorOf<ModulationManager>());
    registry.Register("param_block_selector", CreatorOf<ParamBlockSelector>());
    registry.Register("groupvoicemanager", CreatorOf<GroupVoiceManager>());
    registry.Register("mouse_dispatcher", CreatorOf<MouseDispatcher>());
    registry.Register("copyselector", CreatorOf<CopySelector>());
    registry.Register("multienvautozoom", CreatorOf<MultiEnvAutoZoom>());
    registry.Register("mouseboundsscroll", CreatorOf<MouseBoundsScroll>());
    registry.Register("view_linked", CreatorOf<ViewLinked>());
    // ViewLinkedControlled has its own static Create, which hides the inherited one. Without it
    // this line would still compile, but build a plain ViewLinked.
    registry.Register("view_linked_controlled", CreatorOf<ViewLinkedControlled>());
    registry.Register("positionner", CreatorOf<Positionner>());
    registry.Register("multicomponentlistener", CreatorOf<MultiComponentListener>());
}

} // namespace Velmora::JuceVelmoraLib
