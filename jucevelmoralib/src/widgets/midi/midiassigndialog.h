#pragma once

// The "MIDI Control Setup" balloon that opens beside a widget during MIDI learn: the
// parameter's name, the controller it is assigned to, the range the controller drives, the
// relative flag and the removal of the assignment. Bound to the assignment-record parameter and
// the MIDI-learn parameter of the manager, in that order.

#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/midi/imidiassigndialog.h"
#include "jucevelmoralib/src/widgets/opengl/openglrenderedsmartcomponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class Button;
class IMidiAssignmentManager;

class ParamMidiAssignDialog : public OpenGLRenderedSmartComponent,
                              public DirovirarizOV::ISmartComponentListener,
                              public IViewControlled,
                              public juce::Button::Listener,
                              public juce::Slider::Listener,
                              public IMidiAssignDialog
{
public:
    static constexpr int kWidth = 310;
    static constexpr int kHeight = 120;
    static constexpr int kHorizontalRoom = 330;
    static constexpr int kVerticalRoom = 140;
    static constexpr int kGap = 20;

    // paramIds: the assignment-record parameter, then the MIDI-learn parameter.
    ParamMidiAssignDialog(IMidiAssignmentManager* manager, IParameterControllerGenerator* generator,
                          const std::vector<std::uint32_t>& paramIds);
    ~ParamMidiAssignDialog() override;

    // Factory of the shared element "dialog_midi_assign".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void OpenForParameter(std::int32_t paramId, SmartComponent* widget) override;
    void UpdateAssignmentText();
    void PlaceNextToComponent(SmartComponent* widget);

    // ---- component roles (no exception leaves them) ----
    void resized() override;
    void Paint(juce::Graphics& graphics) override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void buttonClicked(juce::Button* button) override;
    void sliderValueChanged(juce::Slider* slider) override;

    void OnParamChanged(std::uint32_t paramId);
    void PaintBalloon(juce::Graphics& graphics);

    // ---- for the editor and tests ----
    std::int32_t GetParamId() const { return mParamId; }
    std::int32_t GetController() const { return mController; }
    std::int32_t GetChannel() const { return mChannel; }
    bool IsPlacedOnLeft() const { return mPlaceOnLeft; }
    bool IsPlacedAbove() const { return mPlaceAbove; }
    juce::Label& GetTitleLabel() { return mTitle; }
    juce::Label& GetParamLabel() { return mParamLabel; }
    juce::Label& GetLearningLabel() { return mLearningLabel; }
    juce::Label& GetStateLabel() { return mStateLabel; }
    juce::Label& GetControllerLabel() { return mControllerLabel; }
    juce::Label& GetMinLabel() { return mMinLabel; }
    juce::Label& GetMaxLabel() { return mMaxLabel; }
    juce::TextButton& GetUnassignButton() { return mUnassign; }
    juce::ToggleButton& GetRelativeToggle() { return mRelative; }
    juce::Slider& GetMinSlider() { return mMinSlider; }
    juce::Slider& GetMaxSlider() { return mMaxSlider; }
    Button* GetQuitButton() const { return mQuit.get(); }
    juce::BubbleMessageComponent& GetBubble() { return mBubble; }
    // The text the bubble shows last.
    const std::string& GetBubbleText() const { return mBubbleText; }

private:
    juce::Colour LabelTextColour() const;
    void CloseDialog();

    juce::Label mTitle;
    std::unique_ptr<Button> mQuit;
    juce::BubbleMessageComponent mBubble{150};
    juce::Label mParamLabel;
    juce::Label mLearningLabel;
    juce::Label mStateLabel;
    juce::Label mControllerLabel;
    juce::Label mMinLabel;
    juce::Label mMaxLabel;
    juce::TextButton mUnassign;
    juce::ToggleButton mRelative;
    juce::Slider mMinSlider;
    juce::Slider mMaxSlider;
    juce::Component mBodyPanel;
    IMidiAssignmentManager* mManager = nullptr;
    std::int32_t mParamId = -1;
    std::int32_t mController = -1;
    std::int32_t mChannel = -1;
    bool mPlaceOnLeft = true;
    bool mPlaceAbove = true;
    std::string mBubbleText;
};

} // namespace Velmora::JuceVelmoraLib
