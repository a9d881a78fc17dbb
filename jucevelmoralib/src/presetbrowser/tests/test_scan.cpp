#include "presetbrowsertestutil.h"

#include "jucevelmoralib/src/presetbrowser/updatemarkwriter.h"

#include <sys/wait.h>
#include <atomic>
#include <functional>
#include <thread>
#include <unistd.h>
#include <utime.h>
#include <csignal>
#include <ctime>
#include <sys/time.h>

using namespace BrowserTest;

namespace {

// Factory and User packs, plus files the scan must not take.
void WriteFixtureTree(const std::string& presets)
{
    WritePreset(presets, {"Glass Keys", "Origin", true, "Keys", "Ada", {"Bright", "Vintage"}});
    WritePreset(presets, {"Deep Bass", "Origin", true, "Bass", "Ben", {"Dark"}});
    WritePreset(presets, {"X", "Origin", true, "Lead", "", {}}); // one-character name, no designer
    WritePreset(presets, {"My Pad", "User", false, "Pad", "Me", {"Warm"}});
    const std::string own = presets + "/Halx V3";
    BtTest::WriteFile(own + "/Factory/Origin/.halx-save-1234.tmp", "half written");
    BtTest::WriteFile(own + "/Factory/Origin/.hidden", "dot file");
    BtTest::WriteFile(own + "/Factory/Origin/Broken", "not an archive");
    BtTest::WriteFile(own + "/Factory/TooShallow", "file at the pack level");
    BtTest::WriteFile(own + "/Loose", "file at the kind level");
    BtTest::WriteFile(own + "/Factory/Origin/Deeper/Nested", "file one level too deep");
}

std::vector<std::string> PresetRowsText(Database& db)
{
    return Texts(db, "SELECT pi.name || '|' || p.name || '|' || p.factory || '|' || t.name || '|' || s.name || '|' || "
                     "IFNULL((SELECT group_concat(c.name, ',') FROM (SELECT c.name FROM Preset_Characteristics pc JOIN "
                     "Characteristics c ON c.key_id = pc.characteristic_key WHERE pc.preset_key = pi.key_id ORDER BY "
                     "c.name) c), '') FROM Preset_Id pi JOIN Packs p ON p.key_id = pi.pack JOIN Types t ON t.key_id = "
                     "pi.type JOIN Sound_Designers s ON s.key_id = pi.sound_designer ORDER BY pi.name");
}

std::string Status(Database& db, const char* name)
{
    return Text(db, "SELECT value FROM Status WHERE name = ?", {std::string(name)});
}

// A symbolic link to itself: every path through it ends in a link loop.
void MakeLinkLoop(const std::string& path)
{
    fs::create_symlink(fs::path(path).filename(), path);
}

// Takes every permission off a folder; false when that does not keep this process out (root).
bool LockOut(const std::string& folder)
{
    fs::permissions(folder, fs::perms::none);
    return ::access(folder.c_str(), R_OK | X_OK) != 0;
}

class ScanLogged : public BtTest::LoggerTest
{
protected:
    bool Logged(const std::string& text) const { return mSink.Contains(text); }
};

} // namespace

TEST(Scan, FixtureTreeBecomesRows)
{
    TempDir dir;
    WriteFixtureTree(dir.Path());
    BtTest::WriteFile(dir / "presets.featured.xml",
                      "<rootnode><item path=\"/Halx V3/Factory/Origin/Deep Bass\"/></rootnode>");
    PresetBrowserController controller(dir / "db.db3", nullptr, Instruments());
    EXPECT_TRUE(controller.IsBackgroundUpdatePending());
    EXPECT_EQ(controller.GetTimers().GetInterval(0), 100);
    WaitForUpdate(controller);
    EXPECT_EQ(controller.GetTimers().GetInterval(0), 5000);
    EXPECT_FALSE(controller.UpdateInProgress());
    Database& db = controller.GetDatabase();
    EXPECT_EQ(PresetRowsText(db), (std::vector<std::string>{"Deep Bass|Origin|1|Bass|Ben|Dark",
                                                           "Glass Keys|Origin|1|Keys|Ada|Bright,Vintage",
                                                           "My Pad|User|0|Pad|Me|Warm", "X|Origin|1|Lead|X|"}));
    EXPECT_EQ(Text(db, "SELECT file_path FROM Preset_Id WHERE name = 'My Pad'"),
              dir.Path() + "/Halx V3/User/User/My Pad");
    EXPECT_EQ(Texts(db, "SELECT name FROM Preset_Id WHERE featured_idx = 1"), std::vector<std::string>{"Deep Bass"});
    EXPECT_EQ(Status(db, kStatusDBUpdate), "0");
    EXPECT_EQ(Status(db, kStatusUpdateCounter), "0");
}

TEST(Scan, RescanReadsOnlyChangedFilesAndRemovesDeletedOnes)
{
    TempDir dir;
    WriteFixtureTree(dir.Path());
    PresetBrowserController controller(dir / "db.db3", nullptr, Instruments());
    WaitForUpdate(controller);
    Database& db = controller.GetDatabase();
    const std::string root = dir.Path() + "/Halx V3";
    const auto stored = [&] {
        StoredPresetFiles files;
        db.execute("SELECT file_path, time_last_save, key_id FROM Preset_Id", CollectStoredPresetFiles, &files);
        return files;
    };
    const auto rescan = [&] {
        StoredPresetFiles files = stored();
        controller.processPresetsFiles(root, true, files, "", true, false);
        return files;
    };

    // Nothing changed: no row written, no counter change, no refresh asked.
    const std::string changes = Text(db, "SELECT total_changes()");
    EXPECT_TRUE(rescan().empty());
    EXPECT_EQ(Status(db, kStatusUpdateCounter), "0");
    EXPECT_FALSE(controller.PresetsChanged());
    EXPECT_EQ(Text(db, "SELECT total_changes()"), changes);

    // A changed file is read again and keeps its key.
    const std::string pad = root + "/User/User/My Pad";
    const std::string key = Text(db, "SELECT key_id FROM Preset_Id WHERE file_path = ?", {pad});
    db.execute("INSERT INTO Playlists (name) VALUES ('Live')");
    db.execute("INSERT INTO Preset_Playlists (preset_key, playlist_key, idx) VALUES (?, 1, 0)", {key});
    WritePreset(dir.Path(), {"My Pad", "User", false, "Strings", "Me", {"Warm"}});
    struct utimbuf times{1'600'000'000, 1'600'000'000};
    ::utime(pad.c_str(), &times);
    rescan();
    EXPECT_EQ(Text(db, "SELECT key_id || '|' || time_last_save FROM Preset_Id WHERE file_path = ?", {pad}),
              key + "|1600000000");
    EXPECT_EQ(Text(db, "SELECT t.name FROM Preset_Id pi JOIN Types t ON t.key_id = pi.type WHERE pi.key_id = ?", {key}),
              "Strings");
    EXPECT_EQ(Status(db, kStatusUpdateCounter), "1");
    EXPECT_TRUE(controller.PresetsChanged());
    controller.timerCallback(0);
    EXPECT_FALSE(controller.PresetsChanged());

    // A deleted file loses its row; its playlist position empties instead of pointing at a key
    // that a later row may receive.
    fs::remove(pad);
    controller.removeMissingPresets();
    EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM Preset_Id WHERE file_path = ?", {pad}), "0");
    EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM Preset_Characteristics WHERE preset_key = ?", {key}), "0");
    EXPECT_EQ(Text(db, "SELECT preset_key FROM Preset_Playlists"), "-1");
    EXPECT_EQ(Status(db, kStatusUpdateCounter), "2");

    // A stored time that is not a number: the file is skipped and its row kept as it is.
    const std::string keys = root + "/Factory/Origin/Glass Keys";
    db.execute("UPDATE Preset_Id SET time_last_save = 'abc' WHERE file_path = ?", {keys});
    EXPECT_EQ(rescan().count(keys), 1u);
    EXPECT_EQ(Text(db, "SELECT time_last_save FROM Preset_Id WHERE file_path = ?", {keys}), "abc");
}

TEST(Scan, RowsAreCommittedEveryThirtyOneAndPackFilterIgnoresCase)
{
    TempDir dir;
    PresetBrowserController controller(dir / "db.db3", nullptr, Instruments());
    WaitForUpdate(controller);
    for (int i = 0; i < 62; ++i)
        WritePreset(dir.Path(), {"P" + std::to_string(i), "Bulk", false});
    WritePreset(dir.Path(), {"Other", "BulkExtra", false});
    Database& db = controller.GetDatabase();
    const std::uint64_t commits = db.GetCommitCount();
    StoredPresetFiles none;
    controller.processPresetsFiles(dir.Path() + "/Halx V3", true, none, "bULK", true, false);
    // Vocabulary, after the 31st and the 62nd row, and the closing one.
    EXPECT_EQ(db.GetCommitCount() - commits, 4u);
    EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM Preset_Id"), "62");
}

TEST(Scan, SecondControllerWaitsAndRefreshesWhenTheUpdateEnds)
{
    TempDir dir;
    WriteFixtureTree(dir.Path());
    PresetBrowserController first(dir / "db.db3", nullptr, Instruments());
    WaitForUpdate(first);
    // Another instance's update is under way (a fresh mark), as a small fixture's scan ends
    // too quickly to be caught running.
    Database other(dir / "db.db3");
    const std::string writer = NewUpdateMarkWriter();
    ASSERT_TRUE(MarkDatabaseUpdate(other, "1", writer).taken);
    PresetBrowserController second(dir / "db.db3", nullptr, Instruments());
    EXPECT_FALSE(second.IsBackgroundUpdatePending());
    EXPECT_EQ(second.GetTimers().GetInterval(0), 5000);
    EXPECT_TRUE(second.UpdateInProgress());
    ASSERT_TRUE(MarkDatabaseUpdate(other, "0", writer).taken);
    ReleaseUpdateMarkWriter(writer);
    const int refreshes = second.GetRefreshCount();
    second.timerCallback(0);
    EXPECT_EQ(second.GetRefreshCount(), refreshes + 1);
    EXPECT_FALSE(second.UpdateInProgress());
    second.timerCallback(0); // nothing new
    EXPECT_EQ(second.GetRefreshCount(), refreshes + 1);
    // A change of another instance reaches it through the counter.
    IncrementUpdateCounter(first.GetDatabase());
    second.timerCallback(0);
    EXPECT_EQ(second.GetRefreshCount(), refreshes + 2);
}

// A save, rename, favourite or delete made through one controller moves the counter: another
// controller on the file refreshes at its timer's next turn and lists what the first wrote,
// while the first does not refresh again for its own change. An edit of a preset that another
// controller deleted says so.
TEST(Scan, EveryEditOfOneControllerReachesAnotherThroughTheCounter)
{
    TempDir dir;
    WriteFixtureTree(dir.Path());
    PresetBrowserController first(dir / "db.db3", nullptr, Instruments());
    WaitForUpdate(first);
    PresetBrowserController second(dir / "db.db3", nullptr, Instruments());
    WaitForUpdate(second);
    for (PresetBrowserController* controller : {&first, &second})
        controller->timerCallback(0);
    Database& db = first.GetDatabase();
    const auto names = [](PresetBrowserController& controller) {
        std::string text;
        for (const PresetResultRow& row : controller.GetResultRows())
            text += (text.empty() ? "" : ",") + row.id.mName + (row.id.mIsFavorite ? "*" : "");
        return text;
    };
    const auto keyOf = [&](const std::string& name) {
        return std::atoll(Text(db, "SELECT key_id FROM Preset_Id WHERE name = ?", {name}).c_str());
    };
    const std::string own = dir.Path() + "/Halx V3";

    struct Step
    {
        const char* name;
        std::function<void()> edit;
        std::string listed;
    };
    const std::vector<Step> steps = {
        {"save",
         [&] {
             const std::string path = WritePreset(dir.Path(), {"New Lead", "Sketches", false});
             PresetData preset;
             ASSERT_TRUE(PresetData::ReadPresetFile(path, preset, true, true));
             first.AddOrUpdatePreset(preset.mId, path, 0, true);
         },
         "Deep Bass,Glass Keys,My Pad,New Lead,X"},
        {"rename",
         [&] {
             PresetInfoEditData info;
             info.name = "Your Pad";
             std::string message;
             ASSERT_TRUE(first.updatePreset(info, keyOf("My Pad"), false, false, &message)) << message;
         },
         "Deep Bass,Glass Keys,New Lead,X,Your Pad"},
        {"favourite", [&] { first.SetFavorites({keyOf("New Lead")}, true); },
         "Deep Bass,Glass Keys,New Lead*,X,Your Pad"},
        {"delete", [&] { ASSERT_TRUE(first.DeletePreset(keyOf("New Lead"), own + "/User/Sketches/New Lead")); },
         "Deep Bass,Glass Keys,X,Your Pad"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        const int firstRefreshes = first.GetRefreshCount();
        const int secondRefreshes = second.GetRefreshCount();
        step.edit();
        second.timerCallback(0);
        EXPECT_EQ(second.GetRefreshCount(), secondRefreshes + 1);
        EXPECT_EQ(names(second), step.listed);
        first.timerCallback(0);
        EXPECT_EQ(first.GetRefreshCount(), firstRefreshes) << "a refresh for its own change";
        second.timerCallback(0);
        EXPECT_EQ(second.GetRefreshCount(), secondRefreshes + 1) << "nothing new";
    }

    // Deleted by the first after the second listed it: the second's edit of it is refused with
    // a message, its row and its file being gone.
    PresetInfoEditData info;
    info.comment = "edited elsewhere";
    std::string message;
    const std::int64_t padKey = keyOf("Your Pad");
    ASSERT_TRUE(first.DeletePreset(padKey, own + "/User/User/Your Pad"));
    EXPECT_FALSE(second.updatePreset(info, padKey, true, false, &message));
    EXPECT_NE(message.find("no longer exists"), std::string::npos) << message;
}

// Two controllers counting at once never write the same next value.
TEST(Scan, TheCounterCountsEveryIncrementOfTwoThreads)
{
    TempDir dir;
    PresetBrowserController first(dir / "db.db3", nullptr, Instruments());
    WaitForUpdate(first);
    Database& db = first.GetDatabase();
    const long start = std::atol(Status(db, kStatusUpdateCounter).c_str());
    constexpr int kEach = 100;
    std::thread other([&] {
        Database own(dir / "db.db3");
        for (int i = 0; i < kEach; ++i)
            IncrementUpdateCounter(own);
    });
    for (int i = 0; i < kEach; ++i)
        IncrementUpdateCounter(db);
    other.join();
    EXPECT_EQ(std::atol(Status(db, kStatusUpdateCounter).c_str()), start + 2 * kEach);
}

// A user preset overwritten with something that is no preset loses its row at the next scan,
// as a missing file does (its playlist position empties); the file itself stays.
TEST(Scan, AFileThatNoLongerReadsAsAPresetLosesItsRow)
{
    TempDir dir;
    WriteFixtureTree(dir.Path());
    PresetBrowserController controller(dir / "db.db3", nullptr, Instruments());
    WaitForUpdate(controller);
    Database& db = controller.GetDatabase();
    const std::string root = dir.Path() + "/Halx V3";
    const std::string pad = root + "/User/User/My Pad";
    const std::string key = Text(db, "SELECT key_id FROM Preset_Id WHERE file_path = ?", {pad});
    ASSERT_FALSE(key.empty());
    db.execute("INSERT INTO Playlists (name) VALUES ('Live')");
    db.execute("INSERT INTO Preset_Playlists (preset_key, playlist_key, idx) VALUES (?, 1, 0)", {key});
    BtTest::WriteFile(pad, std::string(300, '\x5a'));
    struct utimbuf times{1'600'000'000, 1'600'000'000};
    ::utime(pad.c_str(), &times);
    const std::string before = Status(db, kStatusUpdateCounter);

    StoredPresetFiles files;
    db.execute("SELECT file_path, time_last_save, key_id FROM Preset_Id", CollectStoredPresetFiles, &files);
    controller.processPresetsFiles(root, true, files, "", true, false);
    EXPECT_EQ(Texts(db, "SELECT name FROM Preset_Id ORDER BY name"),
              (std::vector<std::string>{"Deep Bass", "Glass Keys", "X"}));
    EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM Preset_Characteristics WHERE preset_key = ?", {key}), "0");
    EXPECT_EQ(Text(db, "SELECT preset_key FROM Preset_Playlists"), "-1");
    EXPECT_NE(Status(db, kStatusUpdateCounter), before);
    EXPECT_TRUE(fs::exists(pad));
    // The next start finds nothing to change.
    PresetBrowserController again(dir / "db.db3", nullptr, Instruments());
    WaitForUpdate(again);
    EXPECT_EQ(Text(again.GetDatabase(), "SELECT COUNT(*) FROM Preset_Id WHERE file_path = ?", {pad}), "0");
}

// A further controller of the process takes the last complete update's result while the
// database and the preset files are as it left them, and updates again after any change.
TEST(Scan, AFurtherControllerUpdatesOnlyAfterAChange)
{
    TempDir dir;
    WriteFixtureTree(dir.Path());
    PresetBrowserController first(dir / "db.db3", nullptr, Instruments());
    WaitForUpdate(first);
    Database watch(dir / "db.db3");
    const auto version = [&] { return Text(watch, "PRAGMA data_version"); };
    const auto rows = [&](Database& db) { return Texts(db, "SELECT name FROM Preset_Id ORDER BY name"); };
    const std::vector<std::string> scanned = rows(first.GetDatabase());
    ASSERT_EQ(scanned.size(), 4u);

    {
        const std::string before = version();
        PresetBrowserController further(dir / "db.db3", nullptr, Instruments());
        EXPECT_FALSE(further.UpdateInProgress());
        EXPECT_EQ(further.GetTimers().GetInterval(0), 100);
        const int refreshes = further.GetRefreshCount();
        WaitForUpdate(further);
        EXPECT_EQ(further.GetRefreshCount(), refreshes + 1);
        EXPECT_EQ(further.GetTimers().GetInterval(0), 5000);
        EXPECT_EQ(version(), before) << "nothing written";
        EXPECT_EQ(rows(further.GetDatabase()), scanned);
    }

    struct Change
    {
        const char* what;
        std::function<void()> make;
        std::vector<std::string> expected;
    };
    const std::vector<Change> changes = {
        {"a preset file added",
         [&] { WritePreset(dir.Path(), {"Added", "User", false}); },
         {"Added", "Deep Bass", "Glass Keys", "My Pad", "X"}},
        {"a row removed by another connection",
         [&] {
             Database other(dir / "db.db3");
             other.execute("DELETE FROM Preset_Id WHERE name = 'Glass Keys'");
         },
         {"Added", "Deep Bass", "Glass Keys", "My Pad", "X"}},
        {"a preset file removed",
         [&] { fs::remove(dir.Path() + "/Halx V3/Factory/Origin/Deep Bass"); },
         {"Added", "Glass Keys", "My Pad", "X"}},
    };
    for (const Change& change : changes)
    {
        change.make();
        PresetBrowserController further(dir / "db.db3", nullptr, Instruments());
        WaitForUpdate(further);
        EXPECT_EQ(rows(further.GetDatabase()), change.expected) << change.what;
        // The update it made stands for the next one.
        const std::string before = version();
        PresetBrowserController next(dir / "db.db3", nullptr, Instruments());
        WaitForUpdate(next);
        EXPECT_EQ(version(), before) << change.what;
    }
}

// Controllers made and destroyed on two threads at once over one database, with its record
// taken and written from their background updates.
TEST(Scan, ControllersOfTwoThreadsShareTheRecordSafely)
{
    TempDir dir;
    WriteFixtureTree(dir.Path());
    PresetBrowserController first(dir / "db.db3", nullptr, Instruments());
    WaitForUpdate(first);
    std::atomic<int> done{0};
    const auto make = [&](int n) {
        for (int i = 0; i < 6; ++i)
        {
            if (i == 3 && n == 0)
                WritePreset(dir.Path(), {"Thread " + std::to_string(n), "User", false});
            PresetBrowserController controller(dir / "db.db3", nullptr, Instruments());
            WaitForUpdate(controller);
            done.fetch_add(1);
        }
    };
    std::thread a(make, 0);
    std::thread b(make, 1);
    a.join();
    b.join();
    EXPECT_EQ(done.load(), 12);
    PresetBrowserController last(dir / "db.db3", nullptr, Instruments());
    WaitForUpdate(last);
    EXPECT_EQ(Text(last.GetDatabase(), "SELECT COUNT(*) FROM Preset_Id WHERE name = 'Thread 0'"), "1");
}

TEST(Scan, DestructionStopsARunningUpdate)
{
    TempDir dir;
    WriteFixtureTree(dir.Path());
    WritePreset(dir.Path(), {"Elsewhere", "Other", false}, "Another Instrument");
    {
        PresetBrowserController controller(dir / "db.db3", nullptr, Instruments());
        // Without the timer the update stops after the first folder until the screen took it in.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!controller.PresetsChanged() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(controller.PresetsChanged());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(controller.IsBackgroundUpdatePending());
    }
    Database db(dir / "db.db3");
    EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM Preset_Id WHERE name = 'Elsewhere'"), "0");
    EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM Preset_Id"), "4");
    EXPECT_EQ(Status(db, kStatusDBUpdate), "0");
}

namespace {

// The system clock of the platform layer, set by hand for the scope (the steady one too, held).
struct SystemClockScope
{
    explicit SystemClockScope(std::uint64_t seconds)
    {
        Set(seconds);
        BtTest::FakeClock::Install();
    }
    ~SystemClockScope() { BtTest::FakeClock::Uninstall(); }
    void Set(std::uint64_t seconds)
    {
        BtTest::FakeClock::system = static_cast<Velmora::Platform::Ticks>(seconds) * Velmora::Platform::kTicksPerSecond;
    }
};

// Waits (generously) until the condition holds.
template <class Condition>
bool Eventually(Condition&& condition, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

// An indexer killed (kill -9) during the first index leaves its fresh mark: the next instance
// finds its writer gone and indexes at once, instead of waiting for the mark to go stale.
TEST(Scan, AMarkLeftByAKilledIndexerIsTakenOverAtOnce)
{
    TempDir dir;
    for (int i = 0; i < 40; ++i)
        WritePreset(dir.Path(), {"K" + std::to_string(i), "Killed", true});
    // A second instrument folder: without its timer the child's update waits there for ever.
    WritePreset(dir.Path(), {"Elsewhere", "Other", false}, "Another Instrument");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        PresetBrowserController controller(dir / "db.db3", nullptr, Instruments());
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    {
        Database watch(dir / "db.db3");
        const bool indexing = Eventually([&] {
            return Text(watch, "SELECT value FROM Status WHERE name = 'DBUpdate'") == "1"
                && Text(watch, "SELECT COUNT(*) FROM Preset_Id") == "40";
        });
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ASSERT_TRUE(indexing);
    }
    PresetBrowserController controller(dir / "db.db3", nullptr, Instruments());
    EXPECT_TRUE(controller.IsBackgroundUpdatePending());
    WaitForUpdate(controller);
    Database& db = controller.GetDatabase();
    EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM Preset_Id"), "41");
    EXPECT_EQ(Status(db, kStatusDBUpdate), "0");
}

// An instance that waits for another's update never refreshes that mark; once the mark has not
// been refreshed for its stale time (its writer of another machine is not seen to end), the
// waiting instance takes it over and fills the database.
TEST(Scan, AWaitingInstanceTakesOverAMarkThatWentStale)
{
    TempDir dir;
    WriteFixtureTree(dir.Path());
    const std::uint64_t start = 1'800'000'000;
    SystemClockScope clock(start);
    {
        PresetBrowserModel model(dir / "db.db3", Instruments());
        ASSERT_EQ(model.mDatabase.execute("INSERT INTO Status (name, value, timestamp) VALUES ('DBUpdate', '1', ?), "
                                          "('DBUpdateWriter', 'another-host|boot|pid:[1]|1|1|0', ?)",
                                          {std::to_string(start), std::to_string(start)}),
                  0);
    }
    clock.Set(start + 10);
    PresetBrowserController controller(dir / "db.db3", nullptr, Instruments());
    EXPECT_FALSE(controller.IsBackgroundUpdatePending());
    const auto mark = [&] {
        return Text(controller.GetDatabase(), "SELECT value || '@' || timestamp FROM Status WHERE name = 'DBUpdate'");
    };
    EXPECT_EQ(mark(), "1@" + std::to_string(start)) << "the waiting instance left the mark alone";
    clock.Set(start + 100);
    controller.timerCallback(0);
    EXPECT_FALSE(controller.IsBackgroundUpdatePending());
    EXPECT_EQ(mark(), "1@" + std::to_string(start));
    clock.Set(start + kDBUpdateStaleSeconds + 5);
    controller.timerCallback(0);
    EXPECT_TRUE(controller.IsBackgroundUpdatePending());
    EXPECT_EQ(controller.GetTimers().GetInterval(0), 100);
    WaitForUpdate(controller);
    EXPECT_EQ(Text(controller.GetDatabase(), "SELECT COUNT(*) FROM Preset_Id"), "4");
    EXPECT_EQ(Status(controller.GetDatabase(), kStatusDBUpdate), "0");
    EXPECT_FALSE(controller.UpdateInProgress());
}

// The instance that updates refreshes its mark while it works, also while it waits for its
// screen to take in a folder: its mark does not go stale under a long update.
TEST(Scan, TheUpdatingInstanceRefreshesItsMark)
{
    TempDir dir;
    WriteFixtureTree(dir.Path());
    WritePreset(dir.Path(), {"Elsewhere", "Other", false}, "Another Instrument");
    const std::uint64_t start = 1'800'000'000;
    SystemClockScope clock(start);
    PresetBrowserController controller(dir / "db.db3", nullptr, Instruments());
    ASSERT_TRUE(controller.IsBackgroundUpdatePending());
    // Without the timer the update waits after its own folder until the screen took it in.
    ASSERT_TRUE(Eventually([&] { return controller.PresetsChanged(); }));
    Database watch(dir / "db.db3");
    const std::uint64_t later = start + kDBUpdateStaleSeconds + 30;
    clock.Set(later);
    EXPECT_TRUE(Eventually([&] {
        DatabaseUpdateMark mark;
        return GetDatabaseUpdateMark(watch, mark) == 0 && mark.value == "1" && mark.timestamp == later
            && mark.writer == controller.GetUpdateMarkWriter();
    }));
    // Another instance that starts now waits for it.
    PresetBrowserController second(dir / "db.db3", nullptr, Instruments());
    EXPECT_FALSE(second.IsBackgroundUpdatePending());
    WaitForUpdate(controller);
    EXPECT_EQ(Text(watch, "SELECT COUNT(*) FROM Preset_Id WHERE name = 'Elsewhere'"), "1");
}

// A kill during a save leaves its temporary file in the pack folder: the next scan removes it
// once its process no longer runs (or after an hour); a save that may still run keeps its file.
TEST(Scan, LeftOverSaveFilesAreSweptByTheNextScan)
{
    TempDir dir;
    WritePreset(dir.Path(), {"Kept", "Mine", false});
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string pack = dir.Path() + "/Halx V3/User/Mine/";
    const std::string self = std::to_string(::getpid());
    struct Case
    {
        std::string name;
        bool old;
        bool swept;
    };
    const std::vector<Case> cases = {
        {".halx-save-" + std::to_string(gone) + "-0.tmp", false, true},  // its process ended
        {".halx-save-" + self + "-7.tmp", false, false},                  // a save of this process
        {".halx-save-" + self + "-8.tmp", true, true},                    // left for hours
        {".halx-save-1-0.tmp", false, false},                             // a running process
        {".halx-save-" + std::to_string(gone) + ".tmp", false, false},   // not a save's name
        {".hidden", true, false},
    };
    for (const Case& c : cases)
    {
        BtTest::WriteFile(pack + c.name, std::string(26 * 1024, 'x'));
        if (c.old)
        {
            const timeval times[2] = {{std::time(nullptr) - 7200, 0}, {std::time(nullptr) - 7200, 0}};
            ASSERT_EQ(::utimes((pack + c.name).c_str(), times), 0);
        }
    }
    PresetBrowserController controller(dir / "db.db3", nullptr, Instruments());
    WaitForUpdate(controller);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(pack + c.name), !c.swept) << c.name;
    EXPECT_EQ(Texts(controller.GetDatabase(), "SELECT name FROM Preset_Id"), std::vector<std::string>{"Kept"});
}

TEST(Scan, PlaylistsAreKeptWhenThePlaylistFileCannotBeRead)
{
    TempDir dir;
    int cleaned = 0;
    int loaded = 0;
    BrowserControllerOptions options;
    options.playlists.parseFromFile = [](SPlaylists&) { return false; };
    options.playlists.cleanDatabase = [&](PresetBrowserController&, const SPlaylists&) { ++cleaned; };
    options.playlists.loadIntoDatabase = [&](PresetBrowserController&, const SPlaylists&) { ++loaded; };
    {
        PresetBrowserController controller(dir / "db.db3", nullptr, Instruments(), options);
        WaitForUpdate(controller);
    }
    EXPECT_EQ(cleaned, 0);
    EXPECT_EQ(loaded, 0);
    Database(dir / "db.db3").execute("UPDATE Status SET value = '0'");
    options.playlists.parseFromFile = [](SPlaylists& list) {
        list.playlists.push_back({1, "Live", {}});
        return true;
    };
    PresetBrowserController controller(dir / "db.db3", nullptr, Instruments(), options);
    WaitForUpdate(controller);
    EXPECT_EQ(cleaned, 1);
    EXPECT_EQ(loaded, 1);
}

TEST(Scan, SaveDuringTheUpdateIsKept)
{
    TempDir dir;
    for (int i = 0; i < 150; ++i)
        WritePreset(dir.Path(), {"S" + std::to_string(i), "Scan", true});
    PresetBrowserController controller(dir / "db.db3", nullptr, Instruments());
    PresetDataId id;
    id.mName = "Saved";
    id.mPack = "User";
    id.mInstrumentIndex = kHalxInstrumentIndex;
    const std::string path = WritePreset(dir.Path(), {"Saved", "User", false});
    const int key = controller.AddOrUpdatePreset(id, path, 0, true);
    EXPECT_GT(key, 0);
    WaitForUpdate(controller);
    EXPECT_EQ(Text(controller.GetDatabase(), "SELECT COUNT(*) FROM Preset_Id"), "151");
    EXPECT_EQ(Text(controller.GetDatabase(), "SELECT key_id FROM Preset_Id WHERE name = 'Saved'"), std::to_string(key));
}

TEST(Scan, TwoProcessesShareTheDatabase)
{
    TempDir dir;
    for (int i = 0; i < 600; ++i)
        WritePreset(dir.Path(), {"F" + std::to_string(i), "Big", true, "Keys", "Ada", {"Bright"}});
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The second process: saves presets while the first one scans.
        char byte = 0;
        if (::read(ready[0], &byte, 1) != 1)
            ::_exit(10);
        int failures = 0;
        {
            // The first process marked the update and scans; this one saves.
            PresetBrowserController controller(dir / "db.db3", nullptr, Instruments());
            for (int i = 0; i < 20; ++i)
            {
                const std::string path = WritePreset(dir.Path(), {"Child" + std::to_string(i), "Mine", false});
                PresetDataId id;
                id.mName = "Child" + std::to_string(i);
                id.mPack = "Mine";
                id.mInstrumentIndex = kHalxInstrumentIndex;
                if (controller.AddOrUpdatePreset(id, path, 0, true) <= 0)
                    ++failures;
            }
        }
        ::_exit(failures);
    }
    // Created before the other process goes on, so this instance scans (a child that scanned
    // would stop its scan when it ends).
    PresetBrowserController controller(dir / "db.db3", nullptr, Instruments());
    ASSERT_TRUE(controller.IsBackgroundUpdatePending());
    ASSERT_EQ(::write(ready[1], "g", 1), 1);
    WaitForUpdate(controller);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    Database& db = controller.GetDatabase();
    EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM Preset_Id WHERE name LIKE 'Child%'"), "20");
    EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM Preset_Id WHERE name LIKE 'F%'"), "600");
}

TEST(Scan, TheProductsFactoryPresetsBecomeRows)
{
    TempDir dir;
    std::filesystem::copy(std::filesystem::path(HALX_FACTORY_PRESETS) / "Halx V3", dir / "Halx V3",
                          std::filesystem::copy_options::recursive);
    std::size_t files = 0;
    // The presets lie below Factory; the featured presets file beside it is no preset.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "Halx V3/Factory"))
        files += entry.is_regular_file() && entry.path().filename().string()[0] != '.' ? 1 : 0;
    ASSERT_GT(files, 0u);
    PresetBrowserController controller(dir / "db.db3", nullptr, Instruments());
    WaitForUpdate(controller);
    Database& db = controller.GetDatabase();
    EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM Preset_Id pi JOIN Packs p ON p.key_id = pi.pack WHERE p.factory = 1"),
              std::to_string(files));
    EXPECT_EQ(Texts(db, "SELECT DISTINCT p.name FROM Preset_Id pi JOIN Packs p ON p.key_id = pi.pack ORDER BY p.name"),
              (std::vector<std::string>{"Basses", "Keys", "Layers", "Leads", "Pads", "Plucks"}));
    // Every row has its type; the sounds carry characteristics.
    EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM Preset_Id pi JOIN Types t ON t.key_id = pi.type WHERE t.name <> ''"),
              std::to_string(files));
    EXPECT_NE(Text(db, "SELECT COUNT(DISTINCT preset_key) FROM Preset_Characteristics"), "0");
}

// Entries whose type cannot be read are skipped, each with a log line, and the scan goes on:
// a link loop in the place of an instrument, kind, pack or preset entry, and a pack folder
// that cannot be listed (where permissions keep this process out).
TEST_F(ScanLogged, EntriesThatCannotBeReadAreSkippedAndTheRestIsScanned)
{
    TempDir dir;
    WritePreset(dir.Path(), {"Good", "Origin", true});
    WritePreset(dir.Path(), {"Also Good", "Mine", false});
    WritePreset(dir.Path(), {"Behind Lock", "Locked", false});
    WritePreset(dir.Path(), {"Elsewhere", "Other", false}, "Another Instrument");
    const std::string own = dir.Path() + "/Halx V3";
    const std::vector<std::string> loops = {dir.Path() + "/Top Loop", own + "/Kind Loop", own + "/Factory/Pack Loop",
                                            own + "/Factory/Origin/Preset Loop"};
    for (const std::string& loop : loops)
        MakeLinkLoop(loop);
    const bool locked = LockOut(own + "/User/Locked");

    std::vector<std::string> expected = {"Also Good", "Elsewhere", "Good"};
    if (!locked)
        expected.insert(expected.begin() + 1, "Behind Lock");
    {
        PresetBrowserController controller(dir / "db.db3", nullptr, Instruments());
        WaitForUpdate(controller);
        fs::permissions(own + "/User/Locked", fs::perms::owner_all);
        EXPECT_EQ(Texts(controller.GetDatabase(), "SELECT name FROM Preset_Id ORDER BY name"), expected);
        EXPECT_EQ(Status(controller.GetDatabase(), kStatusDBUpdate), "0");
    }
    for (const std::string& loop : loops)
        EXPECT_TRUE(Logged("Presets scan skips " + loop + " : ")) << loop;
    if (locked)
        EXPECT_TRUE(Logged("Presets scan skips " + own + "/User/Locked : "));
    else
        std::cout << "[ NOTE     ] permissions do not keep this process out: the locked pack was scanned\n";
}

// A preset file counts as missing only when it is really absent or something else (a folder)
// took its place: a link loop on its way (and a folder without permission, where permissions
// keep this process out) keeps its rows and its playlist positions.
TEST_F(ScanLogged, OnlyAbsentFilesLoseTheirRows)
{
    TempDir dir;
    const std::string own = dir.Path() + "/Halx V3";
    const std::string gone = WritePreset(dir.Path(), {"Gone", "Origin", true});
    const std::string looped = WritePreset(dir.Path(), {"Looped", "Circle", true});
    const std::string locked = WritePreset(dir.Path(), {"Locked", "Closed", false});
    const std::string kept = WritePreset(dir.Path(), {"Kept", "Origin", true});
    const std::string replaced = WritePreset(dir.Path(), {"Replaced", "Origin", true});
    PresetBrowserController controller(dir / "db.db3", nullptr, Instruments());
    WaitForUpdate(controller);
    Database& db = controller.GetDatabase();
    db.execute("INSERT INTO Playlists (name) VALUES ('Live')");
    db.execute("INSERT INTO Preset_Playlists (preset_key, playlist_key, idx) SELECT key_id, 1, key_id FROM Preset_Id");
    const auto key = [&](const std::string& path) {
        return Text(db, "SELECT key_id FROM Preset_Id WHERE file_path = ?", {path});
    };
    const std::string loopedKey = key(looped);
    const std::string lockedKey = key(locked);
    ASSERT_FALSE(loopedKey.empty());
    ASSERT_FALSE(lockedKey.empty());

    fs::remove(gone);
    fs::remove(replaced);
    fs::create_directory(replaced);
    fs::rename(own + "/Factory/Circle", own + "/Factory/Circle Moved");
    MakeLinkLoop(own + "/Factory/Circle");
    const bool lockedOut = LockOut(own + "/User/Closed");
    controller.removeMissingPresets();
    fs::permissions(own + "/User/Closed", fs::perms::owner_all);

    EXPECT_EQ(Texts(db, "SELECT name FROM Preset_Id ORDER BY name"),
              (std::vector<std::string>{"Kept", "Locked", "Looped"}));
    // The entries of the two presets that went are left empty (-1).
    for (const auto& [held, entries] : std::vector<std::pair<std::string, std::string>>{
             {loopedKey, "1"}, {lockedKey, "1"}, {"-1", "2"}})
        EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM Preset_Playlists WHERE preset_key = " + held), entries) << held;
    EXPECT_TRUE(Logged("removeMissingPresets keeps " + looped + " : "));
    if (lockedOut)
        EXPECT_TRUE(Logged("removeMissingPresets keeps " + locked + " : "));
    else
        std::cout << "[ NOTE     ] permissions do not keep this process out: only the link loop was tried\n";
}

// The same data under another folder (a home folder restored elsewhere, the old one still
// there): the rows follow the data folder, each preset once, and nothing acts on the old files.
TEST(Scan, RowsFollowTheDataFolderWhenItMoves)
{
    TempDir home;
    const fs::path before = fs::path(home.Path()) / "before";
    const fs::path after = fs::path(home.Path()) / "after";
    WriteFixtureTree(before.string());
    std::vector<std::string> rows;
    {
        PresetBrowserController controller(before / "db.db3", nullptr, Instruments());
        WaitForUpdate(controller);
        rows = PresetRowsText(controller.GetDatabase());
    }
    ASSERT_EQ(rows.size(), 4u);
    fs::copy(before, after, fs::copy_options::recursive);

    PresetBrowserController controller(after / "db.db3", nullptr, Instruments());
    WaitForUpdate(controller);
    Database& db = controller.GetDatabase();
    EXPECT_EQ(PresetRowsText(db), rows) << "every preset once";
    const std::string prefix = NormalisedPresetPath(after.string()) + "/";
    for (const std::string& path : Texts(db, "SELECT file_path FROM Preset_Id"))
        EXPECT_EQ(path.rfind(prefix, 0), 0u) << path;

    // A path of the old folder, as a stale row or a caller would give it, is refused.
    const std::string old = (before / "Halx V3/User/User/My Pad").string();
    EXPECT_FALSE(controller.DeletePresetByPath(old));
    EXPECT_FALSE(controller.DeletePreset(1, old));
    EXPECT_TRUE(fs::exists(old));
    EXPECT_TRUE(controller.DeletePresetByPath((after / "Halx V3/User/User/My Pad").string()));
    EXPECT_FALSE(fs::exists(after / "Halx V3/User/User/My Pad"));
}
