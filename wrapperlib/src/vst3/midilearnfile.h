#pragma once

// The MIDI-learn file: the table that the edit controller saves and both the controller and the
// audio component read at start-up, after the shipped one of the same name.

#include <string>

namespace Velmora::WrapperLib {

inline constexpr const char* kMidiLearnFileName = "plugin.prefmidi.xml";

// The user's own copy, in the product's folder of the user's data.
std::string GetUserMidiLearnFilePath();

} // namespace Velmora::WrapperLib
