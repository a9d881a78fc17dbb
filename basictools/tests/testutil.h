/*
 * Shared helpers that isolate tests from the machine and from each other: temporary folders,
 * scoped changes to environment, std::cout and locale, a fake clock and a logger fixture with a
 * recording sink. The scope classes save the old state on construction and restore it in the
 * destructor, so objects changing the same state must be nested. LoggerTest replaces the logger
 * singleton around each test, and a derived fixture that overrides SetUp or TearDown has to call
 * the base version.
 */
#pragma once

#include "basictools/clog.h"
#include "basictools/platform/clock.h"

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <locale>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace BtTest {

namespace fs = std::filesystem;

// A fresh folder below the system temp folder, removed with its content.
class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "bt-test-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable, zero-terminated
        // copy of the pattern.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const char* made = ::mkdtemp(buffer.data());
        EXPECT_NE(made, nullptr);
        // Resolving symbolic links lets tests compare this path with ones the tested code has
        // resolved. The result has no trailing slash.
        mPath = fs::canonical(buffer.data()).string();
    }
    ~TempDir()
    {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& relative) const { return mPath + "/" + relative; }

private:
    std::string mPath;
};

inline void WriteFile(const std::string& path, const std::string& content)
{
    // Creates missing parent folders, so tests can write to nested paths directly.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    // ASSERT_TRUE needs a function returning void, and a failure leaves this helper but not the
    // calling test.
    ASSERT_TRUE(file.good()) << path;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Sets (or with nullopt unsets) an environment variable for the scope.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, std::optional<std::string> value)
        : mName(name)
    {
        // The value is copied because the pointer from getenv may become invalid once the variable
        // is changed.
        if (const char* old = std::getenv(name))
            mOld = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (mOld)
            ::setenv(mName.c_str(), mOld->c_str(), 1);
        else
            ::unsetenv(mName.c_str());
    }

private:
    std::string mName;
    // Empty means the variable was not set before and must be unset again; a variable set to an
    // empty text is a different state.
    std::optional<std::string> mOld;
};

// Captures what is written to std::cout for the scope.
class CoutCapture
{
public:
    CoutCapture() : mOld(std::cout.rdbuf(mText.rdbuf())) {}
    // Has to run before mText is destroyed, or std::cout would keep writing to a dead buffer.
    ~CoutCapture() { std::cout.rdbuf(mOld); }
    std::string Text() const { return mText.str(); }

private:
    // Declared before mOld because the initializer of mOld already hands out this stream's buffer.
    std::ostringstream mText;
    std::streambuf* mOld;
};

// Records every line the logger produces.
class RecordingSink : public Velmora::CLog::Output
{
public:
    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    std::vector<std::string> Lines() const
    {
        // Returns a copy made under the lock, so callers can go through it while other threads
        // still log.
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }
    // The message part of each line (after the fifth " | ").
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        // Lines() takes and releases the lock itself. Holding mMutex here as well would deadlock,
        // since std::mutex is not recursive.
        for (const std::string& line : Lines())
        {
            size_t start = 0;
            // Moves past at most four " | " separators, three characters each. In "a | b | c | d |
            // x | y" the message is "x | y", so a separator within the message survives. A line
            // with fewer is cut after the last one found.
            for (int i = 0; i < 4; ++i)
            {
                const size_t pos = line.find(" | ", start);
                if (pos == std::string::npos)
                    break;
                start = pos + 3;
            }
            std::string message = line.substr(start);
            // Removes one line break, the end of the record; breaks inside a message stay.
            if (!message.empty() && message.back() == '\n')
                message.pop_back();
            messages.push_back(message);
        }
        return messages;
    }
    bool Contains(const std::string& text) const
    {
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

// Injectable clocks: values in 100 ns ticks.
struct FakeClock
{
    // Shared by all tests of the process. Uninstall does not reset the values, so a test should
    // store its own start value.
    static inline std::atomic<Velmora::Platform::Ticks> steady{0};
    static inline std::atomic<Velmora::Platform::Ticks> system{0};
    static Velmora::Platform::Ticks Steady() { return steady.load(); }
    static Velmora::Platform::Ticks System() { return system.load(); }
    static void Install() { Velmora::Platform::SetTickSources(&Steady, &System); }
    static void Uninstall() { Velmora::Platform::SetTickSources(nullptr, nullptr); }
};

// Fresh logger with a recording sink for each test.
class LoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Velmora::CLog::DestroyInstance();
        // The logger gets a pointer to a member of the fixture, so it must be gone before the
        // fixture is destroyed; TearDown sees to that.
        Velmora::CLog::GetInstance()->SetOutput(&mSink);
    }
    void TearDown() override
    {
        Velmora::CLog::DestroyInstance();
        // Runs even when a test ends early on a failed ASSERT, so a fake clock does not reach the
        // next test.
        FakeClock::Uninstall();
    }
    Velmora::CLog* Log() { return Velmora::CLog::GetInstance(); }

    RecordingSink mSink;
};

// A host's decimal-comma locale (de_DE.UTF-8) for the scope: the C locale through setlocale, and
// the C++ global locale too when asked; both restored at the end. Active() is false (and
// nothing changed) when the locale is not installed: the test then skips.
class DecimalCommaLocale
{
public:
    explicit DecimalCommaLocale(bool alsoGlobalCppLocale = false)
    {
        // With a null argument setlocale only queries. The returned text may be overwritten by the
        // next call, so it is copied into mSaved first.
        const char* previous = std::setlocale(LC_ALL, nullptr);
        mSaved = previous != nullptr ? previous : "C";
        mActive = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        if (mActive && alsoGlobalCppLocale)
            std::locale::global(std::locale("de_DE.UTF-8"));
    }
    ~DecimalCommaLocale()
    {
        // Setting a named global C++ locale also sets the C locale, so the saved C locale has to
        // be restored after it.
        std::locale::global(mSavedGlobal);
        std::setlocale(LC_ALL, mSaved.c_str());
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool Active() const { return mActive; }

private:
    std::string mSaved;
    // Default construction copies the current global C++ locale, before the constructor body can
    // change it.
    std::locale mSavedGlobal;
    bool mActive = false;
};

// GTEST_SKIP returns from the function it stands in, so use this directly in the test body and not
// in a helper. The caller supplies the closing semicolon.
#define BT_REQUIRE_DECIMAL_COMMA(scope)                                                                      \
    if (!(scope).Active())                                                                                   \
    GTEST_SKIP() << "de_DE.UTF-8 is not installed"

} // namespace BtTest
