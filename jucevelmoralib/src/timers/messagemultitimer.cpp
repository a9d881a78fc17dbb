#include "jucevelmoralib/src/timers/messagemultitimer.h"

#include "jucevelmoralib/src/timers/messagetimer.h"

namespace Velmora::JuceVelmoraLib {

class MessageMultiTimer::OneTimer final : public MessageTimer
{
public:
    OneTimer(MessageMultiTimer& owner, int timerId) : mOwner(owner), mId(timerId) {}
    ~OneTimer() override { stopTimer(); }
    int GetId() const { return mId; }

private:
    void timerCallback() override { mOwner.timerCallback(mId); }

    MessageMultiTimer& mOwner;
    const int mId;
};

MessageMultiTimer::MessageMultiTimer() = default;

MessageMultiTimer::~MessageMultiTimer()
{
    // Not under the lock: a callback that runs on another thread can still start or stop one.
    for (auto& timer : mTimers)
        timer->stopTimer();
}

MessageMultiTimer::OneTimer* MessageMultiTimer::Find(int timerId) const
{
    for (const auto& timer : mTimers)
        if (timer->GetId() == timerId)
            return timer.get();
    return nullptr;
}

void MessageMultiTimer::startTimer(int timerId, int milliseconds)
{
    OneTimer* timer = nullptr;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        timer = Find(timerId);
        if (timer == nullptr)
            timer = mTimers.emplace_back(std::make_unique<OneTimer>(*this, timerId)).get();
    }
    // Timers are never removed before the destructor: the pointer stays good.
    timer->startTimer(milliseconds);
}

void MessageMultiTimer::stopTimer(int timerId)
{
    OneTimer* timer = nullptr;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        timer = Find(timerId);
    }
    if (timer != nullptr)
        timer->stopTimer();
}

bool MessageMultiTimer::isTimerRunning(int timerId) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const OneTimer* timer = Find(timerId);
    return timer != nullptr && timer->isTimerRunning();
}

int MessageMultiTimer::getTimerInterval(int timerId) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const OneTimer* timer = Find(timerId);
    return timer != nullptr ? timer->getTimerInterval() : 0;
}

} // namespace Velmora::JuceVelmoraLib
