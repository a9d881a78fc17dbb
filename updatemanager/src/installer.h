#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "updatemanager/src/productkey.h"
#include "updatemanager/src/productstatus.h"

namespace Velmora::UpdateManager
{
// One product's installer: where it is downloaded, how it runs and the
// product's status. A finished download is marked by "<installer>.confirm".
class Installer
{
public:
    Installer() = default;
    virtual ~Installer() = default;

    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;

    void Init(const ProductKey& key, const std::string& url, const std::filesystem::path& installerPath,
              const std::filesystem::path& uninstallerPath, int status, const std::string& installedVersion,
              const std::string& latestVersion);

    // Decides the status from the two versions and the download folder.
    void Evaluate(const std::string& installedVersion, const std::string& latestVersion);

    std::string GetUrl() const { return mUrl; }
    std::filesystem::path GetInstallerPath() const { return mInstallerPath; }
    std::filesystem::path GetUninstallerPath() const { return mUninstallerPath; }
    std::filesystem::path GetConfirmFilePath() const;

    // Throws boost::property_tree::json_parser_error ("cannot open file",
    // "write error") when the file cannot be written.
    void WriteConfirmFile(const std::string& checksum, const std::string& extension);

    // The "extension" of the download's confirmation file, else its own.
    static std::string ReadConfirmedExtension(const std::filesystem::path& path);

    // Install thread: runs or extracts the downloaded installer.
    void Install();
    bool RunInstaller(const std::string& path, bool silent);
    static bool RunUninstaller(const std::string& path, bool silent);
    bool ExtractZip(const std::string& path);

    // The argument vector of an installer or uninstaller run, as the program's
    // command line is made of it: the quoted path, "/VERYSILENT" when silent,
    // then the extra arguments when not empty.
    static std::vector<std::string> BuildCommandLine(const std::string& path, bool silent,
                                                     const std::string& arguments);

    bool mPrepared = false;
    ProductKey mKey;
    std::string mUrl;
    std::filesystem::path mInstallerPath;
    std::filesystem::path mUninstallerPath;
    uint64_t mDownloadedSize = 0;
    std::atomic<int> mStatus{kStatusError};
    bool mSilent = false;
    std::string mArguments;
    std::string mTargetDir;
    std::atomic<double> mProgress{-1.0};
    // MD5 (lowercase hexadecimal) that the installer file must have when it is
    // run or extracted; nothing runs without it.
    std::string mExpectedChecksum;
};

// Path in double quotes with '"' and '&' inside preceded by '&'.
std::string QuotedPath(const std::string& path);
} // namespace Velmora::UpdateManager
