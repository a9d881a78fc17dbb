#pragma once

#include <memory>

namespace Steinberg {
class IPlugFrame;
namespace Linux {
class IRunLoop;
}
} // namespace Steinberg

namespace Velmora::WrapperLib {

// JUCE's message dispatch for a plug-in on Linux. While no host run loop drives it, the first
// user in the process starts a dedicated thread that becomes JUCE's message thread and runs the
// dispatch loop (timers, posted messages). Once the host's run loop is known (from the plug
// frame of an open editor), dispatch moves onto it: JUCE's file descriptors are registered with
// the run loop, and a timer of the run loop dispatches whatever is pending as well; the host's
// UI thread is then the message thread. When the last run loop goes, the dedicated thread takes
// over again. Work pending at a switch is neither lost nor reordered. The last user stops
// dispatch and gives the message thread back to the releasing thread; released in a callback of
// the dedicated thread, it leaves that thread to end on its own after the callback's dispatch
// round, and the next first user waits for it. Host calls that touch state shared with
// message-thread callbacks take Lock.
class PluginMessageThread
{
public:
    // Counted use of the dispatch; construct on a host thread.
    class User
    {
    public:
        User();
        ~User();
        User(const User&) = delete;
        User& operator=(const User&) = delete;
    };

    // Holds JUCE's message manager lock while dispatch runs (nothing otherwise, or when called on
    // the message thread itself).
    class Lock
    {
    public:
        Lock();
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        struct Impl;
        std::unique_ptr<Impl> mImpl;
    };

    // Hands dispatch to a host run loop. Call on the thread that runs the loop (the host's UI
    // thread). Attachments are counted per run loop; the first one attached dispatches until it
    // is detached, then the next one in attachment order. False when the loop is null, nothing
    // uses the dispatch, or (for the first loop) when called on the plug-in's own message
    // thread or under Lock, which would wait for itself.
    static bool AttachHostRunLoop(Steinberg::Linux::IRunLoop* loop);
    // Ends one attachment; false when the loop was not attached.
    static bool DetachHostRunLoop(Steinberg::Linux::IRunLoop* loop);
    // The run loop a plug frame offers (null when it offers none); the caller owns one reference.
    static Steinberg::Linux::IRunLoop* RunLoopOfFrame(Steinberg::IPlugFrame* frame);

    // True while dispatch runs (on the dedicated thread or a host run loop).
    static bool IsRunning();
    // True while the dedicated thread dispatches.
    static bool IsOwnThreadRunning();
    // The host run loop that dispatches (null while the dedicated thread does).
    static Steinberg::Linux::IRunLoop* GetHostRunLoop();
    static int GetUserCount();
};

} // namespace Velmora::WrapperLib
