/*
 * Runs the database wrapper against real SQLite files in temporary folders and judges it by result
 * codes and by rows read back. Where locking, damage or sharing matters, a second connection on
 * the same path plays the other user, and its open transaction or open file is the condition under
 * test. The Transaction and BoundedWait objects act through their scope, so the braces in the
 * tests decide when a rollback or the normal wait returns. The last test goes through a whole
 * controller and also reads the log.
 */
#include "presetbrowsertestutil.h"

#include <fcntl.h>
#include <unistd.h>

using namespace BrowserTest;

TEST(Database, FreshFileOpensInWalMode)
{
    TempDir dir;
    Database db(dir / "db.db3");
    ASSERT_TRUE(db.IsBound());
    EXPECT_EQ(Text(db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(db.execute("CREATE TABLE t (v TEXT)"), 0);
    EXPECT_NE(db.execute("SELEC nonsense"), 0);
}

TEST(Database, EscapeSqlQuotes)
{
    // Each quote is doubled and no enclosing quotes are added: two quotes become four, and 'a'
    // gets two on each side.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""}, {"plain", "plain"}, {"it's", "it''s"}, {"''", "''''"}, {"'a'", "''a''"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(EscapeSqlQuotes(in), out) << in;
}

TEST(Database, UnboundLibraryAnswers57005Everywhere)
{
    TempDir dir;
    Database db(dir / "db.db3", "libhalx-no-such-sqlite.so.0");
    EXPECT_FALSE(db.IsBound());
    // Even text that is not SQL gives the same code, because no library is there to parse it.
    for (const char* sql : {"PRAGMA user_version", "SELECT 1", "BEGIN IMMEDIATE", "garbage"})
        EXPECT_EQ(db.execute(sql), kDatabaseUnbound) << sql;
    EXPECT_EQ(db.execute("SELECT ?", {std::string("x")}), kDatabaseUnbound);
    // SQLite itself creates the file, so a database without the library leaves nothing on disk.
    EXPECT_FALSE(fs::exists(dir / "db.db3"));

    // The controller still comes up, with nothing in it.
    BrowserControllerOptions options;
    options.libraryName = "libhalx-no-such-sqlite.so.0";
    PresetBrowserController controller(dir / "db.db3", nullptr, Instruments(), options);
    WaitForUpdate(controller);
    // The key is there although no table could be read, so the instrument list does not depend on
    // the database.
    EXPECT_EQ(controller.GetModel().mInstrumentKeys, std::vector<std::string>{"7"});
    // A save without database reports its failure.
    EXPECT_EQ(controller.AddOrUpdatePreset(PresetDataId{}, dir / "x", 1, true), -1);
}

TEST(Database, BusyStatementIsTriedFourTimes)
{
    TempDir dir;
    Database holder(dir / "db.db3");
    Database other(dir / "db.db3");
    ASSERT_EQ(holder.execute("CREATE TABLE t (v INTEGER)"), 0);
    // IMMEDIATE takes the write lock at once. A plain BEGIN would take it at the first write, and
    // the insert of the other connection would succeed.
    ASSERT_EQ(holder.execute("BEGIN IMMEDIATE"), 0);
    // The short timeout keeps SQLite's own waiting small, so the time measured below comes mainly
    // from the pauses between tries.
    other.SetBusyTimeout(1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(other.execute("INSERT INTO t VALUES (1)"), 5);
    EXPECT_EQ(other.GetLastAttempts(), 4);
    // Four tries have three gaps, so 150 ms means about 50 ms a gap. Only a lower bound is
    // checked, which a slow machine cannot break.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    holder.execute("COMMIT");
    EXPECT_EQ(other.execute("INSERT INTO t VALUES (1)"), 0);
    // The count belongs to the last statement and does not add up over the connection.
    EXPECT_EQ(other.GetLastAttempts(), 1);
}

// Under a wait bound the statements share one deadline: once it has passed, a busy statement
// is tried once, without waiting; the connection's own timeout comes back afterwards.
TEST(Database, BoundedWaitSharesOneDeadline)
{
    TempDir dir;
    Database holder(dir / "db.db3");
    Database other(dir / "db.db3");
    ASSERT_EQ(holder.execute("CREATE TABLE t (v INTEGER)"), 0);
    ASSERT_EQ(holder.execute("BEGIN IMMEDIATE"), 0);
    other.SetBusyTimeout(1);
    {
        // With a bound of zero the deadline has passed before the first insert runs.
        BoundedWait wait(other, std::chrono::milliseconds(0));
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(other.execute("INSERT INTO t VALUES (1)"), 5);
            EXPECT_EQ(other.GetLastAttempts(), 1);
        }
        // A longer bound inside does not lengthen the outer one.
        BoundedWait inner(other, std::chrono::seconds(10));
        // If the inner bound replaced the outer one, this insert would be tried again for up to
        // ten seconds and the count would exceed 1.
        EXPECT_EQ(other.execute("INSERT INTO t VALUES (1)"), 5);
        EXPECT_EQ(other.GetLastAttempts(), 1);
    }
    // The lock is still held, so the code stays 5; only the four tries show that both bounds are
    // gone.
    EXPECT_EQ(other.execute("INSERT INTO t VALUES (1)"), 5);
    EXPECT_EQ(other.GetLastAttempts(), 4);
    holder.execute("COMMIT");
}

// When SQLite rolls a transaction back itself (a disk full on a one-row write), the rest of it
// does not run on its own outside the transaction, and the commit reports the error.
TEST(Database, ATransactionThatSQLiteEndedRunsNothingMore)
{
    TempDir dir;
    Database db(dir / "db.db3");
    ASSERT_EQ(db.execute("CREATE TABLE t (v TEXT)"), 0);
    const std::string pages = Text(db, "PRAGMA page_count");
    // The limit equals the present size, so the file cannot grow by a single page. A 64 KiB text
    // needs new pages and fails with 13, SQLITE_FULL, while a short row still fits into the
    // table's existing page.
    ASSERT_EQ(db.execute("PRAGMA max_page_count = " + pages), 0);
    const std::uint64_t failures = db.GetFailureCount();
    {
        Transaction transaction(db);
        ASSERT_TRUE(transaction.IsOpen());
        EXPECT_EQ(db.execute("INSERT INTO t VALUES (?)", {std::string(64 * 1024, 'x')}), 13);
        // On its own this row would fit and be stored for good, since SQLite is back in autocommit
        // mode. The 13 is the earlier error given again.
        EXPECT_EQ(db.execute("INSERT INTO t VALUES ('small')"), 13);
        EXPECT_EQ(transaction.Commit(), 13);
    }
    // Three calls returned 13 but the count grows by two, so not every repeated error counts as a
    // new failure.
    EXPECT_EQ(db.GetFailureCount() - failures, 2u);
    EXPECT_EQ(db.GetLastFailureCode(), 13);
    EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM t"), "0");
    // The next transaction runs as usual.
    {
        // The page limit still applies; the short row needs no new page.
        Transaction transaction(db);
        EXPECT_EQ(db.execute("INSERT INTO t VALUES ('small')"), 0);
        EXPECT_EQ(transaction.Commit(), 0);
    }
    EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM t"), "1");
}

TEST(Database, TransactionCommitsOrRollsBack)
{
    TempDir dir;
    Database db(dir / "db.db3");
    db.execute("CREATE TABLE t (v INTEGER)");
    {
        // Leaving the scope without Commit rolls the insert back.
        Transaction transaction(db);
        db.execute("INSERT INTO t VALUES (1)");
    }
    {
        Transaction transaction(db);
        db.execute("INSERT INTO t VALUES (2)");
        EXPECT_EQ(transaction.Commit(), 0);
    }
    try
    {
        // The destructor runs while the exception unwinds the stack and must roll back there too,
        // which leaves 2 as the only row.
        Transaction transaction(db);
        db.execute("INSERT INTO t VALUES (3)");
        throw std::runtime_error("unwind");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(Texts(db, "SELECT v FROM t"), std::vector<std::string>{"2"});
}

TEST(Database, BoundTextsKeepQuotesAndZeroBytes)
{
    TempDir dir;
    Database db(dir / "db.db3");
    db.execute("CREATE TABLE t (v TEXT)");
    // The length is given because a plain literal would stop at the first zero byte. The 26 bytes
    // are the 25 written characters and the literal's closing zero.
    const std::string value("a'b\0c'); DROP TABLE t; --", 26);
    ASSERT_EQ(db.execute("INSERT INTO t VALUES (?)", {value}), 0);
    // On a text, length() stops at the first zero byte and would give 3; the cast to BLOB counts
    // every byte.
    EXPECT_EQ(Text(db, "SELECT length(CAST(v AS BLOB)) FROM t"), std::to_string(value.size()));
    EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM t WHERE v = ?", {value}), "1");
}

TEST(Database, ThrowingCollectorEndsTheStatement)
{
    TempDir dir;
    Database db(dir / "db.db3");
    std::uint64_t number = 0;
    // CollectUnsigned throws on text that is not a number. The wrapper turns that into code 1,
    // SQLITE_ERROR, instead of letting the exception out to the caller.
    EXPECT_EQ(db.execute("SELECT 'letters'", CollectUnsigned, &number), 1);
    EXPECT_EQ(db.execute("SELECT ?", {std::string("x")}, CollectUnsigned, &number), 1);
    EXPECT_EQ(db.execute("SELECT '42'", CollectUnsigned, &number), 0);
    EXPECT_EQ(number, 42u);
    // The connection is usable afterwards.
    EXPECT_EQ(db.execute("CREATE TABLE t (v)"), 0);
}

namespace {

// Replaces the whole content. The stream closes on return, so the bytes are in the file before a
// Database opens it.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

// Does not begin with the SQLite header, so SQLite does not accept it as a database.
const std::string kGarbage(8192, 'x');

} // namespace

TEST(Database, DamagedFileIsReCreatedWithACopyAndWithoutItsLogFiles)
{
    TempDir dir;
    const std::string path = dir / "db.db3";
    WriteBytes(path, kGarbage);
    // SQLite finds the log and its index by these suffixes, so leftovers would be taken for the
    // new file's own.
    WriteBytes(path + "-wal", "stale log");
    WriteBytes(path + "-shm", "stale index");
    Database db(path);
    EXPECT_EQ(BtTest::ReadFile(path + ".damaged"), kGarbage);
    EXPECT_EQ(Text(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(db.execute("CREATE TABLE t (v)"), 0);
    // Only the old content must be gone: the open connection may have log files of its own under
    // the same names.
    EXPECT_NE(BtTest::ReadFile(path + "-wal"), "stale log");
    EXPECT_NE(BtTest::ReadFile(path + "-shm"), "stale index");
}

TEST(Database, DamagedFileOpenElsewhereIsNotDeleted)
{
    TempDir dir;
    const std::string path = dir / "db.db3";
    Database first(path);
    first.execute("CREATE TABLE t (v)");
    first.Checkpoint(1);
    // The file is overwritten in place while the first connection still has it open.
    WriteBytes(path, kGarbage);
    Database second(path);
    // Opening did not replace the file, and the explicit request is refused too, without a copy
    // being made.
    EXPECT_FALSE(second.ReCreateDatabase());
    EXPECT_FALSE(fs::exists(path + ".damaged"));
    EXPECT_EQ(BtTest::ReadFile(path), kGarbage);
}

TEST(Database, HealthyFileInUseIsKept)
{
    TempDir dir;
    const std::string path = dir / "db.db3";
    Database first(path);
    first.execute("CREATE TABLE t (v)");
    first.execute("INSERT INTO t VALUES (1)");
    // The second connection opens during an unfinished write. A busy file must not be taken for a
    // damaged one.
    first.execute("BEGIN IMMEDIATE");
    first.execute("INSERT INTO t VALUES (2)");
    Database second(path);
    first.execute("COMMIT");
    EXPECT_FALSE(fs::exists(path + ".damaged"));
    EXPECT_EQ(Texts(second, "SELECT v FROM t"), (std::vector<std::string>{"1", "2"}));
}

namespace {

// Takes write permission off a folder for the life of the object. Where permissions do not
// bind (root), the database's folder check is told the same.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const std::string& folder)
        : mFolder(folder)
    {
        // Reading and entering stay allowed, so existing files can be opened, but no log file can
        // be created beside them.
        fs::permissions(mFolder, fs::perms::owner_read | fs::perms::owner_exec);
        if (::access(mFolder.c_str(), W_OK) == 0)
            SetFolderWritableCheck([](const std::string&) { return false; });
    }
    ~ReadOnlyFolder()
    {
        // The check is set by a free function and would outlast this object, so it is cleared
        // here. The write permission has to come back before the temporary folder is removed,
        // hence this object must be declared after the TempDir.
        SetFolderWritableCheck(nullptr);
        fs::permissions(mFolder, fs::perms::owner_all);
    }

private:
    std::string mFolder;
};

// GoogleTest does not allow TEST and TEST_F in one suite, so the test that needs the log sink has
// a suite of its own.
class DatabaseLogged : public BtTest::LoggerTest
{
};

} // namespace

// An existing database in a folder that cannot be written opens read-only: the browser lists
// what it holds at once, nothing writes or re-creates the file, and the log says why.
TEST_F(DatabaseLogged, ExistingFileInAReadOnlyFolderIsListedReadOnly)
{
    TempDir dir;
    const std::string path = dir / "db.db3";
    WritePreset(dir.Path(), {"Alpha", "Origin", true});
    WritePreset(dir.Path(), {"Bravo", "Mine", false});
    {
        // Fills the database from the two preset files and closes it at the end of the block, so
        // that all rows are in the main file.
        PresetBrowserController writer(path, nullptr, Instruments());
        WaitForUpdate(writer);
    }
    ASSERT_FALSE(fs::exists(path + "-wal")) << "a clean close leaves no log";
    const std::string bytes = BtTest::ReadFile(path);
    mSink.Clear();
    {
        // Declared before the controller and so destroyed after it: the folder is still read-only
        // while the database closes.
        ReadOnlyFolder folder(dir.Path());
        PresetBrowserController controller(path, nullptr, Instruments());
        Database& db = controller.GetDatabase();
        EXPECT_TRUE(db.IsReadOnly());
        EXPECT_FALSE(controller.IsBackgroundUpdatePending());
        EXPECT_FALSE(controller.UpdateInProgress());
        std::vector<std::string> names;
        for (const PresetResultRow& row : controller.GetResultRows())
            names.push_back(row.id.mName);
        EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Bravo"}));
        controller.timerCallback(0);
        EXPECT_EQ(controller.GetResultRows().size(), 2u);
        EXPECT_EQ(db.execute("DELETE FROM Preset_Id"), 8) << "SQLITE_READONLY";
        EXPECT_FALSE(db.ReCreateDatabase());
        EXPECT_EQ(Text(db, "SELECT COUNT(*) FROM Preset_Id"), "2");
    }
    EXPECT_TRUE(mSink.Contains("The folder of " + path + " cannot be written: the database is opened read-only"));
    EXPECT_FALSE(mSink.Contains("open elsewhere"));
    const std::vector<std::string> lines = mSink.Lines();
    // The refused DELETE accounts for the one line; a second would mean that the controller itself
    // had tried to write.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("query failed") != std::string::npos; }),
              1)
        << "only the test's own write fails";
    EXPECT_EQ(BtTest::ReadFile(path), bytes);
    EXPECT_FALSE(fs::exists(path + "-wal"));
    EXPECT_FALSE(fs::exists(path + "-shm"));
}
