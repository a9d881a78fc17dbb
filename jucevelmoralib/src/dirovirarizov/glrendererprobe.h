#pragma once

// Whether the display's OpenGL is a software rasteriser, asked of its GLX driver without making
// a context, so that a root view can leave OpenGL out before any render thread starts.

namespace Velmora::JuceVelmoraLib {

// 1 for a software rasteriser, 0 for a hardware renderer, -1 when the driver cannot tell (no
// display, or a driver without Mesa's renderer query). Opens and closes a display connection
// of its own: no driver thread outlives the call.
int QuerySoftwareRenderer();

} // namespace Velmora::JuceVelmoraLib
