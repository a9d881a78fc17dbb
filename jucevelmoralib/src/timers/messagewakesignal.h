#pragma once

// Lets any thread, the audio thread included, have a function run on JUCE's message thread:
// Raise takes no lock, allocates nothing and never blocks (a flag and one write to an event
// descriptor that JUCE's event loop watches). Raises before the callback runs give one call.

#include <atomic>
#include <functional>

namespace Velmora::JuceVelmoraLib {

class MessageWakeSignal
{
public:
    // From a host or message thread, with JUCE initialised.
    explicit MessageWakeSignal(std::function<void()> onMessageThread);
    // Waits for the callback when it runs on another thread.
    ~MessageWakeSignal();
    MessageWakeSignal(const MessageWakeSignal&) = delete;
    MessageWakeSignal& operator=(const MessageWakeSignal&) = delete;

    void Raise() noexcept;

private:
    friend class MessageScheduler;
    std::function<void()> mCallback;
    std::atomic<bool> mRaised{false};
};

} // namespace Velmora::JuceVelmoraLib
