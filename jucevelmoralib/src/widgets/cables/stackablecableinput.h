/*
 * Combines an ordinary input jack with the stack interface, using one flag as the whole connection
 * count, so CanConnect and GetNbConnections cannot disagree.
 */
#pragma once

// An input jack with a single place, drawn as a red ring when shown.

#include "jucevelmoralib/src/widgets/cables/cableinput.h"
#include "jucevelmoralib/src/widgets/cables/istackablecableio.h"

namespace Velmora::JuceVelmoraLib {

class StackableCableInput : public CableInput, public IStackableCableIO
{
public:
    StackableCableInput(const std::string& name, std::uint32_t paramId, std::uint32_t secondParamId, int noneIndex,
                        int bypassIndex);
    ~StackableCableInput() override;

    // Factory of "stackable_cableinput".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void Paint(juce::Graphics& graphics) override;
    int Connect() override;
    // Calling this on a free jack changes nothing, so the count cannot fall below 0.
    void Disconnect() override { mAvailable = true; }
    bool CanConnect() const override { return mAvailable; }
    int GetNbConnections() const override { return mAvailable ? 0 : 1; }
    std::uint32_t GetSecondParamId() const { return mSecondParamId; }

private:
    // Kept beside the parameter handed to CableInput; this class does nothing with it except
    // return it.
    std::uint32_t mSecondParamId;
    // True means free, so a new jack starts with no connection.
    bool mAvailable = true;
};

} // namespace Velmora::JuceVelmoraLib
