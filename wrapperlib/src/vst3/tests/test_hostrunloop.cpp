// JUCE's dispatch moving between the plug-in's own message thread and host run loops: a fake
// host run loop runs on its own thread, as a host's UI thread would.
#include "wrapperlib/src/vst3/tests/controllertestsupport.h"
#include "wrapperlib/src/vst3/tests/vst3testhost.h"

#include "basictools/resources.h"
#include "wrapperlib/src/vst3/basecontroller.h"
#include "wrapperlib/src/vst3/pluginmessagethread.h"

#include <pluginterfaces/gui/iplugview.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <thread>

namespace {

using namespace Steinberg;
using namespace Velmora;
using namespace Velmora::WrapperLib;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Initialised before main starts the tests, so whatever the call sets up is in place before the
// first controller or message thread of this program is made.
const fs::path kUserData = ControllerTest::MakeUserDataFolder("halx_runloop_user_");

// A host run loop on its own thread: polls the registered descriptors, calls the handlers of
// the ready ones and the due timers, and runs tasks handed to it (as host UI code would).
class FakeRunLoop final : public Linux::IRunLoop
{
public:
    // The loop is live from construction on: its thread begins its rounds at once, with nothing
    // registered yet.
    FakeRunLoop() : mThread([this] { Run(); }) {}
    ~FakeRunLoop()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
        }
        // Joins after the lock is given up, since Run needs the same mutex to see the flag. The
        // round under way still finishes; tasks that no round has taken yet are dropped.
        mThread.join();
    }

    // Runs work on the loop's thread and waits for it.
    void Call(std::function<void()> work)
    {
        // These locals are captured by reference in the queued task, which is sound because Call
        // does not return before the task has set done. For the same reason Call must not be used
        // on the loop's own thread: it would wait for itself.
        std::mutex doneMutex;
        std::condition_variable doneSignal;
        bool done = false;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mTasks.push_back([&] {
                work();
                std::lock_guard<std::mutex> doneLock(doneMutex);
                done = true;
                // Notified while the lock is still held, so the waiting caller cannot return and
                // destroy the condition variable while it is being signalled.
                doneSignal.notify_one();
            });
        }
        std::unique_lock<std::mutex> doneLock(doneMutex);
        doneSignal.wait(doneLock, [&] { return done; });
    }

    std::thread::id ThreadId() const { return mThread.get_id(); }
    // Event handlers and timers together; 0 means that nothing at all is registered with this
    // loop.
    std::size_t HandlerCount()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mHandlers.size() + mTimers.size();
    }
    std::size_t DescriptorCount()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mHandlers.size();
    }
    int FdCalls() const { return mFdCalls.load(); }
    // A loop may serve only one of the two ways.
    void ServeDescriptors(bool on) { mServeDescriptors = on; }
    // While timers are off their due times stand still, so a timer whose time has passed in
    // between fires in the first round after they are switched on again.
    void ServeTimers(bool on) { mServeTimers = on; }
    int TimerCalls() const { return mTimerCalls.load(); }
    // The intervals of the registered timers, in registration order.
    std::vector<Linux::TimerInterval> TimerIntervals()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<Linux::TimerInterval> intervals;
        for (const Timer& t : mTimers)
            intervals.push_back(static_cast<Linux::TimerInterval>(t.mInterval.count()));
        return intervals;
    }

    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // One handler may be registered for several descriptors; each registration gets its own
        // entry, and unregistering the handler removes all of them.
        mHandlers.push_back({handler, fd});
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::erase_if(mHandlers, [handler](const Handler& h) { return h.mHandler == handler; });
        return kResultOk;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The first due time is the moment of registration, so the first call comes in the next
        // pass over the timers and not one interval later.
        mTimers.push_back({handler, std::chrono::milliseconds(ms), Clock::now()});
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::erase_if(mTimers, [handler](const Timer& t) { return t.mHandler == handler; });
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop_iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            // The caller receives a reference of its own and has to release it; the tests check
            // that count at the end.
            addRef();
            *obj = static_cast<Linux::IRunLoop*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRef; }
    // The count never deletes the object, which lives on the test's stack. It starts at 1, so a
    // value of 1 means that every reference taken since has been given back.
    uint32 PLUGIN_API release() override { return --mRef; }
    int References() const { return static_cast<int>(mRef.load()); }

private:
    struct Handler
    {
        Linux::IEventHandler* mHandler;
        int mFd;
    };
    struct Timer
    {
        Linux::ITimerHandler* mHandler;
        std::chrono::milliseconds mInterval;
        Clock::time_point mNext;
    };

    // Takes the mutex itself, so it must be called without it. Handler and descriptor both have to
    // match, because one handler can stand for several descriptors.
    bool Registered(Linux::IEventHandler* handler, int fd)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return std::any_of(mHandlers.begin(), mHandlers.end(),
                           [&](const Handler& h) { return h.mHandler == handler && h.mFd == fd; });
    }

    // One round runs the queued tasks, then the ready descriptors, then the due timers. No
    // callback is made with the mutex held: tasks and handlers call back into the register and
    // unregister methods, which lock the same non-recursive mutex.
    void Run()
    {
        for (;;)
        {
            std::deque<std::function<void()>> tasks;
            std::vector<Handler> handlers;
            {
                std::lock_guard<std::mutex> lock(mMutex);
                if (mStop)
                    return;
                // Tasks queued from here on wait for the next round. The handlers are copied
                // before the tasks run, so one that a task registers is first polled in the next
                // round too.
                tasks.swap(mTasks);
                handlers = mHandlers;
            }
            for (auto& task : tasks)
                task();
            std::vector<pollfd> fds;
            if (mServeDescriptors)
                for (const Handler& h : handlers)
                    fds.push_back({h.mFd, POLLIN, 0});
            // With descriptors the poll waits at most 1 ms, without them the thread sleeps 1 ms.
            // Either way the loop does not spin, and new tasks, due timers and the stop flag are
            // noticed soon.
            if (fds.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            else
                ::poll(fds.data(), fds.size(), 1);
            // Index i means the same entry in fds and handlers, because fds was filled from that
            // copy in order; with descriptors switched off fds is empty and the loop does nothing.
            for (std::size_t i = 0; i < fds.size(); ++i)
                // A handler unregistered by an earlier callback of this round is not called.
                if ((fds[i].revents & POLLIN) != 0 && Registered(handlers[i].mHandler, handlers[i].mFd))
                {
                    ++mFdCalls;
                    handlers[i].mHandler->onFDIsSet(handlers[i].mFd);
                }
            // Due handlers are collected under the lock and called after it is released, so that
            // onTimer may register or unregister timers.
            std::vector<Linux::ITimerHandler*> due;
            {
                std::lock_guard<std::mutex> lock(mMutex);
                const auto now = Clock::now();
                for (Timer& t : mTimers)
                    if (mServeTimers && now >= t.mNext)
                    {
                        // Counted from now and not from the missed due time, so lost ticks are not
                        // made up: a 10 ms timer noticed 30 ms late gets one call, not three.
                        t.mNext = now + t.mInterval;
                        due.push_back(t.mHandler);
                    }
            }
            for (Linux::ITimerHandler* handler : due)
            {
                // An earlier timer callback of this round may have unregistered this one; its
                // pointer is then no longer to be used, so the registration is looked up again
                // right before the call.
                bool still = false;
                {
                    std::lock_guard<std::mutex> lock(mMutex);
                    still = std::any_of(mTimers.begin(), mTimers.end(),
                                        [handler](const Timer& t) { return t.mHandler == handler; });
                }
                if (still)
                {
                    ++mTimerCalls;
                    handler->onTimer();
                }
            }
        }
    }

    std::mutex mMutex;
    bool mStop = false;
    std::deque<std::function<void()>> mTasks;
    std::vector<Handler> mHandlers;
    std::vector<Timer> mTimers;
    std::atomic<int> mFdCalls{0};
    std::atomic<int> mTimerCalls{0};
    std::atomic<bool> mServeDescriptors{true};
    std::atomic<bool> mServeTimers{true};
    std::atomic<uint32> mRef{1};
    std::thread mThread; // last: starts when everything else exists
};

// The editor's frame as a host gives it: offers the host's run loop (or none).
class FakeFrame final : public IPlugFrame
{
public:
    // Keeps a plain pointer without a reference, so the loop must outlive the frame. Null stands
    // for a host that offers no run loop.
    explicit FakeFrame(FakeRunLoop* loop) : mLoop(loop) {}
    tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override { return kResultOk; }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        // The question is passed on to the loop, so the reference added is the loop's and not the
        // frame's.
        if (mLoop != nullptr && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop_iid))
            return mLoop->queryInterface(iid, obj);
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame_iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRef; }
    uint32 PLUGIN_API release() override { return --mRef; }

private:
    FakeRunLoop* mLoop;
    std::atomic<uint32> mRef{1};
};

// What ran on the message thread, in order: (producer, sequence number, thread).
struct Journal
{
    struct Entry
    {
        int mProducer;
        int mSeq;
        std::thread::id mThread;
    };
    void Post(int producer, int seq)
    {
        // The callback holds a bare pointer to this journal, so the journal has to stay alive
        // until all its posts have run; the tests wait for the full count before it goes out of
        // scope.
        juce::MessageManager::callAsync([this, producer, seq] {
            std::lock_guard<std::mutex> lock(mMutex);
            mEntries.push_back({producer, seq, std::this_thread::get_id()});
        });
    }
    // Returns a copy as soon as count entries are there, or after 10 s whatever has arrived by
    // then. It reports no timeout itself: the size check in ExpectFifo catches a short result.
    std::vector<Entry> WaitFor(std::size_t count)
    {
        const auto end = Clock::now() + std::chrono::seconds(10);
        for (;;)
        {
            {
                std::lock_guard<std::mutex> lock(mMutex);
                if (mEntries.size() >= count || Clock::now() > end)
                    return mEntries;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::mutex mMutex;
    std::vector<Entry> mEntries;
};

// Every producer's entries appear in its posting order, none missing or doubled.
void ExpectFifo(const std::vector<Journal::Entry>& entries, int producers, int perProducer)
{
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(producers * perProducer));
    // The sequence number expected next from each producer. With two producers of two posts, the
    // order (1,0) (0,0) (0,1) (1,1) passes, as producers may interleave; (0,1) before (0,0) fails,
    // since 0 is expected first.
    std::vector<int> next(static_cast<std::size_t>(producers), 0);
    for (const auto& e : entries)
    {
        ASSERT_EQ(e.mSeq, next[static_cast<std::size_t>(e.mProducer)]) << "producer " << e.mProducer;
        ++next[static_cast<std::size_t>(e.mProducer)];
    }
}

// Counts timer callbacks and where they ran.
class CountingTimer final : public juce::Timer
{
public:
    // Runs on whichever thread dispatches JUCE's messages at the time, while the test thread
    // counts, hence the mutex. The recorded thread ids show on which side of a switch a tick ran.
    void timerCallback() override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mThreads.push_back(std::this_thread::get_id());
    }
    std::size_t CountOn(std::thread::id thread)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return static_cast<std::size_t>(std::count(mThreads.begin(), mThreads.end(), thread));
    }
    // Counts ticks on the given thread since the timer was made, not since this call. To prove
    // fresh ticks, callers add a number to an earlier CountOn result.
    bool WaitOn(std::thread::id thread, std::size_t count)
    {
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (CountOn(thread) < count)
        {
            if (Clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::mutex mMutex;
    std::vector<std::thread::id> mThreads;
};

// Asks through the message queue, so the answer is the thread that dispatches at this moment, be
// it the plug-in's own or a host loop's. It blocks for the answer and must not be called on that
// thread itself.
std::thread::id MessageThreadId()
{
    std::thread::id id;
    juce::WaitableEvent done;
    juce::MessageManager::callAsync([&] {
        id = std::this_thread::get_id();
        done.signal();
    });
    EXPECT_TRUE(done.wait(10000));
    return id;
}

// --- a last user released on the own message thread ---------------------------------------------

// Runs work in a callback of the message thread; false when it did not return within 10 s. The
// work waits until the post has returned: work that ends the thread shuts JUCE's message queue
// down, which the post still holds while it leaves.
bool RunOnMessageThread(std::function<void()> work)
{
    // Shared for two reasons: callAsync needs a copyable callable, which a packaged_task is not,
    // and the task must outlive this function when the wait below gives up first.
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(work));
    std::future<void> done = task->get_future();
    auto posted = std::make_shared<std::promise<void>>();
    std::shared_future<void> postReturned = posted->get_future().share();
    juce::MessageManager::callAsync([task, postReturned] {
        // The wait is bounded, so the message thread cannot hang here for good even if the signal
        // never comes.
        postReturned.wait_for(std::chrono::seconds(10));
        (*task)();
    });
    posted->set_value();
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return false;
    try
    {
        // The future is ready at this point, so get does not block; it passes on an exception
        // thrown by the work, and one that is not a future_error leaves this function.
        done.get();
        return true;
    }
    catch (const std::future_error&)
    {
        return false; // dropped unrun
    }
}

// The exit codes of the child below, each a check that failed.
const std::map<int, const char*> kReleaseFailures = {
    {40, "the release in a callback of the own thread did not return"},
    {41, "dispatch still running after the last user's release"},
    {42, "no working own thread for the next first user"},
    {43, "no timer ran on the new thread"},
    {44, "released and taken again in one callback: it did not return, or the thread did not go on"},
    {45, "the last release before the exit did not return"},
};

// Releases the last user in callbacks of the own thread: once alone, once with a new user taken
// in the same callback, and once right before the process exits.
[[noreturn]] void ReleaseOnTheOwnThreadAndExit()
{
    // Held by plain pointers because each release has to happen inside a callback, at a chosen
    // moment, and not at the end of a scope.
    auto* user = new PluginMessageThread::User;
    bool stopped = false;
    if (!RunOnMessageThread([&] {
            delete user;
            // Read inside the same callback, directly after the release: both answers must already
            // be no, although the thread that is ending still executes this very code.
            stopped = !PluginMessageThread::IsRunning() && !PluginMessageThread::IsOwnThreadRunning();
        }))
        std::_Exit(40);
    if (!stopped)
        std::_Exit(41);

    // Taken on the main thread after the old message thread was told to end. A working new thread
    // must come up, and its id is kept to recognise it later.
    user = new PluginMessageThread::User;
    std::thread::id own;
    if (!PluginMessageThread::IsOwnThreadRunning() || !RunOnMessageThread([&] { own = std::this_thread::get_id(); }))
        std::_Exit(42);
    CountingTimer timer;
    // The timer is started and stopped in callbacks of the message thread. Three ticks on the new
    // thread show that JUCE's timers work there and not just posted calls.
    if (!RunOnMessageThread([&] { timer.startTimer(5); }) || !timer.WaitOn(own, 3)
        || !RunOnMessageThread([&] { timer.stopTimer(); }))
        std::_Exit(43);

    // The number of users drops to zero and rises again before the callback returns, so the end
    // that the release asked for has to be called off.
    if (!RunOnMessageThread([&] {
            delete user;
            user = new PluginMessageThread::User;
        }))
        std::_Exit(44);
    // Gives an end that was not called off time to take effect before the thread is examined.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::thread::id still;
    // The id must be the same as before: the old thread has to go on, and a replacement thread
    // would not do.
    if (!PluginMessageThread::IsOwnThreadRunning() || !RunOnMessageThread([&] { still = std::this_thread::get_id(); })
        || still != own)
        std::_Exit(44);

    if (!RunOnMessageThread([&] { delete user; }))
        std::_Exit(45);
    // Unlike the _Exit calls above, this runs the exit handlers and static destructors, right
    // after the message thread was released from within. If that blocks, the parent sees it as a
    // child that does not end.
    std::exit(0);
}

TEST(HostRunLoop, TheLastUserReleasedOnTheOwnThreadLeavesItToEndOnItsOwn)
{
    // In a child process: a release that waits for itself hangs there, not here.
    const pid_t child = fork();
    // fork copies just the calling thread into the child, which therefore gets its message thread
    // by creating a User of its own.
    ASSERT_GE(child, 0);
    if (child == 0)
        ReleaseOnTheOwnThreadAndExit();
    int status = 0;
    pid_t ended = 0;
    const auto end = Clock::now() + std::chrono::seconds(60);
    // With WNOHANG waitpid returns 0 while the child still runs, which lets this loop keep its own
    // deadline instead of blocking for good.
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0)
    {
        // Killed and then waited for, so that neither a hanging process nor a zombie is left
        // behind.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the child did not end within a minute";
    }
    ASSERT_EQ(ended, child);
    // A crash in the child ends it by a signal and leaves no exit code, so this is checked before
    // the code is looked up.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    const auto failure = kReleaseFailures.find(WEXITSTATUS(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << (failure != kReleaseFailures.end() ? failure->second : "");
}

TEST(HostRunLoop, PostedWorkAndTimersFollowTheDispatchWithNothingLostOrReordered)
{
    PluginMessageThread::User user;
    FakeRunLoop loop;
    ASSERT_TRUE(PluginMessageThread::IsOwnThreadRunning());
    const std::thread::id own = MessageThreadId();
    // The later checks tell the two sides apart by thread id, so they would mean nothing if both
    // were the same thread.
    ASSERT_NE(own, loop.ThreadId());

    CountingTimer timer;
    // Started before the switch and left running through it, so the same timer has to tick first
    // on the host's thread and later on the own one again.
    juce::MessageManager::callAsync([&timer] { timer.startTimer(5); });

    FakeFrame frame(&loop);
    // The loop comes with a reference that the test owns; it is given back after the detach,
    // before the references are counted.
    Linux::IRunLoop* offered = PluginMessageThread::RunLoopOfFrame(&frame);
    ASSERT_EQ(offered, &loop);
    bool attached = false;
    // Attached from a task on the loop's thread, as a host would call it from its UI thread.
    loop.Call([&] { attached = PluginMessageThread::AttachHostRunLoop(offered); });
    ASSERT_TRUE(attached);
    EXPECT_FALSE(PluginMessageThread::IsOwnThreadRunning());
    EXPECT_EQ(PluginMessageThread::GetHostRunLoop(), &loop);
    EXPECT_GT(loop.DescriptorCount(), 0u) << "JUCE's descriptors registered";
    EXPECT_GT(loop.HandlerCount(), loop.DescriptorCount()) << "and a timer";

    // Three threads post at once; everything runs on the loop's thread in each one's order.
    Journal journal;
    constexpr int kProducers = 3;
    constexpr int kEach = 400;
    {
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p)
            producers.emplace_back([&journal, p] {
                for (int i = 0; i < kEach; ++i)
                    journal.Post(p, i);
            });
        for (auto& t : producers)
            t.join();
    }
    // 3 producers with 400 posts each, so 1200 entries are awaited.
    auto entries = journal.WaitFor(kProducers * kEach);
    ExpectFifo(entries, kProducers, kEach);
    for (const auto& e : entries)
        ASSERT_EQ(e.mThread, loop.ThreadId());
    EXPECT_TRUE(timer.WaitOn(loop.ThreadId(), 3)) << "JUCE timers run on the host's thread";

    // Either way of the loop alone serves everything: its descriptor events, or its timer.
    for (const bool descriptors : {true, false})
    {
        SCOPED_TRACE(descriptors ? "descriptors only" : "timer only");
        // Between two rounds of the loop, so that no call of the other kind is under way.
        loop.Call([&] {
            loop.ServeDescriptors(descriptors);
            loop.ServeTimers(!descriptors);
        });
        // The tallies so far are taken after the switch, so that later growth comes from the one
        // way still served.
        const int fdCalls = loop.FdCalls();
        const int timerCalls = loop.TimerCalls();
        const std::size_t ticks = timer.CountOn(loop.ThreadId());
        Journal one;
        for (int i = 0; i < 50; ++i)
            one.Post(0, i);
        ExpectFifo(one.WaitFor(50), 1, 50);
        EXPECT_TRUE(timer.WaitOn(loop.ThreadId(), ticks + 3));
        // Checks both directions in one line: the way being served must have been called, and the
        // count of the other must not have moved at all.
        EXPECT_EQ(loop.FdCalls() > fdCalls, descriptors);
        EXPECT_EQ(loop.TimerCalls() > timerCalls, !descriptors);
    }
    loop.Call([&] {
        loop.ServeDescriptors(true);
        loop.ServeTimers(true);
    });

    // A host call on another thread takes the lock through the host loop.
    std::thread([] {
        PluginMessageThread::Lock lock;
        // Asked on the thread that took the lock, because the answer concerns the calling thread.
        EXPECT_TRUE(juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager());
    }).join();

    // Work still pending when the frame goes runs afterwards, in order, on the own thread.
    Journal pending;
    bool detached = false;
    loop.Call([&] {
        // Posted from a task, so the dispatching thread is busy right here and the entries are
        // still queued when the detach begins.
        for (int i = 0; i < 300; ++i)
            pending.Post(0, i);
        detached = PluginMessageThread::DetachHostRunLoop(offered);
    });
    offered->release();
    ASSERT_TRUE(detached);
    EXPECT_TRUE(PluginMessageThread::IsOwnThreadRunning());
    EXPECT_EQ(PluginMessageThread::GetHostRunLoop(), nullptr);
    EXPECT_EQ(loop.HandlerCount(), 0u) << "nothing of ours stays registered with the host";
    entries = pending.WaitFor(300);
    ExpectFifo(entries, 1, 300);
    const std::thread::id ownAgain = MessageThreadId();
    EXPECT_NE(ownAgain, loop.ThreadId());
    // Not a single entry may have run on the loop's thread during the detach.
    for (const auto& e : entries)
        ASSERT_EQ(e.mThread, ownAgain);
    EXPECT_TRUE(timer.WaitOn(ownAgain, 3)) << "the timer goes on after the switch back";
    // A baseline taken after the detach; the pause further down is long enough for several 10 ms
    // ticks, so a timer left behind would raise the count.
    const int timerCalls = loop.TimerCalls();

    juce::WaitableEvent stopped;
    juce::MessageManager::callAsync([&] {
        timer.stopTimer();
        stopped.signal();
    });
    ASSERT_TRUE(stopped.wait(10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(loop.TimerCalls(), timerCalls) << "the host loop's timer is no longer called";
    EXPECT_EQ(loop.References(), 1) << "every reference of the run loop given back";

    EXPECT_FALSE(PluginMessageThread::DetachHostRunLoop(&loop)) << "not attached any more";
    EXPECT_FALSE(PluginMessageThread::AttachHostRunLoop(nullptr));

    // From the own message thread, or under its lock, the switch is refused (that thread could
    // not be stopped) and dispatch stays where it is.
    bool fromOwnThread = true;
    juce::WaitableEvent tried;
    juce::MessageManager::callAsync([&] {
        fromOwnThread = PluginMessageThread::AttachHostRunLoop(&loop);
        tried.signal();
    });
    ASSERT_TRUE(tried.wait(10000));
    EXPECT_FALSE(fromOwnThread);
    // Starts with the wrong answer, so the check below also fails if the attempt does not set it.
    bool underLock = true;
    std::thread([&] {
        PluginMessageThread::Lock lock;
        underLock = PluginMessageThread::AttachHostRunLoop(&loop);
    }).join();
    EXPECT_FALSE(underLock);
    EXPECT_TRUE(PluginMessageThread::IsOwnThreadRunning());
    // A refused attach must leave no trace: no registration and no reference on the loop.
    EXPECT_EQ(loop.HandlerCount(), 0u);
    EXPECT_EQ(loop.References(), 1);
}

// Nothing pending: the host loop's timer slows down, for a loop that serves no descriptors, and
// goes once the loop has served one; work found by a tick brings it back to its short interval.
// Work runs throughout.
TEST(HostRunLoop, TheHostLoopsTimerSlowsDownOrGoesWhileItFindsNothingAndRunsFastForWork)
{
    PluginMessageThread::User user;
    FakeRunLoop loop;
    // Switched off before the attach, so the loop cannot have served a descriptor when the idle
    // interval is checked; one served would make the timer go instead of slowing down.
    loop.Call([&] { loop.ServeDescriptors(false); });
    FakeFrame frame(&loop);
    Linux::IRunLoop* offered = PluginMessageThread::RunLoopOfFrame(&frame);
    bool attached = false;
    loop.Call([&] { attached = PluginMessageThread::AttachHostRunLoop(offered); });
    ASSERT_TRUE(attached);
    using Intervals = std::vector<Linux::TimerInterval>;
    // Polls until the registered intervals equal the wanted list, or for 10 s, and returns what is
    // there so that a failure prints it. The whole list is compared: {100} means exactly one
    // timer, and a 10 ms one left beside it would fail.
    const auto waitFor = [&](const Intervals& wanted) {
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (loop.TimerIntervals() != wanted && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return loop.TimerIntervals();
    };
    EXPECT_EQ(waitFor({100}), Intervals{100}) << "no descriptors served, idle: every 100 ms";

    // A timer of the plug-in keeps finding work for the ticks.
    CountingTimer timer;
    juce::MessageManager::callAsync([&timer] { timer.startTimer(5); });
    EXPECT_EQ(waitFor({10}), Intervals{10}) << "busy: every 10 ms";
    // Asks for 20 ticks, so the timer is seen to keep going on the loop's thread and not just to
    // start.
    EXPECT_TRUE(timer.WaitOn(loop.ThreadId(), 20));
    juce::WaitableEvent stopped;
    juce::MessageManager::callAsync([&] {
        timer.stopTimer();
        stopped.signal();
    });
    ASSERT_TRUE(stopped.wait(10000));
    EXPECT_EQ(waitFor({100}), Intervals{100}) << "idle again";

    // Once the loop serves descriptors, its polls run what comes: the idle timer goes.
    loop.Call([&] { loop.ServeDescriptors(true); });
    Journal journal;
    // The posts make JUCE's descriptors ready, so the loop gets to serve them, which is the
    // condition for dropping the timer.
    for (int i = 0; i < 50; ++i)
        journal.Post(0, i);
    ExpectFifo(journal.WaitFor(50), 1, 50);
    EXPECT_EQ(waitFor({}), Intervals{}) << "descriptors served, idle: no timer";
    // A second batch after the timer is gone: these posts can reach the loop through its
    // descriptors alone.
    Journal later;
    for (int i = 0; i < 50; ++i)
        later.Post(0, i);
    ExpectFifo(later.WaitFor(50), 1, 50);
    juce::MessageManager::callAsync([&timer] { timer.startTimer(5); });
    // The ticks of the busy phase above are already in this count, so ten further ones are
    // demanded.
    const std::size_t ticks = timer.CountOn(loop.ThreadId());
    EXPECT_TRUE(timer.WaitOn(loop.ThreadId(), ticks + 10)) << "JUCE timers run without the host loop's timer";
    juce::WaitableEvent stoppedAgain;
    juce::MessageManager::callAsync([&] {
        timer.stopTimer();
        stoppedAgain.signal();
    });
    ASSERT_TRUE(stoppedAgain.wait(10000));

    bool detached = false;
    loop.Call([&] { detached = PluginMessageThread::DetachHostRunLoop(offered); });
    offered->release();
    EXPECT_TRUE(detached);
    EXPECT_EQ(loop.HandlerCount(), 0u);
}

// --- through the controller ------------------------------------------------------------------------

std::string Contents()
{
    // The text begins directly after the raw string's opening bracket because an XML declaration
    // must be the very first thing in a document; a line break before it would make the file
    // malformed.
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode version="1.0.0">
  <processor instance="RunLoopMain" libname="halcyonxProcessor" libpath="unused" libpath64="../x86_64-linux"/>
  <vst>
    <param name="Level" defaultvalnorm="0.25" unit="%"/>
  </vst>
  <internal>
    <param name="PluginEnabled" processor_paramname="DONT_TRANSMIT_TO_ENGINE" defaultvalnorm="1"/>
    <param name="MIDI Assign" processor_paramname="DONT_TRANSMIT_TO_ENGINE" defaultvalnorm="0" notsetmodified="1"/>
    <param name="CurrentParamIdSelectedForMidiCCAssignment" processor_paramname="DONT_TRANSMIT_TO_ENGINE" defaultvalnorm="-1"/>
    <param name="MIDI Channel" processor_paramname="DONT_TRANSMIT_TO_ENGINE"><item text="All"/><item from="1" to="16"/></param>
    <param name="ParamIdMidiAssignmentChanged" datasize="24" notsetmodified="1" processor_paramname="DONT_TRANSMIT_TO_ENGINE"/>
    <param name="CPU" defaultvalnorm="0" notsetmodified="1"/>
    <param name="StateSynchronisation" defaultvalnorm="0" processor_paramname="DONT_TRANSMIT_TO_ENGINE" notsetmodified="1"/>
  </internal>
</rootnode>
)";
}

struct ContentsFolder
{
    explicit ContentsFolder(const std::string& name, const std::string& text)
    {
        // The process id in the name keeps test processes that run at the same time apart; a
        // folder left by an earlier process with the same id is removed first.
        mFolder = fs::temp_directory_path() / ("halx_runloop_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        // The temporary stream is destroyed at the end of this statement, so the file is written
        // and closed before its folder is added to the search paths.
        std::ofstream(mFolder / (name + ".xml")) << text;
        Resources::GetInstance()->AddNewResourcesPath(mFolder.string() + "/");
    }
    ~ContentsFolder() { fs::remove_all(mFolder); }
    fs::path mFolder;
};

class TestController : public BaseController
{
public:
    // The name must be the one given to ContentsFolder: "runloop" stands for runloop.xml in that
    // folder. It is set here so that it is known before initialize is called.
    explicit TestController(const std::string& name) { InitFileNames(name + ".xml"); }
};

// Where a parameter's changes were seen.
class ThreadWatcher final : public IParamListener
{
public:
    // Parameter id and value are ignored; what counts is the thread on which the change is
    // reported.
    void OnParamValueChanged(std::uint32_t, const ParamValue*, std::int32_t) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mThreads.push_back(std::this_thread::get_id());
    }
    // index counts the reports of this watcher from 0. After 10 s without that report it returns
    // an empty id, which equals no running thread, so a comparison with a loop's thread fails.
    std::thread::id WaitForOne(std::size_t index)
    {
        const auto end = Clock::now() + std::chrono::seconds(10);
        for (;;)
        {
            {
                std::lock_guard<std::mutex> lock(mMutex);
                if (mThreads.size() > index)
                    return mThreads[index];
            }
            if (Clock::now() > end)
                return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::mutex mMutex;
    std::vector<std::thread::id> mThreads;
};

// A change posted from a worker thread: where it ran.
std::thread::id PostFromWorker(BaseController& c, ThreadWatcher& watcher, std::size_t index, float value)
{
    // The worker is a fresh thread, so the change cannot start out on a loop's thread. The caller
    // passes the number of reports already seen, as watchOne does with 0, 1 and 2.
    std::thread([&c, value] { c.PostParamToMessageThread(BaseController::kPostStore, 0, 0, ParamValue(value)); })
        .join();
    return watcher.WaitForOne(index);
}

TEST(HostRunLoop, TwoControllersHandTheDispatchOnAsTheirFramesComeAndGo)
{
    ContentsFolder folder("runloop", Contents());
    auto* host = new PluginTest::HostApplication();
    FakeRunLoop loopA;
    FakeRunLoop loopB;
    FakeFrame frameA(&loopA);
    FakeFrame frameA2(&loopA);
    FakeFrame frameB(&loopB);
    FakeFrame noLoop(nullptr);
    {
        // The inner scope destroys both controllers before the loops' references are counted at
        // the end.
        TestController one("runloop");
        TestController two("runloop");
        ASSERT_EQ(one.initialize(host), kResultOk);
        ASSERT_EQ(two.initialize(host), kResultOk) << "a second load of the same contents file";
        ThreadWatcher watchOne;
        ThreadWatcher watchTwo;
        one.RegisterController(0, &watchOne);
        two.RegisterController(0, &watchTwo);

        // A frame without a run loop and a null frame both give kResultFalse, and neither counts
        // as attached.
        EXPECT_EQ(one.AttachPlugFrame(&noLoop), kResultFalse);
        EXPECT_EQ(one.AttachPlugFrame(nullptr), kResultFalse);
        EXPECT_EQ(one.DetachPlugFrame(&frameA), kResultFalse) << "never attached";

        tresult result = kResultFalse;
        loopA.Call([&] { result = one.AttachPlugFrame(&frameA); });
        ASSERT_EQ(result, kResultOk);
        loopB.Call([&] { result = two.AttachPlugFrame(&frameB); });
        ASSERT_EQ(result, kResultOk);
        EXPECT_EQ(PluginMessageThread::GetHostRunLoop(), &loopA) << "the first attached loop dispatches";
        EXPECT_EQ(PostFromWorker(one, watchOne, 0, 0.3f), loopA.ThreadId());
        // Runs on the first loop although this controller's own frame offers the second: one loop
        // dispatches for all controllers in the process.
        EXPECT_EQ(PostFromWorker(two, watchTwo, 0, 0.3f), loopA.ThreadId());
        // A host call on another thread is served through the host loop.
        std::thread([&] { EXPECT_EQ(two.setParamNormalized(0, 0.5), kResultOk); }).join();
        EXPECT_NEAR(two.getParamNormalized(0), 0.5, 1e-6);

        // A second frame on the same loop (a second editor of the same host window system).
        loopA.Call([&] { result = two.AttachPlugFrame(&frameA2); });
        ASSERT_EQ(result, kResultOk);
        loopA.Call([&] { result = one.DetachPlugFrame(&frameA); });
        ASSERT_EQ(result, kResultOk);
        EXPECT_EQ(PluginMessageThread::GetHostRunLoop(), &loopA) << "still attached through the other frame";
        // The last frame on loop A goes, so dispatch moves to B from a call made on A's thread; B
        // is still known through the second controller's first frame.
        loopA.Call([&] { result = two.DetachPlugFrame(&frameA2); });
        ASSERT_EQ(result, kResultOk);
        EXPECT_EQ(PluginMessageThread::GetHostRunLoop(), &loopB) << "the next loop takes over";
        EXPECT_EQ(loopA.HandlerCount(), 0u);
        EXPECT_EQ(PostFromWorker(one, watchOne, 1, 0.4f), loopB.ThreadId());

        // Terminate with the frame still attached: dispatch goes back to the own thread.
        EXPECT_EQ(two.terminate(), kResultOk);
        EXPECT_EQ(loopB.HandlerCount(), 0u);
        EXPECT_EQ(PluginMessageThread::GetHostRunLoop(), nullptr);
        EXPECT_TRUE(PluginMessageThread::IsOwnThreadRunning());
        // The remaining controller must still get its posts, now on a thread that is neither of
        // the loops'.
        const std::thread::id own = PostFromWorker(one, watchOne, 2, 0.5f);
        EXPECT_NE(own, loopA.ThreadId());
        EXPECT_NE(own, loopB.ThreadId());
        EXPECT_EQ(one.terminate(), kResultOk);
    }
    EXPECT_EQ(loopA.References(), 1);
    EXPECT_EQ(loopB.References(), 1);
    host->release();
}

TEST(HostRunLoop, ADamagedContentsFileIsRefusedAtEveryLoad)
{
    // The text breaks off with both elements still open, so it cannot be parsed as XML.
    ContentsFolder folder("runloopbroken", "<rootnode version=\"1.0.0\"><vst>");
    auto* host = new PluginTest::HostApplication();
    // Loaded twice, because the first refusal must not leave anything behind that lets the second
    // attempt pass.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        TestController c("runloopbroken");
        EXPECT_EQ(c.initialize(host), kResultFalse) << "attempt " << attempt;
        // Called after the refused initialize as well, so that the way out of a half-made
        // controller is run too.
        c.terminate();
    }
    host->release();
}

} // namespace
