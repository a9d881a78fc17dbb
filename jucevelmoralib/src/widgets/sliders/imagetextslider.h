#pragma once

// A slider that shows the value name of a discrete parameter (a sign and two digits) with glyph
// images from a strip ("imagetextslider"): frames 0 to 9 the digits, 10 the minus, 11 a blank.

#include "jucevelmoralib/src/widgets/sliders/imageslider.h"

#include <array>

namespace Velmora::JuceVelmoraLib {

class ImageTextSlider : public ImageSlider
{
public:
    static constexpr int kMinusFrame = 10;
    static constexpr int kBlankFrame = 11;

    ImageTextSlider(const std::string& name, const ISliderAttribute& attributes,
                    IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds)
        : ImageSlider(name, attributes, generator, paramIds)
    {
    }

    // Sign, tens and units frames of a value name; a character that is no digit shows blank.
    static std::array<int, 3> GlyphFrames(const std::string& name);

    void UpdateAfterChildrenLoading() override;
    void Paint(juce::Graphics& graphics) override;
    void ReadViewAttributes(const XmlNode* node, UIBuilderContext& context) override;
    void UpdateViewFromModel(std::uint32_t paramId) override;

    float mGlyphScale = 1.0f; // glyph height as a fraction of the component height
};

} // namespace Velmora::JuceVelmoraLib
