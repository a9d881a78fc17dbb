#pragma once

// A push button that steps a discrete parameter by a fixed number of values per click,
// wrapping around at both ends. Its state only shows the press.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"

namespace Velmora::JuceVelmoraLib {

class CircularButton : public Button, public IViewControlled
{
public:
    CircularButton(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId, int step);

    // Factory of "circularbutton".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void Step();
    int GetStep() const { return mStep; }
    void UpdateViewFromModel(std::uint32_t /*paramId*/) override {}
    void Paint(juce::Graphics& graphics) override;

protected:
    void DoMouseDown(const juce::MouseEvent& event) override;
    void DoMouseUp(const juce::MouseEvent& event) override;
    bool IsLearnOverlayShown();

    int mStep;
};

} // namespace Velmora::JuceVelmoraLib
