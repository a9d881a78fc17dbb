#pragma once

// The knob strips, fader cursors, key image folders and soft-keyboard keys of the GUI.

#include <juce_graphics/juce_graphics.h>

namespace ImageGen {

constexpr int kKnobStripFrames = 32;
constexpr int kKeyboardFirstNote = 48;
constexpr int kKeyboardKeys = 25;

// False when a file could not be written.
bool DrawSliderAndKeyboardImages(const juce::File& root);

} // namespace ImageGen
