#pragma once

#include <boost/lockfree/spsc_queue.hpp>

#include <cstdint>
#include <memory>

namespace Velmora::WrapperLib {

// Receiver of one engine feedback stream: the audio thread pushes samples, a display pops
// them. The ring holds a quarter of a second (at least 4096 samples); SetSampleRate rebuilds
// it and must not run while audio is processed.
class AudioScopeBuffer
{
public:
    using SampleQueue = boost::lockfree::spsc_queue<float>;

    AudioScopeBuffer() { SetSampleRate(0.0f); }

    void SetSampleRate(float rate)
    {
        mSampleRate = rate;
        const auto capacity = static_cast<std::size_t>(rate > 0.0f ? rate / 4.0f : 0.0f);
        mQueue = std::make_unique<SampleQueue>(capacity < 4096 ? 4096 : capacity);
    }
    float GetSampleRate() const { return mSampleRate; }
    SampleQueue& GetQueue() { return *mQueue; }

private:
    float mSampleRate = 0.0f;
    std::unique_ptr<SampleQueue> mQueue;
};

} // namespace Velmora::WrapperLib
