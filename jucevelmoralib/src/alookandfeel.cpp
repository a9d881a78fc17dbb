/*
 * Gives JUCE's widgets their colours, fonts, sizes and drawing. InitFromXML writes colours into
 * the shared AColour palette and numbers into mAttributes, then UpdateColours copies the palette
 * into JUCE's colour ids. JUCE calls the draw methods while painting; they read those ids, the
 * attributes and in a few places the palette itself. Because the ids hold copies, a palette change
 * made elsewhere shows in the widgets after the next UpdateColours.
 */
#include "jucevelmoralib/src/alookandfeel.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/afont.h"
#include "jucevelmoralib/src/afontfallback.h"
#include "jucevelmoralib/src/alookandfeelcaret.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Velmora::JuceVelmoraLib {

namespace {

constexpr const char* kInitLocation = "Velmora::JuceVelmoraLib::ALookAndFeel::InitFromXML";

// The text is built from pointer and size because rapidxml need not end its strings with a zero. A
// missing attribute gives an empty string.
std::string AttributeText(const XmlAttribute* attribute)
{
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

bool IsEnabledWithParents(const juce::Component& component)
{
    return component.isEnabled(); // isEnabled() already answers false when a parent is disabled
}

} // namespace

ALookAndFeel::ALookAndFeel()
{
    setUsingNativeAlertWindows(true);
    // Widgets have usable colours from here on, even when InitFromXML is not called.
    UpdateColours();
    // These keys are also the full list that a "constants" element may set: InitFromXML changes an
    // existing entry and throws on a name not found here. A new constant therefore needs its
    // default in this table first.
    mAttributes = {
        {"combo-roundedcorner", 5.0f},    {"combo-two-triangles", 0.0f},    {"combo-txt-padding", 2.0f},
        {"scrollbar-roundedcorner", 0.0f}, {"scrollbar-thumbindent", 2.0f}, {"popupmenu-item-height", 42.0f},
    };
}

// Ends the shared palette and the font cache together with this object, so it should outlive the
// code that still relies on what they hold.
ALookAndFeel::~ALookAndFeel()
{
    AColour::DestroyInstance();
    AFont::DestroyInstance();
}

// An unknown name reads as 0 rather than failing, so a misspelt key behaves like a zero size or a
// switch that is off.
float ALookAndFeel::GetAttribute(const std::string& name) const
{
    const auto it = mAttributes.find(name);
    return it != mAttributes.end() ? it->second : 0.0f;
}

// Applies the children in document order. A null node just refreshes the colours. Bad input is
// reported by exception and the result is true otherwise; after an exception the entries of
// earlier children stay in the palette and in mAttributes, while the JUCE colour ids keep their
// former values.
bool ALookAndFeel::InitFromXML(const XmlNode* node, const DirovirarizOV::UIBuilderContext& context)
{
    if (node != nullptr)
    {
        for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
        {
            // Comments and text between the elements would otherwise reach the last branch and
            // throw as invalid nodes.
            if (child->type() != rapidxml::node_element)
                continue;
            const std::string element(child->name(), child->name_size());
            const XmlAttribute* name = child->first_attribute("name");
            const XmlAttribute* value = child->first_attribute("value");
            // The element's presence is the whole setting: its attributes are not read, and no
            // other element turns the default drawing back on.
            if (element == "user_togglebutton")
            {
                mUseDefaultToggleDrawing = false;
            }
            else if (element == "colour")
            {
                XmlTools::RequireAttribute(name, kInitLocation, __LINE__, "name", "");
                XmlTools::RequireAttribute(value, kInitLocation, __LINE__, "value", "");
                const juce::Colour colour = AColour::GetColourFromAttribute(value, context);
                AColour::GetInstance()->SetColour(AttributeText(name), colour);
            }
            else if (element == "constants")
            {
                XmlTools::RequireAttribute(name, kInitLocation, __LINE__, "name", "");
                XmlTools::RequireAttribute(value, kInitLocation, __LINE__, "value", "");
                const std::string key = AttributeText(name);
                const auto it = mAttributes.find(key);
                // A name without a default is refused, so a typing error in the XML shows at load
                // time instead of being silently ignored.
                if (it == mAttributes.end())
                    throw CException("Attribute " + key + " not initialized on lookandfeel CTOR", kInitLocation,
                                     __LINE__);
                it->second = static_cast<float>(Velmora::AtoF(AttributeText(value).c_str()));
            }
            else if (element == "skin")
            {
                XmlTools::RequireAttribute(name, kInitLocation, __LINE__, "name", "");
                AColour::GetInstance()->ReadPaletteNode(child, context);
            }
            else
            {
                throw CException("[XML] Invalid Node in LookAndFeel: " + element, kInitLocation, __LINE__);
            }
        }
    }
    // Has to come after the loop, since the palette entries read above reach the widgets through
    // this copy.
    UpdateColours();
    return true;
}

juce::Typeface::Ptr ALookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    // The wait has to come before the base class call, which may ask JUCE for a typeface while the
    // scan thread is still reading the fonts. Wrap then returns the same wrapper for the same
    // primary, so its table of known characters survives repeated lookups.
    AFont::AwaitSystemScan();
    return AFontFallback::Wrap(juce::LookAndFeel_V3::getTypefaceForFont(font));
}

// LoadFont throws when the font file can't be found or read. Painting code should not fail for
// that, so the error is logged and a default font of height 15 is returned.
juce::Font ALookAndFeel::GetIconFont()
{
    try
    {
        return AFont::GetInstance()->LoadFont("fontawesome-webfont.ttf");
    }
    catch (const CException& error)
    {
        VLOG_LOC("description", kLogError, error.what());
        return juce::Font(15.0f);
    }
}

juce::Font ALookAndFeel::GetTextFont()
{
    // The value is used as a point height, not as pixels: 42 unless the XML changes it. It is read
    // at each call, so a font fetched before InitFromXML keeps the earlier size.
    const float points = GetAttribute("popupmenu-item-height");
    try
    {
        return AFont::GetInstance()->LoadFont("RobotoCondensed-Regular.ttf").withPointHeight(points);
    }
    catch (const CException& error)
    {
        VLOG_LOC("description", kLogError, error.what());
        return juce::Font().withPointHeight(points);
    }
}

// The height of this font doesn't matter to drawPopupMenuItem, which replaces it with one derived
// from the row.
void ALookAndFeel::SetPopupMenuFont(const juce::Font& font)
{
    mPopupMenuFont = font;
}

// Builds the glow from four faint strokes, widest first, and puts the solid core on top. With
// glowThickness 10 the strokes are 10, 8, 6.5 and 4 wide. They overlap towards the middle, where
// their alphas add up to about 0.2, while the outer rim has just 0.02.
void ALookAndFeel::DrawGlowingPath(juce::Graphics& g, const juce::Path& path, float coreThickness,
                                   float glowThickness, juce::Colour colour)
{
    static constexpr float kWidths[] = {1.0f, 0.8f, 0.65f, 0.4f};
    static constexpr float kAlphas[] = {0.02f, 0.04f, 0.06f, 0.1f};
    for (int i = 0; i < 4; ++i)
    {
        // withAlpha replaces the colour's own alpha, so a half-transparent colour glows as
        // strongly as an opaque one; the core stroke keeps the alpha it was given.
        g.setColour(colour.withAlpha(kAlphas[i]));
        g.strokePath(path, juce::PathStrokeType(glowThickness * kWidths[i], juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(coreThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// Overwrites the listed ids on each call, including values that a caller set on this object with
// setColour. Colours set on a single component are not touched and still win in that component's
// findColour.
void ALookAndFeel::UpdateColours()
{
    AColour* palette = AColour::GetInstance();
    const juce::Colour lightGrey(0xffd3d3d3);
    setColour(juce::PopupMenu::backgroundColourId, palette->GetColour("popupmenu-bg"));
    setColour(juce::PopupMenu::headerTextColourId, palette->GetColour("popupmenu-text"));
    setColour(juce::PopupMenu::textColourId, palette->GetColour("popupmenu-text"));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, palette->GetColour("popupmenu-active-bg"));
    setColour(juce::PopupMenu::highlightedTextColourId, palette->GetColour("popupmenu-active-text"));
    setColour(juce::TextButton::buttonColourId, juce::Colour(0xff111111));
    setColour(juce::TextButton::textColourOffId, juce::Colour(0xffffffff));
    setColour(juce::TextButton::textColourOnId, juce::Colour(0xff99b9e7));
    // Alpha 0 makes the outline invisible; the same is done for the slider's text box at the end.
    setColour(juce::ComboBox::outlineColourId, juce::Colour(0x00000000));
    setColour(juce::ComboBox::backgroundColourId, palette->GetColour("combobox-bg"));
    setColour(juce::ComboBox::textColourId, palette->GetColour("combobox-text"));
    setColour(juce::ComboBox::buttonColourId, palette->GetColour("combobox-text"));
    setColour(juce::ComboBox::arrowColourId, palette->GetColour("combobox-text"));
    setColour(juce::Label::textColourId, lightGrey);
    setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff000000));
    setColour(juce::TextEditor::outlineColourId, juce::Colour(0xff808080));
    setColour(juce::TextEditor::focusedOutlineColourId, lightGrey);
    setColour(juce::TextEditor::shadowColourId, juce::Colour(0xff555555));
    setColour(juce::TextEditor::highlightColourId, juce::Colours::white);
    setColour(juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    setColour(juce::TextEditor::textColourId, juce::Colours::white);
    setColour(juce::CaretComponent::caretColourId, juce::Colours::white);
    setColour(juce::TooltipWindow::backgroundColourId, juce::Colour(0xff103d6a));
    setColour(juce::TooltipWindow::textColourId, lightGrey);
    setColour(juce::TooltipWindow::outlineColourId, juce::Colour(0xff9ae6ff));
    setColour(juce::ScrollBar::backgroundColourId, juce::Colour(0xff0a0a0a));
    setColour(juce::ScrollBar::thumbColourId, juce::Colour(0xff5a5a5a));
    setColour(juce::ScrollBar::trackColourId, juce::Colours::black);
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colour(0x00000000));
}

juce::Colour ALookAndFeel::OwnColour(int colourId) const
{
    // findColour asserts in debug builds for an id that was not set, so the check comes first and
    // black stands in. Colours are looked up on this object, not on a component, because the popup
    // drawing calls receive none.
    return isColourSpecified(colourId) ? findColour(colourId) : juce::Colours::black;
}

// ---- buttons ------------------------------------------------------------------------------

void ALookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool shouldDrawButtonAsHighlighted, bool)
{
    const float w = static_cast<float>(button.getWidth());
    const float h = static_cast<float>(button.getHeight());
    // isOver() also answers true while the button is held down, so a pressed button keeps the
    // hover gradient and needs no case of its own.
    const bool over = shouldDrawButtonAsHighlighted || button.isOver();
    const juce::Colour top(over ? 0xff252525 : 0xff323232);
    const juce::Colour bottom(over ? 0xff373f46 : 0xff252525);
    g.setGradientFill(juce::ColourGradient(top, 0.0f, 1.0f, bottom, 0.0f, h - 2.0f, false));
    // The fill stays one pixel inside the bounds, which leaves the rim to the black border drawn
    // next.
    g.fillRoundedRectangle(1.0f, 1.0f, w - 2.0f, h - 2.0f, 2.0f);
    g.setColour(juce::Colours::black);
    g.drawRoundedRectangle(0.0f, 0.0f, w, h, 1.0f, 1.0f);
}

void ALookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    juce::Colour colour(0xff808080);
    // The "on" text colour here means held down, not toggled on. A disabled button keeps the grey,
    // whatever colours were set on it.
    if (IsEnabledWithParents(button))
        colour = button.findColour(shouldDrawButtonAsDown ? juce::TextButton::textColourOnId
                                                          : juce::TextButton::textColourOffId);
    g.setColour(colour);
    g.setFont(getTextButtonFont(button, button.getHeight()));
    // A margin of 4 pixels on each side, and a single line of text.
    g.drawFittedText(button.getButtonText(), 4, 4, button.getWidth() - 8, button.getHeight() - 8,
                     juce::Justification::centred, 1, 0.0f);
}

void ALookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                    bool shouldDrawButtonAsDown)
{
    // The own drawing below is used after InitFromXML has met a "user_togglebutton" element.
    if (mUseDefaultToggleDrawing)
    {
        LookAndFeel_V2::drawToggleButton(g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }
    // The box is a square as high as the button but at most 20. A button 30 high gets a box of 20,
    // with the text starting at 28 and ending 2 pixels before the right edge.
    const float t = std::min(static_cast<float>(button.getHeight()), 20.0f);
    drawTickBox(g, button, 0.0f, 0.0f, t, t, button.getToggleState(), button.isEnabled(),
                shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    g.setColour(juce::Colours::white.withAlpha(button.isEnabled() ? 1.0f : 0.5f));
    const int box = static_cast<int>(t);
    g.drawFittedText(button.getButtonText(), box + 8, 0, button.getWidth() - box - 10, button.getHeight(),
                     juce::Justification::centredLeft, 1, 0.0f);
}

void ALookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                               bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown)
{
    // The same switch is tested here because JUCE's default toggle drawing calls back into this
    // method for its box.
    if (mUseDefaultToggleDrawing)
    {
        LookAndFeel_V2::drawTickBox(g, component, x, y, w, h, ticked, isEnabled, shouldDrawButtonAsHighlighted,
                                    shouldDrawButtonAsDown);
        return;
    }
    g.setColour(juce::Colour(0xff2a2a2a));
    g.fillRoundedRectangle(x, y, w, h, 5.0f);
    if (ticked)
    {
        const juce::Path tick = getTickShape(1.0f);
        // A field of 13 by 11 around the middle of the box, whatever the box's size: a 20 by 20
        // box at the origin gets its tick inside (3, 5) to (16, 16). The tick keeps its
        // proportions within it.
        const juce::Rectangle<float> area(x + w / 2.0f - 7.0f, y + h / 2.0f - 5.0f, 13.0f, 11.0f);
        g.setColour(AColour::GetInstance()->GetColour("glint-blue"));
        g.fillPath(tick, tick.getTransformToScaleToFit(area, true, juce::Justification::centred));
    }
}

void ALookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (!IsEnabledWithParents(editor))
        return;
    // Focus in a child of the editor counts too. A read-only editor is drawn as unfocused even
    // when it has the focus, since typing there does nothing.
    const bool focused = editor.hasKeyboardFocus(true) && !editor.isReadOnly();
    const juce::Colour shadow = editor.findColour(juce::TextEditor::shadowColourId);
    const juce::Colour edge = focused ? shadow.withMultipliedAlpha(0.75f) : shadow;
    g.setColour(editor.findColour(focused ? juce::TextEditor::focusedOutlineColourId
                                          : juce::TextEditor::outlineColourId));
    g.drawRect(0, 0, width, height);
    g.setOpacity(1.0f);
    // The bevel is two pixels taller than the editor, so most of its bottom edge falls outside the
    // component and is clipped.
    LookAndFeel_V2::drawBevel(g, 0, 0, width, height + 2, 3, edge, edge);
}

// ---- combo boxes --------------------------------------------------------------------------

void ALookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int buttonY, int, int buttonH,
                                juce::ComboBox& box)
{
    // The padding shrinks the filled field on all four sides: with the default 2, a box of 100 by
    // 24 is filled from (2, 2) with 96 by 20.
    const float p = GetAttribute("combo-txt-padding");
    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(p, p, static_cast<float>(width) - 2.0f * p, static_cast<float>(height) - 2.0f * p,
                           GetAttribute("combo-roundedcorner"));
    // A disabled box keeps its background but shows no arrow.
    if (!IsEnabledWithParents(box))
        return;
    const float h = static_cast<float>(buttonH);
    const float y = static_cast<float>(buttonY);
    juce::Path arrows;
    // The triangles are placed from the left edge of the box and scale with the button's height
    // alone; the button's x and width are not used. For buttonH 20 and buttonY 0 the lower
    // triangle points down to (10, 15) from a base at y 11 between x 6 and 14, and the optional
    // upper one points up to (10, 5) from y 9.
    if (GetAttribute("combo-two-triangles") != 0.0f)
        arrows.addTriangle(0.5f * h, y + 0.25f * h, 0.7f * h, y + 0.45f * h, 0.3f * h, y + 0.45f * h);
    arrows.addTriangle(0.5f * h, y + 0.75f * h, 0.7f * h, y + 0.55f * h, 0.3f * h, y + 0.55f * h);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId));
    g.fillPath(arrows);
}

juce::Font ALookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // The font follows the box height up to 17, a limit reached at a height of 20: a box 16 high
    // gets 13.6.
    return juce::Font(std::min(17.0f, 0.85f * static_cast<float>(box.getHeight())));
}

void ALookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The text starts 15 pixels in because drawComboBox puts its arrows on the left; the label
    // runs to the box's right edge.
    label.setBounds(15, 1, box.getWidth() - 15, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

// ---- popup menus --------------------------------------------------------------------------

void ALookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int, int)
{
    g.fillAll(OwnColour(juce::PopupMenu::backgroundColourId));
}

void ALookAndFeel::drawMenuBarBackground(juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    // A fixed colour: neither the palette nor the XML changes the menu bar.
    g.fillAll(juce::Colour(0xff1c1c1c));
}

juce::Font ALookAndFeel::getPopupMenuFont()
{
    return mPopupMenuFont;
}

void ALookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        // The line stops 5 pixels short of both sides. The clamp keeps its width from going
        // negative in a menu narrower than 10.
        const int width = std::max(0, area.getWidth() - 10);
        g.setColour(OwnColour(juce::PopupMenu::headerTextColourId));
        g.fillRect(area.getX() + 5, area.getY() + area.getHeight() / 2 - 1, width, 1);
        return;
    }
    // The item's own colour goes before the menu's text colour, but the highlight below replaces
    // either one.
    juce::Colour colour = textColour != nullptr ? *textColour : OwnColour(juce::PopupMenu::textColourId);
    juce::Rectangle<int> r(area.getX() + 1, area.getY() + 1, std::max(0, area.getWidth() - 2),
                           std::max(0, area.getHeight() - 2));
    if (isHighlighted)
    {
        g.setColour(OwnColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(r);
        colour = OwnColour(juce::PopupMenu::highlightedTextColourId);
    }
    g.setColour(colour);
    // Must follow setColour, which would reset the opacity. The tick, the arrow, the text and the
    // shortcut are all dimmed by this one call, as no later line sets a colour on g.
    if (!isActive)
        g.setOpacity(0.3f);

    juce::Font font = getPopupMenuFont();
    // A row 42 high gives a font height of 30, so text follows the row and not the size in the
    // font passed to SetPopupMenuFont.
    font.setHeight(static_cast<float>(area.getHeight()) / 1.4f);
    g.setFont(font);

    // The strip for icon or tick is 5/4 of the inner height and is cut from r even when the item
    // has neither, which keeps the texts of a menu aligned. For a row of 200 by 42, r is 198 by
    // 40, the strip is 50 and the inset 10, leaving 30 by 20 for the icon.
    const int strip = std::min(r.getWidth(), (r.getHeight() * 5) / 4);
    juce::Rectangle<int> iconArea = r.removeFromLeft(strip);
    const int inset = r.getHeight() / 4;
    iconArea = juce::Rectangle<int>(iconArea.getX() + inset, iconArea.getY() + inset,
                                    std::max(0, iconArea.getWidth() - 2 * inset),
                                    std::max(0, iconArea.getHeight() - 2 * inset));
    if (icon != nullptr)
    {
        // The icon arrives const and replaceColour changes its target, so a copy is recoloured.
        // Black parts take the text colour and so follow the highlight; other colours in the icon
        // stay.
        std::unique_ptr<juce::Drawable> copy = icon->createCopy();
        copy->replaceColour(juce::Colours::black, colour);
        copy->drawWithin(g, iconArea.toFloat(), juce::RectanglePlacement::centred
                                                    | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const juce::Path tick = getTickShape(1.0f);
        g.fillPath(tick, tick.getTransformToScaleToFit(iconArea.toFloat(), true, juce::Justification::centred));
    }
    // The arrow's strip is cut from r before the text is drawn, so neither text nor shortcut runs
    // beneath it. With an ascent of 20 the strip is 12 wide and the arrow is 12 high and 7.2 wide.
    if (hasSubMenu)
    {
        const float a = 0.6f * font.getAscent();
        const juce::Rectangle<int> arrowStrip = r.removeFromRight(static_cast<int>(a));
        const float x = static_cast<float>(arrowStrip.getX());
        const float c = static_cast<float>(r.getY() + r.getHeight() / 2);
        juce::Path arrow;
        arrow.addTriangle(x, c - a / 2.0f, x, c + a / 2.0f, x + 0.6f * a, c);
        g.fillPath(arrow);
    }
    r.removeFromRight(3);
    g.drawFittedText(text, r, juce::Justification::centredLeft, 1, 0.0f);
    if (shortcutKeyText.isNotEmpty())
    {
        juce::Font shortcut = font;
        // Drawn at three quarters of the item's font height and kept within the limits JUCE sets
        // for fonts, so that a row of height 0 still gives a valid font.
        shortcut.setHeight(juce::jlimit(0.1f, 10000.0f, 0.75f * font.getHeight()));
        shortcut.setHorizontalScale(0.95f);
        g.setFont(shortcut);
        g.drawText(shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

// ---- scrollbars ---------------------------------------------------------------------------

void ALookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                 bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    // JUCE reports a thumb size of 0 when there is nothing to scroll. The track is not painted in
    // either case.
    if (thumbSize < 1)
        return;
    const float thickness = static_cast<float>(isScrollbarVertical ? width : height);
    // The constant counts tenths of the bar's thickness. With the default 2, a vertical bar 12
    // wide has an indent of 2.4, so a thumb 40 long is drawn 7.2 wide and 35.2 long.
    const float i = thickness * GetAttribute("scrollbar-thumbindent") * 0.1f;
    juce::Rectangle<float> thumb;
    if (isScrollbarVertical)
        thumb = {static_cast<float>(x) + i, static_cast<float>(thumbStartPosition) + i,
                 static_cast<float>(width) - 2.0f * i, static_cast<float>(thumbSize) - 2.0f * i};
    else
        thumb = {static_cast<float>(thumbStartPosition) + i, static_cast<float>(y) + i,
                 static_cast<float>(thumbSize) - 2.0f * i, static_cast<float>(height) - 2.0f * i};
    g.setColour(bar.findColour(juce::ScrollBar::thumbColourId));
    g.fillRoundedRectangle(thumb, GetAttribute("scrollbar-roundedcorner"));
}

int ALookAndFeel::getMinimumScrollbarThumbSize(juce::ScrollBar& bar)
{
    // Twice the width, but not more than the bar's height: a vertical bar of 12 by 100 gives 24,
    // one of 12 by 20 gives 20. A horizontal bar of 300 by 12 gives 12, its thickness.
    return std::min(2 * bar.getWidth(), bar.getHeight());
}

int ALookAndFeel::getDefaultScrollbarWidth()
{
    return 12;
}

// ---- sliders, tree views, bubbles ---------------------------------------------------------

void ALookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle style,
                                    juce::Slider& slider)
{
    // The plain horizontal bar is a flat fill from the left edge to the slider position, cut down
    // to whole pixels. Other styles, the vertical bar among them, go to JUCE's drawing.
    if (style == juce::Slider::LinearBar)
    {
        g.setColour(slider.findColour(juce::Slider::thumbColourId));
        g.fillRect(x, y, static_cast<int>(sliderPos - static_cast<float>(x)), height);
        return;
    }
    LookAndFeel_V2::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void ALookAndFeel::drawTreeviewPlusMinusBox(juce::Graphics& g, const juce::Rectangle<float>& area,
                                            juce::Colour backgroundColour, bool isOpen, bool)
{
    const int X = static_cast<int>(area.getX());
    const int Y = static_cast<int>(area.getY());
    const int W = static_cast<int>(area.getWidth());
    const int H = static_cast<int>(area.getHeight());
    g.setColour(backgroundColour);
    g.drawRoundedRectangle(area.getX(), static_cast<float>(Y + (H - W) / 2), static_cast<float>(W),
                           static_cast<float>(H), 5.0f, 1.0f);
    // The sign has a fixed size around the middle of the area. In a 16 by 16 area at the origin
    // the minus covers x 4 to 12 and y 7 to 9; a closed node adds the upright stroke, which makes
    // it a plus.
    g.fillRect(X + W / 2 - 4, Y + H / 2 - 1, 8, 2);
    if (!isOpen)
        g.fillRect(X + W / 2 - 1, Y + H / 2 - 4, 2, 8);
}

void ALookAndFeel::drawBubble(juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                              const juce::Rectangle<float>& body)
{
    // The arrow's base is at most 15 and at most 30 percent of either side, so it fits on a small
    // bubble: a body of 100 by 30 gets 9.
    const float arrowBase = std::min({15.0f, 0.3f * body.getWidth(), 0.3f * body.getHeight()});
    juce::Path bubble;
    bubble.addBubble(body.reduced(2.0f), body, tip, 5.0f, arrowBase);
    g.setColour(juce::Colours::white);
    g.fillPath(bubble);
    const juce::Colour edge(0xffd3d3d3);
    // Divides a channel by 1.4 and drops the fraction: 0xd3 is 211 and becomes 150. The alpha is
    // passed on unchanged.
    const auto darken = [](juce::uint8 channel) {
        return static_cast<juce::uint8>(static_cast<float>(channel) / 1.4f);
    };
    g.setColour(juce::Colour(darken(edge.getRed()), darken(edge.getGreen()), darken(edge.getBlue()), edge.getAlpha()));
    g.strokePath(bubble, juce::PathStrokeType(1.33f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// ---- alert boxes --------------------------------------------------------------------------

void ALookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                juce::TextLayout& textLayout)
{
    juce::Graphics::ScopedSaveState state(g);
    // The outline leaves the corners and the space right of the tab unpainted. That works because
    // the window isn't opaque and getAlertBoxWindowFlags asks for a semi-transparent one.
    alert.setOpaque(false);
    const float W = static_cast<float>(alert.getWidth());
    const float H = static_cast<float>(alert.getHeight());
    const juce::Font titleFont = getAlertWindowFont().withHeight(15.0f);
    // The tab is a third wider than the title: a title 90 wide gives 120. The name serves just to
    // measure the tab here; the visible text comes from textLayout.
    const int e = (4 * static_cast<int>(std::ceil(titleFont.getStringWidthFloat(alert.getName())))) / 3;
    const float ef = static_cast<float>(e);
    // Runs clockwise from the top left. For e = 120 the tab's top spans x 10 to 130, slopes down
    // to (150, 18), and the rest of the top edge lies at y 18. The other corners are curves 10
    // pixels in size.
    juce::Path outline;
    outline.startNewSubPath(10.0f, 0.0f);
    outline.lineTo(ef + 10.0f, 0.0f);
    outline.cubicTo(ef + 20.0f, 0.0f, ef + 20.0f, 18.0f, ef + 30.0f, 18.0f);
    outline.lineTo(W - 10.0f, 18.0f);
    outline.cubicTo(W - 5.0f, 18.0f, W, 23.0f, W, 28.0f);
    outline.lineTo(W, H - 10.0f);
    outline.cubicTo(W, H - 5.0f, W, H, W - 10.0f, H);
    outline.lineTo(10.0f, H);
    outline.cubicTo(5.0f, H, 0.0f, H - 5.0f, 0.0f, H - 10.0f);
    outline.lineTo(0.0f, 10.0f);
    outline.cubicTo(0.0f, 5.0f, 5.0f, 0.0f, 10.0f, 0.0f);
    outline.closeSubPath();
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff1d364b), 0.0f, 0.0f, juce::Colour(0xff182633), 0.0f, H,
                                           false));
    g.fillPath(outline);
    g.setColour(juce::Colours::white);
    g.strokePath(outline, juce::PathStrokeType(1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    textLayout.draw(g, textArea.toFloat());
}

int ALookAndFeel::getAlertBoxWindowFlags()
{
    return juce::ComponentPeer::windowIsSemiTransparent;
}

int ALookAndFeel::getAlertWindowButtonHeight()
{
    return 20;
}

// ---- document windows ---------------------------------------------------------------------

void ALookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                              int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool)
{
    AColour* palette = AColour::GetInstance();
    const bool active = window.isActiveWindow();
    g.setColour(palette->GetColour("window-title-bg"));
    g.fillRect(0, 0, w, h);
    const juce::Font font = getAlertWindowFont().withHeight(15.0f);
    g.setFont(font);
    if (w > 0)
    {
        // One dark row at the bottom separates the bar from the window's content.
        g.setColour(juce::Colours::black);
        g.fillRect(0, h - 1, w, 1);
    }
    // The height is tested because the width calculation divides by it.
    if (icon != nullptr && icon->isValid() && icon->getHeight() > 0)
    {
        const int iconHeight = static_cast<int>(font.getHeight());
        const int iconWidth = icon->getWidth() * iconHeight / icon->getHeight();
        g.setOpacity(active ? 1.0f : 0.6f);
        g.drawImageWithin(*icon, titleSpaceX, (h - iconHeight) / 2, iconWidth + 4, iconHeight,
                          juce::RectanglePlacement::centred, false);
        const int oldX = titleSpaceX;
        // Moves the title past the icon and keeps the right end of its space: with an x of 6, a
        // width of 200 and an icon 15 wide, the title gets x 31 and width 175, ending at 206 as
        // before.
        titleSpaceX = iconWidth + 4 + 2 * oldX;
        titleSpaceW -= iconWidth + 4 + oldX;
    }
    // Setting the colour also undoes the opacity used for the icon. An inactive window's title is
    // told apart by a palette colour of its own, not by dimming.
    g.setColour(palette->GetColour(active ? "window-title-text" : "window-title-text-inactive"));
    g.drawText(window.getName(), titleSpaceX, static_cast<int>(static_cast<float>(h - 15) / 2.0f), titleSpaceW, 15,
               juce::Justification::centred, true);
}

juce::CaretComponent* ALookAndFeel::createCaretComponent(juce::Component* keyFocusOwner)
{
    // JUCE takes ownership of the caret returned here.
    return new ALookAndFeelCaret(keyFocusOwner);
}

juce::Button* ALookAndFeel::createDocumentWindowButton(int buttonType)
{
    // Minimise and maximise buttons stay JUCE's own; just the close button is built from images.
    if (buttonType != juce::DocumentWindow::closeButton)
        return LookAndFeel_V3::createDocumentWindowButton(buttonType);
    VelmoraImageManager* images = VelmoraImageManager::GetInstance();
    const auto normal = images->GetImage(VelmoraImageManager::kCrossButtonInactive);
    const auto over = images->GetImage(VelmoraImageManager::kCrossButtonHover);
    const auto down = images->GetImage(VelmoraImageManager::kCrossButtonPressed);
    auto* button = new juce::ImageButton("Close");
    // A null result is replaced by an empty image, so the pointer is not followed and the button
    // is still created. The caller owns the returned button.
    const juce::Image normalImage = normal != nullptr ? *normal : juce::Image();
    button->setImages(true, true, true, normalImage, 1.0f, juce::Colours::transparentBlack,
                      over != nullptr ? *over : juce::Image(), 1.0f, juce::Colours::transparentBlack,
                      down != nullptr ? *down : juce::Image(), 1.0f, juce::Colours::transparentBlack);
    return button;
}

void ALookAndFeel::drawCornerResizer(juce::Graphics& g, int w, int h, bool, bool)
{
    // The offsets form three pairs of neighbouring diagonals, the even one dark and the odd one
    // light, which look like grooves. For k = 4 the line runs from (w - 4, h - 2) to (w - 2, h -
    // 4).
    static constexpr int kOffsets[] = {4, 5, 8, 9, 12, 13};
    for (int k : kOffsets)
    {
        g.setColour(juce::Colour((k % 2 == 0) ? 0xff555555 : 0xffd3d3d3));
        g.drawLine(static_cast<float>(w - k), static_cast<float>(h - 2), static_cast<float>(w - 2),
                   static_cast<float>(h - k), 1.0f);
    }
}

void ALookAndFeel::drawTooltip(juce::Graphics&, const juce::String&, int, int)
{
    VLOG_LOC("gui", kLogError, "A reactiver si c'est necessaire");
}

} // namespace Velmora::JuceVelmoraLib
