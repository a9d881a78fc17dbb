#include "jucevelmoralib/src/timers/messagetimer.h"

#include "jucevelmoralib/src/timers/messagescheduler.h"

namespace Velmora::JuceVelmoraLib {

MessageTimer::~MessageTimer()
{
    if (isTimerRunning())
        stopTimer();
}

void MessageTimer::startTimer(int milliseconds)
{
    MessageScheduler::Get().Start(*this, milliseconds);
}

void MessageTimer::stopTimer()
{
    MessageScheduler::Get().Stop(*this);
}

int MessageTimer::GetRunningCount()
{
    return MessageScheduler::Get().GetRunningCount();
}

} // namespace Velmora::JuceVelmoraLib
