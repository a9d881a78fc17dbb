// The preset loader widget and its preset menu over a real preset database.
#include "toolbartestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetloadercomponent.h"
#include "jucevelmoralib/src/presetbrowser/screens/presetmultiloadercomponent.h"

#include <gmock/gmock.h>

using namespace ToolbarTest;
using ::testing::ElementsAre;

TEST(PresetLoaderMode, ReadsOnlyTheExactWords)
{
    struct Case
    {
        const char* text;
        int mode;
    };
    // The comparison is exact and case matters: "Single" is not "single" and falls back to 2, the
    // same mode as "all".
    for (const Case& c : {Case{"single", 0}, Case{"multi", 1}, Case{"all", 2}, Case{"Single", 2}, Case{"", 2}})
        EXPECT_EQ(PresetLoaderComponent::ModeFromText(c.text), c.mode) << c.text;
}

class PresetLoaderTest : public ToolbarFixture
{
protected:
    // A second call replaces the loader and invalidates earlier references. The bounds make the
    // point (4, 4) used by Click lie inside the widget.
    PresetLoaderComponent& Make(int mode = 2)
    {
        mLoader = std::make_unique<PresetLoaderComponent>("Loader", &mWorld->manager, mode, true);
        mLoader->setBounds(0, 0, 200, 30);
        mLoader->setVisible(true);
        return *mLoader;
    }
    // Needs Make first, since the pointer is null until then. The handler is called directly, so
    // the menu has been dealt with when this returns.
    void Click() { mLoader->mouseDown(WidgetTest::MouseAt(*mLoader, 4, 4)); }

    std::unique_ptr<PresetLoaderComponent> mLoader;
};

TEST_F(PresetLoaderTest, APickStoresTheIdentityShowsItAndTellsTheGui)
{
    PresetLoaderComponent& loader = Make();
    std::vector<std::string> log;
    WidgetTest::Record(loader, "ComponentChanged", log);
    WidgetTest::Record(loader, "PresetLoader_OpenPopup", log);
    // The choice has to be set before the click that opens the menu. With 0 nothing is picked: the
    // popup signal is sent, but the text stays empty and no change is reported.
    mChoice = 0;
    Click();
    ASSERT_EQ(mMenus.size(), 1u);
    EXPECT_EQ(mMenus[0][0], (MenuLine{"> ALL PACKS", 0, true, false}));
    EXPECT_EQ(loader.GetText(), "");
    EXPECT_THAT(log, ElementsAre("PresetLoader_OpenPopup(Loader)"));
    // The first preset of ALL PACKS / FILTER is Alpha.
    mChoice = 1;
    Click();
    EXPECT_EQ(loader.GetText(), "Alpha");
    EXPECT_EQ(loader.GetPopupMenu().mCurrentPreset.mName, "Alpha");
    // Part -1 means the preset was picked as a whole and not as one part of a multi.
    EXPECT_EQ(loader.GetPopupMenu().mCurrentPart, -1);
    // Two clicks give two popup signals; the change comes last and once, from the click that
    // picked something.
    EXPECT_THAT(log, ElementsAre("PresetLoader_OpenPopup(Loader)", "PresetLoader_OpenPopup(Loader)",
                                 "ComponentChanged(Loader)"));
    // Disabled: no signal, no menu.
    loader.setEnabled(false);
    Click();
    // Still the two menus of the earlier clicks.
    EXPECT_EQ(mMenus.size(), 2u);
}

// The edit mark goes once the preset is saved or reloaded.
TEST_F(PresetLoaderTest, TheEditMarkComesOnceAndGoesAgain)
{
    PresetLoaderComponent& loader = Make();
    PresetDataId id;
    id.mName = "Delta";
    loader.SetPreset(id, false);
    mWorld->manager.mState.mModified = true;
    loader.MarkModified();
    // The second call must not add another star, which would give "Delta**".
    loader.MarkModified();
    EXPECT_EQ(loader.GetText(), "Delta*");
    mWorld->manager.mState.mModified = false;
    // The same call also removes the mark: it follows the manager's modified flag and does not
    // just set it.
    loader.MarkModified();
    EXPECT_EQ(loader.GetText(), "Delta");
}

TEST_F(PresetLoaderTest, HoverNamesThePartOfAMulti)
{
    PresetLoaderComponent& loader = Make();
    std::vector<std::string> log;
    WidgetTest::Record(loader, "CurrentPresetNameHovered", log);
    PresetDataId id;
    id.mName = "Duo";
    id.mMode = 1;
    id.mInstrumentIndex = kHalxInstrumentIndex;
    loader.SetPreset(id, false);
    // With mode 1 set above, part 1 adds "Lower" to the hovered name. Leaving the widget sends an
    // empty name, so a listener can clear its display.
    loader.GetPopupMenu().mCurrentPart = 1;
    loader.mouseEnter(WidgetTest::MouseAt(loader, 2, 2));
    loader.mouseExit(WidgetTest::MouseAt(loader, 2, 2));
    EXPECT_THAT(log, ElementsAre("CurrentPresetNameHovered(Duo Lower)", "CurrentPresetNameHovered()"));
}

namespace {

// The numbers at the end of the titles pair each loader with its group label, for the two children
// that nb-child announces. The tests reach them as GetChildren()[0] and [1].
const char* const kMultiLoader = R"(
    <presetmultiloader title="Multi" x="0" y="60" w="400" h="80" nb-child="2" reset-preset-name="">
      <presetloader title="PresetMultiLoader_Preset_Single1" x="0" y="0" w="150" h="30"/>
      <smartcomponent title="PresetMultiLoader_SC_Group1" x="160" y="0" w="30" h="30"/>
      <button title="PresetMultiLoader_Button_next1" x="200" y="0" w="30" h="30" monostable="1"/>
      <presetloader title="PresetMultiLoader_Preset_Single2" x="0" y="40" w="150" h="30"/>
      <smartcomponent title="PresetMultiLoader_SC_Group2" x="160" y="40" w="30" h="30"/>
    </presetmultiloader>)";

// Pack and instrument are the same for all ids made here, so two children differ by name alone.
// The mode keeps its default; callers that want a multi set it to 1.
PresetDataId Child(const std::string& name)
{
    PresetDataId id;
    id.mName = name;
    id.mPack = "Mine";
    id.mInstrumentIndex = kHalxInstrumentIndex;
    return id;
}

} // namespace

class MultiLoaderTest : public ToolbarFixture
{
protected:
    // The result is dereferenced unchecked, so Build must have succeeded before; the tests assert
    // that first.
    PresetMultiLoaderComponent& Multi()
    {
        return *dynamic_cast<PresetMultiLoaderComponent*>(mBuilder->FindComponent("Multi"));
    }
    // The current preset: a multi whose two children carry these names.
    void MakeMulti(const std::string& first, const std::string& second)
    {
        // Writing the manager's state does not by itself tell the widget, so the change handler is
        // called once the id and both slots are in place.
        PresetData& preset = mWorld->manager.mState.mPreset;
        preset.mId = Child("Duo");
        preset.mId.mMode = 1;
        preset.mSlots = {Child(first), Child(second)};
        Multi().OnCurrentPresetChanged();
    }
};

TEST_F(MultiLoaderTest, GroupsFollowTheChildrensNames)
{
    ASSERT_TRUE(Build("", "browser_toolbar_preset", true, kMultiLoader)) << LastError();
    std::vector<std::string> log;
    Velmora::JuceVelmoraLib::DirovirarizOV::SignalSlotEntry state;
    ASSERT_TRUE(Multi().GetSignal("Children_State_Changed", state));
    // The any_cast must name the exact pointer type stored in the entry, or it throws.
    boost::any_cast<Velmora::JuceVelmoraLib::DirovirarizOV::SignalIntInt*>(state.mValue)->connect([&log](int c, int on) {
        log.push_back("Children_State_Changed(" + std::to_string(c) + "," + std::to_string(on) + ")");
    });
    WidgetTest::Record(Multi(), "CurrentGroupChanged_Id", log);
    struct Case
    {
        const char* name;
        std::string first, second;
        std::vector<int> groups;
        std::vector<std::string> signals;
    };
    // Children with equal names share a group, and groups are numbered in order of first
    // appearance: Delta, Delta gives 0, 0 and Delta, Echo gives 0, 1. The flag in the state signal
    // is 1 for children in the first child's group, so the second child gets 0 once its name
    // differs.
    for (const Case& c : {Case{"same name", "Delta", "Delta", {0, 0},
                               {"Children_State_Changed(0,1)", "Children_State_Changed(1,1)", "CurrentGroupChanged_Id(1)"}},
                          Case{"two names", "Delta", "Echo", {0, 1},
                               {"Children_State_Changed(0,1)", "Children_State_Changed(1,0)", "CurrentGroupChanged_Id(1)"}}})
    {
        // Without this the second case would also see the signals of the first.
        log.clear();
        MakeMulti(c.first, c.second);
        std::vector<int> groups;
        for (const SLoaderChild& entry : Multi().GetChildren())
            groups.push_back(entry.group);
        EXPECT_EQ(groups, c.groups) << c.name;
        EXPECT_EQ(log, c.signals) << c.name;
        // Groups count from 0 inside, while the label shows them from 1.
        EXPECT_EQ(Multi().GetChildren()[1].groupLabel->GetText(), std::to_string(c.groups[1] + 1)) << c.name;
        EXPECT_EQ(Multi().GetChildren()[1].loader->GetText(), c.second) << c.name;
    }
}

TEST_F(MultiLoaderTest, APickLoadsEveryChildOfTheGroupAndANewGroupRenamesTheChild)
{
    ASSERT_TRUE(Build("", "browser_toolbar_preset", true, kMultiLoader)) << LastError();
    MakeMulti("Delta", "Delta");
    PresetLoaderComponent& loader = *Multi().GetChildren()[0].loader;
    // Sets what a pick in the popup would leave behind, then applies it by hand. Both children are
    // called Delta and so share a group, which is why Echo is loaded into child 0 and child 1.
    loader.GetPopupMenu().mCurrentPreset = Child("Echo");
    loader.GetPopupMenu().mCurrentPart = 0;
    Multi().ApplyLoaderPresetToGroup(loader.GetName());
    EXPECT_THAT(mWorld->manager.childLoads, ElementsAre("Echo:0>0", "Echo:0>1"));
    EXPECT_EQ(mWorld->manager.mState.mPreset.mSlots[1].mName, "Echo");

    // Child 2 into the free group 1: it keeps its sound under a name of its own.
    mChoice = 2;
    Multi().onSmartComponentClicked(Multi().GetChildren()[1].groupLabel,
                                    WidgetTest::MouseAt(*Multi().GetChildren()[1].groupLabel, 2, 2));
    EXPECT_EQ(mMenus.back()[0].text, "Assign To");
    EXPECT_EQ(mMenus.back()[1], (MenuLine{"G1: Echo", 1, true, false}));
    // One group is in use, so id 1 is that group and the next id, 2, creates a new one; this is
    // the choice set above.
    EXPECT_EQ(mMenus.back().back(), (MenuLine{"Create New group", 2, true, false}));
    EXPECT_EQ(Multi().GetChildren()[1].group, 1);
    // Since groups follow names, a child gets a group of its own only under a different name:
    // "Echo" becomes "Echo (1)". That changes the multi, so it is marked as modified.
    EXPECT_EQ(mWorld->manager.mState.mPreset.mSlots[1].mName, "Echo (1)");
    EXPECT_TRUE(mWorld->manager.mState.mModified);

    // A complete multi is not copied into a part.
    PresetDataId multi = Child("Duo");
    multi.mMode = 1;
    loader.GetPopupMenu().mCurrentPreset = multi;
    // Mode 1 together with part -1 is the multi as a whole; with a part of 0 or more one sound
    // would be meant.
    loader.GetPopupMenu().mCurrentPart = -1;
    // Drops the two loads from the first pick, so an empty list proves that this call loaded
    // nothing.
    mWorld->manager.childLoads.clear();
    Multi().ApplyLoaderPresetToGroup(loader.GetName());
    EXPECT_TRUE(mWorld->manager.childLoads.empty());
    EXPECT_EQ(CountMessages("Cannot copy a complete multi into a part of a multi"), 1);
}

TEST_F(MultiLoaderTest, ChildCountIsRequired)
{
    // Only nb-child is missing from the attributes used above for title and bounds, and the build
    // must fail with an error naming both the component and the attribute.
    EXPECT_FALSE(Build("", "browser_toolbar_preset", true, R"(<presetmultiloader title="Multi" x="0" y="0" w="10" h="10"/>)"));
    EXPECT_THAT(LastError(), ::testing::HasSubstr("Multi: Attribute (nb-child) required not defined"));
}
