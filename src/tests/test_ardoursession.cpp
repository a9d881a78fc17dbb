// The bundle in a real Linux host: Ardour 7's headless Lua session tool loads the plug-in on a
// track, a parameter is set and another automated, the session is saved, and a second process
// reopens it; MIDI controllers sent into an instrument track move the parameters learned to
// them in Ardour's own values. Skipped when Ardour's tools are not installed.
#include "ardourtesthost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace ArdourTest;

// SESSION_DIR is a global that the C++ side writes above the script. Parameter 1 gets a plain
// value at 70 % of its range (0.7 for a range of 0 to 1), and parameter 0 gets two automation
// points, 0.2 at the start and 0.9 at sample 48000, one second at this rate. The tests pick the
// printed words up by their labels, so a label changed here must be changed there. A failed assert
// ends the script, so "saved" is printed only when the steps before it went through.
const char* const kCreate = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session(SESSION_DIR, "halx", 48000)
assert(s, "no session")
local route = s:new_audio_track(1, 2, nil, 1, "Synth", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
local p = ARDOUR.LuaAPI.new_plugin(s, "Halx V3", ARDOUR.PluginType.VST3, "")
assert(not p:isnil(), "no plug-in")
assert(route:add_processor_by_index(p, 0, nil, true) == 0, "not added")
print("created " .. p:to_insert():plugin(0):parameter_count())
local _, _, pd = ARDOUR.LuaAPI.plugin_automation(p, 1)
assert(ARDOUR.LuaAPI.set_processor_param(p, 1, pd.lower + 0.7 * (pd.upper - pd.lower)))
print("set " .. ARDOUR.LuaAPI.get_processor_param(p, 1, true))
local al, cl = ARDOUR.LuaAPI.plugin_automation(p, 0)
cl:add(Temporal.timepos_t(0), 0.2, false, true)
cl:add(Temporal.timepos_t(48000), 0.9, false, true)
p:to_automatable():automation_control(Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, 0), false):set_automation_state(ARDOUR.AutoState.Play)
s:save_state("", false, false, false, false, false)
print("saved")
)lua";

// Prints one line of five words after "reopened": the name, the value of parameter 1, the value of
// parameter 0, the number of automation points and whether automation is set to play. The tests
// read them by position, 0 to 4, so the spaces in the name become underscores; otherwise "Halx V3"
// would count as two words and shift the rest. If the track or its plug-in is missing, no line is
// printed.
const char* const kReopen = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
local s = load_session(SESSION_DIR, "halx")
assert(s, "not reopened")
for r in s:get_routes():iter() do
  local q = r:nth_plugin(0)
  if r:name() == "Synth" and not q:isnil() then
    local automated = ARDOUR.LuaAPI.get_processor_param(q, 0, true)
    local set = ARDOUR.LuaAPI.get_processor_param(q, 1, true)
    local al, cl = ARDOUR.LuaAPI.plugin_automation(q, 0)
    local ac = q:to_automatable():automation_control(Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, 0), false)
    print("reopened " .. q:display_name():gsub(" ", "_") .. " " .. set .. " " .. automated .. " " .. cl:size() .. " " .. tostring(ac:automation_state() == ARDOUR.AutoState.Play))
  end
end
)lua";

// Creates, saves and reopens the session; the outputs of both scripts.
void CreateAndReopen(std::string& created, std::string& reopened)
{
    // Both processes run while this object lives and use its environment, so the second sees the
    // same plug-in cache and the same session folder as the first.
    ArdourHome ardour("halx_ardour_session_");
    std::string output;
    // A failed ASSERT leaves only this helper, not the test that called it; the caller then goes
    // on with both strings as they were.
    ASSERT_TRUE(ardour.ScanBundle(output)) << output;
    const fs::path& root = ardour.Root();
    const std::string env = ardour.Env() + "timeout 180 ";

    // Written as the first line of both scripts, since they read the global before anything else
    // can set it.
    const std::string session = "SESSION_DIR = '" + (root / "session").string() + "'\n";
    std::ofstream(root / "create.lua") << session << kCreate;
    std::ofstream(root / "reopen.lua") << session << kReopen;

    // The order matters: the second script loads the session that the first one saved. Each run is
    // a new process, so what it finds can come only from disk and not from memory.
    RunCommand(env + kLua + " create.lua", created);
    RunCommand(env + kLua + " reopen.lua", reopened);
}

TEST(ArdourSession, PluginLoadsIsAutomatedAndASavedSessionReopensWithItsAutomation)
{
    if (!fs::exists(kLua) || !fs::exists(kScanner))
        GTEST_SKIP() << "Ardour 7's session tool is not installed";
#ifdef HALX_SANITIZED
    GTEST_SKIP() << "Ardour cannot load a module built with sanitizers";
#endif
    std::string created, reopened;
    CreateAndReopen(created, reopened);
    // "saved" is the last line of the creating script. Stopping here when it is missing keeps
    // std::stoi below from being given an empty word, for which it would throw.
    ASSERT_NE(created.find("saved"), std::string::npos) << created;
    EXPECT_GT(std::stoi(Field(created, "created", 0)), 100) << "the host sees the parameters";
    // The underscore stands for the space that the script replaced. This is also the check that
    // the line exists before its numbers are converted.
    ASSERT_EQ(Field(reopened, "reopened", 0), "Halx_V3") << reopened;
    // Parameter 0 was never set directly, only automated, and the script does not start the
    // transport. The value is therefore the one at time 0, the first point, and not one on the way
    // to 0.9.
    EXPECT_NEAR(std::stod(Field(reopened, "reopened", 2)), 0.2, 1e-3) << "the automation plays from its first point";
    EXPECT_EQ(Field(reopened, "reopened", 3), "2") << "both automation points";
    EXPECT_EQ(Field(reopened, "reopened", 4), "true");
}

// A plain value set before saving is the value after reopening: the edit controller restores
// its own state chunk.
TEST(ArdourSession, AValueSetBeforeSavingComesBack)
{
    if (!fs::exists(kLua) || !fs::exists(kScanner))
        GTEST_SKIP() << "Ardour 7's session tool is not installed";
#ifdef HALX_SANITIZED
    GTEST_SKIP() << "Ardour cannot load a module built with sanitizers";
#endif
    std::string created, reopened;
    CreateAndReopen(created, reopened);
    // The first process prints the value in the parameter's own range, so the expected value is
    // read from its output and not assumed to be 0.7.
    const double setValue = std::stod(Field(created, "set", 0));
    ASSERT_EQ(Field(reopened, "reopened", 0), "Halx_V3") << reopened;
    // The tolerance grows with the value, because the numbers went through text and the session
    // file: 0.7 allows about 0.00007. The added 1e-6 keeps it above zero when the value itself is
    // 0.
    EXPECT_NEAR(std::stod(Field(reopened, "reopened", 1)), setValue, std::fabs(setValue) * 1e-4 + 1e-6);
}

// Unlike the audio track of the first script, this is a MIDI track with one MIDI input and two
// audio outputs, so that events written to it reach the plug-in. No parameter is touched, which
// leaves the plug-in at its starting values. The later scripts find the track by the name "Synth"
// and the plug-in as the first on it.
const char* const kCreateInstrument = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session(SESSION_DIR, "halx", 48000)
assert(s, "no session")
local tl = s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, ARDOUR.PluginInfo(), nil, nil, 1, "Synth", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local p = ARDOUR.LuaAPI.new_plugin(s, "Halx V3", ARDOUR.PluginType.VST3, "")
assert(not p:isnil(), "no plug-in")
assert(tl:front():add_processor_by_index(p, 0, nil, true) == 0, "not added")
s:save_state("", false, false, false, false, false)
print("saved")
)lua";

// Controller 74 (learned to the Upper cutoff by the shipped MIDI configuration) sent into the
// track at 0 and then 100; Ardour's value of the cutoff after each.
const char* const kSendController = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
local s = load_session(SESSION_DIR, "halx")
assert(s, "not reopened")
local r = s:route_by_name("Synth")
local t = r:to_track():to_midi_track()
local q = r:nth_plugin(0)
local plug = q:to_insert():plugin(0)
local cutoff = -1
for i = 0, plug:parameter_count() - 1 do
  local ok, _, _, pd = pcall(ARDOUR.LuaAPI.plugin_automation, q, i)
  if ok and pd ~= nil and pd.label == "Upper Filter Cutoff" then cutoff = i end
end
assert(cutoff >= 0, "no cutoff")
local parser = ARDOUR.RawMidiParser()
function send(a, b, c)
  for _, byte in ipairs({a, b, c}) do
    if parser:process_byte(byte) then
      t:write_immediate_event(Evoral.EventType.MIDI_EVENT, parser:buffer_size(), parser:midi_buffer())
    end
  end
end
ARDOUR.LuaAPI.usleep(500000)
print("cutoff " .. ARDOUR.LuaAPI.get_processor_param(q, cutoff, true))
send(0xB0, 74, 0)
ARDOUR.LuaAPI.usleep(1000000)
print("closed " .. ARDOUR.LuaAPI.get_processor_param(q, cutoff, true))
send(0xB0, 74, 100)
ARDOUR.LuaAPI.usleep(1000000)
print("opened " .. ARDOUR.LuaAPI.get_processor_param(q, cutoff, true))
)lua";

// Works in two processes: one creates the instrument session, the other loads it, sends the
// controller and prints the cutoff three times.
TEST(ArdourSession, AMidiControllerMovesItsLearnedParameterInArdoursValues)
{
    if (!fs::exists(kLua) || !fs::exists(kScanner))
        GTEST_SKIP() << "Ardour 7's session tool is not installed";
#ifdef HALX_SANITIZED
    GTEST_SKIP() << "Ardour cannot load a module built with sanitizers";
#endif
    ArdourHome ardour("halx_ardour_controller_");
    std::string output;
    ASSERT_TRUE(ardour.ScanBundle(output)) << output;
    const fs::path& root = ardour.Root();
    const std::string env = ardour.Env() + "timeout 180 ";
    const std::string session = "SESSION_DIR = '" + (root / "session").string() + "'\n";
    std::ofstream(root / "create.lua") << session << kCreateInstrument;
    // The script finds the cutoff by its label, so the test does not depend on parameter order;
    // pcall passes over an index that gives an error. Its send function feeds the bytes one at a
    // time to the parser, which reports a complete message at the third byte (0xB0, 74, 0), and
    // only then is an event written to the track. The pauses give the audio thread and the host
    // time to pass the change on before the value is read.
    std::ofstream(root / "send.lua") << session << kSendController;
    RunCommand(env + kLua + " create.lua", output);
    ASSERT_NE(output.find("saved"), std::string::npos) << output;
    RunCommand(env + kLua + " send.lua", output);
    // "opened" is printed last, so once it is there the "cutoff" and "closed" lines are too, and
    // the three conversions below have a number to read.
    ASSERT_FALSE(Field(output, "opened", 0).empty()) << output;
    const double before = std::stod(Field(output, "cutoff", 0));
    const double closed = std::stod(Field(output, "closed", 0));
    const double opened = std::stod(Field(output, "opened", 0));
    // Puts the three readings into the test report, where they can be seen even when the test
    // passes.
    RecordProperty("cutoff_hz", Field(output, "cutoff", 0) + " " + Field(output, "closed", 0) + " " +
                                    Field(output, "opened", 0));
    // The limits are ratios, so they hold whatever cutoff the plug-in starts with: from 1000 Hz,
    // controller value 0 must bring it below 100 Hz. If that gives 20 Hz, value 100 must then
    // bring it above 200 Hz.
    EXPECT_LT(closed, before * 0.1) << "controller 74 at 0 leaves Ardour's cutoff at " << closed << " Hz:\n" << output;
    EXPECT_GT(opened, closed * 10.0) << "controller 74 at 100 leaves Ardour's cutoff at " << opened << " Hz:\n" << output;
}

// Ardour's preset menu of the instrument: with no program list, one numbered item for each step of
// the program change parameter; loading item n gives the parameter n / 127. The Volume Ardour
// reads after each load tells the preset loaded.
const char* const kPresetMenu = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
local s = load_session(SESSION_DIR, "halx")
assert(s, "not reopened")
local q = s:route_by_name("Synth"):nth_plugin(0)
local plug = q:to_insert():plugin(0)
local volume = -1
for i = 0, plug:parameter_count() - 1 do
  if plug:parameter_label(i) == "Volume" then volume = i end
end
assert(volume >= 0, "no Volume")
ARDOUR.LuaAPI.usleep(1500000)
for _, n in ipairs({2, 0, 9, 1}) do
  assert(plug:load_preset(plug:preset_by_label(tostring(n))), "item " .. n .. " not loaded")
  ARDOUR.LuaAPI.usleep(1500000)
  print("program" .. n .. " " .. ARDOUR.LuaAPI.get_processor_param(q, volume, false))
end
)lua";

// The Volume (0 to 1) that a factory preset of the bundle stores.
double PresetVolume(const fs::path& preset)
{
    // A file that cannot be opened gives an empty text, and so the same -1 as a preset without the
    // entry.
    std::ifstream in(preset);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The marker is ten characters long with its spaces, so at + 10 is the first character of the
    // number; std::stod stops by itself where the number ends. The -1 lies outside the range of a
    // volume, so it cannot pass for a stored one.
    const std::size_t at = text.find(" 6 Volume ");
    return at == std::string::npos ? -1.0 : std::stod(text.substr(at + 10));
}

// Item n of Ardour's preset menu loads entry n + 1 of the playlist the plug-in shows (Ardour 7.3
// gives every MIDI program change on the track as program 0 to the same parameter: the program
// number of a MIDI message does not reach the plug-in there).
TEST(ArdourSession, PresetMenuItemNLoadsEntryNPlusOneOfThePlaylist)
{
    if (!fs::exists(kLua) || !fs::exists(kScanner))
        GTEST_SKIP() << "Ardour 7's session tool is not installed";
#ifdef HALX_SANITIZED
    GTEST_SKIP() << "Ardour cannot load a module built with sanitizers";
#endif
    ArdourHome ardour("halx_ardour_programs_");
    std::string output;
    ASSERT_TRUE(ardour.ScanBundle(output)) << output;
    const fs::path& root = ardour.Root();
    const std::string env = ardour.Env() + "timeout 180 ";
    const std::string session = "SESSION_DIR = '" + (root / "session").string() + "'\n";
    std::ofstream(root / "create.lua") << session << kCreateInstrument;
    // The script loads the items in the order 2, 0, 9, 1, so a plug-in that merely stepped through
    // the list would not give the expected volumes. It waits after each load, because the new
    // values reach the host some time later.
    std::ofstream(root / "menu.lua") << session << kPresetMenu;
    // The first start installs the factory presets into the user's folder.
    RunCommand(env + kLua + " create.lua", output);
    // The playlist below is written into folders that this first run has to leave behind, as
    // std::ofstream creates a file but no folders.
    ASSERT_NE(output.find("saved"), std::string::npos) << output;
    const fs::path user = ardour.Home() / ".local/share/Velmora";
    const fs::path factory = user / "Presets/Halx V3/Factory";
    // The position is both the idx in the playlist and the number of the menu item. Position 9 is
    // the fourth item written, with 3 to 8 left out, so the test also shows that the idx counts
    // and not the place in the file.
    const struct Entry
    {
        int position;
        const char* preset;
    } entries[] = {{0, "Basses/Round Sub"}, {1, "Pads/Dark Drone"}, {2, "Plucks/Bell Pluck"}, {9, "Keys/Soft Electric"}};
    {
        // The inner block closes the stream at its end, so the whole playlist is on disk before
        // the next process starts and reads it.
        std::ofstream playlist(user / "User/plugin.playlist.xml");
        playlist << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n<playlist idx=\"0\" name=\"Gig\">\n";
        for (const Entry& e : entries)
        {
            // Checks each preset by name first, so that a renamed factory preset fails here with
            // its name and not later as a wrong volume.
            ASSERT_TRUE(fs::exists(factory / e.preset)) << e.preset;
            playlist << "<item idx=\"" << e.position << "\" path=\"" << (factory / e.preset).string() << "\"/>\n";
        }
        playlist << "</playlist>\n</rootnode>\n";
    }
    RunCommand(env + kLua + " menu.lua", output);
    for (const Entry& e : entries)
    {
        SCOPED_TRACE(e.preset);
        // Builds the label the script printed, such as "program9" for position 9.
        const std::string read = Field(output, "program" + std::to_string(e.position), 0);
        ASSERT_FALSE(read.empty()) << output;
        // Ardour gives the volume as 0 to 100 and the preset stores 0 to 1: a stored 0.5 is
        // expected as 50, give or take 0.05. The presets chosen must differ in volume, since
        // nothing else tells them apart here.
        EXPECT_NEAR(std::stod(read), 100.0 * PresetVolume(factory / e.preset), 0.05) << output;
    }
}

// FX 2's type set to the reverb in Ardour: Ardour's own values of the unit's dry/wet and size
// follow the values the type loads (20 % and 80 %), as the plug-in's editor shows them.
const char* const kChooseReverb = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
local s = load_session(SESSION_DIR, "halx")
assert(s, "not reopened")
local q = s:route_by_name("Synth"):nth_plugin(0)
local plug = q:to_insert():plugin(0)
local index = {}
for i = 0, plug:parameter_count() - 1 do
  local ok, _, _, pd = pcall(ARDOUR.LuaAPI.plugin_automation, q, i)
  if ok and pd ~= nil then index[pd.label] = i end
end
assert(index["FX 2 Type"] and index["FX 2 Dry/Wet"] and index["FX 2 Param 1"], "no FX 2")
local function normalised(name)
  local _, _, pd = ARDOUR.LuaAPI.plugin_automation(q, index[name])
  return (ARDOUR.LuaAPI.get_processor_param(q, index[name], true) - pd.lower) / (pd.upper - pd.lower)
end
ARDOUR.LuaAPI.usleep(500000)
print("before " .. normalised("FX 2 Dry/Wet") .. " " .. normalised("FX 2 Param 1"))
local _, _, type = ARDOUR.LuaAPI.plugin_automation(q, index["FX 2 Type"])
assert(ARDOUR.LuaAPI.set_processor_param(q, index["FX 2 Type"], type.lower + 0.75 * (type.upper - type.lower)))
for n = 1, 40 do
  ARDOUR.LuaAPI.usleep(250000)
  if math.abs(normalised("FX 2 Dry/Wet") - 0.2) < 0.001 then break end
end
print("after " .. normalised("FX 2 Dry/Wet") .. " " .. normalised("FX 2 Param 1"))
)lua";

TEST(ArdourSession, ArdoursValuesFollowTheValuesAnEffectTypeLoads)
{
    if (!fs::exists(kLua) || !fs::exists(kScanner))
        GTEST_SKIP() << "Ardour 7's session tool is not installed";
#ifdef HALX_SANITIZED
    GTEST_SKIP() << "Ardour cannot load a module built with sanitizers";
#endif
    ArdourHome ardour("halx_ardour_fxtype_");
    std::string output;
    ASSERT_TRUE(ardour.ScanBundle(output)) << output;
    const fs::path& root = ardour.Root();
    const std::string env = ardour.Env() + "timeout 180 ";
    const std::string session = "SESSION_DIR = '" + (root / "session").string() + "'\n";
    std::ofstream(root / "create.lua") << session << kCreateInstrument;
    // The script turns each reading into a share of its range, (value - lower) / (upper - lower),
    // so 20 in a range of 0 to 100 becomes 0.2. After choosing the type it looks every 250 ms, at
    // most 40 times or ten seconds, and stops as soon as the dry/wet is right. It prints "after"
    // in either case, so values that never arrive show as wrong numbers and not as a missing line.
    std::ofstream(root / "reverb.lua") << session << kChooseReverb;
    RunCommand(env + kLua + " create.lua", output);
    ASSERT_NE(output.find("saved"), std::string::npos) << output;
    RunCommand(env + kLua + " reverb.lua", output);
    // Word 1 is the second number of the line; when it is there, word 0 is as well.
    ASSERT_FALSE(Field(output, "after", 1).empty()) << output;
    EXPECT_NEAR(std::stod(Field(output, "after", 0)), 0.2, 1e-3) << output;
    EXPECT_NEAR(std::stod(Field(output, "after", 1)), 0.8, 1e-3) << output;
}

// A user preset of Ardour's own: the value saved in it, changed, then the preset loaded. Ardour
// holds its processing lock while it gives the plug-in the preset's state, and takes it again
// when the plug-in asks it to reread the values.
const char* const kUserPreset = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session(SESSION_DIR, "halx", 48000)
assert(s, "no session")
local route = s:new_audio_track(1, 2, nil, 1, "Synth", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
local p = ARDOUR.LuaAPI.new_plugin(s, "Halx V3", ARDOUR.PluginType.VST3, "")
assert(not p:isnil(), "no plug-in")
assert(route:add_processor_by_index(p, 0, nil, true) == 0, "not added")
local plug = p:to_insert():plugin(0)
if not PARAM then
  for i = 0, plug:parameter_count() - 1 do
    if plug:parameter_label(i) == "Volume" then PARAM = i break end
  end
end
assert(PARAM, "no Volume")
local _, _, pd = ARDOUR.LuaAPI.plugin_automation(p, PARAM)
assert(ARDOUR.LuaAPI.set_processor_param(p, PARAM, pd.lower + 0.7 * (pd.upper - pd.lower)))
ARDOUR.LuaAPI.usleep(300000)
print("saved " .. ARDOUR.LuaAPI.get_processor_param(p, PARAM, true))
assert(plug:save_preset("Mine").valid, "not saved")
assert(ARDOUR.LuaAPI.set_processor_param(p, PARAM, pd.lower + 0.2 * (pd.upper - pd.lower)))
ARDOUR.LuaAPI.usleep(300000)
print("changed " .. ARDOUR.LuaAPI.get_processor_param(p, PARAM, true))
assert(plug:load_preset(plug:preset_by_label("Mine")), "not loaded")
ARDOUR.LuaAPI.usleep(300000)
print("loaded " .. ARDOUR.LuaAPI.get_processor_param(p, PARAM, true))
-- Loads back to back, on this instance and a second one.
local q = ARDOUR.LuaAPI.new_plugin(s, "Halx V3", ARDOUR.PluginType.VST3, "")
assert(route:add_processor_by_index(q, 0, nil, true) == 0, "second not added")
local qplug = q:to_insert():plugin(0)
for i = 1, 4 do
  assert(plug:load_preset(plug:preset_by_label("Mine")), "not loaded again")
  assert(qplug:load_preset(qplug:preset_by_label("Mine")), "second not loaded")
end
ARDOUR.LuaAPI.usleep(300000)
print("again " .. ARDOUR.LuaAPI.get_processor_param(p, PARAM, true) .. " " .. ARDOUR.LuaAPI.get_processor_param(q, PARAM, true))
)lua";

// The script's plug-in type, VST3 or LXVST (the bundle's module through Ardour's VST2 support,
// whose user presets are the plug-in's chunk).
class ArdourUserPreset : public ::testing::TestWithParam<const char*>
{
};

// Runs once for each plug-in type. A host that hangs is ended by the timeout, and the test sees it
// as a missing line of output.
TEST_P(ArdourUserPreset, LoadsWithoutHangingArdourAndBringsItsValueBack)
{
    // Both scanners are needed even though each run uses only one, so the two types are skipped or
    // run together.
    if (!fs::exists(kLua) || !fs::exists(kScanner) || !fs::exists(kVst2Scanner))
        GTEST_SKIP() << "Ardour 7's session tool is not installed";
#ifdef HALX_SANITIZED
    GTEST_SKIP() << "Ardour cannot load a module built with sanitizers";
#endif
    const std::string type = GetParam();
    // The type is part of the folder name, which keeps the sessions and caches of the two runs
    // apart.
    ArdourHome ardour("halx_ardour_preset_" + type + "_");
    std::string output;
    ASSERT_TRUE(type == "VST3" ? ardour.ScanBundle(output) : ardour.ScanVst2Module(output)) << output;
    const fs::path& root = ardour.Root();
    std::string script = kUserPreset;
    // The script names the type twice, for the first instance and the second, and both must
    // change. The search goes on from at + 1 because with "VST3" the text is replaced by itself,
    // and searching from at again would find the same place for ever.
    for (std::size_t at = script.find("PluginType.VST3"); at != std::string::npos;
         at = script.find("PluginType.VST3", at + 1))
        script.replace(at, std::string("PluginType.VST3").size(), "PluginType." + type);
    // Ardour's second VST3 control; through VST2 the first controls are performance controls
    // that no state keeps, so the script looks up "Volume".
    const std::string session = "SESSION_DIR = '" + (root / "session").string() + "'\nPARAM = " +
                                (type == "VST3" ? "1" : "nil") + "\n";
    // The script looks "Volume" up only while PARAM is nil; with 1 it uses that parameter
    // directly. Both globals therefore have to stand above the script text.
    std::ofstream(root / "preset.lua") << session << script;
    const int status = RunCommand(ardour.Env() + "timeout 90 " + kLua + " preset.lua", output);
    // The script prints "loaded" after the first load returns, so a lock held for ever leaves this
    // word empty. The saved and changed lines come before it and are then present as well.
    ASSERT_FALSE(Field(output, "loaded", 0).empty()) << "Ardour hung or failed loading the preset (status "
                                                      << status << "):\n" << output;
    const double saved = std::stod(Field(output, "saved", 0));
    // Shows that the value really moved away before the preset was loaded; without this, a load
    // that did nothing would pass. In a range of 0 to 1 the script goes from 0.7 to 0.2, a change
    // of 0.5 where more than 0.07 is asked.
    EXPECT_GT(std::fabs(std::stod(Field(output, "changed", 0)) - saved), std::fabs(saved) * 0.1) << output;
    EXPECT_NEAR(std::stod(Field(output, "loaded", 0)), saved, std::fabs(saved) * 1e-4 + 1e-6) << output;
    // Covers the eight loads that follow each other without a pause, four on each instance in
    // turn.
    ASSERT_FALSE(Field(output, "again", 1).empty()) << "Ardour hung loading presets back to back:\n" << output;
    EXPECT_NEAR(std::stod(Field(output, "again", 0)), saved, std::fabs(saved) * 1e-4 + 1e-6) << output;
    // The second instance was never given the value by the script, so this reading tests that a
    // preset saved by one instance loads into another.
    EXPECT_NEAR(std::stod(Field(output, "again", 1)), saved, std::fabs(saved) * 1e-4 + 1e-6) << output;
}

// The type becomes the end of the test's name. GoogleTest wants such names to be unique and made
// of letters, digits and underscores, so a new type has to keep to that.
INSTANTIATE_TEST_SUITE_P(Formats, ArdourUserPreset, ::testing::Values("VST3", "LXVST"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Ardour names each parameter of the VST2 entry by the properties' label: the whole titles,
// as many names as parameters (8-byte names had cut them to a few dozen, "Upper F" for every
// filter parameter).
const char* const kVst2Names = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session(SESSION_DIR, "halx", 48000)
assert(s, "no session")
local route = s:new_audio_track(1, 2, nil, 1, "Synth", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
local p = ARDOUR.LuaAPI.new_plugin(s, "Halx V3", ARDOUR.PluginType.LXVST, "")
assert(not p:isnil(), "no plug-in")
assert(route:add_processor_by_index(p, 0, nil, true) == 0, "not added")
local plug = p:to_insert():plugin(0)
local names = {}
local distinct = 0
local cutoff = "none"
for i = 0, plug:parameter_count() - 1 do
  local label = plug:parameter_label(i)
  if not names[label] then names[label] = true distinct = distinct + 1 end
  if label == "Upper Filter Cutoff" then cutoff = "found" end
end
print("names " .. plug:parameter_count() .. " " .. distinct .. " " .. cutoff)
)lua";

TEST(ArdourVst2, NamesEachParameterByItsWholeTitle)
{
    if (!fs::exists(kLua) || !fs::exists(kVst2Scanner))
        GTEST_SKIP() << "Ardour 7's session tool is not installed";
#ifdef HALX_SANITIZED
    GTEST_SKIP() << "Ardour cannot load a module built with sanitizers";
#endif
    ArdourHome ardour("halx_ardour_vst2_names_");
    std::string output;
    ASSERT_TRUE(ardour.ScanVst2Module(output)) << output;
    // The script counts a label as distinct the first time it meets it and prints the parameter
    // count, the distinct count and whether the full cutoff title was found.
    std::ofstream(ardour.Root() / "names.lua") << "SESSION_DIR = '" << (ardour.Root() / "session").string() << "'\n"
                                               << kVst2Names;
    RunCommand(ardour.Env() + "timeout 90 " + kLua + " names.lua", output);
    ASSERT_FALSE(Field(output, "names", 0).empty()) << output;
    const int count = std::stoi(Field(output, "names", 0));
    EXPECT_GT(count, 1000);
    // Leaves room for some titles that are used more than once: the division is on integers, so
    // 1205 parameters need more than 1084 different names.
    EXPECT_GT(std::stoi(Field(output, "names", 1)), count * 9 / 10) << output;
    // The script compares the whole label, so a title cut short would leave the word at "none".
    EXPECT_EQ(Field(output, "names", 2), "found");
}

} // namespace
