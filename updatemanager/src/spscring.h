#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace Velmora::UpdateManager
{
// Lock-free ring for one producer and one consumer; one slot always stays
// free, so Slots - 1 entries fit.
template <class T, size_t Slots>
class SpscRing
{
public:
    bool Push(const T& value)
    {
        const size_t write = mWrite.load(std::memory_order_relaxed);
        const size_t next = (write + 1) % Slots;
        if (next == mRead.load(std::memory_order_acquire))
            return false;
        mSlots[write] = value;
        mWrite.store(next, std::memory_order_release);
        return true;
    }

    bool Pop(T& value)
    {
        const size_t read = mRead.load(std::memory_order_relaxed);
        if (read == mWrite.load(std::memory_order_acquire))
            return false;
        value = mSlots[read];
        mRead.store((read + 1) % Slots, std::memory_order_release);
        return true;
    }

    bool IsEmpty() const { return mRead.load(std::memory_order_acquire) == mWrite.load(std::memory_order_acquire); }
    static constexpr size_t Capacity() { return Slots - 1; }

private:
    alignas(64) std::atomic<size_t> mWrite{0};
    alignas(64) std::atomic<size_t> mRead{0};
    std::array<T, Slots> mSlots{};
};
} // namespace Velmora::UpdateManager
