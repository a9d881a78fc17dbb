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
// expected size, the transfer has a time limit, and a failed download (as
// opposed to an interrupted one, kept for its resume) leaves no file.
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
    // Valid once the state is 5: why the download failed, in words for the user.
    std::string GetFailure() const { return mFailure; }
    int64_t GetExpectedTotal() const { return mExpectedTotal.load(); }

    const HttpDownload& GetTransfer() const { return mTransfer; }

private:
    void Download(const DownloadRequest& request);
    int Transfer(const DownloadRequest& request);
    void Fail(const std::string& why);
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
};

// Size of a file; 0 when it does not exist or cannot be queried.
int64_t GetFileSize(const std::string& path);
// MD5 of a file as 32 lowercase hexadecimal digits; empty when it cannot be read.
std::string ComputeFileMd5(const std::string& path);
} // namespace Velmora
