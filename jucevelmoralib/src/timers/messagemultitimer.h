#pragma once

// Several message timers told apart by an id, as juce::MultiTimer does, on the message timers
// that wake nothing while they are stopped.

#include <memory>
#include <mutex>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class MessageMultiTimer
{
public:
    MessageMultiTimer();
    // Stops every timer; a class that derives from it stops them in its own destructor.
    virtual ~MessageMultiTimer();
    MessageMultiTimer(const MessageMultiTimer&) = delete;
    MessageMultiTimer& operator=(const MessageMultiTimer&) = delete;

    void startTimer(int timerId, int milliseconds);
    void stopTimer(int timerId);
    bool isTimerRunning(int timerId) const;
    int getTimerInterval(int timerId) const;

    // Message thread. What it throws is caught and logged.
    virtual void timerCallback(int timerId) = 0;

private:
    class OneTimer;
    OneTimer* Find(int timerId) const; // mMutex held

    mutable std::mutex mMutex;
    std::vector<std::unique_ptr<OneTimer>> mTimers;
};

} // namespace Velmora::JuceVelmoraLib
