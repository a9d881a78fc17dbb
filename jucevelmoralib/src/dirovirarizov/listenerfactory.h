#pragma once

// The name-to-creator table of the non-visual elements of an "actions" section (dispatchers,
// managers and the other listeners the builder does not make itself), with small stand-ins
// that the libraries of those classes replace by registering under the same names: the UI
// actions when the registry is built, then each widget family that has listeners, from its own
// source file (VELMORA_REGISTER_LISTENER_FAMILY).

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

using ListenerCreator = std::function<std::unique_ptr<ISmartComponentListener>(
    const XmlNode* element, const std::string& title, UIBuilderContext& context)>;

class ListenerRegistry;
// Registers one family's listener creators.
using ListenerFamilyRegistration = void (*)(ListenerRegistry& registry);

class ListenerRegistry
{
public:
    static ListenerRegistry& Instance();

    // Adds a family's registration, run when the registry is built (after the UI actions, in the
    // order of the family names); returns false when a family of that name is added already.
    static bool AddFamily(const char* family, ListenerFamilyRegistration registration);

    // Replaces any creator of that element name.
    void Register(const std::string& elementName, ListenerCreator creator);
    bool Has(const std::string& elementName) const;
    // The new listener, or null when no creator has that name.
    std::unique_ptr<ISmartComponentListener> Create(const std::string& elementName, const XmlNode* element,
                                                    const std::string& title, UIBuilderContext& context) const;
    // Back to the stand-ins and the families' listeners, without the UI actions (tests).
    void ResetToStandIns();

private:
    ListenerRegistry();
    void RegisterStandIns();
    void RegisterFamilies();

    mutable std::mutex mMutex;
    std::map<std::string, ListenerCreator> mCreators;
};

// A listener that only carries a name and empty signal and slot registries.
class StandInListener : public ISmartComponentListener, public Signals, public Slots
{
public:
    explicit StandInListener(const std::string& name) : ISmartComponentListener(name) {}
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
};

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV

// Adds a widget family's listener registration at load time, from the family's own source file:
// VELMORA_REGISTER_LISTENER_FAMILY("partials", &RegisterPartialListeners)
#define VELMORA_LISTENER_FAMILY_CONCAT_(a, b) a##b
#define VELMORA_LISTENER_FAMILY_CONCAT(a, b) VELMORA_LISTENER_FAMILY_CONCAT_(a, b)
#define VELMORA_REGISTER_LISTENER_FAMILY(family, registration)                                      \
    namespace {                                                                                     \
    [[maybe_unused]] const bool VELMORA_LISTENER_FAMILY_CONCAT(velmoraListenerFamilyAdded_, __LINE__) = \
        ::Velmora::JuceVelmoraLib::DirovirarizOV::ListenerRegistry::AddFamily(family, registration);  \
    }
