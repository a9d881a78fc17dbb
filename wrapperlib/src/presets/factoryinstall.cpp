/*
 * Copies the bundled factory presets into the user's presets folder and leaves alone what the user
 * has changed or deleted there. The bundle is read and hashed in full first, and its combined
 * fingerprint is compared with the one in a record file kept in the user folder; when they match,
 * no preset is touched. Otherwise each file's fate follows from three hashes: the bundle's, the
 * recorded one of the last install, and that of the file now on disk. The record is written last,
 * so an interrupted run is repeated at the next call, and copies already in place are recognised
 * by their content.
 */
#include "wrapperlib/src/presets/factoryinstall.h"

#include "jucevelmoralib/src/preset/safefile.h"

#include "basictools/clog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

namespace Velmora::WrapperLib {

namespace fs = std::filesystem;
namespace SafeFile = JuceVelmoraLib::SafeFile;

namespace {

// Factory presets are small; anything larger is no preset of ours.
constexpr std::uintmax_t kMaxFileSize = 16u << 20;

// Change detection only (not a guard against forgery): 64-bit FNV-1a.
std::uint64_t Fingerprint(const std::string& bytes, std::uint64_t hash = 1469598103934665603ull)
{
    // Passing an earlier result as hash continues it, so several strings can be chained into one
    // fingerprint; an empty string returns the seed unchanged. The product wraps modulo 2^64.
    for (unsigned char c : bytes)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Fixed width with leading zeros, filled from the last digit: 0x2f gives fourteen zeros and then
// "2f". ReadRecord relies on the 16 characters to split its lines.
std::string Hex(std::uint64_t value)
{
    static const char* digits = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = digits[value & 0xf];
    return text;
}

// No value means unreadable or over kMaxFileSize, while an empty file gives an empty string. The
// size is checked before any byte is loaded.
std::optional<std::string> ReadWhole(const fs::path& path)
{
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error || size > kMaxFileSize)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (file.bad())
        return std::nullopt;
    return bytes.str();
}

// Each component a plain name: not empty, no "." or "..", not hidden (temporary files and our
// own record start with '.'), no backslash or control character.
bool IsPlainRelativePath(const fs::path& relative)
{
    if (relative.empty() || relative.is_absolute())
        return false;
    for (const fs::path& part : relative)
    {
        const std::string name = part.string();
        if (name.empty() || name[0] == '.' || name.find('\\') != std::string::npos)
            return false;
        // A newline in a name would also break the record, which holds one path per line.
        if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20; }))
            return false;
    }
    return true;
}

struct BundleFile
{
    std::string mRelative;
    std::string mBytes;
    std::string mHash;
};

struct Record
{
    std::string mBundle;                       // the fingerprint of the installed bundle
    std::map<std::string, std::string> mFiles; // relative path -> hash of the installed copy
};

// Line 1: "bundle <fingerprint>"; then "<hash> <relative path>" per file.
Record ReadRecord(const fs::path& path)
{
    // A missing or unreadable record gives an empty one. Its empty mBundle can never equal a
    // 16-digit fingerprint, so the install runs as if for the first time.
    Record record;
    const auto text = ReadWhole(path);
    if (!text)
        return record;
    std::istringstream lines(*text);
    std::string line;
    if (std::getline(lines, line) && line.rfind("bundle ", 0) == 0)
        record.mBundle = line.substr(7);
    while (std::getline(lines, line))
        if (line.size() > 17 && line[16] == ' ')
            record.mFiles[line.substr(17)] = line.substr(0, 16);
    return record;
}

std::string RecordText(const Record& record)
{
    std::string text = "bundle " + record.mBundle + "\n";
    for (const auto& [relative, hash] : record.mFiles)
        text += hash + " " + relative + "\n";
    return text;
}

// Creates target with bytes, flushed, unless a file appeared there meanwhile.
bool CreateWithoutReplacing(const fs::path& target, const std::string& bytes, std::string& error)
{
    try
    {
        fs::create_directories(target.parent_path());
        SafeFile::TemporaryFile temporary(SafeFile::TemporaryPathFor(target));
        SafeFile::WriteDurably(temporary.Path(), bytes, std::nullopt);
        // Unlike a rename, link fails with EEXIST when the target exists, so a file the user saves
        // in the meantime is not overwritten. The bytes are written before the link, so the name
        // never shows a half-written preset.
        if (::link(temporary.Path().c_str(), target.c_str()) != 0)
        {
            error = errno == EEXIST ? "a file appeared at its place" : "the file could not be created";
            return false;
        }
        // Flushes the folder too, so that the new directory entry, not just the content, outlasts
        // a power loss.
        const int fd = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
        {
            ::fsync(fd);
            ::close(fd);
        }
        return true; // the temporary name goes with its guard
    }
    catch (const std::exception& failure)
    {
        error = failure.what();
        return false;
    }
}

FactoryInstallReport Install(const fs::path& bundle, const fs::path& user)
{
    FactoryInstallReport report;
    std::error_code error;
    if (!fs::is_directory(bundle, error))
        return report;
    // With links resolved on both sides, the two roots can be compared component by component
    // below.
    const fs::path bundleRoot = fs::canonical(bundle, error);
    if (error)
        return report;
    fs::create_directories(user, error);
    const fs::path userRoot = fs::canonical(user, error);
    if (error)
    {
        VLOG("init", kLogError, "factory presets not installed: no presets folder ", user.string());
        return report;
    }
    // A presets folder inside the bundle (no user data folder) is never written.
    const auto inside = [](const fs::path& path, const fs::path& folder) {
        // Compares whole components: /a/b/c is inside /a/b, but /a/bc is not, as a plain string
        // prefix test would claim.
        const auto mismatch = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
        return mismatch.first == folder.end();
    };
    if (inside(userRoot, bundleRoot) || inside(bundleRoot, userRoot))
        return report;

    std::vector<BundleFile> files;
    for (auto it = fs::recursive_directory_iterator(bundleRoot, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
    {
        // Does not follow links, so a symbolic link in the bundle counts as no regular file and is
        // refused.
        const fs::file_status status = it->symlink_status(error);
        if (error || fs::is_directory(status))
            continue;
        const fs::path relative = it->path().lexically_relative(bundleRoot);
        if (!fs::is_regular_file(status) || !IsPlainRelativePath(relative))
        {
            ++report.mRefused;
            continue;
        }
        auto bytes = ReadWhole(it->path());
        if (!bytes)
        {
            ++report.mRefused;
            continue;
        }
        files.push_back({relative.generic_string(), std::move(*bytes), {}});
        files.back().mHash = Hex(Fingerprint(files.back().mBytes));
    }
    // A listing that broke off stops here, before anything is written, since a partial list would
    // give a wrong bundle fingerprint.
    if (error)
    {
        VLOG("init", kLogError, "factory presets not installed: ", bundleRoot.string(), ": ", error.message());
        return report;
    }
    // Directory order is unspecified; sorting makes the same bundle give the same fingerprint each
    // time.
    std::sort(files.begin(), files.end(),
              [](const BundleFile& a, const BundleFile& b) { return a.mRelative < b.mRelative; });
    std::uint64_t whole = Fingerprint("");
    for (const BundleFile& file : files)
        whole = Fingerprint(file.mRelative + '\0' + file.mHash + '\n', whole);

    const fs::path recordPath = userRoot / kFactoryInstallRecord;
    const Record previous = ReadRecord(recordPath);
    // mRan stays false here, though mRefused may already be counted.
    if (previous.mBundle == Hex(whole))
        return report;
    report.mRan = true;

    Record next;
    for (const BundleFile& file : files)
    {
        const fs::path target = userRoot / fs::path(file.mRelative);
        if (!SafeFile::IsInsideFolder(target, userRoot))
        {
            VLOG("init", kLogError, "factory preset refused (its place leads out of the presets folder): ",
                 file.mRelative);
            ++report.mRefused;
            continue;
        }
        const auto installed = previous.mFiles.find(file.mRelative);
        std::string failure;
        // The link itself is tested, so a dangling symbolic link counts as present and is not
        // taken for a removed preset.
        if (!fs::exists(fs::symlink_status(target, error)))
        {
            if (installed != previous.mFiles.end())
            {
                // Removed by the user after an earlier install: stays removed.
                next.mFiles.insert(*installed);
                ++report.mKept;
            }
            else if (CreateWithoutReplacing(target, file.mBytes, failure))
            {
                next.mFiles[file.mRelative] = file.mHash;
                ++report.mCopied;
            }
            else
            {
                VLOG("init", kLogError, "factory preset not installed: ", file.mRelative, ": ", failure);
                ++report.mFailed;
            }
            continue;
        }
        const auto current = ReadWhole(target);
        // An unreadable target leaves the hash empty, which matches no 16-digit hash, so it ends
        // up kept.
        const std::string currentHash = current ? Hex(Fingerprint(*current)) : std::string();
        // Also adopts an identical file that the record doesn't know, such as one copied by a run
        // that ended before recording.
        if (currentHash == file.mHash)
        {
            next.mFiles[file.mRelative] = file.mHash;
            continue;
        }
        if (current && installed != previous.mFiles.end() && installed->second == currentHash)
        {
            // The unchanged copy of an earlier install.
            if (SafeFile::ReplaceFile(target, file.mBytes, failure))
            {
                next.mFiles[file.mRelative] = file.mHash;
                ++report.mUpdated;
            }
            else
            {
                VLOG("init", kLogError, "factory preset not updated: ", file.mRelative, ": ", failure);
                // Keeps the old hash, so the next try still recognises the copy as an unchanged
                // one and can update it.
                next.mFiles.insert(*installed);
                ++report.mFailed;
            }
            continue;
        }
        VLOG("init", kLogNotice, "factory preset kept as the user left it: ", file.mRelative);
        ++report.mKept;
    }
    // A failed write leaves the bundle unrecorded, so the next start tries again.
    next.mBundle = report.mFailed == 0 ? Hex(whole) : std::string("incomplete");
    // Reported as it stands when the first check below fails, because ReplaceFile is then not
    // called.
    std::string failure = "it leads out of the presets folder";
    if (!SafeFile::IsInsideFolder(recordPath, userRoot) || !SafeFile::ReplaceFile(recordPath, RecordText(next), failure))
        VLOG("init", kLogError, "factory presets install not recorded: ", failure);
    VLOG("init", kLogInfo, "factory presets installed into ", userRoot.string(), ": ", report.mCopied, " new, ",
         report.mUpdated, " updated, ", report.mKept, " kept");
    return report;
}

} // namespace

FactoryInstallReport InstallFactoryPresets(const std::string& bundleFolder, const std::string& userFolder)
{
    try
    {
        return Install(fs::path(bundleFolder), fs::path(userFolder));
    }
    catch (const std::exception& error)
    {
        VLOG("init", kLogError, "factory presets not installed: ", error.what());
    }
    catch (...)
    {
        VLOG("init", kLogError, "factory presets not installed");
    }
    // A fresh report: counts gathered before the exception are lost, and mRan does not show that
    // files may have been written.
    return FactoryInstallReport();
}

} // namespace Velmora::WrapperLib
