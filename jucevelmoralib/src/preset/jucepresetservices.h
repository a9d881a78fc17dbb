#pragma once

// The preset manager's message thread and the preset loader's timer on JUCE's message
// manager, for code built with the JUCE modules (the plug-in). The preset library itself does
// not depend on JUCE.

#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/preset/presetloader.h"
#include "jucevelmoralib/src/timers/messagetimer.h"

#include "basictools/clog.h"

#include <juce_events/juce_events.h>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace Velmora::JuceVelmoraLib {

// Notifications raised on JUCE's message thread are delivered at once, others are posted to it.
class JucePresetMessageThread : public PresetMessageThread
{
public:
    bool IsMessageThread() override
    {
        juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
        return manager != nullptr && manager->isThisTheMessageThread();
    }
    void Post(std::function<void()> task) override
    {
        juce::MessageManager::callAsync([task = std::move(task)] {
            try
            {
                task();
            }
            catch (const std::exception& error)
            {
                VLOG_LOC("preset", kLogError, "preset notification failed : ", error.what());
            }
            catch (...)
            {
                VLOG_LOC("preset", kLogError, "preset notification failed");
            }
        });
    }
};

// Runs the loader's waiting steps on JUCE's message thread.
class JucePresetLoaderTimer : public PresetLoaderTimer, private MessageTimer
{
public:
    explicit JucePresetLoaderTimer(PresetLoader& loader) : mLoader(loader) {}
    ~JucePresetLoaderTimer() override { MessageTimer::stopTimer(); }
    void Start(int milliseconds) override
    {
        PresetLoaderTimer::Start(milliseconds);
        MessageTimer::startTimer(milliseconds);
    }
    void Stop() override
    {
        PresetLoaderTimer::Stop();
        MessageTimer::stopTimer();
    }

private:
    void timerCallback() override { mLoader.timerCallback(); } // never throws

    PresetLoader& mLoader;
};

// Gives a manager both services.
inline void InstallJucePresetServices(IPresetManager& manager)
{
    manager.SetMessageThread(std::make_shared<JucePresetMessageThread>());
    manager.mPresetLoader.SetTimer(std::make_shared<JucePresetLoaderTimer>(manager.mPresetLoader));
}

} // namespace Velmora::JuceVelmoraLib
