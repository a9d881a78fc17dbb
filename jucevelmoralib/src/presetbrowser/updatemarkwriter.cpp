/*
 * Builds ids that tell which process wrote a mark, and later judges from such an id whether the
 * writer has ended. An id joins host name, boot id, pid namespace, pid, process start time and a
 * counter with '|'. The ids still in use are kept in a set shared by the whole process and guarded
 * by one mutex: creating an id adds it, releasing it removes it. The judgement first compares
 * host, boot and namespace with the current ones, because a pid has no meaning outside them. It
 * then asks the set about ids of this process, and /proc about ids of other processes.
 */
#include "jucevelmoralib/src/presetbrowser/updatemarkwriter.h"

#include <atomic>
#include <fstream>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <vector>

#include <unistd.h>

namespace Velmora::JuceVelmoraLib {

namespace {

constexpr char kSeparator = '|';

// Never destroyed: a host may end its last instance from an exit handler or a static destructor
// that runs after this library's statics are gone. In static storage, not on the heap: a host
// that unloads the library leaves nothing behind.
std::mutex& WritersMutex()
{
    alignas(std::mutex) static unsigned char storage[sizeof(std::mutex)];
    // The static is just a reference to an object built by placement new, so no destructor is
    // registered to run at exit.
    static std::mutex& mutex = *new (storage) std::mutex;
    return mutex;
}

// Callers hold WritersMutex while they use the set.
std::set<std::string>& LiveWriters()
{
    alignas(std::set<std::string>) static unsigned char storage[sizeof(std::set<std::string>)];
    static std::set<std::string>& writers = *new (storage) std::set<std::string>;
    return writers;
}

// A file that cannot be opened gives an empty line, which the callers take as "unknown".
std::string FirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string HostName()
{
    // One byte less than the zeroed buffer is offered, so a truncated name still ends in a zero.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string BootId()
{
    return FirstLine("/proc/sys/kernel/random/boot_id");
}

std::string PidNamespace()
{
    char link[128] = {};
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t size = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
    return size > 0 ? std::string(link, static_cast<size_t>(size)) : std::string();
}

struct ProcessState
{
    char state = 0; // 0: no such process
    std::string startTime;
};

// Fields 3 and 22 of the process's stat line: its state and its start in ticks since boot.
ProcessState ReadProcess(pid_t pid)
{
    const std::string line = FirstLine("/proc/" + std::to_string(pid) + "/stat");
    // The command name stands in parentheses and may itself hold spaces or ')', so the fields are
    // counted from the last one. In "42 (a b) S 1" that is position 7, and the state is at 7 + 2 =
    // 9.
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size())
        return {};
    std::istringstream fields(line.substr(close + 2));
    ProcessState process;
    std::string field;
    for (int index = 3; index <= 22 && fields >> field; ++index)
    {
        if (index == 3)
            process.state = field.empty() ? '?' : field[0];
        if (index == 22)
            process.startTime = field;
    }
    return process;
}

// Empty fields in the middle are kept, so an id whose start time could not be read still has its
// parts at the expected positions.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, kSeparator))
        parts.push_back(part);
    return parts;
}

} // namespace

bool ProcessRuns(pid_t pid)
{
    if (pid <= 0)
        return false;
    const ProcessState process = ReadProcess(pid);
    return process.state != 0 && process.state != 'Z' && process.state != 'X';
}

std::string NewUpdateMarkWriter()
{
    // Tells apart the writers of one process, whose ids otherwise match: the first ends in 0, the
    // next in 1.
    static std::atomic<unsigned> counter{0};
    const pid_t pid = ::getpid();
    const std::string writer = HostName() + kSeparator + BootId() + kSeparator + PidNamespace() + kSeparator
        + std::to_string(pid) + kSeparator + ReadProcess(pid).startTime + kSeparator
        + std::to_string(counter.fetch_add(1));
    std::lock_guard<std::mutex> lock(WritersMutex());
    LiveWriters().insert(writer);
    return writer;
}

void ReleaseUpdateMarkWriter(const std::string& writer)
{
    std::lock_guard<std::mutex> lock(WritersMutex());
    LiveWriters().erase(writer);
}

bool UpdateMarkWriterGone(const std::string& writer)
{
    const std::vector<std::string> parts = Split(writer);
    if (parts.size() != 6)
        return false;
    const std::string& host = parts[0];
    const std::string& boot = parts[1];
    const std::string& space = parts[2];
    const std::string& startTime = parts[4];
    // An empty field means the value could not be read. Without the empty checks two failed reads
    // would compare as equal.
    if (host.empty() || host != HostName() || boot.empty() || boot != BootId() || space.empty()
        || space != PidNamespace() || startTime.empty())
        return false;
    pid_t pid = 0;
    try
    {
        pid = static_cast<pid_t>(std::stol(parts[3]));
    }
    catch (const std::exception&)
    {
        return false;
    }
    if (pid <= 0)
        return false;
    // The pid alone is not enough, as the system reuses numbers; the start time shows that it is
    // this very process.
    if (pid == ::getpid() && startTime == ReadProcess(pid).startTime)
    {
        std::lock_guard<std::mutex> lock(WritersMutex());
        return LiveWriters().count(writer) == 0;
    }
    // Another process, or one that had this process's number before it.
    const ProcessState process = ReadProcess(pid);
    // A running process with another start time has merely inherited the number: an id with start
    // 5000 is gone if that pid now shows 9000.
    return !ProcessRuns(pid) || process.startTime != startTime;
}

} // namespace Velmora::JuceVelmoraLib
