#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include "src/tests/xdisplay.h"
#include "updatemanager/tests/support/localserver.h"
#include "updatemanager/tests/support/testcerts.h"
#include "updatemanager/tests/support/testfiles.h"
#include "updater/src/updaterwindow.h"
#include "updater/tests/processrunner.h"

using namespace Velmora::Updater;
using Velmora::Test::LocalServer;
using Velmora::Test::Md5;
using Velmora::Test::ReadFile;
using Velmora::Test::Route;
using Velmora::Test::TempFolder;
namespace fs = std::filesystem;

namespace
{
// The toolkit installs its X error handler only in a program of its own, so in this test program
// Xlib's default handler would end the process on any error. The GUI tests share one X server:
// a window of another test's program can vanish while the toolkit walks the window tree from it
// (the input focus may sit on it); the toolkit takes a failed tree query as "not ours". Only that
// error is let through; any other still ends the test program.
XErrorHandler gDefaultXErrorHandler = nullptr;

int VanishedWindowTolerantHandler(Display* display, XErrorEvent* event)
{
    if (event->error_code == BadWindow && event->request_code == X_QueryTree)
        return 0;
    return gDefaultXErrorHandler != nullptr ? gDefaultXErrorHandler(display, event) : 0;
}

// A bare Xvfb has no window manager, so the atoms a window manager creates
// do not exist and the toolkit's property calls fail. Create them, and keep
// this connection open so that the server keeps them for the whole run.
class WindowManagerAtoms : public ::testing::Environment
{
public:
    void SetUp() override
    {
        mDisplay = TestDisplay::Open();
        if (mDisplay == nullptr)
            return;
        gDefaultXErrorHandler = XSetErrorHandler(VanishedWindowTolerantHandler);
        for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                 "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                 "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_ABOVE"})
            XInternAtom(mDisplay, name, False);
        XSync(mDisplay, False);
    }
    void TearDown() override
    {
        if (mDisplay != nullptr)
            XCloseDisplay(mDisplay);
    }

    bool HasDisplay() const { return mDisplay != nullptr; }

private:
    Display* mDisplay = nullptr;
};
auto* const gAtoms = static_cast<WindowManagerAtoms*>(::testing::AddGlobalTestEnvironment(new WindowManagerAtoms));

// These tests need an X server (run them under xvfb-run): skipped without one, failed when the
// one DISPLAY names did not open.
#define REQUIRE_DISPLAY() HALX_REQUIRE_X_DISPLAY(gAtoms->HasDisplay())

class WindowTest : public ::testing::Test
{
protected:
    WindowTest() { ::setenv("VELMORA_DOWNLOADS_DIR", mFolder.File("Downloads").c_str(), 1); }
    ~WindowTest() override { ::unsetenv("VELMORA_DOWNLOADS_DIR"); }

    void Describe(const std::string& content, bool verifiable = true, bool chunked = false)
    {
        Route installer;
        installer.mBody = content;
        installer.mChunked = chunked;
        installer.mBreakAfter = static_cast<int64_t>(content.size() / 2);
        installer.mBreakTimes = 1; // one interruption: the window resumes it
        mServer.SetRoute("/files/setup.sh", installer);
        Route description;
        description.mBody = R"({"resources": [{"product_sku": "halx", "name": "Halx", "version": "3.0",
            "permalink": ")" + mServer.BaseUrl() + R"(/files/setup.sh", "resources_site_link": "x")" +
                            (verifiable ? ", \"size\": \"" + std::to_string(content.size()) +
                                              "\", \"checksum\": \"" + Md5(content) + "\""
                                        : std::string()) +
                            "}]}";
        mServer.SetRoute("/api/resources/soft/halx/windows/latest", description);
    }

    TempFolder mFolder;
    LocalServer mServer;
};

void Pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}
} // namespace

TEST(UpdaterPanelTest, Layout)
{
    REQUIRE_DISPLAY();
    juce::ScopedJuceInitialiser_GUI gui;
    UpdaterPanel panel("main", {}, {});
    panel.setBounds(0, 0, 300, 100);
    EXPECT_EQ(panel.mMessageLabel.getBounds(), juce::Rectangle<int>(0, 0, 300, 50));
    EXPECT_EQ(panel.mProgressBar.getBounds(), juce::Rectangle<int>(10, 45, 280, 30));
    EXPECT_EQ(panel.mLaunchInstallerButton.getBounds(), juce::Rectangle<int>(20, 51, 110, 24));
    EXPECT_EQ(panel.mQuitButton.getBounds(), juce::Rectangle<int>(170, 51, 110, 24));
    EXPECT_TRUE(panel.mProgressBar.isVisible());
    EXPECT_FALSE(panel.mQuitButton.isVisible());
    panel.setBounds(0, 0, 300, 40);
    EXPECT_EQ(panel.mProgressBar.getBounds(), juce::Rectangle<int>(10, 10, 280, 20));
    panel.ShowButtons();
    EXPECT_FALSE(panel.mProgressBar.isVisible());
    EXPECT_TRUE(panel.mQuitButton.isVisible());
    EXPECT_TRUE(panel.mLaunchInstallerButton.isVisible());
}

TEST(UpdaterLookTest, ProgressBarDrawing)
{
    REQUIRE_DISPLAY();
    juce::ScopedJuceInitialiser_GUI gui;
    UpdaterLookAndFeel look;
    double progress = 0.0;
    juce::ProgressBar bar(progress);
    bar.setLookAndFeel(&look);
    bar.setColour(juce::ProgressBar::backgroundColourId, juce::Colours::black);
    const struct
    {
        double progress;
        int filled;
    } cases[] = {{0.5, 50}, {1.5, 100}, {-1.0, 0}};
    for (const auto& c : cases)
    {
        juce::Image image(juce::Image::ARGB, 100, 10, true);
        juce::Graphics g(image);
        look.drawProgressBar(g, bar, 100, 10, c.progress, {});
        int count = 0;
        for (int x = 0; x < 100; ++x)
            count += image.getPixelAt(x, 5) == juce::Colour(0xffadd8e6) ? 1 : 0;
        EXPECT_EQ(count, c.filled) << c.progress;
    }
    bar.setLookAndFeel(nullptr);
}

TEST_F(WindowTest, DownloadsResumesInstallsAndAsksForTheRelaunch)
{
    REQUIRE_DISPLAY();
    juce::ScopedJuceInitialiser_GUI gui;
    const std::string marker = mFolder.File("installed");
    Describe("#!/bin/sh\n[ \"$1\" = /VERYSILENT ] && touch '" + marker + "'\n# padding padding padding\n");
    int ended = -1;
    bool quit = false;
    UpdaterLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    {
        UpdaterWindow window("halx", mServer.BaseUrl(), [&] { quit = true; }, [&](int code) { ended = code; });
        window.StartUpdate();
        EXPECT_EQ(ended, -1);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.getName(), "Auto Update");
        EXPECT_TRUE(window.isAlwaysOnTop());
        Pump(20);
        EXPECT_EQ(window.GetPanel().mMessageLabel.getText(), "Downloading latest version...");
        for (int i = 0; i < 600 && !quit; ++i)
            Pump(50);
        EXPECT_TRUE(quit);
        EXPECT_TRUE(window.IsRelaunchRequested());
        EXPECT_TRUE(fs::exists(marker));
        // The broken transfer was resumed from where it stopped.
        std::vector<std::string> ranges;
        for (const auto& request : mServer.Requests())
        {
            if (request.mUri == "/files/setup.sh")
                ranges.push_back(request.Header("Range"));
        }
        ASSERT_EQ(ranges.size(), 2u);
        EXPECT_EQ(ranges[0], "");
        EXPECT_EQ(ranges[1].rfind("bytes=", 0), 0u);
        window.setVisible(false);
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

// The shipped program end to end: its window, the local server, the
// installer and the relaunch of the program named after "--".
TEST_F(WindowTest, ProgramRelaunchesAfterTheInstall)
{
    REQUIRE_DISPLAY();
    Describe("#!/bin/sh\nexit 0\n# padding padding padding padding\n");
    const std::string relaunch = mFolder.File("My Apps/relaunched.sh");
    fs::create_directories(mFolder.File("My Apps"));
    // Written aside then renamed, so the file is seen only once complete.
    Velmora::Test::WriteScript(relaunch, "for a in \"$@\"; do printf '[%s]' \"$a\"; done > '" +
                                             mFolder.File("relaunch.part") + "' && mv '" +
                                             mFolder.File("relaunch.part") + "' '" + mFolder.File("relaunch.txt") +
                                             "'\n");
    const int code = Velmora::Test::RunProcess(
        UPDATER_EXE, {"--product-sku", "halx", "--server", mServer.BaseUrl(), "--", relaunch, "a b", "c"},
        mFolder.File("out.txt"), {"VELMORA_DOWNLOADS_DIR=" + mFolder.File("Downloads")}, std::chrono::seconds(60));
    EXPECT_EQ(code, 0) << ReadFile(mFolder.File("out.txt"));
    // Wide bound: a loaded machine may start the detached relaunch late.
    for (int i = 0; i < 3000 && !fs::exists(mFolder.File("relaunch.txt")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReadFile(mFolder.File("relaunch.txt")), "[a b][c]");
    EXPECT_FALSE(fs::exists(mFolder.File("Downloads/setup.sh")));
}

// A chunked transfer cut halfway is resumed like one of known length, and the run ends installed.
TEST_F(WindowTest, ProgramResumesACutChunkedDownload)
{
    REQUIRE_DISPLAY();
    const std::string marker = mFolder.File("installed");
    Describe("#!/bin/sh\ntouch '" + marker + "'\n# padding padding padding padding padding\n", true, true);
    const int code = Velmora::Test::RunProcess(UPDATER_EXE, {"--product-sku", "halx", "--server", mServer.BaseUrl()},
                                               mFolder.File("out.txt"),
                                               {"VELMORA_DOWNLOADS_DIR=" + mFolder.File("Downloads")},
                                               std::chrono::seconds(60));
    EXPECT_EQ(code, 0) << ReadFile(mFolder.File("out.txt"));
    EXPECT_TRUE(fs::exists(marker));
    std::vector<std::string> ranges;
    for (const auto& request : mServer.Requests())
    {
        if (request.mUri == "/files/setup.sh")
            ranges.push_back(request.Header("Range"));
    }
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[1].rfind("bytes=", 0), 0u);
    EXPECT_FALSE(fs::exists(mFolder.File("Downloads/setup.sh")));
}

// The server refuses the installer (a front server's 527): the window says "Update failed.",
// the program ends with 0 (the window has told the user) and leaves no file behind.
TEST_F(WindowTest, ProgramEndsWithZeroAfterAFailedDownload)
{
    REQUIRE_DISPLAY();
    Describe("#!/bin/sh\nexit 0\n");
    Route refused;
    refused.mStatus = 527;
    refused.mBody = "origin unreachable";
    mServer.SetRoute("/files/setup.sh", refused);
    const int code = Velmora::Test::RunProcess(UPDATER_EXE, {"--product-sku", "halx", "--server", mServer.BaseUrl()},
                                               mFolder.File("out.txt"),
                                               {"VELMORA_DOWNLOADS_DIR=" + mFolder.File("Downloads")},
                                               std::chrono::seconds(60));
    const std::string out = ReadFile(mFolder.File("out.txt"));
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("Update failed: the server answered 527 to " + mServer.BaseUrl() + "/files/setup.sh."),
              std::string::npos)
        << out;
    EXPECT_TRUE(fs::exists(mFolder.File("Downloads")));
    EXPECT_FALSE(fs::exists(mFolder.File("Downloads/setup.sh")));
}

TEST_F(WindowTest, ProgramRefusesAnUnverifiableDownload)
{
    REQUIRE_DISPLAY();
    Describe("#!/bin/sh\nexit 0\n", false);
    const int code = Velmora::Test::RunProcess(UPDATER_EXE, {"--product-sku", "halx", "--server", mServer.BaseUrl()},
                                               mFolder.File("out.txt"),
                                               {"VELMORA_DOWNLOADS_DIR=" + mFolder.File("Downloads")});
    EXPECT_EQ(code, 1);
    EXPECT_NE(ReadFile(mFolder.File("out.txt")).find("Update failed: the download of halx cannot be verified"),
              std::string::npos)
        << ReadFile(mFolder.File("out.txt"));
    EXPECT_FALSE(fs::exists(mFolder.File("Downloads/setup.sh")));
}

// Not skipped without a display: this is the case it is about. The program says why it
// cannot run and ends with 1 before it asks the server anything, so nothing is downloaded.
TEST_F(WindowTest, ProgramWithoutADisplayEndsBeforeAnyDownload)
{
    Describe("#!/bin/sh\nexit 0\n# padding padding padding padding\n");
    // A display number that no X server serves here.
    int dead = 990;
    while (dead < 999 && fs::exists("/tmp/.X11-unix/X" + std::to_string(dead)))
        ++dead;
    const struct
    {
        const char* name;
        std::string env;
    } cases[] = {
        {"unset", "DISPLAY"},
        {"empty", "DISPLAY="},
        {"no server", "DISPLAY=:" + std::to_string(dead)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        mServer.ClearRequests();
        const int code = Velmora::Test::RunProcess(
            UPDATER_EXE, {"--product-sku", "halx", "--server", mServer.BaseUrl()}, mFolder.File("out.txt"),
            {c.env, "VELMORA_DOWNLOADS_DIR=" + mFolder.File("Downloads")});
        const std::string out = ReadFile(mFolder.File("out.txt"));
        EXPECT_EQ(code, 1) << out; // -1 would be a crash or a hang
        EXPECT_NE(out.find("the updater needs a display to show its window"), std::string::npos) << out;
        EXPECT_TRUE(mServer.Requests().empty());
        EXPECT_FALSE(fs::exists(mFolder.File("Downloads/setup.sh")));
    }
}
