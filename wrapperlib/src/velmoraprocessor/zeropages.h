#pragma once

// A fixed array of plain records in pages of their own, zero at first: the system backs a page
// only once it is written, so a list an instance never fills costs it no memory. For scratch
// lists that are written before they are read.

#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <type_traits>

namespace Velmora::WrapperLib {

template <typename T, std::size_t N>
class ZeroPages
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "records that zero bytes make and nothing needs to destroy");

public:
    ZeroPages()
    {
        void* pages = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        mData = static_cast<T*>(pages);
    }
    ~ZeroPages() { munmap(mData, kBytes); }
    ZeroPages(const ZeroPages&) = delete;
    ZeroPages& operator=(const ZeroPages&) = delete;

    T* data() { return mData; }
    const T* data() const { return mData; }
    T& operator[](std::size_t index) { return mData[index]; }
    const T& operator[](std::size_t index) const { return mData[index]; }
    static constexpr std::size_t size() { return N; }

private:
    static constexpr std::size_t kBytes = sizeof(T) * N;
    T* mData = nullptr;
};

} // namespace Velmora::WrapperLib

namespace Velmora::WrapperLib {

// ZeroPages with a count chosen at run time; empty until Reset gives it one. Reset and the
// destructor map and unmap: never on the audio thread.
template <typename T>
class ZeroPageArray
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "records that zero bytes make and nothing needs to destroy");

public:
    ZeroPageArray() = default;
    ~ZeroPageArray() { Release(); }
    ZeroPageArray(const ZeroPageArray&) = delete;
    ZeroPageArray& operator=(const ZeroPageArray&) = delete;

    // count records, all zero (the previous ones are gone); 0 releases them.
    void Reset(std::size_t count)
    {
        Release();
        if (count == 0)
            return;
        void* pages = mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        mData = static_cast<T*>(pages);
        mCount = count;
    }

    T* data() { return mData; }
    const T* data() const { return mData; }
    T& operator[](std::size_t index) { return mData[index]; }
    const T& operator[](std::size_t index) const { return mData[index]; }
    std::size_t size() const { return mCount; }
    bool empty() const { return mCount == 0; }

private:
    void Release()
    {
        if (mData != nullptr)
            munmap(mData, mCount * sizeof(T));
        mData = nullptr;
        mCount = 0;
    }

    T* mData = nullptr;
    std::size_t mCount = 0;
};

} // namespace Velmora::WrapperLib
