/*
 * Drives a PresetBrowserController against fakes of the screen, toolbar and preset manager, and
 * checks what it asks of them. The ScreenTest fixture writes six presets, lets the controller
 * index them and builds a FakeScreen, which a test attaches when it needs one. Commands then go in
 * through the controller or the parameter handlers, and their effects are read from the logs of
 * the fakes. Within a test the steps build on one another, as the current row, the browse position
 * and the logs carry over until they are cleared. The StoreBanks tests use a controller subclass
 * and check the SQL clause and the rows it yields.
 */
#include "fakebrowserscreen.h"
#include "presetbrowsertestutil.h"

#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/presetbrowser/browserparametercommands.h"

#include <algorithm>
#include <array>
#include <map>

using namespace BrowserTest;

namespace {

// A preset manager that records what the browser asks of it.
class RecordingManager : public IPresetManager
{
public:
    // Flattens each property to one string, such as "Preset/Clicked=1". An event without
    // properties leaves no trace in the log.
    void ReportUsage(const std::string& event, const std::map<std::string, std::string>& properties) override
    {
        for (const auto& [name, value] : properties)
            usage.push_back(event + "/" + name + "=" + value);
    }
    // A name that was never stored answers false and leaves value as the caller set it.
    bool GetPreference(const std::string& name, float& value) override
    {
        const auto found = preferences.find(name);
        if (found == preferences.end())
            return false;
        value = found->second;
        return true;
    }
    void SetPreference(const std::string& name, float value) override { preferences[name] = value; }
    // Records the slot and name, as in "0:P4", and leaves mState alone. Tests that need the loaded
    // preset to be the current one must set mState.mPreset.mId themselves.
    bool Load(PresetData& preset, std::uint32_t slot) override
    {
        loaded.push_back(std::to_string(slot) + ":" + preset.mId.mName);
        return true;
    }
    // Changes the mode of the current preset and nothing else, so the new multi has no content for
    // a second part.
    bool ConvertSingleToMulti() override
    {
        ++conversions;
        mState.mPreset.mId.mMode = 1;
        return true;
    }

    std::vector<std::string> usage;
    std::map<std::string, float> preferences;
    std::vector<std::string> loaded;
    int conversions = 0;
};

class FakeButton : public BrowserCategoryButton
{
public:
    void SetHighlighted(bool on) override { highlighted = on; }
    void NotifyMouseEnter() override { events.push_back("enter"); }
    void NotifyMouseExit() override { events.push_back("exit"); }
    void RepaintButton() override {}
    // Set by the tests alone; highlighting the button does not change it.
    bool GetToggleState() const override { return toggled; }
    void SetButtonEnabled(bool on) override { enabled = on; }

    bool highlighted = false;
    bool toggled = false;
    // Stays empty until the controller makes a call, so "never told" differs from "disabled".
    std::optional<bool> enabled;
    std::vector<std::string> events;
};

// A controller without a load hook: loads go through the manager's preset loader.
class ScreenTest : public ::testing::Test
{
protected:
    // The order matters: presets and column preferences must exist before the controller is built,
    // and the update must have finished before a test reads rows.
    ScreenTest()
    {
        // P0 to P2 are factory presets and P3 to P5 user presets in the bank Mine. Even numbers
        // are Lead by Ada, odd ones Pad by Ben; P4, for instance, is a user Lead by Ada. The row
        // counts and names expected below follow from this.
        for (int i = 0; i < 6; ++i)
            WritePreset(dir.Path(), {"P" + std::to_string(i), i < 3 ? "Factory" : "Mine", i < 3,
                                     i % 2 == 0 ? "Lead" : "Pad", i % 2 == 0 ? "Ada" : "Ben"});
        manager.preferences["Pref_presetbrowserresultlist_column1_type"] = kSortName;
        manager.preferences["Pref_presetbrowserresultlist_column2_type"] = kSortDesigner;
        controller = std::make_unique<PresetBrowserController>(dir / "db.db3", &manager, Instruments());
        WaitForUpdate(*controller);
        screen = std::make_unique<FakeScreen>(&manager);
        // The array holds five buttons, so CategoryButtonNames must not return more names than
        // that.
        for (size_t i = 0; i < CategoryButtonNames().size(); ++i)
            screen->buttons[CategoryButtonNames()[i]] = &buttons[i];
    }
    FakeButton& ButtonNamed(const std::string& name)
    {
        // An unknown name throws from at(). The cast holds because the constructor puts nothing
        // but FakeButton objects into the map.
        return *static_cast<FakeButton*>(screen->buttons.at(name));
    }
    TempDir dir;
    // Declared before the controller and the screen, which both receive its address, so it is
    // destroyed after them.
    RecordingManager manager;
    std::unique_ptr<PresetBrowserController> controller;
    std::array<FakeButton, 5> buttons;
    std::unique_ptr<FakeScreen> screen;
    FakeToolbar toolbar;
};

} // namespace

TEST_F(ScreenTest, StoredColumnTypesOrderTheRowsAndChoicesAreStored)
{
    EXPECT_EQ(controller->GetPrimarySortKey(), kSortName);
    EXPECT_EQ(controller->GetSecondarySortKey(), kSortDesigner);
    ASSERT_EQ(controller->GetResultRows().size(), 6u);
    // Sorted by name, row n is preset Pn; later tests count on this.
    EXPECT_EQ(controller->GetResultRows()[0].id.mName, "P0");

    // The first argument is true for the second column. The choice is an index into that column's
    // own list: 0 means featured in the first column but the preset type in the second.
    controller->OnColumnTypeChosen(true, 2); // banks in the second column
    EXPECT_EQ(manager.preferences["Pref_presetbrowserresultlist_column2_type"], kSortBank);
    EXPECT_EQ(controller->GetSecondarySortKey(), kSortBank);
    controller->OnColumnTypeChosen(false, 0);
    EXPECT_EQ(manager.preferences["Pref_presetbrowserresultlist_column1_type"], kSortFeatured);
    EXPECT_EQ(controller->GetPrimarySortKey(), kSortFeatured);
}

TEST_F(ScreenTest, AttachingLinksTheWidgetsAndNullIsRefused)
{
    // EXPECT_THROW checks the type alone, so the inner handler compares the message and throws
    // again.
    EXPECT_THROW(
        {
            try
            {
                controller->AttachBrowser(nullptr);
            }
            catch (const std::runtime_error& error)
            {
                EXPECT_STREQ(error.what(), "Failed to load preset browser");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_FALSE(controller->IsBrowserAttached());

    screen->views.erase("Variations Filter"); // a screen may lack a column
    controller->AttachBrowser(screen.get());
    EXPECT_TRUE(controller->IsBrowserAttached());
    FakeView& banks = screen->views["Packs Filter"];
    EXPECT_EQ(banks.controller, &controller->GetBanksColumn());
    // The link must hold in both directions: the view knows its column and the column knows its
    // view.
    EXPECT_EQ(controller->GetBanksColumn().GetView(), &banks);
    EXPECT_EQ(banks.items, (std::vector<std::string>{"Factory", "Mine"}));
    EXPECT_EQ(screen->views["Types Filter"].controller, &controller->GetTypesColumn());
    EXPECT_EQ(screen->views["Characteristics Filter"].controller, &controller->GetStylesColumn());
    EXPECT_EQ(screen->views["Playlists Filter"].controller, &controller->GetPlaylistsColumn());
    // Attaching goes on when a view is absent, so code that uses a column's view has to allow for
    // null.
    EXPECT_EQ(controller->GetInstrumentsColumn().GetView(), nullptr);
    EXPECT_EQ(controller->GetPlaylistsColumn().mZoomArea, &screen->zoom);
    EXPECT_FALSE(screen->zoom.shown); // the playlists column starts folded
    const auto& entries = controller->GetCategoryEntries();
    EXPECT_EQ(entries[0].button, screen->buttons["clear_filter_button"]);
    EXPECT_EQ(entries[3].button, screen->buttons["Category Organs"]);
    // Only "All" is offered by this product.
    EXPECT_EQ(ButtonNamed("clear_filter_button").enabled, true);
    EXPECT_EQ(ButtonNamed("Category Synths").enabled, false);
    // Attaching rebuilds the result list a single time, however many columns were linked.
    EXPECT_EQ(screen->calls, std::vector<std::string>{"rebuild result"});
    // Types and styles are always enabled for this product: their containers are shown.
    EXPECT_EQ(screen->views["Types Filter"].containerVisible, true);
}

TEST_F(ScreenTest, ScreenFollowsTheCommands)
{
    controller->AttachBrowser(screen.get());
    controller->SetToolbar(&toolbar);
    // Drops what attaching logged, so that the checks below see the commands alone.
    screen->calls.clear();

    // A row clicked is reported, selected on the screen and loaded through the preset loader
    // at once (the manager reports it preloaded).
    EXPECT_TRUE(controller->OnRowClicked(4));
    EXPECT_EQ(manager.usage, std::vector<std::string>{"Preset/Clicked=1"});
    // Row 4 is P4, loaded into slot 0; code 0 on the toolbar stands for a load that worked.
    EXPECT_EQ(manager.loaded, std::vector<std::string>{"0:P4"});
    EXPECT_EQ(toolbar.codes, std::vector<int>{0});
    EXPECT_TRUE(screen->Called("select 4"));

    // A file that is gone: the toolbar shows code 1, the call still answers true.
    EXPECT_TRUE(controller->LoadPresetFile(0, dir.Path() + "/gone"));
    EXPECT_EQ(toolbar.codes, (std::vector<int>{0, 1}));
    // A path relative to the presets folder.
    EXPECT_TRUE(controller->LoadPresetFile(0, "/Halx V3/User/Mine/P5"));
    EXPECT_EQ(manager.loaded.back(), "0:P5");
    // While this flag is set a load is refused with false, unlike the absent file, which answered
    // true. The count stays at 2, for P4 and P5, since the absent file never reached the manager
    // either.
    manager.mInfoEditFlag = true;
    EXPECT_FALSE(controller->LoadPresetFile(0, "/Halx V3/User/Mine/P3"));
    manager.mInfoEditFlag = false;
    EXPECT_EQ(manager.loaded.size(), 2u);

    // The browse position is shown as the result list's focused row.
    screen->calls.clear();
    // One step from row 4 gives row 5. The focus is all that moves on the screen; no row is
    // selected.
    controller->StepBrowsePosition(1);
    EXPECT_EQ(screen->calls, std::vector<std::string>{"focus 5"});

    screen->calls.clear();
    // Gives the clearing a search text to remove.
    controller->SetSearchText("P");
    controller->ClearAllFilters(true);
    for (const char* call : {"clear search", "clear sound design", "favourite off", "rebuild result restore"})
        EXPECT_TRUE(screen->Called(call)) << call;
    // The selection has to come after the rebuild, because a row number means nothing until the
    // new rows are in place.
    EXPECT_EQ(screen->calls.back(), "select 4"); // the current preset's row again

    screen->calls.clear();
    controller->SelectHardwareCategory(0);
    EXPECT_TRUE(screen->Called("clear search"));
    EXPECT_TRUE(screen->Called("reset columns"));
    EXPECT_TRUE(screen->Called("category 0"));

    screen->calls.clear();
    toolbar.refreshes = 0;
    // Makes P2 current behind the controller's back. The current row is still 4 afterwards rather
    // than 2, which proves that no look-up took place.
    manager.mState.mPreset.mId = controller->GetResultRows()[2].id;
    controller->SelectCurrentPresetInList(true); // a slot load: no look-up, the screens refresh
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"show current", "search text ''"}));
    EXPECT_EQ(toolbar.refreshes, 1);
    EXPECT_EQ(controller->GetModel().mCurrentRow, 4);

    screen->calls.clear();
    controller->OnRowsChanged();
    // The list must learn the new row count before it is told that the rows changed, so the order
    // is compared too.
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"count 6", "rows changed"}));

    // Favourites reach the selected display rows.
    screen->calls.clear();
    screen->selectedRows = {1, 3};
    controller->SetFavorites({controller->GetResultRows()[1].key, controller->GetResultRows()[3].key}, true);
    // Each affected row is updated by itself, followed by one repaint for all of them.
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"row 1 favourite", "row 3 favourite", "repaint list"}));

    // The deferred load is reported as a hardware selection.
    manager.usage.clear();
    controller->ScheduleRefresh(1);
    // The test calls the timer's callback itself, so nothing has to wait for real time to pass.
    controller->timerCallback(1);
    EXPECT_EQ(manager.usage, std::vector<std::string>{"HW/Select Preset=1"});
}

// The rows move when the list is filtered again without selecting the current preset: the
// selected presets stay selected where they land, and one filtered out is no longer selected.
TEST_F(ScreenTest, AFilteringKeepsTheSelectionOnThePresetsSelected)
{
    controller->AttachBrowser(screen.get());
    // Looks the names up in the rows as they are at the time of the call, so a selection left on
    // an old row number would show up as a wrong preset.
    const auto names = [&] {
        std::vector<std::string> selected;
        for (std::int32_t row : screen->selectedRows)
            selected.push_back(controller->GetResultRows()[static_cast<std::size_t>(row)].id.mName);
        return selected;
    };
    // These rows are P1 and P3. Searching for "P3" leaves one row, and the selection must move
    // there from row 3. With the search cleared, P3 is back at row 3, while P1 stays unselected
    // because the first filtering dropped it.
    screen->selectedRows = {1, 3};
    const std::vector<std::string> before = names();
    controller->SetSearchText(before[1]);
    controller->filterResultList(true, false);
    EXPECT_EQ(names(), std::vector<std::string>{before[1]});
    controller->SetSearchText("");
    controller->filterResultList(true, false);
    EXPECT_EQ(names(), std::vector<std::string>{before[1]});
    EXPECT_EQ(screen->selectedRows, std::vector<std::int32_t>{3});
}

TEST_F(ScreenTest, HardwareCursorHighlightsCategoryButtonsAndScrollsTheFilterArea)
{
    controller->AttachBrowser(screen.get());
    FakeButton& all = ButtonNamed("clear_filter_button");
    FilterItemDescription item = controller->FocusFilterColumns();
    EXPECT_EQ(item.itemName, "All Sounds");
    EXPECT_TRUE(all.highlighted);
    EXPECT_EQ(all.events, std::vector<std::string>{"enter"});
    EXPECT_FALSE(item.selected); // the button's toggle state
    all.toggled = true;
    // A step of 0 stays on the item and reads its state again.
    EXPECT_TRUE(controller->BrowseFilterItems(0).selected);

    screen->calls.clear();
    item = controller->BrowseFilterItems(1); // the first type
    EXPECT_EQ(item.columnTitle, "Types");
    EXPECT_FALSE(all.highlighted);
    // The step of 0 also left and entered the button again, which accounts for the pair in the
    // middle. The last exit comes from moving on to the types.
    EXPECT_EQ(all.events, (std::vector<std::string>{"enter", "exit", "enter", "exit"}));
    // The item at y 100 (height 20) of a viewport showing y 30 from x 7.
    EXPECT_TRUE(screen->Called("scroll -7 70 40 10000"));
}

TEST_F(ScreenTest, PartSelectionSwitchesOrConverts)
{
    std::string text;
    manager.mState.mPreset.mId.mMode = 0;
    manager.mState.mPreset.mId.mName = "P1";
    manager.mState.mPreset.mId.mInstrumentIndex = kHalxInstrumentIndex;
    // Part 3 does not exist: the call answers false and leaves the text empty.
    EXPECT_FALSE(controller->SelectPartOrLive(3, text));
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(controller->SelectPartOrLive(1, text)); // a single stays single
    EXPECT_EQ(controller->GetMultiMode(), 0);
    // The star marks the preset that is loaded, as opposed to one merely browsed to.
    EXPECT_EQ(text, GetInstrumentName(kHalxInstrumentIndex) + ":\n*P1");
    EXPECT_EQ(manager.conversions, 0);
    // Asking a single for part 2 converts it first and then selects the part, so the mode ends at
    // 2 although the manager's conversion sets 1.
    EXPECT_TRUE(controller->SelectPartFromHardware(2, text));
    EXPECT_EQ(manager.conversions, 1);
    EXPECT_EQ(controller->GetMultiMode(), 2);
    EXPECT_EQ(text, "Part2 Preset:\nBrowse to load"); // the new multi has no second part yet
    EXPECT_TRUE(controller->SelectPartOrLive(1, text)); // a multi switches its part
    EXPECT_EQ(controller->GetMultiMode(), 1);
    // Four requests were made, for parts 3, 1, 2 and 1, so the refused one is counted as well.
    EXPECT_EQ(std::count(manager.usage.begin(), manager.usage.end(), "HW/Select Part/Live=1"), 4);
}

TEST_F(ScreenTest, DisplayRowsTakeTheirDetailFromTheColumnTypes)
{
    SRows<SBrowserRow> rows;
    // Name column first, designers in the second.
    EXPECT_EQ(controller->FillDisplayRows(rows, false, false), -1);
    // The -1 before this means that there is no row to select; the rows are filled all the same.
    ASSERT_EQ(rows.GetRowCount(), 6);
    EXPECT_EQ(rows.GetCellText(1, 0), "P1");
    EXPECT_EQ(rows.GetCellText(1, 1), "Ben");
    // Valid rows run from 0 to 5. An index on either side gives empty text, so a list may ask for
    // a row that has just gone.
    EXPECT_EQ(rows.GetCellText(-1, 0), "");
    EXPECT_EQ(rows.GetCellText(6, 1), "");

    struct Case
    {
        bool second;
        int choice;
        std::string detail;
    };
    // The names still decide the order, so row 1 stays P1 and its second cell alone changes: type
    // Pad, bank Factory, then the instrument's name.
    for (const Case& c : {Case{true, 0, "Pad"}, Case{true, 2, "Factory"},
                          Case{true, 3, GetInstrumentName(kHalxInstrumentIndex)}})
    {
        controller->OnColumnTypeChosen(c.second, c.choice);
        controller->FillDisplayRows(rows, false, false);
        EXPECT_EQ(rows.GetCellText(1, 1), c.detail) << c.choice;
    }

    // The current preset's row, or the playlist's selected entry, is selected again.
    controller->OnColumnTypeChosen(false, 1); // by name
    PresetBrowserModel& model = controller->GetModel();
    model.SetCurrentPreset(model.mResultRows[3].id, model.mResultRows[3].path, 3);
    // With the last argument true the result is the current preset's row, here 3, instead of -1.
    EXPECT_EQ(controller->FillDisplayRows(rows, false, true), 3);
    controller->SetFavorites({model.mResultRows[2].key}, true);
    // Filtering again reads the rows anew, so the favourite seen below has been stored and not
    // just painted.
    controller->filterResultList(true, false);
    controller->FillDisplayRows(rows, false, false);
    EXPECT_TRUE(rows.mRows[2].favourite);
    EXPECT_FALSE(rows.mRows[1].favourite);

    controller->UpdatePlaylist("Gig", 0, false);
    controller->SelectPlaylist(0);
    controller->filterResultList(true, true);
    controller->SetSelectedEntry(9);
    EXPECT_EQ(controller->FillDisplayRows(rows, true, true), 9);
    // The playlist has no entries yet but is shown with all 128 of its places, so entry 9 can be
    // selected while empty.
    EXPECT_EQ(rows.GetRowCount(), 128);
}

TEST_F(ScreenTest, FoldedColumnsFollowThePreferences)
{
    // Without a stored preference the columns are shown.
    EXPECT_TRUE(controller->GetTypesColumn().IsShown());
    EXPECT_TRUE(controller->GetStylesColumn().IsShown());
    // A stored 0 hides the column and 1 shows it, despite the name. The change takes effect when
    // UpdateFilterColumns reads it.
    manager.preferences["Pref_PresetBrowserFilter_FoldTypes"] = 0.0f;
    manager.preferences["Pref_PresetBrowserFilter_FoldCharacteristics"] = 1.0f;
    controller->UpdateFilterColumns();
    EXPECT_FALSE(controller->GetTypesColumn().IsShown());
    EXPECT_TRUE(controller->GetStylesColumn().IsShown());
}

// The parameter table of the edit controller.
TEST_F(ScreenTest, BrowserParametersBecomeCommands)
{
    controller->SetToolbar(&toolbar);
    // Ten categories, with the display at 0, so no category is chosen at first.
    const HardwareFilterDisplay display{10, 0.0f};
    // The name must be one from the parameter table, because the look-up result is dereferenced
    // without a check. Origin 0 stands for a plain change that no MIDI assignment caused.
    const auto run = [&](const char* name, float value, int origin = 0, int tab = 0) {
        return HandleBrowserParameter(*controller, *BrowserParameterFromName(name), tab, value, origin, display);
    };
    EXPECT_FALSE(BrowserParameterFromName("Oct Plus"));

    // An encoder: the rest value and 0 do nothing; a step acts once and goes back to rest.
    EXPECT_FALSE(run("Browse Preset", kEncoderRestValue).acted);
    EXPECT_FALSE(run("Browse Preset", 0.0f).acted);
    BrowserCommandOutcome outcome = run("Browse Preset", 127.0f / 127);
    EXPECT_TRUE(outcome.resetToRest);
    EXPECT_EQ(outcome.displayText, GetInstrumentName(kHalxInstrumentIndex) + ":\nP1");
    // 63 and 65 lie on either side of the rest value and step back and forward by one row, here
    // from P1 to P0.
    outcome = run("Browse Preset", 63.0f / 127);
    EXPECT_EQ(outcome.displayText, GetInstrumentName(kHalxInstrumentIndex) + ":\nP0");
    // A value caught before the take-over rule decided is ignored.
    EXPECT_FALSE(run("Browse Preset", 127.0f / 127, kOriginTakeOverPending).acted);

    // Three quick steps load once, after the last.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(run("Select Preset Timeout", 65.0f / 127).resetToRest);
    // The steps move from P0 to P3, but the load waits on timer 1. Nothing is loaded until its
    // callback runs, and then just the last position is.
    EXPECT_EQ(controller->GetTimers().GetInterval(1), 1000);
    EXPECT_TRUE(manager.loaded.empty());
    controller->timerCallback(1);
    EXPECT_EQ(manager.loaded, std::vector<std::string>{"0:P3"});

    // Validate: the press loads the browse position shortly after; the release shows it.
    run("Browse Preset", 65.0f / 127);
    // The press gives no text; the release supplies it. The wait is 100 here rather than 1000,
    // since a press is a final choice.
    EXPECT_EQ(run("Validate Preset", 1.0f).displayText, std::nullopt);
    EXPECT_EQ(controller->GetTimers().GetInterval(1), 100);
    controller->timerCallback(1);
    EXPECT_EQ(manager.loaded.back(), "0:P4");
    // The recording manager does not update its state on a load, so P4 is made current by hand;
    // the star in the next text depends on it.
    manager.mState.mPreset.mId = controller->GetResultRows()[4].id;
    EXPECT_EQ(run("Validate Preset", 0.0f).displayText, GetInstrumentName(kHalxInstrumentIndex) + ":\n*P4");
    EXPECT_EQ(run("VST_PresetLoading", 0.0f).displayText, GetInstrumentName(kHalxInstrumentIndex) + ":\n*P4");
    EXPECT_FALSE(run("VST_PresetLoading", 1.0f).acted);

    // Rows that act only through a MIDI controller assignment.
    EXPECT_FALSE(run("Next Preset", 1.0f).acted);
    // The same value did nothing a line earlier; the origin alone makes the difference.
    EXPECT_TRUE(run("Next Preset", 1.0f, kOriginMidiAssignment).acted);
    EXPECT_TRUE(controller->IsNextBlocked());
    run("Next Preset", 0.0f, kOriginMidiAssignment);
    // On tab 2 this parameter acts as the previous command. The release that follows ends the
    // press, so the later steps start from rest.
    run("ControllerTabSelect1", 1.0f, kOriginMidiAssignment, 2);
    EXPECT_TRUE(controller->IsPreviousBlocked());
    run("ControllerTabSelect1", 0.0f, kOriginMidiAssignment, 2);

    // The filter cursor and its display texts.
    outcome = run("Active Filter Category", 1.0f, kOriginMidiAssignment);
    EXPECT_EQ(outcome.displayText, "Clear:\n All Sounds");
    outcome = run("Browse Filter", 65.0f / 127);
    // One step from the clear button reaches the first type. It has no star yet, because the
    // cursor is on it but it is not selected.
    EXPECT_EQ(outcome.displayText, "Types:\n Lead");
    outcome = run("Validate Filter", 1.0f);
    EXPECT_EQ(outcome.displayText, "Types:\n*Lead");
    // Lead matches P0, P2 and P4.
    EXPECT_EQ(controller->GetResultRows().size(), 3u);
    run("Clear Filters", 1.0f, kOriginMidiAssignment);
    EXPECT_EQ(controller->GetResultRows().size(), 6u);
    outcome = run("Active Filter Preset", 1.0f, kOriginMidiAssignment);
    EXPECT_EQ(outcome.displayText, GetInstrumentName(kHalxInstrumentIndex) + ":\nP4");

    // The hardware category buttons: an odd value w picks category w/2 + 1, the button of the
    // current category clears it; the display parameter follows.
    EXPECT_FALSE(run("Select ClavoraMk2 Filter", 8.0f / 128, kOriginMidiAssignment).acted);
    outcome = run("Select ClavoraMk2 Filter", 9.0f / 128, kOriginMidiAssignment); // w 9: category 5
    // Ten categories are numbered 0 to 9, so category 5 is shown as 5 divided by 9.
    EXPECT_EQ(outcome.displayParameter, 5.0f / 9.0f);
    EXPECT_EQ(controller->GetTypesColumn().GetSelectedItems(), std::vector<std::string>{"Bass"});
    // A display value of 0.5 is read as category 5, the one that w 9 picks, so the same button now
    // clears the filter.
    const HardwareFilterDisplay five{10, 0.5f};
    outcome = HandleBrowserParameter(*controller, BrowserParameter::kSelectHardwareFilter, 0, 9.0f / 128,
                                     kOriginMidiAssignment, five);
    EXPECT_EQ(outcome.displayParameter, 0.0f);
    EXPECT_TRUE(controller->GetTypesColumn().GetSelectedItems().empty());

    run("Select Multi Filter", 1.0f, kOriginMidiAssignment);
    EXPECT_EQ(controller->GetCategory(), 4);
    run("Select Multi Filter", 0.0f, kOriginMidiAssignment);
    EXPECT_EQ(controller->GetCategory(), 0);
}

TEST_F(ScreenTest, BankSelectAndProgramChangeFromNormalisedValues)
{
    const std::string p2 = NormalisedPresetPath(dir.Path() + "/Halx V3/Factory/Factory/P2");
    // Positions 1 to 3 are left without a playlist, so that a bank select can miss.
    for (int position : {0, 4})
    {
        controller->UpdatePlaylist("L" + std::to_string(position), position, false);
        controller->SetPlaylistEntry(p2, position, 7, false);
    }
    // 3/127 stands for position 3, where there is no playlist; the selection fails. 4/127 finds
    // the second playlist, and program 7 then loads its entry 7, which is P2.
    EXPECT_FALSE(HandleBankSelect(*controller, 3.0f / 127));
    EXPECT_TRUE(HandleBankSelect(*controller, 4.0f / 127));
    EXPECT_EQ(controller->GetSelectedPlaylist(), 4);
    EXPECT_TRUE(HandleProgramChange(*controller, 7.0f / 127));
    EXPECT_EQ(manager.loaded, std::vector<std::string>{"0:P2"});
    // Two playlist selections are reported, so the failed one counts too.
    EXPECT_EQ(manager.usage, (std::vector<std::string>{"Playlist/SelectPlaylistViaCC=1", "Playlist/SelectPlaylistViaCC=1",
                                                       "Playlist/SelectPresetViaCC=1"}));
}

namespace {

// The store's controller as far as the store banks column sees it.
class StoreController : public PresetBrowserController
{
public:
    using PresetBrowserController::PresetBrowserController;
    // While the base class constructor runs, virtual calls do not reach these overrides. What
    // depends on them has to happen after construction, like the refill of the columns further
    // down.
    bool IsSoundStoreController() const override { return true; }
    bool IsStoreBrowsing() const override { return browsing; }
    bool browsing = true;
};

} // namespace

TEST(StoreBanks, ClauseOnlyInTheStoresController)
{
    TempDir dir;
    WritePreset(dir.Path(), {"Bought", "Store Pack", true});
    WritePreset(dir.Path(), {"Own", "Mine"});
    // A marker text: it shows whether BuildFilterClause wrote to the string or left it alone.
    std::string where = "kept";
    std::string joins;
    {
        // Lives in its own block, so this controller is gone before the next one opens the same
        // database.
        PresetBrowserController plain(dir / "db.db3", nullptr, Instruments());
        WaitForUpdate(plain);
        EXPECT_FALSE(plain.GetStoreBanksColumn().IsEnabled());
        plain.GetStoreBanksColumn().SetSelectedItems({"Store Pack"}, false);
        plain.GetStoreBanksColumn().BuildFilterClause(" OR ", where, joins);
        EXPECT_EQ(where, "kept");
        EXPECT_TRUE(joins.empty());
    }

    StoreController store(dir / "db.db3", nullptr, Instruments());
    WaitForUpdate(store);
    Database& db = store.GetDatabase();
    const std::string instrument = std::to_string(GetProductInstrumentIndex());
    // An ASSERT in a lambda leaves the lambda and not the test, so a failed insert is reported
    // while the test goes on.
    const auto pack = [&](int product, const std::string& instrumentId, const std::string& name) {
        ASSERT_EQ(db.execute("INSERT INTO Purchasable_Packs (product_id, instrument_id, name, buy_url, baseline, "
                             "description, icons_folder) VALUES (?, ?, ?, '', '', '', '')",
                             {std::int64_t{product}, std::int64_t{std::stoi(instrumentId)}, name}),
                  0);
    };
    pack(41, instrument, "Store Pack");
    pack(42, instrument, "Later Pack");
    // Belongs to another instrument and must not appear among the items.
    pack(43, "99", "Other");
    db.execute("INSERT INTO Preset_ProductIds (preset_key, product_id) SELECT key_id, 41 FROM Preset_Id WHERE name = "
               "'Bought'");
    // The packs were inserted behind the controller's back, so its columns have to be filled again
    // before they offer them.
    store.UpdateSmartFilledControllers(false);
    PurchasablePacksController& column = store.GetStoreBanksColumn();
    EXPECT_TRUE(column.IsEnabled());
    // Product 42 comes before 41.
    EXPECT_EQ(column.GetItems(), (std::vector<std::string>{"Later Pack", "Store Pack"})); // newest first

    // The marker is replaced, not extended. The clause 1=0 is true for no row, so the list stays
    // empty while no bank is chosen.
    column.BuildFilterClause(" OR ", where, joins);
    EXPECT_EQ(where, "1=0"); // nothing until a bank is chosen
    EXPECT_TRUE(joins.empty());
    column.SetSelectedItems({"Store Pack"}, false);
    column.BuildFilterClause(" OR ", where, joins);
    // The chosen name is turned into its product id, and the join supplies the table that the
    // clause refers to.
    EXPECT_EQ(where, "(prod_ids.product_id=41)");
    EXPECT_NE(joins.find("LEFT OUTER JOIN Preset_ProductIds prod_ids"), std::string::npos);
    store.RunFilterQuery();
    ASSERT_EQ(store.GetResultRows().size(), 1u);
    EXPECT_EQ(store.GetResultRows()[0].id.mName, "Bought");
}

// A preset sold in two of the chosen store banks is one row of the list, with or without a
// chosen style.
TEST(StoreBanks, PresetOfSeveralChosenBanksIsListedOnce)
{
    TempDir dir;
    // Bundled has two styles and will get two products, so joining both tables could yield it up
    // to four times.
    WritePreset(dir.Path(), {"Bundled", "Store Pack", true, "Lead", "Ada", {"Bright", "Warm"}});
    WritePreset(dir.Path(), {"Single", "Store Pack", true, "Lead", "Ada", {"Bright"}});
    StoreController store(dir / "db.db3", nullptr, Instruments());
    WaitForUpdate(store);
    Database& db = store.GetDatabase();
    for (const auto& [product, name] : {std::pair<int, const char*>{41, "Store Pack"}, {42, "Later Pack"}})
        ASSERT_EQ(db.execute("INSERT INTO Purchasable_Packs (product_id, instrument_id, name, buy_url, baseline, "
                             "description, icons_folder) VALUES (?, ?, ?, '', '', '', '')",
                             {std::int64_t{product}, std::int64_t{GetProductInstrumentIndex()}, std::string(name)}),
                  0);
    // Gives product 41 to both presets; the next statement adds 42 to Bundled alone.
    ASSERT_EQ(db.execute("INSERT INTO Preset_ProductIds (preset_key, product_id) SELECT key_id, 41 FROM Preset_Id"), 0);
    ASSERT_EQ(db.execute("INSERT INTO Preset_ProductIds (preset_key, product_id) SELECT key_id, 42 FROM Preset_Id "
                         "WHERE name = 'Bundled'"),
              0);
    store.UpdateSmartFilledControllers(false);
    store.GetStoreBanksColumn().SetSelectedItems({"Store Pack", "Later Pack"}, false);
    struct Case
    {
        const char* what;
        std::vector<std::string> styles;
        std::vector<std::string> names;
    };
    // Several styles must all match: with Bright and Warm chosen, Single drops out because it has
    // just Bright. Several banks, in contrast, need one match, as Single is listed with product 41
    // alone.
    for (const Case& c : {Case{"no style", {}, {"Bundled", "Single"}},
                          Case{"one style", {"Bright"}, {"Bundled", "Single"}},
                          Case{"two styles", {"Bright", "Warm"}, {"Bundled"}}})
    {
        store.GetStylesColumn().SetSelectedItems(c.styles, false);
        store.RunFilterQuery();
        std::vector<std::string> names;
        for (const PresetResultRow& row : store.GetResultRows())
            names.push_back(row.id.mName);
        // Sorting makes the comparison independent of the list order, while a preset listed twice
        // would still show as an extra name.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << c.what;
    }
}
