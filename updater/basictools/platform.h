#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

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

// Starts a program with its arguments (the first is the new process's own name) and this
// process's environment, without waiting for it; a path without a folder is taken relative to
// the current folder. False when it could not be started; the child's id goes to pid when given.
bool SpawnProgram(const std::string& path, const std::vector<std::string>& arguments, pid_t* pid = nullptr);
} // namespace Velmora
