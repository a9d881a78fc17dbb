#pragma once

// An output jack that takes up to "stack-max" cables, drawn as a green ring when shown.

#include "jucevelmoralib/src/widgets/cables/cableoutput.h"
#include "jucevelmoralib/src/widgets/cables/istackablecableio.h"

namespace Velmora::JuceVelmoraLib {

class StackableCableOutput : public CableOutput, public IStackableCableIO
{
public:
    StackableCableOutput(const std::string& name, std::string outTarget, juce::Colour cableColour, int stackMax);
    ~StackableCableOutput() override;

    // Factory of "stackable_cableoutput".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void Paint(juce::Graphics& graphics) override;
    int Connect() override { return mUsed++; }
    void Disconnect() override;
    bool CanConnect() const override { return mUsed < mStackMax; }
    int GetNbConnections() const override { return mUsed; }
    int GetStackMax() const { return mStackMax; }

private:
    int mUsed = 0;
    int mStackMax;
};

} // namespace Velmora::JuceVelmoraLib
