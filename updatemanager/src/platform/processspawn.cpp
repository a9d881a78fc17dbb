#include "updatemanager/src/platform/processspawn.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace Velmora::UpdateManager
{
int SpawnAndWait(const std::string& program, const std::vector<std::string>& argv)
{
    if (program.empty())
        return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), environ) != 0)
        return -1;

    int status = 0;
    pid_t done = 0;
    do
        done = ::waitpid(pid, &status, 0);
    while (done < 0 && errno == EINTR);
    if (done != pid || !WIFEXITED(status))
        return -1;
    // posix_spawn reports an exec failure of the child as exit code 127.
    return WEXITSTATUS(status);
}
} // namespace Velmora::UpdateManager
