#include "storetestsupport.h"

using namespace StoreTest;

TEST(StoreCatalogue, ParentsTextKeepsSeparatorsInsideNames)
{
    const std::vector<StorePackParent> parents = {{12, "Zeta; the, second"}, {7, "Alpha\\one"}, {9, ""}};
    const std::string text = WriteParentsText(parents);
    EXPECT_EQ(text, "12,Zeta\\; the\\, second;7,Alpha\\\\one;9,");
    EXPECT_EQ(ReadParentsText(text), (std::vector<StorePackParent>{{9, ""}, {7, "Alpha\\one"}, {12, "Zeta; the, second"}}));
    struct Case
    {
        std::string text;
        std::vector<StorePackParent> parents;
    };
    for (const Case& c : {
             Case{"", {}},
             Case{";;3,B;;1,A;", {{1, "A"}, {3, "B"}}},
             Case{"5", {{5, ""}}},
             Case{"x,Name,extra", {{0, "Name"}}},
             Case{"4,Before, after", {{4, "Before"}}},
         })
        EXPECT_EQ(ReadParentsText(c.text), c.parents) << c.text;
}

TEST(StoreCatalogue, RowsRoundTripAndStayInTheirInstrument)
{
    StoreFixture f;
    f.Open();
    SoundStoreController& store = *f.controller;
    StorePackInfo pack;
    pack.productId = 2100;
    pack.name = "Rock'n Roll 100%_";
    pack.price = "3 EUR";
    pack.basePrice = "4 EUR";
    pack.discount = "-25%";
    pack.isFree = true;
    pack.presetCount = 12;
    pack.iconsFolder = "/icons";
    pack.baseline = "It's";
    pack.parents = {{7, "Halx; V3"}, {2, "A, B"}};
    pack.description = "'; DROP TABLE Preset_Id; --";
    pack.titleColour = "#FFFFFFFF";
    pack.previewNames = {"One'", "Two"};
    ASSERT_TRUE(store.InsertPackRow(pack));
    // The same product of another instrument.
    Database& db = store.GetDatabase();
    db.execute("INSERT INTO Purchasable_Packs (product_id, instrument_id, name, buy_url, baseline, description) VALUES "
               "(2100, 99, 'Other', '', 'theirs', '')");
    db.execute("INSERT INTO Purchasable_Packs_Preview (product_id, instrument_id, name) VALUES (2100, 99, 'Theirs')");

    store.GetStoreBanksColumn().SetSelectedItems({pack.name}, false);
    store.InitCurrentPresetPackInfo();
    StorePackInfo read = store.GetSelectedPack();
    std::sort(pack.parents.begin(), pack.parents.end(),
              [](const StorePackParent& a, const StorePackParent& b) { return a.name < b.name; });
    EXPECT_EQ(read.name, pack.name);
    EXPECT_EQ(read.description, pack.description);
    EXPECT_EQ(read.parents, pack.parents);
    EXPECT_EQ(read.previewNames, pack.previewNames);
    EXPECT_TRUE(read.isFree);
    EXPECT_EQ(store.GetPackInfo(pack.name).presetCount, 12);
    EXPECT_EQ(store.GetPackNameById(2100), pack.name);

    pack.baseline = "updated";
    pack.previewNames = {"Three"};
    ASSERT_TRUE(store.UpdatePackRow(pack));
    EXPECT_EQ(Text(db, "SELECT baseline FROM Purchasable_Packs WHERE instrument_id = 99"), "theirs");
    EXPECT_EQ(Text(db, "SELECT baseline FROM Purchasable_Packs WHERE instrument_id = 7"), "updated");
    EXPECT_EQ(Texts(db, "SELECT name FROM Purchasable_Packs_Preview ORDER BY name"),
              (std::vector<std::string>{"Theirs", "Three"}));
    EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM Preset_Id"), "2");
}

TEST(StoreCatalogue, TheTestPackIsReadFromItsPropertiesFile)
{
    StoreFixture f(true);
    f.Open();
    SoundStoreController& store = *f.controller;
    store.LoadTestPack();
    store.LoadTestPack();
    Database& db = store.GetDatabase();
    EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM Purchasable_Packs"), "1");
    const StorePackInfo pack = store.GetPackInfo("Test Pack");
    EXPECT_EQ(pack.productId, 100000);
    EXPECT_EQ(pack.presetCount, 2);
    EXPECT_TRUE(pack.isFree);
    EXPECT_FALSE(pack.isCurrentlyFree);
    EXPECT_EQ(pack.iconsFolder, (f.dir / "Velmora/Shared/Test Pack"));
    EXPECT_EQ(pack.GetImagePath(), pack.iconsFolder + "/default.png");
    EXPECT_TRUE(fs::is_regular_file(store.GetTemporaryDirectory() / "Test Pack/Samples/Test Pack/tone.wav"));
    EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM Preset_Id WHERE hide_in_browser = 1"), "2");

    struct Case
    {
        const char* what;
        std::string json;
        bool registered;
        bool isFree;
    };
    const std::string file = f.dir / "Velmora/Shared/Test Pack/properties.json";
    for (const Case& c : {
             Case{"flag text that is not a boolean", "{\"is_free\": \"yes\", \"preset_count\": \"x\"}", true, false},
             Case{"a parent without id", "{\"is_free\": true, \"parents\": [{\"name\": \"A\"}]}", false, false},
             Case{"a parent id that is not an integer", "{\"parents\": [{\"id\": \"seven\", \"name\": \"A\"}]}", false,
                  false},
             Case{"bad syntax", "{\"is_free\": tru", false, false},
             Case{"nested too deeply", std::string(100, '[') + std::string(100, ']'), false, false},
         })
    {
        db.execute("DELETE FROM Purchasable_Packs");
        BtTest::WriteFile(file, c.json);
        store.LoadTestPack();
        EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM Purchasable_Packs"), c.registered ? "1" : "0") << c.what;
        if (c.registered)
        {
            EXPECT_EQ(store.GetPackInfo("Test Pack").isFree, c.isFree) << c.what;
        }
    }
}

// The folder that halx_make_test_pack writes keeps its packs in "source": a source over that
// folder, or over "source" itself, offers the same packs; a folder with packs of its own keeps
// them even beside a "source" folder.
TEST(StoreCatalogue, ALocalSourceFindsThePacksOfTheTestPackFolder)
{
    const auto names = [](const LocalPackSource& source) {
        std::vector<std::string> found;
        for (const StorePackInfo& pack : source.GetCatalogue())
            found.push_back(pack.name);
        return found;
    };
    const std::vector<std::string> expected = {"Night Pads", "Bright Keys"};
    EXPECT_EQ(names(LocalPackSource(HALX_STORE_FIXTURE)), expected);
    EXPECT_EQ(names(LocalPackSource(std::string(HALX_STORE_FIXTURE) + "/source")), expected);
    TempDir own;
    fs::copy(std::string(HALX_STORE_FIXTURE) + "/source/2002", own / "2002", fs::copy_options::recursive);
    fs::create_directories(own / "source");
    EXPECT_EQ(names(LocalPackSource(own.Path())), std::vector<std::string>{"Bright Keys"});
    EXPECT_TRUE(names(LocalPackSource(own / "missing")).empty());
}
