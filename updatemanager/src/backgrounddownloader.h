#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <string>

#include "updatemanager/src/httpdownload.h"

namespace Velmora
{
// Time a transfer may take: a floor for any file, plus the bytes still missing at the
// lowest rate a usable connection gives (100 MB: about an hour and three quarters).
inline constexpr std::chrono::milliseconds kDownloadTimeFloor{120000};
inline constexpr int64_t kDownloadMinBytesPerSecond = 16 * 1024;

struct DownloadRequest
{
    std::string mUrl;
    std::string mDestinationPath;
    std::string mExpectedChecksum; // MD5, lowercase hexadecimal; empty when unknown
    int64_t mExpectedSize = 0;     // the most bytes the file may have; 0 when unknown
    int64_t mResumeSize = 0;
    std::chrono::milliseconds mTimeFloor = kDownloadTimeFloor;
    int64_t mMinBytesPerSecond = kDownloadMinBytesPerSecond; // 0 or less: no time limit
};

enum DownloadState : int
{
    kDownloadIdle = 0,
    kDownloadRunning = 1,
    kDownloadInterrupted = 2,
    kDownloadDone = 4,
    kDownloadFailed = 5,
};

// Downloads one file on a worker thread, appending to a partial file of the
// expected size, then checks its size and MD5. The file never grows past the
// expected size and the transfer has a time limit. What was received stays for
// a resume when a transfer breaks, is stopped, runs out of time or is answered
// with an error; the file goes only when its bytes are refused (past the
// expected size, a failed write, a wrong size or MD5) or when it is empty.
class BackgroundDownloader
{
public:
    BackgroundDownloader();
    ~BackgroundDownloader();

    BackgroundDownloader(const BackgroundDownloader&) = delete;
    BackgroundDownloader& operator=(const BackgroundDownloader&) = delete;

    void Start(const DownloadRequest& request);
    void Stop();

    int GetState() const { return mState.load(); }
    double GetProgress() const { return mProgress.load(); }
    // Valid once the state is 4.
    std::string GetChecksum() const { return mChecksum; }
    std::string GetExtension() const { return mExtension; }
    // Why the last download failed (state 5) or ran out of time (state 2), in words for the user;
    // empty when there is nothing to say.
    std::string GetFailure() const { return mFailure; }
    int64_t GetExpectedTotal() const { return mExpectedTotal.load(); }

    const HttpDownload& GetTransfer() const { return mTransfer; }

private:
    void Download(const DownloadRequest& request);
    int Transfer(const DownloadRequest& request);
    void Fail(const std::string& why);
    // Fail, and the file goes: its bytes cannot be resumed from.
    void Refuse(const std::string& why);
    // The transfer's time limit passed: the bytes received stay for a resume.
    int PauseOnTime(const std::string& path);
    int VerifyChecksum(const DownloadRequest& request, const std::string& path);

    std::future<void> mTask;
    std::atomic<bool> mKeepRunning{false};
    std::atomic<double> mProgress{0.0};
    std::atomic<int> mState{kDownloadIdle};
    HttpDownload mTransfer;
    std::atomic<int64_t> mExpectedTotal{0};
    std::string mChecksum;
    std::string mExtension;
    std::string mFailure;
    bool mBytesRefused = false; // worker thread only
};

// Size of a file; 0 when it does not exist or cannot be queried.
int64_t GetFileSize(const std::string& path);
// MD5 of a file as 32 lowercase hexadecimal digits; empty when it cannot be read.
std::string ComputeFileMd5(const std::string& path);
} // namespace Velmora
