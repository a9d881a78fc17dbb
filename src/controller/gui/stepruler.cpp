#include "src/controller/gui/stepruler.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

namespace Velmora::Halx {

using namespace JuceVelmoraLib;
using namespace JuceVelmoraLib::DirovirarizOV;

namespace {
constexpr const char* kSource = "src/controller/gui/stepruler";
constexpr int kStepsOfDefaultQuantize = 4;
} // namespace

StepRuler::StepRuler(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t quantizeParamId,
                     int rulerHeight, int length)
    : SyncedTimeRuler(name, rulerHeight, kStepsOfDefaultQuantize, length, 1.0f)
    , IViewControlled(generator, quantizeParamId, this)
{
    ApplyQuantize();
}

StepRuler::~StepRuler()
{
    ReleaseSlotTracking();
}

std::unique_ptr<StepRuler> StepRuler::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const XmlAttribute* height = GetNodeAttribute("ruler_height", node, style);
    const XmlAttribute* length = GetNodeAttribute("length", node, style);
    if (height == nullptr || length == nullptr)
        throw CException("[StepRuler] ruler_height and length are required: " + name, kSource, __LINE__);
    const int steps = ReadIntegerAttribute(length);
    if (steps < 1)
        throw CException("[StepRuler] length must be at least 1: " + name, kSource, __LINE__);
    const ParametersAttributes parameters =
        GetRequiredParametersAttributes(node, name, node->first_attribute("param"), context);
    return std::make_unique<StepRuler>(name, context.mParamControllerGenerator,
                                       static_cast<std::uint32_t>(parameters.id), ReadIntegerAttribute(height), steps);
}

void StepRuler::UpdateViewFromModel(std::uint32_t)
{
    Guarded("StepRuler::UpdateViewFromModel", [this] { ApplyQuantize(); });
}

void StepRuler::ApplyQuantize()
{
    IParameterController* quantize = GetParamController(kNoParam);
    const int steps = quantize != nullptr ? quantize->GetDiscreteIndex() : kStepsOfDefaultQuantize;
    const bool divides = IsSupportedResolution(steps);
    setVisible(divides);
    if (!divides || steps == mResolution)
        return;
    mResolution = steps;
    UpdateLabelLevels();
    UpdateTickLevels();
    repaint();
}

} // namespace Velmora::Halx
