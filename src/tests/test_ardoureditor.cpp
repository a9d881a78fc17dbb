// The plug-in's editor in Ardour 7's GUI on the X display, as a VST3 and as a VST2 plug-in: a
// session made with Ardour's Lua tool holds the plug-in on a MIDI track and marks its editor
// window open, Ardour opens the session
// and the window, the editor's own X window shows inside it with the product's art, Ardour's
// log has no error, and the session still plays a note afterwards. Skipped without Ardour or a
// display.
#include "ardourtesthost.h"
#include "editortesthost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using namespace ArdourTest;

// No first-run wizard, no engine dialog: the dummy backend starts by itself, and plug-ins come
// from the scanned cache only.
const char* const kUserConfig = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="discover-plugins" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="2" input-latency="0" output-latency="0" input-channels="0" output-channels="0" active="1" use-buffered-io="0" midi-option="" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
)xml";

const char* const kCreate = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session(SESSION_DIR, "halx", 48000)
assert(s, "no session")
local tl = s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, ARDOUR.PluginInfo(), nil, nil, 1, "Synth", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local route = tl:front()
local p = ARDOUR.LuaAPI.new_plugin(s, "Halx V3", ARDOUR.PluginType.PLUGIN_TYPE, "")
assert(not p:isnil(), "no plug-in")
assert(route:add_processor_by_index(p, 0, nil, true) == 0, "not added")
print("ids " .. route:to_stateful():id():to_s() .. " " .. p:to_stateful():id():to_s())
s:save_state("", false, false, false, false, false)
print("saved")
)lua";

// A note through the track's input; the track's peak before and while it sounds.
const char* const kPlay = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
local s = load_session(SESSION_DIR, "halx")
assert(s, "not reopened")
local r = s:route_by_name("Synth")
local t = r:to_track():to_midi_track()
local parser = ARDOUR.RawMidiParser()
function send(a, b, c)
  for _, byte in ipairs({a, b, c}) do
    if parser:process_byte(byte) then
      t:write_immediate_event(Evoral.EventType.MIDI_EVENT, parser:buffer_size(), parser:midi_buffer())
    end
  end
end
ARDOUR.LuaAPI.usleep(300000)
print("before " .. r:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak))
send(0x90, 60, 110)
ARDOUR.LuaAPI.usleep(800000)
print("during " .. r:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak))
send(0x80, 60, 0)
)lua";

// The master volume knob's value in the saved session.
const char* const kReadVolume = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
local s = load_session(SESSION_DIR, "halx")
assert(s, "not reopened")
local q = s:route_by_name("Synth"):nth_plugin(0)
local plug = q:to_insert():plugin(0)
for i = 0, plug:parameter_count() - 1 do
  local _, _, pd = ARDOUR.LuaAPI.plugin_automation(q, i)
  if pd ~= nil and pd.label == "Volume" then
    print("volume " .. ARDOUR.LuaAPI.get_processor_param(q, i, true))
    break
  end
end
)lua";

// Real pointer and key events through the X server's test extension, waiting between them
// (Ardour runs in another process).
void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void DragOn(Display* display, juce::Point<int> from, juce::Point<int> to)
{
    XTestFakeMotionEvent(display, -1, from.x, from.y, CurrentTime);
    XFlush(display);
    Pause(100);
    XTestFakeButtonEvent(display, 1, 1, CurrentTime);
    XFlush(display);
    Pause(100);
    for (int i = 1; i <= 12; ++i)
    {
        const juce::Point<int> at = from + (to - from) * i / 12;
        XTestFakeMotionEvent(display, -1, at.x, at.y, CurrentTime);
        XFlush(display);
        Pause(40);
    }
    XTestFakeButtonEvent(display, 1, 0, CurrentTime);
    XFlush(display);
    Pause(300);
}

void ControlKey(Display* display, KeySym key)
{
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L), code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, control, 1, CurrentTime);
    XTestFakeKeyEvent(display, code, 1, CurrentTime);
    XTestFakeKeyEvent(display, code, 0, CurrentTime);
    XTestFakeKeyEvent(display, control, 0, CurrentTime);
    XFlush(display);
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The window's title whatever its encoding (toolkits set it as UTF-8, which XFetchName skips).
std::string WindowName(Display* display, Window window)
{
    XTextProperty property{};
    std::string text;
    if (XGetWMName(display, window, &property) != 0 && property.value != nullptr)
        text.assign(reinterpret_cast<const char*>(property.value), property.nitems);
    if (property.value != nullptr)
        XFree(property.value);
    return text;
}

std::vector<Window> Children(Display* display, Window window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> list;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
    {
        list.assign(children, children + count);
        XFree(children);
    }
    return list;
}

// The first window under start (start included) whose name contains the text.
std::optional<Window> FindWindow(Display* display, Window start, const std::string& text)
{
    if (WindowName(display, start).find(text) != std::string::npos)
        return start;
    for (Window child : Children(display, start))
        if (auto found = FindWindow(display, child, text))
            return found;
    return std::nullopt;
}

juce::Rectangle<int> ScreenBounds(Display* display, Window window)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return {};
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

// Ardour's GUI as a child process group; killed with the object.
class ArdourGui
{
public:
    ArdourGui(const ArdourHome& home, const fs::path& session, const fs::path& log)
    {
        const std::string command =
            home.Env() + "'" + kGui + "' -n -a '" + session.string() + "' > '" + log.string() + "' 2>&1";
        mPid = fork();
        if (mPid == 0)
        {
            setpgid(0, 0);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (mPid > 0)
            setpgid(mPid, mPid);
    }
    ~ArdourGui() { Stop(); }
    ArdourGui(const ArdourGui&) = delete;
    ArdourGui& operator=(const ArdourGui&) = delete;

    bool Running()
    {
        if (mPid <= 0)
            return false;
        int status = 0;
        if (waitpid(mPid, &status, WNOHANG) == mPid)
        {
            mPid = -1;
            return false;
        }
        return true;
    }

    void Stop()
    {
        if (mPid <= 0)
            return;
        kill(-mPid, SIGTERM);
        for (int i = 0; i < 50 && Running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (mPid > 0)
        {
            kill(-mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
            mPid = -1;
        }
    }

private:
    pid_t mPid = -1;
};

// The plug-in's format in Ardour: its plug-in type in Ardour's Lua and how the bundle is scanned.
struct Format
{
    const char* name;
    const char* pluginType;
    bool vst2;
    double defaultVolume; // as Ardour saves it: the plain value of VST3, normalised of VST2
};

class ArdourEditor : public ::testing::TestWithParam<Format>
{
};

TEST_P(ArdourEditor, ArdourOpensTheEditorOnAMidiTrackAndTheSessionStillPlays)
{
    const Format& format = GetParam();
    if (!fs::exists(kGui) || !fs::exists(kLua) || !fs::exists(format.vst2 ? kVst2Scanner : kScanner))
        GTEST_SKIP() << "Ardour 7 is not installed";
#ifdef HALX_SANITIZED
    GTEST_SKIP() << "Ardour cannot load a module built with sanitizers";
#endif
    Display* display = PluginTest::ProbeDisplay();
    HALX_REQUIRE_X_DISPLAY(display != nullptr);

    ArdourHome ardour("halx_ardour_editor_");
    std::string output;
    ASSERT_TRUE(format.vst2 ? ardour.ScanVst2Module(output) : ardour.ScanBundle(output)) << output;
    fs::create_directories(ardour.ConfigDir());
    std::ofstream(ardour.ConfigDir() / "config") << kUserConfig;
    std::ofstream(ardour.ConfigDir() / ".a7");

    const fs::path sessionDir = ardour.Root() / "session";
    const std::string prefix = "SESSION_DIR = '" + sessionDir.string() + "'\n";
    std::string create = kCreate;
    create.replace(create.find("PLUGIN_TYPE"), std::strlen("PLUGIN_TYPE"), format.pluginType);
    std::ofstream(ardour.Root() / "create.lua") << prefix << create;
    std::ofstream(ardour.Root() / "play.lua") << prefix << kPlay;
    const std::string env = ardour.Env() + "timeout 120 ";
    RunCommand(env + kLua + " create.lua", output);
    ASSERT_NE(output.find("saved"), std::string::npos) << output;
    const std::string routeId = Field(output, "ids", 0), pluginId = Field(output, "ids", 1);
    ASSERT_FALSE(routeId.empty() || pluginId.empty()) << output;

    // The plug-in's window is saved as open with its own GUI: Ardour opens it with the session.
    const fs::path sessionFile = sessionDir / "halx.ardour";
    std::string session = ReadFile(sessionFile);
    const auto end = session.rfind("</Session>");
    ASSERT_NE(end, std::string::npos);
    ASSERT_EQ(session.find("<Extra>"), std::string::npos) << "a fresh session has no window states";
    session.insert(end, "  <Extra>\n    <UI>\n      <Window name=\"P-" + routeId + "-" + pluginId +
                            "\" visible=\"1\" x-off=\"0\" y-off=\"0\" custom-ui=\"1\"/>\n    </UI>\n  </Extra>\n");
    std::ofstream(sessionFile) << session;

    const fs::path log = ardour.Root() / "ardour.log";
    std::optional<Window> editorWindow, pluginView;
    {
        ArdourGui gui(ardour, sessionFile, log);
        // Ardour takes a while to start; the editor is inside its window soon after the window.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (std::chrono::steady_clock::now() < deadline && gui.Running() && !pluginView)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            XSync(display, 0);
            for (Window top : Children(display, DefaultRootWindow(display)))
            {
                if (WindowName(display, top).find("Halx V3") == std::string::npos)
                    continue;
                if (!editorWindow)
                    deadline = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(30));
                editorWindow = top;
                if ((pluginView = FindWindow(display, top, "JUCE_BASE_VIEW")))
                    break;
            }
        }
        ASSERT_TRUE(editorWindow) << "Ardour showed no window of the plug-in:\n" << ReadFile(log);
        if (!pluginView)
        {
            std::string tree;
            RunCommand("xwininfo -root -tree", tree);
            FAIL() << "the plug-in's window holds no editor of its own:\n" << tree << ReadFile(log);
        }

        // Let the editor paint, then look at it.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        ASSERT_TRUE(gui.Running()) << ReadFile(log);
        const juce::Rectangle<int> view = ScreenBounds(display, *pluginView);
        EXPECT_GE(view.getWidth(), 900) << "the editor has the size of its GUI";
        EXPECT_GE(view.getHeight(), 550);
        const juce::Image picture = PluginTest::Capture(ScreenBounds(display, *editorWindow));
        ASSERT_TRUE(picture.isValid());
        PluginTest::SavePng(picture, juce::File(HALX_TEST_OUTPUT_DIR)
                                         .getChildFile(std::string("ardour-editor-") + format.name + ".png"));
        EXPECT_GT(PluginTest::DistinctColours(PluginTest::Capture(view)), 40) << "the editor shows its controls";

        // The master volume knob (its place in the description's units, those of 2400 wide)
        // dragged up with the pointer, then the session saved with Ardour's Ctrl+S in its main
        // window.
        const float scale = static_cast<float>(view.getWidth()) / 2400.0f;
        const juce::Point<int> knob = view.getPosition() + (juce::Point<float>(2194.0f + 56.0f, 192.0f + 56.0f) * scale).toInt();
        // The pointer over the knob: the read-out between the tabs and LEARN shows its value.
        const juce::Rectangle<int> readOut =
            (juce::Rectangle<float>(1836.0f, 30.0f, 270.0f, 48.0f) * scale).toNearestInt() + view.getPosition();
        const auto lit = [&] {
            const juce::Image image = PluginTest::Capture(readOut);
            int count = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    count += image.getPixelAt(x, y).getBrightness() > 0.6f;
            return count;
        };
        const int idle = lit();
        XTestFakeMotionEvent(display, -1, knob.x, knob.y, CurrentTime);
        XFlush(display);
        Pause(800);
        EXPECT_GT(lit(), idle + 20) << "the read-out shows nothing over the Volume knob";
        PluginTest::SavePng(PluginTest::Capture(ScreenBounds(display, *editorWindow)),
                            juce::File(HALX_TEST_OUTPUT_DIR).getChildFile("ardour-editor-readout.png"));
        DragOn(display, knob, knob - juce::Point<int>(0, 120));
        const std::string unsaved = ReadFile(sessionFile);
        for (Window top : Children(display, DefaultRootWindow(display)))
        {
            const std::string name = WindowName(display, top);
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, top, &attributes) == 0 || attributes.map_state != IsViewable)
                continue;
            if (name.find("Ardour") != std::string::npos && name.find("Halx V3") == std::string::npos)
            {
                XSetInputFocus(display, top, RevertToPointerRoot, CurrentTime);
                XWarpPointer(display, 0, top, 0, 0, 0, 0, 200, 200);
                XSync(display, 0);
                Pause(300);
                ControlKey(display, XK_s);
                break;
            }
        }
        auto saveDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < saveDeadline && ReadFile(sessionFile) == unsaved)
            Pause(200);
        EXPECT_NE(ReadFile(sessionFile), unsaved) << "Ardour did not save the session:\n" << ReadFile(log);
        gui.Stop();
    }

    // The reopened session holds the value dragged in the editor, above the default.
    std::ofstream(ardour.Root() / "volume.lua") << prefix << kReadVolume;
    RunCommand(env + kLua + " volume.lua", output);
    ASSERT_FALSE(Field(output, "volume", 0).empty()) << output;
    RecordProperty("saved_volume", Field(output, "volume", 0));
    EXPECT_GT(std::stod(Field(output, "volume", 0)), format.defaultVolume * 1.1)
        << "the dragged volume is not in the saved session:\n" << output;

    // Ardour's own complaints carry "[ERROR]"; a plug-in it cannot load shows as missing.
    const std::string ardourLog = ReadFile(log);
    EXPECT_EQ(ardourLog.find("[ERROR]"), std::string::npos) << ardourLog;
    EXPECT_EQ(ardourLog.find("Missing Plugins"), std::string::npos) << ardourLog;

    RunCommand(env + kLua + " play.lua", output);
    ASSERT_FALSE(Field(output, "during", 0).empty()) << output;
    EXPECT_LT(std::stod(Field(output, "before", 0)), 1e-3) << output;
    EXPECT_GT(std::stod(Field(output, "during", 0)), 0.05) << "the session still sounds:\n" << output;
}

INSTANTIATE_TEST_SUITE_P(Formats, ArdourEditor,
                         ::testing::Values(Format{"vst3", "VST3", false, 50.0}, Format{"vst2", "LXVST", true, 0.5}),
                         [](const ::testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });

} // namespace
