#pragma once

// The closed hand shown over what the pointer drags (a ruler's visible range, a selected key
// range), drawn from our own image: JUCE's built-in dragging-hand cursor comes from a GIF whose
// decoding reads outside its colour table.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Velmora::JuceVelmoraLib {

// A new cursor: keep it where it is used (a component member) rather than making one per move.
juce::MouseCursor MakeDraggingHandCursor();

// The image of that cursor (16 x 16 pixels, white fist outlined in black on transparency).
juce::Image DraggingHandImage();

} // namespace Velmora::JuceVelmoraLib
