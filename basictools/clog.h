#pragma once

#include "basictools/csingleton.h"
#include "basictools/platform/clock.h"

#include <atomic>
#include <exception>
#include <fstream>
#include <map>
#include <mutex>
#include <ostream>
#include <shared_mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Velmora {

enum LogLevel : int
{
    kLogDebug = 0,
    kLogInfo = 1,
    kLogNotice = 2,
    kLogWarning = 3,
    kLogError = 4,
    kLogExcept = 5,
    kLogAssert = 6
};

namespace LogDetail {

// The part of a source path after its last '/' or '\'.
constexpr const char* FileBaseName(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    return base;
}

// "Velmora::XMLReader::XMLReader" from GCC's __PRETTY_FUNCTION__ text
// ("Velmora::XMLReader::XMLReader(const string&)"): no return type, parameters or qualifiers.
std::string QualifiedFunctionName(const char* prettyFunction);

template <class T>
struct Watch
{
    const char* name;
    const T& value;
};

template <class T>
std::ostream& operator<<(std::ostream& stream, const Watch<T>& watch)
{
    return stream << "\n[LOG] ## " << watch.name << " = " << watch.value;
}

template <class T>
Watch<T> MakeWatch(const char* name, const T& value)
{
    return Watch<T>{name, value};
}

template <class... Parts>
std::string Compose(const Parts&... parts)
{
    std::ostringstream stream;
    (void)(stream << ... << parts);
    return stream.str();
}

} // namespace LogDetail

// Process-wide logger: one line per call, written to the log file (through the redirected
// standard output stream) when one is open, and handed to the optional sink.
class CLog : public CSingleton<CLog>
{
    friend class CSingleton<CLog>;

public:
    // In-process sink of produced lines (the GUI's log view). Called on the logging thread.
    class Output
    {
    public:
        virtual void Write(const std::string& line) = 0;
        virtual ~Output() = default;
    };

    ~CLog() override;

    // "debug", "info", "notice", "warning", "error", "except", "assert"; "" outside 0..6.
    static const char* LevelName(int level);
    // Exact level name to its value; false for any other text.
    static bool LevelFromName(std::string_view name, int& level);

    // First user of the process: finds "log.conf" in the resources folders and configures the
    // logger. Every call counts one user; ExitFromResources releases one and destroys the
    // logger with the last.
    static void InitFromResources();
    static void ExitFromResources();
    static int GetUserCount();

    // Applies a configuration file and opens the log file. With confMayChooseFile false the
    // file's OutputFile and ExtendedFilename lines are echoed but not applied (a file that
    // does not come from the product's install must not choose which file gets emptied).
    void Configure(const std::string& confPath, const std::string& outputFile, bool confMayChooseFile = true);

    // True when level >= the category's threshold; an unknown category gets threshold 3.
    bool IsEnabled(std::string_view category, int level);

    // "[LOG] " ms | thread | category | level | message "\n".
    std::string FormatLine(std::string_view category, int level, std::string_view message) const;

    // Writes the parts one after another as the message when the category is enabled at level.
    template <class... Parts>
    void Log(std::string_view category, int level, const Parts&... parts)
    {
        if (IsEnabled(category, level))
            WriteLine(category, level, LogDetail::Compose(parts...));
    }

    void LogError(std::string_view category, const std::string& message) { Log(category, kLogError, message); }
    void LogMessage(std::string_view category, int level, const std::string& message) { Log(category, level, message); }
    void LogStringAtLevel(std::string_view category, int level, const std::string& message) { Log(category, level, message); }
    void LogWithString(std::string_view category, int level, const char* prefix, const std::string& message)
    {
        Log(category, level, prefix != nullptr ? prefix : "", message);
    }
    void LogXmlParseError(const std::string& path, const std::exception& error)
    {
        Log("description", kLogError, "[XML] Error on parse file ", path, " : ", error.what());
    }
    void LogXmlParseFailure(const std::string& path) { Log("description", kLogError, "[XML] Error on parse file ", path); }

    // Formats and outputs one line without asking IsEnabled.
    void WriteLine(std::string_view category, int level, std::string_view message);

    // Assertion report at level 4: "assert fail  => " condition "\n" "at file : " file " +" line
    // "\n" then details (free text and watched variables).
    void LogAssertion(std::string_view category, std::string_view condition, const char* file, int line,
                      std::string_view details = {});
    // LogAssertion, then throws std::logic_error(condition) when the category is enabled at 5.
    void AssertFailure(const std::string& condition, int line, const char* file, std::string_view category);

    void SetOutput(Output* output) { mOutput.store(output, std::memory_order_release); }
    Output* GetOutput() const { return mOutput.load(std::memory_order_acquire); }

    std::string GetOutputFileName() const;
    bool IsExtendedFileName() const;
    bool IsLogFileOpen() const { return mFileOpen.load(std::memory_order_acquire); }
    // Threshold of a category when it has one (does not create it).
    bool GetThreshold(std::string_view category, int& threshold) const;
    Platform::Ticks GetStartTime() const { return mStartTime; }

    // "_2018_Sep_28_14-05-09" for a start time (ticks since 1970) in local time.
    static std::string FileNameTimeStamp(Platform::Ticks systemTicks);

private:
    CLog();

    void ParseConfFile(const std::string& confPath, bool confMayChooseFile);
    void CloseLogFile();

    std::atomic<Output*> mOutput{nullptr};
    std::map<std::string, int, std::less<>> mThresholds;
    std::string mOutputFileName;
    bool mExtendedFileName = true;
    std::ofstream mLogFile;
    Platform::Ticks mStartTime = 0;       // wall clock, for the file name
    Platform::Ticks mStartSteadyTicks = 0; // monotonic, for elapsed milliseconds

    mutable std::shared_mutex mThresholdMutex;
    mutable std::mutex mFileMutex; // file, output name, flag, standard output redirection
    std::atomic<bool> mFileOpen{false};
    std::streambuf* mSavedStdoutBuffer = nullptr;
};

} // namespace Velmora

// Located prefix pieces: file name ':' line " [ " qualified method " ] ".
#define VLOG_LOCATION_PARTS                                                                                     \
    ::Velmora::LogDetail::FileBaseName(__FILE__), ':', __LINE__, " [ ",                                         \
        ::Velmora::LogDetail::QualifiedFunctionName(__PRETTY_FUNCTION__), " ] "

// Plain message: the parts concatenated. Nothing is evaluated when the level is disabled.
#define VLOG(category, level, ...)                                                                              \
    do                                                                                                          \
    {                                                                                                           \
        ::Velmora::CLog* vlogInstance_ = ::Velmora::CLog::GetInstance();                                        \
        if (vlogInstance_->IsEnabled((category), (level)))                                                      \
            vlogInstance_->WriteLine((category), (level), ::Velmora::LogDetail::Compose(__VA_ARGS__));          \
    } while (0)

// Located message.
#define VLOG_LOC(category, level, ...) VLOG(category, level, VLOG_LOCATION_PARTS __VA_OPT__(, ) __VA_ARGS__)

// Entry and exit lines ("In : " / "Out : " + located form).
#define VLOG_IN(category, level, ...) VLOG(category, level, "In : ", VLOG_LOCATION_PARTS __VA_OPT__(, ) __VA_ARGS__)
#define VLOG_OUT(category, level, ...) VLOG(category, level, "Out : ", VLOG_LOCATION_PARTS __VA_OPT__(, ) __VA_ARGS__)

// Watched variable, usable as a part: "\n[LOG] ## " expr " = " value.
#define VLOG_VAR(expr) ::Velmora::LogDetail::MakeWatch(#expr, (expr))

// Assertion: when cond is false, logs the assertion report (at level 4) with the optional parts
// (free text, VLOG_VAR(...)) and goes on.
#define VASSERT(category, cond, ...)                                                                            \
    do                                                                                                          \
    {                                                                                                           \
        if (!(cond))                                                                                            \
        {                                                                                                       \
            ::Velmora::CLog* vlogInstance_ = ::Velmora::CLog::GetInstance();                                    \
            if (vlogInstance_->IsEnabled((category), ::Velmora::kLogError))                                     \
                vlogInstance_->LogAssertion((category), #cond, ::Velmora::LogDetail::FileBaseName(__FILE__),    \
                                            __LINE__, ::Velmora::LogDetail::Compose(__VA_ARGS__));              \
        }                                                                                                       \
    } while (0)

// Throwing assertion: as VASSERT, then throws std::logic_error(#cond) when the category is
// enabled at level 5 ("except").
#define VASSERT_THROW(category, cond, ...)                                                                      \
    do                                                                                                          \
    {                                                                                                           \
        if (!(cond))                                                                                            \
        {                                                                                                       \
            ::Velmora::CLog* vlogInstance_ = ::Velmora::CLog::GetInstance();                                    \
            if (vlogInstance_->IsEnabled((category), ::Velmora::kLogError))                                     \
                vlogInstance_->LogAssertion((category), #cond, ::Velmora::LogDetail::FileBaseName(__FILE__),    \
                                            __LINE__, ::Velmora::LogDetail::Compose(__VA_ARGS__));              \
            if (vlogInstance_->IsEnabled((category), ::Velmora::kLogExcept))                                    \
                throw std::logic_error(#cond);                                                                  \
        }                                                                                                       \
    } while (0)

// Reports a failed condition given as text (for example an exception's what()) and throws
// std::logic_error with it when the category is enabled at level 5.
#define VASSERT_FAILURE(category, conditionText)                                                                \
    ::Velmora::CLog::GetInstance()->AssertFailure((conditionText), __LINE__,                                    \
                                                  ::Velmora::LogDetail::FileBaseName(__FILE__), (category))
