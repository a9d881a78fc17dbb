#include "updatemanager/src/httpdownload.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <vector>

#include <boost/property_tree/json_parser.hpp>

#include <Poco/Exception.h>
#include <Poco/Net/HTTPBasicCredentials.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Timespan.h>
#include <Poco/URI.h>

#include "updatemanager/src/jsontext.h"
#include "updatemanager/src/urltext.h"
#include "updater/basictools/clog.h"

namespace Velmora
{
namespace
{
const char* const kCategory = "web";
const Poco::Timespan kSessionTimeout(10, 0);

void LogWeb(int level, const std::string& message)
{
    CLog::GetInstance()->Log(kCategory, level, message);
}

std::string LimitText(std::chrono::milliseconds limit)
{
    std::ostringstream text;
    text << static_cast<double>(limit.count()) / 1000.0 << " s";
    return text.str();
}

std::string ExtensionFromPath(const std::string& path)
{
    std::string last;
    std::istringstream pieces(path);
    for (std::string piece; std::getline(pieces, piece, '/');)
    {
        if (!piece.empty())
            last = piece;
    }
    if (last.empty() || last == "." || last == "..")
        return {};
    const size_t dot = last.rfind('.');
    return dot == std::string::npos ? std::string() : last.substr(dot);
}

std::string RequestTarget(const Poco::URI& uri)
{
    std::string target = uri.getPathAndQuery();
    if (target.empty())
        target = "/";
    std::string encoded;
    encoded.reserve(target.size());
    for (char c : target)
    {
        if (c == ';')
            encoded += "%3B";
        else if (c == ',')
            encoded += "%2C";
        else
            encoded += c;
    }
    return encoded;
}

// The answer's status code as the number the server sent. The library keeps it in its status
// enumeration, which has no value above 511 (servers send 520 to 527 and other codes of their
// own): the number is read back from the status line the library writes.
int StatusCode(const Poco::Net::HTTPResponse& response)
{
    std::ostringstream head;
    response.write(head);
    const std::string text = head.str();
    const size_t space = text.find(' ');
    if (space == std::string::npos)
        return 0;
    char* end = nullptr;
    const long code = std::strtol(text.c_str() + space + 1, &end, 10);
    if (end == text.c_str() + space + 1 || code < std::numeric_limits<int>::min() ||
        code > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(code);
}

bool IsRedirect(int code)
{
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

bool IsAccepted(int code)
{
    return code == 200 || code == 201 || code == 202 || code == 206;
}

// Unsigned decimal after leading blanks; trailing text ignored.
bool ParseTotal(const std::string& text, int64_t& total)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str() + i, &end, 10);
    if (errno == ERANGE || value > static_cast<unsigned long long>(std::numeric_limits<int64_t>::max()))
        return false;
    total = static_cast<int64_t>(value);
    return true;
}

std::string FileNameFromDisposition(const std::string& value, bool& found)
{
    found = false;
    std::vector<std::string> pieces;
    std::string current;
    for (char c : value)
    {
        if (c == ';' || c == ' ')
        {
            pieces.push_back(current);
            current.clear();
        }
        else
            current += c;
    }
    pieces.push_back(current);

    static const std::string kKey = "filename=";
    for (const std::string& piece : pieces)
    {
        if (piece.compare(0, kKey.size(), kKey) != 0)
            continue;
        std::string name = piece.substr(kKey.size());
        const size_t first = name.find_first_not_of('"');
        const size_t last = name.find_last_not_of('"');
        name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
        found = true;
        return name;
    }
    return {};
}
} // namespace

HttpDownload::HttpDownload()
{
    mSession = MakeTimeLimitedSession(false, "", 0, mDeadline, kSessionTimeout);
}

HttpDownload::~HttpDownload() = default;

void HttpDownload::CreateSession(bool https, const std::string& host, uint16_t port)
{
    std::unique_ptr<Poco::Net::HTTPClientSession> session =
        MakeTimeLimitedSession(https, host, port, mDeadline, kSessionTimeout);
    mStream = nullptr;
    mSession = std::move(session);
}

void HttpDownload::UseSessionFor(const Poco::URI& uri, bool https)
{
    const uint16_t port = uri.getPort();
    const bool isTls = dynamic_cast<Poco::Net::HTTPSClientSession*>(mSession.get()) != nullptr;
    if (mSession != nullptr && isTls == https && mSession->getHost() == uri.getHost() &&
        mSession->getPort() == port)
        return;
    CreateSession(https, uri.getHost(), port);
}

void HttpDownload::ResetSession()
{
    mStream = nullptr;
    if (mSession != nullptr)
        mSession->reset();
}

void HttpDownload::DropStream()
{
    mStream = nullptr;
}

void HttpDownload::UpdateProgress()
{
    const int64_t total = mResumeOffset.load() + mContentLength.load();
    if (mReadToEnd || total <= 0)
        mProgress.store(0.0);
    else
        mProgress.store(static_cast<double>(mReceived.load()) / static_cast<double>(total));
}

void HttpDownload::FailOnSize(const std::string& url, int64_t size)
{
    mSizeLimitPassed = true;
    mOk = false;
    mStatus = kHttpFailed;
    if (size < 0)
        mFailure = "the server sent more than the " + std::to_string(mSizeLimit) + " bytes expected for " +
                   UrlForLog(url);
    else
        mFailure = "the server announced " + std::to_string(size) + " bytes for " + UrlForLog(url) +
                   ", more than the " + std::to_string(mSizeLimit) + " bytes expected";
    LogWeb(kLogError, "Answer refused: " + mFailure);
    ResetSession(); // what is left of the body goes with the connection
}

void HttpDownload::FailOnTime(const std::string& url)
{
    mTimeLimitPassed = true;
    mOk = false;
    mFailure = "no complete answer from " + UrlForLog(url) + " within " + LimitText(mTimeLimit);
    LogWeb(kLogError, "Request given up: " + mFailure);
    ResetSession();
}

void HttpDownload::SendRequest(const std::string& url, const Headers& headers)
{
    mDeadline.Arm(mTimeLimit);
    mUrl = url;
    mSizeLimitPassed = false;
    mTimeLimitPassed = false;
    mFailure.clear();
    mStatus = kHttpNone;
    mProgress.store(0.0);
    mBytesRead = 0;
    mOk = false;
    mStream = nullptr;
    mReadToEnd = false;
    mResponseCode = 0;
    mRangeIgnored = false;
    mRangeRefused = false;
    mContentLength.store(0);

    std::string target = url;
    bool https = StartsWithNoCase(url, "https://");
    if (!https && !StartsWithNoCase(url, "http://"))
        target = "http://" + url;

    Poco::URI uri(target);
    LogWeb(kLogDebug, "Request URI: " + UrlForLog(uri.toString()));
    mExtension = ExtensionFromPath(uri.getPath());

    try
    {
        for (int hop = 0;; ++hop)
        {
            UseSessionFor(uri, https);

            Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, RequestTarget(uri),
                                           Poco::Net::HTTPMessage::HTTP_1_1);
            const std::string userInfo = uri.getUserInfo();
            if (!userInfo.empty())
            {
                const size_t colon = userInfo.find(':');
                const std::string user = userInfo.substr(0, colon);
                const std::string password = colon == std::string::npos ? std::string() : userInfo.substr(colon + 1);
                Poco::Net::HTTPBasicCredentials(user, password).authenticate(request);
                LogWeb(kLogDebug, "Authenticate with " + user);
            }
            for (const auto& [name, value] : headers)
                request.set(name, value);
            if (mResumeOffset.load() > 0)
                request.set("Range", "bytes=" + std::to_string(mResumeOffset.load()) + "-");

            mSession->sendRequest(request);
            Poco::Net::HTTPResponse response;
            std::istream& body = mSession->receiveResponse(response);
            mResponseCode = StatusCode(response);

            if (IsRedirect(mResponseCode) && response.has("Location"))
            {
                const std::string location = response.get("Location");
                if (hop >= kMaxRedirects)
                {
                    LogWeb(kLogError, "Too many redirects for " + UrlForLog(url));
                    ResetSession();
                    return;
                }
                Poco::URI next(uri);
                next.resolve(location);
                if (next.getScheme() != "http" && next.getScheme() != "https")
                {
                    LogWeb(kLogError, "Bad redirect location " + UrlForLog(location) + " for " + UrlForLog(url));
                    ResetSession();
                    return;
                }
                if (https && next.getScheme() != "https")
                {
                    // What came over TLS never continues in the clear.
                    LogWeb(kLogError, "Refused redirect from https to " + UrlForLog(next.toString()) + " for " +
                                          UrlForLog(url));
                    ResetSession();
                    return;
                }
                LogWeb(kLogDebug, "Redirected to " + UrlForLog(next.toString()));
                https = next.getScheme() == "https";
                uri = next;
                mExtension = ExtensionFromPath(uri.getPath());
                ResetSession(); // the redirect's own body goes with its connection
                continue;
            }

            if (!body.fail() && !body.bad())
            {
                mStream = &body;
                ReadResponseHead(response);
            }
            else
            {
                mOk = false;
                ResetSession();
                mStatus = kHttpConnectionError;
            }
            return;
        }
    }
    catch (const Poco::Exception& e)
    {
        if (mDeadline.HasPassed())
            FailOnTime(url);
        else
            LogWeb(kLogError, "Error connecting to " + UrlForLog(url) + ": " + HideUserInfo(e.displayText(), url));
    }
    catch (const std::exception& e)
    {
        if (mDeadline.HasPassed())
            FailOnTime(url);
        else
            LogWeb(kLogError, "Error connecting to " + UrlForLog(url) + ": " + HideUserInfo(e.what(), url));
    }
    mOk = false;
    ResetSession();
    mStatus = kHttpConnectionError;
}

void HttpDownload::ReadResponseHead(const Poco::Net::HTTPResponse& response)
{
    CLog* log = CLog::GetInstance();
    if (log->IsEnabled(kCategory, kLogDebug))
    {
        std::ostringstream head;
        response.write(head);
        log->Log(kCategory, kLogDebug, "Response Header: " + HideUserInfo(head.str()));
    }

    const int code = mResponseCode;
    mReadToEnd = !response.hasContentLength();
    mContentLength.store(response.getContentLength64());
    mOk = IsAccepted(code);

    if (code == 200 && mResumeOffset.load() > 0)
    {
        // The server sent the whole file instead of the asked range.
        mRangeIgnored = true;
        mResumeOffset.store(0);
    }

    if (code == 206 && mResumeOffset.load() > 0)
    {
        // The part must begin exactly where the present bytes end.
        const std::string range = response.get("Content-Range", "");
        int64_t start = -1;
        if (range.compare(0, 6, "bytes ") != 0 || !ParseTotal(range.substr(6), start) ||
            start != mResumeOffset.load())
        {
            LogWeb(kLogError, "Refused partial answer \"Content-Range: " + range + "\" to a request from byte " +
                                  std::to_string(mResumeOffset.load()));
            mOk = false;
            mRangeRefused = true;
        }
    }

    if (code == 416)
    {
        mReadToEnd = false;
        const std::string range = response.get("Content-Range"); // missing: a connection error
        const size_t slash = range.rfind('/');
        if (slash != std::string::npos)
        {
            int64_t total = 0;
            if (ParseTotal(range.substr(slash + 1), total))
            {
                const int64_t missing = total - mResumeOffset.load();
                mContentLength.store(missing);
                mOk = missing == 0;
                mRangeRefused = !mOk;
            }
            else
            {
                LogWeb(kLogError, "Bad response header: Content-Range: " + range);
                mStatus = kHttpFailed;
            }
        }
    }

    const auto disposition = response.find("Content-Disposition");
    if (disposition != response.end())
    {
        bool found = false;
        const std::string name = FileNameFromDisposition(disposition->second, found);
        const size_t dot = name.rfind('.');
        if (found && dot != std::string::npos)
            mExtension = name.substr(dot);
    }

    UpdateProgress();

    if (mOk && mSizeLimit >= 0 && !mReadToEnd && mResumeOffset.load() + mContentLength.load() > mSizeLimit)
    {
        mStream = nullptr;
        FailOnSize(mUrl, mResumeOffset.load() + mContentLength.load());
    }
}

bool HttpDownload::HasMoreData()
{
    if (mStream == nullptr)
        return false;

    if (!mReadToEnd && mBytesRead >= mContentLength.load())
    {
        mStatus = kHttpComplete;
        DropStream();
        return false;
    }

    const bool more =
        !mStream->fail() && !mStream->bad() && mStream->peek() != std::istream::traits_type::eof();
    if (mDeadline.HasPassed())
    {
        mStatus = kHttpInterrupted;
        FailOnTime(mUrl);
        return false;
    }
    if (more)
        return true;

    // The body ended or broke before its announced length.
    if (mReadToEnd && !mStream->bad())
        mStatus = kHttpComplete;
    else if (!mReadToEnd && mReceived.load() >= mResumeOffset.load() + mContentLength.load())
        mStatus = kHttpFailed;
    else
        mStatus = kHttpInterrupted;
    DropStream();
    if (mStatus != kHttpComplete)
        ResetSession();
    return false;
}

int64_t HttpDownload::ReadChunk(std::ostream& out)
{
    if (mStream == nullptr)
        return 0;
    // Within a size limit, one byte past what is left is enough to tell that the body is too long.
    int64_t wanted = kChunkSize;
    const int64_t present = mResumeOffset.load() + mBytesRead;
    if (mSizeLimit >= 0)
        wanted = std::clamp<int64_t>(mSizeLimit - present + 1, 1, kChunkSize);
    // What the stream holds, or else one byte waited for: a read cut by the time limit throws
    // inside the stream, which then counts nothing of what it had copied.
    std::streamsize got = mStream->readsome(mBuffer, static_cast<std::streamsize>(wanted));
    if (got == 0 && mStream->good())
    {
        mStream->read(mBuffer, 1);
        got = mStream->gcount();
    }
    const int64_t n = static_cast<int64_t>(got);
    if (mSizeLimit >= 0 && present + n > mSizeLimit)
    {
        mStream = nullptr;
        FailOnSize(mUrl, -1);
        return 0;
    }
    if (n > 0)
    {
        out.write(mBuffer, static_cast<std::streamsize>(n));
        const auto position = static_cast<int64_t>(out.tellp());
        if (position >= 0)
            mReceived.store(position);
        mBytesRead += n;
        UpdateProgress();
    }
    if (mDeadline.HasPassed())
    {
        // A read cut by the time limit.
        mStatus = kHttpInterrupted;
        FailOnTime(mUrl);
        return n;
    }
    if (mStream->bad() && mSession != nullptr)
        mSession->reset();
    return n;
}

bool HttpDownload::GetJson(const std::string& url, boost::property_tree::ptree& tree, const Headers& headers)
{
    // The answer is held in memory: bounded in size and time whatever the server announces.
    struct Bounds
    {
        HttpDownload& owner;
        const int64_t size = owner.mSizeLimit;
        const std::chrono::milliseconds time = owner.mTimeLimit;
        ~Bounds()
        {
            owner.mSizeLimit = size;
            owner.mTimeLimit = time;
        }
    } bounds{*this};
    mSizeLimit = mSizeLimit >= 0 ? std::min(mSizeLimit, kMaxJsonSize) : kMaxJsonSize;
    if (mTimeLimit.count() <= 0)
        mTimeLimit = kJsonTimeLimit;

    SendRequest(url, headers);
    if (!mOk)
        return false;

    std::ostringstream body;
    while (HasMoreData())
    {
        if (ReadChunk(body) == 0)
            break;
    }
    if (mStatus != kHttpComplete || mSizeLimitPassed || mTimeLimitPassed)
        return false;

    try
    {
        std::istringstream in(body.str());
        ReadJson(in, tree);
        return true;
    }
    catch (const boost::property_tree::ptree_error& e)
    {
        LogWeb(kLogError, std::string("Invalid json format Response: ") + e.what());
    }
    catch (...)
    {
        LogWeb(kLogError, "Fatal error reading json response.");
    }
    return false;
}
} // namespace Velmora
