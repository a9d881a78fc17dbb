#pragma once

// A repeating timer whose callback runs on JUCE's message thread, as juce::Timer's does, but
// that wakes no thread while it is stopped (juce::Timer's thread wakes ten times a second for
// the rest of the process once any timer has run). For work that runs without an editor.

#include <atomic>

namespace Velmora::JuceVelmoraLib {

class MessageTimer
{
public:
    MessageTimer() = default;
    // Stops the timer; a class that derives from it stops it in its own destructor.
    virtual ~MessageTimer();
    MessageTimer(const MessageTimer&) = delete;
    MessageTimer& operator=(const MessageTimer&) = delete;

    // Any thread but a real-time one: the first callback after milliseconds (at least 1), then
    // one every milliseconds; a running timer starts over.
    void startTimer(int milliseconds);
    // Any thread; waits for the callback when it runs on another thread.
    void stopTimer();
    bool isTimerRunning() const { return mInterval.load() > 0; }
    // 0 while stopped.
    int getTimerInterval() const { return mInterval.load(); }

    // Message thread. What it throws is caught and logged.
    virtual void timerCallback() = 0;

    // The message timers running in the process.
    static int GetRunningCount();

private:
    friend class MessageScheduler;
    std::atomic<int> mInterval{0};
};

} // namespace Velmora::JuceVelmoraLib
