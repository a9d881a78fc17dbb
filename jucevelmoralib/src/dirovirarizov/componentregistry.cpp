#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/tabbedgrouptoggle.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/dirovirarizov/vocabulary.h"

#include <algorithm>
#include <utility>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

namespace {

// The stand-ins: plain components under the element's role name, until the widget libraries
// register the real ones.
ComponentCreator PlainCreator(std::string fixedName)
{
    return [fixedName](const XmlNode*, const std::string& name, UIBuilderContext&) {
        return std::make_unique<SmartComponent>(fixedName.empty() ? name : fixedName);
    };
}

// A button stand-in: a plain component that tabbed groups accept as a tab.
class StandInButton : public SmartComponent, public ITabToggle
{
public:
    using SmartComponent::SmartComponent;
    void SetTabToggleState(bool on) override { mOn = on; }
    bool GetTabToggleState() const override { return mOn; }

private:
    bool mOn = false;
};

// The families' registrations by family name (a function's static: families add themselves
// from static initialisers of other files).
std::map<std::string, FamilyRegistration>& Families()
{
    // Built on the first call, so it exists whichever source file's initialiser reaches AddFamily
    // first.
    static std::map<std::string, FamilyRegistration> families;
    return families;
}

} // namespace

ComponentRegistry& ComponentRegistry::Instance()
{
    // The first call runs the family registrations inside the constructor. A registration must
    // therefore use the reference it is given and not call Instance(), which would re-enter this
    // initialisation.
    static ComponentRegistry registry;
    return registry;
}

bool ComponentRegistry::AddFamily(const char* family, FamilyRegistration registration)
{
    // A null registration is refused before the map is touched, and emplace keeps the first entry
    // when a name comes twice. A family added once the registry exists has no effect until
    // RegisterFamilies runs again.
    return registration != nullptr && Families().emplace(family, registration).second;
}

std::vector<std::string> ComponentRegistry::GetFamilies()
{
    std::vector<std::string> names;
    for (const auto& entry : Families())
        names.push_back(entry.first);
    return names;
}

ComponentRegistry::ComponentRegistry()
{
    RegisterStandIns();
    RegisterFamilies();
}

void ComponentRegistry::RegisterFamilies()
{
    for (const auto& [family, registration] : Families())
    {
        {
            // The lock covers only the change of name, since the registration below calls
            // Register, which takes the same mutex.
            const std::lock_guard<std::mutex> lock(mMutex);
            mRunningFamily = family;
        }
        registration(*this);
    }
    const std::lock_guard<std::mutex> lock(mMutex);
    // An empty mRunningFamily switches off the duplicate check for later direct Register calls;
    // the owner map serves a single run.
    mRunningFamily.clear();
    mFamilyOfName.clear();
}

void ComponentRegistry::RegisterStandIns()
{
    // A stand-in is built by the default rules (kBuildDefault): the family that registers the
    // real creator of a name gives the name its rules.
    Register(kTooltipBubble, PlainCreator("Tooltip"));
    Register(kMessageManager, PlainCreator({}));
    Register(kMidiAssignDialog, PlainCreator("ParamMidiAssignDialog"));
    Register(kColorSelector, PlainCreator("Color Selector : MyColor"));
    Register(kPlainComponent, PlainCreator({}));
    // Every element of the component factory's vocabulary and the slider factory, until the
    // widget libraries register theirs.
    for (std::string_view element : Vocabulary::ElementNames::kAll)
        Register(std::string(element), PlainCreator({}));
    for (const char* legacy : {"param-eq", "velocitycurveeditor"})
        Register(UIBuilder::LegacyCreatorName(legacy), PlainCreator({}));
    Register(kSliderFactory, PlainCreator({}));
    // Comes after the vocabulary loop, so these names end with a creator that tabbed groups accept
    // even where the loop gave them a plain one.
    for (const char* button : {"button", "icon-button", "buttoncontrolled", "icon-buttoncontrolled"})
        Register(button, [](const XmlNode*, const std::string& name, UIBuilderContext&) {
            return std::unique_ptr<SmartComponent>(std::make_unique<StandInButton>(name));
        });
    RegisterCoreComponents();
}

void ComponentRegistry::Register(const std::string& elementName, ComponentCreator creator, unsigned build)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    if (!mRunningFamily.empty())
    {
        // emplace leaves an existing owner in place, so it->second is the first family that set
        // the name. One family may set a name twice without a log entry; with two families the
        // error is logged and the later creator still replaces the earlier one.
        const auto [it, first] = mFamilyOfName.emplace(elementName, mRunningFamily);
        if (!first && it->second != mRunningFamily)
            CLog::GetInstance()->Log("gui", kLogError, "The widget families ", it->second, " and ", mRunningFamily,
                                     " both register the element name ", elementName);
    }
    mEntries[elementName] = Entry{std::move(creator), build};
}

bool ComponentRegistry::Has(const std::string& elementName) const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mEntries.count(elementName) != 0;
}

unsigned ComponentRegistry::GetBuild(const std::string& elementName) const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    const auto it = mEntries.find(elementName);
    return it != mEntries.end() ? it->second.build : kBuildDefault;
}

ComponentCreator BrowserWidget(ComponentCreator creator)
{
    return [creator = std::move(creator)](const XmlNode* element, const std::string& name,
                                          UIBuilderContext& context) -> std::unique_ptr<SmartComponent> {
        // Tested at each creation, not when the creator is wrapped, because the flag belongs to
        // the context of the GUI being built.
        if (context.mWithoutPresetBrowser)
            return std::make_unique<SmartComponent>(name);
        return creator(element, name, context);
    };
}

std::unique_ptr<SmartComponent> ComponentRegistry::Create(const std::string& elementName, const XmlNode* element,
                                                          const std::string& name, UIBuilderContext& context) const
{
    // Copied under the lock and called after its release, so a creator that asks the registry for
    // further components does not deadlock, and a concurrent Register cannot destroy the function
    // while it runs.
    ComponentCreator creator;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        const auto it = mEntries.find(elementName);
        if (it == mEntries.end())
            return nullptr;
        creator = it->second.creator;
    }
    return creator(element, name, context);
}

std::vector<std::string> ComponentRegistry::GetNames() const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    std::vector<std::string> names;
    for (const auto& entry : mEntries)
        names.push_back(entry.first);
    return names;
}

void ComponentRegistry::ResetToStandIns()
{
    {
        // Released before RegisterStandIns, whose Register calls lock again. The families'
        // creators stay gone until RegisterFamilies runs.
        const std::lock_guard<std::mutex> lock(mMutex);
        mEntries.clear();
    }
    RegisterStandIns();
}

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
