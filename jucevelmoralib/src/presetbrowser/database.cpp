/*
 * Runs SQL on one SQLite file through a library loaded at run time. The constructor binds the
 * entry points, opens the file and checks its integrity, replacing a file that fails the check;
 * SQL then goes through execute, which retries while busy and records failures. Opening takes a
 * shared flock on a ".lock" file beside the database, and replacing the file needs the exclusive
 * one. Transaction and BoundedWait are scope guards that set state in the Database which execute
 * reads, so they must end before it does.
 */
#include "jucevelmoralib/src/presetbrowser/database.h"

#include "basictools/clog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;

namespace {

using sqlite3 = void;
using sqlite3_stmt = void;
using Destructor = void (*)(void*);

// SQLite's own result codes, column type and open flags, repeated because its header is not
// included. kBusy and kNullType are both 5 but belong to different sets: never compare a column
// type with kBusy.
constexpr int kOk = 0;
constexpr int kError = 1;
constexpr int kBusy = 5;
constexpr int kLocked = 6;
constexpr int kRow = 100;
constexpr int kDone = 101;
constexpr int kNullType = 5;
constexpr int kOpenReadOnly = 0x00000001;
constexpr int kOpenUri = 0x00000040;

} // namespace

// Entry points, filled by name from the loaded library.
struct SqliteApi
{
    // Both handle types are aliases of void here, so the compiler cannot tell a connection from a
    // statement passed by mistake.
    int (*open)(const char*, sqlite3**) = nullptr;
    int (*open_v2)(const char*, sqlite3**, int, const char*) = nullptr;
    int (*close)(sqlite3*) = nullptr;
    int (*exec)(sqlite3*, const char*, SqlCollector, void*, char**) = nullptr;
    void (*free)(void*) = nullptr;
    const char* (*errmsg)(sqlite3*) = nullptr;
    int (*busy_timeout)(sqlite3*, int) = nullptr;
    int (*wal_checkpoint_v2)(sqlite3*, const char*, int, int*, int*) = nullptr;
    int (*get_autocommit)(sqlite3*) = nullptr;
    // Statements with bound parameters.
    int (*prepare_v2)(sqlite3*, const char*, int, sqlite3_stmt**, const char**) = nullptr;
    int (*bind_text)(sqlite3_stmt*, int, const char*, int, Destructor) = nullptr;
    int (*bind_int64)(sqlite3_stmt*, int, long long) = nullptr;
    int (*bind_double)(sqlite3_stmt*, int, double) = nullptr;
    int (*bind_null)(sqlite3_stmt*, int) = nullptr;
    int (*bind_parameter_count)(sqlite3_stmt*) = nullptr;
    int (*step)(sqlite3_stmt*) = nullptr;
    int (*finalize)(sqlite3_stmt*) = nullptr;
    int (*column_count)(sqlite3_stmt*) = nullptr;
    int (*column_type)(sqlite3_stmt*, int) = nullptr;
    const unsigned char* (*column_text)(sqlite3_stmt*, int) = nullptr;
    const char* (*column_name)(sqlite3_stmt*, int) = nullptr;
};

namespace {

// F is deduced from the SqliteApi member, so the symbol is cast to whatever signature is declared
// there; a mismatch is not detected. False for a missing symbol ends the chain of calls in the
// constructor.
template <class F>
bool Bind(const Platform::SharedLibrary& library, const char* name, F& entry)
{
    entry = reinterpret_cast<F>(library.GetSymbol(name));
    return entry != nullptr;
}

// Calls the caller's collector and turns an exception into an abort of the statement.
struct CollectorCall
{
    SqlCollector collector;
    void* userData;
    // Tells an exception from a collector that merely returned non-zero; the exception itself is
    // not kept.
    bool threw = false;
};

// An exception must not unwind through SQLite's C frames. The non-zero return makes sqlite3_exec
// stop and report an abort.
int GuardedCollector(void* data, int count, char** values, char** names)
{
    auto* call = static_cast<CollectorCall*>(data);
    try
    {
        return call->collector(call->userData, count, values, names);
    }
    catch (...)
    {
        call->threw = true;
        return 1;
    }
}

bool FolderWritable(const std::string& folder)
{
    // Creating the log and lock files beside the database takes write and search permission on the
    // folder, not just on the file.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// Atomic, because the check may be swapped while another thread constructs a Database.
std::atomic<FolderWritableCheck> sFolderWritable{&FolderWritable};

std::string FolderOf(const std::string& path)
{
    // "presets.db" gives ".", "/a.db" gives "/" and "/data/a.db" gives "/data".
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The URI of a read-only connection. Without a log beside it the file is immutable: SQLite then
// needs no "-shm" file, which the folder could not take.
std::string ReadOnlyUri(const std::string& path)
{
    std::string uri = !path.empty() && path[0] == '/' ? "file://" : "file:";
    for (const char c : path)
    {
        // These characters have a meaning in a URI: "a#1.db" must become "a%231.db", or the name
        // would end at the "#".
        if (c == '%' || c == '?' || c == '#')
        {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        }
        else
            uri += c;
    }
    std::error_code ignored;
    // Both files have to exist for mode=ro, which reads the log as well. immutable=1 makes SQLite
    // skip locking and ignore a log.
    const bool log = fs::exists(path + "-wal", ignored) && fs::exists(path + "-shm", ignored);
    return uri + (log ? "?mode=ro" : "?immutable=1");
}

} // namespace

void SetFolderWritableCheck(FolderWritableCheck check)
{
    // Null restores the default check. The constructor reads the pointer once, so databases that
    // already exist keep their mode.
    sFolderWritable.store(check != nullptr ? check : &FolderWritable);
}

std::string EscapeSqlQuotes(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text)
    {
        result += c;
        // "Jo's" becomes "Jo''s"; the surrounding quotes are left to the caller.
        if (c == '\'')
            result += '\'';
    }
    return result;
}

// A missing library or function leaves the object unbound, and execute then returns
// kDatabaseUnbound. A file that cannot be opened throws DatabaseError instead.
Database::Database(const std::string& path, const std::string& libraryName, int busyTimeoutMs)
    : mPath(path)
    , mBusyTimeout(busyTimeoutMs)
{
    std::string error;
    if (!mSharedSQLite.OpenSystemLibrary(libraryName, error))
    {
        VLOG("database", kLogError, "Failed to load sqlite dynamic library from ", libraryName, " : ", error);
        return;
    }
    // Filled as a local first, so that mApi and mBound are set only when every entry was found.
    SqliteApi api;
    const bool complete = Bind(mSharedSQLite, "sqlite3_open", api.open)
        && Bind(mSharedSQLite, "sqlite3_open_v2", api.open_v2) && Bind(mSharedSQLite, "sqlite3_close", api.close)
        && Bind(mSharedSQLite, "sqlite3_exec", api.exec) && Bind(mSharedSQLite, "sqlite3_free", api.free)
        && Bind(mSharedSQLite, "sqlite3_errmsg", api.errmsg)
        && Bind(mSharedSQLite, "sqlite3_busy_timeout", api.busy_timeout)
        && Bind(mSharedSQLite, "sqlite3_wal_checkpoint_v2", api.wal_checkpoint_v2)
        && Bind(mSharedSQLite, "sqlite3_get_autocommit", api.get_autocommit)
        && Bind(mSharedSQLite, "sqlite3_prepare_v2", api.prepare_v2)
        && Bind(mSharedSQLite, "sqlite3_bind_text", api.bind_text)
        && Bind(mSharedSQLite, "sqlite3_bind_int64", api.bind_int64)
        && Bind(mSharedSQLite, "sqlite3_bind_double", api.bind_double)
        && Bind(mSharedSQLite, "sqlite3_bind_null", api.bind_null)
        && Bind(mSharedSQLite, "sqlite3_bind_parameter_count", api.bind_parameter_count)
        && Bind(mSharedSQLite, "sqlite3_step", api.step) && Bind(mSharedSQLite, "sqlite3_finalize", api.finalize)
        && Bind(mSharedSQLite, "sqlite3_column_count", api.column_count)
        && Bind(mSharedSQLite, "sqlite3_column_type", api.column_type)
        && Bind(mSharedSQLite, "sqlite3_column_text", api.column_text)
        && Bind(mSharedSQLite, "sqlite3_column_name", api.column_name);
    if (!complete)
    {
        VLOG("database", kLogError, "Failed to load sqlite functions");
        return;
    }
    mApi = std::make_unique<SqliteApi>(api);
    mBound = true;
    std::error_code ignored;
    // Read-only mode needs an existing file; with none, the normal open runs and reports its own
    // failure.
    if (!sFolderWritable.load()(FolderOf(mPath)) && fs::exists(mPath, ignored))
    {
        mReadOnly = true;
        VLOG("database", kLogWarning, "The folder of ", mPath,
             " cannot be written: the database is opened read-only and is not updated");
    }
    openDatabase(mPath, mBusyTimeout);

    std::string check;
    // A sound database yields the single row "ok"; a damaged one yields descriptions of the
    // problems or an error code.
    const int code = execute("PRAGMA integrity_check", CollectText, &check);
    if (code == kOk && check == "ok")
        return;
    if (mReadOnly)
    {
        VLOG("database", kLogError, "Integrity check of the read-only database ", mPath, " failed; database kept");
        return;
    }
    if (code == kBusy || code == kLocked)
    {
        // In use by another connection: not damaged, so it stays as it is.
        VLOG("database", kLogWarning, "Integrity check of ", mPath, " busy; database kept");
        return;
    }
    // Reached only by a writable database whose check failed for a reason other than being busy or
    // locked.
    ReCreateDatabase();
}

Database::~Database()
{
    // The order matters: closing the connection calls into the library, and the lock must outlast
    // the connection it stands for.
    if (mBound)
        CloseConnection();
    Unlock();
    mSharedSQLite.Close();
}

bool Database::LockShared()
{
    // The descriptor is kept for later calls. If the file cannot be opened for writing or created,
    // a read-only descriptor follows, which is enough for flock.
    if (mLockFd < 0)
        mLockFd = ::open((mPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (mLockFd < 0)
        mLockFd = ::open((mPath + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
    // Without LOCK_NB this waits while another holder has the exclusive lock, that is, while the
    // file is being replaced.
    return mLockFd >= 0 && ::flock(mLockFd, LOCK_SH) == 0;
}

void Database::Unlock()
{
    // Closing the descriptor releases the flock; O_CLOEXEC keeps a program started by this process
    // from holding it further.
    if (mLockFd >= 0)
    {
        ::close(mLockFd);
        mLockFd = -1;
    }
}

void Database::CloseConnection()
{
    if (mConnection != nullptr)
    {
        mApi->close(mConnection);
        mConnection = nullptr;
    }
}

void Database::openDatabase(const std::string& path, int busyTimeoutMs)
{
    if (!mBound)
        return;
    VLOG("database", kLogNotice, "openDatabase");
    // Taken before the open, so that a replacement under way elsewhere finishes before the file is
    // touched.
    LockShared();
    sqlite3* connection = nullptr;
    const int code = mReadOnly ? mApi->open_v2(ReadOnlyUri(path).c_str(), &connection, kOpenReadOnly | kOpenUri, nullptr)
                               : mApi->open(path.c_str(), &connection);
    // Stored before the code is tested: SQLite usually hands out a handle even on failure, which
    // supplies the error message and has to be closed.
    mConnection = connection;
    if (code != kOk)
    {
        // Copied into a string first, since the message belongs to the connection closed next.
        const std::string message = "Failed to open/create database : " + path + " : " + LastErrorMessage();
        CloseConnection();
        throw DatabaseError(code, message);
    }
    // Set before the journal statements, so that they too wait for other connections.
    SetBusyTimeout(busyTimeoutMs);
    if (mReadOnly)
        return;
    std::string mode;
    if (execute("PRAGMA journal_mode", CollectText, &mode) != kOk)
        return;
    // WAL mode is stored in the file, so a database already switched needs no further change.
    if (mode == "wal" || mode == "WAL")
        return;
    execute("PRAGMA journal_mode=WAL");
}

void Database::SetBusyTimeout(int milliseconds)
{
    // The stored value also caps the shortened timeouts of ApplyWaitBound, and takes effect at the
    // next open if there is no connection now.
    mBusyTimeout = milliseconds;
    if (mBound && mConnection != nullptr)
        mApi->busy_timeout(mConnection, milliseconds);
}

// True means the old file was removed and a new one opened. After a refusal for being open
// elsewhere the old file is reopened, so the connection handle changes in that case too.
bool Database::ReCreateDatabase()
{
    if (!mBound)
        return false;
    if (mReadOnly)
    {
        VLOG("database", kLogError, "ReCreateDatabase refused: ", mPath, " is read-only");
        return false;
    }
    VLOG("database", kLogNotice, "ReCreateDatabase");
    CloseConnection();
    // Another connection, in this process or another, holds a shared lock: the file is not
    // ours to delete.
    const bool exclusive = LockShared() && ::flock(mLockFd, LOCK_EX | LOCK_NB) == 0;
    bool recreated = false;
    // The exclusive request does not wait: one other shared holder is enough to refuse.
    if (!exclusive)
    {
        VLOG("database", kLogError, "ReCreateDatabase refused: ", mPath, " is open elsewhere");
    }
    else
    {
        std::error_code ignored;
        // A single copy is kept; the next replacement overwrites it.
        if (fs::exists(mPath, ignored))
            fs::copy_file(mPath, mPath + ".damaged", fs::copy_options::overwrite_existing, ignored);
        fs::remove(mPath, ignored);
        // A log left behind belongs to the old file and must not be applied to the new one.
        fs::remove(mPath + "-wal", ignored);
        fs::remove(mPath + "-shm", ignored);
        ::flock(mLockFd, LOCK_SH);
        recreated = true;
    }
    // Needed after a refusal as well: the connection was closed above, and a failed change to the
    // exclusive lock can drop the shared one, which openDatabase takes again.
    openDatabase(mPath, mBusyTimeout);
    return recreated;
}

// One attempt, without the retries, log and counters that execute adds. Null params choose
// sqlite3_exec, which runs every statement in the text; the prepared path runs only the first.
int Database::ExecuteOnce(const std::string& sql, const SqlParams* params, SqlCollector collector, void* userData,
                          std::string& error, bool& collectorThrew)
{
    CollectorCall call{collector, userData};
    if (params == nullptr)
    {
        char* message = nullptr;
        const int code =
            mApi->exec(mConnection, sql.c_str(), collector != nullptr ? GuardedCollector : nullptr, &call, &message);
        // SQLite allocated this message, so it goes back through sqlite3_free once copied.
        if (message != nullptr)
        {
            error = message;
            mApi->free(message);
        }
        collectorThrew = call.threw;
        return code;
    }

    sqlite3_stmt* statement = nullptr;
    int code = mApi->prepare_v2(mConnection, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
    // SQLite returns success with a null statement for text that holds only blanks or a comment;
    // that becomes kError here.
    if (code != kOk || statement == nullptr)
    {
        error = LastErrorMessage();
        return code != kOk ? code : kError;
    }
    // SQLite would read an unbound placeholder as NULL, so two placeholders with one value are
    // refused rather than run.
    if (mApi->bind_parameter_count(statement) != static_cast<int>(params->size()))
    {
        mApi->finalize(statement);
        error = "wrong number of bound parameters";
        return kError;
    }
    for (size_t i = 0; i < params->size() && code == kOk; ++i)
    {
        // SQLite numbers placeholders from 1: params[0] goes to index 1.
        const int index = static_cast<int>(i) + 1;
        const SqlValue& value = (*params)[i];
        // The destructor value -1 is SQLITE_TRANSIENT, which makes SQLite copy the text during the
        // call.
        if (const auto* text = std::get_if<std::string>(&value))
            code = mApi->bind_text(statement, index, text->data(), static_cast<int>(text->size()),
                                  reinterpret_cast<Destructor>(-1));
        else if (const auto* number = std::get_if<std::int64_t>(&value))
            code = mApi->bind_int64(statement, index, *number);
        else if (const auto* real = std::get_if<double>(&value))
            code = mApi->bind_double(statement, index, *real);
        else
            code = mApi->bind_null(statement, index);
    }
    if (code != kOk)
    {
        error = LastErrorMessage();
        mApi->finalize(statement);
        return code;
    }
    std::vector<std::string> texts;
    std::vector<char*> values;
    std::vector<char*> names;
    for (;;)
    {
        code = mApi->step(statement);
        if (code != kRow)
            break;
        if (collector == nullptr)
            continue;
        const int count = mApi->column_count(statement);
        // Sized for the whole row before pointers into the strings are taken, so none of them
        // moves. The next row reuses the storage: a collector must copy what it wants to keep.
        texts.assign(static_cast<size_t>(count), {});
        values.assign(static_cast<size_t>(count), nullptr);
        names.assign(static_cast<size_t>(count), nullptr);
        for (int c = 0; c < count; ++c)
        {
            names[c] = const_cast<char*>(mApi->column_name(statement, c));
            // A NULL column keeps its null pointer, as with sqlite3_exec, and so differs from an
            // empty text.
            if (mApi->column_type(statement, c) == kNullType)
                continue;
            const unsigned char* text = mApi->column_text(statement, c);
            texts[c] = text != nullptr ? reinterpret_cast<const char*>(text) : "";
            values[c] = texts[c].data();
        }
        if (GuardedCollector(&call, count, values.data(), names.data()) != 0)
        {
            collectorThrew = call.threw;
            // The code sqlite3_exec also returns when its callback stops it, so both paths look
            // alike to execute.
            code = 4; // aborted
            break;
        }
    }
    // For a failed step, finalize repeats the same error, so the message read below still
    // describes it.
    const int finalCode = mApi->finalize(statement);
    if (code == kDone)
        return kOk;
    if (code == kRow || code == 4)
        return 4;
    error = LastErrorMessage();
    (void)finalCode;
    return code;
}

int Database::execute(const std::string& sql, SqlCollector collector, void* userData)
{
    if (!mBound)
        return kDatabaseUnbound;
    return execute(sql, SqlParams{}, collector, userData);
}

int Database::execute(const std::string& sql, const SqlParams& params, SqlCollector collector, void* userData)
{
    if (!mBound)
        return kDatabaseUnbound;
    VLOG("database", kLogNotice, "[execute] ", sql);
    if (mConnection == nullptr)
    {
        VLOG("database", kLogError, "[execute] query failed with error code 21 (no connection): ", sql);
        return 21;
    }
    // Transaction clears mInTransaction before it sends COMMIT or ROLLBACK, so those two are not
    // skipped here.
    if (mInTransaction && mTransactionLostCode != 0)
    {
        // SQLite rolled the transaction back: the rest of it must not run on its own.
        ++mFailureCount;
        mLastFailureCode = mTransactionLostCode;
        VLOG("database", kLogNotice, "[execute] skipped, the transaction ended with error code ", mTransactionLostCode,
             ": ", sql);
        return mTransactionLostCode;
    }
    // Texts without placeholders may hold several statements: they go through sqlite3_exec.
    const SqlParams* bound = params.empty() ? nullptr : &params;
    std::string error;
    bool threw = false;
    bool wasBusy = false;
    // Repeated before each attempt, because the time left until the deadline shrinks.
    ApplyWaitBound();
    int code = ExecuteOnce(sql, bound, collector, userData, error, threw);
    mLastAttempts = 1;
    // Up to four attempts, and each may first wait out the busy timeout: with 1000 ms and no
    // deadline that is 4 * 1000 + 3 * 50 = 4150 ms. kLocked is not retried.
    while (code == kBusy && !threw && mLastAttempts < 4 && RetryWithinWaitBound())
    {
        wasBusy = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        error.clear();
        ApplyWaitBound();
        code = ExecuteOnce(sql, bound, collector, userData, error, threw);
        ++mLastAttempts;
    }
    if (threw)
    {
        VLOG("database", kLogNotice, "[execute] PREVIOUS CMD THROW");
        // An exception in the collector surfaces only as a code: kBusy if an earlier attempt was
        // busy, else kError.
        code = wasBusy ? kBusy : kError;
        error.clear();
    }
    if (code == kOk)
    {
        // Compares the exact text that Transaction sends; "commit" or "COMMIT;" is not counted.
        if (sql == "COMMIT")
            ++mCommitCount;
        return kOk;
    }
    if (error.empty())
        error = "Unknown sqlite error";
    VLOG("database", kLogError, "[execute] query failed with error code ", code, " (", error, "): ", sql);
    ++mFailureCount;
    mLastFailureCode = code;
    // Many errors, such as a violated constraint, leave the transaction open. Autocommit being on
    // again shows that SQLite ended it, and the code is kept for the statements that follow and
    // for Commit.
    if (mInTransaction && mApi->get_autocommit(mConnection) != 0)
    {
        mTransactionLostCode = code;
        VLOG("database", kLogError, "[execute] the transaction was rolled back after error code ", code);
    }
    return code;
}

void Database::ApplyWaitBound()
{
    if (!mWaitDeadline || mConnection == nullptr)
        return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*mWaitDeadline
                                                                            - std::chrono::steady_clock::now());
    // With a timeout of 5000 ms and 1200 ms left, SQLite waits at most 1200 ms; past the deadline
    // it gets 0 and does not wait.
    const auto timeout = std::clamp<std::int64_t>(left.count(), 0, mBusyTimeout);
    mApi->busy_timeout(mConnection, static_cast<int>(timeout));
}

bool Database::RetryWithinWaitBound() const
{
    // The 50 ms pause must end before the deadline: with 40 ms left there is no further attempt.
    return !mWaitDeadline || std::chrono::steady_clock::now() + std::chrono::milliseconds(50) < *mWaitDeadline;
}

int Database::executeText(const std::string& sql, std::string& destination)
{
    return execute(sql, CollectText, &destination);
}

int Database::executeText(const std::string& sql, const SqlParams& params, std::string& destination)
{
    return execute(sql, params, CollectText, &destination);
}

void Database::Checkpoint(int mode)
{
    if (!mBound || mConnection == nullptr)
        return;
    int logFrames = 0;
    int checkpointed = 0;
    ApplyWaitBound();
    // The null name covers all attached databases. The outcome is not reported, so a caller cannot
    // tell whether the log was fully written back.
    mApi->wal_checkpoint_v2(mConnection, nullptr, mode, &logFrames, &checkpointed);
}

const char* Database::LastErrorMessage()
{
    if (!mBound || mConnection == nullptr)
        return "no connection";
    // The text belongs to the connection and a later call may change it; copy it at once.
    return mApi->errmsg(mConnection);
}

BoundedWait::BoundedWait(Database& database, std::chrono::milliseconds bound)
    : mDatabase(database)
    , mPrevious(database.mWaitDeadline)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // Nested bounds can only shorten the wait: with 200 ms left outside, an inner bound of 500 ms
    // keeps the 200.
    if (!mPrevious || deadline < *mPrevious)
        mDatabase.mWaitDeadline = deadline;
}

BoundedWait::~BoundedWait()
{
    mDatabase.mWaitDeadline = mPrevious;
    // Only the outermost guard restores the full timeout; inside another bound, ApplyWaitBound
    // sets it again before the next statement.
    if (!mPrevious)
        mDatabase.SetBusyTimeout(mDatabase.mBusyTimeout);
}

Transaction::Transaction(Database& database)
    : mDatabase(&database)
{
    // IMMEDIATE takes the write lock at once, so a busy database shows up here and not halfway
    // through the writes. If BEGIN fails, for example inside an open transaction, the flags of the
    // outer one stay untouched.
    mBeginCode = mDatabase->execute("BEGIN IMMEDIATE");
    if (mBeginCode == 0)
    {
        mDatabase->mInTransaction = true;
        mDatabase->mTransactionLostCode = 0;
    }
}

Transaction::~Transaction()
{
    if (!mCommitted && mBeginCode == 0)
    {
        // Read before the reset. A transaction that SQLite already rolled back gets no ROLLBACK,
        // which would only fail.
        const bool lost = mDatabase->mTransactionLostCode != 0;
        mDatabase->mInTransaction = false;
        mDatabase->mTransactionLostCode = 0;
        if (!lost)
            mDatabase->execute("ROLLBACK");
    }
}

int Transaction::Commit()
{
    if (mCommitted)
        return 0;
    // Set before anything can fail, so the destructor does nothing after a call to Commit,
    // whatever its result.
    mCommitted = true;
    if (mBeginCode != 0)
        return mBeginCode;
    const int lost = mDatabase->mTransactionLostCode;
    mDatabase->mInTransaction = false;
    mDatabase->mTransactionLostCode = 0;
    // The first error that ended the transaction is returned, and no COMMIT is sent for work
    // already undone.
    if (lost != 0)
        return lost;
    const int code = mDatabase->execute("COMMIT");
    // A COMMIT that fails as busy leaves the transaction open; without the ROLLBACK the next BEGIN
    // would fail.
    if (code != 0 && mDatabase->IsBound() && mDatabase->mConnection != nullptr
        && mDatabase->mApi->get_autocommit(mDatabase->mConnection) == 0)
        mDatabase->execute("ROLLBACK");
    return code;
}

int CollectText(void* destination, int count, char** values, char**)
{
    // Rows with more than one column are ignored, the last row wins, and no row at all leaves the
    // destination as it was. NULL becomes an empty text.
    if (count == 1)
        *static_cast<std::string*>(destination) = values[0] != nullptr ? values[0] : "";
    return 0;
}

int CollectTexts(void* destination, int count, char** values, char**)
{
    // Appends all columns of each row, left to right. NULLs are dropped, so an index does not tell
    // the column once a value may be NULL.
    auto* texts = static_cast<std::vector<std::string>*>(destination);
    for (int i = 0; i < count; ++i)
        if (values[i] != nullptr)
            texts->emplace_back(values[i]);
    return 0;
}

// The destination must be a std::uint64_t, although values are limited to 32 bits.
int CollectUnsigned(void* destination, int count, char** values, char**)
{
    if (count == 1)
    {
        const std::string text = values[0] != nullptr ? values[0] : "";
        // Throws for NULL, empty or non-numeric text; GuardedCollector turns that, like the range
        // error below for 4294967296, into a failed statement, and the destination keeps its
        // value.
        const unsigned long value = std::stoul(text);
        if (value > 0xFFFFFFFFul)
            throw std::out_of_range("stoul argument out of range");
        *static_cast<std::uint64_t*>(destination) = value;
    }
    return 0;
}

} // namespace Velmora::JuceVelmoraLib
