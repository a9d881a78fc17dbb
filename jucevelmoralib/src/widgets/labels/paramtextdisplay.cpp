#include "jucevelmoralib/src/widgets/labels/paramtextdisplay.h"

#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"

namespace Velmora::JuceVelmoraLib {

std::unique_ptr<SmartComponent> ParamTextDisplay::Create(const XmlNode* node, const std::string& name,
                                                         DirovirarizOV::UIBuilderContext& context)
{
    const DirovirarizOV::ParametersAttributes parameters = DirovirarizOV::GetParametersAttributes(node, name, context);
    const std::uint32_t id =
        parameters.ids.empty() ? static_cast<std::uint32_t>(parameters.id) : parameters.ids.front();
    return std::make_unique<ParamTextDisplay>(name, context.mParamControllerGenerator, id);
}

ParamTextDisplay::ParamTextDisplay(const std::string& name, IParameterControllerGenerator* generator,
                                   std::uint32_t paramId)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
{
    ShowValueText();
}

void ParamTextDisplay::ShowValueText()
{
    SetText(GetParamController(kNoParam)->GetValueText());
    repaint();
}

void ParamTextDisplay::UpdateViewFromModel(std::uint32_t)
{
    Guarded("ParamTextDisplay::UpdateViewFromModel", [this] { ShowValueText(); });
}

} // namespace Velmora::JuceVelmoraLib
