#pragma once

// The name-to-creator table of the non-visual elements of an "actions" section (dispatchers,
// managers and the other listeners the builder does not make itself), with small stand-ins
// that the libraries of those classes replace by registering under the same names.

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

class ListenerRegistry
{
public:
    static ListenerRegistry& Instance();

    // Replaces any creator of that element name.
    void Register(const std::string& elementName, ListenerCreator creator);
    bool Has(const std::string& elementName) const;
    // The new listener, or null when no creator has that name.
    std::unique_ptr<ISmartComponentListener> Create(const std::string& elementName, const XmlNode* element,
                                                    const std::string& title, UIBuilderContext& context) const;
    // Back to the stand-ins only (tests).
    void ResetToStandIns();

private:
    ListenerRegistry();
    void RegisterStandIns();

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
