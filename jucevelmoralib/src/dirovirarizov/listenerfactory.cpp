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

#include <unordered_map>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

namespace {

namespace L = Vocabulary::ListenerNames;

ListenerCreator StandInCreator()
{
    return [](const XmlNode*, const std::string& title, UIBuilderContext&) {
        return std::make_unique<StandInListener>(title);
    };
}

// A function-local static is built on first use, so AddFamily can run from static initialisers in
// other source files, whatever order they run in.
std::map<std::string, ListenerFamilyRegistration>& Families()
{
    static std::map<std::string, ListenerFamilyRegistration> families;
    return families;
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
    RegisterFamilies();
}

// The first registration under a family name wins; a null one is refused. Adding only stores the
// function, so a family added after the registry was built has no effect until ResetToStandIns
// runs the families again.
bool ListenerRegistry::AddFamily(const char* family, ListenerFamilyRegistration registration)
{
    return registration != nullptr && Families().emplace(family, registration).second;
}

void ListenerRegistry::RegisterFamilies()
{
    // Under no lock: the registrations call Register.
    for (const auto& [family, registration] : Families())
        registration(*this);
}

// Writes mCreators directly instead of calling Register, because ResetToStandIns calls this with
// mMutex held and std::mutex must not be locked twice by one thread.
void ListenerRegistry::RegisterStandIns()
{
    // The kinds the builder makes itself (layouts, animators, converters, ...) never reach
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
    // The creator is copied out under the lock and called after it is released, so a creator may
    // itself use the registry, and a concurrent Register cannot destroy the function while it
    // runs.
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
    {
        // The inner scope ends the lock before RegisterFamilies, whose functions take it again
        // through Register.
        const std::lock_guard<std::mutex> lock(mMutex);
        mCreators.clear();
        RegisterStandIns();
    }
    RegisterFamilies();
}

// ---- the factory ----------------------------------------------------------------------------

ISmartComponentListener* UIBuilder::CreateListener(XmlNode* element, const std::string& elementName,
                                                   const std::string& title)
{
    if (elementName.empty())
        return CreateCustomListener(element, title);
    // Built once, on the first call with a name that is not empty, and only read afterwards.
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
    // Called only in the branches that need a component, so the "component" attribute is not
    // looked up for other kinds.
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
        // Create may give null; it is returned as it is, but kept out of mLayouts so that the list
        // gets no null entry from here.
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

    // release() hands the listener over as a raw pointer, so from here the caller has to take care
    // of its lifetime. The result is null when the registry has no creator for the name.
    return ListenerRegistry::Instance().Create(std::string(name), element, title, mContext).release();
}

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
