#include "updatemanager/src/installer.h"

#include <fstream>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <Poco/Delegate.h>
#include <Poco/Zip/Decompress.h>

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
bool Spawn(const std::string& path, bool silent, const std::string& arguments)
{
    std::vector<std::string> argv = Installer::BuildCommandLine(path, silent, arguments);
    argv.front() = StripEnclosingQuotes(argv.front());
    return SpawnAndWait(argv.front(), argv) == 0;
}
} // namespace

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
                pt::read_json(in, tree);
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
        pt::read_json(in, tree);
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
        // one that the server described runs.
        if (mExpectedChecksum.empty())
        {
            LogInstall(kLogError, "No checksum to verify " + QuotedPath(path) + "; it is not run");
            mStatus = kStatusError;
            return;
        }
        const std::string actual = ComputeFileMd5(path);
        if (actual != mExpectedChecksum)
        {
            LogInstall(kLogError, "Checksum of " + QuotedPath(path) + " is '" + actual + "' while '" +
                                      mExpectedChecksum + "' is expected; it is not run");
            mStatus = kStatusError;
            return;
        }

        if (ReadConfirmedExtension(mInstallerPath) == ".zip")
            mStatus = ExtractZip(path) ? kStatusInstallComplete : kStatusError;
        else
        {
            // A download carries no execute permission; the verified one may run.
            fs::permissions(mInstallerPath, fs::perms::owner_exec, fs::perm_options::add);
            mStatus = RunInstaller(path, mSilent) ? kStatusInstallComplete : kStatusError;
        }
    }
    catch (const fs::filesystem_error& e)
    {
        LogInstall(kLogError, std::string("Failed to run installer: ") + e.what());
    }
}

bool Installer::RunInstaller(const std::string& path, bool silent)
{
    LogInstall(kLogInfo, std::string("Open") + (silent ? " silent" : "") + " installer " + path);
    const bool ok = Spawn(path, silent, mArguments);
    mArguments.clear();
    return ok;
}

bool Installer::RunUninstaller(const std::string& path, bool silent)
{
    LogInstall(kLogInfo, std::string("Open") + (silent ? " silent" : "") + " uninstaller " + path);
    return Spawn(path, silent, {});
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
} // namespace

bool Installer::ExtractZip(const std::string& path)
{
    const fs::path archive(path);
    const fs::path destination = mTargetDir.empty() ? archive.parent_path() : fs::path(mTargetDir);
    std::ifstream in(archive, std::ios::binary);
    if (!in)
        return false;
    try
    {
        ZipErrors errors;
        Poco::Zip::Decompress decompress(in, Poco::Path(destination.string() + "/"), false, false);
        decompress.EError += Poco::Delegate<ZipErrors, std::pair<const Poco::Zip::ZipLocalFileHeader, const std::string>>(
            &errors, &ZipErrors::OnError);
        decompress.decompressAllFiles();
        decompress.EError -= Poco::Delegate<ZipErrors, std::pair<const Poco::Zip::ZipLocalFileHeader, const std::string>>(
            &errors, &ZipErrors::OnError);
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
