#include "jucevelmoralib/src/widgets/labels/paramnamedisplay.h"

#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"

#include <vector>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

std::vector<std::uint32_t> IdsOf(std::uint32_t paramId, std::int64_t prefixParamId)
{
    std::vector<std::uint32_t> ids{paramId};
    if (prefixParamId >= 0)
        ids.push_back(static_cast<std::uint32_t>(prefixParamId));
    return ids;
}

} // namespace

std::unique_ptr<SmartComponent> ParamNameDisplay::Create(const XmlNode* node, const std::string& name,
                                                         UIBuilderContext& context)
{
    const ParametersAttributes parameters =
        GetRequiredParametersAttributes(node, name, node->first_attribute("param"), context);
    std::int64_t prefix = -1;
    if (const XmlAttribute* prefixParam = node->first_attribute("prefix-param"))
        prefix = GetRequiredParametersAttributes(node, name, prefixParam, context).id;
    return std::make_unique<ParamNameDisplay>(name, context.mParamControllerGenerator,
                                              static_cast<std::uint32_t>(parameters.id), prefix);
}

ParamNameDisplay::ParamNameDisplay(const std::string& name, IParameterControllerGenerator* generator,
                                   std::uint32_t paramId, std::int64_t prefixParamId)
    : SmartComponent(name)
    , IViewControlled(generator, IdsOf(paramId, prefixParamId), this)
    , mParamId(paramId)
    , mPrefixParamId(prefixParamId)
{
    ShowName();
}

ParamNameDisplay::~ParamNameDisplay()
{
    cancelPendingUpdate();
}

std::string ParamNameDisplay::ShownName(const std::string& name, const std::string& prefixName)
{
    // The common start, cut back to the last whole word both names have there.
    std::size_t common = 0;
    std::size_t cut = 0;
    while (common < name.size() && common < prefixName.size() && name[common] == prefixName[common])
    {
        ++common;
        if (name[common - 1] == ' ')
            cut = common;
    }
    if (common == name.size() || cut == name.size())
        return name;
    return name.substr(cut);
}

void ParamNameDisplay::ShowName()
{
    const std::string name = GetParamController(mParamId)->GetDisplayName();
    const std::string prefix =
        mPrefixParamId >= 0 ? GetParamController(static_cast<std::uint32_t>(mPrefixParamId))->GetDisplayName() : "";
    const std::string shown = ShownName(name, prefix);
    if (shown == GetText())
        return;
    SetText(shown);
    repaint();
}

void ParamNameDisplay::UpdateViewFromModel(std::uint32_t)
{
    Guarded("ParamNameDisplay::UpdateViewFromModel", [this] { ShowName(); });
    triggerAsyncUpdate();
}

void ParamNameDisplay::handleAsyncUpdate()
{
    Guarded("ParamNameDisplay::handleAsyncUpdate", [this] { ShowName(); });
}

} // namespace Velmora::JuceVelmoraLib
