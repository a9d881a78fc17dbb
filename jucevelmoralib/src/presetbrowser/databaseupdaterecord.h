#pragma once

// What the last complete update of a preset database in this process found: the database's
// change count and the preset files as they were. A further browser controller of the process
// skips its own update while neither has changed since.

#include "jucevelmoralib/src/presetbrowser/database.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Velmora::JuceVelmoraLib {

class DatabaseUpdateRecord
{
public:
    // The record of key (the database and what else decides the update), shared by the
    // controllers that hold it and dropped with the last of them.
    static std::shared_ptr<DatabaseUpdateRecord> Get(const std::string& key, const std::string& databasePath,
                                                     const std::string& libraryName);

    DatabaseUpdateRecord(std::string databasePath, std::string libraryName);

    // True when an update ended, the preset files still give files and no connection has
    // written the database since.
    bool IsCurrent(std::uint64_t files);

    // After a complete update that began when the preset files gave files.
    void Record(std::uint64_t files);

private:
    std::mutex mMutex;
    const std::string mDatabasePath;
    const std::string mLibraryName;
    std::unique_ptr<Database> mWatch; // opened at the first record; sees the others' commits
    std::string mDataVersion;
    std::uint64_t mFiles = 0;
    bool mRecorded = false;
};

// Order-independent digest of every entry below presetsRoot (the database's own files left
// out) and of extraFile: path, type, size, modification and change times, inode.
std::uint64_t PresetFilesFingerprint(const std::string& presetsRoot, const std::string& extraFile);

} // namespace Velmora::JuceVelmoraLib
