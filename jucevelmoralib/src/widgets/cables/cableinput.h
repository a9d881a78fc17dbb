#pragma once

// A jack that a cable is plugged into: bound to one discrete parameter of its board, whose item
// index names the output it is connected to.

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

namespace Velmora::JuceVelmoraLib {

class CableInput : public SmartComponent
{
public:
    CableInput(const std::string& name, std::uint32_t paramId, int noneIndex, int bypassIndex);
    ~CableInput() override;

    // Factory of "cableinput".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    std::uint32_t GetParamId() const { return mParamId; }
    int GetNoneIndex() const { return mNoneIndex; }
    int GetBypassIndex() const { return mBypassIndex; }

    // The two indices of "none-index" and "bypass-index" (node, then style), -1 when absent.
    static void ReadIndices(const XmlNode* node, DirovirarizOV::UIBuilderContext& context, int& noneIndex,
                            int& bypassIndex);

private:
    std::uint32_t mParamId;
    int mNoneIndex;
    int mBypassIndex;
};

} // namespace Velmora::JuceVelmoraLib
