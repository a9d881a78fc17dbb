#include "updatemanager/src/platform/processspawn.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Velmora::UpdateManager
{
namespace
{
std::vector<char*> ArgumentVector(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    return args;
}

int WaitFor(pid_t pid)
{
    int status = 0;
    pid_t done = 0;
    do
        done = ::waitpid(pid, &status, 0);
    while (done < 0 && errno == EINTR);
    if (done != pid || !WIFEXITED(status))
        return -1;
    // An exec failure of the child is reported as exit code 127.
    return WEXITSTATUS(status);
}
} // namespace

int SpawnAndWait(const std::string& program, const std::vector<std::string>& argv)
{
    if (program.empty())
        return -1;
    std::vector<char*> args = ArgumentVector(argv);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    return WaitFor(pid);
}

int SpawnFileAndWait(int fd, const std::vector<std::string>& argv)
{
    if (fd < 0 || argv.empty())
        return -1;
    std::vector<char*> args = ArgumentVector(argv);
    char** env = environ;
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
    {
        // Only async-signal-safe calls here. The descriptor is close-on-exec in
        // the parent; the child keeps it so that an interpreter can read it.
        ::fcntl(fd, F_SETFD, 0);
        ::fexecve(fd, args.data(), env);
        ::_exit(127);
    }
    return WaitFor(pid);
}
} // namespace Velmora::UpdateManager
