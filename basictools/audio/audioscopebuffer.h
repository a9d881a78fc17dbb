#pragma once

// The scope ring between the audio thread and the oscilloscopes: a single-producer
// single-consumer ring of float samples holding 80 ms at its sample rate, and the process-wide
// table through which a display finds a ring by the handle that a data parameter carries.
//
// Threads: the audio thread pushes without any lock or allocation. SetSampleRate (the audio
// side, never while Push runs) and Pop (the display) take the spin flag, so a reader never meets
// a ring that is being replaced or freed. The table is used off the audio thread only; a display
// keeps a found ring alive for as long as it reads it.

#include <boost/lockfree/spsc_queue.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Velmora {

class AudioScopeBuffer
{
public:
    using SampleQueue = boost::lockfree::spsc_queue<float>;

    AudioScopeBuffer() = default;
    ~AudioScopeBuffer();
    AudioScopeBuffer(const AudioScopeBuffer&) = delete;
    AudioScopeBuffer& operator=(const AudioScopeBuffer&) = delete;

    // A new rate builds a new, empty ring of floor(rate x 0.08) samples (none at 0); the same
    // rate, or one that is not a number, keeps the ring and its samples.
    void SetSampleRate(float rate);
    float GetSampleRate() const { return mSampleRate.load(std::memory_order_acquire); }
    // Samples the ring holds at most.
    std::size_t GetCapacity() const { return mCapacity.load(std::memory_order_acquire); }

    // Audio thread: pushes what fits and drops the rest; returns the count pushed.
    std::size_t Push(const float* samples, std::size_t count);
    // Display: appends up to maximum samples, oldest first; returns the count appended.
    std::size_t Pop(std::vector<float>& out, std::size_t maximum);

private:
    void Acquire();
    void Release();

    std::atomic<std::uint32_t> mLock{0};
    std::unique_ptr<SampleQueue> mQueue;
    std::atomic<float> mSampleRate{0.0f};
    std::atomic<std::size_t> mCapacity{0};
};

class ScopeStreamTable
{
public:
    using Handle = std::uint64_t;

    static ScopeStreamTable& Instance();

    // A handle that no other ring had or will have (never 0).
    Handle Add(std::shared_ptr<AudioScopeBuffer> buffer);
    void Remove(Handle handle);
    // The ring of a handle, or null for one that is unknown or removed.
    std::shared_ptr<AudioScopeBuffer> Find(Handle handle) const;

    // The 8 bytes that carry a handle in a data parameter, and back (0 for fewer bytes).
    static std::array<std::uint8_t, 8> ToBytes(Handle handle);
    static Handle FromBytes(const void* data, std::uint32_t size);

private:
    ScopeStreamTable();

    mutable std::mutex mMutex;
    std::map<Handle, std::shared_ptr<AudioScopeBuffer>> mBuffers;
    Handle mNext;
};

// One ring of the audio side, listed in the table for as long as it exists.
class ScopeStream
{
public:
    ScopeStream();
    ~ScopeStream();
    ScopeStream(ScopeStream&& other) noexcept;
    ScopeStream& operator=(ScopeStream&& other) noexcept;
    ScopeStream(const ScopeStream&) = delete;
    ScopeStream& operator=(const ScopeStream&) = delete;

    AudioScopeBuffer& Buffer() { return *mBuffer; }
    ScopeStreamTable::Handle GetHandle() const { return mHandle; }

private:
    std::shared_ptr<AudioScopeBuffer> mBuffer;
    ScopeStreamTable::Handle mHandle = 0;
};

} // namespace Velmora
