#include "jucevelmoralib/src/widgets/sliders/islider.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/expr/arithmeticexpression.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr float kBaseSensitivity = 0.004f;
constexpr float kWideSensitivity = 0.02f;
constexpr float kFineBaseSensitivity = 0.00025f;
constexpr float kFineWideSensitivity = 0.005f;
constexpr std::int32_t kIntMax = 2147483647;

std::string RawValue(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

} // namespace

std::int32_t ISlider::ReadIntAttribute(const char* name, const XmlNode* node, const XmlNode* style,
                                       std::int32_t defaultValue, const UIBuilderContext& context)
{
    const OptionalNumber number = GetOptionalNumberAttribute(name, node, style, context.mNumberConstants);
    if (!number.mPresent)
        return defaultValue;
    if (!std::isfinite(number.mValue))
        VTHROW(std::string("attribute ") + name + " is not a finite number");
    const double truncated = std::trunc(number.mValue);
    if (truncated > static_cast<double>(kIntMax))
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%.0f", truncated);
        VTHROW(std::string("attribute ") + name + " too big: " + text + " (max " + std::to_string(kIntMax) + ")");
    }
    if (truncated < -static_cast<double>(kIntMax) - 1.0)
        VTHROW(std::string("attribute ") + name + " too small");
    return static_cast<std::int32_t>(truncated);
}

namespace {

// The value shown at the fine-tune precision minus the value shown at the normal one; 0 when the
// text cannot be read back.
float FineTuneRemainder(const MappingTools::Mapping& mapping, float value)
{
    if (mapping.GetPrecision() == mapping.GetFineTunePrecision())
        return 0.0f;
    try
    {
        return Velmora::Stof(mapping.FormatValue(value, true)) - Velmora::Stof(mapping.FormatValue(value, false));
    }
    catch (const std::exception&)
    {
        return 0.0f;
    }
}

bool IsCtrl(const juce::ModifierKeys& mods)
{
    return (mods.getRawFlags() & juce::ModifierKeys::ctrlModifier) != 0;
}

} // namespace

const std::string& GetDefaultMappingName()
{
    static const std::string name = "linear";
    return name;
}

// ---- attributes ---------------------------------------------------------------------------

void ISlider::ReadSliderAttributes(const XmlNode* node, UIBuilderContext& context, ISliderAttribute& attributes)
{
    const XmlNode* style = GetPredefinedStyleNode(node, context);
    auto attr = [&](const char* name) { return GetNodeAttribute(name, node, style); };
    const std::string nodeName(node->name(), node->name_size());
    auto boolean = [&](const char* name, bool& target) {
        if (const XmlAttribute* a = attr(name))
            target = XmlTools::ReadBoolAttributeWithConstants(a, nodeName, context.mNumberConstants);
    };

    bool horizontal = false;
    boolean("horizontal", horizontal);
    attributes.mOrientation = horizontal ? 0 : 1;
    boolean("reverse", attributes.mReverse);
    boolean("fine-tune", attributes.mFineTune);
    boolean("follow-mouse", attributes.mFollowMouse);
    boolean("value-wrap", attributes.mValueWrap);
    boolean("use-wheel", attributes.mUseWheel);
    boolean("discrete-wheel", attributes.mDiscreteWheel);

    const XmlAttribute* curve = attr("mapping");
    const XmlAttribute* minimum = attr("mapping-min");
    const XmlAttribute* maximum = attr("mapping-max");
    if (curve != nullptr || minimum != nullptr || maximum != nullptr)
    {
        const std::string curveName = curve != nullptr ? RawValue(curve) : GetDefaultMappingName();
        XmlTools::RequireAttribute(minimum, __FILE__, __LINE__, "mapping-min");
        XmlTools::RequireAttribute(maximum, __FILE__, __LINE__, "mapping-max");
        const float low = static_cast<float>(Velmora::AtoF(RawValue(minimum).c_str()));
        const float high = static_cast<float>(Velmora::AtoF(RawValue(maximum).c_str()));
        if (!std::isfinite(low) || !std::isfinite(high))
            VTHROW("Slider " + nodeName + ": mapping bounds must be finite");
        attributes.mHasOwnMapping = true;
        attributes.mMapping = MappingTools::Mapping(low, high, curveName);
    }
    const XmlAttribute* precision = attr("mapping-precision");
    const XmlAttribute* finePrecision = attr("mapping-precision-finetune");
    attributes.mMappingPrecision = precision != nullptr ? std::atoi(RawValue(precision).c_str()) : -1;
    attributes.mMappingPrecisionFineTune = finePrecision != nullptr ? std::atoi(RawValue(finePrecision).c_str()) : -1;
    attributes.mHasPrecision = precision != nullptr || finePrecision != nullptr;

    attributes.mAutomaticResetMs =
        ReadIntAttribute("automatic-reset-ms", node, style, attributes.mAutomaticResetMs, context);
    attributes.mDiscreteValueOffset =
        ReadIntAttribute("discrete-value-offset", node, style, attributes.mDiscreteValueOffset, context);
}

int ISlider::GetMouseModifiersAttribute(const std::string& name, const XmlNode* node, const XmlNode* style,
                                        int defaultFlags, const UIBuilderContext& context)
{
    const XmlAttribute* attribute = GetNodeAttribute(name, node, style);
    if (attribute == nullptr)
        return defaultFlags;
    const std::string text = ResolveConstants(RawValue(attribute), context.mStringConstants);
    return text.empty() ? defaultFlags : ParseMouseModifiers(text);
}

int ISlider::ParseMouseModifiers(const std::string& text)
{
    int flags = 0;
    std::size_t begin = 0;
    while (begin <= text.size())
    {
        const std::size_t end = std::min(text.find('+', begin), text.size());
        const std::string word = text.substr(begin, end - begin);
        begin = end + 1;
        if (word.empty())
            continue;
        if (word == "left")
            flags |= juce::ModifierKeys::leftButtonModifier;
        else if (word == "right")
            flags |= juce::ModifierKeys::rightButtonModifier;
        else if (word == "middle")
            flags |= juce::ModifierKeys::middleButtonModifier;
        else if (word == "ctrl" || word == "cmd")
            flags |= juce::ModifierKeys::ctrlModifier;
        else if (word == "shift")
            flags |= juce::ModifierKeys::shiftModifier;
        else if (word == "alt")
            flags |= juce::ModifierKeys::altModifier;
        else if (word == "any")
            flags = 0;
        else
            VTHROW("unknown mouse modifier '" + word + "'");
    }
    return flags;
}

// ---- construction -------------------------------------------------------------------------

ISlider::ISlider(const std::string& name, const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , ISliderAttribute(attributes)
{
    SetClickOnMouseDown(true);
    IParameterController* main = GetParamController(kNoParam);
    if (!mHasOwnMapping)
        mMapping = main->GetMapping();
    mGuiOldValueNormalized = GetNormalizedValue(main->GetParamId());
    mFineTuneRemainder = FineTuneRemainder(mMapping, mMapping.NormalizedToValue(mGuiOldValueNormalized));
    ISlider::UpdateViewFromModel(main->GetParamId());

    mValueScaledChanged = std::make_unique<SignalDoubleDouble>();
    RegisterSignalDoubleDouble("ValueScaledChanged", mValueScaledChanged.get());
    RegisterSlotInt("SetParamIdxToPaint", [this](int index) {
        Guarded("SetParamIdxToPaint", [&] { SetParamIdxToPaint(static_cast<unsigned>(std::max(index, 0))); });
    });
    RegisterSlotInt("DisableWheel", [this](int n) {
        mUseWheel = n < 1;
        mWheelOffset = 0.0f;
        if (mUseWheel)
            mDraggedParamId = kNoParam;
    });

    if (mMappingPrecision != -1)
        mMapping.SetPrecision(mMappingPrecision,
                              mMappingPrecisionFineTune == -1 ? mMappingPrecision : mMappingPrecisionFineTune);
    if (mAutomaticResetMs != -1)
        mResetTimer.mResetMs = mAutomaticResetMs;
}

ISlider::~ISlider()
{
    mValueScaledChanged.reset();
    mResetTimer.stopTimer();
    // A slider removed mid-gesture closes the host edit it opened.
    try
    {
        CloseGesture();
    }
    catch (...)
    {
    }
}

// ---- values -------------------------------------------------------------------------------

float ISlider::GetNormalizedValue(std::uint32_t paramId)
{
    return ToSliderDomain(GetParamController(paramId)->GetValue());
}

ParamEntry& ISlider::GetEntryOf(std::uint32_t paramId)
{
    for (ParamEntry& entry : mEntries)
        if (entry.mParamId == paramId)
            return entry;
    return mEntries.front();
}

bool ISlider::IsLearnModeOn()
{
    return !mEntries.empty() && mEntries.front().mMidiAssignable.IsAnyModeOn();
}

float ISlider::GetMouseDelta(const juce::MouseEvent& event)
{
    if (mSensitivityChanged)
    {
        const juce::Point<float> p = event.getScreenPosition().toFloat();
        return mOrientation == 0 ? p.x - mDragOrigin : mDragOrigin - p.y;
    }
    const juce::Point<float> down = event.getMouseDownPosition().toFloat();
    if (mOrientation == 0)
        return static_cast<float>(juce::roundToInt(event.position.x - down.x));
    return static_cast<float>(-juce::roundToInt(event.position.y - down.y));
}

float ISlider::GetDragSensitivity(const juce::MouseEvent& event, std::uint32_t paramId)
{
    const float f = GetFeatureSensitivity(event, paramId);
    // A feature's answer that is not a finite number counts as no answer.
    const bool answered = std::isfinite(f) && std::fabs(f) != 1000.0f;
    if (answered)
        return f;
    float s = 0.0f;
    if (mFollowMouse)
    {
        const int length = mOrientation == 0 ? getWidth() : getHeight();
        s = length > 0 ? 1.0f / static_cast<float>(length) : 0.0f;
    }
    else
    {
        const auto raw = event.mods.getRawFlags();
        const bool fine = mFineTune
                          && (raw & (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier)) != 0;
        const float base = fine ? kFineBaseSensitivity : kBaseSensitivity;
        const float wide = fine ? kFineWideSensitivity : kWideSensitivity;
        s = base;
        IParameterController* controller = GetParamController(paramId);
        const int n = controller->IsDiscrete() ? controller->GetNbDiscreteValues() : 0;
        if (n - 1 > 0)
            s = std::max(wide / static_cast<float>(n - 1), base);
    }
    return std::isfinite(f) && f < 0.0f ? -s : s;
}

float ISlider::SetValue(float x, std::uint32_t paramId, const MappingTools::Mapping& mapping, bool fine)
{
    IParameterController* controller = GetParamController(paramId);
    if (std::isnan(x))
        return controller->GetValue();
    x = std::clamp(x, 0.0f, 1.0f);
    if (mReverse)
        x = 1.0f - x;
    const int n = controller->GetNbDiscreteValues();
    if (n > 0)
    {
        int k = static_cast<int>(static_cast<float>(n) * x);
        k = std::max(std::min(k, n - 1), 0);
        x = n - 1 != 0 ? static_cast<float>(k) / static_cast<float>(n - 1) : 0.0f;
        EmitDiscreteValueChanged(k);
    }
    else if (mapping.GetPrecision() != -1)
    {
        // Rounded through the text the display shows; an unreadable text keeps the value as it is.
        try
        {
            const float y = mapping.NormalizedToValue(x);
            float t = Velmora::Stof(mapping.FormatValue(y, false));
            if (fine)
                t = Velmora::Stof(mapping.FormatValue(y, true));
            else if (mFineTuneRemainder != 0.0f)
                t += mFineTuneRemainder;
            const float rounded = mapping.ValueToNormalized(t);
            if (std::isfinite(rounded))
                x = std::clamp(rounded, 0.0f, 1.0f);
        }
        catch (const std::exception&)
        {
        }
    }
    WriteParameter(controller, x);
    const std::uint32_t id = controller->GetParamId();
    if (mValueScaledChanged)
        (*mValueScaledChanged)(static_cast<double>(id), static_cast<double>(mapping.NormalizedToValue(x)));
    EmitValueChangedWithParamId(static_cast<int>(id), x);
    return x;
}

float ISlider::SetNormalizedValueFromGui(float value, std::uint32_t paramId, bool ownMapping, bool fine)
{
    IParameterController* controller = GetParamController(paramId);
    return SetValue(value, paramId, ownMapping && mHasOwnMapping ? mMapping : controller->GetMapping(), fine);
}

void ISlider::SetMainNormalizedValue(float value)
{
    IParameterController* main = GetParamController(kNoParam);
    SetValue(value, main->GetParamId(), MappingFor(main), false);
}

// ---- gestures -----------------------------------------------------------------------------

void ISlider::OpenGesture(IParameterController* controller)
{
    if (controller == mGestureController)
        return;
    CloseGesture();
    controller->BeginEdit();
    mGestureController = controller;
}

void ISlider::CloseGesture()
{
    if (IParameterController* controller = mGestureController)
    {
        mGestureController = nullptr;
        controller->EndEdit();
    }
}

void ISlider::WriteParameter(IParameterController* controller, float value)
{
    if (controller == mGestureController || mPressed)
    {
        OpenGesture(controller);
        controller->SetValue(value, true);
        return;
    }
    controller->BeginEdit();
    struct EndEditOnExit
    {
        IParameterController* c;
        ~EndEditOnExit() { c->EndEdit(); }
    } end{controller};
    controller->SetValue(value, true);
}

void ISlider::StopRamp()
{
    mResetTimer.stopTimer();
    mResetTimer.mRemainingSteps = 0;
}

std::int32_t ISlider::AxisCoordinate(const juce::MouseEvent& event) const
{
    const juce::Point<int> p = event.getScreenPosition();
    return mOrientation == 0 ? p.x : p.y;
}

// ---- mouse --------------------------------------------------------------------------------

void ISlider::mouseEnter(const juce::MouseEvent& event)
{
    mWheelOffset = 0.0f;
    if (mUseWheel)
        mDraggedParamId = kNoParam;
    SmartComponent::mouseEnter(event);
}

void ISlider::mouseExit(const juce::MouseEvent& event)
{
    SmartComponent::mouseExit(event);
}

void ISlider::mouseDown(const juce::MouseEvent& event)
{
    Guarded("ISlider::mouseDown", [&] {
        if (!isEnabled())
            return;
        StopRamp();
        CloseGesture();
        mPressed = true;
        std::uint32_t id = GetMainParamId();
        if (!InterceptMouseEvent(kSliderMouseDown, event, id))
        {
            IParameterController* controller = GetParamController(id);
            OpenGesture(controller);
            const MappingTools::Mapping& mapping = MappingFor(controller);
            const float v = GetNormalizedValue(id);
            mFineTuneRemainder = FineTuneRemainder(mapping, mapping.NormalizedToValue(v));
            controller->Select(event.mods.isRightButtonDown());
            if (GetEntryOf(id).mMidiAssignable.IsAnyModeOn())
                return;
            mGuiOldValueNormalized = v;
            mDraggedParamId = id;
            mDragSensitivity = GetDragSensitivity(event, id);
            mDragOrigin = static_cast<float>(AxisCoordinate(event));
            mSensitivityChanged = false;
        }
        SmartComponent::mouseDown(event);
    });
}

void ISlider::mouseDrag(const juce::MouseEvent& event)
{
    Guarded("ISlider::mouseDrag", [&] {
        if (!isEnabled())
            return;
        std::uint32_t id = GetMainParamId();
        if (!IsLearnModeOn() && !InterceptMouseEvent(mDragEventKind, event, id))
        {
            if (id != mDraggedParamId)
            {
                mDraggedParamId = id;
                mGuiOldValueNormalized = GetNormalizedValue(id);
                mDragOrigin = static_cast<float>(AxisCoordinate(event));
                // A press redirected to another parameter moves its edit along.
                if (mPressed && mGestureController != nullptr)
                    OpenGesture(GetParamController(id));
            }
            const float s = GetDragSensitivity(event, id);
            if (s != mDragSensitivity)
                mSensitivityChanged = true;
            const float d = GetMouseDelta(event);
            const float start = mSensitivityChanged ? GetNormalizedValue(id) : mGuiOldValueNormalized;
            const float u = ComputeDraggedValue(start, d * s, id);
            if (!std::isnan(u))
            {
                mValueOutOfRange = u > 1.0f || u < 0.0f;
                float v = 0.0f;
                if (mValueWrap && id == GetPaintedParamId())
                {
                    v = std::fmod(u, 1.0f);
                    if (!(v >= 0.0f))
                        v += 1.0f;
                }
                else
                    v = std::clamp(u, 0.0f, 1.0f);
                const float r = SetNormalizedValueFromGui(std::clamp(v, 0.0f, 1.0f), id, true, s >= kFineBaseSensitivity);
                VLOG("gui_event", kLogNotice, "ISlider::MouseDrag mGuiOldValueNormalized=", start,
                     " - mParamFloatValue=", GetNormalizedValue(id), "\n[LOG] ## sensitivity = ", s,
                     "\n[LOG] ## mouseDiff = ", d * s, "\n[LOG] ## offset = ", d);
                if (ToSliderDomain(r) != start)
                    mDragOrigin = static_cast<float>(AxisCoordinate(event));
            }
        }
        SmartComponent::mouseDrag(event);
    });
}

void ISlider::mouseUp(const juce::MouseEvent& event)
{
    Guarded("ISlider::mouseUp", [&] {
        if (!isEnabled())
            return;
        mPressed = false;
        std::uint32_t id = GetMainParamId();
        const bool consumed = InterceptMouseEvent(kSliderMouseUp, event, id);
        // The release ends whatever edit the press (or a redirect) opened, and only that.
        CloseGesture();
        if (!consumed)
        {
            StopRamp();
            mResetTimer.mRemainingSteps =
                static_cast<std::int32_t>(std::ceil(static_cast<double>(mResetTimer.mResetMs) * 0.1));
            mResetTimer.mStartValue = GetNormalizedValue(kNoParam);
            if (mResetTimer.mResetMs > 0)
            {
                mFineTuneRemainder = 0.0f;
                mResetTimer.startTimer(std::min(mResetTimer.mResetMs, 10));
            }
        }
        mWheelOffset = 0.0f;
        if (mUseWheel)
            mDraggedParamId = kNoParam;
        SmartComponent::mouseUp(event);
    });
}

void ISlider::mouseDoubleClick(const juce::MouseEvent& event)
{
    Guarded("ISlider::mouseDoubleClick", [&] {
        if (!isEnabled() || IsLearnModeOn())
            return;
        std::uint32_t id = GetMainParamId();
        if (!InterceptMouseEvent(kSliderDoubleClick, event, id))
        {
            IParameterController* controller = GetParamController(id);
            if (controller->IsResetable())
            {
                mFineTuneRemainder = 0.0f;
                const float v = IsCtrl(event.mods) ? GetNormalizedValue(id) : ToSliderDomain(controller->GetDefaultValue());
                mGuiOldValueNormalized = ToSliderDomain(SetNormalizedValueFromGui(v, id, true, false));
            }
        }
        SmartComponent::mouseDoubleClick(event);
    });
}

void ISlider::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    Guarded("ISlider::mouseWheelMove", [&] {
        if (!isEnabled() || wheel.isInertial)
            return;
        if (!mUseWheel)
        {
            if (juce::Component* parent = getParentComponent())
                parent->mouseWheelMove(event.getEventRelativeTo(parent), wheel);
            return;
        }
        IParameterController* main = GetParamController(kNoParam);
        if (mDiscreteWheel && main->IsDiscrete())
        {
            const int n = main->GetNbDiscreteValues();
            if (n < 2)
                return;
            const float step = 1.0f / static_cast<float>(n - 1);
            const float v = GetNormalizedValue(kNoParam);
            SetMainNormalizedValue(std::signbit(wheel.deltaY) ? v - step : v + step);
            return;
        }
        mSensitivityChanged = true;
        const float o = mWheelOffset - wheel.deltaY * 20.0f;
        if (!std::isfinite(o))
            return;
        // The first notch since the pointer came in measures from where the offset stood, so it
        // moves the value as much as the next ones do.
        const std::uint32_t id = GetMainParamId();
        if (id != mDraggedParamId)
        {
            mDraggedParamId = id;
            mGuiOldValueNormalized = GetNormalizedValue(id);
            const juce::Point<int> origin = localPointToGlobal(juce::Point<int>(0, juce::roundToInt(mWheelOffset)));
            mDragOrigin = static_cast<float>(mOrientation == 0 ? origin.x : origin.y);
        }
        const juce::MouseEvent made(event.source, juce::Point<float>(0.0f, static_cast<float>(juce::roundToInt(o))),
                                    event.mods, event.pressure, event.orientation, event.rotation, event.tiltX,
                                    event.tiltY, this, this, event.eventTime, juce::Point<float>(),
                                    event.mouseDownTime, event.getNumberOfClicks(), true);
        mDragEventKind = kSliderWheelDrag;
        mouseDrag(made);
        mDragEventKind = kSliderMouseDrag;
        if (!mValueOutOfRange)
            mWheelOffset = o;
    });
}

void ISlider::enablementChanged()
{
    // Disabled mid-gesture: the host edit ends here, the release will not come through.
    if (!isEnabled())
    {
        mPressed = false;
        Guarded("ISlider::enablementChanged", [&] { CloseGesture(); });
    }
    SmartComponent::enablementChanged();
}

void ISliderTimerReset::timerCallback()
{
    try
    {
        stopTimer();
        const float total = static_cast<float>(std::ceil(static_cast<double>(mResetMs) * 0.1));
        if (total <= 0.0f || mRemainingSteps <= 0)
            return;
        const float d = mOwner.ToSliderDomain(mOwner.GetParamController(IViewControlled::kNoParam)->GetDefaultValue());
        mOwner.SetMainNormalizedValue(d + static_cast<float>(mRemainingSteps - 1) * (mStartValue - d) / total);
        if (mRemainingSteps > 1)
        {
            startTimer(std::max(1, std::min(10, mResetMs - 10 * mRemainingSteps)));
            --mRemainingSteps;
        }
        else
            mRemainingSteps = 0;
    }
    catch (const std::exception& error)
    {
        VLOG_LOC("gui", kLogError, "spring-back of ", mOwner.SmartComponent::GetName(), " stopped: ", error.what());
    }
    catch (...)
    {
        VLOG_LOC("gui", kLogError, "spring-back of ", mOwner.SmartComponent::GetName(), " stopped");
    }
}

// ---- view ---------------------------------------------------------------------------------

void ISlider::SetParamIdxToPaint(unsigned index)
{
    mParamIdxToPaint = index;
    mPaintedValue = GetNormalizedValue(GetPaintedParamId());
    repaint();
}

juce::Rectangle<float> ISlider::GetThumbBounds(float value, int size)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float s = static_cast<float>(size);
    if (mOrientation == 0)
        return {(w - s) * value, 0.0f, s, h};
    if (mOrientation == 1)
        return {0.0f, (h - s) * (1.0f - value), w, s};
    return {};
}

void ISlider::UpdateAfterChildrenLoading()
{
    mReferenceHeight = getHeight();
}

void ISlider::UpdateViewFromModel(std::uint32_t paramId)
{
    if (paramId != GetPaintedParamId())
        return;
    const float v = GetNormalizedValue(paramId);
    if (v != mPaintedValue)
    {
        mPaintedValue = v;
        repaint();
    }
}

void ISlider::UpdateViewFromValue(std::uint32_t, float value)
{
    mExternalValue = value;
}

std::string ISlider::GetValueAsText(std::uint32_t paramId)
{
    IParameterController* controller = GetParamController(paramId);
    const int n = controller->GetNbDiscreteValues();
    if (n > 0)
    {
        const float v = GetNormalizedValue(paramId);
        const int k = std::clamp(static_cast<int>(static_cast<float>(n) * v), 0, n - 1);
        return std::to_string(static_cast<long long>(k) + mDiscreteValueOffset);
    }
    const MappingTools::Mapping& range = mHasOwnMapping ? mMapping : controller->GetMapping();
    const float y = range.NormalizedToValue(controller->GetValue());
    const MappingTools::Mapping& shown = mHasPrecision ? mMapping : controller->GetMapping();
    return shown.FormatValue(y, std::fabs(FineTuneRemainder(shown, y)) > 0.0f);
}

void ISlider::OnParamIdChanged(int index, std::uint32_t newParamId)
{
    if (index >= 0 && static_cast<unsigned>(index) == mParamIdxToPaint)
        mMapping = GetParamController(newParamId)->GetMapping();
}

} // namespace Velmora::JuceVelmoraLib
