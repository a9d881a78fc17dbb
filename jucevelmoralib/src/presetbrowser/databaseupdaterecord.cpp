#include "jucevelmoralib/src/presetbrowser/databaseupdaterecord.h"

#include "basictools/clog.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;

namespace {

std::mutex& RecordsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::weak_ptr<DatabaseUpdateRecord>>& Records()
{
    static std::map<std::string, std::weak_ptr<DatabaseUpdateRecord>> records;
    return records;
}

std::uint64_t Mix(std::uint64_t value)
{
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdull;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ull;
    value ^= value >> 33;
    return value;
}

std::uint64_t EntryDigest(const std::string& path)
{
    struct stat status{};
    std::uint64_t digest = Mix(std::hash<std::string>{}(path));
    if (::lstat(path.c_str(), &status) != 0)
        return Mix(digest ^ 0x9e3779b97f4a7c15ull);
    const std::uint64_t fields[] = {static_cast<std::uint64_t>(status.st_mode),
                                    static_cast<std::uint64_t>(status.st_size),
                                    static_cast<std::uint64_t>(status.st_mtim.tv_sec),
                                    static_cast<std::uint64_t>(status.st_mtim.tv_nsec),
                                    static_cast<std::uint64_t>(status.st_ctim.tv_sec),
                                    static_cast<std::uint64_t>(status.st_ctim.tv_nsec),
                                    static_cast<std::uint64_t>(status.st_ino)};
    for (std::uint64_t field : fields)
        digest = Mix(digest ^ field);
    return digest;
}

bool IsDatabaseFile(const std::string& name, const std::string& database)
{
    return name.rfind(database, 0) == 0;
}

} // namespace

std::uint64_t PresetFilesFingerprint(const std::string& presetsRoot, const std::string& extraFile)
{
    std::uint64_t sum = EntryDigest(presetsRoot);
    std::uint64_t count = 1;
    std::error_code error;
    fs::recursive_directory_iterator it(presetsRoot, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error))
    {
        const fs::path& path = it->path();
        // The database's own files change with every write; its writes are seen otherwise.
        if (it.depth() == 0 && IsDatabaseFile(path.filename().string(), "db.db3"))
            continue;
        sum += EntryDigest(path.string());
        ++count;
    }
    if (error)
        sum += Mix(static_cast<std::uint64_t>(error.value()) + 0x51ed27ull);
    if (!extraFile.empty())
        sum += EntryDigest(extraFile);
    return Mix(sum ^ Mix(count));
}

std::shared_ptr<DatabaseUpdateRecord> DatabaseUpdateRecord::Get(const std::string& key,
                                                                const std::string& databasePath,
                                                                const std::string& libraryName)
{
    std::lock_guard<std::mutex> lock(RecordsMutex());
    auto& records = Records();
    for (auto it = records.begin(); it != records.end();)
        it = it->second.expired() ? records.erase(it) : std::next(it);
    if (auto found = records[key].lock())
        return found;
    auto record = std::make_shared<DatabaseUpdateRecord>(databasePath, libraryName);
    records[key] = record;
    return record;
}

DatabaseUpdateRecord::DatabaseUpdateRecord(std::string databasePath, std::string libraryName)
    : mDatabasePath(std::move(databasePath))
    , mLibraryName(std::move(libraryName))
{
}

bool DatabaseUpdateRecord::IsCurrent(std::uint64_t files)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mRecorded || mWatch == nullptr || files != mFiles)
        return false;
    std::string version;
    return mWatch->executeText("PRAGMA data_version", version) == 0 && !version.empty() && version == mDataVersion;
}

void DatabaseUpdateRecord::Record(std::uint64_t files)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRecorded = false;
    try
    {
        if (mWatch == nullptr)
            mWatch = std::make_unique<Database>(mDatabasePath, mLibraryName);
        if (!mWatch->IsBound() || mWatch->executeText("PRAGMA data_version", mDataVersion) != 0 ||
            mDataVersion.empty())
            return;
        mFiles = files;
        mRecorded = true;
    }
    catch (const std::exception& error)
    {
        VLOG("database", kLogWarning, "no record of the database update: ", error.what());
        mWatch.reset();
    }
}

} // namespace Velmora::JuceVelmoraLib
