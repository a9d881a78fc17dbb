// Registers the UI core's own components: the plain label and containers, the component over
// its siblings, the mouse group and the CPU meter. They are registered with the stand-ins, so
// they stay after ResetToStandIns, and are built by the default rules (kBuildDefault).

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/dirovirarizov/utilitycomponents.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

void ComponentRegistry::RegisterCoreComponents()
{
    auto plain = [](const XmlNode*, const std::string& name, UIBuilderContext&) {
        return std::make_unique<SmartComponent>(name);
    };
    Register("label", plain);
    Register("smartcomponent", plain);
    Register("smartcomponentover", [](const XmlNode*, const std::string& name, UIBuilderContext&) {
        return std::unique_ptr<SmartComponent>(std::make_unique<SmartComponentOver>(name));
    });
    Register("smartcomponentmousegroup", [](const XmlNode*, const std::string& name, UIBuilderContext&) {
        return std::unique_ptr<SmartComponent>(std::make_unique<SmartComponentMouseGroup>(name));
    });
    // The meter reads its parameter through the builder; no parameter attributes are applied to it.
    Register("cpumeter", [](const XmlNode* node, const std::string& name, UIBuilderContext& context) {
        const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
        return std::unique_ptr<SmartComponent>(
            std::make_unique<CpuMeter>(name, context.mBuilder, static_cast<std::uint32_t>(parameters.id)));
    });
}

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
