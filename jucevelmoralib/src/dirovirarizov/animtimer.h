#pragma once

// The timer of the animated elements, behind a seam: JUCE's message-thread timer in the
// product, a hand-driven one in tests. The callback never lets an exception out.

#include <cstdint>
#include <functional>
#include <memory>

namespace Velmora::JuceVelmoraLib {

class AnimTimer
{
public:
    virtual ~AnimTimer() = default;
    // (Re)starts with the interval in milliseconds.
    virtual void Start(int intervalMs) = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;

    void SetCallback(std::function<void()> callback) { mCallback = std::move(callback); }

protected:
    // Runs the callback, logging what it throws.
    void Fire();

private:
    std::function<void()> mCallback;
};

// The clock of the animated elements in nanoseconds (high-resolution); tests install their own
// (empty restores JUCE's).
std::int64_t AnimNowNs();
void SetAnimClock(std::function<std::int64_t()> clock);

using AnimTimerFactory = std::function<std::unique_ptr<AnimTimer>()>;

// Makes the timers of new animated elements; tests install their own (empty restores JUCE's).
std::unique_ptr<AnimTimer> MakeAnimTimer();
void SetAnimTimerFactory(AnimTimerFactory factory);

} // namespace Velmora::JuceVelmoraLib
