#include "jucevelmoralib/src/timers/messagescheduler.h"

#include "jucevelmoralib/src/timers/messagetimer.h"
#include "jucevelmoralib/src/timers/messagewakesignal.h"

#include "basictools/clog.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <exception>

#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace Velmora::JuceVelmoraLib {

// Unregisters the descriptors when JUCE shuts down (its event loop goes with it).
class SchedulerRegistration : private juce::DeletedAtShutdown
{
public:
    explicit SchedulerRegistration(MessageScheduler& scheduler) : mScheduler(scheduler) {}
    ~SchedulerRegistration() override
    {
        std::lock_guard<std::mutex> lock(mScheduler.mAttachMutex);
        juce::LinuxEventLoop::unregisterFdCallback(mScheduler.mTimerFd);
        juce::LinuxEventLoop::unregisterFdCallback(mScheduler.mWakeFd);
        mScheduler.mAttached = false;
    }

private:
    MessageScheduler& mScheduler;
};

namespace {

template <typename Work>
void Guarded(const char* what, Work&& work)
{
    try
    {
        work();
    }
    catch (const std::exception& error)
    {
        VLOG("message", kLogError, "[message timers] exception in a ", what, " : ", error.what());
    }
    catch (...)
    {
        VLOG("message", kLogError, "[message timers] exception in a ", what);
    }
}

} // namespace

MessageScheduler& MessageScheduler::Get()
{
    static MessageScheduler& scheduler = *new MessageScheduler;
    return scheduler;
}

MessageScheduler::MessageScheduler()
    : mTimerFd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
      mWakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (mTimerFd < 0 || mWakeFd < 0)
        VLOG("message", kLogError, "[message timers] no timer or event descriptor: message timers will not run");
}

void MessageScheduler::AttachToEventLoop()
{
    if (mTimerFd < 0 || mWakeFd < 0)
        return;
    std::lock_guard<std::mutex> lock(mAttachMutex);
    if (mAttached || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    juce::LinuxEventLoop::registerFdCallback(mTimerFd, [this](int) { Dispatch(); });
    juce::LinuxEventLoop::registerFdCallback(mWakeFd, [this](int) { Dispatch(); });
    new SchedulerRegistration(*this);
    mAttached = true;
}

void MessageScheduler::Start(MessageTimer& timer, int milliseconds)
{
    AttachToEventLoop();
    milliseconds = std::max(1, milliseconds);
    std::lock_guard<std::mutex> lock(mMutex);
    const auto due = Clock::now() + std::chrono::milliseconds(milliseconds);
    auto found = std::find_if(mEntries.begin(), mEntries.end(), [&](const Entry& entry) { return entry.mTimer == &timer; });
    if (found == mEntries.end())
        mEntries.push_back({&timer, due});
    else
        found->mDue = due;
    timer.mInterval.store(milliseconds);
    Arm();
}

void MessageScheduler::Stop(MessageTimer& timer)
{
    std::unique_lock<std::mutex> lock(mMutex);
    timer.mInterval.store(0);
    const auto found =
        std::find_if(mEntries.begin(), mEntries.end(), [&](const Entry& entry) { return entry.mTimer == &timer; });
    if (found != mEntries.end())
    {
        mEntries.erase(found);
        Arm();
    }
    WaitWhileRunning(&timer, lock);
}

int MessageScheduler::GetRunningCount()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<int>(mEntries.size());
}

void MessageScheduler::Add(MessageWakeSignal& signal)
{
    AttachToEventLoop();
    std::lock_guard<std::mutex> lock(mMutex);
    mSignals.push_back(&signal);
}

void MessageScheduler::Remove(MessageWakeSignal& signal)
{
    std::unique_lock<std::mutex> lock(mMutex);
    mSignals.erase(std::remove(mSignals.begin(), mSignals.end(), &signal), mSignals.end());
    WaitWhileRunning(&signal, lock);
}

void MessageScheduler::WakeMessageThread() noexcept
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(mWakeFd, &one, sizeof(one));
}

void MessageScheduler::WaitWhileRunning(const void* object, std::unique_lock<std::mutex>& lock)
{
    if (mRunningThread == std::this_thread::get_id())
        return;
    mCallbackDone.wait(lock, [&] { return mRunning != object; });
}

template <typename Callback>
void MessageScheduler::RunUnlocked(const void* object, std::unique_lock<std::mutex>& lock, Callback&& callback)
{
    // A callback can run a nested dispatch round: the outer one is marked again after it.
    const void* outer = mRunning;
    const std::thread::id outerThread = mRunningThread;
    mRunning = object;
    mRunningThread = std::this_thread::get_id();
    lock.unlock();
    callback();
    lock.lock();
    mRunning = outer;
    mRunningThread = outerThread;
    mCallbackDone.notify_all();
}

void MessageScheduler::Arm()
{
    if (mTimerFd < 0)
        return;
    itimerspec spec{};
    if (!mEntries.empty())
    {
        const auto earliest = std::min_element(mEntries.begin(), mEntries.end(), [](const Entry& a, const Entry& b) {
                                  return a.mDue < b.mDue;
                              })->mDue;
        // steady_clock is CLOCK_MONOTONIC; a time already past fires at once.
        const auto nanoseconds =
            std::chrono::duration_cast<std::chrono::nanoseconds>(earliest.time_since_epoch()).count();
        spec.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
        spec.it_value.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
        if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
            spec.it_value.tv_nsec = 1;
    }
    timerfd_settime(mTimerFd, TFD_TIMER_ABSTIME, &spec, nullptr);
}

void MessageScheduler::Dispatch()
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto timerRead = read(mTimerFd, &count, sizeof(count));
    [[maybe_unused]] const auto wakeRead = read(mWakeFd, &count, sizeof(count));
    RunTimers(Clock::now());
    if (RunSignals())
        WakeMessageThread();
}

void MessageScheduler::RunTimers(Clock::time_point start)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // Each timer due at the start runs once; its next time counts from the start.
    for (;;)
    {
        auto due = mEntries.end();
        for (auto entry = mEntries.begin(); entry != mEntries.end(); ++entry)
            if (entry->mDue <= start && (due == mEntries.end() || entry->mDue < due->mDue))
                due = entry;
        if (due == mEntries.end())
            break;
        MessageTimer* timer = due->mTimer;
        due->mDue = start + std::chrono::milliseconds(timer->mInterval.load());
        RunUnlocked(timer, lock, [timer] { Guarded("timer callback", [timer] { timer->timerCallback(); }); });
    }
    Arm();
}

bool MessageScheduler::RunSignals()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (std::size_t index = 0; index < mSignals.size(); ++index)
    {
        MessageWakeSignal* signal = mSignals[index];
        if (!signal->mRaised.exchange(false))
            continue;
        RunUnlocked(signal, lock, [signal] { Guarded("wake signal callback", [signal] { signal->mCallback(); }); });
    }
    // A signal moved past while the list changed during a callback is run on the next round.
    return std::any_of(mSignals.begin(), mSignals.end(),
                       [](const MessageWakeSignal* signal) { return signal->mRaised.load(); });
}

} // namespace Velmora::JuceVelmoraLib
