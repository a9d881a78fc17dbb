#pragma once

// The edit controller's timer that refreshes the key colours of an NKS host once after the
// editor opened.

#include "wrapperlib/src/vst3/basecontroller.h"

#include <juce_events/juce_events.h>

namespace Velmora::WrapperLib {

class BaseController::NKSColorUpdaterTimer final : public juce::Timer
{
public:
    static constexpr int kIntervalMs = 500;

    explicit NKSColorUpdaterTimer(BaseController& owner) : mOwner(owner) {}
    ~NKSColorUpdaterTimer() override { stopTimer(); }
    // Stops itself, then tells slot 0's parameter listeners their values again.
    void timerCallback() override;

private:
    BaseController& mOwner;
};

} // namespace Velmora::WrapperLib
