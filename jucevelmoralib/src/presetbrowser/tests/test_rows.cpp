/*
 * Checks the row layer of the preset browser against a database made fresh for each test. Texts go
 * in through PresetRows, and results are read back with plain SQL through the same database
 * object, so a test sees the stored keys and links rather than what a method reports. Files are
 * written under the temporary folder because rows are identified by path and the featured list
 * names presets relative to that folder. Later steps in a test often build on the rows left by
 * earlier ones, so their order matters.
 */
#include "presetbrowsertestutil.h"

using namespace BrowserTest;

namespace {

PresetDataId MakeId(const std::string& name, const std::string& pack = "Leads")
{
    PresetDataId id;
    id.mName = name;
    id.mPack = pack;
    id.mInstrumentIndex = kHalxInstrumentIndex;
    id.mType = "Lead";
    id.mSoundDesigner = "Ada";
    id.mCharacteristics = {"Bright", "Warm"};
    id.mComment = "first";
    id.mMetadata = {{"tempo", "120"}};
    id.mProductIds = {3, 4};
    return id;
}

class RowsTest : public ::testing::Test
{
protected:
    RowsTest()
        : model(dir / "db.db3", Instruments())
        , rows(model.mDatabase)
    {
    }
    // Writes the file before handing out its path, so the path exists on disk. Its content is a
    // placeholder: what the tests expect in the rows comes from the PresetDataId they pass in.
    std::string PresetPath(const std::string& name)
    {
        const std::string path = dir / ("Halx V3/User/Leads/" + name);
        BtTest::WriteFile(path, "preset");
        return path;
    }
    Database& db() { return model.mDatabase; }

    // Declaration order is construction order: the model needs the folder for its database file,
    // and rows needs the model's database. Destruction runs in reverse, so the folder outlives
    // both. Reordering these members would break the constructor's initialisers.
    TempDir dir;
    PresetBrowserModel model;
    PresetRows rows;
};

} // namespace

TEST_F(RowsTest, SavedPresetIsInsertedThenUpdatedUnderItsKey)
{
    const std::string path = PresetPath("Bass");
    const int key = rows.AddOrUpdatePreset(MakeId("Bass"), path, 0, true);
    ASSERT_GT(key, 0);
    // The inner joins drop a row whose type, designer or pack key resolves to nothing, so a bad
    // key shows up here as an empty result.
    EXPECT_EQ(Texts(db(), "SELECT p.name, t.name, s.name, k.name, k.factory, pi.comment, pi.file_path FROM Preset_Id pi "
                          "JOIN Types t ON t.key_id = pi.type JOIN Sound_Designers s ON s.key_id = pi.sound_designer "
                          "JOIN Packs k ON k.key_id = pi.pack JOIN Preset_Id p ON p.key_id = pi.key_id"),
              (std::vector<std::string>{"Bass", "Lead", "Ada", "Leads", "0", "first", NormalisedPresetPath(path)}));
    EXPECT_EQ(Texts(db(), "SELECT c.name FROM Preset_Characteristics pc JOIN Characteristics c ON c.key_id = "
                          "pc.characteristic_key ORDER BY c.name"),
              (std::vector<std::string>{"Bright", "Warm"}));
    EXPECT_EQ(Texts(db(), "SELECT product_id FROM Preset_ProductIds ORDER BY product_id"),
              (std::vector<std::string>{"3", "4"}));

    // A playlist position and the links point at the key: a second save keeps them.
    db().execute("INSERT INTO Preset_Playlists (preset_key, playlist_key, idx) VALUES (?, 1, 0)", {std::int64_t{key}});
    PresetDataId changed = MakeId("Bass");
    changed.mComment = "second";
    // One name fewer than the first save: the link count of 1 below shows that an update replaces
    // the links instead of merging them, which would leave 2.
    changed.mCharacteristics = {"Warm"};
    // The same file named through another spelling of its folder.
    const std::string other = dir / "Halx V3/User/../User/Leads/./Bass";
    // Both spellings reduce to Halx V3/User/Leads/Bass, so the path lookup must find the first
    // row. Comparing raw strings would add a second row with a new key.
    EXPECT_EQ(rows.AddOrUpdatePreset(changed, other, 0, true), key);
    EXPECT_EQ(Text(db(), "SELECT COUNT(*) FROM Preset_Id"), "1");
    EXPECT_EQ(Text(db(), "SELECT comment FROM Preset_Id"), "second");
    EXPECT_EQ(Text(db(), "SELECT preset_key FROM Preset_Playlists"), std::to_string(key));
    EXPECT_EQ(Text(db(), "SELECT COUNT(*) FROM Preset_Characteristics"), "1");

    // The scan's insert of a path that already has a row updates it in place too.
    EXPECT_EQ(rows.InsertPresetRow(changed, 1, 1, 1, 1, path, 5, false), key);
    EXPECT_EQ(Text(db(), "SELECT preset_key FROM Preset_Playlists"), std::to_string(key));
    EXPECT_EQ(Text(db(), "SELECT COUNT(*) FROM Preset_Characteristics WHERE preset_key = ?", {std::int64_t{key}}), "1");
}

TEST_F(RowsTest, OutsideTextsAreStoredIntact)
{
    PresetDataId id = MakeId("O'Brien");
    // The explicit length of 10 keeps the embedded NUL: five characters, the NUL, then four more.
    // Without it the string would end after "Pa'ck".
    id.mPack = std::string("Pa'ck\0tail", 10);
    id.mType = "Type 'x'";
    id.mSoundDesigner = "D'); DROP TABLE Preset_Id; --";
    id.mComment = "it's";
    id.mCharacteristics = {"Char'1"};
    id.mMetadata = {{"na'me", "va'lue"}};
    const std::string path = PresetPath("O'Brien");
    const int key = rows.AddOrUpdatePreset(id, path, 0, true);
    ASSERT_GT(key, 0);
    EXPECT_EQ(Text(db(), "SELECT name FROM Preset_Id"), "O'Brien");
    // SQLite's length() on text stops at the first NUL, so the cast to BLOB is what counts all 10
    // bytes.
    EXPECT_EQ(Text(db(), "SELECT length(CAST(name AS BLOB)) FROM Packs"), "10");
    EXPECT_EQ(Text(db(), "SELECT name FROM Types"), "Type 'x'");
    EXPECT_EQ(Text(db(), "SELECT name FROM Sound_Designers"), id.mSoundDesigner);
    EXPECT_EQ(Texts(db(), "SELECT name, value FROM Preset_Metadata"), (std::vector<std::string>{"na'me", "va'lue"}));
    EXPECT_EQ(Text(db(), "SELECT COUNT(*) FROM Preset_Characteristics"), "1");
}

TEST_F(RowsTest, CharacteristicLinksNeedEveryName)
{
    const int key = rows.AddOrUpdatePreset(MakeId("Pad"), PresetPath("Pad"), 0, true);
    const auto links = [&] { return Text(db(), "SELECT COUNT(*) FROM Preset_Characteristics"); };
    EXPECT_EQ(links(), "2");
    // Both refused lists name two entries but match a single row: "Unknown" is not in the
    // vocabulary, and "Bright" twice is one name. The count staying at 2 shows that a refusal
    // leaves the earlier links in place.
    EXPECT_FALSE(rows.linkPresetToCharacteristics({"Bright", "Unknown"}, key));
    EXPECT_FALSE(rows.linkPresetToCharacteristics({"Bright", "Bright"}, key));
    EXPECT_EQ(links(), "2");
    // An empty list is a valid request that clears the links, not a failure.
    EXPECT_TRUE(rows.linkPresetToCharacteristics({}, key));
    EXPECT_EQ(links(), "0");
}

TEST_F(RowsTest, PackNamePerKindAndMissingVocabulary)
{
    EXPECT_NE(rows.GetOrAddPack("Keys", true), rows.GetOrAddPack("Keys", false));
    EXPECT_EQ(rows.GetOrAddPack("", true), 0);
    // A preset of the scan whose pack is unknown gets pack key 0 and no characteristic links.
    PresetDataId id = MakeId("Lost", "Nowhere");
    id.mCharacteristics = {"NotThere"};
    const int key = rows.addPresetFromFile(id, PresetPath("Lost"), 0, true, false);
    ASSERT_GT(key, 0);
    EXPECT_EQ(Text(db(), "SELECT pack FROM Preset_Id WHERE key_id = ?", {std::int64_t{key}}), "0");
    EXPECT_EQ(Text(db(), "SELECT COUNT(*) FROM Preset_Characteristics"), "0");
    rows.AddInstrument(0);
    EXPECT_EQ(Text(db(), "SELECT COUNT(*) FROM Instruments"), "1");
}

TEST_F(RowsTest, FeaturedOrderFollowsTheListAlone)
{
    std::map<std::string, std::string> paths;
    // The apostrophe in the last name also checks that a listed path is matched intact.
    for (const char* name : {"A", "B", "C", "D'q"})
    {
        paths[name] = PresetPath(name);
        rows.AddOrUpdatePreset(MakeId(name), paths[name], 0, true);
    }
    const auto writeList = [&](const std::vector<std::string>& names) {
        std::string xml = "<?xml version=\"1.0\"?>\n<rootnode>\n";
        for (const std::string& name : names)
            xml += "  <item path=\"/Halx V3/User/Leads/" + name + "\"/>\n";
        BtTest::WriteFile(dir / "presets.featured.xml", xml + "</rootnode>\n");
    };
    const auto order = [&] {
        return Texts(db(), "SELECT name || '=' || featured_idx FROM Preset_Id ORDER BY name");
    };
    struct Case
    {
        std::vector<std::string> list;
        std::vector<std::string> expected;
    };
    // The cases run in sequence on the same rows, so each one also has to undo the previous order.
    // Positions count from 1, and 10000 marks a preset that is not listed. An entry without a row
    // still uses up its position: with Missing first, C gets 2.
    const std::vector<Case> cases = {
        {{"A", "B", "C"}, {"A=1", "B=2", "C=3", "D'q=10000"}},
        {{"B", "C"}, {"A=10000", "B=1", "C=2", "D'q=10000"}},
        {{"A", "B", "C"}, {"A=1", "B=2", "C=3", "D'q=10000"}},
        {{"C", "D'q", "A"}, {"A=3", "B=10000", "C=1", "D'q=2"}},
        {{"Missing", "C"}, {"A=10000", "B=10000", "C=2", "D'q=10000"}},
        {{}, {"A=10000", "B=10000", "C=10000", "D'q=10000"}},
    };
    for (const Case& c : cases)
    {
        writeList(c.list);
        rows.populateFeatured(dir.Path());
        EXPECT_EQ(order(), c.expected) << c.list.size();
    }
    // The same list again writes nothing.
    writeList({"A", "B"});
    rows.populateFeatured(dir.Path());
    // total_changes() counts rows written on this connection, even when an UPDATE stores the value
    // already there, so an equal count proves that nothing was rewritten.
    const std::string changes = Text(db(), "SELECT total_changes()");
    rows.populateFeatured(dir.Path());
    EXPECT_EQ(Text(db(), "SELECT total_changes()"), changes);
    // Without a list nothing changes.
    fs::remove(dir / "presets.featured.xml");
    // A missing file differs from an empty list: the empty list above reset every row to 10000,
    // while here A and B keep their positions.
    rows.populateFeatured(dir.Path());
    EXPECT_EQ(order(), (std::vector<std::string>{"A=1", "B=2", "C=10000", "D'q=10000"}));
}

TEST_F(RowsTest, VariationsTable)
{
    rows.populateVariationsTable();
    EXPECT_EQ(Texts(db(), "SELECT key_id, name, variation_idx, instrument_id FROM Variations ORDER BY key_id LIMIT 1"),
              (std::vector<std::string>{"1", "Undefined", "0", "0"}));
    const std::string count = Text(db(), "SELECT COUNT(*) FROM Variations");
    rows.populateVariationsTable();
    EXPECT_EQ(Text(db(), "SELECT COUNT(*) FROM Variations"), count);
    // A key without a row falls back to index 0, the index of the "Undefined" entry.
    EXPECT_EQ(rows.GetVariationIndexOfKey(99999), 0);
    for (const auto& [index, entry] : InstrumentVariationTable())
    {
        if (!entry.variationNames.empty())
        {
            // size() is one past the last zero-based index, so the lookup has to fall back to key
            // 1, the "Undefined" row.
            EXPECT_EQ(rows.GetVariationKey(static_cast<int>(entry.variationNames.size()), index, false), 1);
        }
    }
}

TEST_F(RowsTest, UnusedVocabularyGoesButTheUserPackStays)
{
    // This preset keeps Leads, Lead, Ada, Bright and Warm in use. The entries added below have no
    // preset, and of those only the pack "User" may survive.
    rows.AddOrUpdatePreset(MakeId("Kept", "Leads"), PresetPath("Kept"), 0, true);
    rows.GetOrAddPack("User", false);
    rows.GetOrAddPack("Empty", true);
    rows.GetOrAddType("Unused");
    rows.GetOrAddSoundDesigner("Nobody");
    rows.AddCharacteristicNames({"Lonely"});
    rows.RemoveUnusedPacksAndTypes(true);
    EXPECT_EQ(Texts(db(), "SELECT name FROM Packs ORDER BY name"), (std::vector<std::string>{"Leads", "User"}));
    EXPECT_EQ(Texts(db(), "SELECT name FROM Types"), std::vector<std::string>{"Lead"});
    EXPECT_EQ(Texts(db(), "SELECT name FROM Sound_Designers"), std::vector<std::string>{"Ada"});
    EXPECT_EQ(Texts(db(), "SELECT name FROM Characteristics ORDER BY name"),
              (std::vector<std::string>{"Bright", "Warm"}));
}
