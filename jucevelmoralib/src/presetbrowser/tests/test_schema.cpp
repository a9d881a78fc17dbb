/*
 * Checks the preset browser's database on real SQLite files in temporary folders: how a new or
 * older file is set up, and how program instances share the update mark held in the Status table.
 * Apart from the CreateTables test, each test opens a PresetBrowserModel on a file and inspects
 * the outcome through its mDatabase. The mark tests need a known time, so ClockScope replaces the
 * system tick source for as long as it lives. Writer ids come from NewUpdateMarkWriter before a
 * mark is taken and are handed back with ReleaseUpdateMarkWriter at the end.
 */
#include "presetbrowsertestutil.h"

#include "basictools/platform/clock.h"
#include "jucevelmoralib/src/presetbrowser/updatemarkwriter.h"

#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

using namespace BrowserTest;

namespace {

// Kept in the order that ORDER BY name returns, because the tests compare whole lists. A new table
// has to be inserted at its sorted place, not appended.
const std::vector<std::string> kTables = {"Booleans", "Characteristics", "Instruments", "Packs",
    "Playlists", "Preset_Characteristics", "Preset_Id", "Preset_Metadata", "Preset_Playlists", "Preset_ProductIds",
    "Purchasable_Packs", "Purchasable_Packs_Preview", "Sound_Designers", "Status", "Types", "Variations"};

// SQLite's own tables, such as sqlite_sequence, would be listed here too, so a match with kTables
// also shows that none was created.
std::vector<std::string> Tables(Database& db)
{
    return Texts(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
}

// A database file with the given version and one table of another program.
void MakeFile(const std::string& path, int version)
{
    Database db(path);
    db.execute("CREATE TABLE Foreign_Table (v)");
    db.execute("PRAGMA user_version = " + std::to_string(version));
}

// FakeSystemTicks takes no argument, so the pretended time reaches it through this variable.
Velmora::Platform::Ticks gNow = 0;
Velmora::Platform::Ticks FakeSystemTicks()
{
    return gNow;
}

// Installs the fake clock for one scope and withdraws it in the destructor, so a failed ASSERT
// that leaves the test early cannot leak the pretended time into the next test.
struct ClockScope
{
    explicit ClockScope(std::uint64_t seconds)
    {
        // The time is set before the source is installed, so the fake never reports a value left
        // by an earlier scope.
        Set(seconds);
        Velmora::Platform::SetTickSources(nullptr, FakeSystemTicks);
    }
    ~ClockScope() { Velmora::Platform::SetTickSources(nullptr, nullptr); }
    // The cast comes first so that the multiplication is done in the tick type.
    void Set(std::uint64_t seconds) { gNow = static_cast<Velmora::Platform::Ticks>(seconds) * Velmora::Platform::kTicksPerSecond; }
};

} // namespace

TEST(Schema, FreshFileGetsSixteenTablesVersionAndWal)
{
    TempDir dir;
    PresetBrowserModel model(dir / "db.db3", Instruments());
    EXPECT_EQ(Tables(model.mDatabase), kTables);
    EXPECT_EQ(Text(model.mDatabase, "PRAGMA user_version"), "20");
    EXPECT_EQ(Text(model.mDatabase, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(Texts(model.mDatabase, "SELECT value FROM Booleans"), (std::vector<std::string>{"0", "1"}));
    // Texts returns the cells one after another, so the four strings are one row of four columns,
    // and a second instrument would add four more.
    EXPECT_EQ(Texts(model.mDatabase, "SELECT key_id, name, version, category_id FROM Instruments"),
              (std::vector<std::string>{"7", "Halx V3", std::to_string(GetInstrumentVersionNumber(7)),
                                        std::to_string(GetInstrumentCategory(7))}));
    EXPECT_EQ(model.mInstrumentKeys, std::vector<std::string>{"7"});
    EXPECT_GE(model.mResultRows.capacity(), 10000u);
    // SQLite gives a column's default as the text of its expression, hence a string here.
    EXPECT_EQ(Text(model.mDatabase,
                   "SELECT dflt_value FROM pragma_table_info('Preset_Id') WHERE name = 'featured_idx'"),
              "10000");
}

// An older version from 1 to 19 has its tables replaced, while a newer one keeps both tables and
// number. Version 0 is what SQLite reports when none was ever set: such a file keeps its tables
// but is stamped 20.
TEST(Schema, VersionsBelowTwentyAreReCreatedOthersKept)
{
    struct Case
    {
        int version;
        bool recreated;
        std::string versionAfter;
    };
    for (const Case& c : {Case{19, true, "20"}, Case{1, true, "20"}, Case{21, false, "21"}, Case{20, false, "20"},
                          Case{0, false, "20"}})
    {
        TempDir dir;
        MakeFile(dir / "db.db3", c.version);
        PresetBrowserModel model(dir / "db.db3", Instruments());
        const std::vector<std::string> tables = Tables(model.mDatabase);
        EXPECT_EQ(Text(model.mDatabase, "PRAGMA user_version"), c.versionAfter) << c.version;
        // A kept file gets no table created.
        const std::vector<std::string> expected = c.recreated ? kTables : std::vector<std::string>{"Foreign_Table"};
        EXPECT_EQ(tables, expected) << c.version;
    }
}

// The table that is already there makes one creation fail. Finding it alone afterwards shows that
// a failed call leaves no partial schema, whatever the order of creation.
TEST(Schema, CreateTablesReportsFailureAndCreatesNothing)
{
    TempDir dir;
    Database db(dir / "db.db3");
    db.execute("CREATE TABLE Purchasable_Packs (v)");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CreateTables(db));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Creating table Purchasable_Packs: fail"), std::string::npos) << output;
    EXPECT_EQ(Tables(db), std::vector<std::string>{"Purchasable_Packs"});

    Database fresh(dir / "other.db3");
    // GoogleTest allows one stdout capture at a time, so the first had to be collected before this
    // one starts.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(CreateTables(fresh));
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("fail"), std::string::npos);
}

// The mark is taken when it is "0", absent, stale, the taker's own or its writer is gone; a
// blocking mark is left exactly as it was (a waiting instance never refreshes it).
TEST(Schema, MarkDatabaseUpdateAndTheStaleMarkRule)
{
    enum Writer
    {
        kNone,    // a mark written without a writer
        kLive,    // a writer of this process that still runs
        kGone,    // a process of this machine that ended
        kForeign, // another machine: never known to be gone
        // The id that the test itself passes to MarkDatabaseUpdate.
        kOwn,
    };
    struct Case
    {
        const char* name;
        const char* previous; // nullptr: no row
        // Seconds between the stored timestamp and now; unused when there is no row.
        std::uint64_t age;
        Writer writer;
        bool taken;
    };
    const std::uint64_t now = 1'800'000'000;
    // Both ids come from this process but must differ, or the live writer would be taken for the
    // caller itself.
    const std::string own = NewUpdateMarkWriter();
    const std::string live = NewUpdateMarkWriter();
    // The child ends at once and is waited for, which leaves a process number that no longer runs.
    // It leaves by _exit so that it does not run the parent's exit handlers or flush copied output
    // buffers.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // The id a process with the ended child's number would have written.
    std::string gone = live;
    {
        std::vector<std::string> parts;
        std::stringstream in(live);
        for (std::string part; std::getline(in, part, '|');)
            parts.push_back(part);
        // Guards the indexing below, which relies on six fields separated by bars.
        ASSERT_EQ(parts.size(), 6u);
        // Field 3 holds the process number. The other fields stay those of a live id, so the ended
        // process is the sole difference.
        parts[3] = std::to_string(child);
        gone = parts[0] + "|" + parts[1] + "|" + parts[2] + "|" + parts[3] + "|" + parts[4] + "|" + parts[5];
    }
    // Carries the number of this running process under another host name, so the number alone must
    // not decide the case.
    const std::string foreign = "another-host|boot|pid:[1]|" + std::to_string(::getpid()) + "|1|0";
    const auto writerText = [&](Writer w) {
        switch (w)
        {
        case kLive: return live;
        case kGone: return gone;
        case kForeign: return foreign;
        case kOwn: return own;
        default: return std::string();
        }
    };
    // The limit lies between the rows of 120 and 121 seconds: a mark aged exactly 120 still
    // blocks. A foreign writer blocks at 5 seconds but not at 130, as age then decides. An empty
    // value blocks like "1"; of the stored values here, "0" alone means ended.
    for (const Case& c : {Case{"no mark", nullptr, 0, kNone, true}, Case{"fresh, no writer", "1", 30, kNone, false},
                          Case{"120 s, no writer", "1", 120, kNone, false}, Case{"stale", "1", 121, kNone, true},
                          Case{"10 min", "1", 600, kNone, true}, Case{"ended", "0", 5, kNone, true},
                          Case{"empty value", "", 5, kNone, false}, Case{"live writer", "1", 5, kLive, false},
                          Case{"writer gone", "1", 5, kGone, true}, Case{"other machine", "1", 5, kForeign, false},
                          Case{"other machine, stale", "1", 130, kForeign, true},
                          Case{"own mark", "1", 5, kOwn, true}})
    {
        TempDir dir;
        PresetBrowserModel model(dir / "db.db3", Instruments());
        Database& db = model.mDatabase;
        const std::string before = std::to_string(now - c.age);
        if (c.previous != nullptr)
        {
            // Both rows get the same timestamp, which ties the writer to the mark. Without a
            // writer the second row is still stored, with empty text.
            ASSERT_EQ(db.execute("INSERT INTO Status (name, value, timestamp) VALUES ('DBUpdate', ?, ?), "
                                 "('DBUpdateWriter', ?, ?)",
                                 {std::string(c.previous), before, writerText(c.writer), before}),
                      0);
        }
        ClockScope clock(now);
        const UpdateMarkExchange exchange = MarkDatabaseUpdate(db, "1", own);
        // A refusal is no error: the code stays 0 and taken alone tells the outcome.
        EXPECT_EQ(exchange.code, 0) << c.name;
        EXPECT_EQ(exchange.taken, c.taken) << c.name;
        EXPECT_EQ(exchange.previous.value, c.previous != nullptr ? c.previous : "") << c.name;
        EXPECT_EQ(exchange.previous.timestamp, c.previous != nullptr ? now - c.age : 0u) << c.name;
        EXPECT_EQ(exchange.previous.writer, writerText(c.writer)) << c.name;
        // Value and time are joined into one cell so that a single comparison covers both, for
        // example "1@1800000000" after a take.
        const std::string after = Text(db, "SELECT value || '@' || timestamp FROM Status WHERE name = 'DBUpdate'");
        if (c.taken)
            EXPECT_EQ(after, "1@" + std::to_string(now)) << c.name;
        else
            EXPECT_EQ(after, std::string(c.previous) + "@" + before) << c.name;
        DatabaseUpdateMark mark;
        ASSERT_EQ(GetDatabaseUpdateMark(db, mark), 0);
        EXPECT_EQ(mark.writer, c.taken ? own : writerText(c.writer)) << c.name;
    }
    ReleaseUpdateMarkWriter(live);
    // The process is still running here, so for ids of the same process it is the release that
    // makes a writer count as gone.
    EXPECT_TRUE(UpdateMarkWriterGone(live)) << "a released writer of this process";
    EXPECT_FALSE(UpdateMarkWriterGone(own));
    ReleaseUpdateMarkWriter(own);
}

// A mark that another program wrote over the writer row has no known writer.
TEST(Schema, AWriterCountsOnlyForTheMarkItWasWrittenWith)
{
    TempDir dir;
    PresetBrowserModel model(dir / "db.db3", Instruments());
    Database& db = model.mDatabase;
    const std::string writer = NewUpdateMarkWriter();
    ClockScope clock(1'800'000'000);
    ASSERT_TRUE(MarkDatabaseUpdate(db, "1", writer).taken);
    // The clock moves on so that the new mark gets a later time than the writer row, 1800000010
    // against 1800000000. With equal times the old writer would still seem to belong to it.
    clock.Set(1'800'000'010);
    ASSERT_EQ(SetStatus(db, kStatusDBUpdate, "1"), 0);
    DatabaseUpdateMark mark;
    ASSERT_EQ(GetDatabaseUpdateMark(db, mark), 0);
    EXPECT_EQ(mark.writer, "");
    // Even the writer that took the mark first may not refresh it once it has been overwritten.
    EXPECT_FALSE(RefreshDatabaseUpdateMark(db, writer));
    ReleaseUpdateMarkWriter(writer);
}

// Only the holder refreshes its mark and clears it; another writer's mark stays.
TEST(Schema, OnlyTheHolderRefreshesAndClearsItsMark)
{
    TempDir dir;
    PresetBrowserModel model(dir / "db.db3", Instruments());
    Database& db = model.mDatabase;
    const std::string holder = NewUpdateMarkWriter();
    const std::string other = NewUpdateMarkWriter();
    ClockScope clock(1'800'000'000);
    ASSERT_TRUE(MarkDatabaseUpdate(db, "1", holder).taken);
    clock.Set(1'800'000'050);
    EXPECT_FALSE(RefreshDatabaseUpdateMark(db, other));
    // Clearing another writer's mark also answers 0, so the code does not tell whether anything
    // was cleared; the mark is read back to find out.
    EXPECT_EQ(ClearDatabaseUpdateMark(db, other), 0);
    DatabaseUpdateMark mark;
    ASSERT_EQ(GetDatabaseUpdateMark(db, mark), 0);
    EXPECT_EQ(mark.value, "1");
    EXPECT_EQ(mark.timestamp, 1'800'000'000u);
    EXPECT_TRUE(RefreshDatabaseUpdateMark(db, holder));
    ASSERT_EQ(GetDatabaseUpdateMark(db, mark), 0);
    EXPECT_EQ(mark.timestamp, 1'800'000'050u);
    EXPECT_EQ(mark.writer, holder) << "the writer row moves with the mark";
    EXPECT_EQ(ClearDatabaseUpdateMark(db, holder), 0);
    ASSERT_EQ(GetDatabaseUpdateMark(db, mark), 0);
    // Clearing stores "0" and keeps the row.
    EXPECT_EQ(mark.value, "0");
    EXPECT_FALSE(RefreshDatabaseUpdateMark(db, holder)) << "an ended mark is not refreshed";
    ReleaseUpdateMarkWriter(holder);
    ReleaseUpdateMarkWriter(other);
}

TEST(Schema, MarkDatabaseUpdateTakesTheWriteLockFirst)
{
    TempDir dir;
    PresetBrowserModel model(dir / "db.db3", Instruments());
    Database other(dir / "db.db3");
    // Takes SQLite's write lock on a second connection without writing anything.
    ASSERT_EQ(other.execute("BEGIN IMMEDIATE"), 0);
    model.mDatabase.SetBusyTimeout(1);
    const UpdateMarkExchange exchange = MarkDatabaseUpdate(model.mDatabase, "1", "");
    // 5 is SQLITE_BUSY. The lock is asked for before the mark is judged, so two instances cannot
    // both read a free mark and take it.
    EXPECT_EQ(exchange.code, 5);
    EXPECT_FALSE(exchange.taken);
    other.execute("ROLLBACK");
    EXPECT_EQ(Text(model.mDatabase, "SELECT COUNT(*) FROM Status"), "0");
}

TEST(Schema, UpdateCounterCountsAndRestartsOnBadValues)
{
    TempDir dir;
    PresetBrowserModel model(dir / "db.db3", Instruments());
    Database& db = model.mDatabase;
    const auto counter = [&] { return Text(db, "SELECT value FROM Status WHERE name = 'UpdateCounter'"); };
    IncrementUpdateCounter(db);
    // The first call creates the counter at 0, so three calls give 2. Text that is no number
    // starts it again at 0, not at 1.
    EXPECT_EQ(counter(), "0");
    IncrementUpdateCounter(db);
    IncrementUpdateCounter(db);
    EXPECT_EQ(counter(), "2");
    SetStatus(db, kStatusUpdateCounter, "abc");
    IncrementUpdateCounter(db);
    EXPECT_EQ(counter(), "0");
}
