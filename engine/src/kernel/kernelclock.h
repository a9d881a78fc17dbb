// The tick source stamped into the kernel context at the start of each block.
#pragma once

#include <chrono>
#include <cstdint>

namespace halcyonx {

using TickSource = std::int64_t (*)(void* user);

// Monotonic nanoseconds.
inline std::int64_t SteadyTicks(void*) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct KernelClock {
    TickSource source = &SteadyTicks;
    void* user = nullptr;
    std::int64_t Now() const { return source(user); }
};

} // namespace halcyonx
