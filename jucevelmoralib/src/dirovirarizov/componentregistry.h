#pragma once

// One name-to-creator table for every widget that GUI descriptions create by element name:
// the shared components and the component factory ask it. Each name carries, beside its
// creator, the rules by which the factory builds it (ElementBuild). Small stand-ins and the UI
// core's own components are registered first; each widget family then registers its real
// creators and their rules under the same names, replacing both, from its own source file
// (VELMORA_REGISTER_WIDGET_FAMILY).

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

using ComponentCreator = std::function<std::unique_ptr<SmartComponent>(const XmlNode* element,
                                                                       const std::string& name,
                                                                       UIBuilderContext& context)>;

// A creator of a preset browser widget: makes a plain component of the name instead when the
// GUI is built without the preset browser (it needs the browser's controller).
ComponentCreator BrowserWidget(ComponentCreator creator);

// How the component factory builds an element of the vocabulary, beside "create it, then build
// its children" (kBuildDefault). Flags combine.
enum ElementBuild : unsigned
{
    kBuildDefault = 0,
    kBuildNoChildren = 1u << 0,         // the widget reads its children itself, or has none
    kBuildSlotPlaceholder = 1u << 1,    // in a slot view: a plain component, no children
    kBuildSlotNoChildren = 1u << 2,     // in a slot view: built, its children not built
    kBuildLegacyPlaceholder = 1u << 3,  // in the legacy editor's slot view: a plain component
    kBuildLegacyVariant = 1u << 4,      // in the legacy editor's slot view: the creator of
                                        // UIBuilder::LegacyCreatorName(name)
    kBuildLegacyParamTooltip = 1u << 5, // in the legacy editor's slot view only: registered with
                                        // the parameter tooltip manager
    kBuildParamTooltip = 1u << 6,       // registered with the parameter tooltip manager
    kBuildSampleMissingPopup = 1u << 7, // kept as the builder's sample-missing popup
    kBuildMidiLearn = 1u << 8           // its parameters join MIDI learn
};

class ComponentRegistry;
// Registers one family's creators.
using FamilyRegistration = void (*)(ComponentRegistry& registry);

class ComponentRegistry
{
public:
    static ComponentRegistry& Instance();

    // Adds a family's registration, run when the registry is built; returns false when a
    // family of that name is added already. Families run in the order of their names, and no
    // two may register one element name.
    static bool AddFamily(const char* family, FamilyRegistration registration);
    // The names of the added families, in the order they run.
    static std::vector<std::string> GetFamilies();

    // Replaces any creator of that element name, and its build rules (ElementBuild flags).
    void Register(const std::string& elementName, ComponentCreator creator, unsigned build = kBuildDefault);
    bool Has(const std::string& elementName) const;
    // The build rules registered with the creator of that name; kBuildDefault when none has it.
    unsigned GetBuild(const std::string& elementName) const;
    // The new component, or null when no creator has that name.
    std::unique_ptr<SmartComponent> Create(const std::string& elementName, const XmlNode* element,
                                           const std::string& name, UIBuilderContext& context) const;
    std::vector<std::string> GetNames() const;
    // Back to the stand-ins and the UI core's own components only (tests).
    void ResetToStandIns();
    // Runs every family's registration again (tests, after ResetToStandIns); an element name
    // that two families register is logged as an error.
    void RegisterFamilies();

    // Element names of shared components the builder asks the registry for.
    static constexpr const char* kTooltipBubble = "text_tooltip";
    static constexpr const char* kMessageManager = "messagemanager";
    static constexpr const char* kMidiAssignDialog = "dialog_midi_assign";
    static constexpr const char* kColorSelector = "color_selector";
    // A plain container component.
    static constexpr const char* kPlainComponent = "component";
    // The slider factory: makes every slider view element ("slider", "softknob", ...).
    static constexpr const char* kSliderFactory = "slider";

private:
    struct Entry
    {
        ComponentCreator creator;
        unsigned build = kBuildDefault;
    };

    ComponentRegistry();
    // The stand-ins, then the UI core's own components (RegisterCoreComponents, in
    // componentregistrycore.cpp).
    void RegisterStandIns();
    void RegisterCoreComponents();

    mutable std::mutex mMutex;
    std::map<std::string, Entry> mEntries;
    // While the families register: the one that runs, and the family of each name it set.
    std::string mRunningFamily;
    std::map<std::string, std::string> mFamilyOfName;
};

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV

#define VELMORA_REGISTRY_CONCAT_(a, b) a##b
#define VELMORA_REGISTRY_CONCAT(a, b) VELMORA_REGISTRY_CONCAT_(a, b)
// Adds a widget family's registration at load time, from the family's own source file:
// VELMORA_REGISTER_WIDGET_FAMILY("buttons", &RegisterButtonWidgets)
#define VELMORA_REGISTER_WIDGET_FAMILY(family, registration)                                          \
    namespace {                                                                                       \
    [[maybe_unused]] const bool VELMORA_REGISTRY_CONCAT(velmoraFamilyAdded_, __LINE__) =              \
        ::Velmora::JuceVelmoraLib::DirovirarizOV::ComponentRegistry::AddFamily(family, registration); \
    }
