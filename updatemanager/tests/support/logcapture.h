#pragma once

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "updater/basictools/clog.h"

namespace Velmora::Test
{
// Collects every line the logger writes while it lives; the given categories
// log from the given level on.
class LogCapture
{
public:
    LogCapture(std::initializer_list<const char*> categories, int level = kLogDebug)
    {
        CLog* log = CLog::GetInstance();
        for (const char* category : categories)
        {
            mCategories.emplace_back(category);
            log->SetLevel(category, level);
        }
        log->SetLineSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mMutex);
            mLines.push_back(line);
        });
    }

    ~LogCapture()
    {
        CLog* log = CLog::GetInstance();
        log->SetLineSink(nullptr);
        for (const std::string& category : mCategories)
            log->SetLevel(category, kLogWarning);
    }

    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }

    // Lines holding the given text.
    std::vector<std::string> Matching(const std::string& text) const
    {
        std::vector<std::string> found;
        for (const std::string& line : Lines())
        {
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        }
        return found;
    }

    bool Contains(const std::string& text) const { return !Matching(text).empty(); }

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
    std::vector<std::string> mCategories;
};
} // namespace Velmora::Test
