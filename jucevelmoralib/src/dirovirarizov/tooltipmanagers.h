#pragma once

// The UI builder's tooltip managers, as the builder sees them. The managers and the displays
// they show in ("text_tooltip" bubble, message manager) are widgets: the widgets layer
// registers their operations at load time (SetTooltipManagerHooks). Without them the builder
// makes no managers.

#include <memory>

namespace Velmora::JuceVelmoraLib {

class IViewControlled;
class SmartComponent;
class TextTooltipManager;
class ParamTooltipManager;

namespace DirovirarizOV {

struct TooltipManagerHooks
{
    // A text tooltip manager showing in the display: the bubble of a "text_tooltip" component
    // (`inBubble`) or the message manager.
    TextTooltipManager* (*makeText)(SmartComponent* display, bool inBubble) = nullptr;
    // A parameter tooltip manager showing in the message manager.
    ParamTooltipManager* (*makeParam)(SmartComponent* messageManager) = nullptr;
    void (*deleteText)(TextTooltipManager* manager) = nullptr;
    void (*deleteParam)(ParamTooltipManager* manager) = nullptr;
    // Records a component whose own tooltip text the manager shows.
    void (*recordText)(TextTooltipManager& manager, SmartComponent* component) = nullptr;
    bool (*isParamRecorded)(const ParamTooltipManager& manager, SmartComponent* component) = nullptr;
    void (*recordParam)(ParamTooltipManager& manager, SmartComponent* component, IViewControlled* binding) = nullptr;
};

// Replaces the hooks; returns true (for a load-time registration).
bool SetTooltipManagerHooks(const TooltipManagerHooks& hooks);
const TooltipManagerHooks& GetTooltipManagerHooks();

struct TooltipManagerDeleter
{
    void operator()(TextTooltipManager* manager) const;
    void operator()(ParamTooltipManager* manager) const;
};
using TextTooltipManagerPtr = std::unique_ptr<TextTooltipManager, TooltipManagerDeleter>;
using ParamTooltipManagerPtr = std::unique_ptr<ParamTooltipManager, TooltipManagerDeleter>;

// Null when no hooks are registered.
TextTooltipManagerPtr MakeTextTooltipManager(SmartComponent* display, bool inBubble);
ParamTooltipManagerPtr MakeParamTooltipManager(SmartComponent* messageManager);
void RecordTextTooltip(TextTooltipManager& manager, SmartComponent* component);
bool IsParamTooltipRecorded(const ParamTooltipManager& manager, SmartComponent* component);
void RecordParamTooltip(ParamTooltipManager& manager, SmartComponent* component, IViewControlled* binding);

} // namespace DirovirarizOV

} // namespace Velmora::JuceVelmoraLib
