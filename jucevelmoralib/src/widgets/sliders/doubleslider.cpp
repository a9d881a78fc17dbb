/*
 * Lets one slider drive two parameters by changing which one is active for the length of a press.
 * Create builds the slider from its description, loads its image and registers it for MIDI learn
 * and tooltips. A press with the right button or Shift activates index 1, the Slider handlers then
 * work on the active parameter, and the release returns to index 0. A plain press selects nothing
 * itself and relies on that return. mPressRefused carries a failed selection from the press to the
 * drag and release that follow, and mDiscreteCount, set on selection, is read by
 * GetDragSensitivity.
 */
#include "jucevelmoralib/src/widgets/sliders/doubleslider.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {
const char* const kOffsetOnContinuous =
    "The slider attribute discrete-value-offset can be used only for discrete parameters.";
}

std::unique_ptr<SmartComponent> DoubleSlider::Create(const XmlNode* node, const std::string& name,
                                                     UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    SliderAttributes attributes;
    GetSliderAttribute(node, style, context, attributes);
    std::vector<std::uint32_t> ids = parameters.ids;
    // A description without an id list falls back to its single id, so the constructor gets at
    // least one.
    if (ids.empty())
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
    auto slider = std::make_unique<DoubleSlider>(name, attributes, context.mParamControllerGenerator, ids);
    // The offset needs both parameters discrete: a continuous second one is a description error,
    // reported while building rather than in the middle of a click.
    if (attributes.mDiscreteValueOffset != 0)
        for (ParamEntry& entry : slider->GetEntries())
            if (entry.mController && !entry.mController->IsDiscrete())
                VTHROW(kOffsetOnContinuous);

    // An image count below 2 means one plain image, which may be left out; from 2 up the image is
    // a strip and must load.
    if (attributes.mImageCount < 2 && !attributes.mImage.empty())
    {
        if (!slider->LoadNamedImage("image", attributes.mImage, true))
            VTHROW("Can't find image " + attributes.mImage + " for double slider " + name);
    }
    else if (attributes.mImageCount >= 2 && !slider->LoadNamedImageStrip("image", attributes.mImage))
        VTHROW("Can't find image strip " + attributes.mImage + " for double slider " + name);
    // This has to follow the loading above, as the size is taken from the registered image.
    slider->SetSizeFromImage("image");
    ApplyParametersAttributes(node, name, context, parameters, slider.get(), false);
    // The raw pointers handed out from here on stay valid after the return: moving the unique_ptr
    // does not move the slider.
    slider->SetParamTooltip(parameters.paramTooltip);
    // The learn records take their owner and the build context's MIDI assignment manager.
    slider->InitMidiAssignables(context.mMidiAssignmentManager, slider.get());
    if (context.mParamTooltipManager != nullptr && parameters.paramTooltip)
        context.mParamTooltipManager->RecordComponent(slider.get(), slider.get());
    return slider;
}

// The index changes before the check, so after a throw the refused parameter is still the active
// one; TrySelectParam deals with that by selecting index 0. mDiscreteCount becomes the number of
// values, for example 5.0 for five, or 0 for a continuous parameter.
void DoubleSlider::SelectParam(int index)
{
    SetActiveParamIdx(index);
    IParameterController* controller = Active();
    if (controller->IsDiscrete())
        mDiscreteCount = static_cast<float>(controller->GetNbDiscreteValues());
    else if (mDiscreteValueOffset != 0)
        VTHROW(kOffsetOnContinuous);
    else
        mDiscreteCount = 0.0f;
}

bool DoubleSlider::TrySelectParam(int index)
{
    try
    {
        SelectParam(index);
        return true;
    }
    catch (const std::exception& error)
    {
        VLOG_LOC("gui", kLogError, "Double slider ", SmartComponent::GetName(), " cannot select parameter ", index, ": ", error.what());
    }
    // Going back to the first parameter may throw for the same reason. That second error is
    // swallowed, so the caller gets false and the log holds the first cause.
    try
    {
        SelectParam(0);
    }
    catch (const std::exception&)
    {
    }
    return false;
}

void DoubleSlider::mouseDown(const juce::MouseEvent& event)
{
    Guarded("DoubleSlider::mouseDown", [&] {
        mPressRefused = false;
        if (event.mods.isRightButtonDown())
        {
            // Select reaches the parameter active before the switch here, while the Shift branch
            // calls it after the switch, on the second one.
            Active()->Select(true);
            mPressRefused = !TrySelectParam(1);
        }
        else if (event.mods.isShiftDown())
        {
            mPressRefused = !TrySelectParam(1);
            if (!mPressRefused)
                Active()->Select(event.mods.isRightButtonDown());
        }
        if (mPressRefused)
            return;
        Slider::mouseDown(event);
    });
}

void DoubleSlider::mouseDrag(const juce::MouseEvent& event)
{
    if (!mPressRefused)
        Slider::mouseDrag(event);
}

void DoubleSlider::mouseUp(const juce::MouseEvent& event)
{
    Guarded("DoubleSlider::mouseUp", [&] {
        // The base handler must finish while the pressed parameter is still active; selecting
        // index 0 first would end the gesture on the wrong one.
        if (!mPressRefused)
            Slider::mouseUp(event);
        mPressRefused = false;
        TrySelectParam(0);
    });
}

void DoubleSlider::mouseDoubleClick(const juce::MouseEvent& event)
{
    Guarded("DoubleSlider::mouseDoubleClick", [&] {
        ResetAllParamsToDefault(true);
        // This calls the SmartComponent handler directly and so bypasses the one in Slider, as the
        // reset above already covers both parameters.
        SmartComponent::mouseDoubleClick(event);
    });
}

// Without Ctrl the answer is 250. With Ctrl the order of the tests matters: following the mouse
// wins over fine tuning and uses the slider's own length, so mFineModeActive becomes true only on
// the 4000 path. A vertical fader on a discrete parameter gives twice its height, 200 for a height
// of 100.
float DoubleSlider::GetDragSensitivity(const juce::MouseEvent& event)
{
    mFineModeActive = false;
    if (!event.mods.isCtrlDown())
        return 250.0f;
    if (mFollowMouse && mKind != kDraggableText && mKind != kDraggableIcon)
        return static_cast<float>(
            (mKind == kHorizontalFader || mKind == kHorizontalBar || mKind == kHorizontalFaderAndBar) ? getWidth()
                                                                                                      : getHeight());
    if (mFineTuneEnabled)
    {
        mFineModeActive = true;
        return 4000.0f;
    }
    if (mDiscreteCount > 0.0f && mKind == kVerticalFader)
        return 2.0f * static_cast<float>(getHeight());
    return 250.0f;
}

} // namespace Velmora::JuceVelmoraLib
