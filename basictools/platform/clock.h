#pragma once

#include <cstdint>

namespace Velmora::Platform {

// Time in ticks of 100 nanoseconds.
using Ticks = std::int64_t;

constexpr Ticks kTicksPerMicrosecond = 10;
constexpr Ticks kTicksPerMillisecond = 10000;
constexpr Ticks kTicksPerSecond = 10000000;

// Monotonic clock, for elapsed times.
Ticks SteadyTicks();

// Wall clock: ticks since 1970-01-01 00:00:00 UTC.
Ticks SystemTicks();

// Replaces the clocks (tests). A null source restores the real clock.
using TickSource = Ticks (*)();
void SetTickSources(TickSource steady, TickSource system);

} // namespace Velmora::Platform
