// JUCE's window system and display connection, for the events the connection has queued.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "wrapperlib/src/vst3/pluginmessagethread.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/timers/messagescheduler.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <pluginterfaces/gui/iplugview.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace juce {
// One round of JUCE's Linux dispatch: runs the callbacks of every ready file descriptor; false
// when none was ready (with returnIfNoPendingMessages).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace Velmora::WrapperLib {

namespace {

using namespace Steinberg;

// How often the host run loop's timer looks for pending work: every 10 ms while a tick finds
// some (a loop that serves descriptors late, events the display connection queued) and for a
// quarter second after input on the display connection; once a quarter second of ticks found
// none, every 100 ms for a loop that has never served a descriptor, not at all for one that has.
// How many rounds one tick runs.
constexpr Linux::TimerInterval kBusyTimerMs = 10;
constexpr Linux::TimerInterval kIdleTimerMs = 100;
constexpr int kQuietTicksBeforeIdle = 25;
constexpr int kMaxRoundsPerTick = 64;

// Events that the display connection's client library has read and keeps (none without a
// display).
bool DisplayHasQueuedEvents()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    // The OpenGL thread shares the connection.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued(display, QueuedAlready) > 0;
}

// The display connection's descriptor (-1 without a display).
int DisplayDescriptor()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    return display != nullptr ? juce::X11Symbols::getInstance()->xConnectionNumber(display) : -1;
}

// The plug-in's own message thread: runs whatever is ready, then sleeps in poll on JUCE's file
// descriptors (the message queue, the display connection) until one of them has work. Timers
// wake it through the message queue, so an idle process never wakes it.
class DispatchThread : public juce::Thread, private juce::LinuxEventLoopInternal::Listener
{
public:
    DispatchThread() : juce::Thread("Halx messages"), mWake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~DispatchThread() override
    {
        if (mWake >= 0)
            close(mWake);
    }

    // Asks the thread to end after the callback it runs, and wakes it.
    void RequestExit()
    {
        signalThreadShouldExit();
        Wake();
    }

    void run() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener(*this);
        mStarted.signal();
        std::vector<pollfd> descriptors;
        while (!Leaving())
        {
            while (!Leaving() && juce::dispatchNextMessageOnSystemQueue(true))
            {
            }
            if (Leaving())
                break;
            // Events that the display connection's client library read from the socket while
            // it waited for a reply leave the socket quiet: each callback returns at once when
            // it has nothing.
            for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
                juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
            if (Leaving())
                break;
            descriptors.clear();
            for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
                descriptors.push_back({fd, POLLIN, 0});
            descriptors.push_back({mWake, POLLIN, 0});
            if (poll(descriptors.data(), static_cast<nfds_t>(descriptors.size()), -1) < 0 && errno != EINTR)
                break;
            std::uint64_t count = 0;
            [[maybe_unused]] const auto drained = read(mWake, &count, sizeof(count));
        }
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener(*this);
        // Out of the dispatch loop: JUCE can shut down on this thread now.
        mReleasedJuce.reset();
    }

    juce::WaitableEvent mStarted;
    // Set by a last user released in one of this thread's callbacks, with JUCE's initialiser
    // handed over: the thread leaves after that dispatch round and shuts JUCE down on its way
    // out. Only this thread touches them while it runs.
    bool mLeaving = false;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mReleasedJuce;

private:
    bool Leaving() const { return threadShouldExit() || mLeaving; }

    void Wake()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(mWake, &one, sizeof(one));
    }

    // A descriptor added or removed (from any thread): the poll set is made again.
    void fdCallbacksChanged() override { Wake(); }

    const int mWake;
};

void TakeMessageThread()
{
    auto* manager = juce::MessageManager::getInstance();
    if (!manager->isThisTheMessageThread())
        manager->setCurrentThreadAsMessageThread();
}

// JUCE's dispatch as the handler of one host run loop: every file descriptor JUCE polls (the
// message queue, the display connection once there is one) is registered with the loop, and the
// loop's timer runs whatever is ready as well, for loops that report descriptors late. The timer
// slows down or stops while its ticks find nothing to do and runs fast again at the first one
// that does or at input from the display; its interval changes outside its own callback. Events
// that the display connection queued during a callback are handled at its end.
class HostLoopHandler final : public Linux::IEventHandler,
                              public Linux::ITimerHandler,
                              private juce::LinuxEventLoopInternal::Listener
{
public:
    explicit HostLoopHandler(Linux::IRunLoop* loop) : mLoop(loop) {}

    void Start()
    {
        mActive.store(true);
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener(*this);
        RegisterDescriptors();
        std::lock_guard<std::mutex> lock(mTimerMutex);
        RegisterTimer(kBusyTimerMs);
    }

    // After this the loop calls nothing of the handler any more (hosts unregister synchronously).
    void Stop()
    {
        mActive.store(false);
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener(*this);
        mLoop->unregisterEventHandler(this);
        std::lock_guard<std::mutex> lock(mTimerMutex);
        mLoop->unregisterTimer(this);
        mTimerMs = 0;
        mTimerMsShown.store(0);
    }


    void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override
    {
        if (!mActive.load())
            return;
        mLoopServesDescriptors = true;
        const int display = DisplayDescriptor();
        Guarded([fd, display] {
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
            // A paint or a reply wait in the callback may have read events from the display
            // connection's socket: they would wait for its next byte.
            if (fd != display && display >= 0 && DisplayHasQueuedEvents())
                juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(display);
        });
        // Input: the events that follow may be read by another thread's reply wait and queued.
        if (fd == display)
            BecomeBusy();
    }

    void PLUGIN_API onTimer() override
    {
        if (!mActive.load())
            return;
        // Work the tick finds while the loop serves the descriptors is only what came since the
        // loop's last poll: no lag to catch up with.
        bool found = false;
        const bool served = mLoopServesDescriptors;
        Guarded([&found, served] {
            for (int round = 0; round < kMaxRoundsPerTick && juce::dispatchNextMessageOnSystemQueue(true); ++round)
                found = found || !served;
            // Events already read from a descriptor leave it quiet: the display connection's
            // client library reads the socket whenever it waits for a reply (a paint, the
            // OpenGL thread), and the events it keeps then (a button release) would wait for
            // the next byte on the socket. Each callback returns at once when it has nothing.
            if (DisplayHasQueuedEvents())
                found = true;
            for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
                juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
        });
        if (found)
        {
            mQuietTicks = 0;
            if (mTimerMsShown.load() != kBusyTimerMs)
                PostInterval(kBusyTimerMs);
        }
        else if ((mQuietTicks = std::min(mQuietTicks + 1, kQuietTicksBeforeIdle)) == kQuietTicksBeforeIdle)
        {
            const Linux::TimerInterval idle = served ? 0 : kIdleTimerMs;
            if (mTimerMsShown.load() != idle)
                PostInterval(idle);
        }
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Linux::IEventHandler_iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<Linux::IEventHandler*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler_iid))
        {
            addRef();
            *obj = static_cast<Linux::ITimerHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRefCount; }
    uint32 PLUGIN_API release() override
    {
        const uint32 count = --mRefCount;
        if (count == 0)
            delete this;
        return count;
    }

private:
    ~HostLoopHandler() override = default;

    void fdCallbacksChanged() override
    {
        if (!mActive.load())
            return;
        mLoop->unregisterEventHandler(this);
        RegisterDescriptors();
    }

    // Message thread, outside the timer's callback.
    void BecomeBusy()
    {
        mQuietTicks = 0;
        if (mTimerMsShown.load() == kBusyTimerMs)
            return;
        std::lock_guard<std::mutex> lock(mTimerMutex);
        if (mActive.load())
            RegisterTimer(kBusyTimerMs);
    }

    // From the timer's callback: hosts may not expect a timer to be unregistered inside it, so
    // the change runs as the next message.
    void PostInterval(Linux::TimerInterval milliseconds)
    {
        addRef();
        juce::MessageManager::callAsync([this, milliseconds] {
            {
                std::lock_guard<std::mutex> lock(mTimerMutex);
                if (mActive.load())
                    RegisterTimer(milliseconds);
            }
            release();
        });
    }

    // mTimerMutex held; 0: no timer.
    void RegisterTimer(Linux::TimerInterval milliseconds)
    {
        if (mTimerMs == milliseconds)
            return;
        if (mTimerMs != 0)
            mLoop->unregisterTimer(this);
        mTimerMs = milliseconds != 0 && mLoop->registerTimer(this, milliseconds) == kResultOk ? milliseconds : 0;
        mTimerMsShown.store(mTimerMs);
        if (mTimerMs != milliseconds)
            VLOG("internal", kLogWarning, "[message thread] the host run loop refused a timer");
    }

    void RegisterDescriptors()
    {
        for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            if (mLoop->registerEventHandler(this, fd) != kResultOk)
                VLOG("internal", kLogWarning, "[message thread] the host run loop refused descriptor ", fd);
    }

    template <typename Work>
    static void Guarded(Work&& work)
    {
        try
        {
            TakeMessageThread();
            work();
        }
        catch (const std::exception& error)
        {
            VLOG("internal", kLogError, "[message thread] exception in a message callback : ", error.what());
        }
        catch (...)
        {
            VLOG("internal", kLogError, "[message thread] exception in a message callback");
        }
    }

    Linux::IRunLoop* mLoop;
    std::atomic<bool> mActive{false};
    std::atomic<uint32> mRefCount{1};
    // The registered interval (0: none), changed under mTimerMutex; mTimerMsShown for reading
    // without it.
    std::mutex mTimerMutex;
    Linux::TimerInterval mTimerMs = 0;
    std::atomic<Linux::TimerInterval> mTimerMsShown{0};
    // The loop's thread only.
    int mQuietTicks = 0;
    bool mLoopServesDescriptors = false; // once it has called a descriptor's handler
};

struct AttachedLoop
{
    Linux::IRunLoop* mLoop = nullptr; // one reference held
    int mCount = 0;
};

std::mutex gMutex;
int gUsers = 0;
// Never destroyed: hosts tear instances down from exit handlers and static destructors, before
// or after these would go. JUCE is shut down by the last user's release alone, never at exit
// (its own statics may be gone by then).
using JuceInitialiser = std::unique_ptr<juce::ScopedJuceInitialiser_GUI>;
JuceInitialiser& gInitialiser = *new JuceInitialiser;
std::unique_ptr<DispatchThread>& gThread = *new std::unique_ptr<DispatchThread>;
// In attachment order; the first one dispatches.
std::vector<AttachedLoop>& gLoops = *new std::vector<AttachedLoop>;
HostLoopHandler* gHandler = nullptr;
std::atomic<bool> gDispatching{false};
std::atomic<bool> gOwnThreadRunning{false};
std::atomic<Linux::IRunLoop*> gHostLoop{nullptr};
// Set once the process ends: dispatch never starts again.
bool gExiting = false;
bool gExitHookRegistered = false;

// The callers hold gMutex.
bool OnOwnThread()
{
    return gThread != nullptr && juce::Thread::getCurrentThread() == gThread.get();
}

void StartOwnThread()
{
    gThread = std::make_unique<DispatchThread>();
    gThread->startThread();
    gThread->mStarted.wait(-1);
    gOwnThreadRunning = true;
    gDispatching = true;
}

void StopOwnThread()
{
    if (gThread == nullptr)
        return;
    gOwnThreadRunning = false;
    gThread->RequestExit();
    // Leaves after the callback it runs; never killed half-way through one.
    gThread->waitForThreadToExit(-1);
    gThread.reset();
}

// The process ends with instances still alive (a host that exits without terminating or
// releasing them): their timers must not run while the exit handlers destroy the statics that
// the callbacks read. The dedicated thread stops after its current callback; a thread stuck in
// a callback is left alone after a while rather than holding the exit up.
void StopDispatchForExit()
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (gExiting)
        return;
    gExiting = true;
    gDispatching = false;
    if (gThread == nullptr)
        return;
    gOwnThreadRunning = false;
    gThread->RequestExit();
    if (gThread->waitForThreadToExit(2000))
        gThread.reset();
    else
        gThread.release(); // still inside a callback: never joined nor destroyed
}

// The exit handlers run the calling thread's thread-local destructors first, then the
// registered handlers and static destructors, the latest first. The main thread's guard
// therefore runs before any static is destroyed when the process exits from the main thread
// (a return from main, or exit there); the handler registered with the first user covers an
// exit from another thread for every static made before it.
struct MainThreadExitGuard
{
    ~MainThreadExitGuard()
    {
        if (syscall(SYS_gettid) == getpid())
            StopDispatchForExit();
    }
};

// The callers hold gMutex.
void RegisterExitHooks()
{
    if (syscall(SYS_gettid) == getpid())
    {
        static thread_local MainThreadExitGuard guard;
        (void)guard;
    }
    if (!gExitHookRegistered)
        gExitHookRegistered = std::atexit([] { StopDispatchForExit(); }) == 0;
}

void StartHandler(Linux::IRunLoop* loop)
{
    gHandler = new HostLoopHandler(loop);
    gHostLoop = loop;
    gDispatching = true;
    gHandler->Start();
}

void StopHandler()
{
    if (gHandler == nullptr)
        return;
    gHandler->Stop();
    gHandler->release();
    gHandler = nullptr;
    gHostLoop = nullptr;
}

} // namespace

PluginMessageThread::User::User()
{
    std::lock_guard<std::mutex> lock(gMutex);
    RegisterExitHooks();
    if (gUsers++ > 0 || gExiting)
        return;
    if (OnOwnThread())
    {
        // A callback of a thread that a last user's release told to leave: it stays.
        gThread->mLeaving = false;
        gInitialiser = std::move(gThread->mReleasedJuce);
        gOwnThreadRunning = true;
        gDispatching = true;
        return;
    }
    // A thread left behind by a last user released on it ends on its own: wait for it.
    StopOwnThread();
    gInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    // The message timers' descriptors join JUCE's event loop before any host run loop does.
    JuceVelmoraLib::MessageScheduler::Get().AttachToEventLoop();
    StartOwnThread();
}

PluginMessageThread::User::~User()
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (--gUsers > 0 || gExiting)
        return;
    gDispatching = false;
    if (!gLoops.empty())
        VLOG("internal", kLogWarning, "[message thread] ", gLoops.size(),
             " host run loop(s) still attached at the last shut-down");
    StopHandler();
    for (auto& attached : gLoops)
        attached.mLoop->release();
    gLoops.clear();
    if (OnOwnThread())
    {
        // Released in one of its callbacks: the thread cannot wait for itself, so it ends on
        // its own after the callback and takes JUCE's shut-down with it.
        gOwnThreadRunning = false;
        gThread->mLeaving = true;
        gThread->mReleasedJuce = std::move(gInitialiser);
        return;
    }
    StopOwnThread();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    gInitialiser.reset();
}

bool PluginMessageThread::AttachHostRunLoop(Linux::IRunLoop* loop)
{
    if (loop == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(gMutex);
    if (gUsers == 0 || gExiting)
        return false;
    const auto found = std::find_if(gLoops.begin(), gLoops.end(),
                                    [loop](const AttachedLoop& attached) { return attached.mLoop == loop; });
    if (found != gLoops.end())
    {
        ++found->mCount;
        return true;
    }
    if (gLoops.empty() && juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager())
    {
        // On the plug-in's own thread, or holding its lock: that thread could never be stopped.
        VLOG("internal", kLogError,
             "[message thread] a host run loop cannot take over from the plug-in's own message thread or under its "
             "lock");
        return false;
    }
    loop->addRef();
    gLoops.push_back({loop, 1});
    if (gLoops.size() > 1)
        return true;
    VLOG("internal", kLogNotice, "[message thread] dispatch moves to the host run loop");
    StopOwnThread();
    TakeMessageThread();
    StartHandler(loop);
    return true;
}

bool PluginMessageThread::DetachHostRunLoop(Linux::IRunLoop* loop)
{
    std::lock_guard<std::mutex> lock(gMutex);
    const auto found = std::find_if(gLoops.begin(), gLoops.end(),
                                    [loop](const AttachedLoop& attached) { return attached.mLoop == loop; });
    if (loop == nullptr || found == gLoops.end())
        return false;
    if (--found->mCount > 0)
        return true;
    const bool dispatching = found == gLoops.begin();
    if (dispatching)
        StopHandler();
    found->mLoop->release();
    gLoops.erase(found);
    if (!dispatching)
        return true;
    if (!gLoops.empty())
    {
        // The next loop's thread becomes the message thread at its first callback.
        StartHandler(gLoops.front().mLoop);
        return true;
    }
    if (gExiting)
        return true;
    VLOG("internal", kLogNotice, "[message thread] dispatch moves back to the plug-in's own thread");
    // What was pending stays in JUCE's queue: the dedicated thread runs it next, in order.
    StartOwnThread();
    return true;
}

Linux::IRunLoop* PluginMessageThread::RunLoopOfFrame(IPlugFrame* frame)
{
    if (frame == nullptr)
        return nullptr;
    void* loop = nullptr;
    if (frame->queryInterface(Linux::IRunLoop_iid, &loop) != kResultOk)
        return nullptr;
    return static_cast<Linux::IRunLoop*>(loop);
}

bool PluginMessageThread::IsRunning()
{
    return gDispatching.load();
}

bool PluginMessageThread::IsOwnThreadRunning()
{
    return gOwnThreadRunning.load();
}

Linux::IRunLoop* PluginMessageThread::GetHostRunLoop()
{
    return gHostLoop.load();
}

int PluginMessageThread::GetUserCount()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gUsers;
}

struct PluginMessageThread::Lock::Impl
{
    std::shared_ptr<juce::MessageManager::Lock> mLock;
};

PluginMessageThread::Lock::Lock() : mImpl(std::make_unique<Impl>())
{
    if (gDispatching.load() && !juce::MessageManager::existsAndIsCurrentThread())
    {
        mImpl->mLock = std::make_shared<juce::MessageManager::Lock>();
        mImpl->mLock->enter();
    }
}

PluginMessageThread::Lock::~Lock()
{
    if (mImpl->mLock == nullptr)
        return;
    mImpl->mLock->exit();
    // The dispatching thread can still be signalling the lock from the message that granted it
    // after this thread was let through: a later message keeps it alive until that one has
    // returned (or until the queue is dropped at shut-down).
    juce::MessageManager::callAsync([keep = std::move(mImpl->mLock)] {});
}

} // namespace Velmora::WrapperLib
