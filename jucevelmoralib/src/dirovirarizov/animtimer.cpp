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
    ~JuceAnimTimer() override { stopTimer(); }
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
