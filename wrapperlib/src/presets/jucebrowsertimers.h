#pragma once

// The preset browser's two timers (0: update and change watch, 1: deferred load) on the
// message thread, as the plug-in runs them. The change watch (timer 0 at kWatchMs, which
// follows what other instances change in the database) runs only while an editor shows: it
// looks a second after one opens (after its first paint), and wakes nothing while none does.

#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"

#include "jucevelmoralib/src/timers/messagemultitimer.h"

namespace Velmora::WrapperLib {

class JuceBrowserTimers final : public JuceVelmoraLib::BrowserTimers, private JuceVelmoraLib::MessageMultiTimer
{
public:
    static constexpr int kWatchMs = 5000;
    static constexpr int kFirstLookMs = 1000;

    JuceBrowserTimers() = default;
    ~JuceBrowserTimers() override { stopTimers(); }

    // An editor shows (the watch looks soon and runs) or none does (the watch waits).
    void SetWatching(bool watching)
    {
        if (watching == mWatching)
            return;
        mWatching = watching;
        if (GetInterval(0) != kWatchMs)
            return;
        if (!watching)
        {
            mFirstLook = false;
            MessageMultiTimer::stopTimer(0);
            return;
        }
        mFirstLook = true;
        MessageMultiTimer::startTimer(0, kFirstLookMs);
    }
    bool IsWatching() const { return mWatching; }
    // True while the underlying timer runs (the model's interval can be set and waiting).
    bool IsArmed(int id) const { return isTimerRunning(id); }
    // The underlying timer's interval (0 while it waits).
    int GetArmedInterval(int id) const { return getTimerInterval(id); }

    // The controller whose timerCallback the timers call (null: none).
    void SetController(JuceVelmoraLib::PresetBrowserController* controller) { mController = controller; }

    void startTimer(int id, int milliseconds) override
    {
        BrowserTimers::startTimer(id, milliseconds);
        if (id == 0)
            mFirstLook = false;
        if (id == 0 && milliseconds == kWatchMs && !mWatching)
        {
            MessageMultiTimer::stopTimer(0);
            return;
        }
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
        if (id == 0 && mFirstLook)
        {
            mFirstLook = false;
            MessageMultiTimer::startTimer(0, kWatchMs);
        }
        // The controller catches and logs what its commands throw.
        if (mController != nullptr)
            mController->timerCallback(id);
    }

    JuceVelmoraLib::PresetBrowserController* mController = nullptr;
    bool mWatching = false;
    bool mFirstLook = false; // timer 0 runs the look after an editor opened
};

} // namespace Velmora::WrapperLib
