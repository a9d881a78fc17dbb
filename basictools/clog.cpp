/*
 * Filters log messages by category threshold, formats those that pass and sends them to a log file
 * and an optional sink. InitFromResources counts users and lets the first one run Configure, which
 * reads the thresholds, picks a file name and points std::cout at the opened file; the last
 * ExitFromResources destroys the logger, whose destructor gives std::cout its earlier buffer back.
 * Log asks IsEnabled and then calls WriteLine. Three locks split the state: ConfigMutex for the
 * user count, mThresholdMutex for the thresholds and mFileMutex for the file, its name and the
 * redirection.
 */
#include "basictools/clog.h"

#include "basictools/platform/knownfolders.h"
#include "basictools/platform/module.h"
#include "basictools/platform/thread.h"
#include "basictools/resources.h"

#include <climits>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <vector>

namespace Velmora {

namespace {

// Indexed by LogLevel, so the order must match that enum and the last index must be kLogAssert.
constexpr const char* kLevelNames[] = {"debug", "info", "notice", "warning", "error", "except", "assert"};
constexpr size_t kMaxConfLineLength = 255;

std::mutex& ConfigMutex()
{
    static std::mutex mutex;
    return mutex;
}

int gUserCount = 0; // guarded by ConfigMutex()

std::vector<std::string> SplitTokens(const std::string& line)
{
    std::vector<std::string> tokens;
    size_t pos = 0;
    while (pos < line.size())
    {
        const size_t start = line.find_first_not_of(" \t", pos);
        if (start == std::string::npos)
            break;
        size_t end = line.find_first_of(" \t", start);
        if (end == std::string::npos)
            end = line.size();
        tokens.push_back(line.substr(start, end - start));
        pos = end;
    }
    return tokens;
}

// atoi: optional blanks and sign, then leading digits; anything else gives 0. Saturates.
int AtoiValue(const std::string& text)
{
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// std::stoi, with 0 for text that is not a number or out of range.
int StoiOrZero(const std::string& text)
{
    try
    {
        return std::stoi(text);
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

} // namespace

// Works backwards from the end of the text. "void A::f(int) const" is cut at the parenthesis to
// "void A::f", which also drops the const, and then at the last blank to "A::f".
std::string LogDetail::QualifiedFunctionName(const char* prettyFunction)
{
    std::string text = prettyFunction != nullptr ? prettyFunction : "";
    // Template arguments listed after the signature.
    const size_t with = text.find(" [with ");
    if (with != std::string::npos)
        text.erase(with);
    // The parameter list is the last balanced "(...)".
    size_t end = text.rfind(')');
    if (end != std::string::npos)
    {
        // Counting depth from the right finds the parenthesis that opens the parameter list even
        // when a parameter is itself a function type, as in "f(void (*)(int))".
        int depth = 0;
        size_t i = end + 1;
        while (i-- > 0)
        {
            if (text[i] == ')')
                ++depth;
            else if (text[i] == '(' && --depth == 0)
                break;
        }
        if (i != static_cast<size_t>(-1))
            text.erase(i);
    }
    // The return type ends at the last blank outside template brackets.
    int angle = 0;
    for (size_t i = text.size(); i-- > 0;)
    {
        const char c = text[i];
        if (c == '>')
            ++angle;
        else if (c == '<')
            --angle;
        else if (c == ' ' && angle == 0)
            return text.substr(i + 1);
    }
    return text;
}

CLog::CLog()
    : mStartTime(Platform::SystemTicks())
    , mStartSteadyTicks(Platform::SteadyTicks())
{
    std::cout.clear();
}

CLog::~CLog()
{
    std::lock_guard<std::mutex> lock(mFileMutex);
    CloseLogFile();
}

const char* CLog::LevelName(int level)
{
    if (level < 0 || level > kLogAssert)
        return "";
    return kLevelNames[level];
}

bool CLog::LevelFromName(std::string_view name, int& level)
{
    for (int i = 0; i <= kLogAssert; ++i)
    {
        if (name == kLevelNames[i])
        {
            level = i;
            return true;
        }
    }
    return false;
}

void CLog::InitFromResources()
{
    // Held until Configure returns, so a second user cannot go on with a half-configured logger.
    // The user is counted even when no log.conf is found.
    std::lock_guard<std::mutex> lock(ConfigMutex());
    if (gUserCount == 0)
    {
        std::string folder;
        if (Resources::GetInstance()->FindFile("log.conf", folder, true))
        {
            const std::string confPath = folder + "log.conf";
            const bool trusted = Platform::IsPathInside(confPath, Platform::GetInstallRoot());
            GetInstance()->Configure(confPath, "", trusted);
        }
    }
    ++gUserCount;
}

void CLog::ExitFromResources()
{
    std::lock_guard<std::mutex> lock(ConfigMutex());
    if (gUserCount <= 0)
        return;
    // Compares the count before the decrement: 1 means that this was the last user. Calls beyond
    // the number of users return above and leave the count at 0.
    if (gUserCount-- == 1)
        DestroyInstance();
}

int CLog::GetUserCount()
{
    std::lock_guard<std::mutex> lock(ConfigMutex());
    return gUserCount;
}

bool CLog::IsEnabled(std::string_view category, int level)
{
    {
        std::shared_lock<std::shared_mutex> lock(mThresholdMutex);
        const auto it = mThresholds.find(category);
        if (it != mThresholds.end())
            return level >= it->second;
    }
    // The shared lock is gone here, so another thread may have added the category meanwhile;
    // emplace then keeps that entry and the comparison uses its threshold.
    std::unique_lock<std::shared_mutex> lock(mThresholdMutex);
    const auto result = mThresholds.emplace(std::string(category), kLogWarning);
    return level >= result.first->second;
}

bool CLog::GetThreshold(std::string_view category, int& threshold) const
{
    std::shared_lock<std::shared_mutex> lock(mThresholdMutex);
    const auto it = mThresholds.find(category);
    if (it == mThresholds.end())
        return false;
    threshold = it->second;
    return true;
}

std::string CLog::FormatLine(std::string_view category, int level, std::string_view message) const
{
    const auto elapsedMs =
        static_cast<std::int32_t>((Platform::SteadyTicks() - mStartSteadyTicks) / Platform::kTicksPerMillisecond);
    std::ostringstream line;
    line << std::left << "[LOG] " << std::setw(6) << elapsedMs << " | " << std::setw(5) << Platform::CurrentThreadId()
         << " | " << std::setw(15) << category << " | " << std::setw(6) << LevelName(level) << " | " << message
         << '\n';
    return line.str();
}

void CLog::WriteLine(std::string_view category, int level, std::string_view message)
{
    const std::string line = FormatLine(category, level, message);
    if (mFileOpen.load(std::memory_order_acquire))
    {
        std::lock_guard<std::mutex> lock(mFileMutex);
        // Asked again under the mutex, because Configure or the destructor may have closed the
        // file since the first test. Without an open file the line goes to the sink only.
        if (mFileOpen.load(std::memory_order_relaxed))
            std::cout << line;
    }
    // mFileMutex is free again here, so a sink may call GetOutputFileName without a deadlock.
    if (Output* output = mOutput.load(std::memory_order_acquire))
        output->Write(line);
}

void CLog::LogAssertion(std::string_view category, std::string_view condition, const char* file, int line,
                        std::string_view details)
{
    Log(category, kLogError, "assert fail  => ", condition, "\nat file : ", file != nullptr ? file : "", " +", line,
        "\n", details);
}

void CLog::AssertFailure(const std::string& condition, int line, const char* file, std::string_view category)
{
    // The two steps pass separate levels: at the default threshold 3 the report is written and the
    // exception thrown, at 5 only the exception, at 6 neither, so callers must expect a return.
    LogAssertion(category, condition, file, line);
    if (IsEnabled(category, kLogExcept))
        throw std::logic_error(condition);
}

std::string CLog::GetOutputFileName() const
{
    std::lock_guard<std::mutex> lock(mFileMutex);
    return mOutputFileName;
}

bool CLog::IsExtendedFileName() const
{
    std::lock_guard<std::mutex> lock(mFileMutex);
    return mExtendedFileName;
}

std::string CLog::FileNameTimeStamp(Platform::Ticks systemTicks)
{
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = static_cast<std::time_t>(systemTicks / Platform::kTicksPerSecond);
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr)
        return {};
    char text[64];
    // %2d pads a one-digit day with a blank, which the loop below turns into '_': 5 September
    // gives "_Sep__5_".
    std::snprintf(text, sizeof(text), "_%d_%s_%2d_%02d-%02d-%02d", local.tm_year + 1900,
                  kMonths[(local.tm_mon % 12 + 12) % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string stamp = text;
    for (char& c : stamp)
        if (c == ' ')
            c = '_';
    return stamp;
}

// Callers hold mFileMutex. std::cout must leave the file's buffer before the file is closed or
// destroyed; the flush comes first to bring its last lines into the file.
void CLog::CloseLogFile()
{
    if (mSavedStdoutBuffer != nullptr)
    {
        std::cout.flush();
        std::cout.rdbuf(mSavedStdoutBuffer);
        mSavedStdoutBuffer = nullptr;
    }
    mFileOpen.store(false, std::memory_order_release);
    if (mLogFile.is_open())
        mLogFile.close();
}

void CLog::ParseConfFile(const std::string& confPath, bool confMayChooseFile)
{
    std::ifstream file(confPath, std::ios::binary);
    std::map<std::string, int, std::less<>> thresholds;
    bool debugAll = false;
    std::string line;
    while (std::getline(file, line))
    {
        std::string clean;
        clean.reserve(line.size());
        for (char c : line)
            if (c != '\r')
                clean.push_back(c);
        if (clean.find_first_not_of(" \t") == std::string::npos || clean.compare(0, 2, "//") == 0)
            continue;
        const std::vector<std::string> tokens = SplitTokens(clean);
        // Exactly two tokens are needed: a file name with a blank in it makes three, and the whole
        // line is skipped.
        if (clean.size() > kMaxConfLineLength || tokens.size() != 2)
        {
            std::cout << "## WARNING : this line is ignored as not well-formed " << clean << '\n';
            continue;
        }
        const std::string& key = tokens[0];
        const std::string& value = tokens[1];
        if (key == "OutputFile")
        {
            std::cout << "## OutputFile : " << value << '\n';
            if (confMayChooseFile)
            {
                std::lock_guard<std::mutex> lock(mFileMutex);
                mOutputFileName = value;
            }
            else
            {
                std::cout << "## OutputFile ignored: log.conf lies outside the install" << '\n';
            }
        }
        else if (key == "ExtendedFilename")
        {
            std::cout << "## ExtendedFilename : " << value << '\n';
            if (confMayChooseFile)
            {
                std::lock_guard<std::mutex> lock(mFileMutex);
                mExtendedFileName = AtoiValue(value) > 0;
            }
        }
        else if (key == "DebugAllFlag")
        {
            std::cout << "## DebugAllFlag : " << value << '\n';
            // Acts only on the category lines after this one; they get kLogDebug whatever level
            // they name.
            debugAll = StoiOrZero(value) > 0;
        }
        else if (thresholds.find(key) == thresholds.end())
        {
            // The first line for a category wins; repeats are skipped by the test above. An
            // unknown level name gives kLogError.
            int level = kLogDebug;
            if (!debugAll && !LevelFromName(value, level))
            {
                std::cout << "Log level " << value << " not existing." << "\n";
                level = kLogError;
            }
            thresholds.emplace(key, level);
        }
    }
    // Other threads may have called IsEnabled since Configure cleared the map and so added
    // categories at kLogWarning; insert_or_assign overwrites those with the file's levels, where
    // emplace would keep them.
    std::unique_lock<std::shared_mutex> lock(mThresholdMutex);
    for (auto& entry : thresholds)
        mThresholds.insert_or_assign(entry.first, entry.second);
}

void CLog::Configure(const std::string& confPath, const std::string& outputFile, bool confMayChooseFile)
{
    {
        std::unique_lock<std::shared_mutex> lock(mThresholdMutex);
        mThresholds.clear();
    }
    if (confPath.empty())
    {
        std::cout << "#### Log conf file empty." << '\n';
    }
    else
    {
        std::cout << std::left;
        std::ifstream probe(confPath);
        if (probe.is_open())
        {
            probe.close();
            ParseConfFile(confPath, confMayChooseFile);
        }
        else
        {
            std::cout << "Conf file " << confPath << " not found." << '\n';
        }
    }

    // Locked only after ParseConfFile, which takes the same non-recursive mutex for its own
    // writes.
    std::lock_guard<std::mutex> lock(mFileMutex);
    // The argument wins over an OutputFile line. With neither, a name from an earlier call stays
    // in force.
    if (!outputFile.empty())
        mOutputFileName = outputFile;
    if (mOutputFileName.empty())
        return;

    std::string name = mOutputFileName;
    if (name.find_first_of("/\\") == std::string::npos)
    {
        std::string desktop;
        Platform::GetKnownFolder(Platform::KnownFolder::Desktop, desktop);
        name = desktop + "/" + name;
    }
    // The stamp follows the extension, as in "run.log_2018_Sep_28_14-05-09". It comes from the
    // start of the logger, so configuring again with the same name opens and empties the same
    // file.
    if (mExtendedFileName)
        name += FileNameTimeStamp(mStartTime);

    // Must come before the redirection below: with the old one still in place, rdbuf would return
    // the old file's buffer and the original one would be lost.
    CloseLogFile();
    mLogFile.open(name, std::ios::out | std::ios::trunc);
    if (!mLogFile.is_open())
        return;
    // From here on, whatever the process writes to std::cout lands in the file, not just log
    // lines.
    mSavedStdoutBuffer = std::cout.rdbuf(mLogFile.rdbuf());
    mFileOpen.store(true, std::memory_order_release);
    std::cout << "#### Stdout redirected to file " << name << '\n';
}

} // namespace Velmora
