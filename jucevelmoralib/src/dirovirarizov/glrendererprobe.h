#pragma once

// Whether the display's OpenGL is a software rasteriser, asked of its GLX driver without making
// a context, so that a root view can leave OpenGL out before any render thread starts.

namespace Velmora::JuceVelmoraLib {

// 1 for a software rasteriser, 0 for a hardware renderer, -1 when the driver cannot tell (no
// display, or a driver without Mesa's renderer query). Opens and closes a display connection
// of its own: no driver thread outlives the call.
int QuerySoftwareRenderer();

// Starts QuerySoftwareRenderer on a thread of its own unless a started query has not been
// taken yet. Not used by the editor: the driver keeps per-thread state that a finished thread
// leaks, so the editor asks on its own thread.
void StartSoftwareRendererQuery();
// The answer of the started query, waiting for it; asked on the calling thread when none was
// started.
int TakeSoftwareRendererAnswer();
// True while a started query's answer has not been taken.
bool IsSoftwareRendererQueryPending();

} // namespace Velmora::JuceVelmoraLib
