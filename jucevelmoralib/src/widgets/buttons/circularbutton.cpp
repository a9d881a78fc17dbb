/*
 * Builds a button that moves a discrete parameter through its values. Create reads the images, the
 * trigger moment and the step; a press or a release, depending on that trigger setting, then calls
 * Step, which turns the current value into an index, adds the step, wraps and writes the result.
 * The parameter's position does not affect the look, so the pressed state is set and cleared by
 * the mouse methods alone.
 */
#include "jucevelmoralib/src/widgets/buttons/circularbutton.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/widgets/buttons/buttoncontrolled.h"

#include <algorithm>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

// The base button is always created as a non-toggle, so the toggle flag of the element has no
// effect here.
CircularButton::CircularButton(const std::string& name, IParameterControllerGenerator* generator,
                               std::uint32_t paramId, int step)
    : Button(name, false)
    , IViewControlled(generator, paramId, this)
    , mStep(step)
{
}

std::unique_ptr<SmartComponent> CircularButton::Create(const XmlNode* node, const std::string& name,
                                                       UIBuilderContext& context)
{
    const std::string elementName(node->name(), node->name_size());
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    const ButtonToggleAttributes toggle = GetToggleAttribute(node, elementName, context);
    int step = 1;
    // Read from the element itself, without the predefined style. A missing attribute means 1, and
    // a negative number steps backwards.
    if (const XmlAttribute* a = node->first_attribute("step"))
        step = std::stoi(std::string(a->value(), a->value_size()));
    auto button = std::make_unique<CircularButton>(name, context.mParamControllerGenerator,
                                                   static_cast<std::uint32_t>(parameters.id), step);
    const std::pair<const char*, const std::string*> images[] = {{"img-on", &toggle.imgOn},
                                                                 {"img-off", &toggle.imgOff},
                                                                 {"img-hover-on", &toggle.imgHoverOn},
                                                                 {"img-hover-off", &toggle.imgHoverOff}};
    // An image without a path is skipped, but one that is named and cannot be loaded stops the
    // build.
    for (const auto& [imageName, imagePath] : images)
        if (!imagePath->empty() && !button->LoadNamedImage(imageName, *imagePath, true))
            throw CException("Can't find image for circularbutton " + name,
                             "Velmora::JuceVelmoraLib::CircularButton::Create", 123);
    // Needs "img-on" to be loaded, so it has to follow the loop.
    button->SetSizeFromImage("img-on");
    button->SetClickOnMouseDown(toggle.trigOnMouseDown);
    button->mTextColoursSet = true;
    button->mActiveTextColour = toggle.textColorActive;
    ApplyParametersAttributes(node, name, context, parameters, button.get(), true);
    button->InitMidiAssignables(context.mMidiAssignmentManager, button.get());
    if (parameters.paramTooltip && context.mParamTooltipManager != nullptr)
        context.mParamTooltipManager->RecordComponent(button.get(), button.get());
    return button;
}

bool CircularButton::IsLearnOverlayShown()
{
    if (mEntries.empty())
        return false;
    const MidiAssignable& learn = mEntries.front().mMidiAssignable;
    return (learn.mMidiAssignable && learn.mMidiLearnOn) ||
           (learn.mMappable && (learn.mMapAssignOn || learn.mMacroAssignOn));
}

// Writes the value mStep positions further on as one edit gesture. A parameter that reports no
// discrete values is logged and left alone, which also protects the modulo below from a zero
// divisor.
void CircularButton::Step()
{
    IParameterController* controller = GetParamController(kNoParam);
    const int n = controller->GetNbDiscreteValues();
    if (n < 1)
    {
        VLOG("param", kLogError, "Parameter is not discrete for circular button");
        return;
    }
    float v = controller->GetValue();
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    // Value 1.0 would give index n, so the index is limited to n - 1.
    const int index = std::max(0, std::min(static_cast<int>(static_cast<float>(n) * v), n - 1));
    // The remainder keeps its sign in C++, so stepping back needs a correction. With 4 values,
    // index 3 plus 1 gives 0, while index 0 minus 1 gives -1, and adding 4 makes it 3.
    int next = (mStep + index) % n;
    if (next < 0)
        next += n;
    // Converts the index back to 0 to 1: index 1 of 3 values is 1 / 2 = 0.5. A single value would
    // divide by zero and is written as 0.
    const float x = n == 1 ? 0.0f : static_cast<float>(next) / static_cast<float>(n - 1);
    controller->BeginEdit();
    SetValueOnActiveParams(x, true);
    controller->EndEdit();
    EmitValueChangedWithParamId(static_cast<int>(GetParamIdFromIdx(0)), x);
}

void CircularButton::DoMouseDown(const juce::MouseEvent& event)
{
    // Selecting comes first, so a click in learn mode picks the parameter without stepping it.
    GetParamController(kNoParam)->Select(event.mods.isRightButtonDown());
    if (IsLearnOverlayShown())
        return;
    Button::SetState(true);
    if (IsClickOnMouseDown())
        Step();
    SmartComponent::mouseDown(event);
}

void CircularButton::DoMouseUp(const juce::MouseEvent& event)
{
    if (IsLearnOverlayShown())
        return;
    Button::SetState(false);
    // Exact counterpart of the check in DoMouseDown: one click steps once, on the press or on the
    // release.
    if (!IsClickOnMouseDown())
        Step();
    SmartComponent::mouseUp(event);
}

void CircularButton::Paint(juce::Graphics& graphics)
{
    const juce::Image image = GetStateImage(mState);
    DrawStateImage(graphics, image);
    DrawIcon(graphics);
    ButtonControlled::PaintLearnOverlay(graphics, *this, *this, image);
}

} // namespace Velmora::JuceVelmoraLib
