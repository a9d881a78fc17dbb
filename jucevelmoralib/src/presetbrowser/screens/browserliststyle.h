#pragma once

// The look shared by the browser's result list and its header, read from the constants of the
// GUI description.

#include "jucevelmoralib/src/widgets/resultlist/resultlistattributes.h"

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
struct UIBuilderContext;
}

struct BrowserListStyle
{
    juce::Colour listBackground;
    juce::Colour globalColour2;
    juce::Colour globalColour1;
    juce::Colour infoBackground;
    std::string fontName;
    float titleFontSize2 = 0.0f;
    float titleFontSize1 = 0.0f;
    float textFontSize = 0.0f;
    float scrollbarWidth = 0.0f;
    float lineHeight = 0.0f;
    float marginRatio = 0.05f;
    juce::Colour special4;
    juce::Colour special3;
    juce::Colour special2;
    juce::Colour special1;
    juce::Colour greyText;
};

// Throws CException naming a missing number or string constant.
BrowserListStyle ReadBrowserListStyle(const DirovirarizOV::UIBuilderContext& context);

// The generic list and header attributes of the style: list background, text colour global 1,
// hover text special 2, selected text special 1, later columns grey, hover background special 4,
// selected background special 3, lines the info background.
ResultListAttributes ToResultListAttributes(const BrowserListStyle& style);

} // namespace Velmora::JuceVelmoraLib
