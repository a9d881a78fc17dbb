#pragma once

// A jack cables come out of: stands for one item of its board's connection targets and gives
// the cables plugged into it their colour.

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

namespace Velmora::JuceVelmoraLib {

class CableOutput : public SmartComponent
{
public:
    CableOutput(const std::string& name, std::string outTarget, juce::Colour cableColour);
    ~CableOutput() override;

    // Factory of "cableoutput".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    const std::string& GetOutTarget() const { return mOutTarget; }
    juce::Colour GetCableColour() const { return mCableColour; }

    // "out-target" (required, resolved) and "cable-color" (node, then style; transparent when absent).
    static void ReadTargetAndColour(const XmlNode* node, const std::string& name,
                                    DirovirarizOV::UIBuilderContext& context, std::string& target, juce::Colour& colour);

private:
    std::string mOutTarget;
    juce::Colour mCableColour;
};

} // namespace Velmora::JuceVelmoraLib
