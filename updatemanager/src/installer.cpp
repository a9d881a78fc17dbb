#include "updatemanager/src/installer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <Poco/Delegate.h>
#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>
#include <Poco/Zip/Decompress.h>
#include <Poco/Zip/SkipCallback.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipLocalFileHeader.h>

#include "updatemanager/src/jsontext.h"
#include "updatemanager/src/backgrounddownloader.h"
#include "updatemanager/src/platform/processspawn.h"
#include "updater/basictools/clog.h"

namespace Velmora::UpdateManager
{
namespace fs = std::filesystem;
namespace pt = boost::property_tree;

namespace
{
void LogManager(int level, const std::string& message)
{
    CLog::GetInstance()->Log("update_manager", level, message);
}

void LogInstall(int level, const std::string& message)
{
    CLog::GetInstance()->Log("install", level, message);
}

bool ReadUnsigned64(const std::string& text, uint64_t& value)
{
    if (text.empty())
        return false;
    uint64_t v = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (v > (UINT64_MAX - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

uint64_t FileSizeOrZero(const fs::path& path)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : static_cast<uint64_t>(size);
}

std::string StripEnclosingQuotes(std::string text)
{
    if (!text.empty() && text.front() == '"')
        text.erase(text.begin());
    if (!text.empty() && text.back() == '"')
        text.pop_back();
    return text;
}

// Runs the command line; the program receives each element as one argument,
// its path without the quotes that keep it whole on a joined command line.
bool Spawn(const std::string& path, bool silent, const std::string& arguments, const VerifiedFile* file)
{
    std::vector<std::string> argv = Installer::BuildCommandLine(path, silent, arguments);
    argv.front() = StripEnclosingQuotes(argv.front());
    if (file != nullptr)
        return SpawnFileAndWait(file->Descriptor(), argv) == 0;
    return SpawnAndWait(argv.front(), argv) == 0;
}

std::string ErrorText(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}
} // namespace

VerifiedFile::~VerifiedFile()
{
    if (mFd >= 0)
        ::close(mFd);
}

VerifiedFile::VerifiedFile(VerifiedFile&& other) noexcept : mFd(other.mFd)
{
    other.mFd = -1;
}

VerifiedFile& VerifiedFile::operator=(VerifiedFile&& other) noexcept
{
    if (this != &other)
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = other.mFd;
        other.mFd = -1;
    }
    return *this;
}

bool VerifiedFile::Open(const fs::path& path, const std::string& expectedMd5, std::string& error)
{
    *this = VerifiedFile();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
    {
        error = ErrorText("cannot open");
        return false;
    }
    VerifiedFile opened;
    opened.mFd = fd;

    struct stat info{};
    if (::fstat(fd, &info) != 0)
    {
        error = ErrorText("cannot query");
        return false;
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
    {
        error = "not a regular file of this user";
        return false;
    }
    // Nobody else may change it from here on; its owner may run it.
    if (::fchmod(fd, S_IRWXU) != 0)
    {
        error = ErrorText("cannot set its permissions");
        return false;
    }

    Poco::MD5Engine md5;
    char block[8192];
    for (off_t at = 0;;)
    {
        const ssize_t n = ::pread(fd, block, sizeof(block), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            error = ErrorText("cannot read");
            return false;
        }
        if (n == 0)
            break;
        md5.update(block, static_cast<std::size_t>(n));
        at += n;
    }
    const std::string actual = Poco::DigestEngine::digestToHex(md5.digest());
    if (expectedMd5.empty() || actual != expectedMd5)
    {
        error = "checksum is '" + actual + "' while '" + expectedMd5 + "' is expected";
        return false;
    }
    *this = std::move(opened);
    return true;
}

std::string QuotedPath(const std::string& path)
{
    std::string quoted = "\"";
    for (char c : path)
    {
        if (c == '"' || c == '&')
            quoted += '&';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

void Installer::Init(const ProductKey& key, const std::string& url, const fs::path& installerPath,
                     const fs::path& uninstallerPath, int status, const std::string& installedVersion,
                     const std::string& latestVersion)
{
    mKey = key;
    mUrl = url;
    mInstallerPath = installerPath;
    mUninstallerPath = uninstallerPath;
    mStatus = status;
    mDownloadedSize = 0;
    Evaluate(installedVersion, latestVersion);
    mPrepared = true;
}

fs::path Installer::GetConfirmFilePath() const
{
    return fs::path(mInstallerPath.string() + ".confirm");
}

void Installer::Evaluate(const std::string& installedVersion, const std::string& latestVersion)
{
    mDownloadedSize = 0;
    if (mStatus == kStatusDownloadInProgress)
        return;

    const uint64_t installed = ParseVersion(installedVersion);
    const uint64_t latest = ParseVersion(latestVersion);
    if (latest == 0)
    {
        mStatus = kStatusUnknown;
        return;
    }
    if (latest <= installed)
    {
        mStatus = kStatusUpToDate;
        return;
    }

    const fs::path confirmPath = GetConfirmFilePath();
    bool fileExists = false;
    bool confirmExists = false;
    try
    {
        fileExists = !mInstallerPath.empty() && fs::exists(mInstallerPath);
        confirmExists = !mInstallerPath.empty() && fs::exists(confirmPath);
    }
    catch (const fs::filesystem_error& e)
    {
        LogManager(kLogWarning, std::string("Failed to check file existence. (") + e.what() + ")");
    }

    if (!fileExists)
    {
        mDownloadedSize = 0;
        mStatus = kStatusUpdateNeeded;
        return;
    }

    const uint64_t fileSize = FileSizeOrZero(mInstallerPath);
    if (confirmExists)
    {
        uint64_t recorded = 0;
        std::ifstream in(confirmPath);
        if (!in)
            LogManager(kLogError, "Error reading confirm file " + confirmPath.string());
        else
        {
            try
            {
                pt::ptree tree;
                ReadJson(in, tree);
                if (!ReadUnsigned64(tree.get<std::string>("size", ""), recorded))
                    recorded = 0;
            }
            catch (const pt::ptree_error& e)
            {
                LogManager(kLogError, "Error reading confirm file " + confirmPath.string() + "(" + e.what() + ")");
                recorded = 0;
            }
        }
        in.close();

        if (fileSize != 0 && fileSize == recorded)
        {
            mStatus = kStatusInstallerAvailable;
            return;
        }
        std::error_code ec;
        fs::remove(confirmPath, ec);
        if (ec)
            LogManager(kLogError, "Failed to remove " + confirmPath.string() + "(" + ec.message() + ")");
    }

    mDownloadedSize = fileSize;
    mStatus = kStatusDownloadPaused;
}

void Installer::WriteConfirmFile(const std::string& checksum, const std::string& extension)
{
    const std::string path = mInstallerPath.string();
    const uint64_t size = static_cast<uint64_t>(GetFileSize(path));
    const std::string sum = checksum.empty() ? ComputeFileMd5(path) : checksum;
    const std::string ext = extension.empty() ? mInstallerPath.extension().string() : extension;

    pt::ptree tree;
    tree.put("size", std::to_string(size));
    tree.put("checksum", sum);
    tree.put("extension", ext);
    pt::write_json(GetConfirmFilePath().string(), tree, std::locale(), true);
}

std::string Installer::ReadConfirmedExtension(const fs::path& path)
{
    const std::string own = path.extension().string();
    std::ifstream in(path.string() + ".confirm");
    if (!in)
        return own;
    try
    {
        pt::ptree tree;
        ReadJson(in, tree);
        const std::string extension = tree.get<std::string>("extension", "");
        return extension.empty() ? own : extension;
    }
    catch (const pt::ptree_error&)
    {
        return own;
    }
}

std::vector<std::string> Installer::BuildCommandLine(const std::string& path, bool silent,
                                                     const std::string& arguments)
{
    std::string quoted;
    if (path.empty() || path.front() != '"')
        quoted += '"';
    quoted += path;
    if (path.empty() || path.back() != '"')
        quoted += '"';

    std::vector<std::string> argv{quoted};
    if (silent)
        argv.emplace_back("/VERYSILENT");
    if (!arguments.empty())
        argv.push_back(arguments);
    return argv;
}

void Installer::Install()
{
    const std::string path = mInstallerPath.string();
    LogInstall(kLogInfo, "Run " + path + " " + mArguments);
    mProgress = -1.0;
    try
    {
        if (!fs::exists(mInstallerPath))
        {
            LogInstall(kLogError, QuotedPath(path) + " does not exist");
            mStatus = kStatusUpdateNeeded;
            return;
        }

        // The file may have been replaced since it was downloaded: only the
        // one that the server described runs, and it is checked and run
        // through one open descriptor.
        if (mExpectedChecksum.empty())
        {
            LogInstall(kLogError, "No checksum to verify " + QuotedPath(path) + "; it is not run");
            mStatus = kStatusError;
            return;
        }
        VerifiedFile file;
        std::string error;
        if (!file.Open(mInstallerPath, mExpectedChecksum, error))
        {
            LogInstall(kLogError, "Can't verify " + QuotedPath(path) + ": " + error + "; it is not run");
            mStatus = kStatusError;
            return;
        }

        if (ReadConfirmedExtension(mInstallerPath) == ".zip")
            mStatus = ExtractZip(path, &file) ? kStatusInstallComplete : kStatusError;
        else
            mStatus = RunInstaller(path, mSilent, &file) ? kStatusInstallComplete : kStatusError;
    }
    catch (const fs::filesystem_error& e)
    {
        LogInstall(kLogError, std::string("Failed to run installer: ") + e.what());
    }
}

bool Installer::RunInstaller(const std::string& path, bool silent, const VerifiedFile* file)
{
    LogInstall(kLogInfo, std::string("Open") + (silent ? " silent" : "") + " installer " + path);
    const bool ok = Spawn(path, silent, mArguments, file);
    mArguments.clear();
    return ok;
}

bool Installer::RunUninstaller(const std::string& path, bool silent)
{
    LogInstall(kLogInfo, std::string("Open") + (silent ? " silent" : "") + " uninstaller " + path);
    return Spawn(path, silent, {}, nullptr);
}

namespace
{
struct ZipErrors
{
    int mCount = 0;
    void OnError(const void*, std::pair<const Poco::Zip::ZipLocalFileHeader, const std::string>& info)
    {
        ++mCount;
        LogInstall(kLogError, "Failed to extract " + info.first.getFileName() + ": " + info.second);
    }
};

// An entry name that stays below the folder it is extracted into: relative,
// no ".." piece, no drive, no home-folder shorthand.
bool IsSafeEntryName(const std::string& name)
{
    if (name.empty() || name.find('\0') != std::string::npos || name.front() == '/' || name.front() == '\\' ||
        name.front() == '~' || (name.size() >= 2 && name[1] == ':'))
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// Hands the safe entries to the decompressor and skips the others, so that
// the rest of the archive is still installed.
class SafeEntries : public Poco::Zip::ParseCallback
{
public:
    SafeEntries(Poco::Zip::Decompress& decompress, const fs::path& destination)
        : mDecompress(decompress), mDestination(fs::weakly_canonical(destination))
    {
    }

    bool handleZipEntry(std::istream& zip, const Poco::Zip::ZipLocalFileHeader& header) override
    {
        const std::string name = header.getFileName();
        if (!IsSafeEntryName(name) || !StaysInside(name))
        {
            LogInstall(kLogWarning, "Discarded archive entry " + QuotedPath(name) +
                                        ": it names a place outside the target folder");
            ++mDiscarded;
            return mSkip.handleZipEntry(zip, header);
        }
        return mDecompress.handleZipEntry(zip, header);
    }

    int Discarded() const { return mDiscarded; }

private:
    // Also through links already present in the target folder.
    bool StaysInside(const std::string& name) const
    {
        std::error_code ec;
        const fs::path target = fs::weakly_canonical(mDestination / name, ec);
        if (ec)
            return false;
        const fs::path relative = target.lexically_relative(mDestination);
        return !relative.empty() && *relative.begin() != "..";
    }

    Poco::Zip::Decompress& mDecompress;
    Poco::Zip::SkipCallback mSkip;
    fs::path mDestination;
    int mDiscarded = 0;
};
} // namespace

bool Installer::ExtractZip(const std::string& path, const VerifiedFile* file)
{
    const fs::path archive(path);
    const fs::path destination = mTargetDir.empty() ? archive.parent_path() : fs::path(mTargetDir);
    const int fd = file != nullptr ? ::dup(file->Descriptor()) : ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::lseek(fd, 0, SEEK_SET);
    __gnu_cxx::stdio_filebuf<char> buffer(fd, std::ios::in | std::ios::binary); // closes fd
    std::istream in(&buffer);
    if (!in)
        return false;
    try
    {
        using ErrorDelegate =
            Poco::Delegate<ZipErrors, std::pair<const Poco::Zip::ZipLocalFileHeader, const std::string>>;
        ZipErrors errors;
        Poco::Zip::Decompress decompress(in, Poco::Path(destination.string() + "/"), false, false);
        decompress.EError += ErrorDelegate(&errors, &ZipErrors::OnError);
        SafeEntries entries(decompress, destination);
        Poco::Zip::ZipArchive parsed(in, entries);
        decompress.EError -= ErrorDelegate(&errors, &ZipErrors::OnError);
        return errors.mCount == 0;
    }
    catch (const Poco::Exception& e)
    {
        LogInstall(kLogError, "Failed to extract " + QuotedPath(path) + ": " + e.displayText());
    }
    catch (const std::exception& e)
    {
        LogInstall(kLogError, "Failed to extract " + QuotedPath(path) + ": " + e.what());
    }
    return false;
}
} // namespace Velmora::UpdateManager
