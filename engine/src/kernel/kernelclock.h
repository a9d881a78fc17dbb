// The tick source stamped into the kernel context at the start of each block.
#pragma once

#include <cstdint>
#include <ctime>

namespace halcyonx {

using TickSource = std::int64_t (*)(void* user);

// Monotonic nanoseconds: the clock and the count of std::chrono::steady_clock, read
// without its library call in between.
inline std::int64_t SteadyTicks(void*) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct KernelClock {
    TickSource source = &SteadyTicks;
    void* user = nullptr;
    std::int64_t Now() const { return source(user); }
};

} // namespace halcyonx
