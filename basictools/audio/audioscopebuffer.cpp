/*
 * Passes float samples from a producer thread to a reader, which finds the ring through a number
 * instead of a pointer. A ScopeStream creates a buffer, lists it in ScopeStreamTable under a fresh
 * handle and removes the entry when it ends. The handle travels as 8 bytes; the display side turns
 * them back with FromBytes, gets a shared owner from Find and drains samples with Pop. No queue
 * exists until SetSampleRate gets a high enough rate, so Push and Pop return 0 before that.
 */
#include "basictools/audio/audioscopebuffer.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace Velmora {

AudioScopeBuffer::~AudioScopeBuffer() = default;

void AudioScopeBuffer::Acquire()
{
    // fetch_or returns the previous value, so a set bit means that the flag is taken. It is not
    // recursive: a second Acquire by the holder would wait forever.
    while ((mLock.fetch_or(1u, std::memory_order_acquire) & 1u) != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void AudioScopeBuffer::Release()
{
    mLock.exchange(0u, std::memory_order_release);
}

void AudioScopeBuffer::SetSampleRate(float rate)
{
    if (std::isnan(rate) || rate == mSampleRate.load(std::memory_order_acquire))
        return;
    mSampleRate.store(rate, std::memory_order_release);
    // At 48000 this gives 3840 samples. Rates below 12.5, negative ones and infinity give 0, which
    // leaves no queue at all.
    const double slots = rate > 0.0f && std::isfinite(rate) ? std::floor(static_cast<double>(rate) * 0.08) : 0.0;
    const auto capacity = static_cast<std::size_t>(std::min(slots, 16.0 * 1024.0 * 1024.0));
    // Built before the flag is taken, so a concurrent Pop does not wait for the allocation.
    std::unique_ptr<SampleQueue> ring = capacity > 0 ? std::make_unique<SampleQueue>(capacity) : nullptr;
    Acquire();
    mQueue.swap(ring);
    mCapacity.store(capacity, std::memory_order_release);
    ring.reset(); // the old ring and what it held
    Release();
}

std::size_t AudioScopeBuffer::Push(const float* samples, std::size_t count)
{
    SampleQueue* queue = mQueue.get();
    if (queue == nullptr || samples == nullptr)
        return 0;
    return queue->push(samples, count);
}

std::size_t AudioScopeBuffer::Pop(std::vector<float>& out, std::size_t maximum)
{
    Acquire();
    std::size_t received = 0;
    if (mQueue != nullptr && maximum > 0)
    {
        const std::size_t available = std::min(mQueue->read_available(), maximum);
        const std::size_t start = out.size();
        out.resize(start + available);
        received = mQueue->pop(out.data() + start, available);
        out.resize(start + received);
    }
    Release();
    return received;
}

ScopeStreamTable& ScopeStreamTable::Instance()
{
    static ScopeStreamTable table;
    return table;
}

ScopeStreamTable::ScopeStreamTable()
{
    // Handles start at a value of this run, so a stale or made-up value rarely meets a live one
    // (and one that does still names a live ring).
    const auto now = static_cast<Handle>(std::chrono::steady_clock::now().time_since_epoch().count());
    // Setting bit 62 and clearing bit 63 starts the count at 2^62 or above, so ++mNext stays far
    // from 0, the value that means no handle.
    mNext = ((now ^ reinterpret_cast<std::uintptr_t>(this)) | (Handle{1} << 62)) & ~(Handle{1} << 63);
}

ScopeStreamTable::Handle ScopeStreamTable::Add(std::shared_ptr<AudioScopeBuffer> buffer)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    const Handle handle = ++mNext;
    mBuffers.emplace(handle, std::move(buffer));
    return handle;
}

void ScopeStreamTable::Remove(Handle handle)
{
    // Outlives the lock below, so a last reference frees the ring after the mutex is open again.
    std::shared_ptr<AudioScopeBuffer> released;
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        const auto it = mBuffers.find(handle);
        if (it == mBuffers.end())
            return;
        released = std::move(it->second);
        mBuffers.erase(it);
    }
}

std::shared_ptr<AudioScopeBuffer> ScopeStreamTable::Find(Handle handle) const
{
    if (handle == 0)
        return nullptr;
    const std::lock_guard<std::mutex> lock(mMutex);
    const auto it = mBuffers.find(handle);
    return it != mBuffers.end() ? it->second : nullptr;
}

std::array<std::uint8_t, 8> ScopeStreamTable::ToBytes(Handle handle)
{
    std::array<std::uint8_t, 8> bytes{};
    std::memcpy(bytes.data(), &handle, sizeof handle);
    return bytes;
}

ScopeStreamTable::Handle ScopeStreamTable::FromBytes(const void* data, std::uint32_t size)
{
    Handle handle = 0;
    if (data != nullptr && size >= sizeof handle)
        std::memcpy(&handle, data, sizeof handle);
    return handle;
}

ScopeStream::ScopeStream()
    : mBuffer(std::make_shared<AudioScopeBuffer>())
    , mHandle(ScopeStreamTable::Instance().Add(mBuffer))
{
}

ScopeStream::~ScopeStream()
{
    if (mHandle != 0)
        ScopeStreamTable::Instance().Remove(mHandle);
}

ScopeStream::ScopeStream(ScopeStream&& other) noexcept
    : mBuffer(std::move(other.mBuffer))
    , mHandle(other.mHandle)
{
    // 0 tells the destructor of the moved-from stream to leave the entry, now owned here, in the
    // table.
    other.mHandle = 0;
}

ScopeStream& ScopeStream::operator=(ScopeStream&& other) noexcept
{
    if (this != &other)
    {
        // The table holds its own reference, so without this the replaced ring would stay listed
        // and alive.
        if (mHandle != 0)
            ScopeStreamTable::Instance().Remove(mHandle);
        mBuffer = std::move(other.mBuffer);
        mHandle = other.mHandle;
        other.mHandle = 0;
    }
    return *this;
}

} // namespace Velmora
