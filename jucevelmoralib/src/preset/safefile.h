#pragma once

// Durable, in-place-safe replacement of small files (presets, favourite marks) and the checks
// that every name coming from outside passes before it becomes a path.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace Velmora::JuceVelmoraLib::SafeFile {

namespace fs = std::filesystem;

// The final target of a chain of symbolic links (the path itself when it is no link). A
// dangling link gives the path its last link points to.
fs::path ResolveLinks(const fs::path& path);

// The permission bits of an existing file, nothing when it does not exist.
std::optional<mode_t> ExistingMode(const fs::path& path);

// True for an existing file without any write permission bit: it is never rewritten.
bool IsReadOnly(const fs::path& path);

// True when one component of the path is longer than its file system allows, or the whole
// path is longer than the system's path limit.
bool IsNameTooLong(const fs::path& path);

// A fresh name beside target for the new content. It starts with '.' and ends with ".tmp", so
// a left-over file is never taken for a preset, and its length does not depend on the target's.
fs::path TemporaryPathFor(const fs::path& target);
// The process that made a file of TemporaryPathFor, from the file's name; nothing for any other
// name.
std::optional<pid_t> TemporaryFileWriter(const std::string& name);

// Creates path (which must not exist) with the bytes, the given permission bits (else the
// default ones under the process umask) and flushes it to disk. Throws ArchiveException
// (output stream error) when the file cannot be created or written.
void WriteDurably(const fs::path& path, std::string_view bytes, std::optional<mode_t> mode);

// Moves the finished temporary file onto target and flushes the folder entry. Throws
// std::filesystem::filesystem_error.
void CommitDurably(const fs::path& temporary, const fs::path& target);

// Removes the temporary file unless it was moved into place.
class TemporaryFile
{
public:
    explicit TemporaryFile(fs::path path) : mPath(std::move(path)) {}
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const fs::path& Path() const { return mPath; }
    void CommitTo(const fs::path& target)
    {
        CommitDurably(mPath, target);
        mCommitted = true;
    }

private:
    fs::path mPath;
    bool mCommitted = false;
};

// Replaces target (through its links) with bytes: temporary file, flush, rename. Keeps the
// permission bits of an existing file. False with error set when the target is read-only,
// its name is too long or a step fails; the previous file is then untouched.
bool ReplaceFile(const fs::path& target, std::string_view bytes, std::string& error);

// True when path, once "." and ".." are resolved and existing symbolic links followed, lies
// strictly inside folder (with folder's own links followed too).
bool IsInsideFolder(const fs::path& path, const fs::path& folder);

} // namespace Velmora::JuceVelmoraLib::SafeFile
