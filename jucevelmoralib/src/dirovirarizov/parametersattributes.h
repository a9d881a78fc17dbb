#pragma once

// The parameter selection of a widget node ("param", "multi-param", "multiple_params",
// "params") read into ids through the build context, and its binding to an IViewControlled.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {
class IViewControlled;
}

namespace Velmora::JuceVelmoraLib::DirovirarizOV {

struct ParametersAttributes
{
    std::string name;
    std::int32_t id = -1;
    std::vector<std::uint32_t> ids;
    std::vector<std::string> titles;
    bool internal = false;
    bool paramTooltip = true;
};

ParametersAttributes GetParametersAttributes(const XmlNode* node, const std::string& componentName,
                                             UIBuilderContext& context);
ParametersAttributes GetRequiredParametersAttributes(const XmlNode* node, const std::string& componentName,
                                                     const XmlAttribute* parameterAttribute, UIBuilderContext& context);
void ApplyParametersAttributes(const XmlNode* node, const std::string& componentName, UIBuilderContext& context,
                               const ParametersAttributes& attributes, IViewControlled* controlled, bool resetIds);
int FindStringIndex(const std::vector<std::string>& list, const std::string& text);

} // namespace Velmora::JuceVelmoraLib::DirovirarizOV
