#pragma once

// The banks column: its last-element item reads "More" and fires "OpenStore".

#include "jucevelmoralib/src/presetbrowser/screens/smartfilledcomponent.h"

namespace Velmora::JuceVelmoraLib {

class SmartFilledBank : public SmartFilledComponent
{
public:
    SmartFilledBank(const std::string& name, const SmartFilledAttributes& attributes);

    // Factory of "smartfilledbank".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void RefreshItemState(size_t index) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;

private:
    DirovirarizOV::SignalVoid mSignalOpenStore;
};

} // namespace Velmora::JuceVelmoraLib
