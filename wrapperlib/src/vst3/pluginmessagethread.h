#pragma once

#include <memory>

namespace Velmora::WrapperLib {

// JUCE's message dispatch for a plug-in on Linux while no host run loop drives it: the first
// user in the process starts a dedicated thread that becomes JUCE's message thread and runs
// the dispatch loop (timers, posted messages); the last user stops it and gives the message
// thread back to the releasing thread. Host calls that touch state shared with timer callbacks
// take MessageThreadLock.
class PluginMessageThread
{
public:
    // Counted use of the dispatch thread; construct on a host thread.
    class User
    {
    public:
        User();
        ~User();
        User(const User&) = delete;
        User& operator=(const User&) = delete;
    };

    // Holds JUCE's message manager lock while the dispatch thread runs (nothing otherwise,
    // or when called on the dispatch thread itself).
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

    static bool IsRunning();
    static int GetUserCount();
};

} // namespace Velmora::WrapperLib
