#pragma once

#include "basictools/clog.h"
#include "basictools/tests/testutil.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace WrapperTest {

namespace fs = std::filesystem;

using BtTest::TempDir;
using BtTest::WriteFile;
using BtTest::ReadFile;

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
