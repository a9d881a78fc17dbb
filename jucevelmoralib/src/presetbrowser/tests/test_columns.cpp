/*
 * Checks how the controller's filter columns narrow the result list and one another, and the
 * vocabularies and playlists beside them. The fixture writes five small presets to a temporary
 * directory, builds a controller over them and waits for its update, so each test starts from the
 * same rows. The tests change a selection, a search text or a file, then compare result names or
 * the items a column still offers. Where a change is made with its last argument false, the test
 * runs the query or the column update itself before it reads rows or items.
 */
#include "presetbrowsertestutil.h"

using namespace BrowserTest;

namespace {

class ColumnsTest : public ::testing::Test
{
protected:
    // One preset has both styles, two have one of them each, one has none and one has a style of
    // its own, so AND and OR give different name lists. The flag after the bank marks a factory
    // preset; only "Mine" is a user preset.
    ColumnsTest()
    {
        WritePreset(dir.Path(), {"Both", "Origin", true, "Keys", "Ada", {"Warm", "Dark"}});
        WritePreset(dir.Path(), {"WarmOnly", "Origin", true, "Bass", "Ada", {"Warm"}});
        WritePreset(dir.Path(), {"DarkOnly", "Factory", true, "Lead", "Ada", {"Dark"}});
        WritePreset(dir.Path(), {"Plain", "Zeta", true, "Pad", "Ada", {}});
        WritePreset(dir.Path(), {"Mine", "Alpha's", false, "Pad", "Ada", {"Vintage Factory"}});
        controller = std::make_unique<PresetBrowserController>(dir / "db.db3", nullptr, Instruments());
        WaitForUpdate(*controller);
        controller->UpdateSmartFilledControllers(false);
    }
    // Sorted, so the tests check which presets pass the filters and not the order of the rows.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const PresetResultRow& row : controller->GetResultRows())
            names.push_back(row.id.mName);
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::string> Available(const SmartFilledController& column)
    {
        return {column.GetAvailableItems().begin(), column.GetAvailableItems().end()};
    }

    // Declared before the controller so that it outlives it: the controller's database lies in
    // this directory.
    TempDir dir;
    std::unique_ptr<PresetBrowserController> controller;
};

} // namespace

TEST_F(ColumnsTest, StylesCombineByAndTypesByOr)
{
    auto& styles = controller->GetStylesColumn();
    auto& types = controller->GetTypesColumn();
    // The second argument asks to add to the selection, as ctrl does in the types column; the
    // styles column adds even when it is false.
    styles.ToggleItem("Warm", false, true);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Both", "WarmOnly"}));
    styles.ToggleItem("Dark", false, true); // the styles column adds to its selection
    EXPECT_EQ(Names(), std::vector<std::string>{"Both"});
    // The other columns still offer what either style reaches.
    EXPECT_EQ(Available(types), (std::vector<std::string>{"Bass", "Keys", "Lead"}));
    styles.ClearSelection(true);

    types.ToggleItem("Bass", false, true);
    // "Bass" reaches WarmOnly and "Lead" reaches DarkOnly; no preset has both types, so an AND
    // here would leave no rows.
    types.ToggleItem("Lead", true, true);
    EXPECT_EQ(Names(), (std::vector<std::string>{"DarkOnly", "WarmOnly"}));
    types.ToggleItem("Pad", false, true); // a plain click replaces the selection
    EXPECT_EQ(Names(), (std::vector<std::string>{"Mine", "Plain"}));
    EXPECT_EQ(types.GetSelectedItems(), std::vector<std::string>{"Pad"});
    // Banks combine with the types by AND.
    controller->GetBanksColumn().ToggleItem("Alpha's", false, true);
    EXPECT_EQ(Names(), std::vector<std::string>{"Mine"});
    // Toggling the only selected type takes it away again. The bank filter remains, and "Mine" is
    // the one preset in that bank, so the result stays the same.
    types.ToggleItem("Pad", false, true);
    EXPECT_EQ(Names(), std::vector<std::string>{"Mine"});
}

TEST_F(ColumnsTest, BanksListFactoryFirstAndDropVanishedSelections)
{
    auto& banks = controller->GetBanksColumn();
    // Alphabetical order alone would put "Alpha's" first. It comes last because it is the only
    // user bank; "Factory" leads the factory banks and the rest follow by name.
    EXPECT_EQ(banks.GetItems(), (std::vector<std::string>{"Factory", "Origin", "Zeta", "Alpha's"}));
    banks.SetSelectedItems({"Zeta", "Origin"}, false);
    // "Plain" is the only preset in Zeta, so removing its file empties the bank. The database has
    // to drop the missing preset before the columns are refreshed, or Zeta would still be listed.
    fs::remove(dir.Path() + "/Halx V3/Factory/Zeta/Plain");
    controller->removeMissingPresets();
    controller->UpdateSmartFilledControllers(false);
    EXPECT_EQ(banks.GetSelectedItems(), std::vector<std::string>{"Origin"});
}

TEST_F(ColumnsTest, DeletingABankFromTheColumn)
{
    auto& banks = controller->GetBanksColumn();
    // Deleting a factory bank is ignored without an error: its files stay on disk and the bank
    // stays in the list. Only the user bank below goes, together with its preset file.
    banks.DeleteItem("Factory");
    banks.DeleteItem("Origin"); // a factory bank
    EXPECT_TRUE(fs::exists(dir.Path() + "/Halx V3/Factory/Origin/Both"));
    EXPECT_TRUE(fs::exists(dir.Path() + "/Halx V3/Factory/Factory/DarkOnly"));
    banks.DeleteItem("Alpha's");
    EXPECT_FALSE(fs::exists(dir.Path() + "/Halx V3/User/Alpha's/Mine"));
    EXPECT_EQ(banks.GetItems(), (std::vector<std::string>{"Factory", "Origin", "Zeta"}));
}

TEST_F(ColumnsTest, PlaylistPositionsWithGaps)
{
    controller->UpdatePlaylist("First", 0, false);
    // Index 4 leaves a gap, so row and playlist index differ: "Second" is in row 1 but has index
    // 4. SelectPlaylist takes the index, SetHighlightedIndex takes the row.
    controller->UpdatePlaylist("Second", 4, false);
    controller->UpdateSmartFilledControllers(false);
    auto& playlists = controller->GetPlaylistsColumn();
    ASSERT_EQ(playlists.GetItems(), (std::vector<std::string>{"First", "Second"}));
    controller->SelectPlaylist(4);
    EXPECT_EQ(playlists.GetSelectedItems(), std::vector<std::string>{"Second"});
    controller->SelectPlaylist(-1);
    EXPECT_TRUE(playlists.GetSelectedItems().empty());

    playlists.SetHighlightedIndex(1);
    playlists.ToggleHighlightedItem();
    EXPECT_EQ(controller->GetSelectedPlaylist(), 4);
    // A second toggle of the same row clears the selection, which reads as index -1.
    playlists.ToggleHighlightedItem();
    EXPECT_EQ(controller->GetSelectedPlaylist(), -1);

    // A new playlist takes the position after the last one.
    playlists.AddItem("Third");
    // The last index is 4, so the new playlist gets 5; the gap from 1 to 3 is not filled.
    EXPECT_EQ(controller->GetPlaylists().back().idx, 5);
}

TEST_F(ColumnsTest, Vocabularies)
{
    std::vector<std::string> names;
    controller->GetCategoryTypeNames(names, 2);
    // These names do not come from the fixture's presets, unlike the types expected for category 5
    // below.
    EXPECT_EQ(names, (std::vector<std::string>{"Standard", "Processed", "Experimental"}));
    names.clear();
    controller->GetCategoryTypeNames(names, 5);
    EXPECT_EQ(names, (std::vector<std::string>{"Bass", "Keys", "Lead", "Pad"}));
    names.clear();
    ASSERT_EQ(GetInstrumentCategory(kHalxInstrumentIndex), 1);
    controller->GetCategoryTypeNames(names, 1);
    // Found types first, then the missing defaults in their order.
    EXPECT_EQ(names, (std::vector<std::string>{"Bass", "Keys", "Lead", "Pad", "Brass", "Organ", "Percussion",
                                               "Sequence", "SFX", "Strings", "Template"}));
    names.clear();
    controller->GetCharacteristicNames(names, 5);
    EXPECT_EQ(names, (std::vector<std::string>{"Vintage Factory", "Dark", "Warm"}));
    // 5 is accepted just above, while 6 is out of range and throws instead of leaving the list
    // empty.
    EXPECT_THROW(controller->GetCharacteristicNames(names, 6), std::out_of_range);

    EXPECT_EQ(controller->GetTypeNames(2, "Alpha's", 2, kAnyInstrumentIndex), std::vector<std::string>{"Pad"});
    EXPECT_EQ(controller->GetTypeNames(2, "", 0, kHalxInstrumentIndex),
              (std::vector<std::string>{"Bass", "Keys", "Lead", "Pad"}));
    EXPECT_EQ(controller->GetPackNamesFor(1, 2, kAnyInstrumentIndex), std::vector<std::string>{"Alpha's"});
    std::vector<std::string> packs = controller->GetPackNames(2);
    // The order is not part of this check, so the names are sorted before comparing.
    std::sort(packs.begin(), packs.end());
    EXPECT_EQ(packs, (std::vector<std::string>{"Alpha's", "Factory", "Origin", "Zeta"}));
    const std::vector<PresetDataId> presets = controller->GetPresetNames(2, "Origin", 2, "", kAnyInstrumentIndex);
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].mName, "Both");
    EXPECT_EQ(presets[1].mName, "WarmOnly");
    // "Plain" from a factory bank and "Mine" from the user bank are both of type "Pad".
    EXPECT_EQ(controller->GetPresetNames(2, "", 2, "Pad", kAnyInstrumentIndex).size(), 2u);
    EXPECT_EQ(controller->GetPresetsOfInstrument(2, kHalxInstrumentIndex).size(), 5u);
}

TEST_F(ColumnsTest, CategoryWithoutInstrumentsLiftsTheRestriction)
{
    const int own = GetInstrumentCategory(kHalxInstrumentIndex);
    // Picks a category that is not the instrument's own. With an own category of 1 this gives 2;
    // with 2 it gives 3.
    const int other = own == 2 ? 3 : 2;
    controller->SetCategory(other);
    controller->RunFilterQuery();
    // Five is the whole fixture, so the chosen category has filtered nothing out.
    EXPECT_EQ(Names().size(), 5u);
    controller->ClearAllFilters(true);
    EXPECT_EQ(controller->GetCategory(), 0);
    EXPECT_EQ(Names().size(), 5u);
}

TEST_F(ColumnsTest, AvailableItemsFollowTheOtherColumns)
{
    // The text matches WarmOnly and DarkOnly, which are a Bass in Origin and a Lead in Factory;
    // the offered types and banks below follow from these two.
    controller->SetSearchText("Only");
    controller->RunFilterQuery();
    EXPECT_EQ(Available(controller->GetTypesColumn()), (std::vector<std::string>{"Bass", "Lead"}));
    EXPECT_EQ(Available(controller->GetBanksColumn()), (std::vector<std::string>{"Factory", "Origin"}));
    // A column's own selection does not narrow what it offers.
    controller->GetTypesColumn().SetSelectedItems({"Bass"}, false);
    controller->RunFilterQuery();
    EXPECT_EQ(Names(), std::vector<std::string>{"WarmOnly"});
    EXPECT_EQ(Available(controller->GetTypesColumn()), (std::vector<std::string>{"Bass", "Lead"}));
    // The other columns do follow the type: WarmOnly is the only Bass, so just its bank and its
    // style are left.
    EXPECT_EQ(Available(controller->GetBanksColumn()), std::vector<std::string>{"Origin"});
    EXPECT_EQ(Available(controller->GetStylesColumn()), std::vector<std::string>{"Warm"});
}

// A single type does not count as filtered further, but a second type, a style or a search text
// does. Selections are cleared in between so that each cause is tested alone, and no query is run:
// the answer has to come from the filters themselves.
TEST_F(ColumnsTest, FilteredBeyondOneType)
{
    EXPECT_FALSE(controller->IsFilteredBeyondOneType());
    controller->GetTypesColumn().SetSelectedItems({"Pad"}, false);
    EXPECT_FALSE(controller->IsFilteredBeyondOneType());
    controller->GetTypesColumn().SetSelectedItems({"Pad", "Lead"}, false);
    EXPECT_TRUE(controller->IsFilteredBeyondOneType());
    controller->GetTypesColumn().ClearSelection(false);
    controller->GetStylesColumn().SetSelectedItems({"Warm"}, false);
    EXPECT_TRUE(controller->IsFilteredBeyondOneType());
    controller->GetStylesColumn().ClearSelection(false);
    controller->SetSearchText("x");
    EXPECT_TRUE(controller->IsFilteredBeyondOneType());
}
