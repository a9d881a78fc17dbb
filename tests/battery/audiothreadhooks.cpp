/*
 * Defines pthread_mutex_lock and steady_clock::now itself; each checks the calling thread's depth,
 * which Begin raises and End lowers, and behaves normally at zero.
 */
#include "tests/battery/audiothreadhooks.h"

#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>

namespace {
// A count, not a flag, so nested scopes stay in force until the outermost ends.
thread_local int tDepth = 0;
std::atomic<long> gLocks{0};

using LockFn = int (*)(pthread_mutex_t*);
LockFn RealLock()
{
    // RTLD_NEXT finds the definition after this one; calling pthread_mutex_lock by name would
    // recurse.
    static const LockFn real = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    return real;
}
} // namespace

namespace AudioThreadHooks {
void Begin() { ++tDepth; }
void End() { --tDepth; }
long Locks() { return gLocks.load(); }
} // namespace AudioThreadHooks

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (tDepth > 0)
        gLocks.fetch_add(1, std::memory_order_relaxed);
    return RealLock()(mutex);
}

// The program's definition of the library's steady clock.
std::chrono::steady_clock::time_point std::chrono::steady_clock::now() noexcept
{
    if (tDepth > 0)
        return time_point(duration(1'000'000'000));
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // In nanoseconds: 2 s and 5 ns give 2'000'000'005.
    return time_point(duration(static_cast<rep>(t.tv_sec) * 1'000'000'000 + t.tv_nsec));
}
