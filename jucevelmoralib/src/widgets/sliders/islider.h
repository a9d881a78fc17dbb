#pragma once

// The base of every slider view: binds a component to its parameters, turns presses, drags,
// double clicks and wheel moves into normalized values (rounded through the displayed text),
// springs back to the default after release when asked, and offers the drawing and feature
// hooks through which views and slider features take part.

#include "basictools/math/mapping/mappingtools.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/knobmover.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// The event kinds handed to InterceptMouseEvent.
enum SliderMouseEventKind : std::int32_t
{
    kSliderMouseDown = 0,
    kSliderMouseUp = 1,
    kSliderMouseDrag = 2,
    kSliderDoubleClick = 3,
    kSliderWheelDrag = 4,
};

// The settings every slider shares, read from its element.
struct ISliderAttribute
{
    std::int32_t mOrientation = 1; // 0 horizontal, 1 vertical
    MappingTools::Mapping mMapping;
    std::int32_t mMappingPrecision = -1;
    std::int32_t mMappingPrecisionFineTune = -1;
    std::int32_t mAutomaticResetMs = -1; // spring-back ramp length; 0 or less: none
    std::int32_t mDiscreteValueOffset = 0; // added to the step index of the value text
    bool mHasOwnMapping = false;
    bool mHasPrecision = false;
    bool mFineTune = true;
    bool mFollowMouse = false; // one slider length spans the range
    bool mReverse = false;     // the slider shows and edits 1 - v
    bool mValueWrap = false;
    bool mUseWheel = false;
    bool mDiscreteWheel = false; // one wheel event moves a discrete parameter by one step
};

class ISlider;

// The spring-back ramp: ceil(ms / 10) steps from the release value to the default.
class ISliderTimerReset : public juce::Timer
{
public:
    explicit ISliderTimerReset(ISlider& owner) : mOwner(owner) {}
    void timerCallback() override;

    std::int32_t mResetMs = 0;
    std::int32_t mRemainingSteps = 0;
    float mStartValue = 0.0f; // slider domain

private:
    ISlider& mOwner;
};

// "linear".
const std::string& GetDefaultMappingName();

class ISlider : public SmartComponent, public IViewControlled, public ISliderAttribute, public ISliderFace
{
public:
    using UIBuilderContext = DirovirarizOV::UIBuilderContext;

    ISlider(const std::string& name, const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
            const std::vector<std::uint32_t>& paramIds);
    ~ISlider() override;

    // Reads the common attributes of the element (then of its predefined style) into attributes.
    static void ReadSliderAttributes(const XmlNode* node, UIBuilderContext& context, ISliderAttribute& attributes);
    // The modifier flags an attribute names, or the default when it is absent or empty.
    static int GetMouseModifiersAttribute(const std::string& name, const XmlNode* node, const XmlNode* style,
                                          int defaultFlags, const UIBuilderContext& context);
    // The attribute as a whole number over the constants (at most 2147483647), or the default.
    static std::int32_t ReadIntAttribute(const char* name, const XmlNode* node, const XmlNode* style,
                                         std::int32_t defaultValue, const UIBuilderContext& context);
    // "left+ctrl" -> 0x12; "any" clears what came before; unknown words throw.
    static int ParseMouseModifiers(const std::string& text);

    // ---- view and feature hooks ----
    virtual void SetParamIdxToPaint(unsigned index);
    virtual juce::Rectangle<float> GetThumbBounds(float value, int thumbSize);
    virtual void DrawRange(juce::Graphics&, float /*start*/, float /*length*/, juce::Colour, juce::Colour) {}
    virtual void DrawThumb(juce::Graphics&, float /*value*/, juce::Colour, juce::Colour) {}
    virtual void RepaintBetween(float, float) { repaint(); }
    virtual void DrawThumbAt(juce::Graphics& graphics, float /*low*/, float /*high*/, float value, juce::Colour colour,
                             juce::Colour overlay)
    {
        DrawThumb(graphics, value, colour, overlay);
    }
    virtual void ReadViewAttributes(const XmlNode*, UIBuilderContext&) {}
    // True when the event is consumed; a feature may redirect the gesture to another id.
    virtual bool InterceptMouseEvent(std::int32_t, const juce::MouseEvent&, std::uint32_t&) { return false; }
    // 1000 (or -1000, reversing the direction) means no override.
    virtual float GetFeatureSensitivity(const juce::MouseEvent&, std::uint32_t) { return 1000.0f; }
    virtual float ComputeDraggedValue(float start, float delta, std::uint32_t) { return start + delta; }
    // Writes a slider-domain value (clamped to 0..1; NaN writes nothing); returns the value in
    // the parameter's domain.
    virtual float SetValue(float value, std::uint32_t paramId, const MappingTools::Mapping& mapping, bool fine);

    // ---- values ----
    // The slider-domain value of an attached parameter.
    float GetNormalizedValue(std::uint32_t paramId);
    float GetMouseDelta(const juce::MouseEvent& event);
    float GetDragSensitivity(const juce::MouseEvent& event, std::uint32_t paramId);
    float SetNormalizedValueFromGui(float value, std::uint32_t paramId, bool ownMapping, bool fine);
    void SetMainNormalizedValue(float value);
    // The component's name (the one error messages give).
    const std::string& SliderName() const { return SmartComponent::GetName(); }
    std::uint32_t GetMainParamId() { return GetParamController(kNoParam)->GetParamId(); }
    std::uint32_t GetPaintedParamId() const { return GetParamIdFromIdx(static_cast<std::size_t>(mParamIdxToPaint)); }
    float GetPaintedValue() { return GetNormalizedValue(GetPaintedParamId()); }
    // The entry whose id is the painted parameter's, else the first.
    ParamEntry& GetPaintedEntry() { return GetEntryOf(GetPaintedParamId()); }
    // The entry of that id, else the first.
    ParamEntry& GetEntryOf(std::uint32_t paramId);
    bool IsLearnModeOn();
    // The remainder a press kept for values set without fine tune; a reset clears it.
    void ClearFineTuneRemainder() { mFineTuneRemainder = 0.0f; }

    // ---- juce ----
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void enablementChanged() override;

    // ---- SmartComponent ----
    void UpdateAfterChildrenLoading() override;
    void Paint(juce::Graphics&) override {}

    // ---- IViewControlled ----
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void UpdateViewFromValue(std::uint32_t paramId, float value) override;
    std::string GetValueAsText(std::uint32_t paramId) override;
    void OnParamIdChanged(int index, std::uint32_t newParamId) override;

    // ---- ISliderFace ----
    float GetSliderPosition() override { return GetPaintedValue(); }
    View GetView() const override { return View::Other; }
    int GetFrameCount() const override { return 0; }
    juce::Image GetFaceImage(int) override { return {}; }

    // ---- state read by views, features and tests ----
    ISliderTimerReset& GetResetTimer() { return mResetTimer; }
    float GetExternalValue() const { return mExternalValue; }
    int GetReferenceHeight() const { return mReferenceHeight; }
    bool IsGestureOpen() const { return mGestureController != nullptr; }
    float GetGuiOldValue() const { return mGuiOldValueNormalized; }

protected:
    friend class ISliderTimerReset;

    float ToSliderDomain(float value) const { return mReverse ? 1.0f - value : value; }
    const MappingTools::Mapping& MappingFor(IParameterController* controller) const
    {
        return mHasOwnMapping ? mMapping : controller->GetMapping();
    }
    // Every write goes inside a host gesture: the press's, or one of its own.
    void WriteParameter(IParameterController* controller, float value);
    void OpenGesture(IParameterController* controller);
    void CloseGesture();
    void StopRamp();
    std::int32_t AxisCoordinate(const juce::MouseEvent& event) const;

    float mGuiOldValueNormalized = 0.0f;
    std::uint32_t mDraggedParamId = kNoParam;
    float mDragSensitivity = 0.0f;
    float mDragOrigin = 0.0f;
    bool mSensitivityChanged = false;
    float mWheelOffset = 0.0f;
    bool mValueOutOfRange = false;
    std::int32_t mDragEventKind = kSliderMouseDrag;
    float mExternalValue = -1.0f;
    float mFineTuneRemainder = 0.0f;
    ISliderTimerReset mResetTimer{*this};
    int mReferenceHeight = 0;
    unsigned mParamIdxToPaint = 0;
    float mPaintedValue = -1.0f;
    std::unique_ptr<DirovirarizOV::SignalDoubleDouble> mValueScaledChanged;

private:
    bool mPressed = false;
    IParameterController* mGestureController = nullptr; // the controller whose edit is open
};

} // namespace Velmora::JuceVelmoraLib
