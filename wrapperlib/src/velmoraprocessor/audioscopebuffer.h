#pragma once

// The engine's feedback streams reach the oscilloscopes through the GUI library's scope rings:
// each stream is a ring listed in the process-wide stream table, and the controller is sent the
// ring's handle, never its address.

#include "jucevelmoralib/src/widgets/scopes/audioscopebuffer.h"

namespace Velmora::WrapperLib {

using JuceVelmoraLib::AudioScopeBuffer;
using JuceVelmoraLib::ScopeStream;
using JuceVelmoraLib::ScopeStreamTable;

} // namespace Velmora::WrapperLib
