#pragma once

// The preset manager interface as the parameter model uses it: the listener set, the
// loading state, the edited preset and the owned preset browser controller.

#include "jucevelmoralib/src/preset/presetdata.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"

#include <memory>
#include <set>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

class IPresetManager
{
public:
    // Notified on the message thread.
    class IListener
    {
    public:
        virtual ~IListener() = default;
        // The current preset data changed (loaded, converted, renamed).
        virtual void OnCurrentPresetChanged() = 0;
        // A preset load was requested.
        virtual void OnPresetLoadRequested(const PresetDataId& /*id*/, int /*slot*/, int /*index*/) {}
    };

    struct SPresetState
    {
        PresetData mPreset;
        bool mModified = false;
    };

    virtual ~IPresetManager() = default;

    virtual bool IsPresetLoading() { return false; }

    // Throws std::runtime_error while no controller was created.
    PresetBrowserController& GetPresetBrowserController()
    {
        if (mPresetBrowserController == nullptr)
            throw std::runtime_error("The preset Browser Controller hasn't been created yet");
        return *mPresetBrowserController;
    }
    // Takes ownership; the previous controller is deleted.
    void SetPresetBrowserController(std::unique_ptr<PresetBrowserController> controller)
    {
        mPresetBrowserController = std::move(controller);
    }

    // A listener is held at most once.
    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }
    const std::set<IListener*>& GetListeners() const { return mListeners; }

    // Calls OnCurrentPresetChanged on every listener (in pointer order).
    void NotifyListeners()
    {
        const std::set<IListener*> listeners = mListeners;
        for (IListener* listener : listeners)
            if (mListeners.count(listener) != 0)
                listener->OnCurrentPresetChanged();
    }

    SPresetState mState;

protected:
    std::set<IListener*> mListeners;
    std::unique_ptr<PresetBrowserController> mPresetBrowserController;
};

} // namespace Velmora::JuceVelmoraLib
