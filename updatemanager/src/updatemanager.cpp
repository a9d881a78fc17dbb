#include "updatemanager/src/updatemanager.h"

#include <stdexcept>

#include <Poco/Exception.h>

#include "updatemanager/src/httpdownload.h"
#include "updatemanager/src/installthread.h"
#include "updatemanager/src/urltext.h"
#include "updater/basictools/clog.h"
#include "updater/basictools/ctiming.h"
#include "updater/basictools/platform.h"
#include "updater/basictools/updaterconstants.h"

namespace Velmora::UpdateManager
{
namespace fs = std::filesystem;

namespace
{
const char* const kCategory = "update_manager";

void Log(int level, const std::string& message)
{
    CLog::GetInstance()->Log(kCategory, level, message);
}

bool IsSafeNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_' || c == '+' || c == '(' || c == ')' || c == ' ';
}

// The last segment of a URL without query and fragment, reduced to a plain
// file name: unsafe characters become '_', leading dots and blanks go.
std::string SafeFileName(const std::string& url)
{
    std::string name = url.substr(0, url.find_first_of("?#"));
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    for (char& c : name)
    {
        if (!IsSafeNameCharacter(c))
            c = '_';
    }
    const size_t first = name.find_first_not_of(". ");
    name = first == std::string::npos ? std::string() : name.substr(first);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
        name.pop_back();
    return name;
}
} // namespace

UpdateManager::UpdateManager(const fs::path& scannerFile, const std::string& server)
    : mScanner(scannerFile, Updater::PlatformName),
      mServer(server),
      mScannerFile(scannerFile),
      mPlatform(Updater::PlatformName)
{
    Log(kLogInfo, " Initialize UpdateManager");
    if (!scannerFile.empty() && !mScanner.IsLoaded())
    {
        const fs::path backup(scannerFile.string() + "_backup");
        std::error_code ec;
        if (fs::exists(backup, ec))
        {
            mScanner.Open(backup);
            mScannerFile = backup;
        }
    }
    std::string downloads;
    if (GetKnownFolderPath(KnownFolder::Downloads, downloads))
        mDownloadDir = downloads;
}

UpdateManager::~UpdateManager()
{
    Log(kLogInfo, " Terminate UpdateManager");
    InstallThread::DestroyInstance();
}

void UpdateManager::AddProduct(const ProductInfo& info)
{
    ProcessProductInfo({info});
    const auto it = mProducts.find(info.mKey);
    if (it != mProducts.end())
        UpdateInstallers(it, std::next(it));
}

void UpdateManager::ProcessProductInfo(const std::vector<ProductInfo>& batch)
{
    CTiming timing("ProcessProductInfo", true);
    Log(kLogInfo, " Getting descriptions for all products");
    Query query;
    for (const ProductInfo& info : batch)
    {
        ProductEntry& entry = mProducts[info.mKey];
        entry.mDescription = info;
        if (info.mGetResources)
            query[info.mKey.type].push_back(info.mKey.id);
    }
    QueryProductDescription(query);
}

std::filesystem::path UpdateManager::BuildDownloadPath(const std::string& url) const
{
    if (mDownloadDir.empty())
        return {};
    const std::string name = SafeFileName(url);
    if (name.empty())
        return {};
    return fs::path(mDownloadDir) / name;
}

void UpdateManager::ApplyPlatformTest(ProductEntry& entry)
{
    if (entry.mInstaller.mStatus == kStatusUpdateNeeded && !entry.mDescription.IsPlatformSupported())
        entry.mInstaller.mStatus = kStatusOsNotSupported;
}

void UpdateManager::UpdateInstallers(Products::iterator first, Products::iterator last)
{
    for (auto it = first; it != last; ++it)
    {
        const ProductKey key = it->first;
        ProductEntry& entry = it->second;
        const ProductDescription& d = entry.mDescription;
        const fs::path path = BuildDownloadPath(d.mPermalink);
        if (!entry.mInstaller.mPrepared)
        {
            entry.mInstaller.Init(key, d.mPermalink, path, fs::path(d.mUninstaller), kStatusUnknown, d.mVersion,
                                  d.mLatestVersion);
            ApplyPlatformTest(entry);
            EventSource<ProductChangedEvent>::Fire(ProductChangedEvent{key});
        }
        else
        {
            const int status = entry.mInstaller.mStatus;
            const bool changed = entry.mInstaller.GetUrl() != d.mPermalink || entry.mInstaller.GetInstallerPath() != path;
            if (changed && status != kStatusDownloadInProgress && status != kStatusDownloadPaused &&
                status != kStatusInstallerStart && status != kStatusInstallInProgress)
            {
                entry.mInstaller.mUrl = d.mPermalink;
                entry.mInstaller.mInstallerPath = path;
            }
            if (status != kStatusInstallInProgress && status != kStatusUninstallInProgress)
            {
                entry.mInstaller.Evaluate(d.mVersion, d.mLatestVersion);
                ApplyPlatformTest(entry);
            }
        }
    }
    LogProductsData();
    EventSource<ProductListChangedEvent>::Fire(ProductListChangedEvent{});
}

ProductEntry& UpdateManager::GetProductInfo(const ProductKey& key)
{
    return mProducts.at(key);
}

std::optional<ProductEntry*> UpdateManager::FindProductInfo(const ProductKey& key)
{
    const auto it = mProducts.find(key);
    if (it == mProducts.end())
        return std::nullopt;
    return &it->second;
}

bool UpdateManager::RefreshProduct(const ProductKey& key)
{
    ProductInfo record;
    if (mScanner.HasProduct(key))
        record = mScanner.ScanProduct(key);
    else if (const auto it = mProducts.find(key); it != mProducts.end())
        record = static_cast<const ProductInfo&>(it->second.mDescription);
    else
        return false;

    ProcessProductInfo({record});
    const auto it = mProducts.find(key);
    UpdateInstallers(it, std::next(it));
    return true;
}

void UpdateManager::LogProductsData()
{
    if (!CLog::GetInstance()->IsEnabled(kCategory, kLogDebug))
        return;
    Log(kLogDebug, "  Local computed data:");
    for (const auto& [key, entry] : mProducts)
    {
        const ProductDescription& d = entry.mDescription;
        Log(kLogDebug, "Data for " + d.mName + ":" + "\n  URL:            " + UrlForLog(d.mPermalink) +
                           "\n  SKU:            " + key.id + "\n  Type:           " + key.type +
                           "\n  Local version:  " + d.mVersion + "\n  Latest Version: " + d.mLatestVersion +
                           "\n  Installer File: " + entry.mInstaller.GetInstallerPath().string() +
                           "\n  Status:         " + GetStatusName(entry.mInstaller.mStatus));
    }
}

void UpdateManager::QueryProductDescription(const Query& query)
{
    HttpDownload http;
    http.SetTimeLimit(mDescriptionTimeLimit);
    mQueryFailure.clear();
    for (const auto& [type, ids] : query)
    {
        std::string joined;
        for (size_t i = 0; i < ids.size(); ++i)
            joined += (i == 0 ? "" : ";") + ids[i];

        const std::string url = BuildResourceUrl(mServer, type, ids, mPlatform, "latest");
        boost::property_tree::ptree tree;
        bool ok = false;
        try
        {
            ok = http.GetJson(url, tree, {});
        }
        catch (const Poco::Exception&)
        {
            // A server value that is no valid URL: the server cannot be reached.
            Log(kLogError, " Could not connect to resources server.");
            return;
        }
        catch (const std::exception&)
        {
            Log(kLogError, " Could not connect to resources server.");
            return;
        }
        if (!ok)
            mQueryFailure = http.GetFailure();
        if (!ok && http.GetStatus() == kHttpConnectionError)
        {
            Log(kLogError, " Could not connect to resources server.");
            return;
        }
        if (!ok)
        {
            Log(kLogError, " Could not get product information for " + joined +
                               ": invalid response (no response or invalid json format");
            continue;
        }
        const auto resources = tree.get_child_optional("resources");
        if (!resources)
            continue;
        for (const auto& item : *resources)
        {
            const boost::property_tree::ptree& element = item.second;
            const std::string sku = element.get<std::string>("product_sku", "");
            const std::string pid = element.get<std::string>("product_id", "");
            if (sku.empty() && pid.empty())
                continue;
            auto found = mProducts.find(ProductKey{pid, type});
            if (found == mProducts.end())
                found = mProducts.find(ProductKey{sku, type});
            if (found == mProducts.end())
            {
                Log(kLogError, "Server gave an unknown sku/product_id: \n[LOG] ## sku = " + sku +
                                   "\n[LOG] ## product_id = " + pid);
                continue;
            }
            if (!found->second.mDescription.AddResourceServerInfo(element))
                Log(kLogWarning, " Could not get product information for " + found->first.id +
                                     ": invalid description data");
        }
    }
}

void UpdateManager::TickDownload(const ProductKey& key, ProductEntry& entry)
{
    Installer& installer = entry.mInstaller;
    BackgroundDownloader& downloader = *entry.mDownloader;
    switch (downloader.GetState())
    {
    case kDownloadIdle:
        break;
    case kDownloadRunning:
        EventSource<DownloadProgressEvent>::Fire(DownloadProgressEvent{key, downloader.GetProgress(), false});
        break;
    case kDownloadInterrupted:
    case 3:
        installer.mStatus = kStatusDownloadPaused;
        break;
    case kDownloadDone:
    {
        const ProductDescription& d = entry.mDescription;
        if (!d.CanVerifyDownload() || downloader.GetChecksum() != d.mChecksum)
        {
            Log(kLogError, "Can't verify download of " + d.mName + " (" + key.type + "/" + key.id +
                               "): the installer is not used");
            installer.mStatus = kStatusDownloadError;
            break;
        }
        try
        {
            installer.WriteConfirmFile(downloader.GetChecksum(), downloader.GetExtension());
        }
        catch (const std::exception& e)
        {
            Log(kLogError, "Can't write the confirmation of " + installer.GetInstallerPath().string() + ": " +
                               e.what());
            installer.mStatus = kStatusDownloadError;
            break;
        }
        installer.mStatus = kStatusInstallerAvailable;
        EventSource<DownloadProgressEvent>::Fire(DownloadProgressEvent{key, 100.0, true});
        if (entry.mDescription.mPermalink != installer.GetUrl())
            RefreshProduct(key);
        break;
    }
    case kDownloadFailed:
        installer.mStatus = kStatusDownloadError;
        break;
    default:
        break;
    }
}

void UpdateManager::UpdateProductStates()
{
    for (auto it = mProducts.begin(); it != mProducts.end(); ++it)
    {
        const ProductKey key = it->first;
        ProductEntry& entry = it->second;
        entry.mDescription.RefreshUninstaller();
        Installer& installer = entry.mInstaller;
        const int oldStatus = installer.mStatus;
        bool passOver = false;

        switch (oldStatus)
        {
        case kStatusDownloadInProgress:
            if (entry.mDownloader == nullptr || entry.mDownloader->GetState() > kDownloadFailed)
                passOver = true;
            else
                TickDownload(key, entry);
            break;
        case kStatusDownloadPaused:
        case kStatusInstallerAvailable:
            installer.Evaluate(entry.mDescription.mVersion, entry.mDescription.mLatestVersion);
            break;
        case kStatusInstallerStart:
        case kStatusUninstallerStart:
            installer.mStatus = oldStatus == kStatusInstallerStart ? kStatusInstallInProgress
                                                                   : kStatusUninstallInProgress;
            if (!InstallThread::GetInstance()->mRequests.Push(&installer))
            {
                Log(kLogError, "Install queue full: " + entry.mDescription.mName + " (" + key.type + "/" + key.id +
                                   ") is not installed");
                installer.mStatus = kStatusError;
            }
            break;
        case kStatusInstallComplete:
        case kStatusUninstallComplete:
            EventSource<ProductChangedEvent>::Fire(ProductChangedEvent{key});
            break;
        case kStatusWaitingForDownloads:
        case kStatusOsNotSupported:
            passOver = true;
            break;
        default:
            if (oldStatus > kStatusError || oldStatus < 0)
                passOver = true;
            break;
        }
        if (passOver)
            continue;

        const int newStatus = installer.mStatus;
        if (newStatus != oldStatus)
        {
            Log(kLogInfo, "State for product " + key.id + " (" + key.type + ") switch from " +
                              GetStatusName(oldStatus) + " to " + GetStatusName(newStatus));
            EventSource<ProductChangedEvent>::Fire(ProductChangedEvent{key});
        }
    }
}

void UpdateManager::OnInstallFinished()
{
    InstallThread* thread = InstallThread::GetInstance();
    Installer* installer = nullptr;
    if (!thread->mFinished.Pop(installer) || installer == nullptr)
        return;

    const int result = installer->mStatus;
    const ProductKey key = installer->mKey;
    const auto it = mProducts.find(key);
    if (it == mProducts.end())
    {
        Log(kLogError, " Could not find product information for " + key.id + " to process completed installer");
        return;
    }
    const bool uninstall = result == kStatusUninstallComplete;
    const std::string path =
        uninstall ? installer->GetUninstallerPath().string() : installer->GetInstallerPath().string();
    Log(kLogInfo, std::string(uninstall ? "Uninstallation of" : "Installation of ") + it->second.mDescription.mName +
                      path + " complete with status " + GetStatusName(result));
    EventSource<ProductChangedEvent>::Fire(ProductChangedEvent{key});

    RefreshProduct(key);
    const int status = it->second.mInstaller.mStatus;
    const bool success = uninstall ? status != kStatusUpToDate : status == kStatusUpToDate;
    EventSource<InstallFinishedEvent>::Fire(InstallFinishedEvent{key, success, uninstall});
    Log(kLogNotice, "Install of product '" + key.type + "/" + key.id + "' " +
                        (success ? "succeeded" : "failed or was cancelled"));
}

bool UpdateManager::LaunchDownload(const ProductKey& key, int flags)
{
    const auto it = mProducts.find(key);
    if (it == mProducts.end())
    {
        Log(kLogError, "Could not find product info for " + key.id + " while launching download");
        return false;
    }
    ProductEntry& entry = it->second;
    const ProductDescription& d = entry.mDescription;
    Installer& installer = entry.mInstaller;
    const bool restart = (flags & kRestart) != 0;

    installer.Evaluate(d.mVersion, d.mLatestVersion);
    if (installer.mStatus == kStatusDownloadError || restart)
        CancelDownload(key);

    const int status = installer.mStatus;
    if (!restart && status != kStatusUpdateNeeded && status != kStatusDownloadPaused && status != kStatusDownloadError)
    {
        Log(kLogWarning, " Attempt to launch download for " + d.mName + " (" + key.type + "/" + key.id +
                             ") but status is " + GetStatusName(status));
        return false;
    }

    // What is downloaded must be checked before it can run.
    if (!d.CanVerifyDownload())
    {
        Log(kLogError, "Can't verify download for " + d.mName + " (" + key.type + "/" + key.id +
                           "): the server gave no checksum or size");
        return false;
    }
    if (installer.GetInstallerPath().empty())
    {
        Log(kLogError, "No download path for " + d.mName + " (" + key.type + "/" + key.id + "): " +
                           (mDownloadDir.empty() ? std::string("Downloads folder not available")
                                                 : "no usable file name in " + UrlForLog(d.mPermalink)));
        return false;
    }

    const fs::path folder = installer.GetInstallerPath().parent_path();
    try
    {
        if (!folder.empty() && !fs::exists(folder) && fs::is_directory(folder.parent_path()))
        {
            if (!fs::create_directory(folder))
            {
                Log(kLogError, "Can't create download dir '" + QuotedPath(folder.string()) + "'.");
                return false;
            }
        }
    }
    catch (const fs::filesystem_error& e)
    {
        Log(kLogError, "Can't create download dir '" + QuotedPath(folder.string()) + "': " + e.what());
        return false;
    }

    Log(kLogInfo, " Launch download for " + d.mName + " (" + key.type + "/" + key.id + ")");
    DownloadRequest request;
    request.mUrl = installer.GetUrl();
    request.mDestinationPath = installer.GetInstallerPath().string();
    request.mExpectedChecksum = d.mChecksum;
    request.mExpectedSize = static_cast<int64_t>(d.mSize);
    request.mResumeSize = static_cast<int64_t>(installer.mDownloadedSize);
    request.mTimeFloor = mDownloadTimeFloor;
    request.mMinBytesPerSecond = mDownloadMinBytesPerSecond;
    entry.mDownloader->Start(request);
    installer.mStatus = kStatusDownloadInProgress;
    return true;
}

bool UpdateManager::StopDownload(const ProductKey& key)
{
    const auto it = mProducts.find(key);
    if (it == mProducts.end())
    {
        Log(kLogError, "Could not find product info for " + key.id + " while stopping download");
        return false;
    }
    Log(kLogInfo, "Stop download for " + it->second.mDescription.mName + " (" + key.id + ")");
    it->second.mDownloader->Stop();
    return true;
}

bool UpdateManager::CancelDownload(const ProductKey& key)
{
    if (!StopDownload(key))
        return false;
    ProductEntry& entry = mProducts.at(key);
    Installer& installer = entry.mInstaller;
    try
    {
        if (!installer.GetInstallerPath().empty())
        {
            fs::remove(installer.GetInstallerPath());
            fs::remove(installer.GetConfirmFilePath());
        }
        installer.Evaluate(entry.mDescription.mVersion, entry.mDescription.mLatestVersion);
    }
    catch (const fs::filesystem_error& e)
    {
        Log(kLogError, std::string("Can't cancel download: ") + e.what());
        return false;
    }
    return true;
}

bool UpdateManager::LaunchInstaller(const ProductKey& key, bool silent, const std::string& arguments,
                                    const std::string& targetDir)
{
    const auto it = mProducts.find(key);
    if (it == mProducts.end())
    {
        Log(kLogWarning, "Could not find product info for " + key.id + " while launching install");
        return false;
    }
    ProductEntry& entry = it->second;
    Installer& installer = entry.mInstaller;
    if (installer.mStatus != kStatusInstallerAvailable)
    {
        Log(kLogWarning, "Attempt to launch installer for " + entry.mDescription.mName + " (" + key.id +
                             ") but installer is not available.");
        return false;
    }
    installer.mSilent = silent;
    installer.mArguments = arguments;
    installer.mTargetDir = targetDir.empty() ? entry.mDescription.mInstallDir : targetDir;
    installer.mExpectedChecksum = entry.mDescription.mChecksum;
    installer.mStatus = kStatusInstallerStart;
    return true;
}
} // namespace Velmora::UpdateManager
