/*
 * Runs the message timers and the wake signal against a live JUCE message loop. Each test opens a
 * ScopedJuceInitialiser_GUI first, which makes the test's own thread the message thread. It then
 * either pumps the loop, so that due callbacks run, or polls JUCE's descriptors without pumping,
 * which shows whether anything would wake the loop. Minimum call counts are waited for with
 * PumpUntil, so a slow machine delays a test before it fails one.
 */
#include "jucevelmoralib/src/timers/messagemultitimer.h"
#include "jucevelmoralib/src/timers/messagetimer.h"
#include "jucevelmoralib/src/timers/messagewakesignal.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace Velmora::JuceVelmoraLib;

void Pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Pumps until the condition holds or two seconds pass. A loaded machine (or a sanitizer) may run
// a timer late, never early.
void PumpUntil(const std::function<bool()>& done)
{
    // Running out of time is silent here; the expectations after each call report what was not
    // reached.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done() && std::chrono::steady_clock::now() < end)
        Pump(5);
}

// True when one of JUCE's event descriptors becomes ready within the time: something would
// wake the message thread.
bool EventLoopWakesWithin(int milliseconds)
{
    std::vector<pollfd> descriptors;
    for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        descriptors.push_back({fd, POLLIN, 0});
    // poll only looks at the descriptors and reads nothing, so a wake found here is still pending
    // for the next Pump. A timeout gives 0 and an error gives -1; both count as no wake.
    return poll(descriptors.data(), static_cast<nfds_t>(descriptors.size()), milliseconds) > 0;
}

class CountingTimer : public MessageTimer
{
public:
    // Stopped here because a callback arriving during the base destructor would find mAction and
    // this override already gone.
    ~CountingTimer() override { stopTimer(); }
    void timerCallback() override
    {
        // Counted before the action runs, so a call whose action throws still counts; the throwing
        // timer below relies on that.
        ++mCalls;
        // Once false it stays false, so a single call on a wrong thread is remembered to the end.
        mOnMessageThread = mOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        if (mAction)
            mAction();
    }
    int mCalls = 0;
    bool mOnMessageThread = true;
    std::function<void()> mAction;
};

class CountingMultiTimer : public MessageMultiTimer
{
public:
    ~CountingMultiTimer() override
    {
        stopTimer(1);
        stopTimer(2);
    }
    // The id is used directly as the index, so ids must be 0 to 2; the tests use 1 and 2.
    void timerCallback(int id) override { ++mCalls[id]; }
    int mCalls[3] = {};
};

TEST(MessageTimer, RunsOnTheMessageThreadAndNothingWakesOnceStopped)
{
    juce::ScopedJuceInitialiser_GUI gui;
    CountingTimer fast, once;
    fast.startTimer(10);
    once.mAction = [&once] { once.stopTimer(); };
    once.startTimer(30);
    CountingMultiTimer multi;
    multi.startTimer(1, 15);
    // A minute is far longer than the test pumps, so any call of id 2 would mean that the ids
    // share their timing.
    multi.startTimer(2, 60000);
    EXPECT_TRUE(multi.isTimerRunning(1));
    EXPECT_EQ(multi.getTimerInterval(2), 60000);
    const auto start = std::chrono::steady_clock::now();
    Pump(100);
    PumpUntil([&] { return fast.mCalls >= 5 && once.mCalls >= 1 && multi.mCalls[1] >= 3; });
    const auto pumped =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(fast.mCalls, 5);
    // The bound follows the time really pumped: 100 ms allow at most 100 / 10 + 1 = 11 calls.
    EXPECT_LE(fast.mCalls, pumped / 10 + 1) << "a 10 ms timer in " << pumped << " ms";
    EXPECT_TRUE(fast.mOnMessageThread);
    EXPECT_EQ(once.mCalls, 1) << "a timer that stops in its callback";
    EXPECT_FALSE(once.isTimerRunning());
    EXPECT_GE(multi.mCalls[1], 3);
    EXPECT_EQ(multi.mCalls[2], 0);

    // A callback that throws is logged and the timer goes on.
    CountingTimer throwing;
    throwing.mAction = [] { throw std::runtime_error("fault"); };
    throwing.startTimer(5);
    PumpUntil([&throwing] { return throwing.mCalls >= 2; });
    EXPECT_GE(throwing.mCalls, 2);
    throwing.stopTimer();

    fast.stopTimer();
    multi.stopTimer(1);
    multi.stopTimer(2);
    EXPECT_EQ(MessageTimer::GetRunningCount(), 0);
    Pump(20); // what was already due
    EXPECT_FALSE(EventLoopWakesWithin(300)) << "a stopped timer must not wake the message thread";
    // A timer restarted later runs again.
    const int before = fast.mCalls;
    fast.startTimer(5);
    // Nothing is pumped here, so the wake is seen before any callback has run; the next line lets
    // it run.
    EXPECT_TRUE(EventLoopWakesWithin(2000));
    PumpUntil([&] { return fast.mCalls > before; });
    EXPECT_GT(fast.mCalls, before);
}

TEST(MessageTimer, StoppingFromAnotherThreadWaitsForTheRunningCallback)
{
    juce::ScopedJuceInitialiser_GUI gui;
    CountingTimer timer;
    std::atomic<bool> inCallback{false};
    std::atomic<bool> callbackDone{false};
    // The sleep holds the callback open so that stopTimer arrives in the middle of it.
    // callbackDone is set last, so finding it true right after stopTimer returns shows that the
    // stop waited.
    timer.mAction = [&] {
        inCallback = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        callbackDone = true;
    };
    timer.startTimer(1);
    bool doneWhenStopped = false;
    std::thread stopper([&] {
        while (!inCallback.load())
            std::this_thread::yield();
        timer.stopTimer();
        doneWhenStopped = callbackDone.load();
    });
    PumpUntil([&callbackDone] { return callbackDone.load(); });
    // Gives the 1 ms timer time to fire again if the stop had failed; the count of 1 below depends
    // on this.
    Pump(50);
    stopper.join();
    EXPECT_TRUE(doneWhenStopped);
    EXPECT_EQ(timer.mCalls, 1);
}

TEST(MessageWakeSignal, RaisesFromAnyThreadRunOnceOnTheMessageThread)
{
    juce::ScopedJuceInitialiser_GUI gui;
    int calls = 0;
    bool onMessageThread = true;
    MessageWakeSignal signal([&] {
        ++calls;
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    });
    EXPECT_FALSE(EventLoopWakesWithin(100));
    std::thread raiser([&] {
        for (int i = 0; i < 100; ++i)
            signal.Raise();
    });
    // Joined before any pumping, so all 100 raises come before the first callback and must
    // collapse into one.
    raiser.join();
    EXPECT_TRUE(EventLoopWakesWithin(100));
    PumpUntil([&calls] { return calls >= 1; });
    Pump(30);
    EXPECT_EQ(calls, 1) << "raises before the callback ran give one call";
    EXPECT_TRUE(onMessageThread);
    EXPECT_FALSE(EventLoopWakesWithin(100));
    // A raise after the callback has run must give a new call.
    signal.Raise();
    PumpUntil([&calls] { return calls >= 2; });
    EXPECT_EQ(calls, 2);
}

} // namespace
