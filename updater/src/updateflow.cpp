#include "updater/src/updateflow.h"

#include <iostream>

#include "updater/basictools/updaterconstants.h"

namespace Velmora::Updater
{
namespace um = Velmora::UpdateManager;

UpdateFlow::UpdateFlow(IUpdaterView& view, const std::string& sku, const std::string& server)
    : mView(view), mManager({}, server.empty() ? std::string(kDefaultResourcesServer) : server),
      mProductKey{sku, ProductTypeSoft}
{
}

UpdateFlow::~UpdateFlow()
{
    StopListening();
}

void UpdateFlow::StopListening()
{
    if (mListening)
        mManager.RemoveListener(this);
    mListening = false;
}

um::ProductEntry* UpdateFlow::LookUp()
{
    try
    {
        return &mManager.GetProductInfo(mProductKey);
    }
    catch (const std::out_of_range&)
    {
        std::cout << "Error: Product " << mProductKey.id << " not found" << std::flush;
        mView.SetMessage("Update failed.");
        mFinished = true;
        return nullptr;
    }
}

void UpdateFlow::StartUpdate()
{
    mDownloadRetries = 0;
    mManager.AddProduct(um::ProductInfo(mProductKey, mProductKey.id, "0.0"));
    mManager.AddListener(this);
    mListening = true;

    um::ProductEntry* entry = LookUp();
    const int status = entry != nullptr ? entry->mInstaller.mStatus.load() : um::kStatusError;
    if (entry == nullptr || status == um::kStatusError || status == um::kStatusUnknown || status == um::kStatusOsNotSupported)
    {
        if (!mManager.GetQueryFailure().empty())
            std::cout << "Update failed: " << mManager.GetQueryFailure() << "." << std::endl;
        mView.EndProcess(1);
        return;
    }
    // A partial installer that an earlier run kept is resumed; anything else starts over.
    const int flags = status == um::kStatusDownloadPaused ? 0 : um::UpdateManager::kRestart;
    if (!mManager.LaunchDownload(mProductKey, flags))
    {
        if (!entry->mDescription.CanVerifyDownload())
            std::cout << "Update failed: the download of " << mProductKey.id
                      << " cannot be verified (the server gave no checksum or size)." << std::endl;
        mView.EndProcess(1);
        return;
    }
    mView.SetMessage("Downloading latest version...");
    mView.ShowWindow();
}

void UpdateFlow::ShowFailure(const um::ProductEntry& entry)
{
    mView.SetProgress(0.0);
    if (mInstallerLaunched)
    {
        mView.SetMessage("Install failed.");
        mView.ShowButtons();
    }
    else
    {
        mView.SetMessage("Update failed.");
        const BackgroundDownloader& downloader = *entry.mDownloader;
        if (!mFinished && downloader.GetState() == kDownloadFailed && !downloader.GetFailure().empty())
            std::cout << "Update failed: " << downloader.GetFailure() << "." << std::endl;
        mFinished = true;
    }
}

void UpdateFlow::OnEvent(const um::ProductChangedEvent&)
{
    um::ProductEntry* entry = LookUp();
    if (entry == nullptr)
        return;
    const int status = entry->mInstaller.mStatus;
    switch (status)
    {
    case um::kStatusUpdateNeeded:
    case um::kStatusDownloadInProgress:
        mDownloadRetries = 0;
        mView.SetMessage("Downloading latest version...");
        mView.SetProgress(entry->mDownloader->GetProgress());
        break;
    case um::kStatusDownloadPaused:
    {
        const int n = mDownloadRetries++;
        if (n >= kMaxResumes)
        {
            mView.SetProgress(0.0);
            mView.SetMessage("Update failed.");
            // What was received stays in the downloads folder: the next run resumes from it.
            const std::string& why = entry->mDownloader->GetFailure();
            if (!mFinished && !why.empty())
                std::cout << "Update failed: " << why << "." << std::endl;
            mFinished = true;
        }
        else
        {
            mManager.LaunchDownload(mProductKey, 0);
            mView.Wait(200);
        }
        break;
    }
    case um::kStatusDownloadError:
    case um::kStatusError:
        ShowFailure(*entry);
        break;
    case um::kStatusInstallerAvailable:
        if (mInstallerLaunched)
            break;
        mInstallerLaunched = true;
        mManager.LaunchInstaller(mProductKey, true, "", "");
        mView.SetMessage("Install in progress...");
        mView.SetProgress(-1.0);
        break;
    case um::kStatusInstallInProgress:
        mView.SetMessage("Install in progress...");
        if (entry->mInstaller.mProgress >= 0.0)
            mView.SetProgress(entry->mInstaller.mProgress);
        break;
    case um::kStatusInstallComplete:
        mManager.CancelDownload(mProductKey);
        mRelaunchRequested = true;
        mFinished = true;
        mView.Close();
        break;
    default:
        std::cout << "Update status not handled: " << status << std::flush;
        break;
    }
}

void UpdateFlow::Tick()
{
    mManager.UpdateProductStates();
    mManager.OnInstallFinished();
    if (um::ProductEntry* entry = LookUp())
    {
        const int status = entry->mInstaller.mStatus;
        if (status == um::kStatusDownloadInProgress)
            mView.SetProgress(entry->mDownloader->GetProgress());
        else if (status == um::kStatusInstallInProgress && entry->mInstaller.mProgress >= 0.0)
            mView.SetProgress(entry->mInstaller.mProgress);
        else if (status == um::kStatusDownloadError || status == um::kStatusError)
        {
            if (mInstallerLaunched)
            {
                mView.SetMessage("Install failed.");
                mView.ShowButtons();
            }
            else
                mFinished = true;
        }
    }
    if (mFinished)
        mView.Close();
}

void UpdateFlow::LaunchInstallerClicked()
{
    mManager.RefreshProduct(mProductKey);
    if (mManager.LaunchInstaller(mProductKey, false, "", ""))
        mView.SetAlwaysOnTop(false);
}
} // namespace Velmora::Updater
