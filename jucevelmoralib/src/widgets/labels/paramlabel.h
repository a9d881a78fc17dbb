#pragma once

// A parameter shown as a whole number within "min-val".."max-val" followed by a blank and its
// "unit" ("64 st").

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

namespace Velmora::JuceVelmoraLib {

class ParamLabel : public SmartComponent, public IViewControlled
{
public:
    ParamLabel(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId,
               std::string unit, std::int32_t minValue, std::int32_t maxValue);
    ~ParamLabel() override;

    // Factory of "param-label".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    // The shown text of a normalised value.
    std::string TextOf(float value) const;

    void UpdateViewFromModel(std::uint32_t paramId) override;

private:
    std::uint32_t mParamId = 0;
    std::string mUnit;
    std::int32_t mMinVal = 0;
    std::int32_t mMaxVal = 0;
};

} // namespace Velmora::JuceVelmoraLib
