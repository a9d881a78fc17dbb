#pragma once

// The style record and the column record shared by the result list and its header. Sizes are
// pixels at the design size of the GUI; colours are ARGB.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class Button;

struct ResultListAttributes
{
    juce::Colour backgroundColour;      // list and header background, column gaps
    juce::Colour titleColour;           // header title
    juce::Colour textColour;            // first column of ordinary rows, separators; header's sort column
    juce::Colour lineColour;            // header bottom line; a spare colour in the list
    std::string fontName;
    float titleFontSize = 0.0f;         // header title and info text
    float labelFontSize = 0.0f;         // header column labels
    float rowFontSize = 0.0f;           // row texts
    float scrollbarWidth = 0.0f;        // kept free on the header's right for the list's scrollbar
    float rowHeight = 0.0f;
    float marginRatio = 0.05f;          // left and right margin as a fraction of the width
    juce::Colour hoverBackgroundColour;
    juce::Colour selectedBackgroundColour;
    juce::Colour hoverTextColour;       // hovered or focused row; header column labels
    juce::Colour selectedTextColour;    // selected rows; header info text
    juce::Colour secondaryTextColour;   // later columns of ordinary rows; header's other sort buttons
};

struct ResultListColumn
{
    // Header only: its child buttons (not owned), sort direction and chosen option.
    Button* sortButton = nullptr;
    Button* optionButton = nullptr;
    bool descending = false;
    std::int64_t chosenOption = 0;
    std::string label;
    std::vector<std::string> options;
    // Shares of the content width, filled by the owner.
    float widthRatio = 0.0f;
    float indentRatio = 0.0f;
    std::int32_t justification = juce::Justification::centredLeft;
    // Pixels, computed on every layout.
    int width = 0;
    int x = 0;
    int textX = 0;
    int textWidth = 0;
};

} // namespace Velmora::JuceVelmoraLib
