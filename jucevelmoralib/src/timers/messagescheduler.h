#pragma once

// The process's one driver of message timers and wake signals: a timer descriptor armed for the
// earliest timer due (disarmed while none runs) and an event descriptor that wake signals write,
// both watched by JUCE's event loop, so that their callbacks run on JUCE's message thread and
// nothing wakes while no timer runs and no signal is raised.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class MessageTimer;
class MessageWakeSignal;

class MessageScheduler
{
public:
    using Clock = std::chrono::steady_clock;

    // Never destroyed: timers can outlive JUCE and the process's static destructors.
    static MessageScheduler& Get();

    // Registers both descriptors with JUCE's event loop when it exists and they are not yet
    // (again after a JUCE shut-down and restart). Call from a host or message thread.
    void AttachToEventLoop();

    void Start(MessageTimer& timer, int milliseconds);
    // Waits for the timer's callback when it runs on another thread.
    void Stop(MessageTimer& timer);
    int GetRunningCount();

    void Add(MessageWakeSignal& signal);
    void Remove(MessageWakeSignal& signal);
    // Real-time safe: one write to the event descriptor.
    void WakeMessageThread() noexcept;

    // The event loop's callback (message thread): due timers, then raised signals.
    void Dispatch();

private:
    MessageScheduler();

    struct Entry
    {
        MessageTimer* mTimer = nullptr;
        Clock::time_point mDue;
    };

    void Arm(); // mMutex held
    void WaitWhileRunning(const void* object, std::unique_lock<std::mutex>& lock);
    template <typename Callback>
    void RunUnlocked(const void* object, std::unique_lock<std::mutex>& lock, Callback&& callback);
    void RunTimers(Clock::time_point start);
    bool RunSignals();

    const int mTimerFd;
    const int mWakeFd;
    std::mutex mAttachMutex;
    bool mAttached = false; // mAttachMutex
    std::mutex mMutex;
    std::condition_variable mCallbackDone;
    std::vector<Entry> mEntries;
    std::vector<MessageWakeSignal*> mSignals;
    const void* mRunning = nullptr; // the timer or signal whose callback runs
    std::thread::id mRunningThread;

    friend class SchedulerRegistration;
};

} // namespace Velmora::JuceVelmoraLib
