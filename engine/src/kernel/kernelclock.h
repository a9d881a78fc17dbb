// The tick source stamped into the kernel context at the start of each block.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace halcyonx {

using TickSource = std::int64_t (*)(void* user);

// Monotonic nanoseconds: the steady clock's own source, read without the library call around it.
inline std::int64_t SteadyTicks(void*) {
#if defined(CLOCK_MONOTONIC)
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
#else
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}

struct KernelClock {
    TickSource source = &SteadyTicks;
    void* user = nullptr;
    std::int64_t Now() const { return source(user); }
};

} // namespace halcyonx
