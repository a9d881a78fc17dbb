#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "updatemanager/src/timelimitedsession.h"

namespace Poco
{
class URI;
namespace Net
{
class HTTPClientSession;
class HTTPResponse;
} // namespace Net
} // namespace Poco

namespace Velmora
{
enum HttpDownloadStatus : int
{
    kHttpNone = 0,
    kHttpComplete = 1,
    kHttpFailed = 3,
    kHttpInterrupted = 4,
    kHttpConnectionError = 5,
};

// One HTTP(S) GET at a time over a session kept between requests; resumes with
// a byte range and hands the body out in chunks of at most 8,192 bytes. Each
// request may be bounded in size and in time.
class HttpDownload
{
public:
    static constexpr int kChunkSize = 8192;
    static constexpr int kMaxRedirects = 5;
    // Bounds of a JSON answer: a product description is a few kilobytes.
    static constexpr int64_t kMaxJsonSize = 1024 * 1024;
    static constexpr std::chrono::milliseconds kJsonTimeLimit{30000};

    using Headers = std::map<std::string, std::string>;

    HttpDownload();
    ~HttpDownload();

    HttpDownload(const HttpDownload&) = delete;
    HttpDownload& operator=(const HttpDownload&) = delete;

    void SetResumeOffset(int64_t offset) { mResumeOffset.store(offset); }
    // The most bytes the output may hold, resume offset and body together (-1: no bound).
    // An answer that announces more is refused at once; a body that passes it is cut.
    void SetSizeLimit(int64_t bytes) { mSizeLimit = bytes; }
    // Time from the start of each request to the end of its body (0: no limit). GetJson
    // uses kJsonTimeLimit unless a limit is set.
    void SetTimeLimit(std::chrono::milliseconds limit) { mTimeLimit = limit; }

    // Throws the URI library's syntax error for a URL it cannot parse.
    void SendRequest(const std::string& url, const Headers& headers);
    bool HasMoreData();
    int64_t ReadChunk(std::ostream& out);
    bool GetJson(const std::string& url, boost::property_tree::ptree& tree, const Headers& headers);
    void CreateSession(bool https, const std::string& host, uint16_t port);

    std::string GetExtension() const { return mExtension; }
    bool IsOk() const { return mOk; }
    int GetStatus() const { return mStatus; }
    double GetProgress() const { return mProgress.load(); }
    int64_t GetReceived() const { return mReceived.load(); }
    int64_t GetContentLength() const { return mContentLength.load(); }
    int64_t GetResumeOffset() const { return mResumeOffset.load(); }

    // HTTP status code of the last answer (after redirects), 0 when none came.
    int GetResponseCode() const { return mResponseCode; }
    // The last request asked for a range and the server sent the whole file:
    // the resume offset was set back to 0 and the owner must start its output
    // again from the beginning.
    bool RangeIgnored() const { return mRangeIgnored; }
    // The last request asked for a range and the answer cannot be appended to
    // what is present (a 206 starting elsewhere, a 416 for a file that is not
    // whole): nothing of it was accepted; the owner may start again from 0.
    bool RangeRefused() const { return mRangeRefused; }
    // The last request went past its size limit (announced or sent) or its time limit.
    bool SizeLimitPassed() const { return mSizeLimitPassed; }
    bool TimeLimitPassed() const { return mTimeLimitPassed; }
    // Why the last request was given up, in words for the user; empty when it was not.
    const std::string& GetFailure() const { return mFailure; }
    const Poco::Net::HTTPClientSession* GetSession() const { return mSession.get(); }

private:
    void UseSessionFor(const Poco::URI& uri, bool https);
    void ResetSession();
    void DropStream();
    void UpdateProgress();
    void ReadResponseHead(const Poco::Net::HTTPResponse& response);
    void FailOnSize(const std::string& url, int64_t size);
    void FailOnTime(const std::string& url);

    RequestDeadline mDeadline; // outlives the session, whose socket reads it
    std::unique_ptr<Poco::Net::HTTPClientSession> mSession;
    std::istream* mStream = nullptr;
    char mBuffer[kChunkSize];
    int64_t mBytesRead = 0;
    std::atomic<double> mProgress{0.0};
    std::atomic<int64_t> mReceived{0};
    int mStatus = kHttpNone;
    bool mOk = false;
    std::atomic<int64_t> mContentLength{0};
    std::atomic<int64_t> mResumeOffset{0};
    std::string mExtension;

    bool mReadToEnd = false; // no length announced: the body runs to its end
    int mResponseCode = 0;
    bool mRangeIgnored = false;
    bool mRangeRefused = false;

    int64_t mSizeLimit = -1;
    std::chrono::milliseconds mTimeLimit{0};
    std::string mUrl; // of the current request, for the failure texts
    bool mSizeLimitPassed = false;
    bool mTimeLimitPassed = false;
    std::string mFailure;
};
} // namespace Velmora
