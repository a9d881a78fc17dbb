/*
 * Holds a fixed set of named colours and one palette per skin, and turns attribute text into
 * juce::Colour. ReadPaletteNode fills the palettes, passing each attribute through
 * GetColourFromAttribute and ParseColourString to ParseColour; GetStyleColour and FindStyleColour
 * read them, so a skin has to be read before its styles can be found. The parsing functions use no
 * member state and report bad text by throwing, while ColourFromHexString reports it with
 * kColourNotSet.
 */
#include "jucevelmoralib/src/acolour.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilderutils.h"

#include <cctype>
#include <stdexcept>

namespace Velmora::JuceVelmoraLib {

namespace {
constexpr const char* kSource = "jucevelmoralib/src/acolour";

// Sets the alpha byte to FF whatever the argument holds there: 0x2A2F39 becomes 0xFF2A2F39.
juce::Colour Opaque(juce::uint32 rgb)
{
    return juce::Colour(0xFF000000u | rgb);
}

// Base-16 conversion of the whole text (std::stoul rules: leading blanks and a sign accepted,
// an invalid first digit throws).
unsigned long HexNumber(const std::string& text)
{
    return std::stoul(text, nullptr, 16);
}
} // namespace

AColour::AColour()
{
    // This list is the complete set of names, since SetColour only changes existing entries.
    // "sc-hover" starts as kColourNotSet, which IsColourSet can tell from a chosen colour.
    mColours = {
        {"combobox-text", Opaque(0xFFFFFF)},
        {"combobox-bg", Opaque(0x050505)},
        {"popupmenu-bg", Opaque(0x2A2F39)},
        {"popupmenu-active-bg", Opaque(0xD3D3D3)},
        {"popupmenu-text", Opaque(0xD3D3D3)},
        {"popupmenu-active-text", Opaque(0x2A2F39)},
        {"label-passive", Opaque(0x7AACDE)},
        {"label-active-blue", Opaque(0xBFDFFF)},
        {"label-active-orange", Opaque(0xFF9900)},
        {"bg-darkblue", Opaque(0x0F1D2A)},
        {"glint-darkgrey", Opaque(0x1A1A1A)},
        {"glint-grey", Opaque(0xD1D1D1)},
        {"glint-blue", Opaque(0x008FF7)},
        {"sc-default-text", Opaque(0x000000)},
        {"sc-hover", kColourNotSet},
        {"window-bg", Opaque(0x2B2B2B)},
        {"window-title-text", Opaque(0xB3B3B3)},
        {"window-title-text-inactive", Opaque(0xB3B3B3)},
        {"window-title-bg", Opaque(0x2B2B2B)},
    };
}

juce::Colour AColour::GetColour(const std::string& name)
{
    // find() rather than operator[], which would add the unknown name and so make a later
    // SetColour accept it.
    const auto it = mColours.find(name);
    if (it != mColours.end())
        return it->second;
    CLog::GetInstance()->LogMessage("gui", kLogError, "Colour " + name + " not found.");
    return Opaque(0xFF0000);
}

void AColour::SetColour(const std::string& name, juce::Colour colour)
{
    const auto it = mColours.find(name);
    if (it == mColours.end())
        throw CException("Colour " + name + " not defined.", "Velmora::JuceVelmoraLib::AColour::SetColour", 72);
    it->second = colour;
}

juce::Colour AColour::GetStyleColour(const std::string& skin, const std::string& style)
{
    const auto palette = mPalettes.find(skin);
    if (palette == mPalettes.end())
        throw std::out_of_range("invalid map<K, T> key");
    if (palette->second.empty())
        throw CException("This skin doesn't exist", kSource, 89);
    const auto colour = palette->second.find(style);
    if (colour == palette->second.end())
        throw CException("This font style doesn't exist", kSource, 93);
    return colour->second;
}

bool AColour::FindStyleColour(const std::string& skin, const std::string& style, juce::Colour& colour)
{
    const auto palette = mPalettes.find(skin);
    if (palette == mPalettes.end() || palette->second.empty())
    {
        CLog::GetInstance()->Log("gui", kLogError, "Skin ", skin, " has no palette: colour style ", style, " kept");
        return false;
    }
    const auto found = palette->second.find(style);
    if (found == palette->second.end())
    {
        CLog::GetInstance()->Log("gui", kLogError, "Colour style ", style, " not found in skin ", skin);
        return false;
    }
    colour = found->second;
    return true;
}

void AColour::ReadPaletteNode(const XmlNode* skinNode, const DirovirarizOV::UIBuilderContext& context)
{
    const std::string skin = XmlTools::GetRequiredAttributeValue(skinNode, "name");
    // Creates the palette even if no style follows, which is the empty case that GetStyleColour
    // and FindStyleColour test for. A second element with the same skin name adds to the existing
    // palette, and a repeated style takes the later colour.
    std::map<std::string, juce::Colour>& palette = mPalettes[skin];
    for (const XmlNode* child = skinNode->first_node("style"); child != nullptr; child = child->next_sibling())
    {
        // Skips nodes such as comments and text, which have no attributes to read.
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string style = XmlTools::GetRequiredAttributeValue(child, "name");
        // The right side is evaluated first, so a missing or malformed colour throws before the
        // style gets an entry; styles read earlier stay in the palette.
        palette[style] = GetColourFromAttribute(child->first_attribute("color"), context);
    }
}

juce::Colour AColour::ParseColour(const std::string& text)
{
    const juce::Colour white = juce::Colours::white;
    // White doubles as the "not found" answer here, so a white result proves nothing and the text
    // "white" needs its own test below.
    const juce::Colour named = juce::Colours::findColourForName(ToJuceString(text), white);
    if (named != white)
        return named;
    if (text == "white")
        return white;
    std::string digits = text;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    // Six digits carry no alpha and become opaque: "0xFF9900" loses its prefix and gives
    // 0xFFFF9900. Eight digits bring their own alpha, so "80FF9900" is half transparent. Any other
    // length, including a bare "0x", ends in the exception.
    if (digits.size() == 6)
        return juce::Colour(static_cast<juce::uint32>(0xFF000000u | (HexNumber(digits) & 0xFFFFFFu)));
    if (digits.size() == 8)
        return juce::Colour(static_cast<juce::uint32>(HexNumber(digits)));
    throw CException("Attribute color malformed " + text, kSource, 130);
}

juce::Colour AColour::ParseColourString(const DirovirarizOV::UIBuilderContext& context, const std::string& text)
{
    if (const auto it = context.mColourConstants.find(text); it != context.mColourConstants.end())
        return it->second;
    // Catches everything because ParseColour can fail with CException or with the standard
    // exceptions of std::stoul. The second attempt stands outside the try, so its failure reaches
    // the caller.
    try
    {
        return ParseColour(text);
    }
    catch (...)
    {
    }
    return ParseColour(DirovirarizOV::ResolveConstants(text, context.mStringConstants));
}

juce::Colour AColour::GetColourFromAttribute(const XmlAttribute* attribute, const DirovirarizOV::UIBuilderContext& context)
{
    if (attribute == nullptr)
        throw CException("Attribute color empty - should be tested before calling function", kSource, 170);
    // Uses the stored size because rapidxml values need not be zero-terminated.
    return ParseColourString(context, std::string(attribute->value(), attribute->value_size()));
}

juce::Colour ColourFromHexString(const std::string& text)
{
    std::string digits = text;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    // Nine or more digits would not fit the 32-bit colour value, and a bare "0x" leaves nothing to
    // convert.
    if (digits.empty() || digits.size() > 8)
        return kColourNotSet;
    // Checking each character first refuses the signs, blanks and trailing text that std::stoul
    // would accept, and means the conversion below cannot throw. "FF9900" gives 0x00FF9900, where
    // ParseColour would give 0xFFFF9900.
    for (const char c : digits)
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0)
            return kColourNotSet;
    return juce::Colour(static_cast<juce::uint32>(std::stoul(digits, nullptr, 16)));
}

} // namespace Velmora::JuceVelmoraLib
