/*
 * Turns the named constants of the GUI description into a style record, and that record into the
 * attributes of the generic result list. The reading step looks up each number and string by name
 * and throws at the first one that is absent, so a caller gets a complete style or none. The
 * second step is a plain field by field copy without further lookups.
 */
#include "jucevelmoralib/src/presetbrowser/screens/browserliststyle.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/acolour.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

namespace Velmora::JuceVelmoraLib {

namespace {

// The exception names ReadBrowserListStyle as its place, not this helper; the constant's name in
// the message tells which lookup failed.
float NumberConstant(const DirovirarizOV::UIBuilderContext& context, const std::string& name)
{
    const auto found = context.mNumberConstants.find(name);
    if (found == context.mNumberConstants.end())
        throw CException("Font size constant is missing : " + name, "ReadBrowserListStyle", __LINE__);
    return static_cast<float>(found->second);
}

std::string StringConstant(const DirovirarizOV::UIBuilderContext& context, const std::string& name)
{
    const auto found = context.mStringConstants.find(name);
    if (found == context.mStringConstants.end())
        throw CException("String constant is missing : " + name, "ReadBrowserListStyle", __LINE__);
    return found->second;
}

// Unlike the two helpers above, this one makes no check of its own and leaves a missing or
// malformed colour to ParseColourString.
juce::Colour ColourConstant(const DirovirarizOV::UIBuilderContext& context, const std::string& name)
{
    return AColour::ParseColourString(context, name);
}

} // namespace

BrowserListStyle ReadBrowserListStyle(const DirovirarizOV::UIBuilderContext& context)
{
    BrowserListStyle style;
    style.listBackground = ColourConstant(context, "BROWSER_RL_BG_COLOR");
    style.globalColour2 = ColourConstant(context, "BROWSER_GLOB_COLOR_1");
    style.globalColour1 = ColourConstant(context, "BROWSER_GLOB_COLOR_1");
    style.infoBackground = ColourConstant(context, "BROWSER_INFO_BG_COLOR");
    style.fontName = StringConstant(context, "BROWSER_FONT");
    style.titleFontSize2 = NumberConstant(context, "BROWSER_FONTSIZE_TITLE_2");
    style.titleFontSize1 = NumberConstant(context, "BROWSER_FONTSIZE_TITLE_2");
    style.textFontSize = NumberConstant(context, "BROWSER_FONTSIZE_TEXT");
    style.scrollbarWidth = NumberConstant(context, "BROWSER_SCROLLBAR_WIDTH");
    style.lineHeight = NumberConstant(context, "BROWSER_LINE_HEIGHT");
    // The one field with no constant behind it; the value equals the default in the struct.
    style.marginRatio = 0.05f;
    style.special4 = ColourConstant(context, "BROWSER_SPEC_COLOR_4");
    style.special3 = ColourConstant(context, "BROWSER_SPEC_COLOR_3");
    style.special2 = ColourConstant(context, "BROWSER_SPEC_COLOR_2");
    style.special1 = ColourConstant(context, "BROWSER_SPEC_COLOR_1");
    style.greyText = ColourConstant(context, "BROWSER_GREY_TEXT_COLOR");
    return style;
}

// Values pass through unchanged, so a line height of 20 becomes a row height of 20. A field added
// to the style has no effect on the list until it is copied here as well.
ResultListAttributes ToResultListAttributes(const BrowserListStyle& style)
{
    ResultListAttributes a;
    a.backgroundColour = style.listBackground;
    a.titleColour = style.globalColour2;
    a.textColour = style.globalColour1;
    a.lineColour = style.infoBackground;
    a.fontName = style.fontName;
    a.titleFontSize = style.titleFontSize1;
    a.labelFontSize = style.titleFontSize2;
    a.rowFontSize = style.textFontSize;
    a.scrollbarWidth = style.scrollbarWidth;
    a.rowHeight = style.lineHeight;
    a.marginRatio = style.marginRatio;
    a.hoverTextColour = style.special2;
    a.selectedTextColour = style.special1;
    a.secondaryTextColour = style.greyText;
    a.hoverBackgroundColour = style.special4;
    a.selectedBackgroundColour = style.special3;
    return a;
}

} // namespace Velmora::JuceVelmoraLib
