// The hardware display's mapping step against the controller's real parameter mapping manager.
#include "basictools/resources.h"
#include "wrapperlib/src/midi/outputhwdisplay.h"
#include "wrapperlib/src/params/parammappingmgr.h"
#include "wrapperlib/tests/fakeparammanager.h"
#include "wrapperlib/tests/wrappertestsupport.h"

#include <gtest/gtest.h>

using namespace Velmora::WrapperLib;
using Velmora::JuceVelmoraLib::IPresetManager;

namespace {

// The names must match the parameters that SetUp registers: Knob1 is the source, Cutoff and Reso
// are its possible destinations.
const char* const kMappingFile = R"(<?xml version="1.0"?>
<rootnode>
  <param name="Knob1" dest_slot="0" default_mapping="0" allow_empty="1" prefix_slot0="A:">
    <dest name="Cutoff"/><dest name="Reso"/>
  </param>
</rootnode>)";

class Presets : public IPresetManager
{
public:
    // The mapping manager is told that no preset is being loaded while the test runs.
    bool IsPresetLoading() override { return false; }
};

class HwDisplayMappingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // knob is filled in completely before the next parameter is added, so nothing relies on
        // the reference staying valid as the list grows.
        ParamDescriptor& knob = pm.AddVst("Knob1", 0.0f);
        knob.mMappable = true;
        knob.mMappingParamName = "Knob1Map";
        knob.mMappedSlot = 0;
        pm.AddVst("Cutoff", 0.5f);
        pm.AddVst("Reso", 0.2f);
        pm.AddInternal("MIDI Assign");
        // Knob1Map is the parameter that Knob1 names as its mapping parameter. It starts at -1,
        // and the knob has no target until the test assigns one.
        pm.AddInternalData("Knob1Map", -1).mIsMappingParam = true;
        pm.AddInternal("MapAssignModeOn");
        pm.AddInternal("MapControllerTab");
        pm.AddInternal("Macro Edited").mDiscreteValues = {"none", "M1"};
        pm.AddInternal("MacroAssignIndex").mDiscreteValues = {"off", "1"};
        pm.AddInternal("CurrentMapAssignTargetParamId", -1.0f);
        pm.AddInternal("ControllerTabSelect1");
        pm.AddInternal("ControllerTabSelect2");
        pm.AddInternal("ControllerTabSelect3");
        pm.AddInternal("MIDI Controller");
        pm.BuildParams();
        presets.mState.mPreset.mId.mMode = 1;

        // The file has to exist before Init runs, with the resources folder already pointing at
        // its directory.
        WrapperTest::WriteFile(dir.Path() + "/mapping.pref.xml", kMappingFile);
        mgr = std::make_unique<ParamMappingMgr>(&pm, &pm.mProxy);
        pm.mMapping = mgr.get();
        Velmora::Resources* resources = Velmora::Resources::GetInstance();
        // Resources is shared by the whole process, so a folder set earlier is remembered and put
        // back once Init is done.
        const std::string previous = resources->GetResourcesFolder();
        resources->SetResourcesFolder(dir.Path() + "/");
        mgr->Init(&presets);
        if (!previous.empty())
            resources->SetResourcesFolder(previous);
        mgr->LoadSlot(0, 7);
    }
    void TearDown() override
    {
        for (int slot = 0; slot < 3; ++slot)
            mgr->ClearSlot(slot);
        // mgr is declared after presets and so destroyed before it; taking it off the listener
        // list keeps presets from holding a pointer to a dead object.
        presets.RemoveListener(mgr.get());
    }
    std::int32_t Id(const std::string& name) { return static_cast<std::int32_t>(pm.Id(name)); }

    WrapperTest::LogCapture log;
    WrapperTest::TempDir dir;
    WrapperTest::FakeParamManager pm;
    Presets presets;
    std::unique_ptr<ParamMappingMgr> mgr;
};

TEST_F(HwDisplayMappingTest, AMappedKnobLeadsToItsTarget)
{
    std::string name;
    std::uint32_t destination = 0;
    // Not mapped yet: no destination, nothing to show.
    EXPECT_FALSE(OutputHWDisplay::FollowMapping(mgr.get(), pm.Id("Knob1"), name, destination));

    mgr->AssignMapping(Id("Knob1"), Id("Reso"), -1);
    // ASSERT, because name and destination are only worth comparing when the mapping was followed.
    ASSERT_TRUE(OutputHWDisplay::FollowMapping(mgr.get(), pm.Id("Knob1"), name, destination));
    EXPECT_EQ(destination, pm.Id("Reso"));
    // Compared with the manager's own text instead of a literal, so the test checks that the
    // display passes the name on, not how it is formatted.
    EXPECT_EQ(name, mgr->GetMappedParamDisplayName(Id("Knob1"), true));

    // A parameter that is no mapped source.
    EXPECT_FALSE(OutputHWDisplay::FollowMapping(mgr.get(), pm.Id("Cutoff"), name, destination));
}

} // namespace
