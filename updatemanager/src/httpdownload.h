#pragma once

#include <atomic>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include <boost/property_tree/ptree.hpp>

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
// a byte range and hands the body out in chunks of at most 8,192 bytes.
class HttpDownload
{
public:
    static constexpr int kChunkSize = 8192;
    static constexpr int kMaxRedirects = 5;

    using Headers = std::map<std::string, std::string>;

    HttpDownload();
    ~HttpDownload();

    HttpDownload(const HttpDownload&) = delete;
    HttpDownload& operator=(const HttpDownload&) = delete;

    void SetResumeOffset(int64_t offset) { mResumeOffset.store(offset); }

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
    const Poco::Net::HTTPClientSession* GetSession() const { return mSession.get(); }

private:
    void UseSessionFor(const Poco::URI& uri, bool https);
    void ResetSession();
    void DropStream();
    void UpdateProgress();
    void ReadResponseHead(const Poco::Net::HTTPResponse& response);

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
};
} // namespace Velmora
