#pragma once

// A ring knob whose value is a short arc sliding along the ring ("slidingknob").

#include "jucevelmoralib/src/widgets/sliders/softknob.h"

namespace Velmora::JuceVelmoraLib {

class SlidingKnob : public SoftKnob
{
public:
    enum ThumbPosition : std::int32_t
    {
        kThumbStandard = 0, // inside the sweep at both ends
        kThumbCentered = 1,
        kThumbLeft = 2,  // ends at the value
        kThumbRight = 3, // starts at the value
    };

    SlidingKnob(const std::string& name, const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
                const std::vector<std::uint32_t>& paramIds)
        : SoftKnob(name, attributes, generator, paramIds)
    {
    }

    void Paint(juce::Graphics& graphics) override;
    void ReadViewAttributes(const XmlNode* node, UIBuilderContext& context) override;
    // Where the thumb of normalized length e starts for the value u.
    float ThumbStart(float u, float e) const;

    float mThumbAngle = 0.15707964f; // radians
    ThumbPosition mThumbPosition = kThumbStandard;
};

} // namespace Velmora::JuceVelmoraLib
