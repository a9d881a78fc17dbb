/*
 * Supplies fixture files, a log sink and a test base to the preset tests. LoggedTest builds a
 * fresh logger for each test, points it at the sink and opens the two categories at debug level;
 * the sink then keeps whole lines and their message parts for the checks.
 */
#pragma once

#include "basictools/clog.h"
#include "basictools/tests/testutil.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <stdlib.h>

namespace PresetTest {

namespace fs = std::filesystem;

using BtTest::TempDir;
using BtTest::WriteFile;
using BtTest::ReadFile;

// PRESET_FIXTURE_DIR comes from the build and must be a string literal.
inline std::string Fixture(const std::string& name)
{
    return ReadFile(std::string(PRESET_FIXTURE_DIR) + "/" + name);
}

// Records the message part of every log line.
class RecordingSink : public Velmora::CLog::Output
{
public:
    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        size_t start = 0;
        // Skips up to five " | " separators in front of the message. Searching stops after the
        // fifth, so a message that contains " | " itself stays whole; a line with fewer separators
        // is cut after its last one.
        for (int i = 0; i < 5; ++i)
        {
            const size_t pos = line.find(" | ", start);
            if (pos == std::string::npos)
                break;
            start = pos + 3;
        }
        std::string message = line.substr(start);
        if (!message.empty() && message.back() == '\n')
            message.pop_back();
        mMessages.push_back(message);
        mLines.push_back(line);
    }
    std::vector<std::string> Messages() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mMessages;
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }
    bool Contains(const std::string& text) const
    {
        // Lines returns a copy made under the lock, so the search itself does not hold up writers.
        for (const std::string& line : Lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mMessages.clear();
        mLines.clear();
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mMessages;
    std::vector<std::string> mLines;
};

// Fresh logger that admits every level of the categories used here.
class LoggedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The logger is a singleton, so settings of an earlier test would otherwise carry over.
        Velmora::CLog::DestroyInstance();
        Velmora::CLog* log = Velmora::CLog::GetInstance();
        log->SetOutput(&mSink);
        mConf = mDir / "log.conf";
        WriteFile(mConf, "preset debug\nparameters debug\n");
        log->Configure(mConf, "", false);
    }
    // The logger holds a pointer to mSink and has to go before the fixture destroys the sink.
    void TearDown() override { Velmora::CLog::DestroyInstance(); }

    RecordingSink mSink;
    TempDir mDir;
    std::string mConf;
};

} // namespace PresetTest
