#pragma once

#include "basictools/clog.h"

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

// A fresh folder below the system temp folder, removed with its content.
class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "preset-test-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        EXPECT_NE(::mkdtemp(buffer.data()), nullptr);
        mPath = buffer.data();
    }
    ~TempDir()
    {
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
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    ASSERT_TRUE(file.good()) << path;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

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
        Velmora::CLog::DestroyInstance();
        Velmora::CLog* log = Velmora::CLog::GetInstance();
        log->SetOutput(&mSink);
        mConf = mDir / "log.conf";
        WriteFile(mConf, "preset debug\nparameters debug\n");
        log->Configure(mConf, "", false);
    }
    void TearDown() override { Velmora::CLog::DestroyInstance(); }

    RecordingSink mSink;
    TempDir mDir;
    std::string mConf;
};

} // namespace PresetTest
