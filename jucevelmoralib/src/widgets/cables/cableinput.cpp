/*
 * Builds a cable jack from its XML node, taking the parameter id from the common parameter
 * attributes and two optional item indices from the node or its predefined style.
 */
#include "jucevelmoralib/src/widgets/cables/cableinput.h"

#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

CableInput::CableInput(const std::string& name, std::uint32_t paramId, int noneIndex, int bypassIndex)
    : SmartComponent(name)
    , mParamId(paramId)
    , mNoneIndex(noneIndex)
    , mBypassIndex(bypassIndex)
{
}

CableInput::~CableInput() = default;

// The -1 for an absent attribute carries meaning in CableManager::ShowInputMenu: a negative
// none-index falls back to the board's, and a bypass-index of -1 leaves out the bypass entry.
void CableInput::ReadIndices(const XmlNode* node, UIBuilderContext& context, int& noneIndex, int& bypassIndex)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    auto read = [&](const char* attribute) {
        const XmlAttribute* found = GetNodeAttribute(attribute, node, style);
        if (found == nullptr)
            return -1;
        const std::string text(found->value(), found->value_size());
        // Text that is not a number yields 0, which counts as a real index, unlike the -1 of a
        // missing attribute. The copy gives strtol a terminated string.
        return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
    };
    noneIndex = read("none-index");
    bypassIndex = read("bypass-index");
}

std::unique_ptr<SmartComponent> CableInput::Create(const XmlNode* node, const std::string& name,
                                                   UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    int noneIndex = -1;
    int bypassIndex = -1;
    ReadIndices(node, context, noneIndex, bypassIndex);
    return std::make_unique<CableInput>(name, static_cast<std::uint32_t>(parameters.id), noneIndex, bypassIndex);
}

} // namespace Velmora::JuceVelmoraLib
