#pragma once

// A perspective box whose size follows the first parameter and whose fill strength follows the
// second, for a reverb's room size and level.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <vector>

namespace Velmora::JuceVelmoraLib {

class ReverbScreen : public SmartComponent, public IViewControlled
{
public:
    // Parameters: size, fill.
    ReverbScreen(const std::string& name, IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& paramIds, juce::Colour colour);
    ~ReverbScreen() override;

    // Factory of "reverb-screen"; needs two parameters.
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void Paint(juce::Graphics& graphics) override;
    void UpdateViewFromModel(std::uint32_t paramId) override;

    // The back rectangle of the box for the current size and component size.
    juce::Rectangle<int> GetBackRectangle() const;
    // The alpha byte the fill takes.
    juce::uint8 GetFillAlpha() const;

private:
    float mSize = 0.0f;
    float mFill = 0.0f;
    std::vector<std::uint32_t> mIds;
    juce::Colour mColour;
};

} // namespace Velmora::JuceVelmoraLib
