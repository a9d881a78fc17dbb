#include "src/controller/gui/stepslider.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

namespace Velmora::Halx {

using namespace JuceVelmoraLib;
using namespace JuceVelmoraLib::DirovirarizOV;

namespace {
constexpr const char* kSource = "src/controller/gui/stepslider";
constexpr int kNotDiscreteLine = 33;
constexpr int kChildCountLine = 41;
} // namespace

StepSlider::StepSlider(const std::string& name, const SliderAttributes& attributes,
                       IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds)
    : Slider(name, attributes, generator, paramIds)
    , DirovirarizOV::ISmartComponentListener(name)
{
    mKind = kHorizontalBar;
}

std::unique_ptr<StepSlider> StepSlider::Create(const XmlNode* node, const std::string& name,
                                               IMidiAssignmentManager* midiAssignmentManager,
                                               UIBuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    SliderAttributes attributes;
    Slider::GetSliderAttribute(node, GetPredefinedStyleNode(node, context), context, attributes);
    // Whatever the element asks, a step slider is a horizontal bar (and never gets the text editor).
    attributes.mKind = kHorizontalBar;
    const auto firstId = static_cast<std::uint32_t>(parameters.id);
    auto slider = std::make_unique<StepSlider>(name, attributes, context.mParamControllerGenerator,
                                               std::vector<std::uint32_t>{firstId});
    if (!slider->GetParamController(firstId)->IsDiscrete())
        throw CException("[StepSlider] The assigned parameter is not discrete", kSource, kNotDiscreteLine);
    ApplyParametersAttributes(node, name, context, parameters, slider.get(), false);
    slider->SetParamTooltip(parameters.paramTooltip);
    slider->InitMidiAssignables(midiAssignmentManager, slider.get());
    if (context.mParamTooltipManager != nullptr && parameters.paramTooltip)
        context.mParamTooltipManager->RecordComponent(slider.get(), slider.get());
    return slider;
}

void StepSlider::UpdateAfterChildrenLoading()
{
    Slider::UpdateAfterChildrenLoading();
    if (static_cast<int>(mChildren.size()) != Active()->GetNbDiscreteValues())
        throw CException("[StepSlider] The nb discrete values of the parameter and the nb of children are not equal",
                         kSource, kChildCountLine);
    for (ChildEntry& entry : mChildren)
    {
        // A press is the slider's press, so a drag that starts on a step begins where it was pressed.
        entry.mChild->SetClickOnMouseDown(true);
        entry.mChild->AddSmartComponentListener(this);
    }
}

juce::Rectangle<float> StepSlider::GetOutline()
{
    if (mChildren.empty())
        return {};
    const int index = Active()->GetDiscreteIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= mChildren.size())
        return {};
    const SmartComponent& first = *mChildren.front().mChild;
    const SmartComponent& current = *mChildren[static_cast<std::size_t>(index)].mChild;
    const float x0 = static_cast<float>(first.getX());
    const float y0 = static_cast<float>(first.getY());
    return {x0, y0, static_cast<float>(current.getRight()) - x0, static_cast<float>(getHeight()) - y0};
}

void StepSlider::PaintOverChildren(juce::Graphics& graphics)
{
    Slider::PaintOverChildren(graphics);
    const juce::Rectangle<float> outline = GetOutline();
    if (outline.isEmpty())
        return;
    graphics.setColour(GetBorderColour());
    graphics.drawRect(outline, HasBorder() ? GetAbsoluteBorderThickness() : 0.0f);
}

void StepSlider::onSmartComponentClicked(SmartComponent* /*child*/, const juce::MouseEvent& event)
{
    mouseDown(event.getEventRelativeTo(this));
}

void StepSlider::onSmartComponentMouseUp(SmartComponent* /*child*/, const juce::MouseEvent& event)
{
    mouseUp(event.getEventRelativeTo(this));
}

void StepSlider::onSmartComponentMouseDrag(SmartComponent* /*child*/, const juce::MouseEvent& event)
{
    mouseDrag(event.getEventRelativeTo(this));
}

void StepSlider::onSmartComponentMouseEnter(SmartComponent* /*child*/, const juce::MouseEvent& event)
{
    mouseEnter(event.getEventRelativeTo(this));
}

void StepSlider::onSmartComponentMouseMove(SmartComponent* /*child*/, const juce::MouseEvent& event)
{
    mouseMove(event.getEventRelativeTo(this));
}

void StepSlider::onSmartComponentMouseExit(SmartComponent* /*child*/, const juce::MouseEvent& event)
{
    mouseExit(event.getEventRelativeTo(this));
}

} // namespace Velmora::Halx
