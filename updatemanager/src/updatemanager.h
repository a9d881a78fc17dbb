#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "updatemanager/src/backgrounddownloader.h"
#include "updatemanager/src/eventsource.h"
#include "updatemanager/src/installer.h"
#include "updatemanager/src/productdescription.h"
#include "updatemanager/src/productkey.h"
#include "updatemanager/src/productstatus.h"
#include "updatemanager/src/scanner/scanner.h"
#include "updatemanager/src/sslcontextinitializer.h"

namespace Velmora::UpdateManager
{
struct ProductListChangedEvent
{
};

struct ProductChangedEvent
{
    ProductKey mKey;
};

struct DownloadProgressEvent
{
    ProductKey mKey;
    double mProgress = 0.0;
    bool mComplete = false;
};

struct InstallFinishedEvent
{
    ProductKey mKey;
    bool mSuccess = false;
    bool mUninstall = false;
};

struct ProductEntry
{
    ProductDescription mDescription;
    Installer mInstaller;
    std::shared_ptr<BackgroundDownloader> mDownloader = std::make_shared<BackgroundDownloader>();
};

// Keeps one entry per product: its local data, what the resources server says
// about it, its installer record and its downloader. Message thread only.
class UpdateManager : public EventSource<ProductListChangedEvent>,
                      public EventSource<ProductChangedEvent>,
                      public EventSource<DownloadProgressEvent>,
                      public EventSource<InstallFinishedEvent>,
                      public Poco::Velmora::SSLContextInitializer
{
public:
    using Products = std::map<ProductKey, ProductEntry>;
    using Query = std::map<std::string, std::vector<std::string>>;

    enum LaunchFlags : int
    {
        kRestart = 1,
    };

    UpdateManager(const std::filesystem::path& scannerFile, const std::string& server);
    ~UpdateManager() override;

    UpdateManager(const UpdateManager&) = delete;
    UpdateManager& operator=(const UpdateManager&) = delete;

    using EventSource<ProductListChangedEvent>::AddListener;
    using EventSource<ProductChangedEvent>::AddListener;
    using EventSource<DownloadProgressEvent>::AddListener;
    using EventSource<InstallFinishedEvent>::AddListener;
    using EventSource<ProductListChangedEvent>::RemoveListener;
    using EventSource<ProductChangedEvent>::RemoveListener;
    using EventSource<DownloadProgressEvent>::RemoveListener;
    using EventSource<InstallFinishedEvent>::RemoveListener;
    using EventSource<ProductListChangedEvent>::Fire;
    using EventSource<ProductChangedEvent>::Fire;
    using EventSource<DownloadProgressEvent>::Fire;
    using EventSource<InstallFinishedEvent>::Fire;

    void AddProduct(const ProductInfo& info);
    bool RefreshProduct(const ProductKey& key);
    void ProcessProductInfo(const std::vector<ProductInfo>& batch);
    void UpdateInstallers(Products::iterator first, Products::iterator last);

    // Throws std::out_of_range when the key is missing.
    ProductEntry& GetProductInfo(const ProductKey& key);
    std::optional<ProductEntry*> FindProductInfo(const ProductKey& key);

    // Where the installer of a URL is downloaded: the Downloads folder and a
    // safe file name taken from the URL's last segment. Empty when there is no
    // Downloads folder or no safe name.
    std::filesystem::path BuildDownloadPath(const std::string& url) const;

    void QueryProductDescription(const Query& query);
    // Why the last query got no description, in words for the user; empty when it got one.
    const std::string& GetQueryFailure() const { return mQueryFailure; }

    // Time limits of the server's answers: each description request, and each installer
    // download (a floor plus the missing bytes at the lowest accepted rate).
    void SetDescriptionTimeLimit(std::chrono::milliseconds limit) { mDescriptionTimeLimit = limit; }
    void SetDownloadTimeLimit(std::chrono::milliseconds floor, int64_t minBytesPerSecond)
    {
        mDownloadTimeFloor = floor;
        mDownloadMinBytesPerSecond = minBytesPerSecond;
    }

    void UpdateProductStates();
    void OnInstallFinished();
    bool LaunchDownload(const ProductKey& key, int flags);
    bool StopDownload(const ProductKey& key);
    bool CancelDownload(const ProductKey& key);
    bool LaunchInstaller(const ProductKey& key, bool silent, const std::string& arguments,
                         const std::string& targetDir);

    void LogProductsData();

    const std::string& GetServer() const { return mServer; }
    const std::string& GetDownloadDir() const { return mDownloadDir; }
    const std::filesystem::path& GetScannerFile() const { return mScannerFile; }
    const Scanner& GetScanner() const { return mScanner; }
    const Products& GetProducts() const { return mProducts; }

private:
    void ApplyPlatformTest(ProductEntry& entry);
    void TickDownload(const ProductKey& key, ProductEntry& entry);

    Scanner mScanner;
    std::string mServer;
    Products mProducts;
    std::filesystem::path mScannerFile;
    std::string mPlatform;
    std::string mDownloadDir;
    std::string mQueryFailure;
    std::chrono::milliseconds mDescriptionTimeLimit = HttpDownload::kJsonTimeLimit;
    std::chrono::milliseconds mDownloadTimeFloor = kDownloadTimeFloor;
    int64_t mDownloadMinBytesPerSecond = kDownloadMinBytesPerSecond;
};
} // namespace Velmora::UpdateManager
