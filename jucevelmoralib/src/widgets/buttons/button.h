#pragma once

// The image, text and icon button: an on/off state (toggle or monostable), up to five state
// images, per-state texts and colours, an optional icon glyph from an icon font, and the named
// signals "ToggleStateChanged", "ToggleStateChangedInverted", "ToggleOn", "ToggleOff",
// "ToggleStatus" with the slots that switch it.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/tabbedgrouptoggle.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/widgets/selectors/clickanddragselector.h"

#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

struct ButtonToggleAttributes
{
    std::string imgOn;
    std::string imgHoverOn;
    std::string imgOff;
    std::string imgDisable;
    std::string imgHoverOff;
    bool toggle = true;
    bool trigOnMouseDown = false;
    bool rightClickOnly = false;
    juce::Colour textColorActive = kColourNotSet;
    juce::Colour textColorHover = kColourNotSet;
    juce::Colour bgActiveColor = kColourNotSet;
    juce::Colour borderActiveColor = kColourNotSet;
    juce::Colour borderHoverColor = kColourNotSet;
    juce::Colour hoverActiveColor = kColourNotSet;
    std::string textActive;
    std::string iconTextActive;
};

struct ButtonIconAttributes
{
    bool iconMode = false;
    std::string iconText;
    std::string iconFont = "fontawesome-webfont.ttf";
    juce::Font font;
    float fontSize = 0.0f;
    float marginBefore = -1.0f;
    float marginAfter = -1.0f;
    bool verticalIcon = false;
    bool textBeforeIcon = false;
    bool marginsRelative = true;
};

// A tabbed group's tab and a member of a click-and-drag row.
class Button : public SmartComponent, public ITabToggle, public IDragSelectableButton
{
public:
    Button(const std::string& name, bool toggle);
    ~Button() override;

    static ButtonToggleAttributes GetToggleAttribute(const XmlNode* node, const std::string& elementName,
                                                     DirovirarizOV::UIBuilderContext& context);
    static ButtonIconAttributes GetIconAttribute(const XmlNode* node, const std::string& elementName,
                                                 DirovirarizOV::UIBuilderContext& context);
    // Factory of "button" and "icon-button".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void SetToggleAttributes(const ButtonToggleAttributes& attributes);
    void SetIconAttributes(const ButtonIconAttributes& attributes);

    virtual void SetState(bool on);
    // The background of the off and on states; the current one follows the state.
    void SetStateBackgroundColours(juce::Colour off, juce::Colour on);
    // The text colours of the off and on states; the current one follows the state.
    void SetStateTextColours(juce::Colour off, juce::Colour on);
    bool GetState() const { return mState; }
    bool GetButtonState() const override { return mState; }
    // Through SetState, so a parameter-bound button writes its parameter.
    void SetButtonState(bool state) override { SetState(state); }
    // A tabbed group switches its tabs through SetState too.
    void SetTabToggleState(bool on) override { SetState(on); }
    bool GetTabToggleState() const override { return mState; }
    bool IsToggle() const { return mToggle; }
    bool IsRightClickOnly() const { return mRightClickOnly; }
    bool IsIconButton() const { return mIcon.iconMode; }
    const ButtonIconAttributes& GetIcon() const { return mIcon; }
    juce::Rectangle<int> GetIconBounds() const { return {mIconX, mIconY, mIconWidth, mIconHeight}; }
    void SetIconText(const std::string& text);
    void SetIconFont(const juce::Font& font) { mIcon.font = font; }
    void SetAlphaHitTest(bool enabled) { mAlphaHitTest = enabled; }
    void UpdateIconLayout();

    // The image shown for a state: disabled, hovered or plain; null image when none exists.
    juce::Image GetStateImage(bool on);

    // ---- SmartComponent and JUCE roles (no exception leaves them) ----
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    bool hitTest(int x, int y) override;
    void enablementChanged() override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(SmartComponent* root) override;
    void Paint(juce::Graphics& graphics) override;
    void resizedChildren() override;
    bool GetSignalLazily(const std::string& name) override;
    bool GetSlotLazily(const std::string& name) override;

protected:
    // The bodies of the handlers, called inside the exception guard.
    virtual void DoMouseDown(const juce::MouseEvent& event);
    virtual void DoMouseUp(const juce::MouseEvent& event);
    void ButtonMouseDown(const juce::MouseEvent& event);
    void ButtonMouseUp(const juce::MouseEvent& event);
    void ApplyStateTextColour(bool on);
    void DrawStateImage(juce::Graphics& graphics, const juce::Image& image);
    void DrawIcon(juce::Graphics& graphics);
    bool HoverImageDiffers() const;

    bool mToggle;
    bool mState = false;
    bool mRightClickOnly = false;
    bool mTextColoursSet = false;
    juce::Colour mInactiveTextColour = kColourNotSet;
    juce::Colour mActiveTextColour = kColourNotSet;
    juce::Colour mHoverTextColour = kColourNotSet;
    bool mBgColoursSet = false;
    bool mBorderColoursSet = false;
    juce::Colour mBgActiveColour = kColourNotSet;
    juce::Colour mBgInactiveColour{0x00000000u};
    juce::Colour mEnabledForegroundColour{0x00000000u};
    juce::Colour mBorderActiveColour = kColourNotSet;
    juce::Colour mBorderInactiveColour{0x00000000u};
    juce::Colour mBorderHoverColour = kColourNotSet;
    juce::Colour mSavedHoverColour = kColourNotSet;
    bool mSavedHoverColourValid = false;
    juce::Colour mHoverActiveColour = kColourNotSet;
    std::string mTextActive;
    std::string mSavedText;
    std::string mIconTextActive;
    std::string mSavedIconText;
    ButtonIconAttributes mIcon;
    int mIconX = 0;
    int mIconY = 0;
    int mIconWidth = 0;
    int mIconHeight = 0;
    float mIconFontRatio = 0.0f;
    bool mAutoScaleIconFont = true;

    std::unique_ptr<DirovirarizOV::SignalInt> mSignalToggleStateChanged;
    std::unique_ptr<DirovirarizOV::SignalInt> mSignalToggleStateChangedInverted;
    std::unique_ptr<DirovirarizOV::SignalVoid> mSignalToggleOn;
    std::unique_ptr<DirovirarizOV::SignalVoid> mSignalToggleOff;
    std::unique_ptr<DirovirarizOV::SignalInt> mSignalToggleStatus;
};

} // namespace Velmora::JuceVelmoraLib
