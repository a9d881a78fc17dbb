#pragma once

// The preset browser's two timers (0: update and change watch, 1: deferred load) on JUCE's
// message thread, as the plug-in runs them.

#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"

#include "jucevelmoralib/src/timers/messagemultitimer.h"

namespace Velmora::WrapperLib {

class JuceBrowserTimers final : public JuceVelmoraLib::BrowserTimers, private JuceVelmoraLib::MessageMultiTimer
{
public:
    JuceBrowserTimers() = default;
    ~JuceBrowserTimers() override { stopTimers(); }

    // The controller whose timerCallback the timers call (null: none).
    void SetController(JuceVelmoraLib::PresetBrowserController* controller) { mController = controller; }

    void startTimer(int id, int milliseconds) override
    {
        BrowserTimers::startTimer(id, milliseconds);
        MessageMultiTimer::startTimer(id, milliseconds);
    }
    void stopTimer(int id) override
    {
        BrowserTimers::stopTimer(id);
        MessageMultiTimer::stopTimer(id);
    }

private:
    void stopTimers()
    {
        MessageMultiTimer::stopTimer(0);
        MessageMultiTimer::stopTimer(1);
    }
    void timerCallback(int id) override
    {
        // The controller catches and logs what its commands throw.
        if (mController != nullptr)
            mController->timerCallback(id);
    }

    JuceVelmoraLib::PresetBrowserController* mController = nullptr;
};

} // namespace Velmora::WrapperLib
