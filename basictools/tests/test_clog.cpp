/*
 * Checks the logger from line layout and configuration to file redirection, macros and use by
 * several threads. The fixture replaces the clocks with fake ones, so elapsed times and file
 * stamps can be compared exactly, and the tests read logged lines back from the sink mSink. What
 * the logger prints to std::cout is caught by swapping the stream's buffer. Tests that redirect
 * output destroy the logger before they put the original buffer back, because the logger restores
 * the buffer it found.
 */
#include "testutil.h"

#include "basictools/clog.h"
#include "basictools/platform/thread.h"

#include <gmock/gmock.h>

#include <iomanip>
#include <thread>

using namespace BtTest;
using Velmora::CLog;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Builds the id column as the log line shows it, left-aligned in at least five characters. It must
// be called on the thread that logs.
std::string PaddedThreadId()
{
    std::ostringstream id;
    id << std::left << std::setw(5) << Velmora::Platform::CurrentThreadId();
    return id.str();
}

class CLogTest : public LoggerTest
{
protected:
    // The fake clocks are installed before the base set-up, so a logger created from then on
    // starts counting at zero.
    void SetUp() override
    {
        FakeClock::steady = 0;
        FakeClock::system = 0;
        FakeClock::Install();
        LoggerTest::SetUp();
    }

    // Writes a log.conf and applies it, returning what the configuration printed.
    std::string ConfigureWith(const std::string& content, const std::string& outputFile = "")
    {
        WriteFile(mDir / "log.conf", content);
        CoutCapture capture;
        Log()->Configure(mDir / "log.conf", outputFile);
        return capture.Text();
    }

    int Threshold(const std::string& category)
    {
        // No level has the value -1, so a failed lookup that leaves it untouched cannot pass for a
        // real threshold.
        int threshold = -1;
        EXPECT_TRUE(Log()->GetThreshold(category, threshold)) << category;
        return threshold;
    }

    TempDir mDir;
};

} // namespace

TEST_F(CLogTest, FormatLineLayoutForTable)
{
    const std::string tid = PaddedThreadId();
    struct Case
    {
        Velmora::Platform::Ticks elapsed;
        const char* category;
        int level;
        const char* message;
        std::string expected;
    };
    // A tick is 100 ns, so 12340000 ticks show as 1234 ms, and 99999 ticks are cut to 9, not
    // rounded. Column widths are minimums: 6 for time and level, 15 for the category. Longer
    // values such as "warning" push the rest to the right.
    const Case cases[] = {
        {12340000, "init", 2, "Ready", "[LOG] 1234   | " + tid + " | init            | notice | Ready\n"},
        {0, "process", 3, "late", "[LOG] 0      | " + tid + " | process         | warning | late\n"},
        {99999, "a_category_longer_than_15", 4, "x",
         "[LOG] 9      | " + tid + " | a_category_longer_than_15 | error  | x\n"},
        {1234567890000, "gui", 0, "", "[LOG] 123456789 | " + tid + " | gui             | debug  | \n"},
        {10000, "timing", 1, "a | b", "[LOG] 1      | " + tid + " | timing          | info   | a | b\n"},
    };
    for (const Case& c : cases)
    {
        FakeClock::steady = c.elapsed;
        EXPECT_EQ(Log()->FormatLine(c.category, c.level, c.message), c.expected) << c.category;
    }
}

TEST_F(CLogTest, ElapsedCountsFromCreationOfTheLogger)
{
    FakeClock::steady = 50000000; // 5 s after the first logger
    // The next GetInstance builds a new logger at tick 70000000. The 30000 ticks after that are
    // the expected 3 ms; counting from the first logger would give 7003.
    CLog::DestroyInstance();
    FakeClock::steady = 70000000;
    CLog* log = CLog::GetInstance();
    FakeClock::steady = 70000000 + 30000;
    EXPECT_THAT(log->FormatLine("init", 1, "m"), ::testing::StartsWith("[LOG] 3      | "));
}

TEST_F(CLogTest, UnknownCategoryGetsWarningThreshold)
{
    int threshold = 0;
    // This lookup has to come before IsEnabled, after which the category is known with threshold
    // 3. A message passes when its level is at least the threshold.
    EXPECT_FALSE(Log()->GetThreshold("fresh", threshold));
    EXPECT_FALSE(Log()->IsEnabled("fresh", 2));
    EXPECT_EQ(Threshold("fresh"), 3);
    EXPECT_TRUE(Log()->IsEnabled("fresh", 3));
    EXPECT_TRUE(Log()->IsEnabled("fresh", 4));

    Log()->Log("fresh", 2, "hidden");
    Log()->Log("fresh", 3, "shown ", 42, ' ', 1.5);
    // The parts are put together without separators; the blank between 42 and 1.5 is the ' '
    // argument.
    EXPECT_THAT(mSink.Messages(), ElementsAre("shown 42 1.5"));
}

TEST_F(CLogTest, DisabledMacroDoesNotEvaluateItsParts)
{
    int evaluated = 0;
    auto costly = [&] {
        ++evaluated;
        return std::string("value");
    };
    // The level is tested before the arguments are evaluated, so costly() runs only for the second
    // call. Arguments with side effects must therefore not be relied on.
    VLOG("quiet", Velmora::kLogDebug, costly());
    EXPECT_EQ(evaluated, 0);
    VLOG("quiet", Velmora::kLogError, costly());
    EXPECT_EQ(evaluated, 1);
    EXPECT_THAT(mSink.Messages(), ElementsAre("value"));
}

TEST_F(CLogTest, ConfFileRules)
{
    // With 309 characters this line is reported whole and ignored; the after_long entry shows that
    // reading goes on correctly at the next line.
    const std::string longLine = "verylong " + std::string(300, 'x');
    const std::string printed = ConfigureWith("// comment debug\n"
                                              "\n"
                                              " \t \n"
                                              "init\tdebug\r\n"
                                              "  state   info  \n"
                                              " //slashed notice\n"
                                              "three tokens here\n"
                                              "lonely\n"
                                              "init error\n"
                                              "midi loud\n"
                                              "preset Debug\n" +
                                              longLine + "\n" +
                                              "after_long info\n"
                                              "DebugAllFlag 1\n"
                                              "gui warning\n"
                                              "DebugAllFlag nonsense\n"
                                              "message error\n"
                                              "ExtendedFilename 0\n");
    // The messages follow the order of the file. Comments, blank lines and the repeated "init"
    // entry print nothing.
    EXPECT_EQ(printed, "## WARNING : this line is ignored as not well-formed three tokens here\n"
                       "## WARNING : this line is ignored as not well-formed lonely\n"
                       "Log level loud not existing.\n"
                       "Log level Debug not existing.\n"
                       "## WARNING : this line is ignored as not well-formed " +
                           longLine + "\n" +
                           "## DebugAllFlag : 1\n"
                           "## DebugAllFlag : nonsense\n"
                           "## ExtendedFilename : 0\n");
    EXPECT_EQ(Threshold("init"), 0);  // first line wins, '\r' removed
    EXPECT_EQ(Threshold("state"), 1); // runs of blanks
    // Only a line that begins with "//" is a comment. The blank in front makes this one an
    // ordinary entry.
    EXPECT_EQ(Threshold("//slashed"), 2);
    // A bad level name still creates the entry, with error (4) instead of the warning (3) an
    // unknown category gets.
    EXPECT_EQ(Threshold("midi"), 4);   // unknown level
    EXPECT_EQ(Threshold("preset"), 4); // names are case-sensitive
    EXPECT_EQ(Threshold("after_long"), 1);
    // The flag affects the lines that follow it: after_long stands before it and keeps 1, while
    // gui was read under it and gets 0 despite its "warning".
    EXPECT_EQ(Threshold("gui"), 0);     // debug-all
    EXPECT_EQ(Threshold("message"), 4); // debug-all off again ("nonsense" is 0)
    int ignored = 0;
    // Neither comments nor malformed lines leave a category behind.
    EXPECT_FALSE(Log()->GetThreshold("//", ignored));
    EXPECT_FALSE(Log()->GetThreshold("three", ignored));
    EXPECT_FALSE(Log()->IsExtendedFileName());
    EXPECT_FALSE(Log()->IsLogFileOpen());
}

TEST_F(CLogTest, ConfigureClearsThresholdsAndReportsMissingFiles)
{
    // Called for its side effect of creating the category, which Configure must then remove even
    // when no file is given.
    Log()->IsEnabled("old", 0);
    {
        CoutCapture capture;
        Log()->Configure("", "");
        EXPECT_EQ(capture.Text(), "#### Log conf file empty.\n");
    }
    int ignored = 0;
    EXPECT_FALSE(Log()->GetThreshold("old", ignored));
    {
        CoutCapture capture;
        Log()->Configure(mDir / "missing.conf", "");
        EXPECT_EQ(capture.Text(), "Conf file " + (mDir / "missing.conf") + " not found.\n");
    }
}

TEST_F(CLogTest, ExtendedFilenameUsesAtoiSemantics)
{
    // The value is read up to the first non-digit and must be above zero: "2abc" counts as 2 and
    // is true, "abc" as 0 and "-3" as negative are false.
    const std::pair<const char*, bool> cases[] = {{"1", true}, {"2abc", true}, {"0", false},
                                                  {"abc", false}, {"-3", false}, {"+7", true}};
    for (const auto& [value, expected] : cases)
    {
        CoutCapture capture;
        ConfigureWith(std::string("ExtendedFilename ") + value + "\n");
        EXPECT_EQ(Log()->IsExtendedFileName(), expected) << value;
    }
}

TEST_F(CLogTest, LogFileReceivesRedirectedStdoutAndIsReleasedOnDestroy)
{
    const std::string logPath = mDir / "logs/plugin.txt";
    std::filesystem::create_directories(mDir / "logs");
    WriteFile(logPath, "old content that must go\n");
    std::ostringstream console;
    // From here console takes the place of the real output, so it also shows what the logger
    // prints before it redirects.
    std::streambuf* original = std::cout.rdbuf(console.rdbuf());

    WriteFile(mDir / "log.conf", "OutputFile " + logPath + "\nExtendedFilename 0\ninit info\n");
    Log()->Configure(mDir / "log.conf", "");
    EXPECT_TRUE(Log()->IsLogFileOpen());
    Log()->Log("init", 1, "first line");
    Log()->Log("init", 0, "filtered");
    std::cout << "other output\n";
    // Destroying the logger finishes the file, which is read below, and gives std::cout its
    // earlier buffer back.
    CLog::DestroyInstance();
    EXPECT_EQ(std::cout.rdbuf(), console.rdbuf()); // redirection undone
    std::cout << "after\n";
    // The original buffer must return before console goes out of scope, or std::cout would keep a
    // dangling pointer.
    std::cout.rdbuf(original);

    const std::string content = ReadFile(logPath);
    // The notice at the very start also shows that the old content was replaced rather than
    // appended to.
    EXPECT_THAT(content, ::testing::StartsWith("#### Stdout redirected to file " + logPath + "\n[LOG] "));
    EXPECT_THAT(content, HasSubstr("| init            | info   | first line\n"));
    EXPECT_THAT(content, HasSubstr("other output\n"));
    EXPECT_THAT(content, ::testing::Not(HasSubstr("filtered")));
    EXPECT_THAT(content, ::testing::Not(HasSubstr("old content")));
    // The settings are reported on the console because redirection starts only after the file has
    // been read. "other output" is absent, as it went to the log file.
    EXPECT_EQ(console.str(), "## OutputFile : " + logPath + "\n## ExtendedFilename : 0\nafter\n");
}

TEST_F(CLogTest, BareOutputNameLandsOnDesktopWithTimeStamp)
{
    // The stamp is written in local time, so the zone is fixed to make the expected name the same
    // on every machine.
    ScopedEnv tz("TZ", "UTC");
    ::tzset();
    // 2018-09-28 14:05:09 UTC
    FakeClock::system = 1538143509LL * Velmora::Platform::kTicksPerSecond;
    CLog::DestroyInstance();
    CLog::GetInstance()->SetOutput(&mSink);

    TempDir desktop;
    // The override sends the file to a temporary folder instead of the user's desktop.
    ScopedEnv desktopDir("VELMORA_DESKTOP_DIR", desktop.Path());
    std::ostringstream console;
    std::streambuf* original = std::cout.rdbuf(console.rdbuf());
    WriteFile(mDir / "log.conf", "OutputFile plugin.txt\n");
    Log()->Configure(mDir / "log.conf", "");
    CLog::DestroyInstance();
    std::cout.rdbuf(original);
    ::tzset();

    // A name without a folder goes to the desktop folder, and the stamp follows the whole name,
    // extension included.
    const std::string expected = desktop.Path() + "/plugin.txt_2018_Sep_28_14-05-09";
    EXPECT_TRUE(std::filesystem::exists(expected)) << console.str();
    EXPECT_THAT(ReadFile(expected), ::testing::StartsWith("#### Stdout redirected to file " + expected + "\n"));
}

TEST(CLogTimeStamp, SuffixLayout)
{
    ScopedEnv tz("TZ", "UTC");
    ::tzset();
    const Velmora::Platform::Ticks second = Velmora::Platform::kTicksPerSecond;
    EXPECT_EQ(CLog::FileNameTimeStamp(1538143509LL * second), "_2018_Sep_28_14-05-09");
    // A one-digit day is padded to two places with an underscore, hence the double one in
    // "_Sep__2_".
    EXPECT_EQ(CLog::FileNameTimeStamp(1535875262LL * second), "_2018_Sep__2_08-01-02");
    EXPECT_EQ(CLog::FileNameTimeStamp(0), "_1970_Jan__1_00-00-00");
    ::tzset();
}

TEST_F(CLogTest, ExplicitOutputFileReplacesConfName)
{
    std::ostringstream console;
    std::streambuf* original = std::cout.rdbuf(console.rdbuf());
    WriteFile(mDir / "log.conf", "OutputFile " + (mDir / "fromconf.txt") + "\nExtendedFilename 0\n");
    // The explicit name is used as given, without a stamp, and the file named in the configuration
    // is not even created.
    Log()->Configure(mDir / "log.conf", mDir / "explicit.txt");
    // This must come before the buffer is restored: the logger puts back console's buffer, which
    // would otherwise stay in std::cout after console is gone.
    CLog::DestroyInstance();
    std::cout.rdbuf(original);
    EXPECT_TRUE(std::filesystem::exists(mDir / "explicit.txt"));
    EXPECT_FALSE(std::filesystem::exists(mDir / "fromconf.txt"));
}

TEST_F(CLogTest, UnopenableLogFileLeavesStdoutAlone)
{
    std::ostringstream console;
    std::streambuf* original = std::cout.rdbuf(console.rdbuf());
    // The parent folders do not exist and the logger does not create them, so opening fails.
    WriteFile(mDir / "log.conf", "OutputFile " + (mDir / "no/such/folder/x.txt") + "\n");
    Log()->Configure(mDir / "log.conf", "");
    EXPECT_FALSE(Log()->IsLogFileOpen());
    // A failed open must not leave std::cout on an unusable buffer; lines still reach the sink.
    EXPECT_EQ(std::cout.rdbuf(), console.rdbuf());
    Log()->Log("init", 4, "to sink only");
    std::cout.rdbuf(original);
    EXPECT_THAT(mSink.Messages(), ElementsAre("to sink only"));
}

namespace Velmora::LocatedProbe {
// Gives the macros a member function in named namespaces, so that the full qualified name can be
// checked.
struct Widget
{
    void Act(int value)
    {
        VLOG_LOC("gui", kLogError, "value ", value);
        VLOG_IN("init", kLogError);
        VLOG_OUT("exit", kLogError, "done");
    }
};
} // namespace Velmora::LocatedProbe

TEST_F(CLogTest, LocatedEntryAndExitShapes)
{
    Velmora::LocatedProbe::Widget().Act(7);
    const auto messages = mSink.Messages();
    ASSERT_EQ(messages.size(), 3u);
    // The line number is matched as any digits, so moving Widget does not break the test; the file
    // appears without its folder.
    EXPECT_THAT(messages[0], ::testing::MatchesRegex(
                                 "test_clog\\.cpp:[0-9]+ \\[ Velmora::LocatedProbe::Widget::Act \\] value 7"));
    // The entry form has no message here, yet the blank after the bracket remains.
    EXPECT_THAT(messages[1],
                ::testing::MatchesRegex("In : test_clog\\.cpp:[0-9]+ \\[ Velmora::LocatedProbe::Widget::Act \\] "));
    EXPECT_THAT(messages[2], ::testing::MatchesRegex(
                                 "Out : test_clog\\.cpp:[0-9]+ \\[ Velmora::LocatedProbe::Widget::Act \\] done"));
}

TEST(CLogNames, QualifiedFunctionNameTable)
{
    // Return type, parameters, trailing const and the "with T" part are dropped. The blank in
    // "map<int, int>" and the parentheses in "function<void(int)>" must not be taken for the ends
    // of the name.
    const std::pair<const char*, const char*> cases[] = {
        {"Velmora::XMLReader::XMLReader(const string&)", "Velmora::XMLReader::XMLReader"},
        {"virtual int Velmora::A::B::Run(int, char**) const", "Velmora::A::B::Run"},
        {"std::map<int, int> Velmora::Foo<T>::Get(std::function<void(int)>) [with T = int]", "Velmora::Foo<T>::Get"},
        {"void f()", "f"},
        {"main", "main"},
    };
    for (const auto& [pretty, expected] : cases)
        EXPECT_EQ(Velmora::LogDetail::QualifiedFunctionName(pretty), expected) << pretty;
}

TEST_F(CLogTest, AssertionShapeAndWatchedVariables)
{
    const std::string inPath = "a/b.xml";
    const int count = 3;
    // The assertion has to stay on the line directly below, since its message contains its own
    // line number.
    const int line = __LINE__ + 1;
    // Each VLOG_VAR adds a line with the variable's name and value after the extra text; all of it
    // forms a single message.
    VASSERT("description", count == 4, "extra text", VLOG_VAR(inPath), VLOG_VAR(count));
    // A condition that holds logs nothing, which the count of one message below confirms.
    VASSERT("description", count == 3, "never");
    const auto messages = mSink.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "assert fail  => count == 4\nat file : test_clog.cpp +" + std::to_string(line) +
                               "\nextra text\n[LOG] ## inPath = a/b.xml\n[LOG] ## count = 3");
    EXPECT_THAT(mSink.Lines()[0], HasSubstr("| description     | error  | "));
}

TEST_F(CLogTest, ThrowingAssertionFollowsExceptThreshold)
{
    const int value = 1;
    try
    {
        VASSERT_THROW("state", value == 2);
        FAIL() << "no throw with the default threshold";
    }
    catch (const std::logic_error& error)
    {
        // The exception carries the text of the condition, not the formatted log message.
        EXPECT_STREQ(error.what(), "value == 2");
    }
    // The failure is logged as well as thrown.
    EXPECT_EQ(mSink.Lines().size(), 1u);

    // With "except" a failed check still throws; "assert" is stricter and stops the throw too. The
    // unconditional VASSERT_FAILURE follows the same thresholds.
    ConfigureWith("state assert\nmidi except\n");
    EXPECT_NO_THROW(VASSERT_THROW("state", value == 2)); // silenced, no throw
    EXPECT_THROW(VASSERT_THROW("midi", value == 2), std::logic_error);
    EXPECT_THROW(VASSERT_FAILURE("midi", std::string("boom")), std::logic_error);
    EXPECT_NO_THROW(VASSERT_FAILURE("state", std::string("boom")));
}

TEST_F(CLogTest, NoSinkAndNoFileDropsLines)
{
    // Without a sink or a log file the line is lost; it does not fall back to std::cout.
    Log()->SetOutput(nullptr);
    CoutCapture capture;
    Log()->Log("init", 4, "dropped");
    EXPECT_EQ(capture.Text(), "");
    EXPECT_TRUE(mSink.Lines().empty());
}

TEST_F(CLogTest, HelperFormsWriteOneLineEach)
{
    Log()->LogError("preset", "e1");
    Log()->LogWithString("preset", 4, "save preset to file : ", "x.vstpreset");
    Log()->LogMessage("preset", 3, "m");
    Log()->LogXmlParseError("f.xml", std::runtime_error("expected <"));
    Log()->LogXmlParseFailure("g.xml");
    const std::string category = "preset";
    // Together with the next call this covers a category given as std::string, where the other
    // tests pass literals.
    Log()->Log(category, 4, "string category");
    VLOG(category, 4, "macro");
    EXPECT_THAT(mSink.Messages(), ElementsAre("e1", "save preset to file : x.vstpreset", "m",
                                              "[XML] Error on parse file f.xml : expected <",
                                              "[XML] Error on parse file g.xml", "string category", "macro"));
}

TEST_F(CLogTest, ConcurrentLoggingAndConfiguration)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    WriteFile(mDir / "log.conf", "shared error\n");
    std::atomic<bool> stop{false};
    std::thread configurer([&] {
        while (!stop)
        {
            // Swapping the buffer of std::cout is not synchronized, so only this thread does it;
            // the loggers write to the sink.
            CoutCapture capture;
            Log()->Configure(mDir / "log.conf", "");
        }
    });
    std::vector<std::thread> loggers;
    for (int t = 0; t < kThreads; ++t)
        loggers.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i)
            {
                // The remainder gives 17 categories per thread, 136 in all, so new entries and
                // repeated lookups mix while Configure clears the table. None is named in the
                // file, so level 4 passes at any moment.
                const std::string category = "cat" + std::to_string(t) + "_" + std::to_string(i % 17);
                Log()->Log(category.c_str(), 4, "t", t, " i", i);
                Log()->IsEnabled("shared", 4);
            }
        });
    for (auto& thread : loggers)
        thread.join();
    // Set only after the loggers have finished, so that reconfiguration goes on during all of
    // their work.
    stop = true;
    configurer.join();

    const auto lines = mSink.Lines();
    // 8 threads with 300 lines each must give exactly 2400 lines, none lost or doubled.
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    // Matching each line from start to end also catches lines whose parts were mixed between
    // threads.
    for (const std::string& line : lines)
        ASSERT_THAT(line, ::testing::MatchesRegex("\\[LOG\\] [0-9 ]+ \\| [0-9 ]+ \\| cat[0-9_ ]+ \\| error  \\| "
                                                  "t[0-9] i[0-9]+\n"));
}
