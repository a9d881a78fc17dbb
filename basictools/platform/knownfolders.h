#pragma once

#include <string>

namespace Velmora::Platform {

enum class KnownFolder
{
    ProgramData, // $XDG_DATA_HOME, default ~/.local/share
    Desktop,     // XDG desktop folder, default ~/Desktop
    Downloads,   // XDG download folder, default ~/Downloads
    Profile,     // $HOME
    Temp         // $TMPDIR, default /tmp
};

// Name used in the override variable VELMORA_<NAME>_DIR ("PROGRAMDATA", "DESKTOP", ...).
const char* KnownFolderName(KnownFolder folder);

// Absolute path of a known folder, without trailing separator. A non-empty environment
// variable VELMORA_<NAME>_DIR replaces the system's answer. False when the folder cannot
// be determined (for example without a home folder); the output is then left empty.
bool GetKnownFolder(KnownFolder folder, std::string& path);

} // namespace Velmora::Platform
