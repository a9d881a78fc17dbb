/*
 * Routes the builder's calls on tooltip managers through one table of function pointers, because
 * both manager types stay incomplete in this code. The Make functions wrap a hook's result in a
 * smart pointer whose deleter calls back into the same table. SetTooltipManagerHooks has to run
 * before the first manager is made, or the builder goes without.
 */
#include "jucevelmoralib/src/dirovirarizov/tooltipmanagers.h"

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

namespace {

// Constant-initialised: a registration that runs before this file's own initialisers finds it.
constinit TooltipManagerHooks sHooks{};

} // namespace

bool SetTooltipManagerHooks(const TooltipManagerHooks& hooks)
{
    sHooks = hooks;
    return true;
}

const TooltipManagerHooks& GetTooltipManagerHooks() { return sHooks; }

void TooltipManagerDeleter::operator()(TextTooltipManager* manager) const
{
    // The table in force at deletion time frees the object, not the one that made it.
    if (manager != nullptr && sHooks.deleteText != nullptr)
        sHooks.deleteText(manager);
}

void TooltipManagerDeleter::operator()(ParamTooltipManager* manager) const
{
    if (manager != nullptr && sHooks.deleteParam != nullptr)
        sHooks.deleteParam(manager);
}

TextTooltipManagerPtr MakeTextTooltipManager(SmartComponent* display, bool inBubble)
{
    // A missing hook gives an empty pointer, so callers test the result before recording into it.
    return TextTooltipManagerPtr(sHooks.makeText != nullptr ? sHooks.makeText(display, inBubble) : nullptr);
}

ParamTooltipManagerPtr MakeParamTooltipManager(SmartComponent* messageManager)
{
    return ParamTooltipManagerPtr(sHooks.makeParam != nullptr ? sHooks.makeParam(messageManager) : nullptr);
}

void RecordTextTooltip(TextTooltipManager& manager, SmartComponent* component)
{
    if (sHooks.recordText != nullptr)
        sHooks.recordText(manager, component);
}

bool IsParamTooltipRecorded(const ParamTooltipManager& manager, SmartComponent* component)
{
    return sHooks.isParamRecorded != nullptr && sHooks.isParamRecorded(manager, component);
}

void RecordParamTooltip(ParamTooltipManager& manager, SmartComponent* component, IViewControlled* binding)
{
    if (sHooks.recordParam != nullptr)
        sHooks.recordParam(manager, component, binding);
}

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
