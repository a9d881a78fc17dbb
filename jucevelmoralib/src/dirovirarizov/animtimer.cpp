/*
 * Drives animation callbacks from JUCE's message-thread timer and gives them a nanosecond clock,
 * both replaceable through process-wide function objects. A tick reaches the callback through
 * Fire, where an exception is logged and stops. Replacing the factory affects timers made
 * afterwards, while a replaced clock counts from the next reading.
 */
#include "jucevelmoralib/src/dirovirarizov/animtimer.h"

#include "basictools/clog.h"

#include <juce_events/juce_events.h>

namespace Velmora::JuceVelmoraLib {

void AnimTimer::Fire()
{
    if (!mCallback)
        return;
    try
    {
        mCallback();
    }
    catch (const std::exception& error)
    {
        CLog::GetInstance()->Log("gui", kLogError, "Exception in an animation timer: ", error.what());
    }
    catch (...)
    {
        CLog::GetInstance()->Log("gui", kLogError, "Exception in an animation timer");
    }
}

namespace {

class JuceAnimTimer : public AnimTimer, private juce::Timer
{
public:
    // Stops while the object is still whole, because timerCallback goes on to the callback held by
    // the base class.
    ~JuceAnimTimer() override { stopTimer(); }
    // An interval of 0 or less becomes 1 ms, so Start(0) still ticks.
    void Start(int intervalMs) override { startTimer(intervalMs > 0 ? intervalMs : 1); }
    void Stop() override { stopTimer(); }
    bool IsRunning() const override { return isTimerRunning(); }

private:
    void timerCallback() override { Fire(); }
};

AnimTimerFactory& Factory()
{
    static AnimTimerFactory factory;
    return factory;
}

} // namespace

namespace {
std::function<std::int64_t()>& Clock()
{
    static std::function<std::int64_t()> clock;
    return clock;
}
} // namespace

std::int64_t AnimNowNs()
{
    if (Clock())
        return Clock()();
    return static_cast<std::int64_t>(juce::Time::highResolutionTicksToSeconds(juce::Time::getHighResolutionTicks()) * 1e9);
}

void SetAnimClock(std::function<std::int64_t()> clock)
{
    Clock() = std::move(clock);
}

std::unique_ptr<AnimTimer> MakeAnimTimer()
{
    if (Factory())
        return Factory()();
    return std::make_unique<JuceAnimTimer>();
}

void SetAnimTimerFactory(AnimTimerFactory factory)
{
    Factory() = std::move(factory);
}

} // namespace Velmora::JuceVelmoraLib
