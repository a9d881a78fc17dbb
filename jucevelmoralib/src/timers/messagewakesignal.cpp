#include "jucevelmoralib/src/timers/messagewakesignal.h"

#include "jucevelmoralib/src/timers/messagescheduler.h"

#include <utility>

namespace Velmora::JuceVelmoraLib {

MessageWakeSignal::MessageWakeSignal(std::function<void()> onMessageThread) : mCallback(std::move(onMessageThread))
{
    MessageScheduler::Get().Add(*this);
}

MessageWakeSignal::~MessageWakeSignal()
{
    MessageScheduler::Get().Remove(*this);
}

void MessageWakeSignal::Raise() noexcept
{
    if (!mRaised.exchange(true))
        MessageScheduler::Get().WakeMessageThread();
}

} // namespace Velmora::JuceVelmoraLib
