#pragma once

#include <atomic>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <ostream>
#include <string>

#include "updater/basictools/csingleton.h"

enum CLogLevel : int
{
    kLogDebug = 0,
    kLogInfo = 1,
    kLogNotice = 2,
    kLogWarning = 3,
    kLogError = 4,
    kLogExcept = 5,
    kLogAssert = 6,
};

const char* GetLogLevelName(int level);

// Current time in 100-nanosecond ticks of the steady clock.
int64_t GetTicks100ns();

// Fixed ring buffers and the writer task that flushes them to standard output.
class CLogBuffers
{
public:
    static constexpr int kSlotCount = 20;
    static constexpr int kSlotSize = 10000;
    static constexpr int kScratchOffset = kSlotCount * kSlotSize;
    static constexpr int kBufferSize = kScratchOffset + kSlotSize;

    struct Slot
    {
        uint32_t mReserved = 0;
        bool mActive = false;
        std::atomic<int32_t> mRead{0};
        int32_t mWrite = 0;
    };

    CLogBuffers();
    virtual ~CLogBuffers();

    CLogBuffers(const CLogBuffers&) = delete;
    CLogBuffers& operator=(const CLogBuffers&) = delete;

    void StartThread();
    void StopThread();
    void Drain() { Drain(std::cout); }
    void Drain(std::ostream& out);

    bool IsWriterRunning() const { return mWriter.valid() && !mStop.load(); }

protected:
    void WriterLoop();

    std::string mName;
    std::mutex mMutex;
    std::atomic<bool> mStop{true};
    std::future<void> mWriter;
    std::unique_ptr<char[]> mBuffer;
    Slot mSlots[kSlotCount];

private:
    std::mutex mWakeMutex;
    std::condition_variable mWake;
};

class CLog : public CLogBuffers, public CSingleton<CLog>
{
public:
    using LineSink = std::function<void(const std::string&)>;

    ~CLog() override;

    static CLog* GetInstance() { return CSingleton<CLog>::GetInstance(); }
    static void DestroyInstance() { CSingleton<CLog>::DestroyInstance(); }

    bool IsEnabled(const std::string& category, int level);
    void Log(const std::string& category, int level, const std::string& message);

    std::string FormatLine(const std::string& category, int level, const std::string& message) const;
    static std::string FormatLine(const std::string& category, int level, const std::string& message,
                                  int64_t milliseconds, long threadId);
    void WriteLine(const std::string& category, int level, const std::string& message);

    // Threshold of a category: lines at this level and above pass.
    void SetLevel(const std::string& category, int threshold);
    void SetLineSink(LineSink sink);

private:
    friend class CSingleton<CLog>;
    CLog();

    std::mutex mSinkMutex;
    LineSink mLineSink;
    std::mutex mLevelsMutex;
    std::map<std::string, int> mCategoryLevels;
    std::ofstream mLogFile;
    int64_t mStartTicks = 0;
};
