#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "updatemanager/tests/support/localserver.h"
#include "updatemanager/tests/support/testcerts.h"
#include "updatemanager/tests/support/testfiles.h"
#include "updater/src/updateflow.h"

using namespace Velmora::Updater;
namespace um = Velmora::UpdateManager;
using Velmora::Test::LocalServer;
using Velmora::Test::Md5;
using Velmora::Test::Route;
using Velmora::Test::TempFolder;
namespace fs = std::filesystem;

namespace
{
struct FakeView : IUpdaterView
{
    void SetMessage(const std::string& text) override { mMessages.push_back(text); }
    void SetProgress(double progress) override { mProgress = progress; }
    double GetProgress() const override { return mProgress; }
    void ShowButtons() override { mButtons = true; }
    void ShowWindow() override { mShown = true; }
    void SetAlwaysOnTop(bool onTop) override { mOnTop = onTop; }
    void Close() override { ++mCloses; }
    void EndProcess(int exitCode) override { mExitCode = exitCode; }
    void Wait(int) override { ++mWaits; }

    std::string Message() const { return mMessages.empty() ? std::string() : mMessages.back(); }

    std::vector<std::string> mMessages;
    double mProgress = 0.0;
    bool mButtons = false;
    bool mShown = false;
    bool mOnTop = true;
    int mCloses = 0;
    int mExitCode = -1;
    int mWaits = 0;
};

// What the updater writes to standard output while it lives.
class StandardOutput
{
public:
    StandardOutput() : mSaved(std::cout.rdbuf(mText.rdbuf())) {}
    ~StandardOutput() { std::cout.rdbuf(mSaved); }
    std::string Text() const { return mText.str(); }

private:
    std::ostringstream mText;
    std::streambuf* mSaved;
};

class UpdateFlowTest : public ::testing::Test
{
protected:
    UpdateFlowTest() { ::setenv("VELMORA_DOWNLOADS_DIR", mFolder.File("Downloads").c_str(), 1); }
    ~UpdateFlowTest() override { ::unsetenv("VELMORA_DOWNLOADS_DIR"); }

    void Describe(const std::string& content, bool verifiable = true, const std::string& version = "3.0")
    {
        Route installer;
        installer.mBody = content;
        mServer.SetRoute("/files/setup.sh", installer);
        Route description;
        description.mBody = R"({"resources": [{"product_sku": "halx", "name": "Halx", "version": ")" + version +
                            R"(", "permalink": ")" + mServer.BaseUrl() +
                            R"(/files/setup.sh", "resources_site_link": "x")" +
                            (verifiable ? ", \"size\": \"" + std::to_string(content.size()) +
                                              "\", \"checksum\": \"" + Md5(content) + "\""
                                        : std::string()) +
                            "}]}";
        mServer.SetRoute("/api/resources/soft/halx/windows/latest", description);
    }

    void TickUntilClosed(UpdateFlow& flow, FakeView& view)
    {
        for (int i = 0; i < 3000 && view.mCloses == 0 && !view.mButtons; ++i)
        {
            flow.Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    TempFolder mFolder;
    LocalServer mServer;
};
} // namespace

TEST_F(UpdateFlowTest, StartRefusals)
{
    const struct
    {
        bool describe;
        bool verifiable;
        const char* version;
    } cases[] = {{false, true, "3.0"}, {true, false, "3.0"}, {true, true, "bad"}};
    for (const auto& c : cases)
    {
        if (c.describe)
            Describe("#!/bin/sh\n", c.verifiable, c.version);
        else
            mServer.SetRoute("/api/resources/soft/halx/windows/latest", Route{});
        FakeView view;
        UpdateFlow flow(view, "halx", mServer.BaseUrl());
        flow.StartUpdate();
        EXPECT_EQ(view.mExitCode, 1);
        EXPECT_FALSE(view.mShown);
    }
}

TEST_F(UpdateFlowTest, SilentInstallThenRelaunch)
{
    const std::string marker = mFolder.File("installed");
    const std::string script = "#!/bin/sh\n[ \"$1\" = /VERYSILENT ] && touch '" + marker + "'\n";
    Describe(script);
    FakeView view;
    UpdateFlow flow(view, "halx", mServer.BaseUrl());
    flow.StartUpdate();
    ASSERT_TRUE(view.mShown);
    EXPECT_EQ(view.mExitCode, -1);
    EXPECT_EQ(view.Message(), "Downloading latest version...");

    // The downloaded script must be executable to run as a program here.
    for (int i = 0; i < 3000 && !flow.IsInstallerLaunched(); ++i)
    {
        flow.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(flow.IsInstallerLaunched());
    EXPECT_EQ(view.Message(), "Install in progress...");
    EXPECT_DOUBLE_EQ(view.mProgress, -1.0);
    fs::permissions(mFolder.File("Downloads/setup.sh"), fs::perms::owner_all);

    TickUntilClosed(flow, view);
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_TRUE(flow.IsRelaunchRequested());
    EXPECT_TRUE(flow.IsFinished());
    EXPECT_GE(view.mCloses, 1);
    EXPECT_FALSE(fs::exists(mFolder.File("Downloads/setup.sh"))); // cancelled: removed
    EXPECT_FALSE(fs::exists(mFolder.File("Downloads/setup.sh.confirm")));
}

TEST_F(UpdateFlowTest, FailedInstallOffersTheButtons)
{
    Describe("#!/bin/sh\nexit 1\n");
    FakeView view;
    UpdateFlow flow(view, "halx", mServer.BaseUrl());
    flow.StartUpdate();
    for (int i = 0; i < 3000 && !flow.IsInstallerLaunched(); ++i)
    {
        flow.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    fs::permissions(mFolder.File("Downloads/setup.sh"), fs::perms::owner_all);
    TickUntilClosed(flow, view);
    EXPECT_TRUE(view.mButtons);
    EXPECT_EQ(view.Message(), "Install failed.");
    EXPECT_FALSE(flow.IsRelaunchRequested());
    EXPECT_EQ(view.mCloses, 0);

    // "Launch Installer": the product is refreshed; the confirmed installer
    // runs again with its own interface.
    flow.LaunchInstallerClicked();
    EXPECT_FALSE(view.mOnTop);
    EXPECT_EQ(flow.GetManager().GetProductInfo(flow.GetProductKey()).mInstaller.mStatus, um::kStatusInstallerStart);
}

TEST_F(UpdateFlowTest, PausedDownloadsAreResumedFiveTimes)
{
    Describe("#!/bin/sh\n");
    FakeView view;
    UpdateFlow flow(view, "halx", mServer.BaseUrl());
    flow.StartUpdate();
    um::ProductEntry& entry = flow.GetManager().GetProductInfo(flow.GetProductKey());
    entry.mDownloader->Stop();

    um::ProductChangedEvent event{flow.GetProductKey()};
    for (int n = 0; n < 5; ++n)
    {
        entry.mInstaller.mStatus = um::kStatusDownloadPaused;
        flow.OnEvent(event);
        EXPECT_FALSE(flow.IsFinished()) << n;
        entry.mDownloader->Stop();
    }
    EXPECT_EQ(view.mWaits, 5);
    // A download in progress in between starts the count again.
    entry.mInstaller.mStatus = um::kStatusDownloadInProgress;
    flow.OnEvent(event);
    EXPECT_EQ(flow.GetDownloadRetries(), 0);
    for (int n = 0; n < 6; ++n)
    {
        entry.mInstaller.mStatus = um::kStatusDownloadPaused;
        flow.OnEvent(event);
        entry.mDownloader->Stop();
    }
    EXPECT_TRUE(flow.IsFinished());
    EXPECT_EQ(view.Message(), "Update failed.");
    EXPECT_EQ(view.mWaits, 10);
    // The run is over; what it received stays for the next run to resume.
    EXPECT_TRUE(fs::exists(mFolder.File("Downloads/setup.sh")));
}

TEST_F(UpdateFlowTest, StatusReactions)
{
    Describe("#!/bin/sh\n");
    FakeView view;
    UpdateFlow flow(view, "halx", mServer.BaseUrl());
    flow.StartUpdate();
    um::ProductEntry& entry = flow.GetManager().GetProductInfo(flow.GetProductKey());
    entry.mDownloader->Stop();
    const um::ProductChangedEvent event{flow.GetProductKey()};

    // Installer available twice: started once.
    entry.mInstaller.mStatus = um::kStatusInstallerAvailable;
    flow.OnEvent(event);
    EXPECT_EQ(entry.mInstaller.mStatus, um::kStatusInstallerStart);
    entry.mInstaller.mStatus = um::kStatusInstallerAvailable;
    flow.OnEvent(event);
    EXPECT_EQ(entry.mInstaller.mStatus, um::kStatusInstallerAvailable);

    // Install progress: a negative value leaves the bar alone.
    entry.mInstaller.mStatus = um::kStatusInstallInProgress;
    view.mProgress = 0.25;
    entry.mInstaller.mProgress = -1.0;
    flow.OnEvent(event);
    EXPECT_DOUBLE_EQ(view.mProgress, 0.25);
    entry.mInstaller.mProgress = 0.5;
    flow.OnEvent(event);
    EXPECT_DOUBLE_EQ(view.mProgress, 0.5);

    // A download error after the installer was started: buttons, no end.
    entry.mInstaller.mStatus = um::kStatusDownloadError;
    flow.OnEvent(event);
    EXPECT_EQ(view.Message(), "Install failed.");
    EXPECT_TRUE(view.mButtons);
    EXPECT_FALSE(flow.IsFinished());
}

TEST_F(UpdateFlowTest, DownloadErrorBeforeInstallEnds)
{
    Describe("#!/bin/sh\n");
    FakeView view;
    UpdateFlow flow(view, "halx", mServer.BaseUrl());
    flow.StartUpdate();
    um::ProductEntry& entry = flow.GetManager().GetProductInfo(flow.GetProductKey());
    entry.mDownloader->Stop();
    entry.mInstaller.mStatus = um::kStatusDownloadError;
    flow.OnEvent(um::ProductChangedEvent{flow.GetProductKey()});
    EXPECT_EQ(view.Message(), "Update failed.");
    EXPECT_TRUE(flow.IsFinished());
    EXPECT_FALSE(view.mButtons);
    flow.Tick();
    EXPECT_GE(view.mCloses, 1);
    EXPECT_FALSE(flow.IsRelaunchRequested());
}

// A description the server makes too large or too slow: the run ends before the window shows,
// and the user reads why.
TEST_F(UpdateFlowTest, UnusableDescriptionEndsWithItsReason)
{
    struct Case
    {
        const char* name;
        Route route;
        std::string said;
    };
    Route huge;
    huge.mGeneratedSize = Velmora::Test::kMaxGeneratedBody;
    huge.mAnnouncedLength = 1000000000000;
    Route endless;
    endless.mGeneratedSize = Velmora::Test::kMaxGeneratedBody;
    endless.mNoLength = true;
    Route slow;
    slow.mBody = R"({"resources": []})" + std::string(300, ' ');
    slow.mDribbleMs = 80;
    const std::string url = mServer.BaseUrl() + "/api/resources/soft/halx/windows/latest";
    const Case cases[] = {
        {"huge announced length", huge, "Update failed: the server announced 1000000000000 bytes for " + url},
        {"endless body", endless, "Update failed: the server sent more than the 1048576 bytes expected for " + url},
        {"one byte each 80 ms", slow, "Update failed: no complete answer from " + url + " within 0.4 s."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mServer.SetRoute("/api/resources/soft/halx/windows/latest", c.route);
        StandardOutput out;
        FakeView view;
        UpdateFlow flow(view, "halx", mServer.BaseUrl());
        flow.GetManager().SetDescriptionTimeLimit(std::chrono::milliseconds(400));
        flow.StartUpdate();
        EXPECT_EQ(view.mExitCode, 1);
        EXPECT_FALSE(view.mShown);
        EXPECT_NE(out.Text().find(c.said), std::string::npos) << out.Text();
    }
}

// A download that fails ends the run with "Update failed." and its reason, and leaves nothing
// in the downloads folder: nothing came, or what came was refused.
TEST_F(UpdateFlowTest, FailedDownloadSaysWhyAndLeavesNoFile)
{
    const std::string content = "#!/bin/sh\nexit 0\n";
    struct Case
    {
        const char* name;
        Route route;
        std::string said;
    };
    Route refused;
    refused.mStatus = 527;
    refused.mBody = "origin unreachable";
    Route oversized;
    oversized.mGeneratedSize = Velmora::Test::kMaxGeneratedBody;
    oversized.mNoLength = true;
    const std::string url = mServer.BaseUrl() + "/files/setup.sh";
    const Case cases[] = {
        {"status 527", refused, "Update failed: the server answered 527 to " + url + "."},
        {"body past the described size", oversized,
         "Update failed: the server sent more than the " + std::to_string(content.size()) + " bytes expected for " +
             url + "."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Describe(content);
        mServer.SetRoute("/files/setup.sh", c.route);
        StandardOutput out;
        FakeView view;
        UpdateFlow flow(view, "halx", mServer.BaseUrl());
        flow.GetManager().SetDownloadTimeLimit(std::chrono::milliseconds(400), 1024 * 1024);
        flow.StartUpdate();
        ASSERT_TRUE(view.mShown);
        TickUntilClosed(flow, view);
        EXPECT_GE(view.mCloses, 1);
        EXPECT_EQ(view.Message(), "Update failed.");
        EXPECT_FALSE(flow.IsRelaunchRequested());
        EXPECT_EQ(view.mExitCode, -1); // the window ends the run; the program then returns 0
        EXPECT_NE(out.Text().find(c.said), std::string::npos) << out.Text();
        EXPECT_FALSE(fs::exists(mFolder.File("Downloads/setup.sh")));
    }
}

// A server too slow for the time limit: each of the six tries ends at the limit, the run gives
// up with the reason and keeps what came; the next run resumes from it by a range.
TEST_F(UpdateFlowTest, TimedOutDownloadIsResumedByTheNextRun)
{
    const std::string marker = mFolder.File("installed");
    const std::string content = "#!/bin/sh\ntouch '" + marker + "'\n#" + std::string(2000, '-') + "\n";
    const std::string file = mFolder.File("Downloads/setup.sh");
    const std::string url = mServer.BaseUrl() + "/files/setup.sh";
    Describe(content);
    Route slow;
    slow.mBody = content;
    slow.mDribbleMs = 20; // 40 s for the whole file
    mServer.SetRoute("/files/setup.sh", slow);
    {
        StandardOutput out;
        FakeView view;
        UpdateFlow flow(view, "halx", mServer.BaseUrl());
        flow.GetManager().SetDownloadTimeLimit(std::chrono::milliseconds(600), int64_t{1} << 40);
        flow.StartUpdate();
        ASSERT_TRUE(view.mShown);
        for (int i = 0; i < 20000 && view.mCloses == 0; ++i)
        {
            flow.Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(view.Message(), "Update failed.");
        EXPECT_NE(out.Text().find("Update failed: no complete answer from " + url + " within 0.6 s."),
                  std::string::npos)
            << out.Text();
    }
    EXPECT_EQ(mServer.Requests().size(), 1u + 6u); // the description, then six tries
    const int64_t kept = static_cast<int64_t>(fs::exists(file) ? fs::file_size(file) : 0);
    ASSERT_GT(kept, 0);
    ASSERT_EQ(Velmora::Test::ReadFile(file), content.substr(0, static_cast<size_t>(kept)));

    Route quick;
    quick.mBody = content;
    mServer.SetRoute("/files/setup.sh", quick);
    mServer.ClearRequests();
    FakeView view;
    UpdateFlow flow(view, "halx", mServer.BaseUrl());
    flow.StartUpdate();
    ASSERT_TRUE(view.mShown);
    for (int i = 0; i < 3000 && !flow.IsInstallerLaunched() && view.mCloses == 0; ++i)
    {
        flow.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(flow.IsInstallerLaunched()); // the whole file passed its MD5
    std::vector<std::string> ranges;
    for (const auto& request : mServer.Requests())
    {
        if (request.mUri == "/files/setup.sh")
            ranges.push_back(request.Header("Range"));
    }
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], "bytes=" + std::to_string(kept) + "-");
    fs::permissions(file, fs::perms::owner_all);
    TickUntilClosed(flow, view);
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_TRUE(flow.IsRelaunchRequested());
}
