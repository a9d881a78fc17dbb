#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "updater/basictools/cexception.h"
#include "updater/basictools/clog.h"
#include "updater/basictools/ctiming.h"
#include "updater/basictools/pathtools.h"
#include "updater/basictools/platform.h"
#include "updater/basictools/resources.h"

using namespace Velmora;

namespace
{
// Redirects std::cout into a string while it lives.
class CoutCapture
{
public:
    CoutCapture() : mOld(std::cout.rdbuf(mText.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(mOld); }
    std::string Text() const { return mText.str(); }

private:
    std::ostringstream mText;
    std::streambuf* mOld;
};

class LineCollector
{
public:
    LineCollector()
    {
        CLog::GetInstance()->SetLineSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mMutex);
            mLines.push_back(line);
        });
    }
    ~LineCollector() { CLog::GetInstance()->SetLineSink(nullptr); }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mLines;
};

struct Counted : CSingleton<Counted>
{
    Counted() { ++sCreated; }
    ~Counted() override { ++sDestroyed; }
    inline static std::atomic<int> sCreated{0};
    inline static std::atomic<int> sDestroyed{0};
};

// Exposes the slots of the buffer base.
struct TestBuffers : CLogBuffers
{
    using CLogBuffers::mBuffer;
    using CLogBuffers::mSlots;
};

int64_t gFakeTicks = 0;
int64_t FakeTicks()
{
    return gFakeTicks;
}
} // namespace

TEST(SingletonTest, OneInstanceForConcurrentFirstCalls)
{
    Counted::DestroyInstance();
    const int createdBefore = Counted::sCreated;
    std::vector<std::thread> threads;
    std::vector<Counted*> seen(16, nullptr);
    std::atomic<bool> go{false};
    for (size_t i = 0; i < seen.size(); ++i)
    {
        threads.emplace_back([&, i] {
            while (!go)
                std::this_thread::yield();
            seen[i] = Counted::GetInstance();
        });
    }
    go = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(Counted::sCreated - createdBefore, 1);
    for (Counted* p : seen)
        EXPECT_EQ(p, seen[0]);

    const int destroyedBefore = Counted::sDestroyed;
    Counted::DestroyInstance();
    EXPECT_EQ(Counted::sDestroyed - destroyedBefore, 1);
    EXPECT_FALSE(Counted::HasInstance());
    Counted::DestroyInstance(); // nothing left: no second delete
    EXPECT_EQ(Counted::sDestroyed - destroyedBefore, 1);
    EXPECT_NE(Counted::GetInstance(), nullptr);
    EXPECT_EQ(Counted::sCreated - createdBefore, 2);
}

TEST(LogTest, NewCategoryStartsAtWarning)
{
    CLog* log = CLog::GetInstance();
    EXPECT_TRUE(log->IsEnabled("first_seen_a", kLogWarning));
    EXPECT_FALSE(log->IsEnabled("first_seen_b", kLogNotice));
    EXPECT_FALSE(log->IsEnabled("first_seen_b", kLogNotice)); // stays at warning
    EXPECT_TRUE(log->IsEnabled("first_seen_b", kLogError));
    EXPECT_TRUE(log->IsEnabled("first_seen_b", kLogAssert));
    EXPECT_FALSE(log->IsEnabled("first_seen_a", kLogDebug));
}

TEST(LogTest, ConcurrentFirstUseOfCategories)
{
    CLog* log = CLog::GetInstance();
    LineCollector collector;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([log, t] {
            for (int i = 0; i < 200; ++i)
            {
                const std::string category = "cat" + std::to_string(i);
                log->Log(category, (i + t) % 2 == 0 ? kLogError : kLogInfo, "m");
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // Every error line passed, no info line did.
    EXPECT_EQ(collector.Lines().size(), 8u * 100u);
    for (int i = 0; i < 200; ++i)
        EXPECT_FALSE(log->IsEnabled("cat" + std::to_string(i), kLogNotice));
}

TEST(LogTest, LineLayout)
{
    struct Case
    {
        const char* category;
        int level;
        const char* message;
        int64_t ms;
        long tid;
        const char* line;
    };
    const std::string longMessage(300, 'z');
    const Case cases[] = {
        {"download", 4, "broken", 1234, 4660, "[LOG] 1234   | 4660  | download        | error  | broken\n"},
        {"web", 0, "x", 0, 7, "[LOG] 0      | 7     | web             | debug  | x\n"},
        {"twenty_characters_ab", 6, "m", 12345678, 1234567,
         "[LOG] 12345678 | 1234567 | twenty_characters_ab | assert | m\n"},
        {"update_manager", 3, longMessage.c_str(), 5, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        const std::string line = CLog::FormatLine(c.category, c.level, c.message, c.ms, c.tid);
        if (c.line != nullptr)
            EXPECT_EQ(line, c.line);
        else
            EXPECT_EQ(line, "[LOG] 5      | 1     | update_manager  | warning | " + longMessage + "\n");
    }
}

TEST(LogTest, FilteredAndPassingLinesReachTheSink)
{
    CLog* log = CLog::GetInstance();
    LineCollector collector;
    log->Log("external", kLogNotice, "hidden");
    log->Log("external", kLogError, "shown");
    const auto lines = collector.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("[LOG] ", 0), 0u);
    EXPECT_NE(lines[0].find(" | external        | error  | shown\n"), std::string::npos);
}

TEST(LogTest, WriterStartsOnceAndStopsOnce)
{
    CoutCapture out;
    {
        TestBuffers buffers;
        buffers.StartThread();
        buffers.StartThread();
        EXPECT_TRUE(buffers.IsWriterRunning());
        buffers.StopThread();
        buffers.StopThread();
        EXPECT_FALSE(buffers.IsWriterRunning());
    }
    const std::string text = out.Text();
    const std::string name = GetModulePath();
    EXPECT_EQ(text, "LOG - START THREAD " + name + "\nLOG - STOP THREAD asked " + name + "\nLOG FLUSH DONE " + name +
                        "\n");
}

TEST(LogTest, DrainCopiesAWrappedSlotInOrder)
{
    TestBuffers buffers;
    char* ring = buffers.mBuffer.get() + 3 * CLogBuffers::kSlotSize;
    for (int i = 0; i < CLogBuffers::kSlotSize; ++i)
        ring[i] = static_cast<char>('A' + i % 26);
    // Sentinel over every byte that is not the scratch area.
    std::vector<char> before(buffers.mBuffer.get(), buffers.mBuffer.get() + CLogBuffers::kScratchOffset);

    buffers.mSlots[3].mActive = true;
    buffers.mSlots[3].mRead = 9900;
    buffers.mSlots[3].mWrite = 100;
    buffers.mSlots[5].mActive = false; // inactive slots are skipped
    buffers.mSlots[5].mWrite = 50;

    std::ostringstream out;
    buffers.Drain(out);
    std::string expected(ring + 9900, ring + 10000);
    expected.append(ring, ring + 100);
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(buffers.mSlots[3].mRead.load(), 100);
    EXPECT_EQ(std::memcmp(before.data(), buffers.mBuffer.get(), before.size()), 0);
    const char* scratch = buffers.mBuffer.get() + CLogBuffers::kScratchOffset;
    EXPECT_EQ(std::string(scratch, 200), expected);
    EXPECT_EQ(scratch[200], '\0');

    std::ostringstream again;
    buffers.Drain(again); // nothing pending any more
    EXPECT_TRUE(again.str().empty());
}

TEST(TimingTest, UnitsAndLoggedLine)
{
    gFakeTicks = 1000;
    {
        CTiming micros("step", false, &FakeTicks);
        gFakeTicks += 25;
        EXPECT_EQ(micros.GetElapsed(), 2);
        EXPECT_EQ(micros.GetUnitName(), "micros");
    }
    CTiming millis("step", true, &FakeTicks);
    gFakeTicks += 25000;
    EXPECT_EQ(millis.GetElapsed(), 2);
    EXPECT_EQ(millis.GetUnitName(), "ms");

    LineCollector collector;
    {
        CTiming hidden("filtered", true, &FakeTicks);
    }
    EXPECT_TRUE(collector.Lines().empty()); // "timing" at notice is below the default threshold
    CLog::GetInstance()->SetLevel("timing", kLogDebug);
    {
        gFakeTicks = 0;
        CTiming shown("ProcessProductInfo", true, &FakeTicks);
        gFakeTicks = 123456;
    }
    CLog::GetInstance()->SetLevel("timing", kLogWarning);
    const auto lines = collector.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("| timing          | notice | ProcessProductInfo : 12 ms\n"), std::string::npos);
}

TEST(ExceptionTest, TextCarriesLocation)
{
    const CException e("Bad definition", "scanner.cpp", 42);
    EXPECT_STREQ(e.what(), "Bad definition(scanner.cpp::Line 42)");
    try
    {
        throw CException("x", "f", 1);
    }
    catch (const std::exception& caught)
    {
        EXPECT_STREQ(caught.what(), "x(f::Line 1)");
    }
}

TEST(PathToolsTest, Table)
{
    EXPECT_EQ(StripTrailingSeparators(""), "");
    EXPECT_EQ(StripTrailingSeparators("/\\//"), "");
    EXPECT_EQ(StripTrailingSeparators("/a/b//\\"), "/a/b");

    EXPECT_EQ(GetParentFolder("/data/velmora/notes/"), "/data/velmora");
    EXPECT_EQ(GetParentFolder("C:\\Data\\file.txt"), "C:\\Data");
    EXPECT_EQ(GetParentFolder("setup.exe"), "");
    EXPECT_EQ(GetParentFolder("/file"), "");

    EXPECT_EQ(GetFileName("plain"), "plain");
    EXPECT_EQ(GetFileName("/usr/bin/updater"), "updater");
    EXPECT_EQ(GetFileName("C:\\Program Files\\updater.exe"), "updater.exe");

    EXPECT_EQ(RemoveExtension("/opt/v1.2/updater"), "/opt/v1.2/updater");
    EXPECT_EQ(RemoveExtension("C:\\v1.2\\updater"), "C:\\v1.2\\updater");
    EXPECT_EQ(RemoveExtension("updater.exe"), "updater");
    EXPECT_EQ(RemoveExtension("/a/b.tar.gz"), "/a/b.tar");

    EXPECT_EQ(ReplaceAll("a/b/c", "/", "\\"), "a\\b\\c");
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa"); // continues after the inserted text
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
}

TEST(PlatformTest, KnownFoldersAndOverrides)
{
    ::setenv("VELMORA_DOWNLOADS_DIR", "/tmp/velmora-downloads", 1);
    std::string path;
    ASSERT_TRUE(GetKnownFolderPath(KnownFolder::Downloads, path));
    EXPECT_EQ(path, "/tmp/velmora-downloads");
    ::unsetenv("VELMORA_DOWNLOADS_DIR");

    ::setenv("VELMORA_PROFILE_DIR", "/tmp/bad\xff\xfepath", 1);
    CoutCapture out;
    std::string untouched = "before";
    EXPECT_FALSE(GetKnownFolderPath(KnownFolder::Profile, untouched));
    EXPECT_EQ(untouched, "before");
    EXPECT_EQ(out.Text().rfind("GetLastError after WideCharToMultiByte returned ", 0), 0u);
    ::unsetenv("VELMORA_PROFILE_DIR");

    ::setenv("VELMORA_TEMP_DIR", "/tmp/t\xc3\xa9st", 1); // valid UTF-8
    EXPECT_TRUE(GetKnownFolderPath(KnownFolder::Temp, path));
    EXPECT_EQ(path, "/tmp/t\xc3\xa9st");
    ::unsetenv("VELMORA_TEMP_DIR");
}

TEST(PlatformTest, ModulePathIsTheExecutableInUpperCase)
{
    const std::string path = GetModulePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_EQ(GetFileName(path), "UPDATER_BASICTOOLS_TESTS");
}

TEST(ResourcesTest, FoldersAndProductName)
{
    Resources::DestroyInstance();
    ::setenv("VELMORA_PROGRAMDATA_DIR", "/tmp/velmora-programdata//", 1);
    LineCollector collector;
    Resources* resources = Resources::GetInstance();
    EXPECT_EQ(resources->GetProgramDataPath(), "/tmp/velmora-programdata");
    EXPECT_EQ(resources->GetProductName(), "UPDATER_BASICTOOLS_TESTS");
    EXPECT_EQ(resources->GetResourcesFolder(), "");
    const auto lines = collector.Lines();
    ASSERT_EQ(lines.size(), 1u); // only the level-4 line passes
    EXPECT_NE(lines[0].find("| description     | error  | Resources Folder not yet defined"), std::string::npos);
    Resources::DestroyInstance();
    ::unsetenv("VELMORA_PROGRAMDATA_DIR");
}
