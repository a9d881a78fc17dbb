#pragma once

// The editor's look and feel: draws the toolkit's controls (buttons, combo boxes, popup menus,
// scrollbars, text editors, tree views, sliders, bubbles, alert boxes, window title bars and
// corner resizers) with the library's colours, and serves widgets with the icon and text fonts
// and a glow stroke. A few numbers, the colour palette and the toggle drawing can be set from
// the "lookandfeel" element of the GUI description.

#include "basictools/csingleton.h"
#include "basictools/xmltools.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <string>

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
struct UIBuilderContext;
}

class ALookAndFeel : public juce::LookAndFeel_V3, public CSingleton<ALookAndFeel>
{
    friend class CSingleton<ALookAndFeel>;

public:
    ~ALookAndFeel() override;

    // Applies a "lookandfeel" element: its "user_togglebutton", "colour", "constants" and
    // "skin" children in document order, then the colour scheme. A null node only re-applies
    // the colours. Errors throw CException; the children before the failing one stay applied
    // and the colours are then not re-applied. Returns true.
    virtual bool InitFromXML(const XmlNode* node, const DirovirarizOV::UIBuilderContext& context);
    virtual juce::Font GetIconFont();
    virtual juce::Font GetTextFont();
    virtual void SetPopupMenuFont(const juce::Font& font);
    virtual void DrawGlowingPath(juce::Graphics& g, const juce::Path& path, float coreThickness, float glowThickness,
                                 juce::Colour colour);
    virtual void UpdateColours();

    // A numeric attribute ("combo-roundedcorner", ...); 0 for a name that is not one.
    float GetAttribute(const std::string& name) const;
    bool UsesDefaultToggleDrawing() const { return mUseDefaultToggleDrawing; }

    // JUCE's typeface for a font, once the system font scan (AFont) has ended.
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;

    // ---- toolkit drawing ----
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;
    void drawTickBox(juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                     bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawComboBox(juce::Graphics&, int width, int height, bool isMouseButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;

    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawMenuBarBackground(juce::Graphics&, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent&) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;

    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                       bool isMouseDown) override;
    int getMinimumScrollbarThumbSize(juce::ScrollBar&) override;
    int getDefaultScrollbarWidth() override;

    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, const juce::Slider::SliderStyle, juce::Slider&) override;
    void drawTreeviewPlusMinusBox(juce::Graphics&, const juce::Rectangle<float>& area,
                                  juce::Colour backgroundColour, bool isOpen, bool isMouseOver) override;
    void drawBubble(juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                    const juce::Rectangle<float>& body) override;

    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override;
    int getAlertWindowButtonHeight() override;

    void drawDocumentWindowTitleBar(juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                    int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;
    // A caret that blinks only while its editor has the keyboard focus (ALookAndFeelCaret).
    juce::CaretComponent* createCaretComponent(juce::Component* keyFocusOwner) override;
    void drawCornerResizer(juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    ALookAndFeel();
    juce::Colour OwnColour(int colourId) const;

    bool mUseDefaultToggleDrawing = true;
    std::map<std::string, float> mAttributes;
    juce::Font mPopupMenuFont;
};

} // namespace Velmora::JuceVelmoraLib
