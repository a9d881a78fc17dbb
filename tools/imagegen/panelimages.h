#pragma once

// The art of the product's GUI description: knob strips in two sizes, switch and tab button
// states and the panel background, one set per resolution path of the description.

#include <juce_graphics/juce_graphics.h>

namespace ImageGen {

constexpr int kPanelKnobFrames = 64;

// False when a file could not be written.
bool DrawPanelImages(const juce::File& root);

} // namespace ImageGen
