/*
 * Replaces a file in steps that leave the old content in place until the new content is on disk.
 * ReplaceFile drives the rest: it follows links to the real target, turns down names that are too
 * long and read-only files, writes a sibling temporary file, flushes it and renames it over the
 * target. The rename is the commit point; a failure before it makes TemporaryFile's destructor
 * delete the sibling. IsInsideFolder stands apart and judges whether a path stays within a folder,
 * using its own stricter link walk.
 */
#include "jucevelmoralib/src/preset/safefile.h"

#include "jucevelmoralib/src/preset/textarchive.h"

#include <atomic>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora::JuceVelmoraLib::SafeFile {

fs::path ResolveLinks(const fs::path& path)
{
    fs::path current = path;
    // Bounded like the kernel's own link resolution.
    for (int depth = 0; depth < 40; ++depth)
    {
        std::error_code error;
        // A missing path is no link either, so a dangling link ends the loop at the place it
        // points to, where the new file can then be created.
        if (!fs::is_symlink(fs::symlink_status(current, error)) || error)
            return current;
        const fs::path next = fs::read_symlink(current, error);
        if (error)
            return current;
        // A relative link counts from the folder that holds it, not from the working directory:
        // /a/link pointing to ../b/f gives /a/../b/f.
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current;
}

std::optional<mode_t> ExistingMode(const fs::path& path)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    // The mask drops the file type and keeps the twelve mode bits, so 0100644 becomes 0644.
    return static_cast<mode_t>(info.st_mode & 07777);
}

bool IsReadOnly(const fs::path& path)
{
    const std::optional<mode_t> mode = ExistingMode(path);
    // A file that cannot be queried does not count as read-only, which lets the first save of a
    // new file through.
    if (!mode)
        return false;
    // Both tests are needed: root passes access on a 0444 file, which the mode bits catch, while
    // access catches a 0644 file that belongs to another user.
    return (*mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

bool IsNameTooLong(const fs::path& path)
{
    // PATH_MAX includes the terminating zero, so a path of exactly that many bytes is already too
    // long.
    if (path.native().size() >= PATH_MAX)
        return true;
    // The limit of the nearest existing folder's file system.
    fs::path folder = path.parent_path();
    std::error_code error;
    // Folders still to be created have no file system to ask, so this climbs to an existing
    // ancestor. A relative path can run out of parents and leaves folder empty.
    while (!folder.empty() && !fs::exists(folder, error))
        folder = folder.parent_path();
    long limit = folder.empty() ? -1 : ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = NAME_MAX;
    for (const fs::path& component : path)
        if (component.native().size() > static_cast<size_t>(limit))
            return true;
    return false;
}

fs::path TemporaryPathFor(const fs::path& target)
{
    // The process id separates running processes and the counter separates saves within one, also
    // across threads: process 4242 makes .halx-save-4242-0.tmp, then .halx-save-4242-1.tmp.
    static std::atomic<unsigned> counter{0};
    std::string name(".halx-save-");
    name.append(std::to_string(::getpid()));
    name.append(1, '-').append(std::to_string(counter.fetch_add(1)));
    name.append(".tmp");
    // It must share the target's folder, because rename cannot cross file systems.
    return target.parent_path() / name;
}

// Inverse of TemporaryPathFor, so the two must change together: .halx-save-4242-7.tmp has the
// middle part 4242-7 and gives 4242.
std::optional<pid_t> TemporaryFileWriter(const std::string& name)
{
    const std::string prefix = ".halx-save-";
    const std::string suffix = ".tmp";
    // The size test comes first because the subtraction in the suffix comparison would wrap around
    // for a shorter name.
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0
        || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const size_t dash = middle.find('-');
    const auto digits = [](const std::string& text) {
        // Ten digits hold any 32-bit counter or process id and keep std::stoll below from
        // overflowing. Values such as 9999999999 still pass here and fail the INT_MAX test.
        return !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (dash == std::string::npos || !digits(middle.substr(0, dash)) || !digits(middle.substr(dash + 1)))
        return std::nullopt;
    const long long pid = std::stoll(middle.substr(0, dash));
    if (pid <= 0 || pid > INT_MAX)
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

void WriteDurably(const fs::path& path, std::string_view bytes, std::optional<mode_t> mode)
{
    // O_EXCL makes the open fail on an existing name, a symbolic link included, instead of writing
    // into it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? *mode : 0666);
    if (fd < 0)
        throw ArchiveException(ArchiveException::kOutputStreamError);
    // The umask trims the mode given to open, for example 0664 to 0644 under 022; fchmod then sets
    // the exact bits.
    bool ok = !mode || ::fchmod(fd, *mode) == 0;
    size_t done = 0;
    while (ok && done < bytes.size())
    {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        // A short write is no failure: the loop goes on from done with the rest.
        ok = written > 0;
        if (ok)
            done += static_cast<size_t>(written);
    }
    // The data must reach the disk before the caller renames the file, or a crash could leave the
    // target's name on incomplete content.
    ok = ok && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even when an earlier step failed.
    ok = (::close(fd) == 0) && ok;
    if (!ok)
        throw ArchiveException(ArchiveException::kOutputStreamError);
}

void CommitDurably(const fs::path& temporary, const fs::path& target)
{
    fs::rename(temporary, target);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The rename has already taken effect, so a folder that cannot be opened or flushed is not
    // reported as a failed save.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}

TemporaryFile::~TemporaryFile()
{
    if (!mCommitted)
    {
        std::error_code ignored;
        // The overload with an error code keeps the destructor from throwing, which would end the
        // program during unwinding.
        fs::remove(mPath, ignored);
    }
}

bool ReplaceFile(const fs::path& path, std::string_view bytes, std::string& error)
{
    // Links are followed first, so the rename replaces the file behind a link and the link itself
    // stays.
    const fs::path target = ResolveLinks(path);
    if (IsNameTooLong(target))
    {
        error = "the file name is longer than the file system allows";
        return false;
    }
    // Rename needs write permission on the folder, not on the file, so without this check a
    // read-only file would be replaced.
    if (IsReadOnly(target))
    {
        error = "the file is read-only";
        return false;
    }
    try
    {
        if (target.has_parent_path())
            fs::create_directories(target.parent_path());
        TemporaryFile temporary(TemporaryPathFor(target));
        WriteDurably(temporary.Path(), bytes, ExistingMode(target));
        temporary.CommitTo(target);
        return true;
    }
    catch (const std::exception& failure)
    {
        // The temporary object went out of scope before this handler runs, so its file has already
        // been dealt with.
        error = failure.what();
        return false;
    }
}

namespace {

// The absolute path with "." and ".." resolved and every symbolic link followed, dangling
// ones included; empty for a chain of links that does not end.
fs::path ResolveFully(const fs::path& path, int depth)
{
    if (depth > 40)
        return {};
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error)
        return {};
    fs::path current = absolute.root_path();
    for (const fs::path& component : absolute.relative_path())
    {
        if (component.empty() || component == ".")
            continue;
        if (component == "..")
        {
            // The links in current are already followed, so this is the real parent. At the root
            // parent_path returns the root itself.
            current = current.parent_path();
            continue;
        }
        fs::path next = current / component;
        if (fs::is_symlink(fs::symlink_status(next, error)))
        {
            const fs::path link = fs::read_symlink(next, error);
            if (error)
                return {};
            // The link's target can hold links and ".." of its own, so it takes the same walk:
            // /p/User pointing to ../q becomes /p/../q and then /q.
            next = ResolveFully(link.is_absolute() ? link : current / link, depth + 1);
            if (next.empty())
                return {};
        }
        current = next;
    }
    return current;
}

} // namespace

bool IsInsideFolder(const fs::path& path, const fs::path& folder)
{
    const fs::path base = ResolveFully(folder, 0);
    const fs::path resolved = ResolveFully(path, 0);
    // A path that cannot be resolved counts as outside.
    if (base.empty() || resolved.empty())
        return false;
    auto b = base.begin();
    auto r = resolved.begin();
    // Whole components are compared, not characters: /a/Presets2/x shares the text /a/Presets but
    // is not inside that folder.
    for (; b != base.end(); ++b, ++r)
        if (r == resolved.end() || *r != *b)
            return false;
    // Nothing left over means that both paths are equal, and the folder is not inside itself.
    return r != resolved.end();
}

} // namespace Velmora::JuceVelmoraLib::SafeFile
