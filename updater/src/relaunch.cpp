#include "updater/src/relaunch.h"

#include <spawn.h>

extern char** environ;

namespace Velmora::Updater
{
namespace
{
std::string StripEnclosingQuotes(std::string text)
{
    if (!text.empty() && text.front() == '"')
        text.erase(text.begin());
    if (!text.empty() && text.back() == '"')
        text.pop_back();
    return text;
}
} // namespace

RelaunchCommand BuildRelaunchCommand(const std::vector<std::string>& relaunchArguments)
{
    RelaunchCommand command;
    for (const std::string& arg : relaunchArguments)
        command.mArgv.push_back(StripEnclosingQuotes(arg));
    if (!command.mArgv.empty())
        command.mProgramPath = command.mArgv.front();
    return command;
}

bool StartRelaunch(const RelaunchCommand& command, pid_t* pid)
{
    if (command.mProgramPath.empty())
        return false;
    std::vector<char*> argv;
    argv.reserve(command.mArgv.size() + 1);
    for (const std::string& arg : command.mArgv)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    const int rc = ::posix_spawn(&child, command.mProgramPath.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0)
        return false;
    if (pid != nullptr)
        *pid = child;
    return true;
}
} // namespace Velmora::Updater
