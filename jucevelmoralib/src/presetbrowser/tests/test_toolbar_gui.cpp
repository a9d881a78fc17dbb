// The preset toolbar in a built GUI over a real preset database: stepping, menus, load
// results, the settings menu with export and import, the save flow and its dialog.
#include "toolbartestsupport.h"

#include "jucevelmoralib/src/preset/presetbundle.h"
#include "jucevelmoralib/src/presetbrowser/screens/simplebrowsertoolbarpreset.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/labels/textbox.h"

#include <gmock/gmock.h>

#include <fstream>

using namespace ToolbarTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Velmora::JuceVelmoraLib::DirovirarizOV::SignalSlotEntry;

namespace {

// Joins the names with commas in row order, so one string comparison checks the count, the order
// and the duplicates of a result list at once. An empty list gives an empty string.
std::string Names(const std::vector<PresetResultRow>& rows)
{
    std::string names;
    for (const PresetResultRow& row : rows)
        names += (names.empty() ? "" : ",") + row.id.mName;
    return names;
}

// Reads the whole file unchanged; binary mode keeps line ends as they are on disk. A file that
// can't be opened gives an empty string and no error, so comparing two reads means something only
// when the file is known to exist.
std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// 2018-09-28 14:05 local time.
std::time_t FixedTime()
{
    std::tm local{};
    // The fields of std::tm count years from 1900 and months from 0, so 118 is 2018 and 8 is
    // September.
    local.tm_year = 118;
    local.tm_mon = 8;
    local.tm_mday = 28;
    local.tm_hour = 14;
    local.tm_min = 5;
    // A negative value lets mktime find out whether daylight saving time applies on that day. With
    // 0, a zone on summer time would shift the result by an hour and the stamp would read 15h05
    // instead of 14h05.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

} // namespace

// Builds the toolbar from its description, checks the children and popups it found, draws the menu
// icons, and then builds a second description that must be refused.
TEST_F(ToolbarFixture, BuildsWithItsChildrenAndStopsWithoutAMandatoryOne)
{
    // ASSERT ends the test here on failure, since all that follows needs a built toolbar; the
    // streamed error text tells why the build stopped.
    ASSERT_TRUE(Build()) << LastError();
    BrowserToolbarPreset& toolbar = Toolbar();
    EXPECT_EQ(toolbar.GetTypeButton()->GetText(), "ALL TYPES");
    EXPECT_NE(toolbar.GetSavePopup(), nullptr);
    EXPECT_NE(toolbar.GetMessagePopup(), nullptr);
    EXPECT_EQ(Controller().GetToolbar(), &toolbar);
    // The seven icons come from imagegen's drawings.
    juce::Image icons(juce::Image::ARGB, 7 * 40, 40, true);
    {
        // The inner scope ends the Graphics object before the image is saved and its pixels are
        // read, so drawing is finished by then.
        juce::Graphics g(icons);
        g.fillAll(juce::Colour(0xffe8ecef));
        int x = 0;
        for (const char* icon : {"save", "save as", "export", "import", "info", "zoom", "settings"})
        {
            juce::Drawable* drawable = toolbar.GetMenuIcon(icon);
            ASSERT_NE(drawable, nullptr) << icon;
            // Each icon gets a cell 40 pixels wide with a margin of 4 around a 32 pixel square.
            // The third one, "export", has x = 80 and so covers 84 to 116; seven cells fill the
            // 280 pixels of the image.
            drawable->drawWithin(g, juce::Rectangle<float>(float(x) + 4.0f, 4.0f, 32.0f, 32.0f),
                                 juce::RectanglePlacement::centred, 1.0f);
            x += 40;
        }
    }
    WidgetTest::SaveReference(icons, "toolbar_menu_icons.png");
    // Drawn: dark strokes on the light ground in the first and the second icon.
    int dark = 0;
    // Only x below 80 is scanned, which is the first two cells. The ground has a brightness of
    // about 0.94, so an undrawn icon adds nothing to the count, and the low limit of 50 leaves
    // room for antialiased edges.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            dark += icons.getPixelAt(x, y).getBrightness() < 0.5f ? 1 : 0;
    EXPECT_GT(dark, 50);
    // A missing optional child is only logged: the build above succeeded all the same.
    EXPECT_GE(CountMessages("Child Toolbar_Preset_ShowLegacy not found for component Toolbar"), 1);

    // This build comes last because it replaces the setup the checks above rely on; the reference
    // taken from the first build is not used after it.
    EXPECT_FALSE(Build("", "browser_toolbar_preset", false));
    EXPECT_THAT(LastError(), HasSubstr("Missing at least one mandatory button"));
}

// Covers the ends of the list, rows without a file, a zero value and an empty list. Whether a step
// was taken is read from the current preset's name and from the timer, because a step only starts
// the reload timer and does not load by itself.
TEST_F(ToolbarFixture, NextAndPreviousStepWithoutWrappingAndSkipRowsWithoutFile)
{
    ASSERT_TRUE(Build()) << LastError();
    BrowserToolbarPreset& toolbar = Toolbar();
    ASSERT_EQ(Names(Controller().GetResultRows()), "Alpha,Bravo,Charlie,Delta,Echo");
    // The model is held by reference, so the edits to its rows below change what the toolbar steps
    // through.
    PresetBrowserModel& model = Controller().GetModel();
    // Not in the list: the first row with a file.
    model.mResultRows[0].path.clear();
    // No preset is current yet, so Next looks from the top: Alpha has just lost its path and is
    // passed over, and Bravo is taken.
    toolbar.LoadNextPreset(1.0);
    EXPECT_EQ(model.mCurrentPreset.mName, "Bravo");
    EXPECT_EQ(toolbar.GetPresetButton()->GetText(), "Bravo");
    EXPECT_TRUE(toolbar.isTimerRunning());
    // Previous from the second row: row 0 has no file, nothing before it; no step.
    toolbar.stopTimer();
    // The timer still ran from the step before and was stopped first; otherwise the check that it
    // is not running could not show that this call started nothing.
    toolbar.LoadPreviousPreset(1.0);
    EXPECT_EQ(model.mCurrentPreset.mName, "Bravo");
    EXPECT_FALSE(toolbar.isTimerRunning());
    // The last row: next does not wrap.
    MakeCurrent(4);
    // Row 4 is Echo, the last of five. Wrapping would have given Alpha or, as that has no path,
    // Bravo.
    toolbar.LoadNextPreset(1.0);
    EXPECT_EQ(model.mCurrentPreset.mName, "Echo");
    EXPECT_FALSE(toolbar.isTimerRunning());
    // A zero value (the button's release) does nothing.
    MakeCurrent(2);
    toolbar.LoadNextPreset(0.0);
    EXPECT_EQ(model.mCurrentPreset.mName, "Charlie");
    // An empty list: nothing.
    model.mResultRows.clear();
    toolbar.LoadNextPreset(1.0);
    toolbar.LoadPreviousPreset(1.0);
    EXPECT_FALSE(toolbar.isTimerRunning());
    // The timer callback was not run in this test, so even the step that was taken must not have
    // loaded anything.
    EXPECT_TRUE(mWorld->loads.empty());
}

// The caption follows each step at once, while the load waits for the timer and takes whatever is
// current when it fires. Stepping quickly through a list therefore costs one load.
TEST_F(ToolbarFixture, ThreeQuickStepsNameEveryStepAndLoadTheThirdOnce)
{
    ASSERT_TRUE(Build()) << LastError();
    BrowserToolbarPreset& toolbar = Toolbar();
    MakeCurrent(0);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i)
    {
        toolbar.LoadNextPreset(1.0);
        names.push_back(toolbar.GetPresetButton()->GetText());
    }
    EXPECT_THAT(names, ElementsAre("Bravo", "Charlie", "Delta"));
    EXPECT_EQ(toolbar.getTimerInterval(), BrowserToolbarPreset::kReloadDelayMs);
    EXPECT_TRUE(mWorld->loads.empty());
    // The callback is called by hand, so the test neither waits for the delay nor needs a running
    // message loop. It also has to stop the timer, or the same preset would be loaded again at
    // each interval.
    toolbar.timerCallback();
    EXPECT_THAT(mWorld->loads, ElementsAre("0:Delta"));
    EXPECT_FALSE(toolbar.isTimerRunning());
    // Ignored while the save dialog is open.
    SavePopup().setVisible(true);
    // Delta is row 3 and Echo follows it, so a step that was not ignored would change the caption.
    toolbar.LoadNextPreset(1.0);
    EXPECT_EQ(toolbar.GetPresetButton()->GetText(), "Delta");
}

// Parameter-bound step buttons drive the steps through their value signal, unless the
// hardware controller is browsing.
TEST_F(ToolbarFixture, ControlledStepButtonsStepThroughTheirValue)
{
    // The step buttons' element and attributes go into the description, so they have to be set
    // before Build.
    mStepElement = "buttoncontrolled";
    mPreviousAttributes = "param=\"p1\"";
    mNextAttributes = "param=\"p2\"";
    ASSERT_TRUE(Build()) << LastError();
    MakeCurrent(1);
    // Parameter 2 is bound to the Next button and parameter 1 to the Previous button: from Bravo,
    // Next gives Charlie, and Previous then goes back to Bravo.
    mParams.SetFromHost(2, 1.0f);
    EXPECT_EQ(Controller().GetModel().mCurrentPreset.mName, "Charlie");
    mParams.SetFromHost(1, 1.0f);
    EXPECT_EQ(Controller().GetModel().mCurrentPreset.mName, "Bravo");
    Controller().HardwareNextPreset(true);
    // Parameter 2 still stands at 1 from the first step. It goes back to 0 so that the following 1
    // is a real change; the unchanged name then shows that browsing by hardware blocks the step,
    // not that the value stayed the same.
    mParams.SetFromHost(2, 0.0f);
    mParams.SetFromHost(2, 1.0f);
    EXPECT_EQ(Controller().GetModel().mCurrentPreset.mName, "Bravo");
}

// A result code other than 0 opens the message popup with its text, while code 0 is told to
// listeners through the StartLoadPreset signal.
TEST_F(ToolbarFixture, LoadResultsShowTheirTexts)
{
    ASSERT_TRUE(Build()) << LastError();
    struct Case
    {
        int code;
        std::string title, message;
    };
    for (const Case& c : {Case{1, "Error", "The preset can't be found."},
                          Case{2, "Error", "This preset can't be opened in this version of Halx V3.\n"
                                           "Please update to the latest version."}})
    {
        // Closes the popup left by the case before, so that its visibility shows that this code
        // opened it.
        Popup().CloseComponent("");
        Toolbar().OnPresetLoadResult(c.code);
        EXPECT_TRUE(Popup().isVisible()) << c.code;
        EXPECT_EQ(PopupTitle(), c.title) << c.code;
        EXPECT_EQ(PopupMessage(), c.message) << c.code;
    }
    std::vector<std::string> log;
    // Recording starts after the error codes, so the log holds only what code 0 sends.
    WidgetTest::Record(Toolbar(), "StartLoadPreset", log);
    Toolbar().OnPresetLoadResult(0);
    EXPECT_THAT(log, ElementsAre("StartLoadPreset"));
}

// The caption is a type's name only when that one type is the whole filter. Two types, or one type
// together with a search text, give "FILTER", and no filter at all gives "ALL TYPES".
TEST_F(ToolbarFixture, TypeButtonCaptionFollowsTheFilters)
{
    ASSERT_TRUE(Build()) << LastError();
    struct Case
    {
        const char* name;
        std::vector<std::string> types;
        std::string search;
        std::string caption;
    };
    for (const Case& c : {Case{"nothing", {}, "", "ALL TYPES"}, Case{"one type", {"Lead"}, "", "Lead"},
                          Case{"two types", {"Lead", "Pad"}, "", "FILTER"}, Case{"search", {"Lead"}, "ch", "FILTER"}})
    {
        // Each case sets both the types and the search text, so nothing carries over from the case
        // before. The list is not filtered again here; ResultListChanged is called directly to
        // renew the caption.
        Controller().GetTypesColumn().SetSelectedItems(c.types, false);
        Controller().SetSearchText(c.search);
        Toolbar().ResultListChanged();
        EXPECT_EQ(Toolbar().GetTypeButton()->GetText(), c.caption) << c.name;
    }
}

// The caption follows the result list as the browser filters it, with no preset loaded between:
// a search shows "FILTER", clearing it "ALL TYPES" again.
TEST_F(ToolbarFixture, TypeButtonCaptionFollowsTheResultListAsItIsFiltered)
{
    ASSERT_TRUE(Build()) << LastError();
    // The empty search runs second, so "ALL TYPES" proves that the caption came back from "FILTER"
    // and was not just left at its first value.
    for (const auto& [search, caption] : {std::pair<std::string, std::string>{"ch", "FILTER"}, {"", "ALL TYPES"}})
    {
        Controller().SetSearchText(search);
        // Nothing calls the toolbar here: filtering in the controller must reach it by itself,
        // which is the difference from the test before.
        Controller().filterResultList(true, true);
        EXPECT_EQ(Toolbar().GetTypeButton()->GetText(), caption) << "search \"" << search << "\"";
    }
}

// A playlist shown in the list gives the Type button its name, also one made after the
// playlist column was last filled.
TEST_F(ToolbarFixture, TypeButtonNamesTheShownPlaylist)
{
    ASSERT_TRUE(Build()) << LastError();
    Controller().UpdatePlaylist("Warmups", 0, true);
    // The last argument differs from the call above: Encores is the playlist added without
    // refilling the column, so its caption has to come from the playlists themselves.
    Controller().UpdatePlaylist("Encores", 1, false);
    for (const auto& [position, caption] : {std::pair<int, std::string>{0, "Warmups"}, {1, "Encores"}})
    {
        Controller().SelectPlaylist(position);
        Controller().filterResultList(true, true);
        EXPECT_EQ(Toolbar().GetTypeButton()->GetText(), caption) << position;
    }
    // Position -1 selects no playlist. As no type or search is set either, the caption falls back
    // to "ALL TYPES".
    Controller().SelectPlaylist(-1);
    Controller().filterResultList(true, true);
    EXPECT_EQ(Toolbar().GetTypeButton()->GetText(), "ALL TYPES");
}

// A click on the settings button opens its menu whatever the button's toggle state was left at
// (a popup or dialog opened by the previous choice leaves it on).
TEST_F(ToolbarFixture, EveryClickOnTheSettingsButtonOpensItsMenu)
{
    ASSERT_TRUE(Build()) << LastError();
    Button& settings = *Toolbar().GetSettingsButton();
    // A choice of 0 stands for a menu closed without choosing an entry, so each pass only opens
    // and closes it.
    mChoice = 0;
    // The order covers both states and also the same state twice in a row, so a menu that opened
    // on every second click only would be caught.
    for (const bool left : {false, true, true, false})
    {
        settings.SetState(left);
        const std::size_t before = mMenus.size();
        // The click toggles the button, then tells the toolbar.
        settings.SetState(!left);
        // With the state left on, the click turns the button off before the toolbar hears of it. A
        // toolbar that opened the menu only for a button that is on would add no menu in that
        // pass.
        Toolbar().onSmartComponentClicked(&settings, WidgetTest::MouseAt(settings, 5.0f, 5.0f));
        EXPECT_EQ(mMenus.size(), before + 1) << "state left " << left;
        EXPECT_FALSE(settings.GetState()) << "the menu closed";
    }
}

// The star is added to the shown name only while the preset is modified, and the
// ChangeCurrentPresetName signal has to carry the same text as the button.
TEST_F(ToolbarFixture, ModifiedPresetNameCarriesTheMark)
{
    ASSERT_TRUE(Build()) << LastError();
    MakeCurrent(3);
    std::vector<std::string> log;
    WidgetTest::Record(Toolbar(), "ChangeCurrentPresetName", log);
    // The flag is written straight into the manager's state, which tells no one, so
    // OnCurrentPresetChanged is called to make the toolbar look at it.
    mWorld->manager.mState.mModified = true;
    Toolbar().OnCurrentPresetChanged();
    EXPECT_EQ(Toolbar().GetPresetButton()->GetText(), "Delta*");
    mWorld->manager.mState.mModified = false;
    Toolbar().OnCurrentPresetChanged();
    EXPECT_EQ(Toolbar().GetPresetButton()->GetText(), "Delta");
    EXPECT_THAT(log, ElementsAre("ChangeCurrentPresetName(Delta*)", "ChangeCurrentPresetName(Delta)"));
}

// A menu choice that names no loadable preset leaves the selection and runs no reload.
TEST_F(ToolbarFixture, PresetMenuChoiceWithoutAPathDoesNothing)
{
    ASSERT_TRUE(Build()) << LastError();
    BrowserToolbarPreset& toolbar = Toolbar();
    MakeCurrent(0);
    PresetBrowserModel& model = Controller().GetModel();
    model.mResultRows[2].path.clear();
    // Menu ids are row positions counted from 1, because 0 means that nothing was chosen. Id 3 is
    // therefore row 2, whose path was just cleared.
    mChoice = 3; // Charlie, without its file
    toolbar.ShowPresetMenu();
    ASSERT_EQ(mMenus.size(), 1u);
    // A menu line holds the text, the id, whether it is enabled and whether it is ticked. Alpha is
    // ticked as the current preset.
    EXPECT_EQ(mMenus[0].front(), (MenuLine{"Alpha", 1, true, true}));
    EXPECT_FALSE(toolbar.isTimerRunning());
    EXPECT_EQ(model.mCurrentPreset.mName, "Alpha");
    EXPECT_EQ(toolbar.GetPendingPresetPath(), "");

    // The same steps with a loadable row show that the check above failed to load for want of a
    // path and not because the menu does nothing.
    mChoice = 4; // Delta
    toolbar.ShowPresetMenu();
    EXPECT_TRUE(toolbar.isTimerRunning());
    EXPECT_EQ(model.mCurrentPreset.mName, "Delta");
    toolbar.timerCallback();
    EXPECT_THAT(mWorld->loads, ElementsAre("0:Delta"));
}

// Deletion is guarded twice: the menu leaves the entry out for a factory preset, and the handler
// refuses the id if it arrives anyway. For a user preset it asks first and deletes on the first
// button.
TEST_F(ToolbarFixture, DeleteCurrentRefusesAFactoryPresetAndDeletesAUserOne)
{
    ASSERT_TRUE(Build()) << LastError();
    // A factory preset is not offered for deletion; asked all the same, the refusal has its Ok.
    MakeCurrent(0);
    mChoice = 0;
    Toolbar().ShowPresetMenu();
    ASSERT_EQ(mMenus.size(), 1u);
    for (const MenuLine& line : mMenus[0])
        EXPECT_NE(line.text, "Delete current");
    // The id -1 belongs to "Delete current". It is fed in although the menu did not offer it,
    // which reaches the handler's own refusal.
    mChoice = -1;
    Toolbar().ShowPresetMenu();
    EXPECT_EQ(PopupTitle(), "Delete Presets");
    EXPECT_EQ(PopupMessage(), "You are not allowed to delete the selected preset");
    ASSERT_TRUE(Popup().GetButton(0)->isVisible());
    EXPECT_EQ(Popup().GetButton(0)->GetText(), "Ok");
    Popup().onSmartComponentClicked(Popup().GetButton(0), WidgetTest::MouseAt(*Popup().GetButton(0), 2, 2));
    EXPECT_FALSE(Popup().isVisible());
    // The first button closes the refusal only. If it were still tied to a deletion, one of the
    // five rows would be gone.
    EXPECT_EQ(Controller().GetResultRows().size(), 5u);

    MakeCurrent(4);
    // The path is copied, because the row it comes from is gone once the preset is deleted.
    const std::string path = Controller().GetResultRows()[4].path;
    mMenus.clear();
    // The choice is still -1 from above, now for a preset that may be deleted.
    Toolbar().ShowPresetMenu();
    ASSERT_EQ(mMenus.size(), 1u);
    EXPECT_EQ(mMenus[0].back(), (MenuLine{"Delete current", -1, true, false}));
    EXPECT_EQ(PopupMessage(), "Are you sure you want to delete preset Echo?");
    // Confirming has to remove the file and renew the result list, not just one of them.
    Popup().onSmartComponentClicked(Popup().GetButton(0), WidgetTest::MouseAt(*Popup().GetButton(0), 2, 2));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(Names(Controller().GetResultRows()), "Alpha,Bravo,Charlie,Delta");
}

// The menu lists presets in sections: the current result list, then every preset, then one section
// for each type. The section a preset is chosen in decides which filters apply afterwards, so the
// same preset can be reached through several ids.
TEST_F(ToolbarFixture, TypeMenuNarrowsToTheChosenTypeOrClearsTheFilters)
{
    ASSERT_TRUE(Build()) << LastError();
    BrowserToolbarPreset& toolbar = Toolbar();
    MakeCurrent(0);
    // Build once to learn the section sizes, then choose in a type section.
    mChoice = 0;
    toolbar.ShowTypeMenu();
    PresetPopupMenu& menu = toolbar.GetTypeMenu();
    const int first = menu.mFilterCount;
    const int second = menu.mAllTypesCount;
    EXPECT_EQ(first, 5);  // the result list
    EXPECT_EQ(second, 5); // every preset
    int padId = 0;
    // Echo also appears in the first two sections, so the search starts behind them, at index 10.
    // An id is the entry's index plus 1.
    for (int i = first + second; i < static_cast<int>(menu.GetEntries().size()); ++i)
        if (menu.GetEntries()[static_cast<std::size_t>(i)].id.mName == "Echo")
            padId = i + 1;
    // An id of 0 would mean no choice, and the checks below would then fail for a misleading
    // reason.
    ASSERT_GT(padId, 0);
    // A bank filter is set so that its removal can be seen. With Mine still selected, the list
    // below would hold Echo but not Bravo, which is in the Factory bank.
    Controller().GetBanksColumn().SetSelectedItems({"Mine"}, false);
    mChoice = padId;
    toolbar.ShowTypeMenu();
    EXPECT_THAT(Controller().GetTypesColumn().GetSelectedItems(), ElementsAre("Pad"));
    EXPECT_TRUE(Controller().GetBanksColumn().GetSelectedItems().empty());
    EXPECT_EQ(toolbar.GetTypeButton()->GetText(), "Pad");
    EXPECT_EQ(Names(Controller().GetResultRows()), "Bravo,Echo");
    EXPECT_TRUE(toolbar.isTimerRunning());
    EXPECT_EQ(Controller().GetModel().mCurrentPreset.mName, "Echo");

    // A choice in the FILTER section that names nothing loadable leaves the selection.
    toolbar.stopTimer();
    // Here the row keeps its path but gets an instrument index of 0, a second way for a row to be
    // not loadable.
    Controller().GetModel().mResultRows[0].id.mInstrumentIndex = 0;
    mChoice = 1;
    toolbar.ShowTypeMenu();
    EXPECT_FALSE(toolbar.isTimerRunning());
    EXPECT_EQ(Controller().GetModel().mCurrentPreset.mName, "Echo");

    // The last preset of ALL TYPES clears the filters.
    toolbar.stopTimer();
    // The menu is opened once more without a choice to renew the section sizes, since the result
    // list has shrunk to the two Pad presets and the first count is out of date. The sum of the
    // two counts is the id of the last entry in the ALL TYPES section.
    mChoice = 0;
    toolbar.ShowTypeMenu();
    mChoice = toolbar.GetTypeMenu().mFilterCount + toolbar.GetTypeMenu().mAllTypesCount;
    toolbar.ShowTypeMenu();
    EXPECT_EQ(toolbar.GetTypeButton()->GetText(), "ALL TYPES");
    EXPECT_TRUE(Controller().GetTypesColumn().GetSelectedItems().empty());
    EXPECT_EQ(Controller().GetResultRows().size(), 5u);
}

// This toolbar's menu holds banks and types instead of presets, and one filter replaces the other:
// choosing a bank drops the chosen type.
TEST_F(ToolbarFixture, SimpleToolbarFiltersByOneBankOrOneType)
{
    ASSERT_TRUE(Build("extension=\"halx\"", "simple_browser_toolbar_preset")) << LastError();
    // A cast to a reference throws if Build made another kind of toolbar, so the test can't go on
    // with the wrong one.
    auto& toolbar = dynamic_cast<SimpleBrowserToolbarPreset&>(Toolbar());
    mChoice = 0;
    toolbar.ShowTypeMenu();
    ASSERT_EQ(mMenus.size(), 1u);
    // In the recorded lines, "> " marks a submenu, the indent shows the depth and "-" is a
    // separator. Those lines have id 0, while the entries that can be chosen are numbered through:
    // 1 for ALL, 2 and 3 for the banks, 4 to 6 for the types.
    EXPECT_THAT(mMenus[0], ElementsAre(MenuLine{"ALL", 1, true, true}, MenuLine{"-", 0, false, false},
                                       MenuLine{"> Banks", 0, true, false}, MenuLine{"  Factory", 2, true, false},
                                       MenuLine{"  Mine", 3, true, false}, MenuLine{"> Types", 0, true, false},
                                       MenuLine{"  Bass", 4, true, false}, MenuLine{"  Lead", 5, true, false},
                                       MenuLine{"  Pad", 6, true, false}));
    mChoice = 5; // Lead
    toolbar.ShowTypeMenu();
    EXPECT_EQ(toolbar.GetFilterMode(), 2);
    EXPECT_EQ(Names(Controller().GetResultRows()), "Alpha,Charlie");
    mChoice = 3; // Mine: the type selection goes
    toolbar.ShowTypeMenu();
    EXPECT_EQ(toolbar.GetFilterMode(), 1);
    EXPECT_TRUE(Controller().GetTypesColumn().GetSelectedItems().empty());
    EXPECT_EQ(Names(Controller().GetResultRows()), "Delta,Echo");
    // A menu is recorded as it was shown, before the choice takes effect. The one in which Mine
    // was chosen therefore still ticks Lead at index 7.
    EXPECT_EQ(mMenus.back()[5], (MenuLine{"> Types", 0, true, false}));
    EXPECT_EQ(mMenus.back()[7], (MenuLine{"  Lead", 5, true, true}));
}

// Compares the whole menu, order included, for a user preset, a factory preset, sound design and
// disabled saving. Plain Save is greyed for a factory preset unless sound design is on, where the
// entry reads "Save (SD)" and the Factory bank can be exported too.
TEST_F(ToolbarFixture, SettingsMenuEntriesAndIds)
{
    struct Case
    {
        const char* name;
        std::string attributes;
        bool soundDesign;
        int current; // result row made current
        std::vector<MenuLine> lines;
    };
    // Ids up to 8 are fixed per command, banks count up from 10 and the window sizes follow the
    // banks. With one bank the sizes are 11 and 12; with the two banks of sound design they move
    // to 12 and 13. With saving disabled they stay at 11 and 12, although no bank is listed.
    const std::vector<Case> cases = {
        {"user preset",
         "extension=\"halx\"",
         false,
         3,
         {{"Save", 1, true, false},
          {"Save As...", 2, true, false},
          {"Import...", 3, true, false},
          {"> Export", 0, true, false},
          {"  Export Preset...", 4, true, false},
          {"  Export All Playlists", 8, true, false},
          {"  > Export Bank", 0, true, false},
          {"    Mine", 10, true, false},
          {"-", 0, false, false},
          {"> Resize Window", 0, true, false},
          {"  100%", 11, true, false},
          {"  150%", 12, true, false},
          {"About", 6, true, false}}},
        {"factory preset, no playlists",
         "show-playlist-io=\"0\"",
         false,
         0,
         {{"Save", 1, false, false},
          {"Save As...", 2, true, false},
          {"Import...", 3, true, false},
          {"> Export", 0, true, false},
          {"  Export Preset...", 4, true, false},
          {"  > Export Bank", 0, true, false},
          {"    Mine", 10, true, false},
          {"-", 0, false, false},
          {"> Resize Window", 0, true, false},
          {"  100%", 11, true, false},
          {"  150%", 12, true, false},
          {"About", 6, true, false}}},
        {"sound design", "", true, 0,
         {{"Save (SD)", 1, true, false},
          {"Save As...", 2, true, false},
          {"Import...", 3, true, false},
          {"> Export", 0, true, false},
          {"  Export Preset...", 4, true, false},
          {"  Export All Playlists", 8, true, false},
          {"  > Export Bank", 0, true, false},
          {"    Factory", 10, true, false},
          {"    Mine", 11, true, false},
          {"-", 0, false, false},
          {"> Resize Window", 0, true, false},
          {"  100%", 12, true, false},
          {"  150%", 13, true, false},
          {"About", 6, true, false}}},
        {"no save", "enable-save=\"0\"", false, 3, {{"> Resize Window", 0, true, false},
          {"  100%", 11, true, false},
          {"  150%", 12, true, false}, {"About", 6, true, false}}},
    };
    // The toolbar is built anew for each case, as the attributes are part of its description.
    for (const Case& c : cases)
    {
        mMenus.clear();
        mWorld->manager.soundDesign = c.soundDesign;
        ASSERT_TRUE(Build(c.attributes)) << LastError();
        MakeCurrent(c.current);
        mChoice = 0;
        Toolbar().ShowSettingsMenu();
        ASSERT_EQ(mMenus.size(), 1u) << c.name;
        EXPECT_EQ(mMenus[0], c.lines) << c.name;
    }
    // The current size is ticked; another one is chosen.
    mBuilder->GetContext().mCurrentResolution = "150%";
    // The toolbar of the last case, "no save", is still in use, so index 0 is the Resize Window
    // header and the two sizes are at 1 and 2.
    Toolbar().ShowSettingsMenu();
    EXPECT_EQ(mMenus.back()[1], (MenuLine{"  100%", 11, true, false}));
    EXPECT_EQ(mMenus.back()[2], (MenuLine{"  150%", 12, true, true}));
    // Runs the entry's action by id without opening a menu; 11 is the 100% entry just checked.
    Toolbar().RunSettingsChoice(11);
    EXPECT_EQ(mBuilder->GetContext().mCurrentResolution, "100%");
    // Audio settings once enabled through its slot.
    SignalSlotEntry slot;
    ASSERT_TRUE(Toolbar().GetSlot("SetAudioSettingsEnabled", slot));
    // The slot is kept in a boost::any, so the cast must name exactly the stored function type;
    // another signature throws.
    boost::any_cast<std::function<void(int)>>(slot.mValue)(1);
    Toolbar().ShowSettingsMenu();
    // The new entry sits just before About, the last line.
    EXPECT_EQ(mMenus.back()[mMenus.back().size() - 2], (MenuLine{"Audio Settings", 5, true, false}));
}

// The import filter starts with the preset filter, then adds playlists unless their import and
// export is turned off, and SysEx files when the manager handles them. Without an extension the
// preset filter is a plain "*".
TEST_F(ToolbarFixture, DateStampAndFileFilters)
{
    struct Case
    {
        const char* name;
        std::string attributes;
        bool sysEx;
        std::string presetFilter, importFilter;
    };
    for (const Case& c : {Case{"extension", "extension=\"halx\"", false, "*.halx", "*.halx;*.playlist"},
                          Case{"no extension", "", false, "*", "*;*.playlist"},
                          Case{"sysex, no playlists", "extension=\"halx\" show-playlist-io=\"0\"", true, "*.halx",
                               "*.halx;*.syx"}})
    {
        mWorld->manager.sysEx = c.sysEx;
        ASSERT_TRUE(Build(c.attributes)) << LastError();
        EXPECT_EQ(Toolbar().GetPresetFileFilter(), c.presetFilter) << c.name;
        EXPECT_EQ(Toolbar().GetImportFilter(), c.importFilter) << c.name;
        mRequests.clear();
        // An empty chosen file stands for a file dialog that was cancelled.
        mChosenFile.clear();
        Toolbar().RunSettingsChoice(BrowserToolbarPreset::kItemImport);
        ASSERT_EQ(mRequests.size(), 1u);
        EXPECT_EQ(mRequests[0].filter, c.importFilter) << c.name;
        EXPECT_EQ(mRequests[0].title, "Import Presets");
        EXPECT_FALSE(Popup().isVisible()) << "a cancelled import closes the wait message";
    }
    // The toolbar takes the time from this replaceable function, which makes the stamp independent
    // of the day the test runs.
    Toolbar().mNow = FixedTime;
    EXPECT_EQ(Toolbar().GetDateStamp(), "20180928_14h05");
    // The month, day, hour and minute of 2 January 2005, 03:04, each have one digit, so the stamp
    // shows whether every one is padded with a zero.
    std::tm early{};
    early.tm_year = 105;
    early.tm_mon = 0;
    early.tm_mday = 2;
    early.tm_hour = 3;
    early.tm_min = 4;
    early.tm_isdst = -1;
    const std::time_t earlyTime = std::mktime(&early);
    // The time is captured by value, so the stored function doesn't depend on this local variable.
    Toolbar().mNow = [earlyTime] { return earlyTime; };
    EXPECT_EQ(Toolbar().GetDateStamp(), "20050102_03h04");
}

// Each export proposes a file name made of the kind, the name where there is one, and the date
// stamp, inside the last used folder. All three dialogs are cancelled here, so only the requests
// are checked.
TEST_F(ToolbarFixture, ExportDialogsAndDefaultNames)
{
    ASSERT_TRUE(Build()) << LastError();
    MakeCurrent(3);
    Toolbar().mNow = FixedTime;
    Toolbar().SetLastFolder(mDir / "out");
    struct Case
    {
        int id;
        std::string title, start, filter;
    };
    mChosenFile.clear(); // cancelled: nothing written
    // Without a playlist, id 8 would show a message instead of asking for a file.
    Controller().UpdatePlaylist("Live", 0, false);
    for (const Case& c : {Case{4, "Export Preset User/Mine/Delta", "Halx_Preset_Delta_20180928_14h05", "*.halx"},
                          Case{8, "Export All Playlists", "Halx V3_Playlists_20180928_14h05", "*.playlist"},
                          Case{10, "Export Bank User/Mine", "Halx V3_Bank_Mine_20180928_14h05", "*.halx"}})
    {
        mRequests.clear();
        Toolbar().RunSettingsChoice(c.id);
        ASSERT_EQ(mRequests.size(), 1u) << c.id;
        EXPECT_TRUE(mRequests[0].save);
        EXPECT_EQ(mRequests[0].title, c.title);
        // Both sides use forward slashes, so the comparison holds on every platform.
        EXPECT_EQ(mRequests[0].start, (fs::path(mDir / "out") / c.start).generic_string());
        EXPECT_EQ(mRequests[0].filter, c.filter);
        EXPECT_FALSE(Popup().isVisible());
    }
    // The last folder does not exist, and a cancelled export must not create it.
    EXPECT_FALSE(fs::exists(mDir / "out"));
}

// A round trip: one preset, one bank and all playlists are exported from the first world and
// imported one after the other into an empty second one, where names, values and whole records are
// compared.
TEST_F(ToolbarFixture, ExportedPresetBankAndPlaylistsImportIntoAFreshFolder)
{
    ASSERT_TRUE(Build()) << LastError();
    MakeCurrent(3);
    Controller().UpdatePlaylist("Live", 0, false);
    // The playlist holds Echo, while the exported current preset is Delta, so the bundles can be
    // told apart by what they bring.
    Controller().SetPlaylistEntry(Controller().GetResultRows()[4].path, 0, 0, false);
    fs::create_directories(mDir / "out");
    const std::string presetFile = mDir / "out/preset.halx";
    const std::string bankFile = mDir / "out/bank.halx";
    const std::string playlistFile = mDir / "out/lists.playlist";
    for (const auto& [id, file] : std::vector<std::pair<int, std::string>>{
             {BrowserToolbarPreset::kItemExportPreset, presetFile},
             {BrowserToolbarPreset::kFirstBankId, bankFile},
             {BrowserToolbarPreset::kItemExportPlaylists, playlistFile}})
    {
        mChosenFile = file;
        Toolbar().RunSettingsChoice(id);
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
        EXPECT_FALSE(Popup().isVisible()) << file;
    }
    EXPECT_EQ(Toolbar().GetLastFolder(), (mDir / "out"));

    // A fresh user folder: each bundle imports what it holds.
    const std::string original = Controller().GetResultRows()[4].path; // Echo
    Reset();
    mWorld = std::make_unique<PresetWorld>(mDir / "fresh");
    ASSERT_TRUE(Build()) << LastError();
    EXPECT_TRUE(Controller().GetResultRows().empty());
    std::vector<std::string> imported;
    WidgetTest::Record(Toolbar(), "ImportSuccessful", imported);
    struct Case
    {
        std::string file;
        std::string names;
    };
    // The expected names add up over the three imports: Delta, then Delta and Echo from the bank,
    // then Echo from the playlist. Presets of the same name are kept side by side and not
    // replaced.
    for (const Case& c : {Case{presetFile, "Delta"}, Case{bankFile, "Delta,Delta,Echo"},
                          Case{playlistFile, "Delta,Delta,Echo,Echo"}})
    {
        mChosenFile = c.file;
        Toolbar().RunSettingsChoice(BrowserToolbarPreset::kItemImport);
        EXPECT_EQ(PopupTitle(), "Import") << c.file;
        EXPECT_EQ(PopupMessage(), "Presets imported successfully.") << c.file;
        // Sorts the list before comparing, so that the result doesn't depend on the order of
        // import.
        Controller().OnSortColumnClicked(false, 1, true);
        EXPECT_EQ(Names(Controller().GetResultRows()), c.names) << c.file;
    }
    Popup().onSmartComponentClicked(Popup().GetButton(0), WidgetTest::MouseAt(*Popup().GetButton(0), 2, 2));
    // The signal comes from the button of the message, not from the import itself: three imports
    // and one click give one signal.
    EXPECT_THAT(imported, ElementsAre("ImportSuccessful"));
    // The exported current preset carries the live sound; a bank's presets their files.
    PresetData live;
    // Row 0 is the first Delta, the one imported from the preset file.
    ASSERT_TRUE(PresetData::ReadPresetFile(Controller().GetResultRows()[0].path, live, false, false));
    EXPECT_EQ(live.mValues, (std::map<std::string, float>{{"Cutoff", 0.25f}, {"Reso", 0.75f}}));
    // A bank's preset imported holds the same record as its file, apart from its identity.
    const PresetResultRow& row = Controller().GetResultRows()[2];
    PresetData before, after;
    ASSERT_TRUE(PresetData::ReadPresetFile(original, before, false, false));
    ASSERT_TRUE(PresetData::ReadPresetFile(row.path, after, false, false));
    EXPECT_EQ(after.mValues, before.mValues);
    EXPECT_EQ(after.mId.mName, "Echo");
    std::ostringstream a, b;
    // The identity is made equal first, then both records are written out and compared as text.
    // That also finds a difference in fields this test does not name.
    before.mId = after.mId;
    PresetData::SaveToStream(a, before);
    PresetData::SaveToStream(b, after);
    EXPECT_EQ(a.str(), b.str());
    // The playlist itself came along with its preset.
    EXPECT_EQ(Controller().GetPlaylists().size(), 1u);
}

// With no playlist there is nothing to export: said so, without a file dialog or an error.
TEST_F(ToolbarFixture, ExportAllPlaylistsWithoutAPlaylistSaysSo)
{
    ASSERT_TRUE(Build()) << LastError();
    ASSERT_TRUE(Controller().GetPlaylists().empty());
    Toolbar().RunSettingsChoice(BrowserToolbarPreset::kItemExportPlaylists);
    // The check for playlists has to come before the file dialog, or the user would pick a file
    // for nothing.
    EXPECT_TRUE(mRequests.empty());
    EXPECT_TRUE(Popup().isVisible());
    EXPECT_EQ(PopupTitle(), "Export Playlists");
    EXPECT_EQ(PopupMessage(), "There is no playlist to export.");
    ASSERT_TRUE(Popup().GetButton(0)->isVisible());
    EXPECT_EQ(Popup().GetButton(0)->GetText(), "Ok");
}

// Success is said only when every preset of the bundle was stored; otherwise the presets left
// out are named, and a bundle of which nothing could be stored is an error.
TEST_F(ToolbarFixture, AnImportThatStoresNotEveryPresetNamesTheOthers)
{
    ASSERT_TRUE(Build()) << LastError();
    fs::create_directories(mDir / "in");
    // The name has 300 characters, 6 and 294, so it can't be stored. The message shows its first
    // 45 followed by dots.
    const std::string tooLong = "Absurd" + std::string(294, 'n');
    // Writes a bundle with one small preset per name. ASSERT_TRUE returns from the lambda only,
    // not from the test, so after a failed export the imports below would still run.
    const auto bundle = [&](const std::string& file, const std::vector<std::string>& names) {
        std::vector<PresetData> presets;
        for (const std::string& name : names)
        {
            PresetData preset;
            preset.mId.mName = name;
            preset.mId.mPack = "Gift";
            preset.mId.mInstrumentIndex = 7;
            preset.mValues["Cutoff"] = 0.5f;
            presets.push_back(preset);
        }
        ASSERT_TRUE(Export(file, presets, SPlaylists{}, nullptr));
    };
    const std::string some = mDir / "in/some.halx";
    const std::string none = mDir / "in/none.halx";
    bundle(some, {"Calm", tooLong});
    bundle(none, {tooLong});
    std::vector<std::string> imported;
    WidgetTest::Record(Toolbar(), "ImportSuccessful", imported);

    mChosenFile = some;
    Toolbar().RunSettingsChoice(BrowserToolbarPreset::kItemImport);
    EXPECT_EQ(PopupTitle(), "Import");
    // One of the two presets was stored, so the count of presets goes from 5 to 6 and the text
    // names the other one.
    EXPECT_EQ(PopupMessage(), "1 preset imported.\nNot imported: " + tooLong.substr(0, 45) + "...");
    EXPECT_EQ(Controller().CountInstrumentPresets(), 6u);
    Popup().onSmartComponentClicked(Popup().GetButton(0), WidgetTest::MouseAt(*Popup().GetButton(0), 2, 2));
    // An import that stored some of its presets is still told as successful to listeners, since
    // the list has changed.
    EXPECT_THAT(imported, ElementsAre("ImportSuccessful"));

    mChosenFile = none;
    Toolbar().RunSettingsChoice(BrowserToolbarPreset::kItemImport);
    EXPECT_EQ(PopupTitle(), "Error");
    EXPECT_EQ(PopupMessage(),
              "An error occured while importing " + none + "\nNot imported: " + tooLong.substr(0, 45) + "...");
    // Nothing was added, so the count stays at the 6 reached by the first import.
    EXPECT_EQ(Controller().CountInstrumentPresets(), 6u);
}

TEST_F(ToolbarFixture, AFileThatCannotBeImportedIsReportedAndChangesNothing)
{
    // Turned on so that the two .syx cases go to the SysEx conversion and not to the bundle
    // reader.
    mWorld->manager.sysEx = true;
    ASSERT_TRUE(Build()) << LastError();
    fs::create_directories(mDir / "in");
    const std::string garbage = mDir / "in/garbage.halx";
    std::ofstream(garbage) << "not a bundle";
    const std::string empty = mDir / "in/empty.halx";
    {
        std::vector<PresetData> none;
        // A well-formed bundle without presets; it is reported like an unreadable one, as there is
        // nothing to import.
        ASSERT_TRUE(Export(empty, none, SPlaylists{}, nullptr));
    }
    // The extension is in capitals, so the choice between SysEx and bundle must ignore case.
    const std::string syx = mDir / "in/dump.SYX";
    std::ofstream(syx, std::ios::binary) << std::string("\xF0\x7F\xF7", 3);
    struct Case
    {
        std::string file;
        std::string message;
    };
    for (const Case& c : {Case{garbage, "An error occured while importing " + garbage},
                          Case{empty, "An error occured while importing " + empty},
                          Case{syx, "The Sysex file could not be converted."},
                          Case{mDir / "in/missing.syx", "The Sysex file could not be converted."}})
    {
        mChosenFile = c.file;
        Toolbar().RunSettingsChoice(BrowserToolbarPreset::kItemImport);
        EXPECT_TRUE(Popup().isVisible()) << c.file;
        EXPECT_EQ(PopupTitle(), "Error") << c.file;
        EXPECT_EQ(PopupMessage(), c.message) << c.file;
        EXPECT_EQ(Controller().CountInstrumentPresets(), 5u) << c.file;
    }
    // The missing file gives the same message but must not reach the converter, which saw just the
    // one that exists.
    EXPECT_THAT(mWorld->manager.sysExFiles, ElementsAre("dump.SYX"));
}

// Saves twice, first in place and then under a new name, and afterwards reopens the same folder to
// prove that both the database row and the file are there.
TEST_F(ToolbarFixture, SaveWritesAUserPresetThatSurvivesReopening)
{
    ASSERT_TRUE(Build()) << LastError();
    MakeCurrent(3); // Delta, user
    // The cast is not checked at run time; it relies on the test's manager handing out this fake
    // wrapper. The value set here is the live sound that a save stores.
    auto* wrapper = static_cast<PresetTest::FakeParamWrapper*>(mWorld->manager.GetPresetParamWrapper());
    wrapper->Set("Cutoff", 0.625f);
    std::vector<std::string> log;
    WidgetTest::Record(Toolbar(), "SaveDone", log);
    // Save on a named user preset writes at once.
    SignalSlotEntry save;
    ASSERT_TRUE(Toolbar().GetSlot("Save", save));
    // Goes through the Save slot, as a button bound to it would, and has to finish without opening
    // the dialog.
    boost::any_cast<std::function<void()>>(save.mValue)();
    EXPECT_FALSE(SavePopup().isVisible());
    EXPECT_THAT(log, ElementsAre("SaveDone"));

    // Save As: a new name through the dialog.
    Toolbar().SavePreset(true, 0);
    ASSERT_TRUE(SavePopup().isVisible());
    EXPECT_EQ(SavePopup().GetTitle()->GetText(), "Save As");
    EXPECT_EQ(SavePopup().GetFieldText(PresetSavePopup::kPackSelector), "Mine");
    // The trailing blanks have to be cut on saving: the query below asks for the bare name and
    // finds it.
    SavePopup().SetFieldText(PresetSavePopup::kNameEditor, "Foxtrot  ");
    EXPECT_TRUE(SavePopup().Validate());
    EXPECT_FALSE(SavePopup().isVisible());
    const std::string file = mDir / "presets/Halx V3/User/Mine/Foxtrot";
    const std::vector<std::string> names = BrowserTest::Texts(
        Controller().GetDatabase(), "SELECT name FROM Preset_Id WHERE name = 'Foxtrot'");
    EXPECT_EQ(names, std::vector<std::string>{"Foxtrot"});
    EXPECT_EQ(Names(Controller().GetResultRows()), "Alpha,Bravo,Charlie,Delta,Echo,Foxtrot");

    // The preset menu ticks the saved preset, no longer the one it was saved from.
    Toolbar().ShowPresetMenu();
    // Calling back() on an empty vector would be undefined, so the test stops here if no menu was
    // recorded.
    ASSERT_FALSE(mMenus.empty());
    std::vector<std::string> ticked;
    for (const MenuLine& line : mMenus.back())
        if (line.ticked)
            ticked.push_back(line.text);
    EXPECT_EQ(ticked, std::vector<std::string>{"Foxtrot"});

    // Closed and opened again: the row is there and the file loads to the same values.
    Reset();
    // The same folder as before, so the new world reads the old database. No toolbar is built this
    // time; the controller is enough.
    mWorld = std::make_unique<PresetWorld>(mDir / "presets");
    // The lookup gets an identity with just a name and a bank, filled in by a lambda that is
    // called on the spot.
    const std::int32_t row = Controller().FindResultRow(PresetDataId{[] {
                                                            PresetDataId id;
                                                            id.mName = "Foxtrot";
                                                            id.mPack = "Mine";
                                                            return id;
                                                        }()},
                                                        -1);
    // A negative row means not found and would turn into a huge index when cast below.
    ASSERT_GE(row, 0);
    PresetData reread;
    ASSERT_TRUE(PresetData::ReadPresetFile(Controller().GetResultRows()[static_cast<std::size_t>(row)].path, reread,
                                           true, true));
    EXPECT_FLOAT_EQ(reread.mValues.at("Cutoff"), 0.625f);
    // The test did not set this value, so it shows that the save stored all parameters and not
    // only the changed one.
    EXPECT_FLOAT_EQ(reread.mValues.at("Reso"), 0.75f);
    (void)file;
}

TEST_F(ToolbarFixture, SaveDialogRefusesFieldsWithTheirTexts)
{
    ASSERT_TRUE(Build()) << LastError();
    MakeCurrent(3);
    struct Case
    {
        const char* name;
        std::string presetName, author, bank, type;
        std::string title, message;
    };
    // Each case spoils one field and keeps the others valid, so the message can be traced to that
    // field. Blanks alone count as empty, and the bank name is refused in capitals too. The last
    // case is valid but taken, which makes Validate return false while it asks about overwriting.
    const std::vector<Case> cases = {
        {"blank name", "   ", "Ada", "Mine", "Pad", "Missing information", "Preset Name's name is mandatory."},
        {"reserved name", "New Multi", "Ada", "Mine", "Pad", "Reserved Name",
         "Preset Name 'New Multi' is a reserved name."},
        {"no author", "Golf", "", "Mine", "Pad", "Missing information", "Author's name is mandatory."},
        {"no bank", "Golf", "Ada", " ", "Pad", "Missing information", "Bank's name is mandatory."},
        {"no type", "Golf", "Ada", "Mine", "", "Missing information", "Type's name is mandatory."},
        {"factory bank", "Golf", "Ada", "FACTORY", "Pad", "Reserved bank name", "FACTORY is a reserved bank name"},
        {"path in the name", "../../evil", "Ada", "Mine", "Pad", "Invalid information",
         "Preset Name holds characters that are not allowed or more than 32 characters."},
        {"existing preset", "Echo", "Ada", "Mine", "Pad", "Overwrite existing file ?",
         "The preset you chose already exists. Are you sure you want to overwrite it ? This operation can not be "
         "reverted."},
    };
    for (const Case& c : cases)
    {
        // The dialog is opened anew for each case and closed at its end, so a refused text doesn't
        // stay in the fields.
        Toolbar().SavePreset(true, 0);
        // Set past the editors' own input filter, as a description or a host could.
        for (const auto& [field, text] : std::vector<std::pair<const char*, std::string>>{
                 {PresetSavePopup::kNameEditor, c.presetName},
                 {PresetSavePopup::kAuthorEditor, c.author},
                 {PresetSavePopup::kPackSelector, c.bank},
                 {PresetSavePopup::kTypeSelector, c.type}})
            dynamic_cast<TextBox*>(SavePopup().FindSmartChild(field, true))
                ->GetTextEditor()
                .setText(juce::String::fromUTF8(text.c_str()), false);
        // A refusal leaves the dialog open for correction, with the reason in the message popup.
        EXPECT_FALSE(SavePopup().Validate()) << c.name;
        EXPECT_TRUE(SavePopup().isVisible()) << c.name;
        EXPECT_EQ(PopupTitle(), c.title) << c.name;
        EXPECT_EQ(PopupMessage(), c.message) << c.name;
        SavePopup().CloseComponent("");
    }
    EXPECT_FALSE(fs::exists(mDir / "evil"));
    EXPECT_EQ(Controller().CountInstrumentPresets(), 5u);
}

// A save that fails is told, keeps the dialog and what was typed, and leaves the old file.
TEST_F(ToolbarFixture, AFailedSaveIsToldAndKeepsTheDialogAndTheOldFile)
{
    ASSERT_TRUE(Build()) << LastError();
    MakeCurrent(4); // Echo
    const std::string path = Controller().GetResultRows()[4].path;
    const std::string before = ReadBytes(path);
    // Set after the old content was read, so only the overwrite below fails.
    mWorld->manager.failSaves = true;
    Toolbar().SavePreset(true, 0);
    SavePopup().SetFieldText(PresetSavePopup::kCommentEditor, "typed comment");
    EXPECT_FALSE(SavePopup().Validate()); // asks before overwriting Echo
    EXPECT_EQ(PopupTitle(), "Overwrite existing file ?");
    // The first button confirms the overwrite, which starts the save that fails. The error then
    // uses the same popup as the question, so closing the question must not happen after the error
    // is shown, or the user would miss it.
    Popup().onSmartComponentClicked(Popup().GetButton(0), WidgetTest::MouseAt(*Popup().GetButton(0), 2, 2));
    EXPECT_EQ(PopupTitle(), "Error");
    EXPECT_EQ(PopupMessage(), "The preset Echo could not be saved.");
    EXPECT_TRUE(Popup().isVisible()) << "the error stays on screen";
    EXPECT_TRUE(SavePopup().isVisible());
    EXPECT_EQ(SavePopup().GetFieldText(PresetSavePopup::kCommentEditor), "typed comment");
    // Byte for byte the same: a failed save must not leave a cut or half-written file behind.
    EXPECT_EQ(ReadBytes(path), before);
}

// Save As while another connection holds the database's write lock: the file is written and
// the user is told that the browser cannot list it yet; it is listed once the lock is gone.
TEST_F(ToolbarFixture, ASaveAsThatGetsNoRowSaysSoAndIsListedLater)
{
    ASSERT_TRUE(Build()) << LastError();
    MakeCurrent(3);
    Database holder(mDir / "presets/db.db3");
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without a write being made. This second
    // connection keeps it until the rollback below, so the toolbar's save finds the database busy.
    ASSERT_EQ(holder.execute("BEGIN IMMEDIATE"), 0);
    Toolbar().SavePreset(true, 0);
    SavePopup().SetFieldText(PresetSavePopup::kNameEditor, "Golf");
    // Validate returns true although no row could be written: the file is what counts as saved, so
    // the dialog closes.
    EXPECT_TRUE(SavePopup().Validate());
    EXPECT_FALSE(SavePopup().isVisible());
    EXPECT_TRUE(fs::is_regular_file(mDir / "presets/Halx V3/User/Mine/Golf"));
    EXPECT_TRUE(Popup().isVisible());
    EXPECT_EQ(PopupTitle(), "Error");
    EXPECT_EQ(PopupMessage(), "The preset Golf was saved, but the preset database is busy (another instance of the "
                              "plug-in is using it), so the browser does not list it yet. It will appear in the "
                              "browser as soon as the database can be written.");
    EXPECT_EQ(Names(Controller().GetResultRows()), "Alpha,Bravo,Charlie,Delta,Echo");

    holder.execute("ROLLBACK");
    // The controller's timer is run by hand. With the lock gone, it adds the row that is still
    // owed and renews the list.
    Controller().timerCallback(0);
    EXPECT_EQ(Names(Controller().GetResultRows()), "Alpha,Bravo,Charlie,Delta,Echo,Golf");
}

// Outside sound design, even plain Save on a factory preset has to go through the dialog, so the
// factory file isn't overwritten. In sound design the same call writes to that file directly.
TEST_F(ToolbarFixture, FactoryPresetSavesThroughTheDialogOutsideSoundDesign)
{
    ASSERT_TRUE(Build()) << LastError();
    MakeCurrent(0);
    Toolbar().SavePreset(false, 0);
    EXPECT_TRUE(SavePopup().isVisible());
    // The dialog proposes the bank User in place of Factory, which it would refuse as a reserved
    // name.
    EXPECT_EQ(SavePopup().GetFieldText(PresetSavePopup::kPackSelector), "User");
    SavePopup().CloseComponent("");
    mWorld->manager.soundDesign = true;
    auto* wrapper = static_cast<PresetTest::FakeParamWrapper*>(mWorld->manager.GetPresetParamWrapper());
    wrapper->Set("Cutoff", 0.125f);
    Toolbar().SavePreset(false, 0);
    EXPECT_FALSE(SavePopup().isVisible());
    PresetData reread;
    ASSERT_TRUE(PresetData::ReadPresetFile(mDir / "presets/Halx V3/Factory/Factory/Alpha", reread, false, false));
    // The value is read back from the factory file itself, which shows that the save went there
    // and not to a user copy.
    EXPECT_FLOAT_EQ(reread.mValues.at("Cutoff"), 0.125f);
}

TEST_F(ToolbarFixture, PaintsTheToolbarAndTheSaveDialog)
{
    ASSERT_TRUE(Build()) << LastError();
    MakeCurrent(3);
    // Both calls renew the captions, so the painted picture shows Delta and the state of the
    // filters.
    Toolbar().OnCurrentPresetChanged();
    Toolbar().ResultListChanged();
    const juce::Image bar = GuiTest::PaintToImage(Toolbar());
    WidgetTest::SaveReference(bar, "preset_toolbar.png");
    // The Preset button's face differs from the toolbar's background.
    EXPECT_NE(GuiTest::Pixel(bar, 95, 12), GuiTest::Pixel(bar, 85, 4));
    Toolbar().SavePreset(true, 0);
    const juce::Image dialog = GuiTest::PaintToImage(*mRoot);
    WidgetTest::SaveReference(dialog, "preset_save_dialog.png");
    // Two points with different colours are a rough check that the dialog was drawn; a blank
    // picture would make them equal.
    EXPECT_NE(GuiTest::Pixel(dialog, 205, 65), GuiTest::Pixel(dialog, 150, 300));
}

