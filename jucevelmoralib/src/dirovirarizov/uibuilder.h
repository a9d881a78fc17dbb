#pragma once

// The UI builder as the wrapper's builder uses it: the build flags and the virtual hooks that
// turn parameter names into ids, dump the parameters and create custom components.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/iparametercontroller.h"

#include <cstdint>
#include <string>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

class UIBuilder : public IParameterControllerGenerator
{
public:
    // Build flags: component debug drawing, strict parameter names, record element names.
    static constexpr std::uint32_t kBuildFlagDebug = 1;
    static constexpr std::uint32_t kBuildFlagStrictParamIds = 2;
    static constexpr std::uint32_t kBuildFlagRecordNames = 4;

    ~UIBuilder() override = default;

    void SetBuildFlags(std::uint32_t flags) { mBuildFlags = flags; }
    std::uint32_t GetBuildFlags() const { return mBuildFlags; }
    bool HasStrictParamIds() const { return (mBuildFlags & kBuildFlagStrictParamIds) != 0; }

    // An element that neither the builder's own kinds nor its slider factory build; null when
    // the builder does not know it either.
    virtual SmartComponent* CreateCustomComponent(XmlNode* /*element*/, const std::string& /*name*/) { return nullptr; }
    // The parameter text read as a decimal number (std::stoi rules).
    virtual std::uint32_t GetParamIdFromName(const std::string& /*ownerName*/, const std::string& parameterText,
                                             bool& /*internal*/)
    {
        return static_cast<std::uint32_t>(std::stoi(parameterText));
    }

protected:
    std::uint32_t mBuildFlags = 0;
};

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
