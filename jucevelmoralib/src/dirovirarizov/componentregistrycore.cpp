// Registers the UI core's own components: the plain label and containers, the component over
// its siblings, the mouse group and the CPU meter.

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/utilitycomponents.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

namespace {

void RegisterUtilityComponents(ComponentRegistry& registry)
{
    auto plain = [](const XmlNode*, const std::string& name, UIBuilderContext&) {
        return std::make_unique<SmartComponent>(name);
    };
    registry.Register("label", plain);
    registry.Register("smartcomponent", plain);
    registry.Register("smartcomponentover", [](const XmlNode*, const std::string& name, UIBuilderContext&) {
        return std::unique_ptr<SmartComponent>(std::make_unique<SmartComponentOver>(name));
    });
    registry.Register("smartcomponentmousegroup", [](const XmlNode*, const std::string& name, UIBuilderContext&) {
        return std::unique_ptr<SmartComponent>(std::make_unique<SmartComponentMouseGroup>(name));
    });
    registry.Register("cpumeter", [](const XmlNode* node, const std::string& name, UIBuilderContext& context) {
        const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
        auto meter = std::make_unique<CpuMeter>(name, context.mParamControllerGenerator,
                                                static_cast<std::uint32_t>(parameters.id));
        ApplyParametersAttributes(node, name, context, parameters, meter.get(), true);
        return std::unique_ptr<SmartComponent>(std::move(meter));
    });
}

} // namespace

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV

VELMORA_REGISTER_WIDGET_FAMILY("utility components", &Velmora::JuceVelmoraLib::DirovirarizOV::RegisterUtilityComponents)
