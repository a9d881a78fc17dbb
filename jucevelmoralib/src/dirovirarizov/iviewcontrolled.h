#pragma once

// The widget side of a parameter binding, as the GUI parameter controllers use it: one entry
// per attached parameter (active flag, controller, MIDI-learn record, id), an optional macro
// controller and the view-update operations.

#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"
#include "jucevelmoralib/src/midi/midiassignable.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

struct ParamEntry
{
    bool mActive = false;
    std::unique_ptr<IParameterController> mController;
    MidiAssignable mMidiAssignable;
    std::uint32_t mParamId = 0;
};

class IViewControlled
{
public:
    virtual ~IViewControlled() = default;

    // The parameter with this id changed: re-read it through its controller and repaint.
    virtual void UpdateViewFromModel(std::uint32_t paramId) = 0;
    // A bare value of the parameter arrived without being stored.
    virtual void UpdateViewFromValue(std::uint32_t /*paramId*/, float /*value*/) {}
    // The controller's value printed with "%f".
    virtual std::string GetValueAsText(std::uint32_t paramId)
    {
        IParameterController* controller = GetParamController(paramId);
        if (controller == nullptr)
            return std::string();
        char text[64] = {};
        std::snprintf(text, sizeof(text), "%f", static_cast<double>(controller->GetValue()));
        return text;
    }

    // The entry of that id, else the first; null without entries.
    IParameterController* GetParamController(std::uint32_t paramId)
    {
        for (ParamEntry& entry : mEntries)
            if (entry.mParamId == paramId)
                return entry.mController.get();
        return mEntries.empty() ? nullptr : mEntries.front().mController.get();
    }

    // -1 (all bits set) for an index out of range.
    std::uint32_t GetParamIdFromIdx(std::size_t index) const
    {
        return index < mEntries.size() ? mEntries[index].mParamId : ~0u;
    }

    std::vector<ParamEntry>& GetEntries() { return mEntries; }
    IParameterController* GetMacroController() const { return mMacroController.get(); }
    void SetMacroController(std::unique_ptr<IParameterController> controller) { mMacroController = std::move(controller); }

protected:
    std::vector<ParamEntry> mEntries;
    std::unique_ptr<IParameterController> mMacroController;
};

} // namespace Velmora::JuceVelmoraLib
