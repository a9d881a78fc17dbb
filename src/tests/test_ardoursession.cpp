// The bundle in a real Linux host: Ardour 7's headless Lua session tool loads the plug-in on a
// track, a parameter is set and another automated, the session is saved, and a second process
// reopens it. Skipped when Ardour's tools are not installed.
#include "ardourtesthost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace ArdourTest;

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
    ArdourHome ardour("halx_ardour_session_");
    std::string output;
    ASSERT_TRUE(ardour.ScanBundle(output)) << output;
    const fs::path& root = ardour.Root();
    const std::string env = ardour.Env() + "timeout 180 ";

    const std::string session = "SESSION_DIR = '" + (root / "session").string() + "'\n";
    std::ofstream(root / "create.lua") << session << kCreate;
    std::ofstream(root / "reopen.lua") << session << kReopen;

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
    ASSERT_NE(created.find("saved"), std::string::npos) << created;
    EXPECT_GT(std::stoi(Field(created, "created", 0)), 100) << "the host sees the parameters";
    ASSERT_EQ(Field(reopened, "reopened", 0), "Halx_V3") << reopened;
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
    const double setValue = std::stod(Field(created, "set", 0));
    ASSERT_EQ(Field(reopened, "reopened", 0), "Halx_V3") << reopened;
    EXPECT_NEAR(std::stod(Field(reopened, "reopened", 1)), setValue, std::fabs(setValue) * 1e-4 + 1e-6);
}

} // namespace
