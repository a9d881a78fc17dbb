#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Poco
{
class ThreadPool;
namespace Net
{
class HTTPServer;
}
} // namespace Poco

namespace Velmora::Test
{
// What the local server answers for one path.
struct Route
{
    std::string mBody;                 // served content, unless mFilePath is set
    std::string mFilePath;             // served from disk
    bool mRangeSupport = true;         // honour "Range: bytes=N-"
    int64_t mBreakAfter = -1;          // close the connection after this many body bytes
    int mBreakTimes = -1;              // how many answers break (-1: every one)
    bool mChunked = false;             // chunked body, no Content-Length; a break cuts it without its last chunk
    int64_t mRangeStartShift = 0;      // a 206 answer starts this many bytes after the asked offset
    bool mNoLength = false;            // no Content-Length: the body ends with the connection
    std::string mRedirectTo;           // answer with a redirect to this location
    int mRedirectStatus = 302;
    std::string mContentDisposition;   // "Content-Disposition" value
    std::optional<std::string> m416ContentRange; // answer 416; empty text: no Content-Range
    int mStatus = 0;                   // other status code for a plain answer

    // Misbehaving answers (200, the head and body written by hand):
    int64_t mGeneratedSize = -1;       // a body of this many zero bytes in place of mBody, at most kMaxGeneratedBody
    int64_t mAnnouncedLength = -1;     // "Content-Length" sent whatever the body is
    int mDribbleMs = 0;                // the body goes out one byte at a time, this many milliseconds apart
    bool mDribbleHead = false;         // with mDribbleMs: the head too
};

// The most a generated body holds, so that a client that never stops cannot fill the disk.
inline constexpr int64_t kMaxGeneratedBody = 64 * 1024 * 1024;

struct RecordedRequest
{
    std::string mMethod;
    std::string mUri;
    std::map<std::string, std::string> mHeaders;

    std::string Header(const std::string& name) const
    {
        const auto it = mHeaders.find(name);
        return it == mHeaders.end() ? std::string() : it->second;
    }
    bool Has(const std::string& name) const { return mHeaders.count(name) != 0; }
};

// A port on 127.0.0.1 that nothing listens on; it stays reserved until the process ends.
uint16_t UnusedLocalPort();

// HTTP(S) server on 127.0.0.1 and an ephemeral port, running in this process.
class LocalServer
{
public:
    LocalServer();                                                    // HTTP
    LocalServer(const std::string& certFile, const std::string& keyFile); // HTTPS
    ~LocalServer();

    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    uint16_t Port() const { return mPort; }
    std::string BaseUrl() const;
    std::string HostAndPort() const;

    void SetRoute(const std::string& path, Route route);
    std::vector<RecordedRequest> Requests() const;
    void ClearRequests();
    // Body bytes of misbehaving answers that the socket took for a path, all answers together.
    int64_t BytesSent(const std::string& path) const;

    struct State;

private:
    void Start(bool https, const std::string& certFile, const std::string& keyFile);

    std::shared_ptr<State> mState;
    std::unique_ptr<Poco::ThreadPool> mPool;
    std::unique_ptr<Poco::Net::HTTPServer> mServer;
    uint16_t mPort = 0;
    bool mHttps = false;
};
} // namespace Velmora::Test
