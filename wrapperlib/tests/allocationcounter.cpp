/*
 * Each replaced allocation function calls Note and then gets its memory from glibc's __libc_
 * functions, so the replacements never call themselves. Note adds to the shared atomic gCounts
 * only while the calling thread is between Begin and End, and only for the outermost of nested
 * allocation calls. Both conditions are thread-local, while the counts are summed over the whole
 * process and never reset, so a caller compares values taken before and after. In a sanitizer
 * build none of these functions are defined, and an allocation hook feeds the same counters.
 */
#include "wrapperlib/tests/allocationcounter.h"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HALX_COUNT_WITH_SANITIZER_HOOK 1
#else
#define HALX_COUNT_WITH_SANITIZER_HOOK 0
#endif

namespace {

// Initial-exec TLS: reading it never allocates (this file is part of the executable).
__attribute__((tls_model("initial-exec"))) thread_local int tDepth = 0;
// Above zero while a counted function runs another one on this thread.
__attribute__((tls_model("initial-exec"))) thread_local int tInside = 0;
std::atomic<long> gCounts[AllocationCounter::kKindCount];

// Relaxed order is enough because the counters guard no other data. With tDepth 1, one operator
// new adds 1 to kOperatorNew; the malloc beneath it finds tInside at 1 and adds nothing, so Total
// rises by 1, not 2.
inline void Note(AllocationCounter::Kind kind)
{
    if (tDepth > 0 && tInside == 0)
        gCounts[kind].fetch_add(1, std::memory_order_relaxed);
}

// Marks a nested allocation (operator new calling malloc) so that it counts once.
struct Inside
{
    Inside() { ++tInside; }
    ~Inside() { --tInside; }
};

} // namespace

namespace AllocationCounter {

void Begin()
{
    ++tDepth;
}

void End()
{
    // Must run on the thread that called Begin, since the depth is thread-local.
    --tDepth;
}

long Count(Kind kind)
{
    return gCounts[kind].load();
}

// Loads the kinds one after another, so the sum is no single snapshot while other threads still
// count.
long Total()
{
    long total = 0;
    for (const auto& count : gCounts)
        total += count.load();
    return total;
}

} // namespace AllocationCounter

#if HALX_COUNT_WITH_SANITIZER_HOOK

// The sanitizer's allocator calls this for every allocation (new, malloc, exceptions ...):
// all of them count as malloc here.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*));

namespace {

void SanitizerMallocHook(const volatile void*, std::size_t)
{
    Note(AllocationCounter::kMalloc);
}

void SanitizerFreeHook(const volatile void*) {}

// Installed during static initialisation. The hook cannot tell kinds apart, so kOperatorNew and
// kException stay at zero in this build.
const int gHookInstalled = __sanitizer_install_malloc_and_free_hooks(SanitizerMallocHook, SanitizerFreeHook);

} // namespace

bool AllocationCounter::SeesAllKinds()
{
    return gHookInstalled != 0;
}

bool AllocationCounter::SanitizerOwnsTheHeap()
{
    return true;
}

#else

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

bool AllocationCounter::SeesAllKinds()
{
    return true;
}

bool AllocationCounter::SanitizerOwnsTheHeap()
{
    return false;
}

extern "C" {

void* malloc(std::size_t size)
{
    Note(AllocationCounter::kMalloc);
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    Note(AllocationCounter::kMalloc);
    return __libc_calloc(count, size);
}

// Counts every call, including one that shrinks the block or leaves it in place.
void* realloc(void* pointer, std::size_t size)
{
    Note(AllocationCounter::kMalloc);
    return __libc_realloc(pointer, size);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    Note(AllocationCounter::kMalloc);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    Note(AllocationCounter::kMalloc);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    Note(AllocationCounter::kMalloc);
    // A power of two shares no bit with its predecessor: 16 & 15 is 0, but 24 & 23 is 16, so 24 is
    // refused. Errors are returned and leave *out untouched.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL
    void* pointer = __libc_memalign(alignment, size);
    if (pointer == nullptr)
        return 12; // ENOMEM
    *out = pointer;
    return 0;
}

// Takes blocks from all the functions above, since each gets its memory from the same glibc heap.
void free(void* pointer)
{
    __libc_free(pointer);
}

// The C++ runtime's own function, found once at start-up (dlsym may allocate).
using AllocateException = void* (*)(std::size_t);
// RTLD_NEXT skips the definition below and finds the next one in the search order; a plain lookup
// could return this one and recurse.
static AllocateException gNextAllocateException =
    reinterpret_cast<AllocateException>(dlsym(RTLD_NEXT, "__cxa_allocate_exception"));

void* __cxa_allocate_exception(std::size_t size) noexcept
{
    Note(AllocationCounter::kException);
    // Keeps a malloc made by the runtime's function from being counted on top of kException.
    Inside inside;
    if (gNextAllocateException == nullptr)
        std::abort();
    return gNextAllocateException(size);
}

} // extern "C"

#endif

#if !HALX_COUNT_WITH_SANITIZER_HOOK

namespace {

void* CountedNew(std::size_t size)
{
    Note(AllocationCounter::kOperatorNew);
    Inside inside;
    // malloc(0) may return null, which would look like exhausted memory, so a size of 0 asks for 1
    // byte.
    if (void* pointer = std::malloc(size > 0 ? size : 1))
        return pointer;
    // The storage for this exception is requested while inside is still alive, so a failed new
    // counts once, as kOperatorNew.
    throw std::bad_alloc();
}

void* CountedAlignedNew(std::size_t size, std::align_val_t alignment)
{
    Note(AllocationCounter::kOperatorNew);
    Inside inside;
    void* pointer = nullptr;
    // posix_memalign refuses alignments below a pointer's size, so with 8-byte pointers a request
    // for 4 is raised to 8.
    const auto align = static_cast<std::size_t>(alignment) < sizeof(void*) ? sizeof(void*)
                                                                            : static_cast<std::size_t>(alignment);
    if (posix_memalign(&pointer, align, size > 0 ? size : 1) == 0)
        return pointer;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size)
{
    return CountedNew(size);
}
void* operator new[](std::size_t size)
{
    return CountedNew(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return CountedNew(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return CountedNew(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return CountedAlignedNew(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return CountedAlignedNew(size, alignment);
}
// Plain and aligned new both hand out blocks that free accepts, so every delete form ignores its
// size and alignment.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

#endif
