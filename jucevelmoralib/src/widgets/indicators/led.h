#pragma once

// An indicator whose brightness is its parameter's normalised value: an image drawn at that
// opacity, or the foreground colour in an inset rectangle. Invisible until the parameter has
// been notified once.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

namespace Velmora::JuceVelmoraLib {

class Led : public SmartComponent, public IViewControlled
{
public:
    Led(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId);

    // Factory of "led".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void UpdateViewFromModel(std::uint32_t paramId) override;
    void Paint(juce::Graphics& graphics) override;
    bool HasValue() const { return mHasValue; }
    // The alpha byte of the foreground colour for a value.
    static juce::uint8 AlphaForValue(float value);

private:
    bool mHasValue = false;
};

} // namespace Velmora::JuceVelmoraLib
