/*
 * Checks the preferences file from both ends: what a save writes and when it leaves the file
 * alone, and what a load accepts, skips or reports. Each test works in its own temporary folder
 * with its own log capture, through a subclass that only redirects the file path. Most round trips
 * read back with a second object, so that the values must have come from the file and not from
 * memory. Saving makes no folder, so a test that saves needs the "tmp" folder to be there first.
 */
#include "basictools/resources.h"
#include "wrapperlib/src/params/preferences.h"
#include "wrapperlib/tests/wrappertestsupport.h"

#include <sys/stat.h>

#include <clocale>
#include <filesystem>

#include <gtest/gtest.h>

using namespace Velmora::WrapperLib;
using WrapperTest::ReadFile;
using WrapperTest::WriteFile;

namespace {

// Preferences whose file lies in a temporary folder.
class TestPreferences : public Preferences
{
public:
    explicit TestPreferences(std::string path)
        : mPath(std::move(path))
    {
    }
    // Loading and saving both ask this function for their file, so overriding it is enough to move
    // them into the test's folder.
    std::string GetFilePath() const override { return mPath; }

private:
    std::string mPath;
};

// The test framework makes a new fixture object for each test, so neither files nor log text carry
// over from one to the next.
class PreferencesTest : public ::testing::Test
{
protected:
    std::string PrefPath() const { return mDir.Path() + "/tmp/plugin.pref.xml"; }
    // Puts the XML declaration before the body and checks nothing, so a test can also write a
    // malformed file.
    void WritePrefs(const std::string& body)
    {
        WriteFile(PrefPath(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + body);
    }

    WrapperTest::TempDir mDir;
    WrapperTest::LogCapture mLog;
};

TEST_F(PreferencesTest, FilePathIsBesideTheResourcesFolder)
{
    Velmora::Resources* resources = Velmora::Resources::GetInstance();
    // The resources object is shared by the whole process: its folder is copied here and put back
    // at the end, for the tests that run later.
    const std::string previous = resources->GetResourcesFolder();
    // The file's folder is a sibling of this one: ".../A/B/resources/" leads to ".../A/B/tmp",
    // trailing slash or not counted. Nothing is created, since just the path is computed.
    resources->SetResourcesFolder(mDir.Path() + "/A/B/resources/");
    Preferences preferences;
    EXPECT_EQ(preferences.GetFilePath(), mDir.Path() + "/A/B/tmp/plugin.pref.xml");
    if (!previous.empty())
        resources->SetResourcesFolder(previous);
}

TEST_F(PreferencesTest, RoundTrip)
{
    std::filesystem::create_directories(mDir.Path() + "/tmp");
    TestPreferences out(PrefPath());
    out.SetFloat("Volume", 0.5f);
    out.SetFloat("Tune", -0.125f);
    // A second set under the same name replaces the value and keeps the entry's place, so "Volume"
    // still comes before "Tune" after loading.
    out.SetFloat("Volume", 0.75f);
    // As base64, 0, 1, 2 become "AAEC" and 250, 255 become "+v8=", which covers both a
    // non-alphanumeric character and padding.
    const std::uint8_t bytes[] = {0, 1, 2, 250, 255};
    out.SetData("Table", bytes, sizeof(bytes));
    out.SetData("Empty", nullptr, 0);
    // Inserted as "Zoom" then "Alpha", to show below that gui entries are written by name and not
    // by insertion.
    out.GetGuiPrefs()["Zoom"] = 1.5f;
    out.GetGuiPrefs()["Alpha"] = 2.0f;
    ASSERT_TRUE(out.Save());
    // No temporary file may stay behind once the save has succeeded.
    EXPECT_FALSE(std::filesystem::exists(PrefPath() + ".tmp"));

    const std::string text = ReadFile(PrefPath());
    EXPECT_NE(text.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>"), std::string::npos);
    EXPECT_NE(text.find("<param name=\"Volume\" value=\"0.750000\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<param name=\"Table\" data=\"AAEC+v8=\"/>"), std::string::npos) << text;
    // Order: floats, gui entries by name, data.
    EXPECT_LT(text.find("Tune"), text.find("Alpha"));
    EXPECT_LT(text.find("Alpha"), text.find("Zoom"));
    EXPECT_LT(text.find("Zoom"), text.find("Table"));

    TestPreferences in(PrefPath());
    ASSERT_TRUE(in.Load());
    ASSERT_EQ(in.GetFloatPrefs().size(), 2u);
    // Exact comparison holds because 0.75 and -0.125 are sums of powers of two and fit in six
    // decimals.
    EXPECT_EQ(in.GetFloatPrefs()[0], (Preferences::FloatPref{"Volume", 0.75f}));
    EXPECT_EQ(in.GetFloatPrefs()[1], (Preferences::FloatPref{"Tune", -0.125f}));
    ASSERT_EQ(in.GetDataPrefs().size(), 2u);
    EXPECT_EQ(in.GetDataPrefs()[0].second, std::vector<std::uint8_t>(bytes, bytes + sizeof(bytes)));
    // An entry without bytes is still an entry: it comes back with its name and an empty vector.
    EXPECT_TRUE(in.GetDataPrefs()[1].second.empty());
    EXPECT_EQ(in.GetGuiPrefs().at("Zoom"), 1.5f);
}

// Every instance saves as it starts and ends: the same preferences leave the file alone, a
// change (or a file changed meanwhile) writes it.
TEST_F(PreferencesTest, TheSamePreferencesLeaveTheFileAlone)
{
    std::filesystem::create_directories(mDir.Path() + "/tmp");
    // A save that writes puts a new file in place, with another inode; an equal inode therefore
    // means that nothing was written.
    const auto inode = [&] {
        struct stat info{};
        // The fatal ASSERT form cannot be used in a lambda that returns a value.
        EXPECT_EQ(::stat(PrefPath().c_str(), &info), 0);
        return info.st_ino;
    };
    TestPreferences preferences(PrefPath());
    preferences.SetFloat("Volume", 0.5f);
    ASSERT_TRUE(preferences.Save());
    const auto first = inode();
    ASSERT_TRUE(preferences.Save());
    EXPECT_EQ(inode(), first) << "rewritten with the same content";

    preferences.SetFloat("Volume", 0.25f);
    ASSERT_TRUE(preferences.Save());
    EXPECT_NE(inode(), first);
    EXPECT_NE(ReadFile(PrefPath()).find("value=\"0.250000\""), std::string::npos);

    // The object has not changed since its last save, but the file has: the save must notice this
    // from the file itself.
    WritePrefs("<rootnode/>");
    ASSERT_TRUE(preferences.Save());
    EXPECT_NE(ReadFile(PrefPath()).find("value=\"0.250000\""), std::string::npos) << "a file changed meanwhile";
}

TEST_F(PreferencesTest, NumberTextIgnoresTheCLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The text is copied because a later setlocale call may overwrite the string that the pointer
    // leads to.
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(Preferences::FormatValue(0.5f), "0.500000");
    EXPECT_EQ(Preferences::ParseValue("0.25"), 0.25);
    // The locale belongs to the whole process, so it is put back for the following tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(PreferencesTest, ValueTexts)
{
    struct Case
    {
        const char* text;
        double value;
    };
    // Leading spaces and one sign are accepted and reading stops at the first character that does
    // not fit, so "  -2.25x" gives -2.25. Text without a number, such as "--1", gives zero and no
    // error.
    const Case cases[] = {{"0.5", 0.5}, {"  -2.25x", -2.25}, {"+3", 3.0}, {"abc", 0.0}, {"", 0.0}, {"1e2", 100.0},
                          {"--1", 0.0}};
    for (const Case& c : cases)
        EXPECT_EQ(Preferences::ParseValue(c.text), c.value) << c.text;
    EXPECT_EQ(Preferences::FormatValue(0.5f), "0.500000");
    EXPECT_EQ(Preferences::FormatValue(-1234.5f), "-1234.500000");
}

TEST_F(PreferencesTest, LoadRules)
{
    WritePrefs("<other/>\n<rootnode>\n"
               "  <param name=\"A\" value=\"0.5\"/>\n"
               "  <param name=\"Both\" data=\"AQI=\" value=\"0.1\"/>\n"
               "  <gui name=\"G\" data=\"Aw==\"/>\n"
               "  <gui name=\"Z\" value=\"2\"/>\n"
               "  <other name=\"Skipped\" value=\"1\"/>\n"
               "  <param name=\"Text\" value=\"nonsense\"/>\n"
               "</rootnode>\n");
    TestPreferences prefs(PrefPath());
    ASSERT_TRUE(prefs.Load());
    // The floats are "A" and "Text". "Both" has a value too, but its data attribute wins, and the
    // gui element with data joins the data entries. That leaves "Z" as the one gui entry.
    ASSERT_EQ(prefs.GetFloatPrefs().size(), 2u);
    EXPECT_EQ(prefs.GetFloatPrefs()[1], (Preferences::FloatPref{"Text", 0.0f}));
    ASSERT_EQ(prefs.GetDataPrefs().size(), 2u);
    EXPECT_EQ(prefs.GetDataPrefs()[0].second, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(prefs.GetDataPrefs()[1].first, "G");
    EXPECT_EQ(prefs.GetGuiPrefs().size(), 1u);
}

TEST_F(PreferencesTest, DuplicatedNameKeepsTheChange)
{
    WritePrefs("<rootnode><param name=\"Vol\" value=\"0.1\"/><param name=\"Vol\" value=\"0.2\"/></rootnode>");
    TestPreferences prefs(PrefPath());
    ASSERT_TRUE(prefs.Load());
    ASSERT_EQ(prefs.GetFloatPrefs().size(), 1u);
    // If both elements had been kept as entries, the unchanged one could bring its old value back
    // after the reload.
    prefs.SetFloat("Vol", 0.9f);
    ASSERT_TRUE(prefs.Save());
    TestPreferences reloaded(PrefPath());
    ASSERT_TRUE(reloaded.Load());
    ASSERT_EQ(reloaded.GetFloatPrefs().size(), 1u);
    EXPECT_EQ(reloaded.GetFloatPrefs()[0].second, 0.9f);
}

TEST_F(PreferencesTest, FailuresAreReported)
{
    TestPreferences missing(PrefPath());
    EXPECT_FALSE(missing.Load());
    EXPECT_TRUE(mLog.Contains(" Error on opening preferences XML file : " + PrefPath()));
    EXPECT_TRUE(missing.GetFloatPrefs().empty());

    WritePrefs("<rootnode><param name=\"A\" value=\"1\"/><param value=\"2\"/><param name=\"C\" value=\"3\"/></rootnode>");
    TestPreferences noName(PrefPath());
    EXPECT_FALSE(noName.Load());
    // Loading stops at the element without a name: "A" was already taken and stays, "C" is not
    // reached.
    EXPECT_EQ(noName.GetFloatPrefs().size(), 1u);
    EXPECT_TRUE(mLog.Contains("[XML] Error on parse preferences file " + PrefPath() +
                              " : Attribute (name) required not defined"));

    WritePrefs("<rootnode><param name=\"D\" data=\"AQ*=\"/></rootnode>");
    TestPreferences badData(PrefPath());
    // Bad base64 is milder than a missing name: it is logged, the entry is kept and the load still
    // succeeds.
    EXPECT_TRUE(badData.Load());
    EXPECT_TRUE(mLog.Contains(" Error while reading preference (bad data for data pref D)"));
    ASSERT_EQ(badData.GetDataPrefs().size(), 1u);

    WritePrefs("<rootnode><param name=\"x\"></rootnode>");
    TestPreferences broken(PrefPath());
    EXPECT_FALSE(broken.Load());
    EXPECT_TRUE(mLog.Contains("[XML] Error on parse preferences file "));
}

TEST_F(PreferencesTest, SaveFailsWithoutFolderAndKeepsTheOldFile)
{
    TestPreferences nowhere(mDir.Path() + "/missing/plugin.pref.xml");
    nowhere.SetFloat("A", 1.0f);
    EXPECT_FALSE(nowhere.Save());
    EXPECT_TRUE(mLog.Contains(" Failed to save preferences on file " + mDir.Path() + "/missing/plugin.pref.xml"));
    EXPECT_FALSE(std::filesystem::exists(mDir.Path() + "/missing"));

    std::filesystem::create_directories(mDir.Path() + "/tmp");
    TestPreferences empty(PrefPath());
    // Without any preferences a save still writes a valid file, with an empty root element.
    ASSERT_TRUE(empty.Save());
    const std::string text = ReadFile(PrefPath());
    EXPECT_NE(text.find("<rootnode/>"), std::string::npos) << text;
}

} // namespace
