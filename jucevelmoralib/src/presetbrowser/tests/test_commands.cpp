/*
 * Drives a PresetBrowserController through its command calls and checks which preset is loaded,
 * which text is shown and which rows remain. The fixture writes ten presets to a temporary
 * directory, waits until the controller has listed them and sorts by name, so that row i holds Pi.
 * Loads go to an injected callback that records slot and file name, which lets the tests compare
 * plain strings. The delayed load is fired by hand through timerCallback(1) or, in the clock test,
 * by a clock that the test moves on itself.
 */
#include "presetbrowsertestutil.h"

#include "jucevelmoralib/src/preset/ipresetmanager.h"

#include <array>

using namespace BrowserTest;

TEST(Commands, EncoderSteps)
{
    struct Case
    {
        float value;
        std::optional<int> step;
    };
    // Only the direction counts, not the distance: 65/127 and 127/127 both give 1, 63/127 and
    // 1/127 both give -1. Zero is no step at all, unlike its neighbour 1/127.
    for (const Case& c : {Case{kEncoderRestValue, std::nullopt}, Case{0.0f, std::nullopt}, Case{63.0f / 127, -1},
                          Case{65.0f / 127, 1}, Case{127.0f / 127, 1}, Case{1.0f / 127, -1}})
        EXPECT_EQ(BrowserEncoderStep(c.value), c.step) << c.value;
}

namespace {

// Needs no overrides; the tests write the inherited mState directly and use the inherited listener
// registration.
class Manager : public IPresetManager
{
};

// Counts calls, so a test can tell one notification from none or from several.
class Listener : public IPresetManager::IListener
{
public:
    void OnCurrentPresetChanged() override { ++changes; }
    int changes = 0;
};

class CommandsTest : public ::testing::Test
{
protected:
    CommandsTest()
    {
        // Even numbers become Lead and odd ones Pad. One-digit names keep text order equal to
        // number order; a P10 would sort between P1 and P2 and shift the rows that the tests
        // address by index.
        for (int i = 0; i < 10; ++i)
            WritePreset(dir.Path(), {"P" + std::to_string(i), "Pack", false, i % 2 == 0 ? "Lead" : "Pad"});
        BrowserControllerOptions options;
        // Records for example "0:P3" for slot 0 and returns 0. It captures the fixture, so the
        // fixture's members must outlive the controller.
        options.loadPreset = [this](int slot, const std::string& path, int) {
            loads.push_back(std::to_string(slot) + ":" + fs::path(path).filename().string());
            return 0;
        };
        controller = std::make_unique<PresetBrowserController>(dir / "db.db3", &manager, Instruments(), options);
        // The tests index the result rows directly, so the presets have to be in the database
        // before the sort.
        WaitForUpdate(*controller);
        controller->OnSortColumnClicked(false, 1, true); // P0 .. P9
    }
    std::string PathOf(int i) { return NormalisedPresetPath(dir.Path() + "/Halx V3/User/Pack/P" + std::to_string(i)); }

    // The order matters: members are destroyed in reverse, so the controller goes first, while the
    // directory, the manager and the load record it refers to still exist.
    TempDir dir;
    Manager manager;
    std::vector<std::string> loads;
    std::unique_ptr<PresetBrowserController> controller;
};

} // namespace

// Three steps from row 0 end on row 3, and only that row is loaded; the rows passed on the way
// never reach the callback.
TEST_F(CommandsTest, QuickStepsLoadOnceAfterTheLast)
{
    controller->ScheduleRefresh(1);
    controller->ScheduleRefresh(1);
    controller->ScheduleRefresh(1);
    EXPECT_EQ(controller->GetTimers().GetInterval(1), 1000);
    EXPECT_TRUE(loads.empty());
    // Stands for the second running out. The callback must also stop the timer and reset the
    // browse position to -1, or a later step would go on from a stale position.
    controller->timerCallback(1);
    EXPECT_EQ(loads, std::vector<std::string>{"0:P3"});
    EXPECT_EQ(controller->GetTimers().GetInterval(1), 0);
    EXPECT_EQ(controller->GetModel().mCurrentRow, 3);
    EXPECT_EQ(controller->GetModel().mBrowsePosition, -1);
}

TEST_F(CommandsTest, BrowsePositionWrapsAndStartsAtTheCurrentPreset)
{
    PresetBrowserModel& model = controller->GetModel();
    model.SetCurrentPreset(model.mResultRows[7].id, model.mResultRows[7].path, 7);
    EXPECT_EQ(controller->StepBrowsePosition(1).name, "P8");
    EXPECT_EQ(controller->StepBrowsePosition(1).name, "P9");
    // One step on from row 9 of ten gives row 0, and one step back from there gives row 9 again.
    const BrowsedRow wrapped = controller->StepBrowsePosition(1);
    EXPECT_EQ(wrapped.name, "P0");
    EXPECT_EQ(wrapped.instrumentName, GetInstrumentName(kHalxInstrumentIndex));
    EXPECT_EQ(controller->StepBrowsePosition(-1).name, "P9");

    PresetDataId stranger;
    stranger.mName = "Nobody";
    stranger.mInstrumentIndex = kHalxInstrumentIndex;
    model.SetCurrentPreset(stranger, "/nowhere", 3);
    // The row number 3 passed in is not used when the identifier matches no row: the walk starts
    // at row 0 and gives P1, not P4. The old position on P9 is dropped too, since a step from
    // there would have given P0.
    EXPECT_EQ(controller->StepBrowsePosition(1).name, "P1");

    // Rows without a name are stepped over.
    model.mResultRows[2].id.mName.clear();
    EXPECT_EQ(controller->StepBrowsePosition(1).name, "P3");
}

TEST_F(CommandsTest, HardwareButtonsBlockTheToolbar)
{
    controller->HardwareNextPreset(true);
    EXPECT_TRUE(controller->IsNextBlocked());
    EXPECT_FALSE(controller->IsPreviousBlocked());
    controller->HardwareNextPreset(false);
    // The hardware button is released first, so the block on both directions comes from tab 1
    // alone.
    controller->SetControllerTabState(1, true);
    EXPECT_TRUE(controller->IsPreviousBlocked());
    EXPECT_TRUE(controller->IsNextBlocked());
    controller->SetControllerTabState(1, false);
    // Tab 7 blocks nothing, so this also shows that switching tab 1 off lifted its block.
    controller->SetControllerTabState(7, true);
    EXPECT_FALSE(controller->IsNextBlocked());
}

TEST_F(CommandsTest, DisplayTexts)
{
    EXPECT_EQ(controller->GetDisplayTitle(""), "Preset");
    // Titles are cut to 15 characters without trimming, which is why the space after "letters"
    // stays.
    EXPECT_EQ(controller->GetDisplayTitle("Twenty letters long!"), "Twenty letters ");
    controller->SetMultiMode(2);
    EXPECT_EQ(controller->GetDisplayTitle(""), "Part2 Preset");
    // The prefix counts towards the same 15 characters: "Part2 " takes six and leaves nine for the
    // name.
    EXPECT_EQ(controller->GetDisplayTitle("Instrument name"), "Part2 Instrumen");
    controller->SetMultiMode(0);

    const std::string product = GetInstrumentName(kHalxInstrumentIndex);
    manager.mState.mPreset.mId.mInstrumentIndex = kHalxInstrumentIndex;
    manager.mState.mPreset.mId.mName = "P4";
    EXPECT_EQ(controller->GetPresetDisplayName(0), product + ":\n*P4");
    // The star marks the preset that the manager currently holds, so P4 gets one and P5 does not.
    EXPECT_EQ(controller->FormatBrowseDisplay({"P4", product}), product + ":\n*P4");
    EXPECT_EQ(controller->FormatBrowseDisplay({"P5", product}), product + ":\nP5");
    // This name is treated as a marker and replaced by a fixed text, without a star.
    manager.mState.mPreset.mId.mName = "New Multi";
    EXPECT_EQ(controller->GetPresetDisplayName(0), product + ":\nMulti in progress");
    manager.mState.mPreset.mId.mName.clear();
    EXPECT_EQ(controller->GetPresetDisplayName(0), product + ":\nBrowse to load");
    // Slot 1 does not pick up the state set above, so even the instrument name falls back to
    // "Preset".
    EXPECT_EQ(controller->GetPresetDisplayName(1), "Preset:\nBrowse to load");

    // The edited preset becomes the browser's current one.
    manager.mState.mPreset.mId = controller->GetResultRows()[6].id;
    // Only the identifier is given, no row number, so the browser has to find row 6 by comparing
    // identifiers.
    controller->SelectCurrentPresetInList(false);
    EXPECT_EQ(controller->GetModel().mCurrentRow, 6);
}

TEST_F(CommandsTest, BankSelectAndProgramChangeReachPlaylists)
{
    for (int position : {0, 2, 4})
    {
        controller->UpdatePlaylist("L" + std::to_string(position), position, false);
        // Entry 5 of each playlist holds a different preset, so the file loaded later tells which
        // playlist was used.
        controller->SetPlaylistEntry(PathOf(position), position, 5, false);
    }
    // Position 3 was left empty; the refusal must not switch playlist mode on.
    EXPECT_FALSE(controller->SelectPlaylistViaCC(3));
    EXPECT_FALSE(controller->IsPlaylistMode());
    EXPECT_TRUE(controller->SelectPlaylistViaCC(4));
    EXPECT_TRUE(controller->IsPlaylistMode());
    EXPECT_EQ(controller->GetSelectedPlaylist(), 4);
    EXPECT_TRUE(controller->SelectPresetViaCC(5));
    EXPECT_EQ(loads, std::vector<std::string>{"0:P4"});
    EXPECT_EQ(controller->GetSelectedEntry(), 5);

    controller->SetPlaylistMode(false);
    // Outside playlist mode the entry is taken from the playlist at position 0, hence P0, and not
    // from the playlist chosen last (P4) or from result row 5 (P5).
    EXPECT_TRUE(controller->SelectPresetViaCC(5));
    EXPECT_EQ(loads.back(), "0:P0");
    controller->DeleteAllPlaylists();
    EXPECT_FALSE(controller->SelectPresetViaCC(5));
}

TEST_F(CommandsTest, HardwareFilterCursor)
{
    controller->UpdateSmartFilledControllers(false);
    // Search text and bank are set only so that "All Sounds" has something to clear.
    controller->SetSearchText("P1");
    controller->GetBanksColumn().SetSelectedItems({"Pack"}, false);
    // "All Sounds", then the types, then the banks, then the playlists.
    FilterItemDescription item = controller->FocusFilterColumns();
    EXPECT_EQ(item.itemName, "All Sounds");
    item = controller->ToggleFilterItem(true);
    EXPECT_EQ(controller->GetCategory(), 0);
    EXPECT_TRUE(controller->GetBanksColumn().GetSelectedItems().empty());
    controller->RunFilterQuery();
    EXPECT_EQ(controller->GetResultRows().size(), 10u); // the search text was emptied

    item = controller->BrowseFilterItems(1);
    EXPECT_EQ(item.columnTitle, "Types");
    EXPECT_EQ(item.itemName, "Lead");
    item = controller->ToggleFilterItem(true);
    EXPECT_TRUE(item.selected);
    EXPECT_EQ(controller->GetTypesColumn().GetSelectedItems(), std::vector<std::string>{"Lead"});
    item = controller->BrowseFilterItems(1);
    EXPECT_EQ(item.itemName, "Pad");
    // Choosing Pad replaces Lead instead of adding to it, so the selection holds one item.
    controller->ToggleFilterItem(true); // a single choice from the hardware
    EXPECT_EQ(controller->GetTypesColumn().GetSelectedItems(), std::vector<std::string>{"Pad"});
    item = controller->FocusFilterColumns(); // on to the next column
    EXPECT_EQ(item.columnTitle, "Banks");
    EXPECT_EQ(controller->FocusPresetList().name.empty(), false);
}

TEST(SoundDesign, ExpressionNarrowsTheRows)
{
    TempDir dir;
    for (int i = 0; i < 4; ++i)
    {
        PresetData preset;
        preset.mId.mName = "S" + std::to_string(i);
        preset.mId.mPack = "Pack";
        preset.mId.mInstrumentIndex = kHalxInstrumentIndex;
        // Gives 0, 0.25, 0.5 and 0.75, all exact in binary floating point, so "=0.5" can match S2
        // exactly.
        preset.mValues["FilterCutoff"] = 0.25f * static_cast<float>(i);
        ASSERT_TRUE(preset.SaveToFile(dir / "Halx V3"));
    }
    BrowserControllerOptions options;
    // An empty result means that the shown name is unknown; "Resonance" takes this path and its
    // expression must not narrow anything.
    options.presetParamName = [](const std::string& shown) { return shown == "Cutoff" ? "FilterCutoff" : ""; };
    PresetBrowserController controller(dir / "db.db3", nullptr, Instruments(), options);
    WaitForUpdate(controller);
    controller.SetSoundDesignMode(true);
    controller.OnSortColumnClicked(false, 1, true);
    const auto names = [&] {
        std::vector<std::string> result;
        for (const PresetResultRow& row : controller.GetResultRows())
            result.push_back(row.id.mName);
        return result;
    };
    struct Case
    {
        std::string expression;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> all = {"S0", "S1", "S2", "S3"};
    // Both comparisons are strict: 0.5 itself (S2) is in neither the ">" nor the "<" result. An
    // expression that is incomplete, names an unknown parameter or has no number brings all rows
    // back, even right after a narrowing one.
    for (const Case& c : {Case{" Cutoff > 0.5 ", {"S3"}}, Case{"Cutoff<0.5", {"S0", "S1"}}, Case{"Cutoff=0.5", {"S2"}},
                          Case{"Cutoff=", all}, Case{"Cutoff", all}, Case{"Resonance>0", all},
                          Case{"Cutoff>abc", all}})
    {
        controller.SetSoundDesignExpression(c.expression);
        controller.RunFilterQuery();
        EXPECT_EQ(names(), c.expected) << c.expression;
    }
}

TEST_F(CommandsTest, FavouriteClickedOnARow)
{
    Listener listener;
    manager.AddListener(&listener);
    PresetBrowserModel& model = controller->GetModel();
    model.SetCurrentPreset(model.mResultRows[2].id, model.mResultRows[2].path, 2);
    // Row 4 is not the current preset, so the favourite is stored but the listener hears nothing;
    // row 2 is current and notifies once.
    controller->OnFavouriteClicked(4, true);
    EXPECT_EQ(listener.changes, 0);
    controller->OnFavouriteClicked(2, true);
    EXPECT_EQ(listener.changes, 1);
    EXPECT_EQ(Texts(controller->GetDatabase(), "SELECT name FROM Preset_Id WHERE favorite = 1 ORDER BY name"),
              (std::vector<std::string>{"P2", "P4"}));
    controller->OnFavouriteClicked(99, true); // outside the rows
    EXPECT_EQ(listener.changes, 1);
    // The listener is local while the manager belongs to the fixture and lives longer, so it must
    // be taken out before the test body ends.
    manager.RemoveListener(&listener);
    // A click on a row loads at once, with no timer in between.
    EXPECT_TRUE(controller->OnRowClicked(3));
    EXPECT_EQ(loads.back(), "0:P3");
}

namespace {

// Timers on a hand-driven clock: a started timer fires once its interval has passed since it
// was (re)started.
class ClockTimers : public BrowserTimers
{
public:
    void startTimer(int id, int milliseconds) override
    {
        BrowserTimers::startTimer(id, milliseconds);
        // Starting again overwrites the due time, which is what postpones a pending load. The mask
        // keeps the index inside the two-element array.
        mDue[id & 1] = mNow + milliseconds;
    }
    void stopTimer(int id) override
    {
        BrowserTimers::stopTimer(id);
        mDue[id & 1] = -1;
    }
    // Moves the clock on, firing timer 1 when it is due.
    void AdvanceTo(long now, PresetBrowserController& controller)
    {
        mNow = now;
        // A due time of -1 means stopped. Nothing here clears it after firing, so a single load
        // depends on the controller stopping the timer in its callback.
        if (mDue[1] >= 0 && mDue[1] <= mNow)
            controller.timerCallback(1);
    }
    long mNow = 0;

private:
    std::array<long, 2> mDue{-1, -1};
};

} // namespace

TEST(CommandsClock, ThreeQuickStepsLoadOnceASecondAfterTheLast)
{
    TempDir dir;
    for (int i = 0; i < 6; ++i)
        WritePreset(dir.Path(), {"P" + std::to_string(i), "Pack"});
    auto timers = std::make_shared<ClockTimers>();
    std::vector<std::string> loads;
    BrowserControllerOptions options;
    options.timers = timers;
    options.loadPreset = [&](int, const std::string& path, int) {
        loads.push_back(std::to_string(timers->mNow) + ":" + fs::path(path).filename().string());
        return 0;
    };
    PresetBrowserController controller(dir / "db.db3", nullptr, Instruments(), options);
    WaitForUpdate(controller);
    controller.OnSortColumnClicked(false, 1, true);
    timers->stopTimer(0);

    for (long at : {0L, 300L, 600L})
    {
        // The clock moves before the step, so the step at 600 sets the due time to 600 + 1000 =
        // 1600.
        timers->AdvanceTo(at, controller);
        controller.ScheduleRefresh(1);
    }
    timers->AdvanceTo(1000, controller); // a second after the first step: postponed
    // One millisecond before the due time nothing may have loaded yet.
    timers->AdvanceTo(1599, controller);
    EXPECT_TRUE(loads.empty());
    timers->AdvanceTo(1600, controller);
    EXPECT_EQ(loads, std::vector<std::string>{"1600:P3"});
    // Shows that the timer was stopped by its callback; otherwise the past due time would fire it
    // again.
    timers->AdvanceTo(5000, controller);
    EXPECT_EQ(loads.size(), 1u);
}
