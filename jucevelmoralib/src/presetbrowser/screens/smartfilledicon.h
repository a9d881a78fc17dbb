#pragma once

// A filter column whose items show as background the image file named by their text.

#include "jucevelmoralib/src/presetbrowser/screens/smartfilledcomponent.h"

namespace Velmora::JuceVelmoraLib {

class SmartFilledIcon : public SmartFilledComponent
{
public:
    using SmartFilledComponent::SmartFilledComponent;

    // Factory of "smartfilledicon".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void UpdateItem(FilterItem* item, const std::string& text, bool selected, bool matching) override;
};

} // namespace Velmora::JuceVelmoraLib
