/*
 * Checks where resource files are looked for, the path, text and number helpers beside that
 * search, and how the logger starts from a configuration found through it. The fixture points an
 * environment variable at a temporary tree and drops the resources singleton, so the next access
 * builds one that reads the new location. Tests then create files in chosen folders and compare
 * the folder returned by the search and the lines caught by the recording sink. The plain TEST
 * cases call free or static functions and need none of this setup.
 */
#include "testutil.h"

#include "basictools/platform/module.h"
#include "basictools/resources.h"

#include <gmock/gmock.h>

#include <unistd.h>

using namespace BtTest;
using Velmora::Resources;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Resources and logger rebuilt with the ProgramData folder pointing into a temp tree.
class ResourcesTest : public LoggerTest
{
protected:
    ResourcesTest()
        : mProgramData("VELMORA_PROGRAMDATA_DIR", mData.Path())
    {
    }
    // The environment variable is already set by the constructor here, so the instance built after
    // DestroyInstance sees the temporary folder. The expected paths are computed from the running
    // test binary, which keeps the tests independent of the build location.
    void SetUp() override
    {
        LoggerTest::SetUp();
        Resources::DestroyInstance();
        mLibraryFolder = Velmora::GetFolderOfPath(Velmora::GetModuleFullPath());
        mProduct = Velmora::RemoveExtension(Velmora::GetFileNameOfPath(Velmora::GetModuleFullPath()));
        // Ends with a slash because the search list is compared as exact strings and its folders
        // carry one.
        mProductData = mData.Path() + "/Velmora/" + mProduct + "/";
    }
    // Drops the Resources instance while the temporary folder and variable still exist, since the
    // members go away after TearDown. A kept instance would carry paths of a removed folder into
    // the next test.
    void TearDown() override
    {
        Resources::DestroyInstance();
        LoggerTest::TearDown();
    }
    // Asks for the instance on each call instead of caching the pointer, which DestroyInstance
    // would leave dangling.
    Resources* Res() { return Resources::GetInstance(); }

    // Must stay declared before mProgramData, whose initializer reads mData.Path(). Destruction
    // runs in reverse, so the variable is restored before the folder is deleted.
    TempDir mData;
    ScopedEnv mProgramData;
    std::string mLibraryFolder;
    std::string mProduct;
    std::string mProductData;
};

} // namespace

TEST_F(ResourcesTest, SearchOrderStaysInsideInstallAndProductData)
{
    // For a binary /w/a/b/basictools_tests this gives l = /w/a/b, p = /w/a and g = /w.
    // GetFolderOfPath returns no trailing slash, so the expected entries add it.
    const std::string l = mLibraryFolder;
    const std::string p = Velmora::GetFolderOfPath(l);
    const std::string g = Velmora::GetFolderOfPath(p);
    EXPECT_EQ(Res()->GetProgramDataFolder(), mData.Path());
    EXPECT_EQ(Res()->GetProductName(), "basictools_tests");
    // ElementsAre fixes both order and count, so an extra folder anywhere in the list fails the
    // test too.
    EXPECT_THAT(Res()->GetSearchFolders(),
                ElementsAre(l + "/", l + "/resources/", p + "/Resources/", p + "/resources/", p + "/",
                            g + "/data/resources/", mProductData, mProductData + "resources/"));
}

TEST_F(ResourcesTest, FindFileOrderCurrentFolderFirstAndNotFoundReport)
{
    TempDir current;
    WriteFile(mProductData + "resources/only-data.txt", "x");
    WriteFile(mProductData + "both.txt", "x");
    WriteFile(current / "both.txt", "x");

    // A successful search overwrites this value. A failed one must leave it alone, which is
    // checked further down with the same marker.
    std::string folder = "unchanged";
    EXPECT_TRUE(Res()->FindFile("only-data.txt", folder, true));
    EXPECT_EQ(folder, mProductData + "resources/");

    // both.txt exists in two places, but the second folder is unknown to Resources until
    // SetResourcesFolder, so product data wins here. The same call afterwards must return the
    // current folder, which proves it is tried first.
    EXPECT_TRUE(Res()->FindFile("both.txt", folder, true));
    EXPECT_EQ(folder, mProductData);
    Res()->SetResourcesFolder(current.Path());
    EXPECT_EQ(Res()->GetResourcesFolder(), current.Path() + "/");
    {
        // The "File found" line is logged at info, below the default threshold. This configuration
        // lowers the threshold for the description category so that the sink receives it.
        TempDir conf;
        WriteFile(conf / "log.conf", "description info\n");
        CoutCapture quiet;
        Log()->Configure(conf / "log.conf", "");
    }
    EXPECT_TRUE(Res()->FindFile("both.txt", folder, true));
    EXPECT_EQ(folder, current.Path() + "/");
    EXPECT_TRUE(mSink.Contains("| info   | [CONF] File found on " + current.Path() + "/both.txt\n"));
    {
        // Configuring with empty arguments takes the info threshold back. Otherwise the search
        // with warn set to false at the end would leave a visible line.
        CoutCapture quiet;
        Log()->Configure("", "");
    }

    folder = "unchanged";
    mSink.Clear();
    EXPECT_FALSE(Res()->FindFile("absent.txt", folder, true));
    EXPECT_EQ(folder, "unchanged");
    const auto lines = mSink.Lines();
    // The whole report is one log record with a line break after each candidate path, so one entry
    // contains both the first and the last folder tried.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("| warning | [CONF] File not found on " + mLibraryFolder + "/absent.txt\n"));
    EXPECT_THAT(lines[0], HasSubstr(mProductData + "resources/absent.txt\n"));
    // The current folder's candidate is not listed; without warn the report is at info (not shown).
    EXPECT_THAT(lines[0], ::testing::Not(HasSubstr(current.Path())));
    mSink.Clear();
    EXPECT_FALSE(Res()->FindFile("absent.txt", folder, false));
    EXPECT_TRUE(mSink.Lines().empty());
}

TEST_F(ResourcesTest, CurrentDirectoryIsNeverSearched)
{
    TempDir cwd;
    WriteFile(cwd / "cwd-only.conf", "x");
    // The working directory belongs to the whole process. It is put back before the check and
    // before cwd is destroyed, so later tests do not run inside a deleted folder.
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(cwd.Path());
    std::string folder;
    const bool found = Res()->FindFile("cwd-only.conf", folder, false);
    std::filesystem::current_path(previous);
    EXPECT_FALSE(found) << folder;
}

TEST_F(ResourcesTest, AddNewResourcesPathMovesToFrontWithoutDuplicate)
{
    TempDir extra;
    // With n folders at the start, adding extra gives n + 1. Adding mProductData moves an existing
    // entry to the front, and adding extra with a slash is recognised as the same folder and moved
    // again. The list ends as extra, mProductData, then the rest, still n + 1 long.
    const size_t before = Res()->GetSearchFolders().size();
    Res()->AddNewResourcesPath(extra.Path());
    Res()->AddNewResourcesPath(mProductData);
    Res()->AddNewResourcesPath(extra.Path() + "/");
    const auto folders = Res()->GetSearchFolders();
    EXPECT_EQ(folders.size(), before + 1);
    EXPECT_EQ(folders[0], extra.Path() + "/");
    EXPECT_EQ(folders[1], mProductData);
    EXPECT_EQ(std::count(folders.begin(), folders.end(), mProductData), 1);
    // The path added last also becomes the resources folder, returned with its trailing slash.
    EXPECT_EQ(Res()->GetResourcesFolder(), extra.Path() + "/");
    EXPECT_TRUE(mSink.Lines().empty()); // info lines are below the default threshold

    // An empty path is ignored and does not enter the list.
    Res()->AddNewResourcesPath("");
    EXPECT_EQ(Res()->GetSearchFolders().size(), before + 1);
}

TEST_F(ResourcesTest, MissingResourcesFolderIsReported)
{
    // Before a folder is set the getter returns an empty string and logs one message instead of
    // throwing.
    EXPECT_EQ(Res()->GetResourcesFolder(), "");
    EXPECT_THAT(mSink.Messages(), ElementsAre("Resources Folder not yet defined"));
}

// When the path ends in data/resources, two levels are removed and the result is true. Otherwise
// only the last level is removed and the result is false. The database case shows that the parent
// must match as a whole name, not by its first letters.
TEST(ResourcesStatic, GetDataFolder)
{
    struct Case
    {
        const char* resources;
        const char* folder;
        bool working;
    };
    const Case cases[] = {
        {"/w/product/data/resources/", "/w/product", true},
        {"/w/product/data/resources", "/w/product", true},
        {"/opt/x.vst3/Contents/Resources/", "/opt/x.vst3/Contents", false},
        {"C:\\p\\data\\resources\\", "C:\\p", true},
        {"/w/database/resources/", "/w/database", false},
    };
    for (const Case& c : cases)
    {
        std::string folder;
        EXPECT_EQ(Resources::GetDataFolder(c.resources, folder), c.working) << c.resources;
        EXPECT_EQ(folder, c.folder) << c.resources;
    }
}

TEST(PathTools, PathOperations)
{
    using namespace Velmora;
    // A trailing separator does not count as an empty last name: C:/a/b/ yields C:/a, not C:/a/b.
    // Both slash kinds separate, and the last of either kind decides, as in a/b\c.
    EXPECT_EQ(GetFolderOfPath("C:/a/b/"), "C:/a");
    EXPECT_EQ(GetFolderOfPath("C:\\a\\b\\c.txt"), "C:\\a\\b");
    EXPECT_EQ(GetFolderOfPath("/usr/lib/x.so"), "/usr/lib");
    EXPECT_EQ(GetFolderOfPath("file.txt"), "");
    EXPECT_EQ(GetFolderOfPath("a/b\\c"), "a/b");
    EXPECT_EQ(GetFileNameOfPath("/a/b.c/d.txt"), "d.txt");
    EXPECT_EQ(GetFileNameOfPath("c:\\x\\y"), "y");
    EXPECT_EQ(GetFileNameOfPath("plain"), "plain");
    // Only a dot in the last path component starts an extension, so the dot in b.c survives, and
    // of several dots the last one counts.
    EXPECT_EQ(RemoveExtension("/a/b.c/d.txt"), "/a/b.c/d");
    EXPECT_EQ(RemoveExtension("/a/b.c/d"), "/a/b.c/d");
    EXPECT_EQ(RemoveExtension("x.tar.gz"), "x.tar");
    EXPECT_EQ(RemoveExtension("noext"), "noext");
    std::string drive = "c:/x";
    UpperCaseDriveLetter(drive);
    EXPECT_EQ(drive, "C:/x");
    // The drive letter has to be the first character. Here a slash comes first, so the text stays
    // as it is.
    std::string unix = "/c:/x";
    UpperCaseDriveLetter(unix);
    EXPECT_EQ(unix, "/c:/x");
}

TEST(PathTools, ReplaceAllDoesNotRescanReplacements)
{
    using Velmora::ReplaceAll;
    // Each a becomes aa once. Searching the inserted text again would find a new a each time and
    // not end.
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceAll("a.b.c", ".", "::"), "a::b::c");
    EXPECT_EQ(ReplaceAll("abab", "ab", "b"), "bb");
    // An empty search text matches nothing and returns the input unchanged.
    EXPECT_EQ(ReplaceAll("text", "", "x"), "text");
}

TEST(PathTools, SplitString)
{
    using Velmora::SplitString;
    std::vector<std::string> pieces;
    // With false, each character of the second argument is a separator and empty pieces are
    // dropped.
    SplitString(" \ta  b\t\tc ", " \t", false, pieces);
    EXPECT_THAT(pieces, ElementsAre("a", "b", "c"));
    pieces.clear();
    SplitString("", " ", false, pieces);
    EXPECT_TRUE(pieces.empty());
    // Pieces are appended, so existing content survives. With true the whole text "::" is one
    // separator and empty pieces are kept, except the one before a leading separator: "::a::::b::"
    // adds a, empty, b, empty.
    pieces = {"kept"};
    SplitString("::a::::b::", "::", true, pieces);
    EXPECT_THAT(pieces, ElementsAre("kept", "a", "", "b", ""));
    pieces.clear();
    SplitString("a", ",", true, pieces);
    EXPECT_THAT(pieces, ElementsAre("a"));
}

TEST(StlUtils, Join)
{
    const std::vector<std::string> words = {"a", "bc", "d"};
    EXPECT_EQ(Velmora::stlutils::join(", ", words.begin(), words.end()), "a, bc, d");
    EXPECT_EQ(Velmora::stlutils::join(words.begin(), words.end()), "a bc d");
    EXPECT_EQ(Velmora::stlutils::join("-", words.begin(), words.begin()), "");
    try
    {
        // The reversed range must throw. FAIL leaves the test at once if join returns normally.
        Velmora::stlutils::join("-", words.end(), words.begin());
        FAIL();
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "stlutils::join : end must be reachable from begin");
    }
}

TEST(NumberTools, ScaleNormalizeAndNoteNames)
{
    using namespace Velmora;
    // Halves round away from zero: 0.5 in 0..1 gives 1, 0.5 in -1..0 gives -0.5 and so -1, and
    // 0.25 of 10 is 2.5 and gives 3.
    EXPECT_EQ(ScaleNormalizedToInt(0.5f, 0, 1), 1);
    EXPECT_EQ(ScaleNormalizedToInt(0.5f, -1, 0), -1);
    EXPECT_EQ(ScaleNormalizedToInt(0.25f, 0, 10), 3);
    EXPECT_EQ(ScaleNormalizedToInt(1.0f, -100, 100), 100);
    EXPECT_EQ(ScaleNormalizedToInt(0.0f, 5, 9), 5);
    EXPECT_FLOAT_EQ(NormalizeToRange(5.0f, 0.0f, 10.0f), 0.5f);
    // A range of zero width or with a NaN bound yields 0 rather than the result of a meaningless
    // division.
    EXPECT_EQ(NormalizeToRange(5.0f, 3.0f, 3.0f), 0.0f);
    EXPECT_EQ(NormalizeToRange(5.0f, 0.0f, std::nanf("")), 0.0f);
    EXPECT_EQ(MidiNoteName(0), "C-2");
    // The octave is note / 12 - 2 and the name comes from note % 12: 13 gives octave -1 and C#,
    // 127 gives 10 - 2 = 8 and remainder 7, G. Outside 0..127 the name is empty.
    EXPECT_EQ(MidiNoteName(13), "C#-1");
    EXPECT_EQ(MidiNoteName(60), "C3");
    EXPECT_EQ(MidiNoteName(127), "G8");
    EXPECT_EQ(MidiNoteName(128), "");
    EXPECT_EQ(MidiNoteName(-1), "");
}

TEST(NumberTools, ConversionErrorTexts)
{
    using namespace Velmora;
    // Leading blanks are skipped and parsing stops at the first character that does not fit. The
    // index counts the characters used, 2 for "-7x".
    EXPECT_EQ(Stoi("  42abc"), 42);
    size_t index = 0;
    EXPECT_EQ(Stoi("-7x", &index), -7);
    EXPECT_EQ(index, 2u);
    EXPECT_FLOAT_EQ(Stof("1.5e1"), 15.0f);
    EXPECT_DOUBLE_EQ(Stod(" -0.25"), -0.25);
    // The wording is compared because the standard library leaves the what() text of its own
    // conversions to each implementation.
    const std::pair<std::function<void()>, std::string> invalid[] = {
        {[] { Stoi("a"); }, "invalid stoi argument"},
        {[] { Stoi(""); }, "invalid stoi argument"},
        {[] { Stof("x1"); }, "invalid stof argument"},
        {[] { Stod("."); }, "invalid stod argument"},
    };
    for (const auto& [call, text] : invalid)
    {
        try
        {
            call();
            ADD_FAILURE() << text;
        }
        catch (const std::invalid_argument& error)
        {
            EXPECT_EQ(error.what(), text);
        }
    }
    // These are well-formed numbers too large for their type: 3000000000 is above the int maximum
    // 2147483647, 1e99 above the float maximum of about 3.4e38, and twenty nines above the 64-bit
    // maximum of about 9.2e18.
    const std::pair<std::function<void()>, std::string> ranges[] = {
        {[] { Stoi("3000000000"); }, "stoi argument out of range"},
        {[] { Stof("1e99"); }, "stof argument out of range"},
        {[] { Stoll("99999999999999999999"); }, "stoll argument out of range"},
    };
    for (const auto& [call, text] : ranges)
    {
        try
        {
            call();
            ADD_FAILURE() << text;
        }
        catch (const std::out_of_range& error)
        {
            EXPECT_EQ(error.what(), text);
        }
    }
}

TEST_F(ResourcesTest, LogConfOutsideInstallCannotChooseTheLogFile)
{
    const std::string victim = mData / "victim.txt";
    WriteFile(victim, "precious");
    // The configuration lies in product data, outside the install root. Its OutputFile entry must
    // be ignored while its threshold entry is still applied, so both are set in one file.
    WriteFile(mProductData + "log.conf", "OutputFile " + victim + "\nExtendedFilename 0\nparameters debug\n");
    // Precondition of the test: if the temporary tree lay below the install root, the ignored
    // OutputFile would not be expected.
    ASSERT_FALSE(Velmora::Platform::IsPathInside(mProductData, Velmora::Platform::GetInstallRoot()));

    std::string printed;
    {
        CoutCapture capture;
        Velmora::CLog::InitFromResources();
        printed = capture.Text();
    }
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_FALSE(Log()->IsLogFileOpen());
    EXPECT_THAT(printed, HasSubstr("## OutputFile ignored"));
    int threshold = -1;
    EXPECT_TRUE(Log()->GetThreshold("parameters", threshold));
    EXPECT_EQ(threshold, 0); // the thresholds still apply
    // The instance created by the fixture does not count as a user; InitFromResources does.
    EXPECT_EQ(Velmora::CLog::GetUserCount(), 1);

    // Later users only count; the last one destroys the logger.
    Velmora::CLog::InitFromResources();
    EXPECT_EQ(Velmora::CLog::GetUserCount(), 2);
    Velmora::CLog::ExitFromResources();
    EXPECT_TRUE(Velmora::CLog::HasInstance());
    Velmora::CLog::ExitFromResources();
    EXPECT_FALSE(Velmora::CLog::HasInstance());
    EXPECT_EQ(Velmora::CLog::GetUserCount(), 0);
    Velmora::CLog::ExitFromResources(); // no underflow
    EXPECT_EQ(Velmora::CLog::GetUserCount(), 0);
}
