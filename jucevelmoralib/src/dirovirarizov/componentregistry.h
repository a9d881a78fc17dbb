#pragma once

// One name-to-creator table for every widget that GUI descriptions create by element name:
// the shared components and the component factory ask it. Small stand-ins are registered
// first; the widget libraries register their real creators under the same names, replacing
// them.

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

class ComponentRegistry
{
public:
    static ComponentRegistry& Instance();

    // Replaces any creator of that element name.
    void Register(const std::string& elementName, ComponentCreator creator);
    bool Has(const std::string& elementName) const;
    // The new component, or null when no creator has that name.
    std::unique_ptr<SmartComponent> Create(const std::string& elementName, const XmlNode* element,
                                           const std::string& name, UIBuilderContext& context) const;
    std::vector<std::string> GetNames() const;
    // Back to the stand-ins only (tests).
    void ResetToStandIns();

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
    ComponentRegistry();
    void RegisterStandIns();

    mutable std::mutex mMutex;
    std::map<std::string, ComponentCreator> mCreators;
};

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
