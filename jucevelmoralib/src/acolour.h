#pragma once

// The GUI's colours: named colours of the look and feel and the widgets, the palettes that give
// a colour per style for each skin, and the one syntax in which colour attributes are written.

#include "basictools/csingleton.h"
#include "basictools/xmltools.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <string>

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
struct UIBuilderContext;
}

// Transparent white: "not set" throughout the GUI library.
inline const juce::Colour kColourNotSet{0x00FFFFFFu};
inline bool IsColourSet(juce::Colour colour)
{
    return colour.getARGB() != kColourNotSet.getARGB();
}

class AColour : public CSingleton<AColour>
{
    friend class CSingleton<AColour>;

public:
    // The named colour; an unknown name logs "Colour <name> not found." and gives opaque red.
    juce::Colour GetColour(const std::string& name);
    // Replaces a built-in colour; any other name throws "Colour <name> not defined.".
    void SetColour(const std::string& name, juce::Colour colour);

    // The colour of a style in a skin: a skin without palette throws std::out_of_range, an
    // empty palette or an unknown style throws CException.
    juce::Colour GetStyleColour(const std::string& skin, const std::string& style);
    // The same without throwing: false (logged under "gui") when the skin or style is unknown,
    // colour then unchanged. Used on the paint and slot paths.
    bool FindStyleColour(const std::string& skin, const std::string& style, juce::Colour& colour);

    // Adds the palette of a "skin" element: its "name", and from its first "style" child on
    // every child element as a style with "name" and "color".
    void ReadPaletteNode(const XmlNode* skinNode, const DirovirarizOV::UIBuilderContext& context);

    // JUCE colour name, "white", RRGGBB or AARRGGBB with an optional 0x/0X prefix.
    static juce::Colour ParseColour(const std::string& text);
    // A colour constant of the context first, then ParseColour; on failure the text with the
    // string constants resolved is parsed once more.
    static juce::Colour ParseColourString(const DirovirarizOV::UIBuilderContext& context, const std::string& text);
    static juce::Colour GetColourFromAttribute(const XmlAttribute* attribute,
                                               const DirovirarizOV::UIBuilderContext& context);

    const std::map<std::string, juce::Colour>& GetNamedColours() const { return mColours; }

private:
    AColour();

    std::map<std::string, juce::Colour> mColours;
    std::map<std::string, std::map<std::string, juce::Colour>> mPalettes;
};

// The text as one hexadecimal number taken as AARRGGBB (six digits give alpha 0); anything
// else gives transparent white.
juce::Colour ColourFromHexString(const std::string& text);

} // namespace Velmora::JuceVelmoraLib
