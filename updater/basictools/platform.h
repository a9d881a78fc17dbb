#pragma once

#include <string>

namespace Velmora
{
enum class KnownFolder
{
    ProgramData, // $XDG_DATA_HOME or ~/.local/share
    Desktop,     // $XDG_DESKTOP_DIR or ~/Desktop
    Downloads,   // $XDG_DOWNLOAD_DIR or ~/Downloads
    Profile,     // $HOME
    Temp,        // $TMPDIR or /tmp
    ProgramFilesX86, // /opt
    ProgramFilesX64, // /opt
};

// Each folder can be overridden by VELMORA_<NAME>_DIR (PROGRAMDATA, DESKTOP,
// DOWNLOADS, PROFILE, TEMP, PROGRAMFILESX86, PROGRAMFILESX64). Fails when no path is known or the path is not
// valid UTF-8.
bool GetKnownFolderPath(KnownFolder folder, std::string& out);

// Full path of the executable (or shared library) holding this code, upper case.
std::string GetModulePath();
} // namespace Velmora
