#include "jucevelmoralib/src/dirovirarizov/listenerfactory.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/actions/uiactions.h"
#include "jucevelmoralib/src/dirovirarizov/animatedlayout.h"
#include "jucevelmoralib/src/dirovirarizov/animation.h"
#include "jucevelmoralib/src/dirovirarizov/functiongenerator.h"
#include "jucevelmoralib/src/dirovirarizov/knobmover.h"
#include "jucevelmoralib/src/dirovirarizov/layout.h"
#include "jucevelmoralib/src/dirovirarizov/multistepanimator.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/dirovirarizov/vocabulary.h"
#include "jucevelmoralib/src/dirovirarizov/xmlpreprocess.h"
#include "jucevelmoralib/src/widgets/containers/resizablecorner.h"
#include "jucevelmoralib/src/widgets/containers/tabbedgroup.h"

#include <cstdlib>
#include <unordered_map>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

namespace {

namespace L = Vocabulary::ListenerNames;

std::string Value(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

ListenerCreator StandInCreator()
{
    return [](const XmlNode*, const std::string& title, UIBuilderContext&) {
        return std::make_unique<StandInListener>(title);
    };
}

} // namespace

// ---- registry -------------------------------------------------------------------------------

ListenerRegistry& ListenerRegistry::Instance()
{
    static ListenerRegistry registry;
    return registry;
}

ListenerRegistry::ListenerRegistry()
{
    RegisterStandIns();
    RegisterUIActions(*this);
}

void ListenerRegistry::RegisterStandIns()
{
    // The kinds the builder makes itself (layouts, animators, tabbed groups, ...) never reach
    // the registry.
    for (std::string_view name : L::kAll)
        mCreators[std::string(name)] = StandInCreator();
}

void ListenerRegistry::Register(const std::string& elementName, ListenerCreator creator)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    mCreators[elementName] = std::move(creator);
}

bool ListenerRegistry::Has(const std::string& elementName) const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mCreators.count(elementName) != 0;
}

std::unique_ptr<ISmartComponentListener> ListenerRegistry::Create(const std::string& elementName,
                                                                  const XmlNode* element, const std::string& title,
                                                                  UIBuilderContext& context) const
{
    ListenerCreator creator;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        const auto it = mCreators.find(elementName);
        if (it == mCreators.end())
            return nullptr;
        creator = it->second;
    }
    return creator(element, title, context);
}

void ListenerRegistry::ResetToStandIns()
{
    const std::lock_guard<std::mutex> lock(mMutex);
    mCreators.clear();
    RegisterStandIns();
}

// ---- the factory ----------------------------------------------------------------------------

ISmartComponentListener* UIBuilder::CreateListener(XmlNode* element, const std::string& elementName,
                                                   const std::string& title)
{
    if (elementName.empty())
        return CreateCustomListener(element, title);
    static const std::unordered_map<std::uint64_t, std::string_view> kTable = [] {
        std::unordered_map<std::uint64_t, std::string_view> rows;
        for (std::string_view name : L::kAll)
            rows.emplace(Vocabulary::Djb2(name), name);
        return rows;
    }();
    const auto row = kTable.find(Vocabulary::Djb2(elementName));
    if (row == kTable.end())
        return CreateCustomListener(element, title);
    const std::string_view name = row->second;
    auto component = [&](const char* ownerName) {
        return GetComponentFromAttribute(element->first_attribute("component"), "component", ownerName, true);
    };

    if (name == L::kLayout)
    {
        auto* layout = new Layout(title, Layout::GetLayoutAttribute(element, &mContext));
        mLayouts.push_back(layout);
        return layout;
    }
    if (name == L::kAnimatedLayout)
    {
        AnimatedLayout* layout = AnimatedLayout::Create(element, title, &mContext);
        if (layout != nullptr)
            mLayouts.push_back(layout);
        return layout;
    }
    if (name == L::kComponentAnimator)
        return ComponentAnimator::Create(element, title, &mContext);
    if (name == L::kAnimation)
        return Animation::Create(element, title, component("animation"), &mContext);
    if (name == L::kKnobMover)
        return KnobMover::Create(element, title, component("knob-mover"), &mContext);
    if (name == L::kMsComponentAnimator)
        return MultipleStepComponentAnimator::Create(element, title, &mContext);
    if (name == L::kFunctionGenerator)
    {
        const ParametersAttributes parameters = GetParametersAttributes(element, title, mContext);
        return FunctionGenerator::Create(element, title, mContext.mBuilder, parameters.ids);
    }
    if (name == L::kDiscreteParamConverter)
        return BuildDiscreteConverterNode(element, title, true);
    if (name == L::kDiscreteSignalConverter)
        return BuildDiscreteConverterNode(element, title, false);

    if (name == L::kTabbedGroup || name == L::kSlidingTabbedGroup || name == L::kResizableTabbedGroup)
    {
        std::unique_ptr<TabbedGroup> group = name == L::kResizableTabbedGroup
                                                 ? ResizableTabbedGroupBase::Create(element, title, mContext)
                                                 : TabbedGroup::Create(element, elementName, title, mContext);
        SetTabbedGroupDefault(group.get(), element, title);
        return group.release();
    }
    return ListenerRegistry::Instance().Create(std::string(name), element, title, mContext).release();
}

void UIBuilder::SetTabbedGroupDefault(ISmartComponentListener* listener, XmlNode* element, const std::string& title)
{
    auto* group = dynamic_cast<TabbedGroup*>(listener);
    if (group == nullptr)
        return;
    const XmlNode* defaultNode = element->first_node("default");
    ExpandChildNodes(
        element, mContext, "controller",
        [&](const XmlNode& controller) {
            SmartComponent* control =
                GetComponentFromAttribute(controller.first_attribute("control"), "control", title, false);
            SmartComponent* page =
                GetComponentFromAttribute(controller.first_attribute("component"), "component", title, false);
            SmartComponent* pageOff =
                GetComponentFromAttribute(controller.first_attribute("component_off"), "component_off", title, false);
            if (control != nullptr && !TabbedGroup::IsButton(control))
                VTHROW("Controller (" + control->GetName() + ") on group " + title + " should be a toggle button");
            group->AddConnection(control, page, pageOff);
        },
        0);
    if (defaultNode != nullptr)
    {
        const std::size_t count = group->GetConnections().size();
        if (const XmlAttribute* componentAttr = defaultNode->first_attribute("component"))
        {
            SmartComponent* component = GetComponentFromAttribute(componentAttr, "component", title, true);
            // A parameter-driven group would show its parameter's page instead: the named page
            // goes through the plain switch. Other kinds keep their own (a resizable group sizes
            // its base for the page).
            const bool controlled = dynamic_cast<TabbedGroupControlled*>(group) != nullptr;
            if (count == 1)
                group->SetSingleToggle(component != group->GetOffComponent());
            else if (count >= 1 && group->IsSetActiveOnShow())
                for (std::size_t i = 0; i < count; ++i)
                    if (group->GetConnections()[i].page == component)
                    {
                        if (controlled)
                            group->TabbedGroup::SetActiveTab(static_cast<int>(i), false);
                        else
                            group->SetActiveTab(static_cast<int>(i), false);
                    }
        }
        else
        {
            const XmlAttribute* idx = defaultNode->first_attribute("idx");
            const int index = idx != nullptr ? std::atoi(Value(idx).c_str()) : -1;
            if (group->IsSetActiveOnShow())
                group->SetActiveTab(index, false);
        }
    }
    if ((mBuildFlags & kBuildFlagStrictParamIds) != 0)
        group->CheckConnections();
}

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
