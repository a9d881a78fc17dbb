/*
 * Checks the controller's mode, category and sort rules, and how it copes with a database that is
 * locked or full, using real SQLite files in a temporary directory. Locks are held by a second
 * connection or by a forked process. A save that cannot be listed returns -1, leaves a message
 * that can be taken once, and stays queued until timerCallback(0) manages to write it. The fixture
 * waits for the first update, so its tests start from a settled database.
 */
#include "presetbrowsertestutil.h"

#include "basictools/clog.h"

#include <mutex>

#include <sys/wait.h>
#include <unistd.h>

using namespace BrowserTest;

namespace {

// Collects log text for as long as it lives. The destructor sets the output to null, not to an
// earlier one, so two of these must not be nested.
class LogLines : public Velmora::CLog::Output
{
public:
    LogLines() { Velmora::CLog::GetInstance()->SetOutput(this); }
    ~LogLines() override { Velmora::CLog::GetInstance()->SetOutput(nullptr); }
    void Write(const std::string& line) override
    {
        // Guards the text because a line may be written by another thread while the test searches
        // it.
        std::lock_guard<std::mutex> lock(mMutex);
        mText += line;
    }
    bool Contains(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mText.find(part) != std::string::npos;
    }

private:
    std::mutex mMutex;
    std::string mText;
};

class ControllerTest : public ::testing::Test
{
protected:
    ControllerTest()
        : controller(dir / "db.db3", nullptr, Instruments())
    {
        WaitForUpdate(controller);
    }
    // Declared before the controller, whose constructor opens a file in this directory;
    // destruction runs the other way round.
    TempDir dir;
    PresetBrowserController controller;
};

} // namespace

TEST(DatabaseBusy, IntegrityCheckThatIsBusyKeepsTheFile)
{
    TempDir dir;
    const std::string path = dir / "db.db3";
    Database holder(path);
    holder.execute("CREATE TABLE t (v)");
    // In WAL mode BEGIN EXCLUSIVE alone would still let other connections read; exclusive locking
    // mode shuts them out as well.
    holder.execute("PRAGMA locking_mode=EXCLUSIVE");
    ASSERT_EQ(holder.execute("BEGIN EXCLUSIVE"), 0);
    holder.execute("INSERT INTO t VALUES (1)");
    // Installed after the first connection was opened, so the text comes from the second one.
    LogLines log;
    {
        Database second(path, Database::kDefaultLibrary, 5);
        EXPECT_TRUE(log.Contains("busy; database kept"));
        EXPECT_FALSE(log.Contains("refused"));
    }
    holder.execute("COMMIT");
    // Busy says nothing about the file's condition, so it must not be moved aside as damaged, and
    // the row inserted under the lock must survive.
    EXPECT_FALSE(fs::exists(path + ".damaged"));
    EXPECT_EQ(Text(holder, "SELECT COUNT(*) FROM t"), "1");
}

TEST_F(ControllerTest, CategoriesAndModes)
{
    const auto& entries = controller.GetCategoryEntries();
    EXPECT_EQ(entries[0].name, "All Sounds");
    EXPECT_EQ(entries[0].group, "Clear");
    EXPECT_EQ(entries[4].name, "Multi");
    EXPECT_EQ(entries[4].group, "Categories");

    controller.SetCategory(4);
    // Index 5 is ignored, and the earlier choice of 4 stays.
    controller.SetCategory(5);
    EXPECT_EQ(controller.GetCategory(), 4);

    // Multi mode parks the category "Multi" and brings it back when it ends.
    controller.SetMultiMode(1);
    EXPECT_EQ(controller.GetCategory(), 0);
    controller.SetMultiMode(0);
    EXPECT_EQ(controller.GetCategory(), 4);

    // A playlist resets category and multi mode with one refilter at the end.
    controller.SetCategory(2);
    controller.SetMultiMode(1);
    // Taken before both playlist calls: together they may refilter once, although category and
    // multi mode are reset along the way.
    const int refreshes = controller.GetRefreshCount();
    controller.SelectPlaylist(0);
    controller.SetPlaylistMode(true);
    EXPECT_TRUE(controller.IsPlaylistMode());
    EXPECT_EQ(controller.GetCategory(), 0);
    EXPECT_EQ(controller.GetMultiMode(), 0);
    EXPECT_EQ(controller.GetRefreshCount(), refreshes + 1);
    // Choosing a category ends playlist mode and drops the selected playlist, leaving -1.
    controller.SetCategory(1);
    EXPECT_FALSE(controller.IsPlaylistMode());
    EXPECT_EQ(controller.GetSelectedPlaylist(), -1);
}

TEST_F(ControllerTest, SortKeysFromTheResultHeader)
{
    // One action and the sort state expected right after it. For kType the ascending value is not
    // used.
    struct Step
    {
        enum { kType, kClick } action;
        bool second;
        int choice;
        bool ascending;
        int primary, secondary;
        bool primaryDescending, secondaryDescending;
    };
    // From the defaults (featured then type, both ascending).
    const std::vector<std::vector<Step>> sequences = {
        {{Step::kType, true, 1, true, kSortFeatured, kSortDesigner, false, false}},
        {{Step::kType, false, 1, true, kSortName, kSortType, false, false}},
        {{Step::kType, false, 7, true, kSortFeatured, kSortNone, false, false}},
        {{Step::kClick, true, 2, false, kSortBank, kSortFeatured, true, false},
         {Step::kClick, false, 1, true, kSortName, kSortBank, false, true},
         {Step::kType, true, 3, true, kSortName, kSortInstrument, false, true}},
        {{Step::kClick, false, 0, false, kSortFeatured, kSortType, true, false}},
    };
    for (size_t s = 0; s < sequences.size(); ++s)
    {
        // Sort keys carry over from step to step, so each sequence needs a controller that still
        // has the defaults.
        PresetBrowserController fresh(dir / "db.db3", nullptr, Instruments());
        WaitForUpdate(fresh);
        for (const Step& step : sequences[s])
        {
            if (step.action == Step::kType)
                fresh.OnColumnTypeChosen(step.second, step.choice);
            else
                fresh.OnSortColumnClicked(step.second, step.choice, step.ascending);
            EXPECT_EQ(fresh.GetPrimarySortKey(), step.primary) << s;
            EXPECT_EQ(fresh.GetSecondarySortKey(), step.secondary) << s;
            EXPECT_EQ(fresh.IsPrimaryDescending(), step.primaryDescending) << s;
            EXPECT_EQ(fresh.IsSecondaryDescending(), step.secondaryDescending) << s;
        }
    }
}

TEST_F(ControllerTest, ChangeWatchRepairsInstrumentCategories)
{
    Database& db = controller.GetDatabase();
    db.execute("UPDATE Instruments SET category_id = NULL");
    const int refreshes = controller.GetRefreshCount();
    // One callback has to fill the emptied categories in again and refilter exactly once.
    controller.timerCallback(0);
    EXPECT_EQ(Text(db, "SELECT category_id FROM Instruments WHERE key_id = 7"),
              std::to_string(GetInstrumentCategory(7)));
    EXPECT_EQ(controller.GetRefreshCount(), refreshes + 1);
}

TEST(ControllerPlaylists, SavedWhenDestroyedAfterTheUpdate)
{
    TempDir dir;
    // Declared outside the block because the callback still writes to it while the controller is
    // being destroyed.
    std::vector<std::string> events;
    BrowserControllerOptions options;
    options.playlists.saveToFile = [&](PresetBrowserController&) { events.push_back("saved"); };
    {
        // Destroyed at once without waiting, so the destructor may meet an update still under way.
        // Afterwards the playlists must have been saved exactly once and the DBUpdate flag must
        // read 0.
        PresetBrowserController controller(dir / "db.db3", nullptr, Instruments(), options);
    }
    EXPECT_EQ(events, std::vector<std::string>{"saved"});
    Database db(dir / "db.db3");
    EXPECT_EQ(Text(db, "SELECT value FROM Status WHERE name = 'DBUpdate'"), "0");
}

namespace {

// The identifier of a preset file as a save hands it to the controller.
PresetDataId SavedId(const std::string& path)
{
    PresetDataId id;
    // EXPECT rather than ASSERT, since ASSERT can only be used in functions returning void; after
    // a failure the test goes on with the identifier as it is.
    EXPECT_TRUE(PresetData::ReadPresetIdFromFile(path, id)) << path;
    return id;
}

std::string Count(Database& db, const std::string& table, const std::string& name)
{
    // SQL cannot bind a table name, so that part is joined in as text, while the searched name is
    // bound.
    return Text(db, "SELECT COUNT(*) FROM " + table + " WHERE name = ?", {name});
}

} // namespace

// Another process holds the database's write lock for longer than the save: the save waits a
// short bound (unbounded, each of its statements waited over four seconds), writes nothing,
// says why, and the file is listed by the timer once the lock is gone.
TEST_F(ControllerTest, ASaveUnderAnotherProcesssLockWaitsBoundedAndIsListedLater)
{
    const std::string path = WritePreset(dir.Path(), {"Locked Out", "Mine", false, "Pad", "Ada", {"Calm"}});
    // The first pipe tells the parent that the lock is held, the second tells the child to let go.
    int locked[2];
    int release[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The child opens its own connection, because an SQLite connection must not be used across
        // a fork. It leaves through _exit, so the fixture's destructors do not run in the child
        // and remove the directory under the parent.
        Database holder(dir / "db.db3");
        const bool held = holder.execute("BEGIN IMMEDIATE") == 0;
        char byte = held ? 'l' : 'x';
        if (::write(locked[1], &byte, 1) != 1 || ::read(release[0], &byte, 1) != 1)
            ::_exit(2);
        holder.execute("ROLLBACK");
        ::_exit(held ? 0 : 1);
    }
    char byte = 0;
    // Blocks until the child has reported; without this the save could run before the lock is
    // taken.
    ASSERT_EQ(::read(locked[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'l');

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(controller.AddOrUpdatePreset(SavedId(path), path, 0, true), -1);
    // Three statements waiting over four seconds each would already pass this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    const std::string message = controller.TakeSaveListingFailure();
    EXPECT_EQ(message, "The preset Locked Out was saved, but the preset database is busy (another instance of the "
                       "plug-in is using it), so the browser does not list it yet. It will appear in the browser as "
                       "soon as the database can be written.");
    EXPECT_EQ(controller.TakeSaveListingFailure(), "") << "told once";
    controller.timerCallback(0); // still locked: tried without waiting
    EXPECT_EQ(controller.CountUnlistedSaves(), 1u);

    ASSERT_EQ(::write(release[1], "r", 1), 1);
    int status = 0;
    // Waiting for the child to end makes sure that the lock is gone before the next retry.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    controller.timerCallback(0);
    EXPECT_EQ(controller.CountUnlistedSaves(), 0u);
    Database& db = controller.GetDatabase();
    EXPECT_EQ(Count(db, "Preset_Id", "Locked Out"), "1");
    EXPECT_EQ(Count(db, "Characteristics", "Calm"), "1");
    EXPECT_NE(controller.FindResultRow(SavedId(path), -1), -1) << "the list shows it";
}

// The disk of the database is full (its size capped): the save's row is not written, no part
// of it stays (vocabulary, links), the reason is told, and the row comes once there is room.
TEST_F(ControllerTest, ASaveOnAFullDiskLeavesNoPartOfItsRowAndIsListedLater)
{
    const std::string path = WritePreset(dir.Path(), {"Overflow", "Spill", false, "Huge", "Zed", {"Roomy"}});
    PresetDataId id = SavedId(path);
    // 65,536 bytes is SQLite's largest page size, so with its other columns the row cannot fit on
    // one page and has to spill over.
    id.mComment = std::string(64 * 1024, 'c');
    Database& db = controller.GetDatabase();
    // Caps the file at its present size, so a statement that needs it to grow fails as on a full
    // disk. The limit belongs to the connection, so it has to be set on the controller's own.
    ASSERT_EQ(db.execute("PRAGMA max_page_count = " + Text(db, "PRAGMA page_count")), 0);

    EXPECT_EQ(controller.AddOrUpdatePreset(id, path, 0, true), -1);
    // These names occur in no other preset here, so any row found would be a remnant of the failed
    // save.
    for (const auto& [table, name] : std::vector<std::pair<std::string, std::string>>{
             {"Preset_Id", "Overflow"}, {"Packs", "Spill"}, {"Types", "Huge"}, {"Sound_Designers", "Zed"},
             {"Characteristics", "Roomy"}})
        EXPECT_EQ(Count(db, table, name), "0") << table;
    const std::string message = controller.TakeSaveListingFailure();
    EXPECT_NE(message.find("The preset Overflow was saved, but the disk that holds the preset database is full"),
              std::string::npos)
        << message;
    EXPECT_TRUE(fs::is_regular_file(path)) << "the saved file stays";

    ASSERT_EQ(db.execute("PRAGMA max_page_count = 1073741823"), 0);
    controller.timerCallback(0);
    EXPECT_EQ(Count(db, "Preset_Id", "Overflow"), "1");
    // The long comment was set only on the identifier, not in the file, so its full length shows
    // that the retry used the identifier as it was handed over.
    EXPECT_EQ(Text(db, "SELECT length(comment) FROM Preset_Id WHERE name = 'Overflow'"), std::to_string(64 * 1024));
    EXPECT_EQ(Count(db, "Characteristics", "Roomy"), "1");
}
