#pragma once

// A filter column whose last item is a text entry that adds a new item (Ctrl never adds to
// the selection).

#include "jucevelmoralib/src/presetbrowser/screens/smartfilledcomponent.h"

namespace Velmora::JuceVelmoraLib {

class EditableSmartFilledComponent : public SmartFilledComponent
{
public:
    EditableSmartFilledComponent(const std::string& name, const SmartFilledAttributes& attributes);

    // Factory of "editablesmartfilledcomponent".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // The last item began or ended its editing.
    void onSmartComponentStateChanged(SmartComponent* component) override;
};

} // namespace Velmora::JuceVelmoraLib
