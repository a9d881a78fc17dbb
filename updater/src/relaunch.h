#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace Velmora::Updater
{
struct RelaunchCommand
{
    std::string mProgramPath;          // first argument without its enclosing quotes
    std::vector<std::string> mArgv;    // every argument as the new process receives it
};

// The stored arguments carry enclosing double quotes; the new process receives
// each without them, so an argument holding blanks stays one argument.
RelaunchCommand BuildRelaunchCommand(const std::vector<std::string>& relaunchArguments);

// Starts the program (a path without a folder is taken relative to the current
// folder). Returns false when it could not be started.
bool StartRelaunch(const RelaunchCommand& command, pid_t* pid = nullptr);
} // namespace Velmora::Updater
