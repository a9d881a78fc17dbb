#pragma once

// The built bundle's editor in JUCE's VST3 host: the instance, its editor in a window on the
// X display, the message loop that runs the plug-in's dispatch while the editor is open, the
// window's pixels read back from the X server, real pointer events through XTest, and the
// process's CPU time and resident size.

#include "src/tests/plugintesthost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "src/tests/xdisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Xlib's short macro names clash with the test framework's and JUCE's.
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef Always
#undef Success

#include <cctype>
#include <ctime>
#include <initializer_list>
#include <filesystem>
#include <fstream>
#include <functional>
#include <csignal>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace PluginTest {

// A bare Xvfb has no window manager: the atoms a window manager would create are made first
// (and kept by an open connection), else the toolkit's property calls on desktop windows fail.
// False without a display.
inline bool PrepareDisplay()
{
    static Display* const display = [] {
        Display* d = TestDisplay::Open();
        if (d == nullptr)
            return d;
        for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                 "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                 "_NET_WM_STATE_ABOVE", "_XEMBED", "_XEMBED_INFO"})
            XInternAtom(d, name, 0);
        XSync(d, 0);
        return d;
    }();
    return display != nullptr;
}

// An X server of the tests' own with a screen of a given size, for a display too small for
// what a test shows (the pixels are read back from the screen, so a window must fit). Started
// before anything opens the display: it becomes the process's DISPLAY, and ends with the
// process (the X connections stay open until the very end).
class OwnDisplayServer
{
public:
    // Starts Xvfb when there is no current display (current, a connection to it, is null) or its
    // screen is smaller than width x height; keeps the current display when Xvfb cannot start.
    void StartIfSmallerThan(Display* current, int width, int height)
    {
        if (current != nullptr)
        {
            const Screen* screen = DefaultScreenOfDisplay(current);
            if (WidthOfScreen(screen) >= width && HeightOfScreen(screen) >= height)
                return;
        }
        const std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // Display numbers from 100 up: the low ones belong to desktops and to xvfb-run.
        for (int display = 100; display < 200; ++display)
        {
            if (access(("/tmp/.X" + std::to_string(display) + "-lock").c_str(), F_OK) == 0)
                continue;
            const std::string number = Start(display, geometry);
            if (!number.empty())
            {
                setenv("DISPLAY", (":" + number).c_str(), 1);
                return;
            }
        }
    }

private:
    // Xvfb on :display; its number once it accepts connections, empty when it did not start.
    std::string Start(int display, const std::string& geometry)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return {};
        const std::string fd = std::to_string(ready[1]);
        const std::string name = ":" + std::to_string(display);
        mPid = fork();
        if (mPid == 0)
        {
            close(ready[0]);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", geometry.c_str(),
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        char c = 0;
        while (mPid > 0 && read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ready[0]);
        if (number.empty())
            Stop();
        return number;
    }

    void Stop()
    {
        if (mPid <= 0)
            return;
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
        mPid = -1;
    }

    pid_t mPid = -1;
};

// What an editor test suite sets up once: a folder of the run for the plug-in's user data
// ("data", and with a home of its own "home" as HOME and the XDG folders), set before the bundle
// is first loaded; an X server of its own when the display is smaller than the screen asked
// for; JUCE's GUI runtime. Start from SetUpTestSuite, Stop from TearDownTestSuite.
class EditorSuite
{
public:
    void Start(const char* prefix, int screenWidth, int screenHeight, bool ownHome)
    {
        std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
        {
            mFolder = pattern;
            std::filesystem::create_directories(mFolder / "data");
            setenv("VELMORA_PROGRAMDATA_DIR", (mFolder / "data").c_str(), 1);
            if (ownHome)
            {
                std::filesystem::create_directories(mFolder / "home");
                setenv("HOME", (mFolder / "home").c_str(), 1);
                setenv("XDG_CONFIG_HOME", (mFolder / "home/.config").c_str(), 1);
                setenv("XDG_DATA_HOME", (mFolder / "home/.local/share").c_str(), 1);
            }
        }
        // The connection that looks at the screen stays open until the lasting one is: were it
        // the server's last client, the server would reset as it leaves and drop the next one.
        Display* current = TestDisplay::Open();
        mServer.StartIfSmallerThan(current, screenWidth, screenHeight);
        mDisplay = PrepareDisplay();
        if (current != nullptr)
            XCloseDisplay(current);
        mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void Stop()
    {
        mJuce.reset();
        if (!mFolder.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(mFolder, ignored);
        }
    }
    // Empty when no folder could be made.
    std::filesystem::path DataFolder() const { return mFolder.empty() ? mFolder : mFolder / "data"; }
    // Whether the suite's display opened (use HALX_REQUIRE_X_DISPLAY in SetUp).
    bool HasDisplay() const { return mDisplay; }

    // The GUI size (an index into the description's resolutions, of count) in the preference
    // file every new instance reads: an internal control that no host sees.
    void SetGuiSize(int index, int count) const
    {
        const std::filesystem::path file = DataFolder() / "Velmora/halcyonx_vst3/tmp/plugin.pref.xml";
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n  <param name=\"GUI Size\" value=\""
                            << static_cast<float>(index) / static_cast<float>(count - 1) << "\"/>\n</rootnode>\n";
    }

private:
    std::filesystem::path mFolder;
    OwnDisplayServer mServer;
    bool mDisplay = false;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce;
};

inline juce::AudioProcessorParameter* ParameterNamed(juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName(256) == name)
            return parameter;
    return nullptr;
}

// Runs the host's message loop; the plug-in's timers and X events run in it while its editor
// is attached to the host's run loop.
inline void Pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Pumps until the condition holds or the time is out; the condition's last answer.
inline bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return condition();
        Pump(10);
    }
    return true;
}

// The instance's editor on the desktop at a place of its own, as a host's plug-in window.
class EditorWindow
{
public:
    EditorWindow(juce::AudioPluginInstance& instance, juce::Point<int> topLeft = {0, 0})
        : mEditor(instance.createEditorIfNeeded())
    {
        if (mEditor == nullptr)
            return;
        mEditor->setTopLeftPosition(topLeft);
        mEditor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        mEditor->setVisible(true);
    }
    ~EditorWindow() { Close(); }
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    void Close() { mEditor.reset(); }
    juce::AudioProcessorEditor* Editor() const { return mEditor.get(); }
    explicit operator bool() const { return mEditor != nullptr; }
    juce::Rectangle<int> ScreenBounds() const { return mEditor ? mEditor->getScreenBounds() : juce::Rectangle<int>(); }

private:
    std::unique_ptr<juce::AudioProcessorEditor> mEditor;
};

// Keys and buttons an earlier process left held on the shared display (it ended between a press
// and its release) are released, each named on stderr: a held Ctrl or button 1 turns every click
// of this process into a Ctrl-click or a drag.
inline void ReleaseHeldInput(Display* display)
{
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (int code = 8; code < 256; ++code)
        if ((keys[code / 8] & (1 << (code % 8))) != 0)
        {
            const KeySym symbol = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
            const char* name = XKeysymToString(symbol);
            std::fprintf(stderr, "X display: key %d (%s) was held by an earlier client, released\n", code,
                         name != nullptr ? name : "?");
            XTestFakeKeyEvent(display, static_cast<unsigned>(code), 0, CurrentTime);
        }
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
    for (unsigned button = 1; button <= 5; ++button)
        if ((mask & (Button1Mask << (button - 1))) != 0)
        {
            std::fprintf(stderr, "X display: button %u was held by an earlier client, released\n", button);
            XTestFakeButtonEvent(display, button, 0, CurrentTime);
        }
    XSync(display, 0);
}

// The X connection of the tests' own probes (pixels, pointer, keys), apart from JUCE's; the
// display's input starts released.
inline Display* ProbeDisplay()
{
    static Display* const display = [] {
        Display* opened = TestDisplay::Open();
        if (opened != nullptr)
            ReleaseHeldInput(opened);
        return opened;
    }();
    return display;
}

inline juce::Rectangle<int> ScreenArea()
{
    Display* display = ProbeDisplay();
    if (display == nullptr)
        return {};
    const Screen* screen = DefaultScreenOfDisplay(display);
    return {0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
}

// What the X server shows in the area (clipped to the screen), as an RGB image.
inline juce::Image Capture(juce::Rectangle<int> area)
{
    Display* display = ProbeDisplay();
    area = area.getIntersection(ScreenArea());
    if (display == nullptr || area.isEmpty())
        return {};
    XSync(display, 0);
    XImage* pixels = XGetImage(display, DefaultRootWindow(display), area.getX(), area.getY(),
                               static_cast<unsigned>(area.getWidth()), static_cast<unsigned>(area.getHeight()),
                               AllPlanes, ZPixmap);
    if (pixels == nullptr)
        return {};
    juce::Image image(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    {
        juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const unsigned long p = XGetPixel(pixels, x, y);
                data.setPixelColour(x, y,
                                    juce::Colour(static_cast<juce::uint8>((p >> 16) & 0xff),
                                                 static_cast<juce::uint8>((p >> 8) & 0xff),
                                                 static_cast<juce::uint8>(p & 0xff)));
            }
    }
    XDestroyImage(pixels);
    return image;
}

inline bool SavePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream(image, out);
}

// The number of distinct colours among a grid of samples: a blank or one-colour window has 1.
inline int DistinctColours(const juce::Image& image, int step = 7)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += step)
        for (int x = 0; x < image.getWidth(); x += step)
            colours.insert(image.getPixelAt(x, y).getARGB());
    return static_cast<int>(colours.size());
}

// The bounds of the pixels that differ between two images of one size (empty when none).
inline juce::Rectangle<int> ChangedArea(const juce::Image& a, const juce::Image& b, int threshold = 24)
{
    if (a.getBounds() != b.getBounds())
        return {};
    int left = a.getWidth(), top = a.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const juce::Colour p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            const int d = std::abs(p.getRed() - q.getRed()) + std::abs(p.getGreen() - q.getGreen()) +
                          std::abs(p.getBlue() - q.getBlue());
            if (d > threshold)
            {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>(left, top, right - left + 1, bottom - top + 1);
}

// Real pointer events through the X server's test extension, at screen coordinates.
inline void PointerMove(juce::Point<int> at)
{
    if (Display* display = ProbeDisplay())
    {
        XTestFakeMotionEvent(display, -1, at.x, at.y, CurrentTime);
        XFlush(display);
    }
}

inline void PointerButton(bool down)
{
    if (Display* display = ProbeDisplay())
    {
        XTestFakeButtonEvent(display, 1, down ? 1 : 0, CurrentTime);
        XFlush(display);
    }
}

// Clicks of the mouse wheel with the pointer at a point: down the page for a positive count
// (X button 5), up for a negative one (button 4).
inline void Wheel(juce::Point<int> at, int clicks)
{
    PointerMove(at);
    Pump(30);
    Display* display = ProbeDisplay();
    for (int i = 0; display != nullptr && i < std::abs(clicks); ++i)
    {
        const unsigned button = clicks > 0 ? 5 : 4;
        XTestFakeButtonEvent(display, button, 1, CurrentTime);
        XTestFakeButtonEvent(display, button, 0, CurrentTime);
        XFlush(display);
        Pump(20);
    }
    Pump(50);
}

inline void DoubleClick(juce::Point<int> at)
{
    PointerMove(at);
    Pump(30);
    for (int i = 0; i < 2; ++i)
    {
        PointerButton(true);
        Pump(20);
        PointerButton(false);
        Pump(20);
    }
    Pump(50);
}

// Real key events through the X server's test extension: they reach the window that has the
// keyboard focus (or, without one, the window under the pointer).
inline void Key(KeySym symbol, bool down)
{
    if (Display* display = ProbeDisplay())
    {
        const KeyCode code = XKeysymToKeycode(display, symbol);
        if (code != 0)
            XTestFakeKeyEvent(display, code, down ? 1 : 0, CurrentTime);
        XFlush(display);
    }
}

// A key pressed and released, with modifier keys held around it.
inline void PressKey(KeySym symbol, std::initializer_list<KeySym> modifiers = {})
{
    for (KeySym modifier : modifiers)
        Key(modifier, true);
    Key(symbol, true);
    Pump(15);
    Key(symbol, false);
    for (KeySym modifier : modifiers)
        Key(modifier, false);
    Pump(15);
}

// Letters, digits and spaces typed on the keyboard (capitals with shift).
inline void TypeText(const std::string& text)
{
    for (const char c : text)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == ' ')
            PressKey(XK_space);
        else if (c == '_')
            PressKey(XK_minus, {XK_Shift_L});
        else if (std::isupper(u) != 0)
            PressKey(static_cast<KeySym>(std::tolower(u)), {XK_Shift_L});
        else
            PressKey(static_cast<KeySym>(u));
    }
    Pump(30);
}

// A press, a drag in steps and a release, the message loop running between the events.
inline void Drag(juce::Point<int> from, juce::Point<int> to, int steps = 12)
{
    PointerMove(from);
    Pump(30);
    PointerButton(true);
    Pump(30);
    for (int i = 1; i <= steps; ++i)
    {
        PointerMove(from + (to - from) * i / steps);
        Pump(15);
    }
    Pump(30);
    PointerButton(false);
    Pump(50);
}

inline void Click(juce::Point<int> at)
{
    PointerMove(at);
    Pump(30);
    PointerButton(true);
    Pump(30);
    PointerButton(false);
    Pump(50);
}

// The process's CPU time (all threads) in seconds.
inline double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The process's resident size in bytes.
inline std::size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Records the host-side edits of the instance: gesture begin, value and gesture end, in order.
class EditRecorder : public juce::AudioProcessorListener
{
public:
    struct Edit
    {
        char mKind; // 'b' begin, 'p' perform (a value), 'e' end
        int mIndex;
        float mValue;
    };
    explicit EditRecorder(juce::AudioPluginInstance& instance) : mInstance(instance) { instance.addListener(this); }
    ~EditRecorder() override { mInstance.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        Add({'p', index, value});
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override { Add({'b', index, 0.0f}); }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override { Add({'e', index, 0.0f}); }

    std::vector<Edit> For(int index)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        std::vector<Edit> edits;
        for (const Edit& edit : mEdits)
            if (edit.mIndex == index)
                edits.push_back(edit);
        return edits;
    }
    void Clear()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mEdits.clear();
    }

private:
    void Add(const Edit& edit)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mEdits.push_back(edit);
    }
    juce::AudioPluginInstance& mInstance;
    std::mutex mMutex;
    std::vector<Edit> mEdits;
};

} // namespace PluginTest
