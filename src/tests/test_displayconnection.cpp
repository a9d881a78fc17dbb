// The bundle hosted with no editor open, the way a render server or a host started without a
// display runs it: it reaches no X server, with or without a display named; a host that renders
// it outlives the end of the X server it was started on; and the plug-in's message thread sleeps
// while the host plays silence, whatever the display's other clients do. Each case runs in a
// child process of its own (an X server's end ends the process whose connection it was).
#include "src/tests/plugintesthost.h"

#include <gtest/gtest.h>

// After the test framework and JUCE: Xlib's short macro names clash with them.
#include <X11/Xlib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Attempts to reach an X server (its local socket, or a TCP port of the X range) made by any
// library of this process, counted by the connect() below.
std::atomic<int> gXConnects{0};

bool IsXServerAddress(const sockaddr* address, socklen_t length)
{
    if (address == nullptr)
        return false;
    if (address->sa_family == AF_UNIX && length > offsetof(sockaddr_un, sun_path))
    {
        // Abstract names begin with a zero byte: the whole name is compared.
        const auto* local = reinterpret_cast<const sockaddr_un*>(address);
        const std::string path(local->sun_path, length - offsetof(sockaddr_un, sun_path));
        return path.find(".X11-unix") != std::string::npos;
    }
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in))
    {
        const int port = ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
        return port >= 6000 && port < 6100;
    }
    return false;
}

} // namespace

// In front of the C library's for every library of the process (Xlib's and xcb's among them).
extern "C" int connect(int fd, const sockaddr* address, socklen_t length)
{
    using Connect = int (*)(int, const sockaddr*, socklen_t);
    static const auto next = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    if (IsXServerAddress(address, length))
        ++gXConnects;
    return next(fd, address, length);
}

namespace {

using Clock = std::chrono::steady_clock;

// An Xvfb of this case's own on a display number above those of desktops, xvfb-run and the
// other tests' servers; ended with the case, or earlier by it.
class OwnServer
{
public:
    ~OwnServer() { Kill(); }

    // The display's name once the server accepts connections; empty when none came up.
    std::string Start()
    {
        for (int number = 1500 + static_cast<int>(getpid() % 300), tried = 0; tried < 40; ++number, ++tried)
        {
            const std::string digits = std::to_string(number);
            if (access(("/tmp/.X" + digits + "-lock").c_str(), F_OK) == 0 ||
                access(("/tmp/.X11-unix/X" + digits).c_str(), F_OK) == 0)
                continue;
            int ready[2];
            if (pipe(ready) != 0)
                return {};
            mPid = fork();
            if (mPid == 0)
            {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                close(ready[0]);
                dup2(ready[1], 3);
                const std::string name = ":" + digits;
                execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", "3", "-screen", "0", "320x240x24", "-nolisten",
                       "tcp", "-noreset", static_cast<char*>(nullptr));
                _exit(127);
            }
            close(ready[1]);
            // The server writes its number once it accepts connections; one that ends first
            // (the number taken meanwhile) writes nothing.
            char written[16] = {};
            const ssize_t count = read(ready[0], written, sizeof(written) - 1);
            close(ready[0]);
            if (count > 0)
                return ":" + digits;
            Kill();
        }
        return {};
    }

    // Its clients' connections end at once; its socket and lock go with it.
    void Kill()
    {
        if (mPid <= 0)
            return;
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
        mPid = -1;
    }

private:
    pid_t mPid = -1;
};

bool XvfbInstalled()
{
    return std::system("command -v Xvfb > /dev/null 2>&1") == 0;
}

// The bundle through JUCE's hosting, playing a held chord on a thread of its own as an audio
// thread does, until it is stopped.
class RenderingHost
{
public:
    RenderingHost()
    {
        mInstance = PluginTest::LoadBundle(48000.0, 512);
        if (mInstance == nullptr)
            return;
        mInstance->prepareToPlay(48000.0, 512);
        mRenderer = std::thread([this] {
            juce::AudioBuffer<float> buffer(std::max(2, mInstance->getTotalNumOutputChannels()), 512);
            juce::MidiBuffer midi;
            for (int note : {48, 55, 60, 64})
                midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.9f), 0);
            while (!mStop.load())
            {
                buffer.clear();
                mInstance->processBlock(buffer, midi);
                midi.clear();
                if (buffer.getMagnitude(0, 0, buffer.getNumSamples()) > 0.0f)
                    mSounded.store(true);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~RenderingHost()
    {
        mStop.store(true);
        if (mRenderer.joinable())
            mRenderer.join();
        if (mInstance != nullptr)
            mInstance->releaseResources();
        mInstance.reset();
    }
    bool Loaded() const { return mInstance != nullptr; }
    // Waits for the first sound (generous: a loaded machine).
    bool Sounded() const
    {
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (!mSounded.load() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return mSounded.load();
    }

private:
    std::unique_ptr<juce::AudioPluginInstance> mInstance;
    std::thread mRenderer;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mSounded{false};
};

// Another client of the display moving a window of its own all the while, as a busy desktop's
// clients do; nothing when the display does not open.
class BusyDisplay
{
public:
    explicit BusyDisplay(const std::string& name) : mDisplay(XOpenDisplay(name.c_str()))
    {
        if (mDisplay == nullptr)
            return;
        mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 40, 40, 0, 0, 0);
        XMapWindow(mDisplay, mWindow);
        XFlush(mDisplay);
        mMover = std::thread([this] {
            for (int step = 0; !mStop.load(); ++step)
            {
                XMoveWindow(mDisplay, mWindow, step % 100, 0);
                XFlush(mDisplay);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~BusyDisplay()
    {
        mStop.store(true);
        if (mMover.joinable())
            mMover.join();
        if (mDisplay != nullptr)
            XCloseDisplay(mDisplay);
    }
    bool Open() const { return mDisplay != nullptr; }

private:
    Display* mDisplay;
    unsigned long mWindow = 0;
    std::thread mMover;
    std::atomic<bool> mStop{false};
};

// The id of this process's thread of that name; 0 when there is none.
long ThreadNamed(const std::string& name)
{
    long found = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(tasks))
        {
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string line;
            if (entry->d_name[0] != '.' && std::getline(comm, line) && line == name)
                found = std::stol(entry->d_name);
        }
        closedir(tasks);
    }
    return found;
}

// How often the thread has gone to sleep and been woken so far.
long Wakeups(long thread)
{
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

// How a child process ended: its exit status, or 128 + the signal that ended it.
int Outcome(pid_t child)
{
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

enum ChildFailure
{
    kNotLoaded = 10,
    kSilent = 11,
    kReachedX = 12,
    kNoMessageThread = 13,
    kAwake = 14,
    kNoDisplay = 15,
};

TEST(DisplayConnection, AnInstanceWithNoEditorReachesNoXServer)
{
    struct Case
    {
        const char* name;
        bool named; // DISPLAY names a running server of the case's own; unset otherwise
    };
    for (const Case& c : {Case{"DISPLAY unset", false}, Case{"DISPLAY naming a running server", true}})
    {
        SCOPED_TRACE(c.name);
        OwnServer server;
        std::string display;
        if (c.named)
        {
            if (!XvfbInstalled())
                continue;
            display = server.Start();
            ASSERT_FALSE(display.empty()) << "no X server of the case's own came up";
        }
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            if (c.named)
                setenv("DISPLAY", display.c_str(), 1);
            else
                unsetenv("DISPLAY");
            int result = 0;
            {
                juce::ScopedJuceInitialiser_GUI juce;
                RenderingHost host;
                if (!host.Loaded())
                    result = kNotLoaded;
                else if (!host.Sounded())
                    result = kSilent;
                // The instance's timers run on its message thread meanwhile.
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
            if (result == 0 && gXConnects.load() > 0)
                result = kReachedX;
            std::_Exit(result);
        }
        EXPECT_EQ(Outcome(child), 0) << "10: not loaded, 11: silent, 12: an X server was reached";
    }
}

TEST(DisplayConnection, AHostRenderingWithNoEditorOutlivesItsXServer)
{
    if (!XvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    // A child that ended early must not end this process at the write to it.
    signal(SIGPIPE, SIG_IGN);
    // Several rounds: the end of the server met the process at different points of its work.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        OwnServer server;
        const std::string display = server.Start();
        ASSERT_FALSE(display.empty()) << "no X server of the case's own came up";
        int toParent[2];
        int toChild[2];
        ASSERT_EQ(pipe(toParent), 0);
        ASSERT_EQ(pipe(toChild), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            setenv("DISPLAY", display.c_str(), 1);
            int result = 0;
            {
                juce::ScopedJuceInitialiser_GUI juce;
                RenderingHost host;
                if (!host.Loaded())
                    result = kNotLoaded;
                else if (!host.Sounded())
                    result = kSilent;
                const char ready = static_cast<char>(result);
                [[maybe_unused]] const auto written = write(toParent[1], &ready, 1);
                // Rendering on while the server ends, and a while after.
                char gone = 0;
                [[maybe_unused]] const auto got = read(toChild[0], &gone, 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(300 + 300 * round));
            }
            std::_Exit(result);
        }
        close(toParent[1]);
        close(toChild[0]);
        char ready = -1;
        ASSERT_EQ(read(toParent[0], &ready, 1), 1) << "the host ended before it rendered";
        ASSERT_EQ(ready, 0) << "10: not loaded, 11: silent";
        server.Kill();
        const char gone = 1;
        ASSERT_EQ(write(toChild[1], &gone, 1), 1);
        EXPECT_EQ(Outcome(child), 0) << "the host ended with the X server (exit status, or 128 + signal)";
        close(toParent[0]);
        close(toChild[1]);
    }
}

TEST(DisplayConnection, ThePluginsMessageThreadSleepsWhileTheHostPlaysSilenceOnABusyDisplay)
{
    if (!XvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
    OwnServer server;
    const std::string display = server.Start();
    ASSERT_FALSE(display.empty()) << "no X server of the case's own came up";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        setenv("DISPLAY", display.c_str(), 1);
        int result = 0;
        {
            juce::ScopedJuceInitialiser_GUI juce;
            // A transport stopped: the host still runs blocks, of silence.
            auto instance = PluginTest::LoadBundle(48000.0, 512);
            if (instance == nullptr)
                std::_Exit(kNotLoaded);
            instance->prepareToPlay(48000.0, 512);
            std::atomic<bool> stop{false};
            std::thread audio([&] {
                juce::AudioBuffer<float> buffer(std::max(2, instance->getTotalNumOutputChannels()), 512);
                juce::MidiBuffer midi;
                while (!stop.load())
                {
                    buffer.clear();
                    instance->processBlock(buffer, midi);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            });
            BusyDisplay busy(display);
            const long thread = ThreadNamed("Halx messages");
            // The instance's start-up work (its first state exchange, the first blocks) wakes
            // the thread for a while: a second in which it woke at most a few times shows it
            // asleep. A thread that something keeps awake never has one.
            constexpr long kFewWakeups = 5;
            long fewest = -1;
            const auto end = Clock::now() + std::chrono::seconds(30);
            while (thread != 0 && busy.Open() && Clock::now() < end && (fewest < 0 || fewest > kFewWakeups))
            {
                const long before = Wakeups(thread);
                std::this_thread::sleep_for(std::chrono::seconds(1));
                const long woken = Wakeups(thread) - before;
                fewest = fewest < 0 ? woken : std::min(fewest, woken);
            }
            stop.store(true);
            audio.join();
            instance->releaseResources();
            instance.reset();
            if (!busy.Open())
                result = kNoDisplay;
            else if (thread == 0)
                result = kNoMessageThread;
            else if (fewest > kFewWakeups)
            {
                std::fprintf(stderr, "the message thread woke at least %ld times in every second of 30\n", fewest);
                result = kAwake;
            }
        }
        std::_Exit(result);
    }
    EXPECT_EQ(Outcome(child), 0) << "10: not loaded, 13: no message thread of the plug-in's own, 14: kept awake, "
                                    "15: the display did not open for its other client";
}

} // namespace
