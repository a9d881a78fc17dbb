#include "updater/src/relaunch.h"

#include "updater/basictools/platform.h"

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
    return SpawnProgram(command.mProgramPath, command.mArgv, pid);
}
} // namespace Velmora::Updater
