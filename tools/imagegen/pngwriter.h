#pragma once

// Writes the generator's images: one PNG file, its folder made when missing.

#include <juce_graphics/juce_graphics.h>

namespace ImageGen {

// False when the folder or the file could not be written.
bool WritePng(const juce::File& file, const juce::Image& image);

} // namespace ImageGen
