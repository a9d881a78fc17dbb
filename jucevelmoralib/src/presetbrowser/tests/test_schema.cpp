#include "presetbrowsertestutil.h"

#include "basictools/platform/clock.h"

using namespace BrowserTest;

namespace {

const std::vector<std::string> kTables = {"Booleans", "Characteristics", "Instruments", "Packs",
    "Playlists", "Preset_Characteristics", "Preset_Id", "Preset_Metadata", "Preset_Playlists", "Preset_ProductIds",
    "Purchasable_Packs", "Purchasable_Packs_Preview", "Sound_Designers", "Status", "Types", "Variations"};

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

Velmora::Platform::Ticks gNow = 0;
Velmora::Platform::Ticks FakeSystemTicks()
{
    return gNow;
}

struct ClockScope
{
    explicit ClockScope(std::uint64_t seconds)
    {
        Set(seconds);
        Velmora::Platform::SetTickSources(nullptr, FakeSystemTicks);
    }
    ~ClockScope() { Velmora::Platform::SetTickSources(nullptr, nullptr); }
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
    EXPECT_EQ(Texts(model.mDatabase, "SELECT key_id, name, version, category_id FROM Instruments"),
              (std::vector<std::string>{"7", "Halx V3", std::to_string(GetInstrumentVersionNumber(7)),
                                        std::to_string(GetInstrumentCategory(7))}));
    EXPECT_EQ(model.mInstrumentKeys, std::vector<std::string>{"7"});
    EXPECT_GE(model.mResultRows.capacity(), 10000u);
    EXPECT_EQ(Text(model.mDatabase,
                   "SELECT dflt_value FROM pragma_table_info('Preset_Id') WHERE name = 'featured_idx'"),
              "10000");
}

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
    testing::internal::CaptureStdout();
    EXPECT_TRUE(CreateTables(fresh));
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("fail"), std::string::npos);
}

TEST(Schema, MarkDatabaseUpdateAndTheStaleMarkRule)
{
    struct Case
    {
        const char* previous; // nullptr: no row
        std::uint64_t age;
        bool otherUpdating;
    };
    const std::uint64_t now = 1'800'000'000;
    for (const Case& c : {Case{nullptr, 0, false}, Case{"1", 30, true}, Case{"1", 120, true}, Case{"1", 121, false},
                          Case{"1", 600, false}, Case{"0", 5, false}, Case{"", 5, true}})
    {
        TempDir dir;
        PresetBrowserModel model(dir / "db.db3", Instruments());
        ClockScope clock(now - c.age);
        if (c.previous != nullptr)
        {
            ASSERT_EQ(SetStatus(model.mDatabase, kStatusDBUpdate, c.previous), 0);
        }
        clock.Set(now);
        std::string value = "1";
        std::uint64_t timestamp = 99;
        const int code = MarkDatabaseUpdate(model.mDatabase, value, timestamp);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(value, c.previous != nullptr ? c.previous : "");
        EXPECT_EQ(timestamp, c.previous != nullptr ? now - c.age : 0u);
        EXPECT_EQ(OtherInstanceUpdating(code, value, timestamp, now), c.otherUpdating)
            << (c.previous ? c.previous : "none") << " " << c.age;
        EXPECT_EQ(Text(model.mDatabase, "SELECT value || '@' || timestamp FROM Status WHERE name = 'DBUpdate'"),
                  "1@" + std::to_string(now));
    }
    EXPECT_TRUE(OtherInstanceUpdating(5, "0", 0, now)); // a failed exchange waits
}

TEST(Schema, MarkDatabaseUpdateTakesTheWriteLockFirst)
{
    TempDir dir;
    PresetBrowserModel model(dir / "db.db3", Instruments());
    Database other(dir / "db.db3");
    ASSERT_EQ(other.execute("BEGIN IMMEDIATE"), 0);
    model.mDatabase.SetBusyTimeout(1);
    std::string value = "1";
    std::uint64_t timestamp = 0;
    EXPECT_EQ(MarkDatabaseUpdate(model.mDatabase, value, timestamp), 5);
    EXPECT_EQ(value, "1");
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
    EXPECT_EQ(counter(), "0");
    IncrementUpdateCounter(db);
    IncrementUpdateCounter(db);
    EXPECT_EQ(counter(), "2");
    SetStatus(db, kStatusUpdateCounter, "abc");
    IncrementUpdateCounter(db);
    EXPECT_EQ(counter(), "0");
}
