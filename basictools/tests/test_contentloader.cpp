/*
 * Checks that a path's content is read once per process, that later loads of that path get 1 after
 * a success and 3 again after a failure, and that timing objects log their elapsed time when their
 * scope ends. CountingLoader replaces a real reader: its shared counter tells how many reads ran,
 * and its instance fields tell which object ran one. Results are remembered per path beyond a
 * single test, so tests take fresh paths from UniquePath, and SetUp sets the counter back to zero.
 */
#include "testutil.h"

#include "basictools/contentloaderbase.h"
#include "basictools/ctiming.h"

#include <gmock/gmock.h>

#include <thread>

using namespace BtTest;
using Velmora::CTiming;
using Velmora::MultiThreadLoader;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Counts its reads; the read sleeps-free but yields so that other threads pile up.
class CountingLoader : public MultiThreadLoader
{
public:
    enum class Mode
    {
        kSucceed,
        kFail,
        kThrowStd,
        kThrowOther
    };
    explicit CountingLoader(Mode mode = Mode::kSucceed) : mMode(mode) {}

    std::int32_t ReadContent(void* argument) override
    {
        ++sReads;
        mSeenPath = mPath;
        mSeenArgument = argument;
        // The yields lengthen the read so that other threads ask for the same path while it is
        // still running; a quick read could be over before they start.
        for (int i = 0; i < 50; ++i)
            std::this_thread::yield();
        switch (mMode)
        {
        case Mode::kSucceed: return 0;
        case Mode::kFail: return 3;
        case Mode::kThrowStd: throw std::runtime_error("bad attribute");
        // An int is not a std::exception, so only a catch-all handler stops it, and there is no
        // text to log with it.
        case Mode::kThrowOther: throw 42;
        }
        return 0;
    }

    static inline std::atomic<int> sReads{0};
    // Stays empty when this object's own read never ran, which is how a skipped read is
    // recognised.
    std::string mSeenPath;
    void* mSeenArgument = nullptr;

private:
    Mode mMode;
};

class ContentLoaderTest : public LoggerTest
{
protected:
    void SetUp() override
    {
        LoggerTest::SetUp();
        CountingLoader::sReads = 0;
        TempDir conf;
        WriteFile(conf / "log.conf", "description notice\ntiming notice\n");
        CoutCapture quiet;
        Log()->Configure(conf / "log.conf", "");
    }
    // A path not used by any other test of the process.
    static std::string UniquePath(const std::string& name)
    {
        // Atomic, so that no number is handed out twice. The file need not exist, because
        // CountingLoader never opens it.
        static std::atomic<int> counter{0};
        return "/contents/" + name + "-" + std::to_string(counter++) + ".xml";
    }
};

} // namespace

TEST_F(ContentLoaderTest, ReadOncePerPathThenAlreadyInitialized)
{
    const std::string path = UniquePath("processor");
    int argument = 0;
    CountingLoader first;
    EXPECT_EQ(MultiThreadLoader::LoadContent(first, path, &argument), 0);
    EXPECT_EQ(first.mSeenPath, path);
    EXPECT_EQ(first.GetPath(), path);
    EXPECT_EQ(first.mSeenArgument, &argument);

    CountingLoader second;
    EXPECT_EQ(second.LoadContent(path, nullptr), 1);
    EXPECT_EQ(CountingLoader::sReads, 1);
    EXPECT_EQ(second.mSeenPath, "");

    CountingLoader other;
    EXPECT_EQ(other.LoadContent(UniquePath("other"), nullptr), 0);
    EXPECT_EQ(CountingLoader::sReads, 2);

    const auto messages = mSink.Messages();
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Read Content Structure with path " + path);
    EXPECT_THAT(messages[1], ::testing::MatchesRegex("\\[XML\\] Time to read file : [0-9]+ ms " + path));
    EXPECT_EQ(messages[2], "File already initialized " + path);
}

TEST_F(ContentLoaderTest, ManyThreadsReadOneFileOnce)
{
    constexpr int kThreads = 16;
    const std::string path = UniquePath("shared");
    // -1 is no expected result, so a slot left unfilled would upset the counts below. Each thread
    // writes only its own slot and the vector never grows, so no lock is needed.
    std::vector<std::int32_t> results(kThreads, -1);
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Holds the threads back until all 16 exist, so that their loads overlap.
            while (!go)
                std::this_thread::yield();
            CountingLoader loader;
            results[static_cast<size_t>(t)] = loader.LoadContent(path, nullptr);
        });
    go = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(CountingLoader::sReads, 1);
    // One thread does the read and gets 0; the other 15 get 1.
    EXPECT_EQ(std::count(results.begin(), results.end(), 0), 1);
    EXPECT_EQ(std::count(results.begin(), results.end(), 1), kThreads - 1);
}

TEST_F(ContentLoaderTest, FailedReadIsNotReportedAsSuccessLater)
{
    const std::string path = UniquePath("broken");
    CountingLoader failing(CountingLoader::Mode::kFail);
    EXPECT_EQ(failing.LoadContent(path, nullptr), 3);
    // This loader would return 0 if its read ran, so the 3 can only be the remembered result.
    CountingLoader later;
    EXPECT_EQ(later.LoadContent(path, nullptr), 3);
    EXPECT_EQ(CountingLoader::sReads, 1); // not read again: a partial read may have filled tables

    // The same for many threads arriving after a failure.
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            CountingLoader loader;
            if (loader.LoadContent(path, nullptr) == 3)
                ++failures;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 8);
    EXPECT_EQ(CountingLoader::sReads, 1);
}

TEST_F(ContentLoaderTest, ExceptionsBecomeFailureWithOneErrorLine)
{
    const std::string stdPath = UniquePath("throws");
    CountingLoader throwing(CountingLoader::Mode::kThrowStd);
    EXPECT_EQ(throwing.LoadContent(stdPath, nullptr), 3);
    const std::string otherPath = UniquePath("throws-other");
    CountingLoader throwingOther(CountingLoader::Mode::kThrowOther);
    EXPECT_EQ(throwingOther.LoadContent(otherPath, nullptr), 3);

    std::vector<std::string> errors;
    // The level stands only in the full line. The marker is 11 characters long, so the cut leaves
    // the message with its newline.
    for (const std::string& line : mSink.Lines())
        if (line.find("| error  | ") != std::string::npos)
            errors.push_back(line.substr(line.find("| error  | ") + 11));
    EXPECT_THAT(errors, ElementsAre("[XML] Error on parse file " + stdPath + " : bad attribute\n",
                                    "[XML] Error on parse file " + otherPath + "\n"));
    EXPECT_TRUE(mSink.Contains("[XML] Time to read file : "));

    // A failure by exception is remembered too: the count stays at 2, one read for each of the two
    // paths.
    CountingLoader retry;
    EXPECT_EQ(retry.LoadContent(stdPath, nullptr), 3);
    EXPECT_EQ(CountingLoader::sReads, 2);
}

TEST_F(LoggerTest, TimingLogsLabelElapsedAndUnit)
{
    FakeClock::steady = 1000000;
    FakeClock::Install();
    TempDir conf;
    WriteFile(conf / "log.conf", "timing debug\n");
    {
        CoutCapture quiet;
        Log()->Configure(conf / "log.conf", "");
    }
    {
        CTiming timing("Load GUI", 2);
        // A tick is 100 ns, so 15000 ticks are 1.5 ms, and whole milliseconds cut that to 1.
        FakeClock::steady += 15000; // 1.5 ms
        EXPECT_EQ(timing.GetElapsed(), 1);
        EXPECT_STREQ(timing.GetUnitName(), "ms");
    }
    {
        // With false as third argument the unit is microseconds: 15000 ticks / 10 = 1500.
        CTiming timing("Render", 1, false);
        FakeClock::steady += 15000;
        EXPECT_EQ(timing.GetElapsed(), 1500);
        EXPECT_STREQ(timing.GetUnitName(), "micros");
    }
    // These levels write no line; the exact list below would show a "Silent" entry otherwise.
    for (int level : {0, 4, 5})
    {
        CTiming silent("Silent", level);
        FakeClock::steady += 15000;
    }
    {
        CTiming timing("Warn", 3);
        FakeClock::steady += 20000;
    }
    EXPECT_THAT(mSink.Messages(), ElementsAre("Load GUI : 1 ms", "Render : 1500 micros", "Warn : 2 ms"));
    EXPECT_THAT(mSink.Lines()[0], HasSubstr("| timing          | notice | "));
    EXPECT_THAT(mSink.Lines()[2], HasSubstr("| timing          | warning | "));
}

TEST_F(LoggerTest, TimingLogsWhenScopeLeftByException)
{
    try
    {
        // The destructor runs while the stack unwinds, before the handler is entered. The real
        // clock may be in use here, so only the start of the line is compared.
        CTiming timing("Unwound", 3);
        throw std::runtime_error("leave");
    }
    catch (const std::runtime_error&)
    {
    }
    ASSERT_EQ(mSink.Messages().size(), 1u);
    EXPECT_THAT(mSink.Messages()[0], ::testing::StartsWith("Unwound : "));
}
