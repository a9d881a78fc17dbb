#pragma once

// The slider of a discrete parameter whose steps are the element's own children, one per value,
// side by side: pressing or dragging on any step moves the slider as on a horizontal bar, and
// an outline in the border colour runs from the first step to the step of the current value.

#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/widgets/sliders/slider.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {
class IMidiAssignmentManager;
}

namespace Velmora::Halx {

class StepSlider : public JuceVelmoraLib::Slider, public JuceVelmoraLib::DirovirarizOV::ISmartComponentListener
{
public:
    static constexpr const char* kElementName = "stepslider";

    StepSlider(const std::string& name, const JuceVelmoraLib::SliderAttributes& attributes,
               JuceVelmoraLib::IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds);

    // Factory of "stepslider"; throws when the parameter is not discrete.
    static std::unique_ptr<StepSlider> Create(const XmlNode* node, const std::string& name,
                                              JuceVelmoraLib::IMidiAssignmentManager* midiAssignmentManager,
                                              JuceVelmoraLib::DirovirarizOV::UIBuilderContext& context);

    // Throws unless there is one child per value; then listens to every child.
    void UpdateAfterChildrenLoading() override;
    void PaintOverChildren(juce::Graphics& graphics) override;

    // A step's gesture, handled as the same gesture on the slider.
    void onSmartComponentClicked(JuceVelmoraLib::SmartComponent* child, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(JuceVelmoraLib::SmartComponent* child, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(JuceVelmoraLib::SmartComponent* child, const juce::MouseEvent& event) override;
    // The pointer over a step is over the slider: its read-out shows the length.
    void onSmartComponentMouseEnter(JuceVelmoraLib::SmartComponent* child, const juce::MouseEvent& event) override;
    void onSmartComponentMouseMove(JuceVelmoraLib::SmartComponent* child, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(JuceVelmoraLib::SmartComponent* child, const juce::MouseEvent& event) override;

    // The outline of the current value in the slider's coordinates; empty when the index is no step.
    juce::Rectangle<float> GetOutline();
};

} // namespace Velmora::Halx
