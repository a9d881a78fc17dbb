#pragma once

// A clock face whose hand shows a phase-like parameter (0..1 is one turn) with a fading trail of
// wedges over the hand's last 16 positions; the trail stays continuous when the value wraps.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <deque>

namespace Velmora::JuceVelmoraLib {

class LiveClock : public SmartComponent, public IViewControlled
{
public:
    static constexpr std::size_t kHistorySize = 16;
    static constexpr float kTwoPi = 6.2831855f;

    LiveClock(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId);

    // Factory of "liveclock".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void UpdateViewFromModel(std::uint32_t paramId) override;
    void Paint(juce::Graphics& graphics) override;

    // Angles in radians, newest first.
    const std::deque<float>& GetHistory() const { return mHistory; }

private:
    std::deque<float> mHistory;
};

} // namespace Velmora::JuceVelmoraLib
