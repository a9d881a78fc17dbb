#pragma once

// The image knob and fader: one parameter shown as a strip frame, a moving cursor, a bar, a
// value text or a moving glyph, changed by relative drags (250 pixels per range, 4,000 in fine
// mode), clicks on the track, double-click reset or typed numbers, with an optional glide back
// to the reset value after release. The base of the double slider and of other knob classes,
// which reuse its attribute reader and constructor.

#include "basictools/math/mapping/mappingtools.h"
#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

enum SliderKind : int
{
    kRotaryKnob = 0,
    kVerticalFader = 1,
    kVerticalBar = 2,
    kVerticalFaderAndBar = 3,
    kHorizontalFader = 4,
    kHorizontalBar = 5,
    kHorizontalFaderAndBar = 6,
    kDraggableText = 7,
    kDraggableIcon = 8,
};

struct SliderAttributes
{
    std::string mImage;
    int mImageCount = 0;
    int mKind = kRotaryKnob;
    MappingTools::Mapping mMapping;
    int mMappingPrecision = -1;
    int mMappingFineTunePrecision = -1;
    int mResetTime = -1;
    int mFaderCursorSize = 0;
    bool mStyleReverse = false;
    bool mHasMapping = false;
    int mDiscreteValueOffset = 0;
    float mOrigin = 0.0f;
    bool mFineTune = true;
    bool mFollowMouse = false;
    bool mCircular = false;
    bool mShowGhost = false;
    float mInnerWidth = 1.0f;
    int mShiftPx = 0;
    int mCroppingMin = 0;
    int mCroppingMax = 0;
    // "use-wheel": the wheel moves the value (20 pixels of drag a unit of wheel travel);
    // "discrete-wheel": a stepped parameter moves one step a wheel event.
    bool mUseWheel = false;
    bool mDiscreteWheel = false;
};

class Slider;

// Glides a released slider back to its parameter's reset value in 10 ms steps.
class TimerReset : public juce::Timer
{
public:
    explicit TimerReset(Slider& owner)
        : mOwner(owner)
    {
    }
    void timerCallback() override;

    int mResetTime = -1;
    int mStepsLeft = 0;
    float mReleaseValue = 0.0f;

private:
    Slider& mOwner;
};

class Slider : public SmartComponent, public IViewControlled, public juce::TextEditor::Listener
{
public:
    using UIBuilderContext = DirovirarizOV::UIBuilderContext;

    // Builds a "knob" or "fader" element (attributes, images, parameter binding).
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name, UIBuilderContext& context);
    // Reads the slider attributes of the element, then of its predefined style.
    static void GetSliderAttribute(const XmlNode* node, const XmlNode* style, UIBuilderContext& context,
                                   SliderAttributes& attributes);
    // The kind of a "style" value; an unknown one logs and gives the rotary knob.
    static int ReadKind(const XmlAttribute* attribute);
    // The number of frames a strip name carries after its last "_" ("knob_64.png": 64), or -1.
    static int ImageCountFromName(const std::string& image);

    Slider(const std::string& name, const SliderAttributes& attributes, IParameterControllerGenerator* generator,
           const std::vector<std::uint32_t>& paramIds);
    ~Slider() override;

    // ---- value ----
    float QuantizeValue(float value);
    float GetQuantizedValue();
    virtual void SetValueFromView(float value);
    virtual float GetDragSensitivity(const juce::MouseEvent& event);
    int FrameOfValue(float value) const;

    // ---- JUCE ----
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    // With "use-wheel", each wheel event is an edit of its own; without, the parent gets it.
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    bool hitTest(int x, int y) override;
    void inputAttemptWhenModal() override;

    // ---- SmartComponent ----
    void UpdateAfterChildrenLoading() override;
    void Paint(juce::Graphics& graphics) override;
    void resizedChildren() override;
    void SetSizeFromImage(const std::string& imageName) override;
    bool GetSignalLazily(const std::string& name) override;

    // ---- IViewControlled ----
    void UpdateViewFromModel(std::uint32_t paramId) override;
    virtual void UpdateSecondaryValue(std::uint32_t paramId, float value);
    std::string GetValueAsText(std::uint32_t paramId) override;
    // The read-out's value text: the text function's when one is set, else the parameter's.
    std::string GetValueText(std::uint32_t paramId) override;
    // A product's own read-out text for the slider's values (a rate knob naming a note value).
    using ValueTextFunction = std::function<std::string(std::uint32_t paramId)>;
    void SetValueTextFunction(ValueTextFunction function) { mValueTextFunction = std::move(function); }

    // ---- kind 7 editor ----
    void ShowTextEditor(bool show);
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;
    void textEditorTextChanged(juce::TextEditor&) override {}

    // ---- state read by other widgets and the click-and-drag selector ----
    int GetKind() const { return mKind; }
    int GetImageNb() const { return mImageNb; }
    int GetFrame() const { return mFrame; }
    int GetGhostFrame() const { return mGhostFrame; }
    float GetDiscreteCount() const { return mDiscreteCount; }
    float GetAccumulator() const { return mGuiOldValueNormalized; }
    bool IsFineModeActive() const { return mFineModeActive; }
    const MappingTools::Mapping& GetDisplayMapping() const { return mMapping; }
    TimerReset& GetResetTimer() { return mResetTimer; }
    juce::TextEditor* GetTextEditor() const { return mTextEditor.get(); }
    int GetReferenceHeight() const { return mReferenceHeight; }
    void SetDragDisabled(bool disabled) { mDragDisabled = disabled; }
    bool IsDragDisabled() const { return mDragDisabled; }
    void SetJumpOnlyOutsideCursor(bool only) { mJumpOnlyOutsideCursor = only; }
    bool IsJumpOnlyOutsideCursor() const { return mJumpOnlyOutsideCursor; }
    // The binding flag that the click-and-drag selector clears while a drag passes over sliders.
    void SetBindingEnabled(bool enabled) { mBindingEnabled = enabled; }
    bool IsBindingEnabled() const { return mBindingEnabled; }
    // Ends the parameter gesture that a press opened (for presses made by other widgets).
    void EndParameterGesture();
    void SetFocusedColours(juce::Colour background, juce::Colour border);
    void SetTypeValue(bool typeValue) { mTypeValue = typeValue; }
    bool IsMidiLearnShowing();

protected:
    friend class TimerReset;

    // The active parameter's controller (throws when the binding has none).
    IParameterController* Active() { return GetParamController(kNoParam); }
    float FineTuneRemainder(float displayValue) const;
    void ApplyFrame(int frame);

    // Drawing by kind (sliderdrawing.cpp).
    void PaintKnob(juce::Graphics& graphics, float v);
    void PaintFaderCursor(juce::Graphics& graphics, float v);
    void PaintVerticalBar(juce::Graphics& graphics, float v);
    void PaintHorizontalBar(juce::Graphics& graphics, float v);
    void PaintText(juce::Graphics& graphics);
    void PaintIcon(juce::Graphics& graphics, float v);
    bool HasStripFrame();
    juce::Image CurrentImage(int frame);
    void Tint(juce::Graphics& graphics, const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour);

    int mImageNb = 0;
    float mDiscreteCount = -1.0f;
    float mGuiOldValueNormalized = 0.0f;
    float mLastMouseX = 0.0f;
    float mLastMouseY = 0.0f;
    int mKind = kRotaryKnob;
    bool mStyleReverse = false;
    bool mCircular = false;
    int mFaderCursorSize = 0;
    MappingTools::Mapping mMapping;
    float mFineTuneRemainder = 0.0f;
    // The controller whose edit a press opened and its release has not ended yet.
    IParameterController* mOpenEdit = nullptr;
    bool mFineModeActive = false;
    bool mFineTuneEnabled = true;
    bool mFollowMouse = false;
    TimerReset mResetTimer{*this};
    bool mDragDisabled = false;
    bool mJumpOnlyOutsideCursor = true;
    int mDiscreteValueOffset = 0;
    float mOrigin = 0.0f;
    int mFrame = 1;
    int mCroppingMin = 0;
    int mCroppingMax = 0;
    bool mUseWheel = false;
    bool mDiscreteWheel = false;
    ValueTextFunction mValueTextFunction;
    // The unrounded value the wheel moves on from while the parameter shows what it set last.
    float mWheelValue = -1.0f;
    float mWheelShown = -1.0f;
    std::unique_ptr<DirovirarizOV::SignalDoubleDouble> mValueScaledChanged;
    std::unique_ptr<juce::TextEditor> mTextEditor;
    juce::Colour mFocusedBgColour = kColourNotSet;
    juce::Colour mFocusedBorderColour = kColourNotSet;
    bool mTypeValue = false;
    bool mShowGhost = false;
    float mGhostValue = -1.0f;
    int mGhostFrame = 1;
    float mInnerWidth = 1.0f;
    int mShiftPx = 0;
    int mReferenceHeight = 0;
    bool mBindingEnabled = true;
    bool mEditorListening = false;
    std::string mImage;
};

} // namespace Velmora::JuceVelmoraLib
