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

ListenerCreator TabbedGroupCreator()
{
    return [](const XmlNode*, const std::string& title, UIBuilderContext&) {
        return std::make_unique<StandInTabbedGroup>(title);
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
    // The kinds this library builds itself never reach the registry.
    for (std::string_view name : L::kAll)
        mCreators[std::string(name)] = StandInCreator();
    for (const std::string* name : {&L::kTabbedGroup, &L::kResizableTabbedGroup, &L::kSlidingTabbedGroup})
        mCreators[*name] = TabbedGroupCreator();
    mCreators[kTabbedGroupControlled] = TabbedGroupCreator();
    mCreators[kResizableTabbedGroupControlled] = TabbedGroupCreator();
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

// ---- stand-in tabbed group ------------------------------------------------------------------

void StandInTabbedGroup::SetActiveTab(int index, bool /*notify*/)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mConnections.size())
        VTHROW("Idx " + std::to_string(index) + " not valid for tabbed button group " + GetListenerName());
    mActiveTab = index;
}

void StandInTabbedGroup::ReadAttributes(const XmlNode* element, const std::string& title, UIBuilderContext& context)
{
    if (const XmlAttribute* attribute = element->first_attribute("set-active-on-show"))
        mSetActiveOnShow = XmlTools::ReadBoolAttributeWithConstants(attribute, title, context.mNumberConstants);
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

    auto& registry = ListenerRegistry::Instance();
    if (name == L::kTabbedGroup || name == L::kResizableTabbedGroup)
    {
        // A "default" child naming a parameter makes the group parameter-driven.
        const XmlNode* defaultNode = element->first_node("default");
        const bool controlled = defaultNode != nullptr && defaultNode->first_attribute("param") != nullptr;
        std::string creatorName(name);
        if (controlled)
            creatorName = name == L::kTabbedGroup ? ListenerRegistry::kTabbedGroupControlled
                                                  : ListenerRegistry::kResizableTabbedGroupControlled;
        std::unique_ptr<ISmartComponentListener> group = registry.Create(creatorName, element, title, mContext);
        if (auto* tabbed = dynamic_cast<ITabbedGroup*>(group.get()))
        {
            tabbed->ReadAttributes(element, title, mContext);
            SetTabbedGroupDefault(group.get(), element, title);
        }
        return group.release();
    }
    std::unique_ptr<ISmartComponentListener> listener = registry.Create(std::string(name), element, title, mContext);
    if (name == L::kSlidingTabbedGroup && listener != nullptr)
        SetTabbedGroupDefault(listener.get(), element, title);
    return listener.release();
}

void UIBuilder::SetTabbedGroupDefault(ISmartComponentListener* listener, XmlNode* element, const std::string& title)
{
    auto* group = dynamic_cast<ITabbedGroup*>(listener);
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
            auto* toggle = dynamic_cast<IToggleControl*>(control);
            if (control != nullptr && toggle == nullptr)
                VTHROW("Controller (" + control->GetName() + ") on group " + title + " should be a toggle button");
            group->AddConnection(toggle, page, pageOff);
        },
        0);
    if (defaultNode != nullptr)
    {
        if (const XmlAttribute* componentAttr = defaultNode->first_attribute("component"))
        {
            SmartComponent* component = GetComponentFromAttribute(componentAttr, "component", title, true);
            const std::size_t count = group->GetConnectionCount();
            if (count == 1)
                group->SetSingleToggleState(component != group->GetConnectionOffPage(0));
            else if (count >= 1 && group->IsSetActiveOnShow())
                for (std::size_t i = 0; i < count; ++i)
                    if (group->GetConnectionPage(i) == component)
                        group->SetActiveTabBase(static_cast<int>(i), false);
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
        group->CheckParameterItems();
}

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
