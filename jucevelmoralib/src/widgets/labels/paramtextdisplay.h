#pragma once

// Shows the current value of one parameter as text, drawn with the component's own text
// attributes.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class ParamTextDisplay : public SmartComponent, public IViewControlled
{
public:
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    ParamTextDisplay(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId);

    void UpdateViewFromModel(std::uint32_t paramId) override;

private:
    void ShowValueText();
};

} // namespace Velmora::JuceVelmoraLib
