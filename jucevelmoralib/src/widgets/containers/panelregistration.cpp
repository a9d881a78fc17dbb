#include "jucevelmoralib/src/widgets/containers/panelregistration.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/dirovirarizov/listenerfactory.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/dirovirarizov/vocabulary.h"
#include "jucevelmoralib/src/dirovirarizov/xmlpreprocess.h"
#include "jucevelmoralib/src/widgets/browsers/filenavigator.h"
#include "jucevelmoralib/src/widgets/containers/aboutpanel.h"
#include "jucevelmoralib/src/widgets/containers/atoplevelcomponent.h"
#include "jucevelmoralib/src/widgets/developer/loggeroutputview.h"
#include "jucevelmoralib/src/widgets/labels/paramtextdisplay.h"
#include "jucevelmoralib/src/widgets/containers/resizablecorner.h"
#include "jucevelmoralib/src/widgets/containers/sclist.h"
#include "jucevelmoralib/src/widgets/containers/tabbedgroup.h"
#include "jucevelmoralib/src/widgets/waveforms/vellonwavedrawer.h"
#include "jucevelmoralib/src/widgets/indicators/vumeter.h"
#include "jucevelmoralib/src/widgets/browsers/webbrowser.h"
#include "jucevelmoralib/src/widgets/containers/zoomablecomponent.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

namespace {

// Connects a tabbed group's controllers to their pages and shows its default page.
void SetTabbedGroupDefault(TabbedGroup& group, XmlNode* element, const std::string& title,
                           DirovirarizOV::UIBuilderContext& context)
{
    DirovirarizOV::UIBuilder& builder = *context.mBuilder;
    const XmlNode* defaultNode = element->first_node("default");
    ExpandChildNodes(
        element, context, "controller",
        [&](const XmlNode& controller) {
            SmartComponent* control =
                builder.GetComponentFromAttribute(controller.first_attribute("control"), "control", title, false);
            SmartComponent* page =
                builder.GetComponentFromAttribute(controller.first_attribute("component"), "component", title, false);
            SmartComponent* pageOff =
                builder.GetComponentFromAttribute(controller.first_attribute("component_off"), "component_off", title, false);
            if (control != nullptr && !TabbedGroup::IsButton(control))
                VTHROW("Controller (" + control->GetName() + ") on group " + title + " should be a toggle button");
            group.AddConnection(control, page, pageOff);
        },
        0);
    if (defaultNode != nullptr)
    {
        const std::size_t count = group.GetConnections().size();
        if (const XmlAttribute* componentAttr = defaultNode->first_attribute("component"))
        {
            SmartComponent* component = builder.GetComponentFromAttribute(componentAttr, "component", title, true);
            // A parameter-driven group would show its parameter's page instead: the named page
            // goes through the plain switch. Other kinds keep their own (a resizable group sizes
            // its base for the page).
            const bool controlled = dynamic_cast<TabbedGroupControlled*>(&group) != nullptr;
            if (count == 1)
                group.SetSingleToggle(component != group.GetOffComponent());
            else if (count >= 1 && group.IsSetActiveOnShow())
                for (std::size_t i = 0; i < count; ++i)
                    if (group.GetConnections()[i].page == component)
                    {
                        if (controlled)
                            group.TabbedGroup::SetActiveTab(static_cast<int>(i), false);
                        else
                            group.SetActiveTab(static_cast<int>(i), false);
                    }
        }
        else
        {
            const XmlAttribute* idx = defaultNode->first_attribute("idx");
            const int index = idx != nullptr ? std::atoi(std::string(idx->value(), idx->value_size()).c_str()) : -1;
            if (group.IsSetActiveOnShow())
                group.SetActiveTab(index, false);
        }
    }
    if (builder.HasStrictParamIds())
        group.CheckConnections();
}

template <bool resizable>
DirovirarizOV::ListenerCreator TabbedGroupCreator(const std::string& elementName)
{
    return [elementName](const XmlNode* node, const std::string& title, DirovirarizOV::UIBuilderContext& context) {
        auto* element = const_cast<XmlNode*>(node);
        std::unique_ptr<TabbedGroup> group = resizable ? ResizableTabbedGroupBase::Create(element, title, context)
                                                       : TabbedGroup::Create(element, elementName, title, context);
        if (group != nullptr)
            SetTabbedGroupDefault(*group, element, title, context);
        return std::unique_ptr<DirovirarizOV::ISmartComponentListener>(group.release());
    };
}

} // namespace

void RegisterPanelWidgets(DirovirarizOV::ComponentRegistry& registry)
{
    registry.Register("logger_output", &LoggerOutputView::Create);
    registry.Register("vumeter", &VuMeter::Create);
    registry.Register("paramtext", &ParamTextDisplay::Create);
    registry.Register("resizablecornercomponent", &ResizableCornerComponent::Create);
    registry.Register("sclist", &SCList::Create);
    registry.Register("file_navigator", &FileNavigator::Create);
    registry.Register("zoomablecomponent", &ZoomableComponent::Create);
    registry.Register("vellon-wavedrawer", &VellonWaveDrawer::Create);
    registry.Register("webbrowser", &WebBrowser::Create);
    registry.Register("toplevel", &ATopLevelComponent::Create);
    registry.Register("window", &AWindow::Create);
    registry.Register("aboutpanel", &AboutPanel::Create, DirovirarizOV::kBuildSlotPlaceholder);
}

void RegisterPanelListeners(DirovirarizOV::ListenerRegistry& registry)
{
    namespace L = Vocabulary::ListenerNames;
    registry.Register(L::kTabbedGroup, TabbedGroupCreator<false>(L::kTabbedGroup));
    registry.Register(L::kSlidingTabbedGroup, TabbedGroupCreator<false>(L::kSlidingTabbedGroup));
    registry.Register(L::kResizableTabbedGroup, TabbedGroupCreator<true>(L::kResizableTabbedGroup));
}

} // namespace Velmora::JuceVelmoraLib

VELMORA_REGISTER_WIDGET_FAMILY("containers", &Velmora::JuceVelmoraLib::RegisterPanelWidgets)
VELMORA_REGISTER_LISTENER_FAMILY("containers", &Velmora::JuceVelmoraLib::RegisterPanelListeners)
