#pragma once

// The host-window side of a plug-in editor: the window types a VST3 host may offer and the
// window-frame sizes of the desktop theme used to fit an editor into the screen's work area.

#include <cstring>

namespace Velmora::Platform {

// A Windows host hands an HWND; a Linux host hands the id of an X11 window to embed into.
constexpr const char* kPlugWindowTypeHWND = "HWND";
constexpr const char* kPlugWindowTypeX11 = "X11EmbedWindowID";

// The one window type the editor accepts on this system.
constexpr const char* kNativePlugWindowType = kPlugWindowTypeX11;

// True only for exactly the native window type (null is refused).
inline bool IsNativePlugWindowType(const char* type)
{
    return type != nullptr && std::strcmp(type, kNativePlugWindowType) == 0;
}

// Width of the theme's padded window border and height of its caption buttons, in pixels (the
// defaults of the Windows theme; there is no system theme to ask here).
constexpr int kThemePaddedBorderWidth = 4;
constexpr int kThemeCaptionButtonHeight = 23;

} // namespace Velmora::Platform
