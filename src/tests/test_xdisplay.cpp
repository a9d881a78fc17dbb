// The GUI tests' display connection: a named display that comes up late is waited for, one that
// never comes is missing after the patience, and the reason tells a run without X from a broken
// one. Each case names an X server of its own (started here, or none).

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

// After the test framework: Xlib's short macro names clash with it.
#include "src/tests/xdisplay.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// DISPLAY as the case sets it (null: unset), the run's own restored after it.
class ScopedDisplayName
{
public:
    explicit ScopedDisplayName(const char* value)
    {
        if (const char* saved = std::getenv("DISPLAY"))
            mSaved = saved;
        if (value == nullptr)
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", value, 1);
    }
    explicit ScopedDisplayName(const std::string& value) : ScopedDisplayName(value.c_str()) {}
    ~ScopedDisplayName()
    {
        if (mSaved)
            setenv("DISPLAY", mSaved->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

private:
    std::optional<std::string> mSaved;
};

// A display number that no server holds, from first up to a hundred more (300 and up: below are
// desktops', xvfb-run's and the editor tests' own servers). The cases run side by side: each
// starts from a first of its own.
int FreeDisplayNumber(int first)
{
    for (int number = first; number < first + 100; ++number)
        if (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) != 0 &&
            access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) != 0)
            return number;
    return -1;
}

// ":number" (appended: the compiler's bounds check misreads a string built in front of a number).
std::string DisplayName(int number)
{
    std::string name = ":";
    name += std::to_string(number);
    return name;
}

// Xvfb on a display number, coming up a while after it is started (as one busy or resetting
// answers late); ended with the case (or with this process).
class LateServer
{
public:
    ~LateServer()
    {
        if (mPid > 0)
        {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
    }
    // Forked from the case's own thread: the parent-death signal follows the thread that forked,
    // and a helper thread's end would take the server with it.
    void Start(int number, milliseconds delay)
    {
        const std::string name = DisplayName(number);
        const timespec wait{static_cast<time_t>(delay.count() / 1000),
                            static_cast<long>(delay.count() % 1000) * 1000000L};
        mPid = fork();
        if (mPid == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            nanosleep(&wait, nullptr);
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "320x240x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
    }

private:
    pid_t mPid = -1;
};

bool XvfbInstalled()
{
    return std::system("command -v Xvfb > /dev/null 2>&1") == 0;
}

TEST(TestDisplay, WaitsForANamedDisplayThatComesUpLate)
{
    if (!XvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    const int number = FreeDisplayNumber(300);
    ASSERT_GE(number, 0) << "no free display number";
    ScopedDisplayName name(DisplayName(number));
    ASSERT_EQ(XOpenDisplay(nullptr), nullptr) << "the display is up before its server started";

    // The server comes up a while after the first attempt.
    LateServer server;
    server.Start(number, milliseconds(600));
    // A patience well past the server's own start-up, which takes seconds on a loaded machine.
    Display* display = TestDisplay::Open(std::chrono::seconds(60));
    ASSERT_NE(display, nullptr) << "the display of the server started late did not open within 60 s";
    EXPECT_GT(WidthOfScreen(DefaultScreenOfDisplay(display)), 0);
    XCloseDisplay(display);
}

TEST(TestDisplay, ANamedDisplayThatNeverComesIsMissingAfterThePatienceAndSaysSo)
{
    const int number = FreeDisplayNumber(400);
    ASSERT_GE(number, 0) << "no free display number";
    const std::string named = DisplayName(number);
    ScopedDisplayName name(named);
    ASSERT_TRUE(TestDisplay::Named());

    const auto start = Clock::now();
    EXPECT_EQ(TestDisplay::Open(milliseconds(300)), nullptr);
    EXPECT_GE(Clock::now() - start, milliseconds(300)) << "given up before the patience";
    EXPECT_LT(Clock::now() - start, milliseconds(30000)) << "still trying long after the patience";
    // The failure's message names the display that did not open.
    EXPECT_NE(TestDisplay::Missing().find("DISPLAY=" + named), std::string::npos) << TestDisplay::Missing();
    EXPECT_NE(TestDisplay::Missing().find("did not open"), std::string::npos) << TestDisplay::Missing();
}

TEST(TestDisplay, WithoutANamedDisplayNothingIsTriedAndTheReasonIsNoDisplay)
{
    for (const char* value : {static_cast<const char*>(nullptr), ""})
    {
        SCOPED_TRACE(value == nullptr ? "DISPLAY unset" : "DISPLAY empty");
        ScopedDisplayName name(value);
        EXPECT_FALSE(TestDisplay::Named());
        const auto start = Clock::now();
        EXPECT_EQ(TestDisplay::Open(), nullptr);
        EXPECT_LT(Clock::now() - start, milliseconds(100)) << "waited for a display that no one named";
        EXPECT_EQ(TestDisplay::Missing(), "no X display (DISPLAY is not set)");
    }
}

// The rule of a test that needs the display: it fails when a named display did not open (the
// skip, without one, shows in the GUI test programs run without DISPLAY).
void NeedsADisplayThatDidNotOpen()
{
    HALX_REQUIRE_X_DISPLAY(false);
}

TEST(TestDisplay, ATestWhoseNamedDisplayDidNotOpenFails)
{
    ScopedDisplayName name(DisplayName(FreeDisplayNumber(400)));
    EXPECT_FATAL_FAILURE(NeedsADisplayThatDidNotOpen(), "did not open");
}

} // namespace
