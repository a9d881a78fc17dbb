#pragma once

// A row of indicator children, one per voice or step: a child lights in "active-color" when its
// parameter reports activity and goes dark 300 ms after the last activity. With one parameter,
// its value picks the single lit child instead.

#include "jucevelmoralib/src/dirovirarizov/animtimer.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <memory>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class VoiceModulator : public SmartComponent, public IViewControlled
{
public:
    static constexpr int kHoldMs = 300;

    // Several-parameter mode when paramIds has more than one id (child k follows id k).
    VoiceModulator(const std::string& name, IParameterControllerGenerator* generator,
                   const std::vector<std::uint32_t>& paramIds, bool severalParams, juce::Colour activeColour);
    ~VoiceModulator() override;

    // Factory of "voicemodulator".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    // The hold timer's end: every child goes dark.
    void TimerCallback();

    bool IsLit(std::size_t child) const { return child < mLit.size() && mLit[child]; }
    int GetLastLit() const { return mLastLit; }
    AnimTimer& GetTimer() { return *mTimer; }

private:
    std::vector<SmartComponent*> Children() const;
    void LightChild(std::size_t child);
    void DarkenChild(std::size_t child);

    juce::Colour mActiveColour;
    juce::Colour mSavedColour{0u};
    std::uint32_t mBaseId = 0;
    bool mSeveralParams = false;
    int mLastLit = -1;
    std::vector<bool> mLit;
    std::unique_ptr<AnimTimer> mTimer;
};

} // namespace Velmora::JuceVelmoraLib
