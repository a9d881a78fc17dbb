#pragma once

#include <cstdint>

namespace Velmora::Platform {

// Operating-system id of the calling thread.
std::uint32_t CurrentThreadId();

} // namespace Velmora::Platform
