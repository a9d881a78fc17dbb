#include "updater/basictools/clog.h"

#include <chrono>
#include <cstring>
#include <iomanip>
#include <sstream>

#include <sys/syscall.h>
#include <unistd.h>

#include "updater/basictools/platform.h"

namespace
{
constexpr int kDefaultThreshold = kLogWarning;
constexpr auto kWriterPeriod = std::chrono::milliseconds(200);

long CurrentThreadId()
{
    return static_cast<long>(::syscall(SYS_gettid));
}
} // namespace

const char* GetLogLevelName(int level)
{
    static const char* const kNames[] = {"debug", "info", "notice", "warning", "error", "except", "assert"};
    if (level < 0 || level > 6)
        return "?";
    return kNames[level];
}

int64_t GetTicks100ns()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 100;
}

// ---------------------------------------------------------------------------

CLogBuffers::CLogBuffers()
    : mName(Velmora::GetModulePath()), mBuffer(new char[kBufferSize]())
{
}

CLogBuffers::~CLogBuffers()
{
    StopThread();
}

void CLogBuffers::StartThread()
{
    if (mWriter.valid() && !mStop.load())
        return;
    std::cout << "LOG - START THREAD " << mName << std::endl;
    std::lock_guard<std::mutex> lock(mMutex);
    mStop = false;
    mWriter = std::async(std::launch::async, [this] { WriterLoop(); });
}

void CLogBuffers::StopThread()
{
    if (!mWriter.valid() || mStop.load())
        return;
    std::cout << "LOG - STOP THREAD asked " << mName << std::endl;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        {
            std::lock_guard<std::mutex> wakeLock(mWakeMutex);
            mStop = true;
        }
        mWake.notify_all();
        mWriter.wait();
    }
    std::cout << "LOG FLUSH DONE " << mName << std::endl;
}

void CLogBuffers::WriterLoop()
{
    while (!mStop.load())
    {
        Drain();
        std::unique_lock<std::mutex> lock(mWakeMutex);
        mWake.wait_for(lock, kWriterPeriod, [this] { return mStop.load(); });
    }
    Drain();
}

void CLogBuffers::Drain(std::ostream& out)
{
    char* const scratch = mBuffer.get() + kScratchOffset;
    for (int i = 0; i < kSlotCount; ++i)
    {
        Slot& slot = mSlots[i];
        const int32_t r = slot.mRead.load();
        const int32_t w = slot.mWrite;
        if (!slot.mActive || r == w)
            continue;
        if (r < 0 || r >= kSlotSize || w < 0 || w >= kSlotSize)
            continue; // a corrupt slot is never copied

        std::memset(scratch, 0, kSlotSize);
        const char* ring = mBuffer.get() + static_cast<size_t>(i) * kSlotSize;
        size_t length = 0;
        if (w >= r)
        {
            length = static_cast<size_t>(w - r);
            std::memcpy(scratch, ring + r, length);
        }
        else
        {
            const size_t tail = static_cast<size_t>(kSlotSize - r);
            std::memcpy(scratch, ring + r, tail);
            std::memcpy(scratch + tail, ring, static_cast<size_t>(w));
            length = tail + static_cast<size_t>(w);
        }
        slot.mRead.exchange(w);
        scratch[length] = '\0';
        out.write(scratch, static_cast<std::streamsize>(length));
        out.flush();
    }
}

// ---------------------------------------------------------------------------

CLog::CLog()
{
    std::cout.clear();
    std::cout << "#### Log engine initialization." << std::endl;
    mStartTicks = GetTicks100ns();
    StartThread();
}

CLog::~CLog()
{
    StopThread();
    static const char* const kDestruction = "#### Log engine destruction.";
    std::cout << kDestruction << std::endl;
    std::lock_guard<std::mutex> lock(mSinkMutex);
    if (mLineSink)
        mLineSink(kDestruction);
}

bool CLog::IsEnabled(const std::string& category, int level)
{
    std::lock_guard<std::mutex> lock(mLevelsMutex);
    auto it = mCategoryLevels.find(category);
    if (it != mCategoryLevels.end())
        return level >= it->second;
    mCategoryLevels.emplace(category, kDefaultThreshold);
    return level >= kDefaultThreshold;
}

void CLog::SetLevel(const std::string& category, int threshold)
{
    std::lock_guard<std::mutex> lock(mLevelsMutex);
    mCategoryLevels[category] = threshold;
}

void CLog::SetLineSink(LineSink sink)
{
    std::lock_guard<std::mutex> lock(mSinkMutex);
    mLineSink = std::move(sink);
}

void CLog::Log(const std::string& category, int level, const std::string& message)
{
    if (!IsEnabled(category, level))
        return;
    std::ostringstream text;
    text << message;
    WriteLine(category, level, text.str());
}

std::string CLog::FormatLine(const std::string& category, int level, const std::string& message,
                             int64_t milliseconds, long threadId)
{
    std::ostringstream line;
    line << std::left << "[LOG] " << std::setw(6) << milliseconds << " | " << std::setw(5) << threadId
         << " | " << std::setw(15) << category << " | " << std::setw(6) << GetLogLevelName(level) << " | "
         << message << "\n";
    return line.str();
}

std::string CLog::FormatLine(const std::string& category, int level, const std::string& message) const
{
    const int64_t ms = (GetTicks100ns() - mStartTicks) / 10000;
    return FormatLine(category, level, message, ms, CurrentThreadId());
}

void CLog::WriteLine(const std::string& category, int level, const std::string& message)
{
    const std::string line = FormatLine(category, level, message);
    if (mLogFile.is_open())
        std::cout << line;
    std::lock_guard<std::mutex> lock(mSinkMutex);
    if (mLineSink)
        mLineSink(line);
}
