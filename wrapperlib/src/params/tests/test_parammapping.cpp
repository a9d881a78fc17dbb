/*
 * Exercises the mapping manager, which lets macros and knobs drive other parameters, and the XML
 * file that tells it which targets each may have. The first fixture wires a fake parameter
 * manager, a preset manager and a preset browser to a real mapping manager; a value set on the
 * fake reaches the mapping manager, whose writes are then read back from the fake. The order in
 * its SetUp matters: parameters first, then Init to read the file, then LoadSlot to apply the
 * default targets. The second fixture has no parameter manager and tests the file reader alone.
 */
#include "basictools/resources.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "wrapperlib/src/params/parammappingmgr.h"
#include "wrapperlib/tests/fakeparammanager.h"
#include "wrapperlib/tests/wrappertestsupport.h"

#include <gtest/gtest.h>

using namespace Velmora::WrapperLib;
using Velmora::JuceVelmoraLib::IPresetManager;
using Velmora::JuceVelmoraLib::PresetBrowserController;

namespace {

// A family is named after a mapping parameter cut off behind its first digit: MacroMap10 gives
// MacroMap1 and Knob1Map gives Knob1. The macro's targets sit on the page of one instrument, while
// the knob's single list has no default, allows an empty choice and contains one entry that cannot
// be selected.
const char* const kMappingFile = R"(<?xml version="1.0"?>
<rootnode>
  <param name="MacroMap1" dest_slot="current" prefix_slot0="A:">
    <instrument name="Halx">
      <dest name="Cutoff" linked_param="Drive" linked_value="0.7" linked_if_value="0"/>
      <dest name="Reso"/>
    </instrument>
  </param>
  <param name="Knob1" dest_slot="0" default_mapping="0" allow_empty="1">
    <dest name="Cutoff"/><dest name="Reso"/><dest name="Hidden" selectable="0"/>
  </param>
</rootnode>)";

// Records each part that a hardware button asks for and does nothing else, so tests can tell a
// selection from a refused one.
class FakeBrowser : public PresetBrowserController
{
public:
    bool SelectPartFromHardware(int part, std::string& text) override
    {
        parts.push_back(part);
        text = "Part " + std::to_string(part);
        return answer;
    }
    std::vector<int> parts;
    bool answer = true;
};

class FakePresetManager : public IPresetManager
{
public:
    bool IsPresetLoading() override { return loading; }
    bool loading = false;
};

// Slot 0 with a macro (two mappings with amounts), a direct knob, targets and the reserved
// parameters; a multi preset current so that slot 0 is the working slot.
class MappingFixture : public ::testing::Test
{
protected:
    // Each reference returned by an Add call is finished with before the next Add, so nothing
    // depends on it staying valid while the list grows.
    void SetUp() override
    {
        ParamDescriptor& macro = pm.AddVst("Macro1", 0.0f);
        macro.mMappable = macro.mMapAssignable = true;
        // These name the first mapping and the first amount; the second pair is found by counting
        // on, MacroMap11 and MacroAmt12. The two series start at different numbers, so the offset
        // is taken from each name separately.
        macro.mMappingParamName = "MacroMap10";
        macro.mAmountParamName = "MacroAmt11";
        macro.mNbMapping = 2;
        macro.mMappedSlot = 0;
        pm.AddVst("Cutoff", 0.5f);
        pm.AddVst("Reso", 0.2f);
        ParamDescriptor& knob = pm.AddVst("Knob1", 0.0f);
        knob.mMappable = true;
        knob.mMappingParamName = "Knob1Map";
        knob.mMappedSlot = 0;
        pm.AddVst("Drive", 0.0f);
        pm.AddVst("Hidden", 0.0f);
        pm.AddInternal("Dummy");
        pm.AddInternal("MIDI Assign");
        pm.AddInternal("CurrentParamIdSelectedForMidiCCAssignment", -1.0f);
        // A mapping parameter holds the id of its target as integer data, and -1 means that it has
        // none.
        pm.AddInternalData("MacroMap10", -1).mIsMappingParam = true;
        pm.AddInternalData("MacroMap11", -1).mIsMappingParam = true;
        // An amount of 0.5 is neutral. Below it the macro pulls the target down, above it pushes
        // the target up.
        pm.AddInternal("MacroAmt11", 0.5f).mIsMappingAmountParam = true;
        pm.AddInternal("MacroAmt12", 0.5f).mIsMappingAmountParam = true;
        pm.AddInternalData("Knob1Map", -1).mIsMappingParam = true;
        pm.AddInternal("MapAssignModeOn");
        pm.AddInternal("MapControllerTab");
        // Four macros are listed while the fixture has one, which produces the count message that
        // the edited macro test looks for.
        pm.AddInternal("Macro Edited").mDiscreteValues = {"none", "M1", "M2", "M3", "M4"};
        pm.AddInternal("MacroAssignIndex").mDiscreteValues = {"off", "1", "2"};
        pm.AddInternal("CurrentMapAssignTargetParamId", -1.0f);
        pm.AddInternal("ControllerTabSelect1");
        pm.AddInternal("ControllerTabSelect2");
        pm.AddInternal("ControllerTabSelect3");
        pm.AddInternal("MIDI Controller");
        ParamDescriptor& name = pm.AddInternal("MacroName1");
        name.mIsMacroNameParam = true;
        name.mData.SetData(nullptr, 16);
        pm.BuildParams();

        presets.mState.mPreset.mId.mMode = 1;
        auto browser = std::make_unique<FakeBrowser>();
        // The browser is owned by the preset manager after the move; this raw pointer is only good
        // until a test installs another controller.
        this->browser = browser.get();
        presets.SetPresetBrowserController(std::move(browser));

        WrapperTest::WriteFile(dir.Path() + "/mapping.pref.xml", kMappingFile);
        // The two objects point at each other. The manager is declared last in the fixture and is
        // therefore destroyed before the parameters it refers to.
        mgr = std::make_unique<ParamMappingMgr>(&pm, &pm.mProxy);
        pm.mMapping = mgr.get();
        InitWithFile();
        mgr->LoadSlot(0, 7); // this product's catalogue index: the page of the first family
    }
    // The preset manager outlives the mapping manager, so the listener has to go first or the list
    // would keep a dangling pointer.
    void TearDown() override
    {
        for (int slot = 0; slot < 3; ++slot)
            mgr->ClearSlot(slot);
        presets.RemoveListener(mgr.get());
    }

    // Init reads the file of the resources folder; point it at the test folder for the call.
    void InitWithFile()
    {
        Velmora::Resources* resources = Velmora::Resources::GetInstance();
        // The resources object is shared by the whole process, so a folder that was set before is
        // put back for the tests that follow.
        const std::string previous = resources->GetResourcesFolder();
        resources->SetResourcesFolder(dir.Path() + "/");
        mgr->Init(&presets);
        if (!previous.empty())
            resources->SetResourcesFolder(previous);
    }

    // The manager works with signed ids, where -1 stands for no parameter.
    std::int32_t Id(const std::string& name) { return static_cast<std::int32_t>(pm.Id(name)); }

    WrapperTest::LogCapture log;
    WrapperTest::TempDir dir;
    WrapperTest::FakeParamManager pm;
    FakePresetManager presets;
    FakeBrowser* browser = nullptr;
    std::unique_ptr<ParamMappingMgr> mgr;
};

TEST(NameMatchingTest, PrefixAndNumber)
{
    struct Case
    {
        const char* name;
        const char* prefix;
        std::int32_t number;
    };
    // The prefix runs up to and including the first digit, and the digits right behind it form the
    // number: Amt12x gives Amt1 and 2. With no digit left the number is 0, so Map1 and Map10 read
    // the same.
    const Case cases[] = {{"Map10", "Map1", 0}, {"Map13", "Map1", 3}, {"Map1", "Map1", 0},
                          {"Macro", "Macro", 0}, {"Amt12x", "Amt1", 2}, {"7up", "7", 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(ParamMappingMgr::NamePrefix(c.name), c.prefix) << c.name;
        EXPECT_EQ(ParamMappingMgr::NameNumber(c.name), c.number) << c.name;
    }
}

TEST_F(MappingFixture, LoadsFamiliesAndDefaultTargets)
{
    ASSERT_EQ(mgr->GetFamilies().size(), 2u);
    ASSERT_EQ(mgr->GetMappables().size(), 2u);
    EXPECT_EQ(mgr->GetMacroIds(), (std::vector<std::int32_t>{Id("Macro1")}));
    EXPECT_EQ(mgr->GetMacroNameParamIds(), (std::vector<std::int32_t>{Id("MacroName1")}));
    // Default mapping: mapping j gets page entry j; the knob's family has none.
    EXPECT_EQ(pm.MappingValueOf("MacroMap10"), Id("Cutoff"));
    // Reso is the second entry on the macro's page, so it goes to the second mapping.
    EXPECT_EQ(pm.MappingValueOf("MacroMap11"), Id("Reso"));
    // The knob's family has default_mapping set to 0, so its mapping stays at -1 until a target is
    // assigned.
    EXPECT_EQ(pm.MappingValueOf("Knob1Map"), -1);
    std::vector<std::int32_t> targets;
    ASSERT_TRUE(mgr->GetMappedParamsOf(Id("Macro1"), targets));
    EXPECT_EQ(targets, (std::vector<std::int32_t>{Id("Cutoff"), Id("Reso")}));
    std::int32_t mapping = 0, amount = 0;
    // Mapping index 1 pairs MacroMap11 with MacroAmt12, because the names start counting at 0 and
    // at 1.
    ASSERT_TRUE(mgr->GetMappingParams(Id("Macro1"), 1, mapping, amount));
    EXPECT_EQ(mapping, Id("MacroMap11"));
    EXPECT_EQ(amount, Id("MacroAmt12"));
    // No macro name has been entered yet, so the title is still the parameter's own name.
    EXPECT_EQ(pm.mTitles[static_cast<std::uint32_t>(Id("Macro1"))], "Macro1");
    EXPECT_EQ(mgr->GetSlotState(0).mLinkedRules.size(), 1u);
}

TEST_F(MappingFixture, MacroArithmetic)
{
    // A target gets base + macro * (amount - 0.5) * 2, and an amount of 1.0 makes the factor 1.
    // Cutoff becomes 0.5 + 0.3 = 0.8.
    pm.Set("MacroAmt11", 1.0f);
    pm.Set("Macro1", 0.3f);
    EXPECT_FLOAT_EQ(pm.Value("Cutoff"), 0.8f);
    EXPECT_FLOAT_EQ(pm.Value("Reso"), 0.2f); // amount 0.5: no effect
    EXPECT_FLOAT_EQ(pm.Value("Drive"), 0.7f); // linked while it was 0
    // Moving the target by hand keeps the macro's share out of the base.
    pm.Set("Cutoff", 0.9f);
    const auto& bases = mgr->GetBaseValues();
    const auto base = std::find_if(bases.begin(), bases.end(), [&](const auto& e) { return e.first == Id("Cutoff"); });
    ASSERT_NE(base, bases.end());
    // The hand-set 0.9 contains 0.3 from the macro, so 0.6 is stored as base. Storing 0.9 would
    // add the macro's share twice at its next move.
    EXPECT_NEAR(base->second, 0.6f, 1e-6);
    // Amount 0.0 pulls the other way; values are clamped.
    pm.Set("MacroAmt11", 0.0f);
    // Amount 0.0 makes the factor -1, giving 0.6 - 0.3.
    EXPECT_NEAR(pm.Value("Cutoff"), 0.3f, 1e-6);
    // 0.6 - 1.0 is clamped to 0 here, and 0.6 + 1.0 is clamped to 1 after the amount changes
    // below. The base stays at 0.6 through both, so clamping a target loses nothing.
    pm.Set("Macro1", 1.0f);
    EXPECT_FLOAT_EQ(pm.Value("Cutoff"), 0.0f);
    pm.Set("MacroAmt11", 1.0f);
    EXPECT_FLOAT_EQ(pm.Value("Cutoff"), 1.0f);
    // The linked rule only applies while Drive is 0.
    pm.Set("Drive", 0.1f);
    pm.Set("Macro1", 0.5f);
    // Drive is 0.1, which does not meet linked_if_value 0, so the rule leaves it where the user
    // put it.
    EXPECT_FLOAT_EQ(pm.Value("Drive"), 0.1f);
}

TEST_F(MappingFixture, AudioSideComputationMatchesAndChangesNothing)
{
    pm.Set("MacroAmt11", 1.0f);
    pm.Set("Macro1", 0.3f);
    pm.Set("Cutoff", 0.2f); // base 0.2 - 0.3 clamps to 0
    std::vector<ParamMappingMgr::IdValue> out, bases;
    // The lists need room beforehand, because the computation refuses to grow them.
    out.reserve(8);
    bases.reserve(8);
    const std::size_t baseCount = mgr->GetBaseValues().size();
    // The same arithmetic as on the manager's side, but the results only go to the lists: neither
    // a parameter nor a stored base may change.
    ASSERT_TRUE(mgr->ComputeMappedValues(Id("Macro1"), 0.3f, out, bases));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].first, Id("Cutoff"));
    EXPECT_FLOAT_EQ(out[0].second, 0.3f); // base 0 + 0.3 * (1.0 - 0.5) * 2
    EXPECT_EQ(out[1].first, Id("Reso"));
    // The computed 0.3 differs from the parameter's 0.2, so a write to the parameter would show
    // here.
    EXPECT_FLOAT_EQ(pm.Value("Cutoff"), 0.2f);
    EXPECT_EQ(mgr->GetBaseValues().size(), baseCount);
}

TEST_F(MappingFixture, AudioSideReadsOnlyItsSnapshotAndNeverGrowsItsLists)
{
    pm.Set("MacroAmt11", 1.0f);
    std::vector<ParamMappingMgr::IdValue> out, bases;
    // Lists too small for the result: refused, nothing grown.
    out.reserve(1);
    bases.reserve(8);
    // Two targets do not fit into a capacity of 1. The call fails as a whole rather than returning
    // the first target alone.
    EXPECT_FALSE(mgr->ComputeMappedValues(Id("Macro1"), 0.3f, out, bases));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(out.capacity(), 1u);
    // A change through the manager publishes a fresh snapshot; the source always reads the
    // value passed in, not the published one.
    out.reserve(8);
    ASSERT_TRUE(mgr->ComputeMappedValues(Id("Macro1"), 0.3f, out, bases));
    const float before = out[0].second;
    // Counted before the change, so the comparison below proves that setting a value published a
    // new snapshot.
    const std::uint64_t published = mgr->GetSnapshotCount();
    pm.Set("Macro1", 0.5f); // a change through the manager publishes
    EXPECT_GT(mgr->GetSnapshotCount(), published);
    ASSERT_TRUE(mgr->ComputeMappedValues(Id("Macro1"), 0.3f, out, bases));
    EXPECT_FLOAT_EQ(out[0].second, before); // the source's new value is the one passed in
    // No snapshot yet: nothing to compute from.
    ParamMappingMgr fresh(&pm, &pm.mProxy);
    // This manager has had neither Init nor LoadSlot, so it must report failure instead of
    // computing from empty state.
    EXPECT_FALSE(fresh.ComputeMappedValues(Id("Macro1"), 0.3f, out, bases));
}

TEST_F(MappingFixture, DirectMappingFollowsItsSource)
{
    // Reso is also a target of the macro, but the macro is at 0 and that amount is neutral, so
    // only the knob moves it here.
    mgr->AssignMapping(Id("Knob1"), Id("Reso"), -1);
    EXPECT_EQ(pm.MappingValueOf("Knob1Map"), Id("Reso"));
    // Taking the target's value keeps Reso from jumping when the mapping is made.
    EXPECT_FLOAT_EQ(pm.Value("Knob1"), 0.2f); // the source moved to the target's base
    pm.Set("Knob1", 0.4f);
    // A direct mapping has no amount: the source's value is copied to the target, and the target's
    // value back to the source.
    EXPECT_FLOAT_EQ(pm.Value("Reso"), 0.4f);
    pm.Set("Reso", 0.65f);
    EXPECT_FLOAT_EQ(pm.Value("Knob1"), 0.65f);
    // A target outside the destination slot is refused.
    mgr->SetMapping(Id("Knob1Map"), 0, 60000 + 1);
    // 60001 is index 1 of slot 1, while the knob's family allows slot 0 only. The mapping keeps
    // its former target after the refusal.
    EXPECT_TRUE(log.Contains("Can't set mapping: paramid 60001 doesn't belong to slot 0"));
    EXPECT_EQ(pm.MappingValueOf("Knob1Map"), Id("Reso"));
}

TEST_F(MappingFixture, SelectableParams)
{
    const auto entries = mgr->GetSelectableParams(Id("Knob1"), false);
    // Hidden is left out because its entry says selectable 0. The dash at the end is the empty
    // choice, offered because the family sets allow_empty.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].mEntryName, "Cutoff");
    EXPECT_EQ(entries[1].mLabel, "Reso");
    EXPECT_EQ(entries[2].mEntryName, "-");
    EXPECT_EQ(entries[2].mLabel, "-");
}

TEST_F(MappingFixture, AssignModeTransitions)
{
    // Switched on first so that entering map assign mode has something to turn off. MIDI assign,
    // map assign and macro assign exclude each other, and the end of the test checks the way back.
    pm.Set("MIDI Assign", 1.0f);
    pm.Set("MapAssignModeOn", 1.0f);
    EXPECT_TRUE(mgr->IsMapAssignMode());
    EXPECT_EQ(pm.Value("MIDI Assign"), 0.0f);
    EXPECT_EQ(pm.Value("CurrentParamIdSelectedForMidiCCAssignment"), -1.0f);
    EXPECT_EQ(mgr->GetSelectedMappable(), -1);

    // Touching a mappable selects it; touching a parameter assigns it.
    EXPECT_EQ(mgr->SelectMappable(Id("Knob1"), true), -1); // single, not assignable, no target
    pm.Set("MacroAssignIndex", 0.5f);                     // item 1: mapping 0 of the macro
    EXPECT_FALSE(mgr->IsMapAssignMode());
    EXPECT_TRUE(mgr->IsMacroAssignMode());
    // The parameter is reset along with the internal mode, so what the host sees cannot disagree
    // with what the manager does.
    EXPECT_EQ(pm.Value("MapAssignModeOn"), 0.0f);
    EXPECT_EQ(mgr->SelectMappable(Id("Macro1"), true), Id("Macro1"));
    // Mapping 0 of the macro points to Cutoff by default, so selecting the macro shows that target
    // before anything is assigned.
    EXPECT_EQ(pm.Value("CurrentMapAssignTargetParamId"), static_cast<float>(Id("Cutoff")));
    mgr->AssignSelectedMappableTo(Id("Drive"));
    EXPECT_EQ(pm.MappingValueOf("MacroMap10"), Id("Drive"));
    EXPECT_EQ(pm.Value("CurrentMapAssignTargetParamId"), static_cast<float>(Id("Drive")));
    // 60002 is index 2 of slot 1. The macro's family has dest_slot current and the working slot is
    // 0, so the assignment is refused and logged.
    mgr->AssignSelectedMappableTo(60000 + 2);
    EXPECT_TRUE(log.Contains("Cannot assign parameter " + std::to_string(Id("Macro1")) + " to parameter 60002 on slot 0"));

    pm.Set("MIDI Assign", 1.0f);
    EXPECT_EQ(pm.Value("MacroAssignIndex"), 0.0f);
    EXPECT_FALSE(mgr->IsMacroAssignMode());
}

TEST_F(MappingFixture, EditedMacroRoundTripsWithAnyItemCount)
{
    // The list has three items, so a step is 1 / 2 and 0.5 picks item 1.
    pm.Set("MacroAssignIndex", 0.5f);
    // Clears the selection, so that finding the macro selected later can only come from
    // SetEditedMacro.
    mgr->SelectMappable(-1, false);
    mgr->SetEditedMacro(1);
    // Five items: item 1 is 0.25 and reads back as macro 1 (k * 0.125 would read as 0).
    EXPECT_FLOAT_EQ(pm.Value("Macro Edited"), 0.25f);
    EXPECT_EQ(mgr->GetSelectedMappable(), Id("Macro1"));
    // The mismatch in the count is reported, but macro 1 is selected all the same.
    EXPECT_TRUE(log.Contains("The parameter Macro Edited has 4 macros, but there are actually 1 macro parameters"));
    std::int32_t index = 0;
    EXPECT_TRUE(mgr->GetMacroIndex(Id("Macro1"), index));
    // Macros count from 1, in step with the list whose item 0 is none.
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(mgr->GetMacroIndex(Id("Cutoff"), index));
}

TEST_F(MappingFixture, MacroNames)
{
    char name[16] = "Bright"; // the parameter's full 16 bytes, zero-padded
    pm.SetParamFromX(2, pm.Id("MacroName1"), [&] {
        ParamValue v;
        v.SetData(name, 16);
        return v;
    }());
    ASSERT_EQ(mgr->GetMacroNames().size(), 1u);
    EXPECT_EQ(mgr->GetMacroNames()[0], "Bright");
    // The entered name replaces Macro1 both in the display name and in the title.
    EXPECT_EQ(mgr->GetMappedParamDisplayName(Id("Macro1"), false), "Bright");
    EXPECT_EQ(pm.mTitles[static_cast<std::uint32_t>(Id("Macro1"))], "Bright");
}

TEST_F(MappingFixture, HardwareButtonsAndLatch)
{
    // Pressing only marks the button as held, and the part is selected on release. Otherwise a
    // two-button press could not be told from two single ones.
    pm.Set("ControllerTabSelect2", 1.0f);
    EXPECT_TRUE(mgr->IsSelectButtonHeld(1));
    pm.Set("ControllerTabSelect2", 0.0f);
    // Buttons are numbered from 1 in their names but from 0 in the manager, so button 2 stands for
    // part 1 and slot 1.
    EXPECT_EQ(browser->parts, (std::vector<int>{1}));
    // A slot is written to the tab as slot / 3, so slot 1 is one third and slot 2 is two thirds.
    EXPECT_FLOAT_EQ(pm.Value("MapControllerTab"), 0.33333334f);
    EXPECT_EQ(mgr->GetCurrentSlot(), 1);

    // Buttons 2 and 3 together latch: releasing them selects nothing and re-sends the tab.
    browser->parts.clear();
    // Drops the writes made so far, so that the count below covers the latch alone.
    pm.mSets.clear();
    pm.Set("ControllerTabSelect2", 1.0f);
    pm.Set("ControllerTabSelect3", 1.0f);
    pm.Set("ControllerTabSelect2", 0.0f);
    pm.Set("ControllerTabSelect3", 0.0f);
    EXPECT_TRUE(browser->parts.empty());
    const auto tabSets = std::count_if(pm.mSets.begin(), pm.mSets.end(),
                                       [&](const auto& s) { return s.id == pm.Id("MapControllerTab"); });
    // A lower bound, since further writes of the tab would do no harm.
    EXPECT_GE(tabSets, 2);

    // A release without press does nothing; in an assign mode the selection is refused.
    pm.Set("ControllerTabSelect1", 0.0f);
    EXPECT_TRUE(browser->parts.empty());
    // A press and release that would select a part outside the assign modes must leave the list
    // empty here.
    pm.Set("MapAssignModeOn", 1.0f);
    pm.Set("ControllerTabSelect1", 1.0f);
    pm.Set("ControllerTabSelect1", 0.0f);
    EXPECT_TRUE(browser->parts.empty());
}

TEST_F(MappingFixture, ControllerTabReading)
{
    struct Case
    {
        float value;
        std::int32_t slot;
    };
    // Values between the steps go down: 0.5 * 3 = 1.5 gives slot 1, not 2. At the top, 1.0 * 3 = 3
    // is held at the last slot. The 0.0 case has to stay last, because the check after the loop
    // relies on slot 0 being current.
    for (const Case& c : {Case{0.5f, 1}, Case{0.33333334f, 1}, Case{0.6666667f, 2}, Case{1.0f, 2}, Case{0.0f, 0}})
    {
        pm.Set("MapControllerTab", c.value);
        EXPECT_EQ(mgr->GetCurrentSlot(), c.slot) << c.value;
    }
    // While a preset loads, a tab change is ignored. 1.0 would otherwise move to slot 2.
    presets.loading = true;
    pm.Set("MapControllerTab", 1.0f);
    EXPECT_EQ(mgr->GetCurrentSlot(), 0);
}

TEST_F(MappingFixture, PresetChangeNeverThrowsIntoTheListenerLoop)
{
    // With no controller the manager has nothing to read the slot from. It logs that and returns,
    // because an exception would cut off the listeners behind it.
    presets.SetPresetBrowserController(nullptr);
    EXPECT_NO_THROW(presets.NotifyListeners());
    EXPECT_TRUE(log.Contains("The preset Browser Controller hasn't been created yet"));

    auto fresh = std::make_unique<FakeBrowser>();
    fresh->SetMultiMode(2);
    presets.SetPresetBrowserController(std::move(fresh));
    presets.NotifyListeners();
    // The slot comes from the new controller's multi mode, and the tab parameter follows with 2 /
    // 3.
    EXPECT_EQ(mgr->GetCurrentSlot(), 2);
    EXPECT_FLOAT_EQ(pm.Value("MapControllerTab"), 0.6666667f);
}

TEST_F(MappingFixture, OriginFiltering)
{
    const std::size_t before = mgr->GetBaseValues().size();
    // Writes that come from the mapping itself must not count as moves by hand. If they did, each
    // macro move would shift the base and the target would drift away.
    pm.Set("Cutoff", 0.1f, kOriginNotifyOnly);
    pm.Set("Cutoff", 0.1f, kOriginMapping);
    const auto& bases = mgr->GetBaseValues();
    EXPECT_EQ(bases.size(), before);
    const auto base = std::find_if(bases.begin(), bases.end(), [&](const auto& e) { return e.first == Id("Cutoff"); });
    ASSERT_NE(base, bases.end());
    // The base is still the initial 0.5 even though two writes of 0.1 went past.
    EXPECT_FLOAT_EQ(base->second, 0.5f);
}

// --- mapping file vocabulary ---------------------------------------------------------------

class MappingFileTest : public ::testing::Test
{
protected:
    bool Load(const std::string& body)
    {
        const std::string path = dir.Path() + "/mapping.pref.xml";
        WrapperTest::WriteFile(path, "<?xml version=\"1.0\"?>\n" + body);
        return mgr.LoadConfigFile(path);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const MappingFamily& family : mgr.GetFamilies())
            names.push_back(family.mFamilyName);
        return names;
    }

    WrapperTest::LogCapture log;
    WrapperTest::TempDir dir;
    InstrumentParamDescProxy proxy;
    // Reading a file needs no parameter manager, hence the null. The proxy is declared first
    // because the manager keeps its address.
    ParamMappingMgr mgr{nullptr, &proxy};
};

TEST_F(MappingFileTest, BlocksComposeNames)
{
    struct Case
    {
        const char* body;
        std::vector<std::string> names;
    };
    // Copies are numbered from 1, but a single copy gets no number and a count of 0 yields no
    // family. The parameter's name follows an underscore, which is dropped when the name is empty.
    const Case cases[] = {
        {"<rootnode><block name=\"Macro\" nbblock=\"2\"><param name=\"\" dest_slot=\"0\"><dest name=\"a\"/></param>"
         "</block></rootnode>",
         {"Macro1", "Macro2"}},
        {"<rootnode><block name=\"Macro\" nbblock=\"1\"><param name=\"\" dest_slot=\"0\"><dest name=\"a\"/></param>"
         "</block></rootnode>",
         {"Macro"}},
        {"<rootnode><block name=\"Macro\" nbblock=\"0\"><param name=\"\" dest_slot=\"0\"><dest name=\"a\"/></param>"
         "</block></rootnode>",
         {}},
        {"<rootnode><block name=\"Hw\" nbblock=\"3\"><param name=\"Knob\" dest_slot=\"0\"><dest name=\"a\"/></param>"
         "</block></rootnode>",
         {"Hw1_Knob", "Hw2_Knob", "Hw3_Knob"}},
        {"<rootnode><param name=\"Knob\" dest_slot=\"0\"><dest name=\"a\"/></param></rootnode>", {"Knob"}}};
    for (const Case& c : cases)
    {
        // Loading appends to the families a manager already has, so each case needs a new one.
        ParamMappingMgr fresh(nullptr, &proxy);
        const std::string path = dir.Path() + "/m.xml";
        // The same path is written with new content for each case, so families shared by path
        // alone would return the names of an earlier case.
        WrapperTest::WriteFile(path, c.body);
        EXPECT_TRUE(fresh.LoadConfigFile(path)) << c.body;
        std::vector<std::string> names;
        for (const MappingFamily& family : fresh.GetFamilies())
            names.push_back(family.mFamilyName);
        EXPECT_EQ(names, c.names) << c.body;
    }
}

// Instances read the same mapping file: they share one copy of its families, a file that reads
// differently gets its own, and a further file still appends to what a manager has.
TEST_F(MappingFileTest, ManagersThatReadTheSameFileShareItsFamilies)
{
    const std::string first = dir.Path() + "/first.xml";
    const std::string second = dir.Path() + "/second.xml";
    WrapperTest::WriteFile(first, "<rootnode><param name=\"Knob\" dest_slot=\"0\"><dest name=\"a\"/></param></rootnode>");
    WrapperTest::WriteFile(second, "<rootnode><param name=\"Fader\" dest_slot=\"0\"><dest name=\"b\"/></param></rootnode>");
    ParamMappingMgr one(nullptr, &proxy);
    ParamMappingMgr two(nullptr, &proxy);
    ParamMappingMgr other(nullptr, &proxy);
    ASSERT_TRUE(one.LoadConfigFile(first));
    ASSERT_TRUE(two.LoadConfigFile(first));
    ASSERT_TRUE(other.LoadConfigFile(second));
    // Equal addresses prove one shared object; equal contents would also pass with two copies.
    EXPECT_EQ(&one.GetFamilies(), &two.GetFamilies());
    EXPECT_NE(&one.GetFamilies(), &other.GetFamilies());
    ASSERT_EQ(other.GetFamilies().size(), 1u);
    EXPECT_EQ(other.GetFamilies()[0].mFamilyName, "Fader");
    // Loading a further file into a manager that shares its families has to give it a list of its
    // own first. The checks on the first manager below fail if the append reaches the shared copy.
    ASSERT_TRUE(two.LoadConfigFile(second));
    ASSERT_EQ(two.GetFamilies().size(), 2u);
    EXPECT_EQ(two.GetFamilies()[1].mPages.at(0).at(0).mTargetName, "b");
    ASSERT_EQ(one.GetFamilies().size(), 1u);
    EXPECT_EQ(one.GetFamilies()[0].mFamilyName, "Knob");
}

TEST_F(MappingFileTest, AttributesAndPages)
{
    ASSERT_TRUE(Load("<rootnode>"
                     "<param name=\"A\" dest_slot=\"any\"><dest name=\"x\" linked_param=\"l\" linked_if_value=\"0\"/>"
                     "<dest name=\"y\" linked_param=\"l\" linked_value=\"0.25\" linked_if_value=\"0\" selectable=\"0\"/>"
                     "</param>"
                     "<param name=\"B\" dest_slot=\"current\" allow_empty=\"0\" default_mapping=\"0\" "
                     "prefix_slot1=\"S1 \"><slot id=\"0\"><dest name=\"a\"/></slot><slot id=\"2\"><dest name=\"b\"/></slot></param>"
                     "<param name=\"C\" dest_slot=\"2\"><instrument name=\"Halx\"><dest name=\"c\"/></instrument></param>"
                     "</rootnode>"));
    const auto& families = mgr.GetFamilies();
    ASSERT_EQ(families.size(), 3u);
    EXPECT_EQ(families[0].mDestSlot, kDestSlotAny);
    EXPECT_EQ(families[0].mKind, kMappingDest);
    const MappingDest& x = families[0].mPages[0][0];
    EXPECT_TRUE(x.mLinkedParam.empty()); // no linked_value: no rule, condition ignored
    // -1 means that no condition is set. The value parameters run from 0 to 1, so it cannot be
    // mistaken for one of theirs.
    EXPECT_EQ(x.mLinkedIfValue, -1.0f);
    EXPECT_TRUE(x.mSelectable);
    const MappingDest& y = families[0].mPages[0][1];
    EXPECT_EQ(y.mLinkedParam, "l");
    EXPECT_EQ(y.mLinkedValue, 0.25f);
    EXPECT_EQ(y.mLinkedIfValue, 0.0f);
    EXPECT_FALSE(y.mSelectable);
    EXPECT_EQ(families[1].mDestSlot, kDestSlotCurrent);
    EXPECT_EQ(families[1].mKind, kMappingSlot);
    // The slot form makes a page for each of the three slots, even when the file names only 0 and
    // 2, so a slot id can be used directly as the page index.
    ASSERT_EQ(families[1].mPages.size(), 3u);
    EXPECT_TRUE(families[1].mPages[1].empty());
    EXPECT_FALSE(families[1].mAllowEmpty);
    EXPECT_FALSE(families[1].mDefaultMapping);
    EXPECT_EQ(families[1].mSlotPrefixes[1], "S1 ");
    EXPECT_EQ(families[2].mKind, kMappingInstrument);
    // The instrument form makes one page for each known instrument, filled or not. Halx is page 7,
    // the index that the other fixture passes to LoadSlot.
    EXPECT_EQ(families[2].mPages.size(), 37u);
    EXPECT_EQ(families[2].mPages[7].size(), 1u);
    EXPECT_EQ(families[2].mDestSlot, 2);
}

TEST_F(MappingFileTest, LinkedValuesReadTheSameUnderADecimalCommaLocale)
{
    const std::string body = "<rootnode><param name=\"A\" dest_slot=\"any\">"
                             "<dest name=\"y\" linked_param=\"l\" linked_value=\"0.25\" linked_if_value=\" 0.5\" "
                             "linked_param2=\"m\" linked_value2=\"1.5e-1\" linked_if_value2=\"0.75x\"/>"
                             "</param></rootnode>";
    const std::string bad = "<rootnode><param name=\"A\" dest_slot=\"any\">"
                            "<dest name=\"y\" linked_param=\"l\" linked_value=\",5\"/></param></rootnode>";
    BtTest::DecimalCommaLocale locale(true);
    BT_REQUIRE_DECIMAL_COMMA(locale);
    // The locale has to be in force before the file is read. A conversion that follows it would
    // stop at the point and read 0.25 as 0.
    ASSERT_TRUE(Load(body));
    const MappingDest& y = mgr.GetFamilies().at(0).mPages.at(0).at(0);
    EXPECT_EQ(y.mLinkedValue, 0.25f);
    // A leading blank is skipped, an exponent is understood (1.5e-1 is 0.15), and text behind the
    // number is ignored, so 0.75x gives 0.75.
    EXPECT_EQ(y.mLinkedIfValue, 0.5f);
    EXPECT_EQ(y.mLinkedValue2, 0.15f);
    EXPECT_EQ(y.mLinkedIfValue2, 0.75f);
    // A decimal comma is no number, as in the C locale.
    ParamMappingMgr fresh(nullptr, &proxy);
    const std::string path = dir.Path() + "/bad.xml";
    WrapperTest::WriteFile(path, bad);
    // A value that does not begin with a number fails the whole load instead of counting as 0.
    EXPECT_FALSE(fresh.LoadConfigFile(path));
}

TEST_F(MappingFileTest, Errors)
{
    struct Case
    {
        const char* body;
        const char* logged;
        std::size_t familiesKept;
    };
    // The last column shows what a failed load leaves behind. Families completed before the error
    // stay, so A survives the bad dest_slot of B. An unknown instrument name still keeps its own
    // family, though the load returns false.
    const Case cases[] = {
        {"<other/>", " Error on opening mapping XML file : ", 0},
        {"<rootnode><param name=\"K\" dest_slot=\"0\"><slot id=\"0\"><dest name=\"a\"/></slot><dest name=\"b\"/></param>"
         "</rootnode>",
         "'param' node must have either 'instrument' or 'slot' or 'default_param_name' as children", 0},
        {"<rootnode><param name=\"K\" dest_slot=\"0\"/></rootnode>", "'default_param_name'", 0},
        {"<rootnode><param name=\"A\" dest_slot=\"0\"><dest name=\"a\"/></param><param name=\"B\" dest_slot=\"x\">"
         "<dest name=\"a\"/></param></rootnode>",
         "[XML] Error on parse mapping file ", 1},
        {"<rootnode><block nbblock=\"1\"/></rootnode>", "Attribute (block) required not defined", 0},
        {"<rootnode><param name=\"C\" dest_slot=\"0\"><instrument name=\"Nope\"><dest name=\"c\"/></instrument></param>"
         "</rootnode>",
         "[XML] Mapping : bad instrument name found : Nope", 1},
        {"<rootnode><param name=\"A\" dest_slot=\"0\" allow_empty=\"yes\"><dest name=\"a\"/></param></rootnode>",
         "[XML] Error on parse mapping file ", 0},
        {"<rootnode><param name=\"A\"", "[XML] Error on parse mapping file ", 0}};
    for (const Case& c : cases)
    {
        // Several cases expect the same message, so one left over from the case before would hide
        // a missing one.
        log.Clear();
        ParamMappingMgr fresh(nullptr, &proxy);
        const std::string path = dir.Path() + "/bad.xml";
        WrapperTest::WriteFile(path, c.body);
        EXPECT_FALSE(fresh.LoadConfigFile(path)) << c.body;
        EXPECT_TRUE(log.Contains(c.logged)) << c.body << "\n" << log.All();
        EXPECT_EQ(fresh.GetFamilies().size(), c.familiesKept) << c.body;
    }
    // A file that does not exist also returns false, but with a message of its own, so the log
    // tells it from a file that could not be parsed.
    EXPECT_FALSE(mgr.LoadConfigFile(dir.Path() + "/none.xml"));
    EXPECT_TRUE(log.Contains(" No param mapping file : "));
}

} // namespace
