#pragma once

// The picture folders of the eight-positions keyboard, one per size.

#include <juce_graphics/juce_graphics.h>

namespace ImageGen {

constexpr int kEightPositionsFirstNote = 60;
constexpr int kEightPositionsKeys = 12;

// False when a file could not be written.
bool DrawEightPositionsKeyboardImages(const juce::File& root);

} // namespace ImageGen
