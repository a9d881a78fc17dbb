#pragma once

// Counts heap allocations made by threads that opted in. Linked into a test binary, it
// replaces the global operator new, malloc, calloc, realloc, the aligned allocators and
// __cxa_allocate_exception (a thrown exception's storage); libraries loaded into the process
// (the engine) resolve to these too. In a sanitizer build the sanitizer owns the allocator:
// counting then uses its allocation hook, which sees every path into the heap.

namespace AllocationCounter {

enum Kind
{
    kOperatorNew = 0,
    kMalloc,      // malloc, calloc, realloc, aligned and posix_memalign
    kException,   // __cxa_allocate_exception
    kKindCount
};

// Counting on the calling thread (nests).
void Begin();
void End();

// Allocations counted so far, of one kind or of all.
long Count(Kind kind);
long Total();

// True when counting works in this build (the sanitizer accepted its hook).
bool SeesAllKinds();
// True in a sanitizer build: its allocator's hook counts (it does not see aligned_alloc in
// every sanitizer).
bool SanitizerOwnsTheHeap();

class Scope
{
public:
    Scope() { Begin(); }
    ~Scope() { End(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

} // namespace AllocationCounter
