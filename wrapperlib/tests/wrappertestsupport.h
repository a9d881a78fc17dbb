#pragma once

#include "basictools/clog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace WrapperTest {

namespace fs = std::filesystem;

// A fresh folder below the system temp folder, removed with its content.
class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "wl-test-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const char* made = ::mkdtemp(buffer.data());
        EXPECT_NE(made, nullptr);
        mPath = fs::canonical(buffer.data()).string();
    }
    ~TempDir()
    {
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

inline void WriteFile(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Collects the logger's lines for the scope; the listed categories are let through from debug.
class LogCapture : public Velmora::CLog::Output
{
public:
    explicit LogCapture(const std::vector<std::string>& categories = {"internal", "parameters", "gui", "midi",
                                                                      "Preferences "})
    {
        static TempDir confDir;
        std::string conf;
        for (const std::string& category : categories)
            conf += category + " debug\n";
        const std::string path = confDir.Path() + "/log.conf";
        WriteFile(path, conf);
        Velmora::CLog::GetInstance()->Configure(path, "");
        Velmora::CLog::GetInstance()->SetOutput(this);
    }
    ~LogCapture() override { Velmora::CLog::GetInstance()->SetOutput(nullptr); }

    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }

    std::string All() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::string all;
        for (const std::string& line : mLines)
            all += line;
        return all;
    }
    bool Contains(const std::string& text) const { return All().find(text) != std::string::npos; }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

} // namespace WrapperTest
