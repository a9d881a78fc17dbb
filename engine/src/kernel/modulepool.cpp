/*
 * Hands out equal-sized elements from one block of mapped memory and takes them back. Allocate
 * serves the list of returned elements first and raises mFresh only when that list is empty, while
 * Free pushes onto the same list. Both work through the link word behind each record, so the
 * queries and the dump rebuild the free set from mHead, mFresh and those words. There is no
 * locking here.
 */
#include "modulepool.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace halcyonx {

namespace {

constexpr std::size_t kAlign = 64;
constexpr std::uint32_t kFreeBit = 1u << 30;
constexpr std::uint32_t kEnd = 0x7FFF;

std::size_t AlignUp(std::size_t n, std::size_t a) { return (n + a - 1) / a * a; }

int NextOf(std::uint32_t link) {
    const std::uint32_t n = link & 0x7FFFu;
    return n == kEnd ? -1 : static_cast<int>(n);
}

} // namespace

// A 100-byte record rounds up to 104, the link makes 108, and the stride becomes 128. Links hold
// 15-bit indices with 0x7FFF as the end mark, so capacity must not exceed 32767.
ModulePool::ModulePool(std::size_t recordSize, int capacity)
    : mRecordSize(recordSize), mStride(AlignUp(AlignUp(recordSize, 8) + sizeof(std::uint32_t), kAlign)),
      mCapacity(capacity) {
    // Pages of their own, zero until written: a pool costs only the elements that are used.
    mBytes = mStride * static_cast<std::size_t>(capacity > 0 ? capacity : 0) + kAlign;
    mAllocation = mmap(nullptr, mBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mAllocation == MAP_FAILED) {
        mAllocation = nullptr;
        throw std::bad_alloc();
    }
    mStorage = static_cast<std::byte*>(mAllocation);
    // The free list: the freed elements (latest first), then those never handed out, in order;
    // the latter are linked only when they are handed out.
    mHead = -1;
    mFresh = 0;
}

ModulePool::~ModulePool() { munmap(mAllocation, mBytes); }

std::uint32_t& ModulePool::Link(int index) const {
    return *reinterpret_cast<std::uint32_t*>(mStorage + mStride * static_cast<std::size_t>(index) +
                                             AlignUp(mRecordSize, 8));
}

void* ModulePool::ElementAt(int index) const { return mStorage + mStride * static_cast<std::size_t>(index); }

// A pointer into the middle of an element gives -1, since only exact multiples of the stride
// count.
int ModulePool::IndexOf(const void* element) const {
    const auto* p = static_cast<const std::byte*>(element);
    if (p < mStorage)
        return -1;
    const std::size_t offset = static_cast<std::size_t>(p - mStorage);
    if (offset % mStride != 0 || offset / mStride >= static_cast<std::size_t>(mCapacity))
        return -1;
    return static_cast<int>(offset / mStride);
}

// The mFresh test must come first: an element never handed out has a zero link word, which would
// read as in use.
bool ModulePool::IsFree(int index) const { return index >= mFresh || (Link(index) & kFreeBit) != 0; }

int ModulePool::FreeHead() const {
    if (mHead >= 0)
        return mHead;
    return mFresh < mCapacity ? mFresh : -1;
}

void* ModulePool::Allocate() {
    if (mHead < 0) {
        if (mFresh >= mCapacity)
            return nullptr;
        const int index = mFresh++;
        // Index 3 gives 0x1FFFF: own index 3, end mark, free bit clear.
        Link(index) = kEnd | (static_cast<std::uint32_t>(index) << 15);
        return ElementAt(index);
    }
    // A reused element keeps its old record bytes; only a fresh one is zero.
    const int index = mHead;
    std::uint32_t& link = Link(index);
    mHead = NextOf(link);
    link &= ~kFreeBit;
    return ElementAt(index);
}

void ModulePool::Free(void* element) {
    const int index = IndexOf(element);
    if (index < 0 || index >= mFresh)
        return;   // not an element of this pool, or never handed out
    std::uint32_t& link = Link(index);
    // A second Free of the same element would otherwise link it into the list twice and close a
    // loop.
    if (link & kFreeBit)
        return;
    const std::uint32_t head = mHead < 0 ? kEnd : static_cast<std::uint32_t>(mHead);
    link = (link & (0x7FFFu << 15)) | head | kFreeBit;
    mHead = index;
}

int ModulePool::FreeCount() const {
    int n = 0;
    // The bound on n ends the walk even if the links form a loop.
    for (int i = mHead; i >= 0 && n <= mCapacity; i = NextOf(Link(i)))
        ++n;
    return n + (mCapacity - mFresh);
}

// With capacity 4, elements 0 and 1 handed out and 1 freed, the line reads "[Free 1] - 1, 2, 3, -1
// - size 3".
std::string ModulePool::DumpLine() const {
    std::string line = "[Free " + std::to_string(FreeHead()) + "] - ";
    int count = 0;
    const auto add = [&](int i) {
        if (count < 10)
            line += std::to_string(i) + ", ";
        ++count;
    };
    for (int i = mHead; i >= 0; i = NextOf(Link(i))) {
        add(i);
        if (count > 10000)
            return line + "ARGGGGGGGGGHHHHH - FULL POOL \n";
    }
    for (int i = mFresh; i < mCapacity; ++i)
        add(i);
    return line + "-1 - size " + std::to_string(count) + "\n";
}

void ModulePool::Dump() {
    const std::string line = DumpLine();
    std::fwrite(line.data(), 1, line.size(), stdout);
}

} // namespace halcyonx
