#include "presetbrowsertestutil.h"

#include "basictools/clog.h"

#include <mutex>

using namespace BrowserTest;

namespace {

class LogLines : public Velmora::CLog::Output
{
public:
    LogLines() { Velmora::CLog::GetInstance()->SetOutput(this); }
    ~LogLines() override { Velmora::CLog::GetInstance()->SetOutput(nullptr); }
    void Write(const std::string& line) override
    {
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
    holder.execute("PRAGMA locking_mode=EXCLUSIVE");
    ASSERT_EQ(holder.execute("BEGIN EXCLUSIVE"), 0);
    holder.execute("INSERT INTO t VALUES (1)");
    LogLines log;
    {
        Database second(path, Database::kDefaultLibrary, 5);
        EXPECT_TRUE(log.Contains("busy; database kept"));
        EXPECT_FALSE(log.Contains("refused"));
    }
    holder.execute("COMMIT");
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
    const int refreshes = controller.GetRefreshCount();
    controller.SelectPlaylist(0);
    controller.SetPlaylistMode(true);
    EXPECT_TRUE(controller.IsPlaylistMode());
    EXPECT_EQ(controller.GetCategory(), 0);
    EXPECT_EQ(controller.GetMultiMode(), 0);
    EXPECT_EQ(controller.GetRefreshCount(), refreshes + 1);
    controller.SetCategory(1);
    EXPECT_FALSE(controller.IsPlaylistMode());
    EXPECT_EQ(controller.GetSelectedPlaylist(), -1);
}

TEST_F(ControllerTest, SortKeysFromTheResultHeader)
{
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
    controller.timerCallback(0);
    EXPECT_EQ(Text(db, "SELECT category_id FROM Instruments WHERE key_id = 7"),
              std::to_string(GetInstrumentCategory(7)));
    EXPECT_EQ(controller.GetRefreshCount(), refreshes + 1);
}

TEST(ControllerPlaylists, SavedWhenDestroyedAfterTheUpdate)
{
    TempDir dir;
    std::vector<std::string> events;
    BrowserControllerOptions options;
    options.playlists.saveToFile = [&](PresetBrowserController&) { events.push_back("saved"); };
    {
        PresetBrowserController controller(dir / "db.db3", nullptr, Instruments(), options);
    }
    EXPECT_EQ(events, std::vector<std::string>{"saved"});
    Database db(dir / "db.db3");
    EXPECT_EQ(Text(db, "SELECT value FROM Status WHERE name = 'DBUpdate'"), "0");
}
