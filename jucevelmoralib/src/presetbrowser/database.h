#pragma once

// The preset database connection: SQLite bound at run time, one connection per object,
// statements with optional bound parameters and row collectors.

#include "basictools/platform/library.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class DatabaseError : public std::runtime_error
{
public:
    DatabaseError(int code, const std::string& message)
        : std::runtime_error(message)
        , mCode(code)
    {
    }
    int GetCode() const { return mCode; }

private:
    std::int32_t mCode;
};

// Row callback: (user data, number of values, value texts (null for NULL), column names).
using SqlCollector = int (*)(void*, int, char**, char**);

// A value bound to a "?" of a statement.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using SqlParams = std::vector<SqlValue>;

// Answer of every statement while the library is not bound.
constexpr int kDatabaseUnbound = 57005;

// Whether new files can be made in a folder (the database's own and its log files). Tests
// replace it where permissions do not bind (root); nullptr restores the file system's answer.
using FolderWritableCheck = bool (*)(const std::string& folder);
void SetFolderWritableCheck(FolderWritableCheck check);

struct SqliteApi;

class Database
{
public:
    static constexpr const char* kDefaultLibrary = "libsqlite3.so.0";
    static constexpr int kDefaultBusyTimeoutMs = 1000;

    // Binds the library (a system library name), opens the file in WAL mode and re-creates
    // it when it is damaged. An existing file in a folder that cannot be written is opened
    // read-only and kept as it is. A failed open raises DatabaseError.
    explicit Database(const std::string& path, const std::string& libraryName = kDefaultLibrary,
                      int busyTimeoutMs = kDefaultBusyTimeoutMs);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the stored path. Raises DatabaseError when SQLite cannot open it.
    void openDatabase(const std::string& path, int busyTimeoutMs);

    // Closes and re-creates a damaged file: only when no other connection (of any process)
    // has it open; the old file is kept as path + ".damaged", its -wal/-shm files go with it.
    // True when the file was re-created.
    bool ReCreateDatabase();

    // Runs the SQL text (one or more statements). Returns the SQLite result code; never
    // raises. Busy statements are tried four times in all, 50 ms apart.
    int execute(const std::string& sql, SqlCollector collector = nullptr, void* userData = nullptr);
    // One statement with its "?" placeholders bound to params, in order.
    int execute(const std::string& sql, const SqlParams& params, SqlCollector collector = nullptr,
                void* userData = nullptr);
    int executeText(const std::string& sql, std::string& destination);
    int executeText(const std::string& sql, const SqlParams& params, std::string& destination);

    void Checkpoint(int mode);
    const char* LastErrorMessage();
    void SetBusyTimeout(int milliseconds);

    bool IsBound() const { return mBound; }
    // Opened read-only: every statement that writes fails.
    bool IsReadOnly() const { return mReadOnly; }
    const std::string& GetPath() const { return mPath; }
    // Attempts made by the last execute call (1 to 4).
    int GetLastAttempts() const { return mLastAttempts; }
    // Successful "COMMIT" statements run on this connection.
    std::uint64_t GetCommitCount() const { return mCommitCount; }
    // Statements that failed on this connection, and the code of the last of them.
    std::uint64_t GetFailureCount() const { return mFailureCount; }
    int GetLastFailureCode() const { return mLastFailureCode; }

private:
    friend class Transaction;
    friend class BoundedWait;
    int ExecuteOnce(const std::string& sql, const SqlParams* params, SqlCollector collector, void* userData,
                    std::string& error, bool& collectorThrew);
    void CloseConnection();
    // The busy timeout of the next attempt, and whether a busy statement may be tried again,
    // under the wait bound.
    void ApplyWaitBound();
    bool RetryWithinWaitBound() const;
    bool LockShared();
    void Unlock();

    Platform::SharedLibrary mSharedSQLite;
    // Entry points of the library, bound by name; each connection holds its own table, so
    // threads that open connections never write a table another thread reads.
    std::unique_ptr<SqliteApi> mApi;
    void* mConnection = nullptr;
    std::string mPath;
    int mBusyTimeout = kDefaultBusyTimeoutMs;
    bool mBound = false;
    bool mReadOnly = false;
    int mLastAttempts = 0;
    std::uint64_t mCommitCount = 0;
    std::uint64_t mFailureCount = 0;
    int mLastFailureCode = 0;
    int mLockFd = -1; // shared lock on path + ".lock" while the connection is open
    // Set while a Transaction is open; the code that made SQLite end it on its own (a full
    // disk, an I/O error), after which no statement of the transaction runs.
    bool mInTransaction = false;
    int mTransactionLostCode = 0;
    std::optional<std::chrono::steady_clock::time_point> mWaitDeadline;
};

// Bounds the time the connection's statements wait for another connection's lock, all of them
// together, while the object lives: a thread that must not freeze (the message thread) gets a
// busy answer instead. Bounds nest: the nearer deadline holds.
class BoundedWait
{
public:
    BoundedWait(Database& database, std::chrono::milliseconds bound);
    ~BoundedWait();
    BoundedWait(const BoundedWait&) = delete;
    BoundedWait& operator=(const BoundedWait&) = delete;

private:
    Database& mDatabase;
    std::optional<std::chrono::steady_clock::time_point> mPrevious;
};

// Doubles every single quote.
std::string EscapeSqlQuotes(const std::string& text);

// "BEGIN IMMEDIATE" at construction (the write lock is taken at once, so the transaction can
// never fail later on a lock upgrade); "ROLLBACK" on destruction unless committed. When SQLite
// ends the transaction itself after an error, the statements left in it fail with that error
// instead of running one by one outside it, and Commit reports it.
class Transaction
{
public:
    explicit Transaction(Database& database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Result code of "COMMIT" (0 success); a failed BEGIN, or the error that ended the
    // transaction, is reported here.
    int Commit();
    bool IsOpen() const { return mBeginCode == 0; }

private:
    Database* mDatabase;
    bool mCommitted = false;
    int mBeginCode = 0;
};

// Row collectors.
int CollectText(void* destination, int count, char** values, char** names);
int CollectTexts(void* destination, int count, char** values, char** names);
int CollectUnsigned(void* destination, int count, char** values, char** names);

} // namespace Velmora::JuceVelmoraLib
