#pragma once

// The preset database "db.db3": schema, version, status records shared between instances,
// and the row, link, vocabulary, variation and featured writers on one connection.

#include "jucevelmoralib/src/preset/presetdataid.h"
#include "jucevelmoralib/src/presetbrowser/database.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Velmora::JuceVelmoraLib {

constexpr int kPresetDatabaseVersion = 20;
constexpr int kDBNbPresetFeaturedMax = 10000;
constexpr int kUndefinedVariationKey = 1;
// Status rows: a full update is running; generation of the content; who wrote the first
// (with the same timestamp).
constexpr const char* kStatusDBUpdate = "DBUpdate";
constexpr const char* kStatusUpdateCounter = "UpdateCounter";
constexpr const char* kStatusDBUpdateWriter = "DBUpdateWriter";
// Another instance's "DBUpdate" mark not refreshed for this long no longer blocks a full
// update of ours; the instance that runs one refreshes its mark more often.
constexpr std::uint64_t kDBUpdateStaleSeconds = 121;
constexpr std::uint64_t kDBUpdateRefreshSeconds = 30;

// Whole seconds since 1970 (the platform layer's wall clock, injectable in tests).
std::uint64_t NowSeconds();

// Absolute, canonical, '/'-separated; the given text when the path cannot be resolved.
std::string NormalisedPresetPath(const std::string& path);

// The sixteen tables in one transaction; the progress of each goes to the standard output.
// True when every statement succeeded (else everything is rolled back).
bool CreateTables(Database& db);
// Instruments rows for the known names; keys receives the decimal catalogue indices when
// clear is set (emptied first).
void AddInstruments(Database& db, const std::vector<std::string>& names, bool clear, std::vector<std::string>* keys);

int SetStatus(Database& db, const std::string& name, const std::string& value);
int GetStatus(Database& db, const std::string& name, std::string& value, std::uint64_t& timestamp);
// The "DBUpdate" mark and its writer ("" when unknown: none was written with it).
struct DatabaseUpdateMark
{
    std::string value;
    std::uint64_t timestamp = 0;
    std::string writer;
};
int GetDatabaseUpdateMark(Database& db, DatabaseUpdateMark& mark);
// True when the mark keeps writer from running the full update: a value other than "0" of
// another writer, refreshed less than the stale time ago, whose writer is not known to be gone.
bool UpdateMarkBlocks(const DatabaseUpdateMark& mark, const std::string& writer, std::uint64_t now);

struct UpdateMarkExchange
{
    int code = 0; // not 0: nothing was read or written
    DatabaseUpdateMark previous;
    bool taken = false; // the new value was written: writer holds the mark
};
// Test-and-set of "DBUpdate" under the write lock: writes value for writer unless the mark
// before blocks it (then nothing is written).
UpdateMarkExchange MarkDatabaseUpdate(Database& db, const std::string& value, const std::string& writer);
// The holder's refresh of its "1" mark while it updates; false (nothing written) when the mark
// is not writer's. Runs inside or outside an open transaction.
bool RefreshDatabaseUpdateMark(Database& db, const std::string& writer);
// The end of writer's full update: "DBUpdate" becomes "0" unless another writer holds it.
int ClearDatabaseUpdateMark(Database& db, const std::string& writer);
// Counts a change of the presets for every instance on the file; the new value, empty when it
// could not be written.
std::string IncrementUpdateCounter(Database& db, bool checkpoint = true);

// Row collectors of the scan.
int CollectStatus(void* destination, int count, char** values, char** names);
int CollectKeyPathPairs(void* destination, int count, char** values, char** names);
int CollectStoredPresetFiles(void* destination, int count, char** values, char** names);

using StoredPresetFiles = std::map<std::string, std::pair<std::string, std::string>>;

// Writers of preset rows and their links on one connection. Outside texts are always bound.
class PresetRows
{
public:
    explicit PresetRows(Database& db)
        : mDb(db)
    {
    }

    int QueryInt(const std::string& sql, const SqlParams& params = {});

    int GetOrAddPack(const std::string& name, bool factory);
    int GetOrAddSoundDesigner(const std::string& name);
    int GetOrAddType(const std::string& name);
    int FindPack(const std::string& name, bool factory);
    int FindSoundDesigner(const std::string& name);
    int FindType(const std::string& name);
    void AddInstrument(std::int32_t index);
    void AddCharacteristicNames(const std::vector<std::string>& names);
    // False (links unchanged, error logged) when a name is missing or given twice.
    bool linkPresetToCharacteristics(const std::vector<std::string>& names, std::int64_t key);
    void WritePresetProductIds(std::int64_t key, const std::vector<std::int32_t>& ids);
    void WritePresetMetadata(std::int64_t key, const std::map<std::string, std::string>& metadata);

    // Inserts the row of the normalised path, or updates the row that path already has in
    // place (its key, links and playlist entries stay). Returns the key.
    int InsertPresetRow(const PresetDataId& id, int typeKey, int designerKey, int packKey, int variationKey,
                        const std::string& path, std::uint64_t time, bool hideInBrowser);
    void UpdatePresetRow(std::int64_t key, int designerKey, const PresetDataId& id, std::uint64_t time, int typeKey,
                         int packKey, int variationKey, const std::string& name, const std::string& path,
                         bool writeComment, bool hideInBrowser, bool writeMetadata);

    // Row of a saved preset; key, or -1 when the row could not be written.
    int AddOrUpdatePreset(const PresetDataId& id, const std::string& path, std::uint64_t time, bool useTransaction);
    int addPresetFromFile(const PresetDataId& id, const std::string& path, std::uint64_t time, bool useTransaction,
                          bool hideInBrowser);
    void updatePresetFromFile(const PresetDataId& id, std::int64_t key, std::uint64_t time, bool hideInBrowser);

    // Variations.
    int GetVariationKey(std::int32_t variation, std::uint32_t instrument, bool addOrRename);
    void populateVariationsTable();
    void populateVariations();
    bool updatePresetVariation(const std::string& path);
    int GetVariationIndexOfKey(int key);

    // Featured order from "presets.featured.xml" of the presets folder.
    void populateFeatured(const std::string& presetsFolder);

    // Removes packs (but "User"), types, designers and characteristics no preset uses.
    void RemoveUnusedPacksAndTypes(bool useTransaction);

private:
    Database& mDb;
};

} // namespace Velmora::JuceVelmoraLib
