/*
 * Reads the standard clocks as 100-nanosecond ticks unless a replacement source is set. Each
 * reader loads its pointer once, so the pointer tested is the one called. The two stores in
 * SetTickSources are separate, so another thread may briefly see just one of them replaced.
 */
#include "basictools/platform/clock.h"

#include <atomic>
#include <chrono>

namespace Velmora::Platform {

namespace {

std::atomic<TickSource> gSteadySource{nullptr};
std::atomic<TickSource> gSystemSource{nullptr};

template <class Clock>
Ticks TicksOf(typename Clock::time_point t)
{
    using TickDuration = std::chrono::duration<Ticks, std::ratio<1, kTicksPerSecond>>;
    // duration_cast truncates toward zero: 1250 ns gives 12 ticks.
    return std::chrono::duration_cast<TickDuration>(t.time_since_epoch()).count();
}

} // namespace

Ticks SteadyTicks()
{
    if (TickSource source = gSteadySource.load(std::memory_order_acquire))
        return source();
    return TicksOf<std::chrono::steady_clock>(std::chrono::steady_clock::now());
}

Ticks SystemTicks()
{
    if (TickSource source = gSystemSource.load(std::memory_order_acquire))
        return source();
    return TicksOf<std::chrono::system_clock>(std::chrono::system_clock::now());
}

void SetTickSources(TickSource steady, TickSource system)
{
    gSteadySource.store(steady, std::memory_order_release);
    gSystemSource.store(system, std::memory_order_release);
}

} // namespace Velmora::Platform
