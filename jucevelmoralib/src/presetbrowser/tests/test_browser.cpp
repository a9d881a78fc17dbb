#include "presetbrowsertestutil.h"

#include "jucevelmoralib/src/presetbrowser/presetinfoeditor.h"
#include "jucevelmoralib/src/presetbrowser/presetqueries.h"

using namespace BrowserTest;

TEST(Queries, InstrumentLegacyAndOrderTexts)
{
    EXPECT_EQ(BuildInstrumentClause({}, true, false), "(0=0)");
    EXPECT_EQ(BuildInstrumentClause({"7"}, true, false), "((pi.instrument_key='7'))");
    EXPECT_EQ(BuildInstrumentClause({"7", "26"}, true, false),
              "((pi.instrument_key='7') OR (pi.instrument_key='26' AND pi.mode=1))");
    // A key is always written back as a number.
    EXPECT_EQ(BuildInstrumentClause({"7' OR 1=1 --"}, true, false), "((pi.instrument_key='7'))");

    EXPECT_EQ(BuildLegacyClause(28, false), "(pi.instrument_key!='16')");
    EXPECT_EQ(BuildLegacyClause(1, false),
              "((pi.instrument_key!='16' OR (p.factory=1 AND p.name!='Factory' AND p.name!='Templates')))");
    EXPECT_EQ(BuildLegacyClause(7, false), "");
    EXPECT_EQ(BuildLegacyClause(28, true), "");

    struct Case
    {
        bool favourites;
        int key1;
        bool desc1;
        int key2;
        bool desc2;
        std::string expected;
    };
    for (const Case& c : {
             Case{false, kSortFeatured, false, kSortType, false,
                  " ORDER BY pi.featured_idx, LOWER(pi.name) ASC , LOWER(t.name) ASC "},
             Case{true, kSortName, true, kSortBank, false, " ORDER BY  favorite DESC, LOWER(pi.name) DESC , LOWER(p.name) ASC "},
             Case{true, kSortDesigner, false, 0, false, " ORDER BY LOWER(sd.name) ASC "},
             Case{false, 9, false, kSortType, false, ""},
         })
        EXPECT_EQ(BuildOrderBy(c.favourites, c.key1, c.desc1, c.key2, c.desc2), c.expected) << c.expected;
}

namespace {

class BrowserTestBase : public ::testing::Test
{
protected:
    BrowserTestBase()
    {
        paths["Alpha"] = WritePreset(dir.Path(), {"Alpha", "Origin", true, "Keys", "Ada", {"Bright"}});
        paths["bravo"] = WritePreset(dir.Path(), {"bravo", "Origin", true, "Bass", "Ben", {"Dark"}});
        paths["Char'lie"] = WritePreset(dir.Path(), {"Char'lie", "Mine", false, "Lead", "Cy", {"Warm"}});
        paths["Delta"] = WritePreset(dir.Path(), {"Delta", "Mine", false, "Pad", "Ada", {}});
        controller = std::make_unique<PresetBrowserController>(dir / "db.db3", nullptr, Instruments(), Options());
        WaitForUpdate(*controller);
        for (const auto& [name, path] : paths)
            keys[name] = std::atoll(Text(db(), "SELECT key_id FROM Preset_Id WHERE name = ?", {name}).c_str());
    }
    BrowserControllerOptions Options()
    {
        BrowserControllerOptions options;
        options.playlists.saveToFile = [this](PresetBrowserController&) { ++saves; };
        return options;
    }
    Database& db() { return controller->GetDatabase(); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const PresetResultRow& row : controller->GetResultRows())
            names.push_back(row.key == 0 ? "-" : row.id.mName);
        return names;
    }
    // A spelling of the path that is not its normalised form.
    std::string Unnormalised(const std::string& name)
    {
        const fs::path path(paths[name]);
        return (path.parent_path() / ".." / path.parent_path().filename() / "." / path.filename()).string();
    }

    TempDir dir;
    std::map<std::string, std::string> paths;
    std::map<std::string, std::int64_t> keys;
    int saves = 0;
    std::unique_ptr<PresetBrowserController> controller;
};

} // namespace

TEST_F(BrowserTestBase, FilterStatesGiveRowsInOrder)
{
    struct Case
    {
        std::string search;
        int favouritesFirst;
        int primary;
        bool descending;
        std::vector<std::string> expected;
    };
    db().execute("UPDATE Preset_Id SET favorite = 1 WHERE name = 'Delta'");
    for (const Case& c : {
             Case{"", 0, kSortFeatured, false, {"Alpha", "bravo", "Char'lie", "Delta"}},
             Case{"", 0, kSortName, true, {"Delta", "Char'lie", "bravo", "Alpha"}},
             Case{"'", 0, kSortName, false, {"Char'lie"}},
             Case{"R'L", 0, kSortName, false, {"Char'lie"}},
             Case{"a", 1, kSortName, false, {"Delta", "Alpha", "bravo", "Char'lie"}},
             Case{"x' OR '1'='1", 0, kSortName, false, {}},
         })
    {
        controller->SetSearchText(c.search);
        controller->OnFavouritesButton(c.favouritesFirst);
        controller->OnSortColumnClicked(false, c.primary == kSortName ? 1 : 0, !c.descending);
        EXPECT_EQ(Names(), c.expected) << c.search;
    }
    controller->SetSearchText("");
    // Featured presets come first in their order.
    db().execute("UPDATE Preset_Id SET featured_idx = 1 WHERE name = 'Delta'");
    controller->OnSortColumnClicked(false, 0, true);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Delta", "Alpha", "bravo", "Char'lie"}));
    EXPECT_TRUE(controller->GetResultRows()[0].featured);
    // A preset hidden from the browser is not listed.
    db().execute("UPDATE Preset_Id SET hide_in_browser = 1 WHERE name = 'Alpha'");
    controller->RunFilterQuery();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Delta", "bravo", "Char'lie"}));
}

TEST_F(BrowserTestBase, LookUps)
{
    const PresetDataId id = controller->GetPresetIdByKey(static_cast<std::int32_t>(keys["Char'lie"]));
    EXPECT_EQ(id.mName, "Char'lie");
    EXPECT_EQ(id.mPack, "Mine");
    EXPECT_FALSE(id.mIsFactory);
    EXPECT_EQ(id.mCharacteristics, std::vector<std::string>{"Warm"});
    EXPECT_EQ(controller->GetPresetFilePath(id), NormalisedPresetPath(paths["Char'lie"]));
    PresetDataId none = controller->GetPresetIdByKey(99999);
    EXPECT_TRUE(none.mName.empty());
    EXPECT_EQ(none.mVariationIndex, 0);
    EXPECT_TRUE(controller->PresetNameExists("Char'lie"));
    EXPECT_FALSE(controller->PresetNameExists("Char"));
    EXPECT_TRUE(controller->PackExists("Origin"));
    EXPECT_FALSE(controller->PackExists("O'rigin"));
    EXPECT_EQ(controller->CountAllPresets(), 4u);
    EXPECT_EQ(controller->CountInstrumentPresets(), 4u);
}

TEST_F(BrowserTestBase, PlaylistsKeepTheirPositions)
{
    controller->UpdatePlaylist("Live 'set'", 3, false);
    EXPECT_EQ(Text(db(), "SELECT COUNT(*) || ',' || MIN(idx) || ',' || MAX(idx) || ',' || MAX(preset_key) FROM "
                         "Preset_Playlists"),
              "128,0,127,-1");
    ASSERT_EQ(controller->GetPlaylists().size(), 1u);
    EXPECT_EQ(controller->GetPlaylists()[0].name, "Live 'set'");
    EXPECT_EQ(controller->GetPlaylists()[0].presetCount, 0);
    controller->UpdatePlaylist("Renamed", 3, false);
    controller->UpdatePlaylist("", 4, false);
    controller->UpdatePlaylist("Negative", -1, false);
    EXPECT_EQ(Text(db(), "SELECT COUNT(*) FROM Preset_Playlists"), "128");
    EXPECT_EQ(controller->GetPlaylists()[0].name, "Renamed");
    EXPECT_EQ(saves, 2);

    // Paths are compared in their normalised form wherever they come in.
    EXPECT_EQ(controller->GetPlaylistAppendIndex(3), 0);
    controller->SetPlaylistEntry(Unnormalised("Alpha"), 3, 0, false);
    controller->SetPlaylistEntry(paths["bravo"], 3, 1, false);
    controller->SetPlaylistEntry(paths["Alpha"], 3, 2, false);
    EXPECT_EQ(controller->GetPlaylists()[0].presetCount, 3);
    EXPECT_EQ(controller->GetPlaylistsOfPreset(Unnormalised("Alpha")).size(), 1u);
    EXPECT_EQ(controller->GetPlaylistAppendIndex(3), 3);
    EXPECT_EQ(controller->GetPlaylistAppendIndex(9), -1);
    controller->RemovePresetFromPlaylist(Unnormalised("Alpha"), 3);
    std::vector<std::string> filled;
    for (const PlaylistEntry& entry : controller->GetPlaylistEntries(3))
        if (!entry.filePath.empty())
            filled.push_back(std::to_string(entry.idx) + "=" + fs::path(entry.filePath).filename().string());
    EXPECT_EQ(filled, std::vector<std::string>{"1=bravo"});
    controller->SetPlaylistEntry(paths["Delta"], 3, 127, false);
    EXPECT_EQ(controller->GetPlaylistAppendIndex(3), -1);
}

TEST_F(BrowserTestBase, PlaylistPositionsMoveDeleteAndRenumber)
{
    for (int position : {0, 4, 9})
        controller->UpdatePlaylist("P" + std::to_string(position), position, false);
    controller->SelectPlaylist(9);
    controller->ResetPlaylistIndexes();
    std::vector<std::string> order;
    for (const PlaylistSummary& playlist : controller->GetPlaylists())
        order.push_back(playlist.name + "@" + std::to_string(playlist.idx));
    EXPECT_EQ(order, (std::vector<std::string>{"P0@0", "P4@1", "P9@2"}));
    EXPECT_EQ(controller->GetSelectedPlaylist(), 2);

    controller->MovePlaylist("P9", 2, 5, false);
    EXPECT_EQ(controller->GetSelectedPlaylist(), 5);
    controller->DeletePlaylist(1, false);
    EXPECT_EQ(controller->GetSelectedPlaylist(), 5);
    controller->DeletePlaylist(5, false);
    EXPECT_EQ(controller->GetSelectedPlaylist(), -1);
    EXPECT_EQ(Text(db(), "SELECT COUNT(*) FROM Preset_Playlists"), "128");
    controller->DeleteAllPlaylists();
    EXPECT_EQ(Text(db(), "SELECT COUNT(*) FROM Playlists") + Text(db(), "SELECT COUNT(*) FROM Preset_Playlists"), "00");
}

TEST_F(BrowserTestBase, ConcatenateClosesTheHoles)
{
    controller->UpdatePlaylist("Gig", 0, false);
    controller->SetPlaylistEntry(paths["Alpha"], 0, 0, false);
    controller->SetPlaylistEntry(paths["bravo"], 0, 3, false);
    controller->SetPlaylistEntry(paths["Delta"], 0, 5, false);
    controller->SelectPlaylist(0);
    controller->SetPlaylistMode(true);
    ASSERT_EQ(controller->GetResultRows().size(), 128u);
    controller->SetSelectedEntry(5);
    controller->ConcatenatePlaylistItems();
    std::vector<std::string> names = Names();
    names.resize(5);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "bravo", "Delta", "-", "-"}));
    EXPECT_EQ(controller->GetSelectedEntry(), 2);

    // A deleted preset leaves an empty position behind.
    ASSERT_TRUE(controller->DeletePreset(keys["bravo"], paths["bravo"]));
    controller->ShowPlaylistContent(0);
    names = Names();
    names.resize(3);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "-", "Delta"}));

    controller->MovePlaylistEntry(1, 2, true);
    names = Names();
    names.resize(3);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Delta", "-"}));
    controller->ClearPlaylistEntries({0, 500, -1});
    EXPECT_EQ(Names()[0], "-");
}

TEST_F(BrowserTestBase, PlaylistFileWaitsForTheRunningUpdate)
{
    TempDir other;
    for (int i = 0; i < 40; ++i)
        WritePreset(other.Path(), {"N" + std::to_string(i), "Many", false});
    int otherSaves = 0;
    BrowserControllerOptions options;
    options.playlists.saveToFile = [&](PresetBrowserController&) { ++otherSaves; };
    PresetBrowserController running(other / "db.db3", nullptr, Instruments(), options);
    // The update's result is taken in by the timer only: until then it counts as running.
    ASSERT_TRUE(running.IsBackgroundUpdatePending());
    running.UpdatePlaylist("Early", 0, false);
    EXPECT_EQ(otherSaves, 0);
    WaitForUpdate(running);
    running.UpdatePlaylist("Late", 1, false);
    EXPECT_GE(otherSaves, 1);
}

TEST_F(BrowserTestBase, RenameAndMoveKeepTheRow)
{
    PresetInfoEditData rename;
    rename.name = "Alpha Two";
    const std::int64_t key = keys["Alpha"];
    std::string message;
    ASSERT_TRUE(controller->updatePreset(rename, key, false, false, &message)) << message;
    const std::string renamed = dir.Path() + "/Halx V3/Factory/Origin/Alpha Two";
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_FALSE(fs::exists(paths["Alpha"]));
    EXPECT_EQ(Text(db(), "SELECT name || '|' || file_path FROM Preset_Id WHERE key_id = ?", {key}),
              "Alpha Two|" + renamed);

    PresetInfoEditData move;
    move.packName = "Elsewhere";
    ASSERT_TRUE(controller->updatePreset(move, keys["Delta"], false, false, &message)) << message;
    const std::string moved = dir.Path() + "/Halx V3/User/Elsewhere/Delta";
    EXPECT_TRUE(fs::exists(moved));
    EXPECT_FALSE(fs::exists(paths["Delta"]));
    EXPECT_EQ(Text(db(), "SELECT p.name || '|' || pi.file_path FROM Preset_Id pi JOIN Packs p ON p.key_id = pi.pack "
                         "WHERE pi.key_id = ?",
                   {keys["Delta"]}),
              "Elsewhere|" + moved);
    PresetDataId read;
    ASSERT_TRUE(PresetData::ReadPresetIdFromFile(moved, read));
    EXPECT_EQ(read.mPack, "Elsewhere");
}

// A pack name held by a factory pack and a user pack: the info panel's key of the name is the
// factory one, yet an edited user preset stays in (or moves to) the user pack its file is in.
TEST(PresetEdits, UserPresetKeepsItsKindOfPack)
{
    TempDir dir;
    WritePreset(dir.Path(), {"Shipped", "Leads", true});
    WritePreset(dir.Path(), {"Shipped Too", "Factory Only", true});
    WritePreset(dir.Path(), {"Own", "Leads"});
    WritePreset(dir.Path(), {"Other", "Elsewhere"});
    PresetBrowserController controller(dir / "db.db3", nullptr, Instruments());
    WaitForUpdate(controller);
    Database& db = controller.GetDatabase();
    PresetInfoEditor editor(controller);
    const auto packOf = [&](const std::string& name) {
        return Text(db, "SELECT p.name || '|' || p.factory FROM Preset_Id pi JOIN Packs p ON p.key_id = pi.pack "
                        "WHERE pi.name = ?",
                    {name});
    };
    struct Case
    {
        const char* what;
        std::string preset;
        std::string pack;
        std::string comment;
        std::string file;
    };
    for (const Case& c :
         {Case{"comment edited, pack kept", "Own", "Leads", "new comment", dir.Path() + "/Halx V3/User/Leads/Own"},
          Case{"moved to a name only a factory pack has", "Other", "Factory Only", "",
               dir.Path() + "/Halx V3/User/Factory Only/Other"}})
    {
        PresetInfoEditData info;
        info.packName = c.pack;
        info.packKey = editor.GetPackKeyId(c.pack); // as the panel fills it
        info.comment = c.comment;
        info.favorite = "0";
        const std::int64_t key = std::atoll(Text(db, "SELECT key_id FROM Preset_Id WHERE name = ?", {c.preset}).c_str());
        std::string message;
        ASSERT_TRUE(controller.updatePreset(info, key, !c.comment.empty(), false, &message)) << c.what << message;
        EXPECT_TRUE(fs::exists(c.file)) << c.what;
        EXPECT_EQ(packOf(c.preset), c.pack + "|0") << c.what;
        PresetDataId id;
        ASSERT_TRUE(PresetData::ReadPresetIdFromFile(c.file, id)) << c.what;
        EXPECT_EQ(controller.GetPresetFilePath(id), NormalisedPresetPath(c.file)) << c.what;
    }
    EXPECT_EQ(packOf("Shipped"), "Leads|1");
    EXPECT_EQ(packOf("Shipped Too"), "Factory Only|1");
}

TEST_F(BrowserTestBase, EditsThatWouldLoseAPresetAreRefused)
{
    const std::string before = BtTest::ReadFile(paths["Char'lie"]);
    const std::string row = Text(db(), "SELECT name || file_path FROM Preset_Id WHERE key_id = ?", {keys["Char'lie"]});
    struct Case
    {
        std::string name;
        std::string pack;
    };
    for (const Case& c : {Case{"Delta", ""}, Case{"../Escape", ""}, Case{"a/b", ""}, Case{"", ".."},
                          Case{"", "x/y"}, Case{std::string("nul\0l", 5), ""}})
    {
        PresetInfoEditData info;
        info.name = c.name;
        info.packName = c.pack;
        std::string message;
        EXPECT_FALSE(controller->updatePreset(info, keys["Char'lie"], false, false, &message)) << c.name << c.pack;
        EXPECT_FALSE(message.empty());
    }
    EXPECT_EQ(BtTest::ReadFile(paths["Char'lie"]), before);
    EXPECT_EQ(BtTest::ReadFile(paths["Delta"]).empty(), false);
    EXPECT_EQ(Text(db(), "SELECT name || file_path FROM Preset_Id WHERE key_id = ?", {keys["Char'lie"]}), row);
    EXPECT_FALSE(fs::exists(dir.Path() + "/Halx V3/User/Escape"));
}

TEST_F(BrowserTestBase, DeletingPacksAndPresets)
{
    BtTest::WriteFile(dir / "Mine.json", "{}");
    EXPECT_FALSE(controller->DeleteUserPack("Origin", kHalxInstrumentIndex)); // a factory pack
    EXPECT_FALSE(controller->DeleteUserPack("../Mine", kHalxInstrumentIndex));
    EXPECT_TRUE(fs::exists(paths["Alpha"]));
    EXPECT_TRUE(controller->DeleteUserPack("Mine", kHalxInstrumentIndex));
    EXPECT_FALSE(fs::exists(paths["Delta"]));
    EXPECT_FALSE(fs::exists(dir / "Mine.json"));
    EXPECT_EQ(Texts(db(), "SELECT name FROM Preset_Id ORDER BY name"), (std::vector<std::string>{"Alpha", "bravo"}));
    EXPECT_TRUE(controller->DeletePresetByPath(Unnormalised("Alpha")));
    EXPECT_FALSE(fs::exists(paths["Alpha"]));
    EXPECT_EQ(controller->CountAllPresets(), 1u);
}

// While another connection (another instance) holds the write lock, a deletion that cannot
// open its transaction removes neither the file nor any row.
TEST_F(BrowserTestBase, DeletionWithoutItsTransactionLeavesThePreset)
{
    Database other(dir / "db.db3");
    ASSERT_EQ(other.execute("BEGIN IMMEDIATE"), 0);
    db().SetBusyTimeout(5);
    const std::string rowsBefore = Text(db(), "SELECT COUNT(*) FROM Preset_Id");
    EXPECT_FALSE(controller->DeletePreset(keys["Delta"], paths["Delta"]));
    EXPECT_FALSE(controller->DeletePresetByPath(paths["Char'lie"]));
    other.execute("ROLLBACK");
    db().SetBusyTimeout(Database::kDefaultBusyTimeoutMs);
    EXPECT_TRUE(fs::exists(paths["Delta"]));
    EXPECT_TRUE(fs::exists(paths["Char'lie"]));
    EXPECT_EQ(Text(db(), "SELECT COUNT(*) FROM Preset_Id"), rowsBefore);

    // Once the lock is gone the same deletion goes through.
    EXPECT_TRUE(controller->DeletePreset(keys["Delta"], paths["Delta"]));
    EXPECT_FALSE(fs::exists(paths["Delta"]));
    EXPECT_EQ(Text(db(), "SELECT COUNT(*) FROM Preset_Id WHERE key_id = ?", {keys["Delta"]}), "0");
}

TEST_F(BrowserTestBase, FavouritesGoIntoTheFileOrTheInfoFile)
{
    const std::string factoryBefore = BtTest::ReadFile(paths["Alpha"]);
    controller->SetFavorites({keys["Alpha"], keys["Delta"]}, true);
    EXPECT_EQ(Texts(db(), "SELECT name FROM Preset_Id WHERE favorite = 1 ORDER BY name"),
              (std::vector<std::string>{"Alpha", "Delta"}));
    EXPECT_EQ(BtTest::ReadFile(paths["Alpha"]), factoryBefore);
    EXPECT_TRUE(fs::exists(PresetData::GetInfoFilePath(paths["Alpha"])));
    PresetDataId read;
    ASSERT_TRUE(PresetData::ReadPresetIdFromFile(paths["Alpha"], read));
    EXPECT_TRUE(read.mIsFavorite);
    ASSERT_TRUE(PresetData::ReadPresetIdFromFile(paths["Delta"], read));
    EXPECT_TRUE(read.mIsFavorite);
    EXPECT_FALSE(fs::exists(PresetData::GetInfoFilePath(paths["Delta"])));
}

TEST_F(BrowserTestBase, ResultRowLookUps)
{
    controller->OnSortColumnClicked(false, 1, true); // by name
    ASSERT_EQ(Names(), (std::vector<std::string>{"Alpha", "bravo", "Char'lie", "Delta"}));
    PresetDataId id;
    id.mName = "Char'lie";
    id.mPack = "Mine";
    EXPECT_EQ(controller->FindResultRow(id, 2), 2);
    EXPECT_EQ(controller->FindResultRow(id, 0), 2);
    id.mPack = "Origin";
    EXPECT_EQ(controller->FindResultRow(id, 2), -1);
    controller->SelectNextPresetFrom(1);
    EXPECT_EQ(controller->GetModel().mCurrentPreset.mName, "bravo");
    EXPECT_EQ(controller->GetModel().mCurrentRow, 1);
    controller->SelectPreviousPresetFrom(9);
    EXPECT_EQ(controller->GetModel().mCurrentPreset.mName, "Delta");
}

TEST_F(BrowserTestBase, PlaylistExportAndImport)
{
    controller->UpdatePlaylist("Gig", 2, false);
    controller->SetPlaylistEntry(paths["Alpha"], 2, 0, false);
    controller->SetPlaylistEntry(paths["Delta"], 2, 5, false);
    std::vector<PresetData> presets;
    std::vector<SPlaylistInfo> playlists;
    controller->ExportPlaylists(presets, playlists);
    ASSERT_EQ(playlists.size(), 1u);
    EXPECT_EQ(playlists[0].idx, 2);
    ASSERT_EQ(playlists[0].presets.size(), 2u);
    EXPECT_EQ(playlists[0].presets[1].idx, 5);
    EXPECT_EQ(playlists[0].presets[0].path, "Halx V3/User/Playlist/Alpha");
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_FALSE(presets[0].mId.mIsFactory);
    EXPECT_EQ(presets[0].mId.mPack, "Playlist");

    // Imported into an instrument that has playlists: free positions, and a preset whose
    // identity is known gets the next free name.
    PresetData known;
    known.mId = controller->GetPresetIdByKey(static_cast<std::int32_t>(keys["Delta"]));
    std::vector<PresetData> imported{known};
    std::vector<SPlaylistInfo> lists{{2, "Imported", {{0, known.mId.GetFilePath("Halx V3")}}}};
    ASSERT_TRUE(controller->PrepareImportedPlaylists(imported, lists));
    EXPECT_EQ(lists[0].idx, 0);
    EXPECT_EQ(imported[0].mId.mName, "Delta_1");
    EXPECT_EQ(lists[0].presets[0].path, "Halx V3/User/Mine/Delta_1");

    for (int position = 0; position < 127; ++position)
        controller->UpdatePlaylist("P" + std::to_string(position), position == 2 ? 127 : position, false);
    std::vector<SPlaylistInfo> two{{0, "a", {}}, {1, "b", {}}};
    std::vector<PresetData> some{known};
    EXPECT_FALSE(controller->PrepareImportedPlaylists(some, two));
    EXPECT_TRUE(two.empty());
    EXPECT_TRUE(some.empty());
}

TEST_F(BrowserTestBase, EverySortKeyOrdersTheRows)
{
    struct Case
    {
        int choice; // of the second column
        bool ascending;
        std::vector<std::string> expected;
    };
    // Ties are broken by the first column's key (featured, then name).
    for (const Case& c : {Case{0, true, {"bravo", "Alpha", "Char'lie", "Delta"}},
                          Case{0, false, {"Delta", "Char'lie", "Alpha", "bravo"}},
                          Case{1, true, {"Alpha", "Delta", "bravo", "Char'lie"}},
                          Case{2, true, {"Char'lie", "Delta", "Alpha", "bravo"}},
                          Case{2, false, {"Alpha", "bravo", "Char'lie", "Delta"}},
                          Case{3, true, {"Alpha", "bravo", "Char'lie", "Delta"}}})
    {
        controller->OnSortColumnClicked(true, c.choice, c.ascending);
        EXPECT_EQ(Names(), c.expected) << c.choice << c.ascending;
        EXPECT_EQ(controller->GetSecondarySortKey(), kSortFeatured);
    }
}

// Presets of several instruments: the category keeps the instruments of its kind, multi mode
// leaves out the host's multis; the types column offers what the rows hold.
TEST(FilterStates, CategoriesAndMultiModeAcrossInstruments)
{
    TempDir dir;
    struct Fixture
    {
        std::string name;
        std::int32_t instrument;
        std::int32_t mode;
        std::string type;
        std::string pack;
    };
    for (const Fixture& f : {Fixture{"Lead A", kHalxInstrumentIndex, 0, "Lead", "Factory"},
                             Fixture{"Pad B", kHalxInstrumentIndex, 0, "Pad", "Mine"}, Fixture{"Grand", 9, 0, "Standard", "Keys"},
                             Fixture{"Drawbar", 11, 0, "Standard", "Organs"},
                             Fixture{"Stack", kSonariumInstrumentIndex, 1, "Lead", "Factory"}})
    {
        PresetData preset;
        preset.mId.mName = f.name;
        preset.mId.mPack = f.pack;
        preset.mId.mIsFactory = f.pack != "Mine";
        preset.mId.mType = f.type;
        preset.mId.mMode = f.mode;
        preset.mId.mInstrumentIndex = f.instrument;
        preset.mId.mInstrumentVersion = std::to_string(GetInstrumentVersionNumber(static_cast<std::uint32_t>(f.instrument)));
        ASSERT_TRUE(preset.SaveToFile(dir / GetInstrumentDisplayName(static_cast<std::uint32_t>(f.instrument))));
    }
    PresetBrowserController controller(dir / "db.db3", nullptr,
                                       {kProductDisplayName, GetInstrumentDisplayName(9), GetInstrumentDisplayName(11),
                                        GetInstrumentDisplayName(kSonariumInstrumentIndex)});
    WaitForUpdate(controller);
    controller.OnSortColumnClicked(false, 1, true);

    struct Case
    {
        int category;
        int multiMode;
        std::string search;
        std::vector<std::string> names;
        std::vector<std::string> types;
    };
    for (const Case& c : {Case{0, 0, "", {"Drawbar", "Grand", "Lead A", "Pad B", "Stack"}, {"Lead", "Pad", "Standard"}},
                          Case{1, 0, "", {"Lead A", "Pad B"}, {"Lead", "Pad"}},
                          Case{2, 0, "", {"Grand"}, {"Standard"}},
                          Case{3, 0, "", {"Drawbar"}, {"Standard"}},
                          Case{4, 0, "", {"Stack"}, {"Lead"}},
                          Case{0, 1, "", {"Drawbar", "Grand", "Lead A", "Pad B"}, {"Lead", "Pad", "Standard"}},
                          Case{1, 0, "a", {"Lead A", "Pad B"}, {"Lead", "Pad"}},
                          Case{0, 0, "r", {"Drawbar", "Grand"}, {"Standard"}}})
    {
        controller.SetMultiMode(0);
        controller.SetSearchText(c.search);
        controller.SetCategory(c.category);
        controller.SetMultiMode(c.multiMode);
        controller.filterResultList(true, false);
        std::vector<std::string> names;
        for (const PresetResultRow& row : controller.GetResultRows())
            names.push_back(row.id.mName);
        EXPECT_EQ(names, c.names) << c.category << "/" << c.multiMode << "/" << c.search;
        const auto& available = controller.GetTypesColumn().GetAvailableItems();
        EXPECT_EQ(std::vector<std::string>(available.begin(), available.end()), c.types)
            << c.category << "/" << c.multiMode << "/" << c.search;
    }
    // The banks list "Factory" first whatever the other banks are called.
    controller.SetCategory(0);
    EXPECT_EQ(controller.GetBanksColumn().GetItems().front(), "Factory");
}
