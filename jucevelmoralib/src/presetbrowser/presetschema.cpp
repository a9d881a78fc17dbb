/*
 * Creates the tables of the SQLite preset database, fills its Instruments table from the
 * catalogue, and reads and writes the rows of its Status table. Statements go through the Database
 * object, which hands result rows to the Collect callbacks; those cast their destination pointer
 * back to the caller's container. Two Status rows together form an update mark: one holds the
 * state, the other the writer's name, and they belong together only while their timestamps are
 * equal. MarkDatabaseUpdate takes the mark, RefreshDatabaseUpdateMark keeps it young, and
 * ClearDatabaseUpdateMark sets it back to '0'. A further Status row holds a counter that wraps to
 * 0.
 */
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/presetbrowser/presetdatabase.h"
#include "jucevelmoralib/src/presetbrowser/updatemarkwriter.h"

#include "basictools/clog.h"
#include "basictools/platform/clock.h"

#include <filesystem>
#include <iostream>
#include <system_error>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;

// Whole seconds of the platform clock, used for the timestamps in Status and for the age of an
// update mark. The division drops the fraction.
std::uint64_t NowSeconds()
{
    const Platform::Ticks ticks = Platform::SystemTicks();
    // Zero or negative ticks give 0; cast to unsigned, a negative count would turn into a huge
    // time.
    return ticks <= 0 ? 0 : static_cast<std::uint64_t>(ticks / Platform::kTicksPerSecond);
}

// Gives one spelling for a file however its path was written: links and ".." are resolved,
// separators become forward slashes and a drive letter becomes upper case. Preset_Id.file_path is
// UNIQUE as text, so two spellings of one file would count as two.
std::string NormalisedPresetPath(const std::string& path)
{
    std::error_code error;
    // canonical needs the file to exist. The error_code form reports a missing file instead of
    // throwing, and the path is then kept as given, backslashes included.
    const fs::path canonical = fs::canonical(fs::path(path), error);
    std::string result = error ? path : canonical.generic_string();
    // Applies to the fallback path too: "c:/a" becomes "C:/a", while "/a/b" or "c:" stays as it
    // is. The size test comes first so that the indexes are valid.
    if (result.size() >= 3 && result[1] == ':' && (result[2] == '/' || result[2] == '\\'))
        result[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[0])));
    return result;
}

namespace {

// One step of CreateTables: the text printed before it runs, and its SQL, which may hold several
// statements, as for Booleans. The SQL is a std::string because the Preset_Id text is put together
// at run time.
struct TableText
{
    const char* progress;
    std::string sql;
};

// Lists the steps in the order they run. Tables may name others that come later, as
// Preset_Characteristics does with Preset_Id, because SQLite does not look up a foreign key's
// parent table at creation.
std::vector<TableText> TableTexts()
{
    // Both numbers are pasted into the SQL because a column default cannot be a bound parameter.
    // Where Preset_Id already exists, IF NOT EXISTS leaves its old defaults in place, so changing
    // these constants affects new tables only.
    const std::string variationDefault = std::to_string(kUndefinedVariationKey);
    const std::string featuredDefault = std::to_string(kDBNbPresetFeaturedMax);
    return {
        {"Creating table Status : ",
         "CREATE TABLE IF NOT EXISTS `Status` (`name` TEXT NOT NULL, `value` TEXT NOT NULL, `timestamp` TEXT NOT NULL, "
         "PRIMARY KEY(`name`));"},
        {"Creating table Booleans: ",
         "CREATE TABLE IF NOT EXISTS `Booleans` (`value` INTEGER NOT NULL, PRIMARY KEY(`value`)); "
         "INSERT OR IGNORE INTO Booleans VALUES (0),(1);"},
        {"Creating table Characteristics : ",
         "CREATE TABLE IF NOT EXISTS `Characteristics` (`key_id` INTEGER, `name` TEXT UNIQUE NOT NULL, "
         "PRIMARY KEY(`key_id`));"},
        {"Creating table Instruments : ",
         "CREATE TABLE IF NOT EXISTS `Instruments` (`key_id` INTEGER, `name` TEXT NOT NULL, `version` TEXT NOT NULL, "
         "`category_id` INTEGER, PRIMARY KEY(`key_id`));"},
        {"Creating table Packs : ",
         "CREATE TABLE IF NOT EXISTS `Packs` (`key_id` INTEGER, `name` TEXT NOT NULL, `factory` INTEGER DEFAULT 0, "
         "PRIMARY KEY(`key_id`), CONSTRAINT uc_Pack UNIQUE (name,factory));"},
        {"Creating table Preset_Characteristics : ",
         "CREATE TABLE IF NOT EXISTS `Preset_Characteristics` (`key_id` INTEGER NOT NULL, `preset_key` INTEGER, "
         "`characteristic_key` INTEGER, PRIMARY KEY(`key_id`), FOREIGN KEY(`preset_key`) REFERENCES "
         "Preset_Id(key_id), FOREIGN KEY(`characteristic_key`) REFERENCES Characteristics(key_id), CONSTRAINT "
         "uc_Preset_Char UNIQUE (preset_key,characteristic_key));"},
        {"Creating table Preset_Id : ",
         "CREATE TABLE IF NOT EXISTS `Preset_Id` (`key_id` INTEGER PRIMARY KEY, `name`\tTEXT NOT NULL, "
         "`type`\tINTEGER NOT NULL, `instrument_key` INTEGER NOT NULL, `sound_designer` INTEGER NOT NULL, "
         "`rating` REAL NOT NULL DEFAULT 0.0, `pack`\tINTEGER NOT NULL, `comment` TEXT NOT NULL DEFAULT '', "
         "`file_path` TEXT UNIQUE NOT NULL, `time_last_save` TEXT NOT NULL, `favorite`\tINTEGER DEFAULT 0, "
         "`instrument_variation_key_id`\tINTEGER DEFAULT "
             + variationDefault + ", `featured_idx` INTEGER DEFAULT " + featuredDefault
             + ", `mode`\tINTEGER DEFAULT 0, `hide_in_browser` INTEGER DEFAULT 0, `sample_duration` INTEGER DEFAULT 0, "
               "FOREIGN KEY(`instrument_key`) REFERENCES Instruments ( key_id ));"},
        {"Creating table Sound_Designers : ",
         "CREATE TABLE IF NOT EXISTS `Sound_Designers` (`key_id` INTEGER, `name` TEXT UNIQUE NOT NULL, "
         "PRIMARY KEY(`key_id`));"},
        {"Creating table Types : ",
         "CREATE TABLE IF NOT EXISTS `Types` (`key_id` INTEGER, `name` TEXT UNIQUE NOT NULL, PRIMARY KEY(`key_id`));"},
        {"Creating table Variations : ",
         "CREATE TABLE IF NOT EXISTS `Variations` (`key_id` INTEGER, `name` TEXT NOT NULL, `variation_idx` INTEGER "
         "DEFAULT 0, `instrument_id` INTEGER DEFAULT 0, PRIMARY KEY(`key_id`), CONSTRAINT uc_Variation UNIQUE "
         "(variation_idx,name,instrument_id));"},
        {"Creating table Preset_Playlists : ",
         "CREATE TABLE IF NOT EXISTS `Preset_Playlists` (`key_id` INTEGER NOT NULL, `preset_key` INTEGER DEFAULT -1, "
         "`playlist_key` INTEGER, `idx` INTEGER DEFAULT 0, PRIMARY KEY(`key_id`), FOREIGN KEY(`preset_key`) "
         "REFERENCES Preset_Id(key_id), FOREIGN KEY(`playlist_key`) REFERENCES Playlists(key_id));"},
        {"Creating table Playlists : ",
         "CREATE TABLE IF NOT EXISTS `Playlists` (`key_id` INTEGER, `name` TEXT NOT NULL DEFAULT '', `idx` INTEGER "
         "DEFAULT 0, `instrument_id` INTEGER DEFAULT 0, `factory` INTEGER DEFAULT 0, PRIMARY KEY(`key_id`));"},
        {"Creating table Preset_ProductIds: ",
         "CREATE TABLE IF NOT EXISTS `Preset_ProductIds` (`key_id` INTEGER NOT NULL, `preset_key` INTEGER NOT NULL, "
         "`product_id` INTEGER NOT NULL, PRIMARY KEY(`key_id`), FOREIGN KEY(`preset_key`) REFERENCES "
         "Preset_Id(key_id), CONSTRAINT uc_Preset_ProductId UNIQUE (preset_key,product_id));"},
        {"Creating table Purchasable_Packs: ",
         "CREATE TABLE `Purchasable_Packs` (`product_id` INTEGER NOT NULL, `instrument_id` INTEGER DEFAULT 0, "
         "`name` TEXT NOT NULL, `buy_url` TEXT NOT NULL, `baseline` TEXT NOT NULL, `description` TEXT NOT NULL, "
         "`price` TEXT, `is_free` INTEGER DEFAULT 0, `preset_count` INTEGER DEFAULT 0, `icons_folder` TEXT NOT NULL "
         "DEFAULT '', `parents` TEXT NOT NULL DEFAULT '', `title_color` TEXT NOT NULL DEFAULT '', `bg_color` TEXT NOT "
         "NULL DEFAULT '', `base_price` TEXT DEFAULT '', `is_currently_free` INTEGER DEFAULT 0, `offer_label` TEXT "
         "NOT NULL DEFAULT '', `discount` TEXT NOT NULL DEFAULT '', PRIMARY KEY(`product_id`,`instrument_id`));"},
        {"Creating table Purchasable_Packs_Preview: ",
         "CREATE TABLE `Purchasable_Packs_Preview` (`key_id` INTEGER NOT NULL, `product_id` INTEGER NOT NULL, "
         "`instrument_id` INTEGER DEFAULT 0, `name` TEXT NOT NULL, PRIMARY KEY(`key_id`), FOREIGN KEY(`product_id`) "
         "REFERENCES Purchasable_Packs(product_id), FOREIGN KEY(`instrument_id`) REFERENCES "
         "Purchasable_Packs(instrument_id), CONSTRAINT uc_Pack_Preview UNIQUE (product_id,instrument_id,name));"},
        {"Creating table Preset_Metadata: ",
         "CREATE TABLE IF NOT EXISTS `Preset_Metadata` (`key_id` INTEGER NOT NULL, `preset_key` INTEGER NOT NULL, "
         "`name` TEXT NOT NULL, `value` TEXT NOT NULL, PRIMARY KEY(`key_id`), FOREIGN KEY(`preset_key`) REFERENCES "
         "Preset_Id(key_id), CONSTRAINT uc_Metadata UNIQUE (preset_key,name));"},
    };
}

} // namespace

// Runs the steps inside one transaction and returns true only when each step and the commit
// succeeded.
bool CreateTables(Database& db)
{
    Transaction transaction(db);
    bool allCreated = transaction.IsOpen();
    // A failed step does not end the loop, so the output shows the result of each table and not
    // just the first failure.
    for (const TableText& table : TableTexts())
    {
        std::cout << table.progress;
        const int code = db.execute(table.sql);
        if (code == 0)
            std::cout << "success" << std::endl;
        else
        {
            std::cout << "fail (" << code << ")" << std::endl;
            allCreated = false;
        }
    }
    if (!allCreated)
    {
        VLOG("database", kLogError, "CreateTables failed; nothing created");
        return false; // the transaction rolls back
    }
    return transaction.Commit() == 0;
}

// Writes a row for each name the catalogue knows, with the catalogue index as key_id. Unknown
// names are skipped without counting as a failure. The keys list is emptied and filled only when
// clear is true; otherwise it is left untouched, and with no names and clear set it ends up empty.
void AddInstruments(Database& db, const std::vector<std::string>& names, bool clear, std::vector<std::string>* keys)
{
    if (clear && keys != nullptr)
        keys->clear();
    if (names.empty())
        return;
    std::cout << "Adding Instruments : ";
    bool written = true;
    for (const std::string& name : names)
    {
        // The display name is tried first; a result of 0 leads to a second lookup by the other
        // name.
        std::int32_t index = GetInstrumentIndexFromDisplayName(name);
        if (index == 0)
            index = GetInstrumentIndexFromName(name);
        // The range test must come before the version lookup, which takes the index as unsigned.
        // An entry whose version number is 0 is left out.
        if (index < 0 || index >= static_cast<std::int32_t>(kInstrumentCatalogueSize) || name.empty()
            || GetInstrumentVersionNumber(static_cast<std::uint32_t>(index)) == 0)
            continue;
        // The four values serve both statements below, so their order must match the comparison in
        // the SELECT as well as the column list of the INSERT.
        const auto entry = static_cast<std::uint32_t>(index);
        // A read-only file keeps its rows; the keys are the catalogue's either way. A row that
        // already holds these values is not written again (a write tells every other
        // connection that the database changed).
        const SqlParams row{std::int64_t{index}, name, std::to_string(GetInstrumentVersionNumber(entry)),
                            std::int64_t{GetInstrumentCategory(entry)}};
        std::uint64_t same = 0;
        // The row is written when the count query fails or does not find exactly one identical
        // row. For example, a changed version gives a count of 0 and the row is replaced.
        if (!db.IsReadOnly() &&
            (db.execute("SELECT COUNT(*) FROM Instruments WHERE key_id = ? AND name = ? AND version = ? AND "
                        "category_id = ?",
                        row, CollectUnsigned, &same) != 0 ||
             same != 1))
            written = db.execute("INSERT OR REPLACE INTO Instruments (key_id, name, version, category_id) VALUES "
                                 "(?, ?, ?, ?)",
                                 row)
                    == 0
                && written;
        // Reached even when the write failed or was not needed, so the list follows the accepted
        // names in their order, duplicates included.
        if (clear && keys != nullptr)
            keys->push_back(std::to_string(index));
    }
    std::cout << (written ? "success" : "fail") << std::endl;
}

// Row callback for GetStatus: expects value and timestamp, in that order, and a pair as
// destination. Rows with another column count are ignored.
int CollectStatus(void* destination, int count, char** values, char**)
{
    if (count == 2)
    {
        auto* status = static_cast<std::pair<std::string, std::uint64_t>*>(destination);
        status->first = values[0] != nullptr ? values[0] : "";
        status->second = std::stoull(values[1] != nullptr ? values[1] : "");
    }
    return 0;
}

// name is the primary key of Status, so an existing row is replaced, and its timestamp is renewed
// even when the value is the same.
int SetStatus(Database& db, const std::string& name, const std::string& value)
{
    return db.execute("INSERT OR REPLACE INTO Status (name, value, timestamp) VALUES (?, ?, ?)",
                      {name, value, std::to_string(NowSeconds())});
}

// Both outputs are overwritten in every case. A name without a row gives "" and 0 with a return
// code of 0, so the code alone does not tell whether the row exists.
int GetStatus(Database& db, const std::string& name, std::string& value, std::uint64_t& timestamp)
{
    std::pair<std::string, std::uint64_t> status{"", 0};
    const int code = db.execute("SELECT value,timestamp FROM Status WHERE name = ?", {name}, CollectStatus, &status);
    value = status.first;
    timestamp = status.second;
    return code;
}

// Reads the mark and its writer with one query. With both rows stamped 500 the writer's name is
// returned; with the mark at 500 and the writer row at 400 the writer is "", as the name belongs
// to an earlier mark.
int GetDatabaseUpdateMark(Database& db, DatabaseUpdateMark& mark)
{
    mark = {};
    std::vector<std::string> texts;
    // The writer row tells who wrote the mark only when both were written together.
    const int code = db.execute("SELECT d.value, d.timestamp, IFNULL((SELECT w.value FROM Status w WHERE w.name = ? "
                                "AND w.timestamp = d.timestamp), '') FROM Status d WHERE d.name = ?",
                                {std::string(kStatusDBUpdateWriter), std::string(kStatusDBUpdate)}, CollectTexts,
                                &texts);
    // One row delivers three texts. Without a mark row there are none, and the function returns 0
    // with mark in its default state.
    if (code != 0 || texts.size() != 3)
        return code;
    mark.value = texts[0];
    try
    {
        mark.timestamp = std::stoull(texts[1]);
    }
    catch (const std::exception&)
    {
        // An unreadable timestamp becomes 0, which makes the mark look very old to
        // UpdateMarkBlocks.
        mark.timestamp = 0;
    }
    mark.writer = texts[2];
    return 0;
}

// Decides whether a mark found in the database keeps this writer from starting an update. It
// blocks only while its value is not "0", it belongs to someone else, it is recent, and its writer
// is not known to be gone.
bool UpdateMarkBlocks(const DatabaseUpdateMark& mark, const std::string& writer, std::uint64_t now)
{
    // An empty writer never counts as the owner; otherwise two callers without a name would take
    // each other's marks for their own.
    if (mark.value == "0" || (!writer.empty() && mark.writer == writer))
        return false;
    // The distance is taken in both directions, since unsigned subtraction would wrap: with now at
    // 100 and a mark at 130 the age is 30. A mark stamped far in the future therefore also goes
    // stale.
    const std::uint64_t age = now > mark.timestamp ? now - mark.timestamp : mark.timestamp - now;
    if (age >= kDBUpdateStaleSeconds)
        return false;
    // A mark without a writer name cannot be checked for a living writer, so it blocks until its
    // age runs out.
    return mark.writer.empty() || !UpdateMarkWriterGone(mark.writer);
}

// Tries to take the mark for writer. The earlier mark is returned in previous, so the caller can
// see what was there; when that mark blocks, the code stays 0 and nothing is written, so taken has
// to be checked as well.
UpdateMarkExchange MarkDatabaseUpdate(Database& db, const std::string& value, const std::string& writer)
{
    UpdateMarkExchange exchange;
    db.Checkpoint(1);
    // Reading the old mark, judging it and writing the new one share this transaction.
    Transaction transaction(db);
    if (!transaction.IsOpen())
    {
        exchange.code = transaction.Commit();
        return exchange;
    }
    exchange.code = GetDatabaseUpdateMark(db, exchange.previous);
    const std::uint64_t now = NowSeconds();
    if (exchange.code != 0 || UpdateMarkBlocks(exchange.previous, writer, now))
    {
        // Another instance's mark stays as it is: only its writer refreshes it.
        transaction.Commit();
        return exchange;
    }
    // One string stamps both rows. Equal timestamps are what ties the writer's name to the mark,
    // so two separate clock reads could break the pair.
    const std::string time = std::to_string(now);
    exchange.code = db.execute("INSERT OR REPLACE INTO Status (name, value, timestamp) VALUES (?, ?, ?), (?, ?, ?)",
                               {std::string(kStatusDBUpdate), value, time, std::string(kStatusDBUpdateWriter), writer,
                                time});
    const int commitCode = transaction.Commit();
    // The error of the INSERT takes precedence; the commit's code is reported only when the INSERT
    // went well.
    if (exchange.code == 0)
        exchange.code = commitCode;
    exchange.taken = exchange.code == 0;
    db.Checkpoint(1);
    return exchange;
}

// Renews the timestamp of a running update so that others do not see it as stale. Ownership is
// checked within the UPDATE itself: the mark must be '1' and the paired writer row must hold this
// name. False means the mark is no longer this writer's or the statement failed.
bool RefreshDatabaseUpdateMark(Database& db, const std::string& writer)
{
    if (writer.empty())
        return false;
    std::vector<std::string> refreshed;
    db.execute("UPDATE Status SET timestamp = ? WHERE name IN (?, ?) AND EXISTS (SELECT 1 FROM Status d JOIN Status w "
               "ON w.name = ? AND w.timestamp = d.timestamp WHERE d.name = ? AND d.value = '1' AND w.value = ?) "
               "RETURNING name",
               {std::to_string(NowSeconds()), std::string(kStatusDBUpdate), std::string(kStatusDBUpdateWriter),
                std::string(kStatusDBUpdateWriter), std::string(kStatusDBUpdate), writer},
               CollectTexts, &refreshed);
    // Both rows have to be renewed together; the returned names show how many were changed.
    return refreshed.size() == 2;
}

// Sets the mark to '0', creating the row if needed, unless a different named writer holds it. In
// that case the SELECT yields no row and the call still returns 0. An empty writer clears only
// marks that have no paired name. The writer row is not touched.
int ClearDatabaseUpdateMark(Database& db, const std::string& writer)
{
    return db.execute("INSERT INTO Status (name, value, timestamp) SELECT ?, '0', ? WHERE NOT EXISTS (SELECT 1 FROM "
                      "Status d JOIN Status w ON w.name = ? AND w.timestamp = d.timestamp WHERE d.name = ? AND "
                      "d.value <> '0' AND w.value <> '' AND w.value <> ?) ON CONFLICT(name) DO UPDATE SET value = "
                      "excluded.value, timestamp = excluded.timestamp",
                      {std::string(kStatusDBUpdate), std::to_string(NowSeconds()), std::string(kStatusDBUpdateWriter),
                       std::string(kStatusDBUpdate), writer});
}

// Advances the counter and returns the stored value as text, or an empty string when the statement
// failed.
std::string IncrementUpdateCounter(Database& db, bool checkpoint)
{
    // One statement: two instances counting at once never write the same next value.
    std::vector<std::string> next;
    // A missing row starts at '0', '41' becomes '42', and '4294967295', the largest 32-bit value,
    // goes back to '0', as does text that is empty or not all digits. The length limit of ten
    // keeps the cast within SQLite's integer range.
    db.execute("INSERT INTO Status (name, value, timestamp) VALUES (?, '0', ?) ON CONFLICT(name) DO UPDATE SET "
               "value = CASE WHEN value <> '' AND value NOT GLOB '*[^0-9]*' AND length(value) <= 10 "
               "AND CAST(value AS INTEGER) < 4294967295 THEN CAST(CAST(value AS INTEGER) + 1 AS TEXT) ELSE '0' END, "
               "timestamp = excluded.timestamp RETURNING value",
               {std::string(kStatusUpdateCounter), std::to_string(NowSeconds())}, CollectTexts, &next);
    if (checkpoint && db.IsBound())
        db.Checkpoint(0);
    return next.size() == 1 ? next.front() : std::string();
}

// Appends one pair per two-column row, in row order and with duplicates kept; NULL becomes an
// empty string.
int CollectKeyPathPairs(void* destination, int count, char** values, char**)
{
    if (count == 2)
        static_cast<std::vector<std::pair<std::string, std::string>>*>(destination)
            ->emplace_back(values[0] != nullptr ? values[0] : "", values[1] != nullptr ? values[1] : "");
    return 0;
}

// Files each three-column row under its first column, with the other two as the entry. A later row
// with the same key replaces the earlier one.
int CollectStoredPresetFiles(void* destination, int count, char** values, char**)
{
    if (count == 3)
        (*static_cast<StoredPresetFiles*>(destination))[values[0] != nullptr ? values[0] : ""] = {
            values[1] != nullptr ? values[1] : "", values[2] != nullptr ? values[2] : ""};
    return 0;
}

} // namespace Velmora::JuceVelmoraLib
