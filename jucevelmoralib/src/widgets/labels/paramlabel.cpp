#include "jucevelmoralib/src/widgets/labels/paramlabel.h"

#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

#include <cmath>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

ParamLabel::ParamLabel(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId,
                       std::string unit, std::int32_t minValue, std::int32_t maxValue)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
    , mParamId(paramId)
    , mUnit(std::move(unit))
    , mMinVal(minValue)
    , mMaxVal(maxValue)
{
}

ParamLabel::~ParamLabel() = default;

std::unique_ptr<SmartComponent> ParamLabel::Create(const XmlNode* node, const std::string& name,
                                                   UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const std::string unit = GetAttributeStringOrDefault("unit", node, style, "", context.mStringConstants);
    const XmlAttribute* minAttribute = GetNodeAttribute("min-val", node, style);
    const XmlAttribute* maxAttribute = GetNodeAttribute("max-val", node, style);
    XmlTools::RequireAttribute(minAttribute, "Velmora::JuceVelmoraLib::ParamLabel::Create", 80, "min-val", name);
    XmlTools::RequireAttribute(maxAttribute, "Velmora::JuceVelmoraLib::ParamLabel::Create", 81, "max-val", name);
    auto label = std::make_unique<ParamLabel>(name, context.mParamControllerGenerator,
                                              static_cast<std::uint32_t>(parameters.id), unit,
                                              ReadIntegerAttribute(minAttribute), ReadIntegerAttribute(maxAttribute));
    label->UpdateViewFromModel(kNoParam);
    if (context.mParamTooltipManager != nullptr && parameters.paramTooltip)
        context.mParamTooltipManager->RecordComponent(label.get(), label.get());
    return label;
}

std::string ParamLabel::TextOf(float value) const
{
    const float shown = static_cast<float>(mMaxVal - mMinVal) * value + static_cast<float>(mMinVal);
    // Out of the int range (or not a number) the label shows the nearest end of its range.
    long long n = 0;
    if (std::isfinite(shown) && std::fabs(shown) < 2.0e9f)
        n = static_cast<long long>(std::trunc(shown));
    else
        n = shown > 0.0f ? mMaxVal : mMinVal;
    return std::to_string(n) + " " + mUnit;
}

void ParamLabel::UpdateViewFromModel(std::uint32_t /*paramId*/)
{
    SetText(TextOf(GetParamController(mParamId)->GetValue()));
    repaint();
}

} // namespace Velmora::JuceVelmoraLib
