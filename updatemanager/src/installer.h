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
// A downloaded installer opened once: its MD5 is computed through this
// descriptor and it is run or unpacked through the same descriptor, so a file
// put in its place after the check is never used.
class VerifiedFile
{
public:
    VerifiedFile() = default;
    ~VerifiedFile();
    VerifiedFile(VerifiedFile&& other) noexcept;
    VerifiedFile& operator=(VerifiedFile&& other) noexcept;
    VerifiedFile(const VerifiedFile&) = delete;
    VerifiedFile& operator=(const VerifiedFile&) = delete;

    // Opens a regular file of this user (not through a symbolic link), makes it
    // executable by its owner only and compares its MD5 with the expected one.
    // False, with the reason, when any step fails or the digests differ.
    bool Open(const std::filesystem::path& path, const std::string& expectedMd5, std::string& error);

    int Descriptor() const { return mFd; }
    bool IsOpen() const { return mFd >= 0; }

private:
    int mFd = -1;
};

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
    // With a verified file, that file runs or is read; the path then only
    // names it on the command line and in the log.
    bool RunInstaller(const std::string& path, bool silent, const VerifiedFile* file = nullptr);
    static bool RunUninstaller(const std::string& path, bool silent);
    bool ExtractZip(const std::string& path, const VerifiedFile* file = nullptr);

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
