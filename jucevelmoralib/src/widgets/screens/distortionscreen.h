#pragma once

// The soft-clipping transfer curve of a distortion whose drive follows one parameter, drawn in
// "fg-color" over four "bg-color" quadrants split by a cross through the centre.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

namespace Velmora::JuceVelmoraLib {

class DistortionScreen : public SmartComponent, public IViewControlled
{
public:
    DistortionScreen(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId);
    ~DistortionScreen() override;

    // Factory of "distortion-screen".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    // The drive of a normalised value: the drive table interpolated, 1.0 below 0, 6.0 from 1.
    static float DriveOf(float value);

    void Paint(juce::Graphics& graphics) override;
    void resizedChildren() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;

    float GetThickness() const { return mThickness; }

private:
    void DrawTransferCurve(juce::Graphics& graphics);

    std::uint32_t mParamId = 0;
    float mThickness = 3.0f;
    float mValue = 0.0f;
};

} // namespace Velmora::JuceVelmoraLib
