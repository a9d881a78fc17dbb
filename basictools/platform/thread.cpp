/*
 * Asks the kernel for the thread's id once per thread and keeps it.
 */
#include "basictools/platform/thread.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace Velmora::Platform {

std::uint32_t CurrentThreadId()
{
    thread_local const std::uint32_t id = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    return id;
}

} // namespace Velmora::Platform
