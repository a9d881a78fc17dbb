#pragma once

// Outside text (description attributes, preset and file names, database rows) made into a
// juce::String: JUCE copies UTF-8 unchecked and a malformed sequence corrupts its buffer.

#include <juce_core/juce_core.h>

#include <string_view>

namespace Velmora::JuceVelmoraLib {

// The UTF-8 text as a juce::String: it ends at the first NUL byte, and every malformed
// sequence (overlong forms, surrogates, truncated sequences, stray continuation bytes, bytes
// F5 to FF) reads as one U+FFFD. Valid text is kept byte for byte.
juce::String ToJuceString(std::string_view text);

} // namespace Velmora::JuceVelmoraLib
