#include "storetestsupport.h"

using namespace StoreTest;

namespace {

std::vector<std::string> ResultNames(PresetBrowserController& controller)
{
    std::vector<std::string> names;
    for (const PresetResultRow& row : controller.GetResultRows())
        names.push_back(row.id.mName);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(StoreController, InstallRequestedWhileDownloadingRunsThroughEveryState)
{
    StoreFixture f;
    f.Open();
    f.LoadCatalogue();
    f.OpenOnPack("Night Pads");
    EXPECT_EQ(f.controller->GetSelectedPack().productId, 2001);
    EXPECT_EQ(f.controller->GetPackState(), kPackDownloading);
    EXPECT_EQ(f.source.PendingCount(), 2u) << "the download and the synchronisation";
    f.controller->InstallCurrentPack();
    EXPECT_TRUE(f.controller->IsInstallRequested());
    EXPECT_EQ(f.controller->GetPackState(), kPackDownloading);

    f.Deliver();
    EXPECT_EQ(f.details.states, (std::vector<int>{kPackSelected, kPackDownloading, kPackOnDisk, kPackInstallable,
                                                  kPackInstalled}));
    EXPECT_EQ(f.details.buttons, (std::vector<int>{kActionInstall, kActionHidden}));
    EXPECT_FALSE(f.controller->IsInstallRequested());

    // The files are in place, the marker last, the download folder emptied of them.
    const fs::path presets = f.Presets();
    EXPECT_TRUE(fs::is_regular_file(presets / "Night Pads.json"));
    for (const char* name : {"Dusk", "Midnight", "Owl", "Old Pad"})
        EXPECT_TRUE(fs::is_regular_file(presets / "Halx V3/Factory/Night Pads" / name)) << name;
    EXPECT_TRUE(fs::is_regular_file(f.dir / "Samples/Night Pads/tone.wav"));
    EXPECT_TRUE(fs::is_regular_file(f.dir / "Velmora/Shared/Night Pads/gui.xml"));
    const fs::path download = f.controller->GetTemporaryDirectory() / "Night Pads";
    EXPECT_FALSE(fs::exists(download / "Presets"));
    EXPECT_FALSE(fs::exists(download / "Samples"));
    EXPECT_TRUE(f.controller->IsPackInstalledById(2001));
    EXPECT_EQ(f.controller->GetPackSharedFolder(), fs::path(f.dir / "Velmora/Shared/Night Pads"));

    // The result list shows the installed pack's presets, now visible in the browser.
    EXPECT_EQ(ResultNames(*f.controller), (std::vector<std::string>{"Dusk", "Midnight", "Owl"}));
    EXPECT_EQ(Text(f.controller->GetDatabase(),
                   "SELECT COUNT(*) FROM Preset_Id WHERE hide_in_browser = 0 AND file_path LIKE ?",
                   {fs::canonical(presets).generic_string() + "/Halx V3/Factory/Night Pads/%"}),
              "4");
    EXPECT_EQ(Text(f.controller->GetDatabase(), "SELECT COUNT(*) FROM Preset_Id WHERE hide_in_browser = 1"), "0");
}

TEST(StoreController, ARefusedDownloadIsRetriedOnceThenTheInstallButtonStartsAgain)
{
    StoreFixture f;
    f.Open();
    f.LoadCatalogue();
    f.source.SetReachable(false);
    f.OpenOnPack("Bright Keys");
    EXPECT_EQ(f.controller->GetPackState(), kPackSelected);
    EXPECT_EQ(f.controller->GetStoreTimers().GetInterval(3), 500);
    EXPECT_EQ(f.controller->GetStoreTimers().GetInterval(4), 2000) << "the refused synchronisation";
    f.controller->InstallCurrentPack();
    EXPECT_TRUE(f.controller->IsInstallRequested()) << "a retry is pending";
    f.controller->timerCallback(3);
    EXPECT_EQ(f.controller->GetStoreTimers().GetInterval(3), 0) << "the budget is spent";
    EXPECT_EQ(f.controller->GetPackState(), kPackSelected);

    f.source.SetReachable(true);
    f.controller->InstallCurrentPack();
    EXPECT_EQ(f.controller->GetPackState(), kPackDownloading);
    f.Deliver();
    EXPECT_EQ(f.controller->GetPackState(), kPackInstalled);
}

TEST(StoreController, TheTestPackCountsAsInstalledAndItsPresetsShowFromTheTemporaryDirectory)
{
    StoreFixture f(true);
    f.Open();
    f.LoadCatalogue();
    f.OpenOnPack("Test Pack");
    EXPECT_EQ(f.controller->GetPackState(), kPackInstalled);
    EXPECT_EQ(f.controller->GetActionButtonState(), kActionHidden);
    EXPECT_EQ(ResultNames(*f.controller), (std::vector<std::string>{"Glass Bell", "Warm Pad"}));
    // Hidden rows in the temporary directory: only the store shows them.
    EXPECT_EQ(Text(f.controller->GetDatabase(), "SELECT COUNT(*) FROM Preset_Id WHERE hide_in_browser = 1"), "2");
    f.controller->SetStoreOpened(false);
    f.controller->timerCallback(2);
    EXPECT_EQ(f.controller->GetPackState(), kPackNone);
    EXPECT_EQ(ResultNames(*f.controller), (std::vector<std::string>{"My Lead", "Old Pad"}));
}

TEST(StoreController, TheUsersSoundIsSavedOncePerOpeningAndApartFromThePresetsTmpFolder)
{
    StoreFixture f(true);
    f.Open();
    f.LoadCatalogue();
    f.controller->SetStoreOpened(true);
    const std::string saved = f.controller->GetSavedSoundFile();
    ASSERT_FALSE(saved.empty());
    EXPECT_FALSE(SafeFile::IsInsideFolder(saved, f.Presets()));
    // A preview is playing now: neither an opening while open nor one inside the 20 ms of a
    // close saves it over the user's sound.
    f.currentSound = "Preview Sound";
    f.controller->SetStoreOpened(true);
    f.controller->SetStoreOpened(false);
    EXPECT_EQ(f.controller->GetStoreTimers().GetInterval(2), 20);
    f.controller->SetStoreOpened(true);
    EXPECT_EQ(f.controller->GetStoreTimers().GetInterval(2), 0) << "the close is cancelled";
    EXPECT_EQ(f.soundSaves, 1);
    // The copy command of the toolbar empties the presets folder's "tmp".
    fs::remove_all(f.Presets() + "/tmp");
    f.controller->SetStoreOpened(false);
    f.controller->timerCallback(2);
    EXPECT_EQ(f.loadedSounds, (std::vector<std::string>{"User Sound*"}));
    EXPECT_FALSE(fs::exists(saved));
    EXPECT_TRUE(f.controller->GetSavedSoundFile().empty());
}

// The store opens on its first pack, highlighted, and the information pane shows that pack at
// once; a close leaves no folder of the store behind in the temporary base.
TEST(StoreController, TheOpeningShowsTheHighlightedPackAndTheCloseLeavesNoFolder)
{
    StoreFixture f;
    f.Open();
    f.LoadCatalogue();
    f.controller->SetStoreOpened(true);
    const std::vector<std::string> selected = f.controller->GetStoreBanksColumn().GetSelectedItems();
    ASSERT_EQ(selected.size(), 1u);
    ASSERT_FALSE(f.details.shown.empty()) << "the pane stays empty until a click";
    EXPECT_EQ(f.details.shown.back(), selected.front());
    f.controller->InstallCurrentPack();
    f.Deliver();
    ASSERT_TRUE(f.controller->IsPackInstalledById(f.controller->GetSelectedPack().productId));
    f.controller->SetStoreOpened(false);
    f.controller->timerCallback(2);
    EXPECT_EQ(f.loadedSounds, (std::vector<std::string>{"User Sound*"}));
    std::vector<std::string> left;
    std::error_code error;
    for (fs::recursive_directory_iterator it(f.dir / "Velmora/tmp", error), end; !error && it != end; it.increment(error))
        left.push_back(fs::relative(it->path(), f.dir / "Velmora/tmp").string());
    EXPECT_EQ(left, std::vector<std::string>{});
}

TEST(StoreController, FaultyPacksLeaveEveryExistingPresetInPlace)
{
    struct Case
    {
        const char* what;
        // Damages the download of "Night Pads" before its installation.
        std::function<void(const fs::path& download)> damage;
    };
    for (const Case& c : {
             Case{"a file named like the instrument's preset folder",
                  [](const fs::path& download) {
                      fs::remove_all(download / "Presets/Halx V3");
                      BtTest::WriteFile((download / "Presets/Halx V3").string(), "not a folder");
                  }},
             Case{"a file named like the pack's preset folder",
                  [](const fs::path& download) {
                      fs::remove_all(download / "Presets/Halx V3/Factory/Night Pads");
                      BtTest::WriteFile((download / "Presets/Halx V3/Factory/Night Pads").string(), "x");
                  }},
             Case{"a copy that fails half-way",
                  [](const fs::path& download) {
                      fs::create_symlink("/etc/passwd", download / "Presets/Halx V3/Factory/Night Pads/Zzz");
                  }},
         })
    {
        StoreFixture f;
        f.Open();
        f.LoadCatalogue();
        const auto before = f.PresetFiles();
        f.OpenOnPack("Night Pads");
        const fs::path download = f.controller->GetTemporaryDirectory() / "Night Pads";
        // The download arrives; the damage happens before the button is pressed.
        f.source.Deliver(nullptr, nullptr);
        c.damage(download);
        f.controller->OnDownloadDone(2001, true);
        ASSERT_EQ(f.controller->GetPackState(), kPackInstallable) << c.what;
        f.controller->InstallCurrentPack();

        EXPECT_EQ(f.controller->GetPackState(), kPackInstallable) << c.what;
        EXPECT_FALSE(fs::exists(fs::path(f.Presets()) / "Night Pads.json")) << c.what << ": no marker";
        EXPECT_TRUE(fs::exists(download / "Presets/Night Pads.json")) << c.what << ": the download is kept";
        auto after = f.PresetFiles();
        for (const auto& [path, content] : before)
        {
            ASSERT_TRUE(after.count(path)) << c.what << ": " << path;
            EXPECT_EQ(after[path], content) << c.what << ": " << path;
        }
    }
}

TEST(StoreController, PackNamesThatAreNotOnePlainPathElementAreRefused)
{
    StoreFixture f;
    f.Open();
    for (const std::string name : {"..", ".", "", "../Presets", "a/b", "a\\b", ".hidden", "..\\..", "x\ny"})
    {
        StorePackInfo pack;
        pack.productId = 3001;
        pack.name = name;
        EXPECT_FALSE(f.controller->InsertPackRow(pack)) << name;
        EXPECT_FALSE(f.controller->UpdatePackRow(pack)) << name;
    }
    EXPECT_EQ(Text(f.controller->GetDatabase(), "SELECT COUNT(*) FROM Purchasable_Packs"), "0");

    // A row that reached the database anyway (an older version wrote it) does nothing outside
    // the store's folders.
    fs::create_directories(f.dir / "source/3001/Presets/Halx V3");
    BtTest::WriteFile(f.dir / "source/3001/Presets/...json", "{}");
    f.controller->GetDatabase().execute(
        "INSERT INTO Purchasable_Packs (product_id, instrument_id, name, buy_url, baseline, description) VALUES "
        "(3001, ?, '..', '', '', '')",
        {std::int64_t{GetProductInstrumentIndex()}});
    f.controller->UpdateSmartFilledControllers(true);
    const auto before = f.PresetFiles();
    const auto outside = [&] {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(f.dir / "Velmora"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }();
    f.OpenOnPack("..");
    f.controller->InstallCurrentPack();
    f.Deliver();
    f.controller->InstallCurrentPack();
    EXPECT_NE(f.controller->GetPackState(), kPackInstalled);
    EXPECT_EQ(f.PresetFiles(), before);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(f.dir / "Velmora"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, outside);
    EXPECT_FALSE(f.controller->GetCurrentPackPath().filename() == "..");
}

TEST(StoreController, CopyRulesMergeFoldersReplaceFilesAndNeverRemoveAFolderForAFile)
{
    StoreFixture f;
    f.Open();
    const fs::path source = f.dir / "copy/source";
    const fs::path target = f.dir / "copy/target";
    BtTest::WriteFile((source / "Folder/new.txt").string(), "new");
    BtTest::WriteFile((source / "file.txt").string(), "replaced");
    BtTest::WriteFile((source / "WasFile/inside.txt").string(), "inside");
    BtTest::WriteFile((source / "Kept").string(), "a file named like a folder");
    BtTest::WriteFile((target / "Folder/old.txt").string(), "old");
    BtTest::WriteFile((target / "file.txt").string(), "before");
    BtTest::WriteFile((target / "WasFile").string(), "a file");
    BtTest::WriteFile((target / "Kept/user preset").string(), "mine");

    EXPECT_FALSE(f.controller->CopyStoreFolderContents(source, target)) << "one entry could not be placed";
    EXPECT_EQ(BtTest::ReadFile((target / "Folder/old.txt").string()), "old");
    EXPECT_EQ(BtTest::ReadFile((target / "Folder/new.txt").string()), "new");
    EXPECT_EQ(BtTest::ReadFile((target / "file.txt").string()), "replaced");
    EXPECT_EQ(BtTest::ReadFile((target / "WasFile/inside.txt").string()), "inside");
    EXPECT_EQ(BtTest::ReadFile((target / "Kept/user preset").string()), "mine");
    EXPECT_FALSE(f.controller->CopyStoreFolderContents(f.dir / "copy/missing", target));
}

TEST(StoreController, TheStoresResultConditionMatchesItsOwnFolderLiterally)
{
    StoreFixture f;
    // A temporary base whose path holds LIKE's wildcards and a quote.
    SoundStoreServices services;
    const std::string base = f.dir / "t_m%p'q";
    SoundStoreController controller(f.Presets() + "/db.db3", nullptr, Instruments(), {}, services,
                                    {base, f.dir / "Samples"});
    WaitForUpdate(controller);
    controller.LoadTestPack();
    controller.SetStoreOpened(true);
    const std::string condition = controller.GetBaseCondition(false);
    const std::string own = fs::canonical(controller.GetTemporaryDirectory()).generic_string() + "/Pack/x";
    std::string lookalike = own;
    for (char& c : lookalike)
        if (c == '_' || c == '%')
            c = 'X';
    Database& db = controller.GetDatabase();
    for (const std::string& path : {own, lookalike})
        db.execute("INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, file_path, "
                   "time_last_save, hide_in_browser) VALUES ('n', 0, 7, 0, 0, ?, '0', 1)",
                   {path});
    EXPECT_EQ(Texts(db, "SELECT file_path FROM Preset_Id pi WHERE " + condition + " AND hide_in_browser = 1"),
              std::vector<std::string>{own});
    EXPECT_EQ(controller.GetBaseCondition(true), "(pi.hide_in_browser = 0)");
}

TEST(StoreController, ServicePagesReachTheWebViewOnlyForThisInstrumentAndTheDownloadStateIsKept)
{
    struct RecordingBrowser : IStoreWebBrowser
    {
        void LoadUrl(const std::string& url, const std::vector<std::string>& urls) override
        {
            loaded.push_back(url + " +" + std::to_string(urls.size()));
        }
        std::vector<std::string> loaded;
    } browser;
    StoreFixture f;
    f.Open();
    const std::int32_t own = GetProductInstrumentIndex();
    EXPECT_FALSE(f.controller->ShowStoreMessage(0, own, "https://a", {})) << "no web view yet";
    f.controller->SetWebView({&browser, nullptr});
    EXPECT_FALSE(f.controller->ShowStoreMessage(1, own, "https://b", {}));
    EXPECT_FALSE(f.controller->ShowStoreMessage(0, own + 1, "https://c", {}));
    EXPECT_TRUE(f.controller->ShowStoreMessage(0, own, "https://d", {"https://e", "https://f"}));
    EXPECT_EQ(browser.loaded, std::vector<std::string>{"https://d +2"});

    f.controller->OnDownloadState(5, true, "Night Pads", "42%");
    const StoreDownloadState& state = f.controller->GetDownloadState();
    EXPECT_EQ(state.state, 5);
    EXPECT_TRUE(state.flag);
    EXPECT_EQ(state.first + " " + state.second, "Night Pads 42%");
}
