#pragma once

// The "waveformdisplay" element: one period of the waveform that its "WaveForm" and "Phase"
// parameters select (sine, triangle, rising saw, falling saw, square), drawn as a glowing
// line with a faint fill over a horizontal and, when centred, a vertical axis. Display only.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class WaveformDisplay : public SmartComponent, public IViewControlled
{
public:
    // Throws std::runtime_error when the lists differ in length.
    WaveformDisplay(const std::string& name, IParameterControllerGenerator* generator,
                    const std::vector<std::uint32_t>& paramIds, const std::vector<std::string>& paramNames);

    // Factory of "waveformdisplay".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // The value of a waveform (0 sine ... 4 square) at x periods; false for another number.
    static bool SampleWave(int waveform, bool centred, float x, float& value);

    // -1 refreshes every parameter; an id that is not attached is logged and changes nothing.
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void UpdateAfterChildrenLoading() override;
    void Paint(juce::Graphics& graphics) override;

    int GetWaveform() const { return mWaveform; }
    float GetPhase() const { return mPhase; }
    bool IsCentred() const { return mCentred; }
    void SetColours(juce::Colour wave, juce::Colour axis) { mWaveColour = wave; mAxisColour = axis; }
    void SetCentred(bool centred) { mCentred = centred; }

private:
    void Refresh(std::uint32_t paramId, const std::string& name);

    std::map<std::uint32_t, std::string> mParamNames;
    float mPhase = 0.0f;
    std::int32_t mWaveform = 0;
    juce::Colour mAxisColour{0xff000000};
    juce::Colour mWaveColour{static_cast<juce::uint8>(127), 0, 0, static_cast<juce::uint8>(255)};
    bool mCentred = true;
    std::int32_t mReferenceHeight = 0;
};

} // namespace Velmora::JuceVelmoraLib
