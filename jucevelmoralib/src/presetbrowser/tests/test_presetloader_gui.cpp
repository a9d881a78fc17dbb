// The preset loader widget and its preset menu over a real preset database.
#include "toolbartestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/presetbrowser/presetloadercomponent.h"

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
    for (const Case& c : {Case{"single", 0}, Case{"multi", 1}, Case{"all", 2}, Case{"Single", 2}, Case{"", 2}})
        EXPECT_EQ(PresetLoaderComponent::ModeFromText(c.text), c.mode) << c.text;
}

class PresetLoaderTest : public ToolbarFixture
{
protected:
    PresetLoaderComponent& Make(int mode = 2)
    {
        mLoader = std::make_unique<PresetLoaderComponent>("Loader", &mWorld->manager, mode, true);
        mLoader->setBounds(0, 0, 200, 30);
        mLoader->setVisible(true);
        return *mLoader;
    }
    void Click() { mLoader->mouseDown(WidgetTest::MouseAt(*mLoader, 4, 4)); }

    std::unique_ptr<PresetLoaderComponent> mLoader;
};

TEST_F(PresetLoaderTest, APickStoresTheIdentityShowsItAndTellsTheGui)
{
    PresetLoaderComponent& loader = Make();
    std::vector<std::string> log;
    WidgetTest::Record(loader, "ComponentChanged", log);
    WidgetTest::Record(loader, "PresetLoader_OpenPopup", log);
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
    EXPECT_EQ(loader.GetPopupMenu().mCurrentPart, -1);
    EXPECT_THAT(log, ElementsAre("PresetLoader_OpenPopup(Loader)", "PresetLoader_OpenPopup(Loader)",
                                 "ComponentChanged(Loader)"));
    // Disabled: no signal, no menu.
    loader.setEnabled(false);
    Click();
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
    loader.MarkModified();
    EXPECT_EQ(loader.GetText(), "Delta*");
    mWorld->manager.mState.mModified = false;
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
    loader.GetPopupMenu().mCurrentPart = 1;
    loader.mouseEnter(WidgetTest::MouseAt(loader, 2, 2));
    loader.mouseExit(WidgetTest::MouseAt(loader, 2, 2));
    EXPECT_THAT(log, ElementsAre("CurrentPresetNameHovered(Duo Lower)", "CurrentPresetNameHovered()"));
}
