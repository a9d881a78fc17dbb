#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "updatemanager/src/installthread.h"
#include "updatemanager/src/platform/osversion.h"
#include "updatemanager/src/updatemanager.h"
#include "updatemanager/tests/support/localserver.h"
#include "updatemanager/tests/support/logcapture.h"
#include "updatemanager/tests/support/testcerts.h"
#include "updatemanager/tests/support/testfiles.h"

using namespace Velmora::UpdateManager;
using Velmora::Test::LocalServer;
using Velmora::Test::LogCapture;
using Velmora::Test::Md5;
using Velmora::Test::ReadFile;
using Velmora::Test::Route;
using Velmora::Test::TempFolder;
using Velmora::Test::WriteFile;
namespace fs = std::filesystem;

namespace
{
const ProductKey kHalx{"halx", "soft"};

struct StatusRecorder : Velmora::IEventListener<ProductChangedEvent>
{
    explicit StatusRecorder(UpdateManager& manager) : mManager(manager) {}
    void OnEvent(const ProductChangedEvent& event) override
    {
        const int status = mManager.GetProductInfo(event.mKey).mInstaller.mStatus;
        if (mStatuses.empty() || mStatuses.back() != status)
            mStatuses.push_back(status);
    }
    UpdateManager& mManager;
    std::vector<int> mStatuses;
};

class UpdateManagerTest : public ::testing::Test
{
protected:
    UpdateManagerTest()
    {
        ::setenv("VELMORA_DOWNLOADS_DIR", mFolder.File("Downloads").c_str(), 1);
    }
    ~UpdateManagerTest() override
    {
        ::unsetenv("VELMORA_DOWNLOADS_DIR");
        SetOsVersionProvider(nullptr);
    }

    // Describes halx with the given installer.
    void Describe(const std::string& file, const std::string& content, const std::string& extra = "",
                  bool withChecksum = true)
    {
        Route installer;
        installer.mBody = content;
        mServer.SetRoute("/files/" + file, installer);
        Route description;
        description.mBody = R"({"resources": [{"product_sku": "halx", "name": "Halx", "version": "3.1.0",
            "permalink": ")" + mServer.BaseUrl() + "/files/" + file + R"(",
            "resources_site_link": "http://127.0.0.1/halx", "size": ")" + std::to_string(content.size()) + "\"" +
                            (withChecksum ? ", \"checksum\": \"" + Md5(content) + "\"" : std::string()) + extra +
                            "}]}";
        mServer.SetRoute("/api/resources/soft/halx/windows/latest", description);
    }

    // Ticks as the window does until the status is one of the given ones.
    int TickUntil(UpdateManager& manager, std::initializer_list<int> statuses)
    {
        for (int i = 0; i < 2000; ++i)
        {
            manager.UpdateProductStates();
            manager.OnInstallFinished();
            const int status = manager.GetProductInfo(kHalx).mInstaller.mStatus;
            for (int s : statuses)
            {
                if (status == s)
                    return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return manager.GetProductInfo(kHalx).mInstaller.mStatus;
    }

    // Ticks until the install thread's result has been collected; returns
    // the status that the collection announced.
    int TickUntilInstalled(UpdateManager& manager)
    {
        StatusRecorder recorder(manager);
        struct Done : Velmora::IEventListener<InstallFinishedEvent>
        {
            void OnEvent(const InstallFinishedEvent&) override { mDone = true; }
            bool mDone = false;
        } done;
        manager.AddListener(&recorder);
        manager.AddListener(&done);
        for (int i = 0; i < 2000 && !done.mDone; ++i)
        {
            manager.UpdateProductStates();
            manager.OnInstallFinished();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        manager.RemoveListener(&recorder);
        manager.RemoveListener(&done);
        return done.mDone && !recorder.mStatuses.empty() ? recorder.mStatuses.back() : -1;
    }

    std::string Server() const { return mServer.BaseUrl(); }

    TempFolder mFolder;
    LocalServer mServer;
};
} // namespace

TEST(ResourceUrlTest, Layout)
{
    EXPECT_EQ(BuildResourceUrl("host", "soft", {"1234", "5678"}, "windows", "latest"),
              "host/api/resources/soft/1234;5678/windows/latest");
    EXPECT_EQ(BuildResourceUrl("http://h/", "soft", {"1"}, "windows", "latest"),
              "http://h//api/resources/soft/1/windows/latest");
}

TEST_F(UpdateManagerTest, DownloadPaths)
{
    UpdateManager manager("", Server());
    const std::string dir = mFolder.File("Downloads");
    const struct
    {
        const char* url;
        std::string path;
    } cases[] = {
        {"http://h/files/setup.exe", dir + "/setup.exe"},
        {"http://h/get?id=3", dir + "/get"},
        {"http://h/files/setup.exe?x=/../../evil#frag", dir + "/setup.exe"},
        {"http://h/files/", ""},
        {"http://h/files/..", ""},
        {"http://h/files/.hidden", dir + "/hidden"},
        {"http://h/files/a\\..\\b.exe", dir + "/a_.._b.exe"},
        {"http://h/files/we%2F..%2Fird.exe", dir + "/we_2F.._2Fird.exe"},
        {"setup.exe", dir + "/setup.exe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manager.BuildDownloadPath(c.url).string(), c.path) << c.url;

    // No Downloads folder: nothing goes to the current folder.
    ::setenv("VELMORA_DOWNLOADS_DIR", "", 1);
    const char* xdg = std::getenv("XDG_DOWNLOAD_DIR");
    const std::optional<std::string> savedXdg = xdg != nullptr ? std::optional<std::string>(xdg) : std::nullopt;
    ::setenv("XDG_DOWNLOAD_DIR", "", 1);
    const char* home = std::getenv("HOME");
    const std::string savedHome = home != nullptr ? home : "";
    ::unsetenv("HOME");
    UpdateManager homeless("", Server());
    if (!savedHome.empty())
        ::setenv("HOME", savedHome.c_str(), 1);
    if (savedXdg)
        ::setenv("XDG_DOWNLOAD_DIR", savedXdg->c_str(), 1);
    else
        ::unsetenv("XDG_DOWNLOAD_DIR");
    EXPECT_EQ(homeless.GetDownloadDir().empty(), homeless.BuildDownloadPath("http://h/files/setup.exe").empty());
}

// A permalink carrying credentials and a token: no log line shows them, neither the
// debug dump of the products nor the error of a download that has no file name.
TEST_F(UpdateManagerTest, PermalinkSecretsNeverReachTheLog)
{
    LogCapture capture({"update_manager", "web", "download"}, kLogDebug);
    Route description;
    description.mBody = R"({"resources": [{"product_sku": "halx", "name": "Halx", "version": "3.1.0",
        "permalink": "http://bob:hunter2Secret@)" + mServer.HostAndPort() + R"(/files/?token=t0kenValue9",
        "resources_site_link": "x", "size": "10", "checksum": "0123456789abcdef0123456789abcdef"}]})";
    mServer.SetRoute("/api/resources/soft/halx/windows/latest", description);
    UpdateManager manager("", Server());
    manager.AddProduct(ProductInfo(kHalx, "Halx", "1.0"));
    EXPECT_FALSE(manager.LaunchDownload(kHalx, UpdateManager::kRestart));

    EXPECT_TRUE(capture.Contains("URL:            http://" + mServer.HostAndPort() + "/files/?token=***"));
    EXPECT_TRUE(capture.Contains("no usable file name in http://" + mServer.HostAndPort() + "/files/?token=***"));
    ASSERT_FALSE(capture.Lines().empty());
    for (const std::string& line : capture.Lines())
    {
        EXPECT_EQ(line.find("hunter2Secret"), std::string::npos) << line;
        EXPECT_EQ(line.find("t0kenValue9"), std::string::npos) << line;
    }
}

TEST_F(UpdateManagerTest, QueryAndDescriptions)
{
    LogCapture capture({"update_manager", "description", "timing"}, kLogDebug);
    Route soft;
    soft.mBody = R"({"resources": [
      {"product_sku": "halx", "name": "Halx", "version": "3.1.0", "permalink": "http://127.0.0.1:1/halx.exe",
       "links": {"product_page": {"href": "http://127.0.0.1/page"}}, "resources_site_link": "ignored",
       "size": "12", "checksum": "abc", "platform_min_version": "6.1"},
      {"product_id": 77, "name": "Seventy-seven", "version": "1.0", "permalink": "x"},
      {"product_sku": "stranger", "version": "1.0"},
      {"product_sku": "other", "name": "Other", "version": "1.0", "permalink": "p", "links": {},
       "resources_site_link": "http://127.0.0.1/other", "size": "12abc"},
      {"product_sku": "bare", "version": "1.0", "permalink": "p"}
    ]})";
    mServer.SetRoute("/api/resources/soft/halx;77;other;bare/windows/latest", soft);
    Route firmware;
    firmware.mBody = "not json";
    mServer.SetRoute("/api/resources/firmware/fw1/windows/latest", firmware);

    UpdateManager manager("", Server());
    ProductInfo silent({"quiet", "soft"}, "Quiet", "1.0");
    silent.mGetResources = false;
    manager.ProcessProductInfo({ProductInfo(kHalx, "", "1.0"), ProductInfo({"77", "soft"}, "", "0.5"),
                                ProductInfo({"other", "soft"}, "", "0.5"), ProductInfo({"bare", "soft"}, "", "0.5"),
                                ProductInfo({"fw1", "firmware"}, "", "1.0"), silent});

    const auto requests = mServer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].mUri, "/api/resources/firmware/fw1/windows/latest");
    EXPECT_EQ(requests[1].mUri, "/api/resources/soft/halx%3B77%3Bother%3Bbare/windows/latest");

    const ProductDescription& halx = manager.GetProductInfo(kHalx).mDescription;
    EXPECT_EQ(halx.mName, "Halx");
    EXPECT_EQ(halx.mLatestVersion, "3.1.0");
    EXPECT_EQ(halx.mProductPage, "http://127.0.0.1/page");
    EXPECT_EQ(halx.mSize, 12u);
    EXPECT_EQ(halx.mChecksum, "abc");
    EXPECT_EQ(halx.mPlatformMinVersion, "6.1");

    const ProductDescription& other = manager.GetProductInfo({"other", "soft"}).mDescription;
    EXPECT_EQ(other.mProductPage, "http://127.0.0.1/other");
    EXPECT_EQ(other.mSize, 0u);
    EXPECT_EQ(manager.GetProductInfo({"77", "soft"}).mDescription.mLatestVersion, "");
    EXPECT_EQ(manager.GetProductInfo({"bare", "soft"}).mDescription.mLatestVersion, "");
    EXPECT_EQ(manager.GetProductInfo({"quiet", "soft"}).mDescription.mLatestVersion, "");

    EXPECT_TRUE(capture.Contains("Server gave an unknown sku/product_id: \n[LOG] ## sku = stranger\n[LOG] ## "
                                 "product_id = "));
    EXPECT_TRUE(capture.Contains("Velmora::UpdateManager::ProductDescription::AddResourceServerInfoParse error: "
                                 "No such node (product_sku)"));
    EXPECT_TRUE(capture.Contains(" Could not get product information for 77: invalid description data"));
    EXPECT_TRUE(capture.Contains(" Could not get product information for bare: invalid description data"));
    EXPECT_TRUE(capture.Contains(" Could not get product information for fw1: invalid response (no response or "
                                 "invalid json format"));
    EXPECT_TRUE(capture.Contains("ProcessProductInfo : "));
    EXPECT_THROW(manager.GetProductInfo({"absent", "soft"}), std::out_of_range);
    EXPECT_FALSE(manager.FindProductInfo({"absent", "soft"}).has_value());
}

TEST_F(UpdateManagerTest, UnreachableOrInvalidServersAreReported)
{
    LogCapture capture({"update_manager"}, kLogError);
    for (const std::string& server : {std::string("127.0.0.1:") + std::to_string(Velmora::Test::UnusedLocalPort()),
                                     std::string("http://127.0.0.1:notaport")})
    {
        UpdateManager manager("", server);
        manager.AddProduct(ProductInfo(kHalx, "Halx", "0.0"));
        EXPECT_EQ(manager.GetProductInfo(kHalx).mInstaller.mStatus, kStatusUnknown) << server;
    }
    EXPECT_EQ(capture.Matching(" Could not connect to resources server.").size(), 2u);
}

TEST_F(UpdateManagerTest, UnsupportedPlatformAndWrongStatuses)
{
    Describe("setup.sh", "#!/bin/sh\n", R"(, "platform_min_version": "10.0")");
    SetOsVersionProvider(std::make_shared<FixedOsVersion>(OsVersion{6, 1, 0}));
    UpdateManager manager("", Server());
    StatusRecorder recorder(manager);
    manager.AddListener(&recorder);
    manager.AddProduct(ProductInfo(kHalx, "Halx", "0.0"));
    EXPECT_EQ(recorder.mStatuses, (std::vector<int>{kStatusOsNotSupported}));

    LogCapture capture({"update_manager"}, kLogWarning);
    manager.GetProductInfo(kHalx).mDescription.mVersion = "9.0";
    manager.RefreshProduct(kHalx);
    EXPECT_EQ(manager.GetProductInfo(kHalx).mInstaller.mStatus, kStatusUpToDate);
    EXPECT_FALSE(manager.LaunchDownload(kHalx, 0));
    EXPECT_TRUE(capture.Contains(" Attempt to launch download for Halx (soft/halx) but status is up-to-date"));
    EXPECT_FALSE(manager.LaunchInstaller(kHalx, true, "", ""));
    EXPECT_TRUE(capture.Contains("Attempt to launch installer for Halx (halx) but installer is not available."));
    EXPECT_FALSE(manager.LaunchDownload({"none", "soft"}, 0));
    EXPECT_TRUE(capture.Contains("Could not find product info for none while launching download"));
    EXPECT_FALSE(manager.RefreshProduct({"none", "soft"}));
    manager.RemoveListener(&recorder);
}

TEST_F(UpdateManagerTest, DownloadWithoutChecksumOrSizeIsRefused)
{
    LogCapture capture({"update_manager"}, kLogError);
    Describe("setup.sh", "#!/bin/sh\nexit 0\n", "", false);
    UpdateManager manager("", Server());
    manager.AddProduct(ProductInfo(kHalx, "Halx", "0.0"));
    EXPECT_EQ(manager.GetProductInfo(kHalx).mInstaller.mStatus, kStatusUpdateNeeded);
    EXPECT_FALSE(manager.LaunchDownload(kHalx, UpdateManager::kRestart));
    EXPECT_TRUE(capture.Contains("Can't verify download for Halx (soft/halx): the server gave no checksum or size"));
    EXPECT_FALSE(fs::exists(mFolder.File("Downloads/setup.sh")));
}

TEST_F(UpdateManagerTest, FtpDownloadEndsInAnError)
{
    UpdateManager manager("", Server());
    manager.AddProduct(ProductInfo(kHalx, "Halx", "0.0"));
    ProductEntry& entry = manager.GetProductInfo(kHalx);
    entry.mDescription.mLatestVersion = "2.0";
    entry.mDescription.mSize = 10;
    entry.mDescription.mChecksum = Md5("0123456789");
    entry.mInstaller.mUrl = "ftp://127.0.0.1/setup.exe";
    entry.mInstaller.mInstallerPath = mFolder.File("Downloads/setup.exe");
    ASSERT_TRUE(manager.LaunchDownload(kHalx, UpdateManager::kRestart));
    EXPECT_EQ(TickUntil(manager, {kStatusDownloadError}), kStatusDownloadError);
}

TEST_F(UpdateManagerTest, FullInstallQueueEndsInAnError)
{
    const std::string script = "#!/bin/sh\nexit 0\n";
    Describe("setup.sh", script);
    UpdateManager manager("", Server());
    manager.AddProduct(ProductInfo(kHalx, "Halx", "0.0"));
    ASSERT_TRUE(manager.LaunchDownload(kHalx, UpdateManager::kRestart));
    ASSERT_EQ(TickUntil(manager, {kStatusInstallerAvailable, kStatusDownloadError}), kStatusInstallerAvailable);

    // Keep the worker busy with an installer that waits for a go, then fill
    // its request queue.
    InstallThread* thread = InstallThread::GetInstance();
    Installer busy;
    busy.mInstallerPath = mFolder.File("busy.sh");
    Velmora::Test::WriteScript(busy.mInstallerPath.string(),
                               "i=0; while [ ! -e '" + mFolder.File("go") + "' ] && [ $i -lt 1000 ]; do sleep 0.01; "
                               "i=$((i+1)); done\n");
    busy.mExpectedChecksum = Md5(ReadFile(busy.mInstallerPath.string()));
    busy.mStatus = kStatusInstallInProgress;
    ASSERT_TRUE(thread->mRequests.Push(&busy));
    for (int i = 0; i < 3000 && !thread->mRequests.IsEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<std::unique_ptr<Installer>> fillers;
    for (size_t i = 0; i < InstallThread::Queue::Capacity(); ++i)
    {
        fillers.push_back(std::make_unique<Installer>());
        fillers.back()->mStatus = kStatusUpToDate;
        ASSERT_TRUE(thread->mRequests.Push(fillers.back().get()));
    }

    LogCapture capture({"update_manager"}, kLogInfo);
    StatusRecorder recorder(manager);
    manager.AddListener(&recorder);
    ASSERT_TRUE(manager.LaunchInstaller(kHalx, true, "", ""));
    manager.UpdateProductStates();
    EXPECT_EQ(manager.GetProductInfo(kHalx).mInstaller.mStatus, kStatusError);
    EXPECT_EQ(recorder.mStatuses, (std::vector<int>{kStatusError}));
    EXPECT_TRUE(capture.Contains("Install queue full: Halx (soft/halx) is not installed"));
    EXPECT_TRUE(capture.Contains("switch from installer start to error"));
    manager.RemoveListener(&recorder);

    WriteFile(mFolder.File("go"), "");
    size_t returned = 0;
    for (int i = 0; i < 3000 && returned < fillers.size() + 1; ++i)
    {
        Installer* done = nullptr;
        while (thread->mFinished.Pop(done))
            ++returned;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(returned, fillers.size() + 1);
    InstallThread::DestroyInstance();
}

namespace
{
struct RunResult
{
    std::vector<int> mStatuses;
    int mFinal = -1;
    bool mInstallFinished = false;
    bool mSuccess = false;
};

struct FinishedRecorder : Velmora::IEventListener<InstallFinishedEvent>, Velmora::IEventListener<DownloadProgressEvent>
{
    void OnEvent(const InstallFinishedEvent& event) override
    {
        mCount++;
        mSuccess = event.mSuccess;
        mUninstall = event.mUninstall;
    }
    void OnEvent(const DownloadProgressEvent& event) override
    {
        if (event.mComplete)
        {
            mCompleteProgress = event.mProgress;
            ++mCompleteCount;
        }
    }
    int mCount = 0;
    bool mSuccess = false;
    bool mUninstall = false;
    double mCompleteProgress = 0;
    int mCompleteCount = 0;
};
} // namespace

// The road of one update: query, download, verification, installation, as
// the window drives it.
TEST_F(UpdateManagerTest, UpdateRoad)
{
    for (int exitCode : {0, 1})
    {
        SCOPED_TRACE(exitCode);
        const std::string marker = mFolder.File("installed-" + std::to_string(exitCode));
        const std::string script = "#!/bin/sh\n[ \"$1\" = /VERYSILENT ] && touch '" + marker + "'\nexit " +
                                   std::to_string(exitCode) + "\n";
        Describe("setup.sh", script);
        LogCapture capture({"update_manager", "install"}, kLogInfo);
        UpdateManager manager("", Server());
        StatusRecorder recorder(manager);
        FinishedRecorder finished;
        manager.AddListener(&recorder);
        manager.AddListener(static_cast<Velmora::IEventListener<InstallFinishedEvent>*>(&finished));
        manager.AddListener(static_cast<Velmora::IEventListener<DownloadProgressEvent>*>(&finished));

        manager.AddProduct(ProductInfo(kHalx, "Halx", "0.0"));
        ASSERT_EQ(manager.GetProductInfo(kHalx).mInstaller.mStatus, kStatusUpdateNeeded);
        ASSERT_TRUE(manager.LaunchDownload(kHalx, UpdateManager::kRestart));
        ASSERT_EQ(TickUntil(manager, {kStatusInstallerAvailable, kStatusDownloadError}), kStatusInstallerAvailable);
        const std::string file = mFolder.File("Downloads/setup.sh");
        EXPECT_EQ(ReadFile(file), script);
        EXPECT_EQ(ReadFile(file + ".confirm"), "{\n    \"size\": \"" + std::to_string(script.size()) +
                                                   "\",\n    \"checksum\": \"" + Md5(script) +
                                                   "\",\n    \"extension\": \".sh\"\n}\n");
        EXPECT_EQ(finished.mCompleteCount, 1);
        EXPECT_DOUBLE_EQ(finished.mCompleteProgress, 100.0);
        fs::permissions(file, fs::perms::owner_all);

        ASSERT_TRUE(manager.LaunchInstaller(kHalx, true, "", ""));
        const int end = TickUntilInstalled(manager);
        EXPECT_TRUE(fs::exists(marker));
        // Collected and refreshed: the product reads 0.0 locally, so the
        // confirmed installer is offered again.
        EXPECT_EQ(manager.GetProductInfo(kHalx).mInstaller.mStatus, kStatusInstallerAvailable);
        EXPECT_EQ(finished.mCount, 1);
        EXPECT_FALSE(finished.mSuccess); // the product still reads 0.0 locally
        if (exitCode == 0)
        {
            EXPECT_EQ(recorder.mStatuses,
                      (std::vector<int>{kStatusUpdateNeeded, kStatusInstallerAvailable, kStatusInstallInProgress,
                                        kStatusInstallComplete}));
            EXPECT_EQ(end, kStatusInstallComplete);
            EXPECT_TRUE(capture.Contains("complete with status install complete"));
        }
        else
        {
            EXPECT_EQ(end, kStatusError);
            EXPECT_EQ(recorder.mStatuses,
                      (std::vector<int>{kStatusUpdateNeeded, kStatusInstallerAvailable, kStatusInstallInProgress,
                                        kStatusError}));
        }
        EXPECT_TRUE(capture.Contains("State for product halx (soft) switch from download in progress to installer "
                                     "available"));
        EXPECT_TRUE(capture.Contains("Install of product 'soft/halx' failed or was cancelled"));

        EXPECT_TRUE(manager.CancelDownload(kHalx));
        EXPECT_FALSE(fs::exists(file));
        EXPECT_FALSE(fs::exists(file + ".confirm"));
        EXPECT_EQ(manager.GetProductInfo(kHalx).mInstaller.mStatus, kStatusUpdateNeeded);
        manager.RemoveListener(&recorder);
    }
}

TEST_F(UpdateManagerTest, ZipInstallerIsExtracted)
{
    const std::string zip = Velmora::Test::MakeZip({{"Halx/readme.txt", "hello"}});
    Describe("package", zip);
    UpdateManager manager("", Server());
    ProductInfo info(kHalx, "Halx", "0.0");
    info.mInstallDir = mFolder.File("Installed");
    fs::create_directories(info.mInstallDir);
    manager.AddProduct(info);
    ASSERT_TRUE(manager.LaunchDownload(kHalx, UpdateManager::kRestart));
    ASSERT_EQ(TickUntil(manager, {kStatusInstallerAvailable, kStatusDownloadError}), kStatusInstallerAvailable);
    // The download's name has no extension; record it as an archive, as a
    // server naming it "package.zip" in its Content-Disposition would.
    manager.GetProductInfo(kHalx).mInstaller.WriteConfirmFile("", ".zip");
    ASSERT_TRUE(manager.LaunchInstaller(kHalx, true, "", ""));
    EXPECT_EQ(TickUntilInstalled(manager), kStatusInstallComplete);
    EXPECT_EQ(ReadFile(mFolder.File("Installed/Halx/readme.txt")), "hello");
}

TEST_F(UpdateManagerTest, SwappedDownloadNeverRuns)
{
    const std::string script = "#!/bin/sh\nexit 0\n";
    Describe("setup.sh", script);
    UpdateManager manager("", Server());
    manager.AddProduct(ProductInfo(kHalx, "Halx", "0.0"));
    ASSERT_TRUE(manager.LaunchDownload(kHalx, UpdateManager::kRestart));
    ASSERT_EQ(TickUntil(manager, {kStatusInstallerAvailable, kStatusDownloadError}), kStatusInstallerAvailable);

    // Another file of the same size takes its place: the ".confirm" size
    // still matches, the checksum does not.
    const std::string file = mFolder.File("Downloads/setup.sh");
    std::string evil = "#!/bin/sh\ntouch " + mFolder.File("x");
    evil = evil.substr(0, script.size());
    evil.back() = '\n';
    ASSERT_EQ(evil.size(), script.size());
    WriteFile(file, evil);
    fs::permissions(file, fs::perms::owner_all);
    manager.UpdateProductStates();
    ASSERT_EQ(manager.GetProductInfo(kHalx).mInstaller.mStatus, kStatusInstallerAvailable);

    ASSERT_TRUE(manager.LaunchInstaller(kHalx, true, "", ""));
    EXPECT_EQ(TickUntilInstalled(manager), kStatusError);
    EXPECT_FALSE(fs::exists(mFolder.File("x")));
}

TEST_F(UpdateManagerTest, StopAndResume)
{
    const std::string content(3000000, 'z');
    Describe("big.bin", content);
    Route slow;
    slow.mBody = content;
    slow.mBreakAfter = 1000000;
    slow.mBreakTimes = 1;
    mServer.SetRoute("/files/big.bin", slow);
    UpdateManager manager("", Server());
    manager.AddProduct(ProductInfo(kHalx, "Halx", "0.0"));
    ASSERT_TRUE(manager.LaunchDownload(kHalx, UpdateManager::kRestart));
    ASSERT_EQ(TickUntil(manager, {kStatusDownloadPaused, kStatusInstallerAvailable}), kStatusDownloadPaused);
    manager.UpdateProductStates(); // evaluated: the partial file is kept
    EXPECT_EQ(manager.GetProductInfo(kHalx).mInstaller.mStatus, kStatusDownloadPaused);
    EXPECT_EQ(manager.GetProductInfo(kHalx).mInstaller.mDownloadedSize, 1000000u);
    ASSERT_TRUE(manager.LaunchDownload(kHalx, 0));
    ASSERT_EQ(TickUntil(manager, {kStatusInstallerAvailable, kStatusDownloadError}), kStatusInstallerAvailable);
    const auto requests = mServer.Requests();
    EXPECT_EQ(requests.back().Header("Range"), "bytes=1000000-");
    EXPECT_EQ(ReadFile(mFolder.File("Downloads/big.bin")), content);
}
