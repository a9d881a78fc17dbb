#include "jucevelmoralib/src/widgets/sliders/slider.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/expr/arithmeticexpression.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <utility>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

const char* const kKindNames[] = {"kRotaryKnob",      "kVerticalFader",    "kVerticalBar",
                                  "kVerticalFaderAndBar", "kHorizontalFader", "kHorizontalBar",
                                  "kHorizontalFaderAndBar", "kDraggableText", "kDraggableIcon"};

std::string Value(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

bool IsVerticalGroup(int kind)
{
    return kind == kVerticalFader || kind == kVerticalBar || kind == kVerticalFaderAndBar || kind == kDraggableIcon;
}

bool IsHorizontalGroup(int kind)
{
    return kind == kHorizontalFader || kind == kHorizontalBar || kind == kHorizontalFaderAndBar;
}

double Evaluate(const XmlAttribute* attribute, const UIBuilderContext& context)
{
    return ArithmeticExpression::evaluate(Value(attribute), context.mNumberConstants);
}

// An integer attribute: a result that is not finite or too large is refused.
int EvaluateInt(const XmlAttribute* attribute, const UIBuilderContext& context)
{
    return ToBoundedInt(Evaluate(attribute, context), std::string(attribute->name(), attribute->name_size()));
}

// A number printed through the mapping's precision and read back.
float Printed(const MappingTools::Mapping& mapping, float value, bool fine)
{
    return Velmora::Stof(mapping.FormatValue(value, fine));
}

const juce::MouseCursor& UpDownCursor()
{
    static const juce::MouseCursor cursor(juce::MouseCursor::UpDownResizeCursor);
    return cursor;
}

} // namespace

// ---- attributes ---------------------------------------------------------------------------

int Slider::ReadKind(const XmlAttribute* attribute)
{
    if (attribute == nullptr)
        return kRotaryKnob;
    const std::string text = Value(attribute);
    for (int kind = 0; kind <= kDraggableIcon; ++kind)
        if (text == kKindNames[kind])
            return kind;
    VLOG("description", kLogWarning, "unknown style :", text, ", set it to default value kRotaryKnob");
    return kRotaryKnob;
}

int Slider::ImageCountFromName(const std::string& image)
{
    const std::string base = ImageNameBase(image);
    const std::size_t cut = base.find_last_of('_');
    const std::string tail = cut == std::string::npos ? base : base.substr(cut + 1);
    if (tail.empty() || tail.size() > 9 || !std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stoi(tail);
}

void Slider::GetSliderAttribute(const XmlNode* node, const XmlNode* style, UIBuilderContext& context,
                                SliderAttributes& attributes)
{
    auto attr = [&](const char* name) { return GetNodeAttribute(name, node, style); };
    const std::string nodeName(node->name(), node->name_size());
    auto boolean = [&](const char* name, bool& target) {
        if (const XmlAttribute* a = attr(name))
            target = XmlTools::ReadBoolAttribute(a, nodeName);
    };

    attributes.mKind = ReadKind(attr("style"));
    if (const XmlAttribute* a = attr("image"))
        attributes.mImage = ResolveConstants(Value(a), context.mStringConstants);
    if (const XmlAttribute* a = attr("image-nb"))
        attributes.mImageCount = EvaluateInt(a, context);
    else
    {
        const int derived = ImageCountFromName(attributes.mImage);
        if (derived >= 0)
            attributes.mImageCount = derived;
        else if (attributes.mKind == kRotaryKnob)
        {
            // A knob needs its frame count, but a file that is not there is the first fault to tell.
            std::string resolved;
            VelmoraImageManager* images = VelmoraImageManager::GetInstance();
            if (!attributes.mImage.empty() && !images->GetImageFromPath(attributes.mImage, resolved, false, false)
                && !images->GetImageFromPath(attributes.mImage, resolved, true, false))
                VTHROW("Can't find image " + attributes.mImage + " for slider " + nodeName);
            XmlTools::RequireAttribute(nullptr, __FILE__, __LINE__, "image-nb");
        }
    }
    if (const XmlAttribute* a = attr("inner-width"))
    {
        float width = 1.0f;
        try
        {
            width = Velmora::Stof(Value(a));
        }
        catch (const std::exception&)
        {
            width = 1.0f;
        }
        attributes.mInnerWidth = (std::isnan(width) || width > 1.0f || width < 0.0f) ? 1.0f : width;
    }
    if (const XmlAttribute* a = attr("shift-px"))
        attributes.mShiftPx = ToBoundedInt(Velmora::Stod(Value(a)), "shift-px");
    boolean("style-reverse", attributes.mStyleReverse);
    boolean("circular", attributes.mCircular);
    boolean("fine-tune", attributes.mFineTune);
    boolean("follow-mouse", attributes.mFollowMouse);
    boolean("use-wheel", attributes.mUseWheel);
    boolean("discrete-wheel", attributes.mDiscreteWheel);
    if (const XmlAttribute* a = attr("show-ghost"))
        attributes.mShowGhost = XmlTools::ReadBoolAttributeWithConstants(a, nodeName, context.mNumberConstants);

    const XmlAttribute* curve = attr("mapping");
    const XmlAttribute* minimum = attr("mapping-min");
    const XmlAttribute* maximum = attr("mapping-max");
    if (curve != nullptr || minimum != nullptr || maximum != nullptr)
    {
        XmlTools::RequireAttribute(minimum, __FILE__, __LINE__, "mapping-min");
        XmlTools::RequireAttribute(maximum, __FILE__, __LINE__, "mapping-max");
        attributes.mHasMapping = true;
        attributes.mMapping = MappingTools::Mapping(Velmora::Stof(Value(minimum)), Velmora::Stof(Value(maximum)),
                                                    curve != nullptr ? Value(curve) : MappingTools::GetDefaultCurveName());
    }
    if (const XmlAttribute* a = attr("mapping-precision"))
        attributes.mMappingPrecision = std::stoi(Value(a));
    if (const XmlAttribute* a = attr("mapping-precision-finetune"))
        attributes.mMappingFineTunePrecision = std::stoi(Value(a));
    if (const XmlAttribute* a = attr("automatic-reset-ms"))
        attributes.mResetTime = EvaluateInt(a, context);
    if (const XmlAttribute* a = attr("fader-cursor-size"))
        attributes.mFaderCursorSize = EvaluateInt(a, context);
    if (const XmlAttribute* a = attr("discrete-value-offset"))
        attributes.mDiscreteValueOffset = EvaluateInt(a, context);
    if (const XmlAttribute* a = attr("origin"))
        attributes.mOrigin = static_cast<float>(Evaluate(a, context));
    if (const XmlAttribute* a = attr("cropping-min"))
        attributes.mCroppingMin = EvaluateInt(a, context);
    if (const XmlAttribute* a = attr("cropping-max"))
        attributes.mCroppingMax = EvaluateInt(a, context);
}

std::unique_ptr<SmartComponent> Slider::Create(const XmlNode* node, const std::string& name, UIBuilderContext& context)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context);
    SliderAttributes attributes;
    GetSliderAttribute(node, style, context, attributes);
    std::vector<std::uint32_t> ids = parameters.ids;
    if (ids.empty())
        ids.push_back(static_cast<std::uint32_t>(parameters.id));
    auto slider = std::make_unique<Slider>(name, attributes, context.mParamControllerGenerator, ids);

    if (attributes.mImageCount < 2 && !attributes.mImage.empty())
    {
        if (!slider->LoadNamedImage("image", attributes.mImage, true))
            VTHROW("Can't find image " + attributes.mImage + " for slider " + name);
    }
    else if (attributes.mImageCount >= 2 && !slider->LoadNamedImageStrip("image", attributes.mImage))
        VTHROW("Can't find image strip " + attributes.mImage + " for slider " + name);

    const XmlAttribute* focusedBg = GetNodeAttribute("focused-bg-color", node, style);
    const XmlAttribute* focusedBorder = GetNodeAttribute("focused-border-color", node, style);
    if (focusedBg != nullptr && focusedBorder != nullptr)
        slider->SetFocusedColours(AColour::GetColourFromAttribute(focusedBg, context),
                                  AColour::GetColourFromAttribute(focusedBorder, context));
    if (GetNodeAttribute("type-value", node, style) != nullptr)
        slider->SetTypeValue(true);

    slider->SetSizeFromImage("image");
    ApplyParametersAttributes(node, name, context, parameters, slider.get(), false);
    slider->SetParamTooltip(parameters.paramTooltip);
    // The learn records take their owner and the build context's MIDI assignment manager.
    slider->InitMidiAssignables(context.mMidiAssignmentManager, slider.get());
    if (context.mParamTooltipManager != nullptr && parameters.paramTooltip)
        context.mParamTooltipManager->RecordComponent(slider.get(), slider.get());
    return slider;
}

// ---- construction -------------------------------------------------------------------------

Slider::Slider(const std::string& name, const SliderAttributes& attributes, IParameterControllerGenerator* generator,
               const std::vector<std::uint32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , mImageNb(attributes.mImageCount)
    , mKind(attributes.mKind)
    , mStyleReverse(attributes.mStyleReverse)
    , mCircular(attributes.mCircular)
    , mFaderCursorSize(attributes.mFaderCursorSize)
    , mFineTuneEnabled(attributes.mFineTune)
    , mFollowMouse(attributes.mFollowMouse)
    , mDiscreteValueOffset(attributes.mDiscreteValueOffset)
    , mOrigin(attributes.mOrigin)
    , mCroppingMin(attributes.mCroppingMin)
    , mCroppingMax(attributes.mCroppingMax)
    , mUseWheel(attributes.mUseWheel)
    , mDiscreteWheel(attributes.mDiscreteWheel)
    , mShowGhost(attributes.mShowGhost)
    , mInnerWidth(attributes.mInnerWidth)
    , mShiftPx(attributes.mShiftPx)
    , mImage(attributes.mImage)
{
    mResetTimer.mResetTime = attributes.mResetTime;
    if (mKind == kDraggableText)
    {
        setMouseCursor(UpDownCursor());
        mTextEditor = std::make_unique<juce::TextEditor>();
        mTextEditor->setInputRestrictions(6, "-0.123456789");
        mTextEditor->setSelectAllWhenFocused(true);
        mTextEditor->setColour(juce::TextEditor::textColourId, juce::Colour(0xFFFF0000));
        mTextEditor->setColour(juce::TextEditor::highlightColourId, juce::Colour(0x66FF9900));
        mTextEditor->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        addChildComponent(mTextEditor.get());
    }
    IParameterController* controller = Active();
    if (controller->IsDiscrete())
        mDiscreteCount = static_cast<float>(controller->GetNbDiscreteValues());
    else if (mDiscreteValueOffset != 0)
        VTHROW("The slider attribute discrete-value-offset can be used only for discrete parameters.");
    mMapping = controller->GetMapping();
    mGuiOldValueNormalized = QuantizeValue(controller->GetValue());
    UpdateViewFromModel(controller->GetParamId());
    if (attributes.mHasMapping)
        mMapping = attributes.mMapping;
    if (attributes.mMappingPrecision != -1)
        mMapping.SetPrecision(attributes.mMappingPrecision, attributes.mMappingFineTunePrecision == -1
                                                                ? attributes.mMappingPrecision
                                                                : attributes.mMappingFineTunePrecision);
}

Slider::~Slider()
{
    // A gesture cut short by the slider's end (an editor closed during a drag) ends with it;
    // the controller look-up throws when the slider has none left.
    try
    {
        EndParameterGesture();
    }
    catch (const std::exception&)
    {
    }
    mResetTimer.stopTimer();
    if (mTextEditor)
    {
        mTextEditor->removeListener(this);
        removeChildComponent(mTextEditor.get());
    }
}

void Slider::SetFocusedColours(juce::Colour background, juce::Colour border)
{
    mFocusedBgColour = background;
    mFocusedBorderColour = border;
}

bool Slider::IsMidiLearnShowing()
{
    if (mEntries.empty())
        return false;
    const MidiAssignable& learn = mEntries.front().mMidiAssignable;
    return (learn.mMidiAssignable && learn.mMidiLearnOn) || (learn.mMappable && learn.mMapAssignOn);
}

// ---- value --------------------------------------------------------------------------------

float Slider::QuantizeValue(float x)
{
    if (mDiscreteCount > 0.0f)
    {
        const int n = Active()->GetNbDiscreteValues();
        const int index = std::clamp(static_cast<int>(static_cast<float>(n) * x), 0, std::max(n - 1, 0));
        const int divisor = static_cast<int>(mDiscreteCount) - 1;
        x = divisor != 0 ? static_cast<float>(index) / static_cast<float>(divisor) : 0.0f;
    }
    if (mStyleReverse)
        x = 1.0f - x;
    return x;
}

float Slider::GetQuantizedValue()
{
    return QuantizeValue(Active()->GetValue());
}

int Slider::FrameOfValue(float value) const
{
    if (mImageNb <= 0)
        return 1;
    return std::clamp(static_cast<int>(static_cast<float>(mImageNb) * value), 0, mImageNb - 1) + 1;
}

float Slider::FineTuneRemainder(float y) const
{
    return Printed(mMapping, y, true) - Printed(mMapping, y, false);
}

void Slider::SetValueFromView(float value)
{
    const float b = mStyleReverse ? 1.0f - value : value;
    IParameterController* controller = Active();
    float newValue = b;
    if (mDiscreteCount > 0.0f)
    {
        const int k = static_cast<int>(mDiscreteCount);
        const int index = std::clamp(static_cast<int>(static_cast<float>(k) * b), 0, k - 1);
        EmitDiscreteValueChanged(index);
        newValue = k > 1 ? static_cast<float>(index) / static_cast<float>(k - 1) : 0.0f;
    }
    else if (mMapping.GetPrecision() != -1)
    {
        const float y = mMapping.NormalizedToValue(b);
        float shown = 0.0f;
        if (mFineModeActive)
            shown = Printed(mMapping, y, true);
        else
        {
            shown = Printed(mMapping, y, false);
            if (mFineTuneRemainder != 0.0f)
                shown += mFineTuneRemainder;
        }
        newValue = mMapping.ValueToNormalized(shown);
    }
    SetValueOnActiveParams(newValue, true);
    const std::uint32_t id = controller->GetParamId();
    if (mValueScaledChanged)
        (*mValueScaledChanged)(static_cast<double>(id), static_cast<double>(mMapping.NormalizedToValue(newValue)));
    EmitValueChanged(newValue);
    EmitValueChangedWithParamId(static_cast<int>(id), newValue);
}

float Slider::GetDragSensitivity(const juce::MouseEvent& event)
{
    if (mFollowMouse && mKind != kDraggableText && mKind != kDraggableIcon)
    {
        mFineModeActive = false;
        return static_cast<float>(IsHorizontalGroup(mKind) ? getWidth() : getHeight());
    }
    if (mFineTuneEnabled && (event.mods.isPopupMenu() || event.mods.isCtrlDown()))
    {
        mFineModeActive = true;
        return 4000.0f;
    }
    mFineModeActive = false;
    if (mDiscreteCount > 0.0f && mKind == kVerticalFader)
        return 2.0f * static_cast<float>(getHeight());
    return 250.0f;
}

// ---- view ---------------------------------------------------------------------------------

void Slider::ApplyFrame(int frame)
{
    if (frame != mFrame)
    {
        mFrame = frame;
        repaint();
    }
}

void Slider::UpdateViewFromModel(std::uint32_t)
{
    Guarded("UpdateViewFromModel", [&] {
        IParameterController* controller = Active();
        if (mKind == kDraggableText)
        {
            if (controller->IsDiscrete())
            {
                const int n = controller->GetNbDiscreteValues();
                const std::vector<std::string> names = controller->GetDiscreteValues();
                const int index =
                    std::clamp(static_cast<int>(static_cast<float>(n) * GetQuantizedValue()), 0, std::max(n - 1, 0));
                if (static_cast<std::size_t>(index) < names.size() && names[static_cast<std::size_t>(index)] != GetText())
                    SetText(names[static_cast<std::size_t>(index)]);
            }
            repaint();
            return;
        }
        if (mImageNb <= 0)
        {
            mFrame = 1;
            repaint();
            return;
        }
        ApplyFrame(FrameOfValue(GetQuantizedValue()));
    });
}

void Slider::UpdateSecondaryValue(std::uint32_t, float value)
{
    if (!mShowGhost)
        return;
    mGhostValue = value;
    if (value >= 0.0f && mKind != kDraggableText)
    {
        const int frame = FrameOfValue(value);
        if (frame != mGhostFrame)
        {
            mGhostFrame = frame;
            repaint();
        }
    }
}

std::string Slider::GetValueAsText(std::uint32_t paramId)
{
    IParameterController* controller = GetParamController(paramId);
    if (controller->IsDiscrete())
    {
        const int n = controller->GetNbDiscreteValues();
        const int index =
            std::clamp(static_cast<int>(static_cast<float>(n) * QuantizeValue(controller->GetValue())), 0, std::max(n - 1, 0));
        return std::to_string(index + mDiscreteValueOffset);
    }
    const float y = mMapping.NormalizedToValue(controller->GetValue());
    return mMapping.FormatValue(y, FineTuneRemainder(y) != 0.0f);
}

std::string Slider::GetValueText(std::uint32_t paramId)
{
    return mValueTextFunction ? mValueTextFunction(paramId) : IViewControlled::GetValueText(paramId);
}

bool Slider::GetSignalLazily(const std::string& name)
{
    if (name == "ValueScaledChanged")
    {
        mValueScaledChanged = std::make_unique<SignalDoubleDouble>();
        RegisterSignalDoubleDouble(name, mValueScaledChanged.get());
        return true;
    }
    return SmartComponent::GetSignalLazily(name);
}

// ---- mouse --------------------------------------------------------------------------------

void Slider::EndParameterGesture()
{
    IParameterController* controller = std::exchange(mOpenEdit, nullptr);
    // Only the slider's own controller: one replaced since the press is gone.
    if (controller != nullptr && controller == Active())
        controller->EndEdit();
}

void Slider::mouseDown(const juce::MouseEvent& event)
{
    Guarded("Slider::mouseDown", [&] {
        if (!IsEnabledWithAncestors())
            return;
        IParameterController* controller = Active();
        EndParameterGesture(); // a release that never came
        controller->BeginEdit();
        mOpenEdit = controller;
        mFineTuneRemainder = FineTuneRemainder(mMapping.NormalizedToValue(GetQuantizedValue()));
        controller->Select(event.mods.isRightButtonDown());
        if (IsMidiLearnShowing())
            return;
        const juce::Point<float> screen = event.getScreenPosition().toFloat();
        mLastMouseX = screen.x;
        mLastMouseY = screen.y;

        const float v = GetQuantizedValue();
        const float cursor = mReferenceHeight > 0
                                 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight)
                                       * static_cast<float>(mFaderCursorSize)
                                 : 0.0f;
        float p = -1.0f;
        float length = 1.0f;
        if (IsVerticalGroup(mKind) && getHeight() > 0)
        {
            p = std::clamp(1.0f - event.position.y / static_cast<float>(getHeight()), 0.0f, 1.0f);
            length = static_cast<float>(getHeight());
        }
        else if (IsHorizontalGroup(mKind) && getWidth() > 0)
        {
            p = event.position.x / static_cast<float>(getWidth());
            length = static_cast<float>(getWidth());
        }
        if (p >= 0.0f && (!mJumpOnlyOutsideCursor || (cursor > 0.0f && std::fabs(p - v) > cursor * 0.5f / length)))
            SetValueFromView(p);
        mGuiOldValueNormalized = GetQuantizedValue();
        SmartComponent::mouseDown(event);
    });
}

void Slider::mouseDrag(const juce::MouseEvent& event)
{
    Guarded("Slider::mouseDrag", [&] {
        if (!IsEnabledWithAncestors())
            return;
        if (mDragDisabled || IsMidiLearnShowing())
        {
            SmartComponent::mouseDrag(event);
            return;
        }
        const float s = GetDragSensitivity(event);
        const juce::Point<float> screen = event.getScreenPosition().toFloat();
        const float d = IsHorizontalGroup(mKind) ? screen.x - mLastMouseX : mLastMouseY - screen.y;
        mGuiOldValueNormalized += d / s;
        mLastMouseX = screen.x;
        mLastMouseY = screen.y;
        float g = mGuiOldValueNormalized;
        if (mCircular)
        {
            if (g > 1.0f)
                g = std::fmod(g, 1.0f);
            if (g < 0.0f)
                g = 1.0f - std::fmod(-g, 1.0f);
        }
        SetValueFromView(std::clamp(g, 0.0f, 1.0f));
        VLOG("gui_event", kLogNotice, "Slider::MouseDrag mGuiOldValueNormalized=", mGuiOldValueNormalized,
             " - mParamFloatValue=", GetQuantizedValue(), "\n[LOG] ## sensitivity = ", s, "\n[LOG] ## mouseDiff = ",
             d / s, "\n[LOG] ## offset = ", d);
        SmartComponent::mouseDrag(event);
    });
}

void Slider::mouseUp(const juce::MouseEvent& event)
{
    Guarded("Slider::mouseUp", [&] {
        // Also when the slider was disabled during the drag: no edit stays open.
        EndParameterGesture();
        if (!IsEnabledWithAncestors())
            return;
        SmartComponent::mouseUp(event);
        mResetTimer.stopTimer();
        const int resetTime = mResetTimer.mResetTime;
        mResetTimer.mStepsLeft = static_cast<int>(std::ceil(static_cast<double>(resetTime) / 10.0));
        mResetTimer.mReleaseValue = GetQuantizedValue();
        if (resetTime > 0)
            mResetTimer.startTimer(std::min(resetTime, 10));
    });
}

void Slider::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    Guarded("Slider::mouseWheelMove", [&] {
        if (!IsEnabledWithAncestors() || wheel.isInertial)
            return;
        // A slider whose drags another widget makes (a step of a step row) still takes the wheel.
        if (!mUseWheel || IsMidiLearnShowing() || mOpenEdit != nullptr)
        {
            SmartComponent::mouseWheelMove(event, wheel);
            return;
        }
        const float delta = wheel.deltaY != 0.0f ? wheel.deltaY : (IsHorizontalGroup(mKind) ? -wheel.deltaX : wheel.deltaX);
        if (delta == 0.0f || !std::isfinite(delta))
            return;
        IParameterController* controller = Active();
        const float current = GetQuantizedValue();
        float value = current;
        if (mDiscreteWheel && controller->IsDiscrete())
        {
            const int n = controller->GetNbDiscreteValues();
            if (n < 2)
                return;
            const float step = 1.0f / static_cast<float>(n - 1);
            const int index = static_cast<int>(std::lround(current / step)) + (delta > 0.0f ? 1 : -1);
            value = static_cast<float>(std::clamp(index, 0, n - 1)) * step;
        }
        else
        {
            // Carried on from the unrounded value while the parameter shows where it left it.
            if (!(mWheelValue >= 0.0f) || std::fabs(mWheelShown - current) > 1e-6f)
                mWheelValue = current;
            mWheelValue = std::clamp(mWheelValue + delta * 20.0f / GetDragSensitivity(event), 0.0f, 1.0f);
            value = mWheelValue;
        }
        controller->BeginEdit();
        mFineTuneRemainder = FineTuneRemainder(mMapping.NormalizedToValue(current));
        SetValueFromView(value);
        controller->EndEdit();
        mWheelShown = GetQuantizedValue();
    });
}

void TimerReset::timerCallback()
{
    try
    {
        stopTimer();
        const int total = static_cast<int>(std::ceil(static_cast<double>(mResetTime) / 10.0));
        if (total <= 0)
            return;
        const float r = mOwner.Active()->GetDefaultValue();
        mOwner.SetValueFromView(r + static_cast<float>(mStepsLeft - 1) * (mReleaseValue - r) / static_cast<float>(total));
        if (mStepsLeft >= 2)
        {
            startTimer(std::max(std::min(mResetTime - 10 * mStepsLeft, 10), 1));
            --mStepsLeft;
        }
    }
    catch (const std::exception& error)
    {
        VLOG_LOC("gui", kLogError, "reset glide of ", mOwner.SmartComponent::GetName(), " stopped: ", error.what());
    }
    catch (...)
    {
        VLOG_LOC("gui", kLogError, "reset glide of ", mOwner.SmartComponent::GetName(), " stopped");
    }
}

void Slider::mouseDoubleClick(const juce::MouseEvent& event)
{
    Guarded("Slider::mouseDoubleClick", [&] {
        if (IsMidiLearnShowing())
            return;
        IParameterController* controller = Active();
        if (mKind == kDraggableText && (mTypeValue || !controller->IsResetable()))
        {
            if (IsEnabledWithAncestors())
                ShowTextEditor(true);
        }
        else if (controller->IsResetable())
        {
            // The toolkit tells of the double click after the second release: the reset is a
            // host edit of its own.
            controller->BeginEdit();
            if (event.mods.isCtrlDown())
            {
                mFineModeActive = false;
                mFineTuneRemainder = 0.0f;
                SetValueFromView(GetQuantizedValue());
            }
            else
                SetValueFromView(QuantizeValue(controller->GetDefaultValue()));
            controller->EndEdit();
        }
        SmartComponent::mouseDoubleClick(event);
    });
}

void Slider::inputAttemptWhenModal()
{
    Guarded("Slider::inputAttemptWhenModal", [&] { ShowTextEditor(false); });
}

// ---- kind 7 editor ------------------------------------------------------------------------

void Slider::ShowTextEditor(bool show)
{
    if (!mTextEditor)
        return;
    if (show)
    {
        if (IsColourSet(mFocusedBgColour))
            mTextEditor->setColour(juce::TextEditor::backgroundColourId, mFocusedBgColour);
        mTextEditor->setText(ToJuceString(GetValueAsText(kNoParam)), true);
        mTextEditor->setVisible(true);
        if (!mEditorListening)
        {
            mTextEditor->addListener(this);
            mEditorListening = true;
        }
        if (!isCurrentlyModal())
            enterModalState(false);
        mTextEditor->grabKeyboardFocus();
        mTextEditor->setCaretVisible(true);
        return;
    }
    if (IsColourSet(mFocusedBgColour))
        mTextEditor->setColour(juce::TextEditor::backgroundColourId, GetBackgroundColour());
    if (isCurrentlyModal())
        exitModalState(0);
    mTextEditor->setVisible(false);
    mTextEditor->setCaretVisible(false);
}

void Slider::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    Guarded("Slider::textEditorReturnKeyPressed", [&] {
        const std::string text = editor.getText().toStdString();
        try
        {
            IParameterController* controller = Active();
            if (controller->IsDiscrete())
            {
                const int i = std::stoi(text);
                const int k = static_cast<int>(mDiscreteCount);
                SetValueFromView(k > 1 ? static_cast<float>(std::max(i - mDiscreteValueOffset, 0)) / static_cast<float>(k - 1)
                                       : 0.0f);
            }
            else
                SetValueFromView(mMapping.ValueToNormalized(Velmora::Stof(text)));
        }
        catch (const std::logic_error& error)
        {
            std::cout << "Slider " << SmartComponent::GetName() << ": typed value ignored (" << error.what() << ")" << std::endl;
        }
        ShowTextEditor(false);
    });
}

void Slider::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    Guarded("Slider::textEditorEscapeKeyPressed", [&] { ShowTextEditor(false); });
}

void Slider::textEditorFocusLost(juce::TextEditor&)
{
    Guarded("Slider::textEditorFocusLost", [&] { ShowTextEditor(false); });
}

// ---- layout -------------------------------------------------------------------------------

void Slider::UpdateAfterChildrenLoading()
{
    mReferenceHeight = getHeight();
    if (mTextEditor)
    {
        if (IsColourSet(mFocusedBgColour) || IsColourSet(mFocusedBorderColour))
        {
            const juce::Colour highlight = IsColourSet(mFocusedBgColour) ? mFocusedBgColour : GetBackgroundColour();
            mTextEditor->setColour(juce::TextEditor::highlightedTextColourId, highlight);
            mTextEditor->setColour(juce::TextEditor::outlineColourId, mFocusedBorderColour);
            mTextEditor->setColour(juce::TextEditor::focusedOutlineColourId, mFocusedBorderColour);
            mTextEditor->setColour(juce::CaretComponent::caretColourId, mFocusedBorderColour);
            mTextEditor->setColour(juce::TextEditor::highlightColourId, mFocusedBorderColour);
            mTextEditor->setColour(juce::TextEditor::textColourId, GetTextColour());
        }
        mTextEditor->setFont(GetFont());
    }
    if (mKind >= kVerticalFader && mKind <= kHorizontalFaderAndBar && mImageNb <= 1 && mAlphaHitTest)
    {
        VLOG_LOC("gui", kLogError, "The Fader/Bar slider ", SmartComponent::GetName(),
                 " with only one image should have the attribute alpha-hit-test to 0. The fader/bar is not supported "
                 "in the hittest.");
        mAlphaHitTest = false;
    }
}

void Slider::resizedChildren()
{
    SmartComponent::resizedChildren();
    if (mTextEditor)
    {
        mTextEditor->setBounds(getLocalBounds());
        juce::Font font = GetFont();
        font.setHeight(std::min(static_cast<float>(mTextEditor->getHeight() + 2), font.getHeight()));
        mTextEditor->applyFontToAllText(font);
    }
}

} // namespace Velmora::JuceVelmoraLib
