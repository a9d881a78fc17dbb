#include "wrapperlib/src/vst3/pluginmessagethread.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <mutex>
#include <optional>

namespace Velmora::WrapperLib {

namespace {

class DispatchThread : public juce::Thread
{
public:
    DispatchThread() : juce::Thread("Halx plug-in message thread") {}

    void run() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        mStarted.signal();
        while (!threadShouldExit())
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }

    juce::WaitableEvent mStarted;
};

std::mutex gMutex;
int gUsers = 0;
std::optional<juce::ScopedJuceInitialiser_GUI> gInitialiser;
std::unique_ptr<DispatchThread> gThread;
std::atomic<bool> gRunning{false};

} // namespace

PluginMessageThread::User::User()
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (gUsers++ > 0)
        return;
    gInitialiser.emplace();
    gThread = std::make_unique<DispatchThread>();
    gThread->startThread();
    gThread->mStarted.wait(5000);
    gRunning = true;
}

PluginMessageThread::User::~User()
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (--gUsers > 0)
        return;
    gRunning = false;
    if (gThread != nullptr)
    {
        gThread->signalThreadShouldExit();
        gThread->stopThread(5000);
        gThread.reset();
    }
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    gInitialiser.reset();
}

bool PluginMessageThread::IsRunning()
{
    return gRunning.load();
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
    if (gRunning.load() && !juce::MessageManager::existsAndIsCurrentThread())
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
    // The dispatch thread can still be signalling the lock from the message that granted it
    // after this thread was let through: a later message keeps it alive until that one has
    // returned (or until the queue is dropped at shut-down).
    juce::MessageManager::callAsync([keep = std::move(mImpl->mLock)] {});
}

} // namespace Velmora::WrapperLib
