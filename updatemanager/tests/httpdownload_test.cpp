#include <chrono>
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include <Poco/Exception.h>

#include "updatemanager/src/httpdownload.h"
#include "updatemanager/src/urltext.h"
#include "updatemanager/tests/support/localserver.h"
#include "updatemanager/tests/support/logcapture.h"

using namespace Velmora;
using Velmora::Test::kMaxGeneratedBody;
using Velmora::Test::LocalServer;
using Velmora::Test::LogCapture;
using Velmora::Test::Route;

namespace
{
std::string Pattern(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return text;
}

Route Body(std::string body)
{
    Route route;
    route.mBody = std::move(body);
    return route;
}

// Reads the whole body the way the downloader does; bounded by the body size.
std::string ReadAll(HttpDownload& transfer, int maxChunks = 100000)
{
    std::ostringstream out;
    for (int i = 0; i < maxChunks && transfer.HasMoreData(); ++i)
    {
        if (transfer.ReadChunk(out) == 0)
            break;
    }
    return out.str();
}

class HttpDownloadTest : public ::testing::Test
{
protected:
    LocalServer mServer;
    HttpDownload mTransfer;

    std::string Url(const std::string& path) const { return mServer.BaseUrl() + path; }
};
} // namespace

TEST_F(HttpDownloadTest, DownloadsBodyWithLengthAndReportsComplete)
{
    const std::string body = Pattern(20000);
    mServer.SetRoute("/files/setup.exe", Body(body));

    mTransfer.SendRequest(Url("/files/setup.exe"), {});
    ASSERT_TRUE(mTransfer.IsOk());
    EXPECT_EQ(mTransfer.GetContentLength(), 20000);
    EXPECT_EQ(mTransfer.GetExtension(), ".exe");
    EXPECT_EQ(ReadAll(mTransfer), body);
    EXPECT_EQ(mTransfer.GetStatus(), kHttpComplete);
    EXPECT_EQ(mTransfer.GetReceived(), 20000);
    EXPECT_DOUBLE_EQ(mTransfer.GetProgress(), 1.0);
}

TEST_F(HttpDownloadTest, SchemeIsAddedOrRecognisedWhateverItsCase)
{
    mServer.SetRoute("/a.bin", Body("abc"));
    for (const std::string& url : {mServer.HostAndPort() + "/a.bin", "HTTP://" + mServer.HostAndPort() + "/a.bin",
                                   "Http://" + mServer.HostAndPort() + "/a.bin"})
    {
        SCOPED_TRACE(url);
        mTransfer.SendRequest(url, {});
        ASSERT_TRUE(mTransfer.IsOk());
        EXPECT_EQ(ReadAll(mTransfer), "abc");
        EXPECT_EQ(mTransfer.GetStatus(), kHttpComplete);
    }
}

TEST_F(HttpDownloadTest, UnparsableUrlRaisesSyntaxError)
{
    EXPECT_THROW(mTransfer.SendRequest("http://127.0.0.1:99999999/x", {}), Poco::SyntaxException);
}

TEST_F(HttpDownloadTest, RangeHeaderOnlyWhenResuming)
{
    mServer.SetRoute("/big.bin", Body(Pattern(2 * 1048576)));

    mTransfer.SetResumeOffset(0);
    mTransfer.SendRequest(Url("/big.bin"), {});
    mTransfer.SetResumeOffset(1048576);
    mTransfer.SendRequest(Url("/big.bin"), {});
    ASSERT_TRUE(mTransfer.IsOk());
    EXPECT_EQ(mTransfer.GetContentLength(), 1048576);
    EXPECT_EQ(mTransfer.GetResponseCode(), 206);

    const auto requests = mServer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].Has("Range"));
    EXPECT_EQ(requests[1].Header("Range"), "bytes=1048576-");
}

TEST_F(HttpDownloadTest, Answers416)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> contentRange;
        int64_t resume;
        bool ok;
        int statusAfterRequest;
        int statusAfterFirstPoll;
        const char* logText;
    };
    const Case cases[] = {
        {"whole file", std::string("bytes */1048576"), 1048576, true, kHttpNone, kHttpComplete, nullptr},
        {"not whole", std::string("bytes */1048576"), 1000, false, kHttpNone, kHttpNone, nullptr},
        {"no total", std::string("bytes */*"), 1000, false, kHttpFailed, kHttpFailed,
         "Bad response header: Content-Range: bytes */*"},
        {"no header", std::string(), 1000, false, kHttpConnectionError, kHttpConnectionError, "Error connecting to "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture({"web"}, kLogError);
        Route route;
        route.m416ContentRange = c.contentRange;
        mServer.SetRoute("/r.bin", route);

        mTransfer.SetResumeOffset(c.resume);
        mTransfer.SendRequest(Url("/r.bin"), {});
        EXPECT_EQ(mTransfer.IsOk(), c.ok);
        EXPECT_EQ(mTransfer.GetStatus(), c.statusAfterRequest);
        if (c.ok)
        {
            EXPECT_EQ(mTransfer.GetContentLength(), 0);
            EXPECT_FALSE(mTransfer.HasMoreData());
        }
        EXPECT_EQ(mTransfer.GetStatus(), c.statusAfterFirstPoll);
        if (c.logText != nullptr)
            EXPECT_TRUE(capture.Contains(c.logText));
        else
            EXPECT_TRUE(capture.Lines().empty());
    }
}

TEST_F(HttpDownloadTest, ContentDispositionDecidesTheExtension)
{
    struct Case
    {
        const char* disposition;
        const char* extension;
    };
    const Case cases[] = {
        {"attachment; filename=\"setup.exe\"", ".exe"},
        {"attachment; filename=\"README\"", ".zip"},
        {"attachment; filename=\"my setup.exe\"", ".zip"},
        {"attachment; FILENAME=\"setup.exe\"", ".zip"},
        {"attachment;filename=tool.v2.msi", ".msi"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.disposition);
        Route route = Body("x");
        route.mContentDisposition = c.disposition;
        mServer.SetRoute("/dl/package.zip", route);
        mTransfer.SendRequest(Url("/dl/package.zip"), {});
        ASSERT_TRUE(mTransfer.IsOk());
        EXPECT_EQ(mTransfer.GetExtension(), c.extension);
    }
}

TEST_F(HttpDownloadTest, ExtensionFromUrlPath)
{
    struct Case
    {
        const char* path;
        const char* extension;
    };
    const Case cases[] = {
        {"/files/setup.exe", ".exe"}, {"/files/setup.exe/", ".exe"}, {"/files/archive.tar.gz", ".gz"},
        {"/files/noext", ""},         {"/files/..", ""},             {"", ""},
        {"/files/setup.exe?v=1.2", ".exe"},
    };
    mServer.SetRoute("/", Body("root"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        mTransfer.SendRequest(Url(c.path), {});
        EXPECT_EQ(mTransfer.GetExtension(), c.extension);
    }
    const auto requests = mServer.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[5].mUri, "/"); // an empty path asks for "/"
}

TEST_F(HttpDownloadTest, SemicolonAndCommaGoOutEscaped)
{
    mServer.SetRoute("/api/resources/soft/a%3Bb%2Cc/windows/latest", Body("{}"));
    mTransfer.SendRequest(Url("/api/resources/soft/a;b,c/windows/latest?x=1;2"), {});
    EXPECT_TRUE(mTransfer.IsOk());
    const auto requests = mServer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mUri, "/api/resources/soft/a%3Bb%2Cc/windows/latest?x=1%3B2");
}

TEST_F(HttpDownloadTest, SessionKeptForSameServerAndReplacedForAnother)
{
    LocalServer other;
    mServer.SetRoute("/a", Body("a"));
    other.SetRoute("/a", Body("b"));

    mTransfer.SendRequest(Url("/a"), {});
    const auto* first = mTransfer.GetSession();
    mTransfer.SendRequest(Url("/a"), {});
    EXPECT_EQ(mTransfer.GetSession(), first);
    EXPECT_EQ(ReadAll(mTransfer), "a");

    mTransfer.SendRequest(other.BaseUrl() + "/a", {});
    EXPECT_NE(mTransfer.GetSession(), first);
    EXPECT_EQ(ReadAll(mTransfer), "b");
}

TEST_F(HttpDownloadTest, RangeIgnoredByServerRestartsFromZero)
{
    const std::string body = Pattern(5000);
    Route route = Body(body);
    route.mRangeSupport = false;
    mServer.SetRoute("/f.bin", route);

    mTransfer.SetResumeOffset(1000);
    mTransfer.SendRequest(Url("/f.bin"), {});
    ASSERT_TRUE(mTransfer.IsOk());
    EXPECT_EQ(mTransfer.GetResponseCode(), 200);
    EXPECT_TRUE(mTransfer.RangeIgnored());
    EXPECT_EQ(mTransfer.GetResumeOffset(), 0);
    EXPECT_EQ(mTransfer.GetContentLength(), 5000);
    EXPECT_EQ(ReadAll(mTransfer), body);
}

TEST_F(HttpDownloadTest, RedirectsAreFollowedWithinALimit)
{
    const std::string body = Pattern(3000);
    mServer.SetRoute("/real/setup.exe", Body(body));
    Route hop2;
    hop2.mRedirectTo = "/real/setup.exe";
    mServer.SetRoute("/hop2", hop2);
    Route hop1;
    hop1.mRedirectTo = mServer.BaseUrl() + "/hop2";
    hop1.mRedirectStatus = 301;
    mServer.SetRoute("/latest", hop1);

    mTransfer.SendRequest(Url("/latest"), {});
    ASSERT_TRUE(mTransfer.IsOk());
    EXPECT_EQ(mTransfer.GetResponseCode(), 200);
    EXPECT_EQ(mTransfer.GetExtension(), ".exe");
    EXPECT_EQ(ReadAll(mTransfer), body);
    EXPECT_EQ(mTransfer.GetStatus(), kHttpComplete);

    // A loop ends after the limit, without accepting any redirect body.
    LogCapture capture({"web"}, kLogError);
    Route loop;
    loop.mRedirectTo = "/loop";
    mServer.SetRoute("/loop", loop);
    mServer.ClearRequests();
    mTransfer.SendRequest(Url("/loop"), {});
    EXPECT_FALSE(mTransfer.IsOk());
    EXPECT_EQ(mTransfer.GetStatus(), kHttpNone);
    EXPECT_EQ(mServer.Requests().size(), static_cast<size_t>(HttpDownload::kMaxRedirects + 1));
    EXPECT_TRUE(capture.Contains("Too many redirects for "));

    // Only http and https locations are followed; a 302 without a location is refused.
    Route ftp;
    ftp.mRedirectTo = "ftp://127.0.0.1/setup.exe";
    mServer.SetRoute("/ftp", ftp);
    mTransfer.SendRequest(Url("/ftp"), {});
    EXPECT_FALSE(mTransfer.IsOk());
    EXPECT_TRUE(capture.Contains("Bad redirect location ftp://127.0.0.1/setup.exe"));

    Route bare;
    bare.mStatus = 302;
    bare.mBody = "<html>moved</html>";
    mServer.SetRoute("/bare", bare);
    mTransfer.SendRequest(Url("/bare"), {});
    EXPECT_FALSE(mTransfer.IsOk());
}

TEST_F(HttpDownloadTest, BodiesWithoutLengthAreReadToTheirEnd)
{
    const std::string body = Pattern(50000);
    Route chunked = Body(body);
    chunked.mChunked = true;
    mServer.SetRoute("/chunked.bin", chunked);
    Route closing = Body(body);
    closing.mNoLength = true;
    mServer.SetRoute("/closing.bin", closing);

    for (const char* path : {"/chunked.bin", "/closing.bin"})
    {
        SCOPED_TRACE(path);
        mTransfer.SetResumeOffset(0);
        mTransfer.SendRequest(Url(path), {});
        ASSERT_TRUE(mTransfer.IsOk());
        EXPECT_EQ(mTransfer.GetContentLength(), -1);
        EXPECT_EQ(mTransfer.GetProgress(), 0.0); // unknown total: no NaN, no negative figure
        EXPECT_EQ(ReadAll(mTransfer), body);
        EXPECT_EQ(mTransfer.GetStatus(), kHttpComplete);
        EXPECT_FALSE(std::isnan(mTransfer.GetProgress()));
        EXPECT_GE(mTransfer.GetProgress(), 0.0);
    }
}

TEST_F(HttpDownloadTest, ProgressIsZeroWhenTheTotalIsNotPositive)
{
    mServer.SetRoute("/empty.bin", Body(""));
    mTransfer.SetResumeOffset(0);
    mTransfer.SendRequest(Url("/empty.bin"), {});
    ASSERT_TRUE(mTransfer.IsOk());
    EXPECT_EQ(mTransfer.GetContentLength(), 0);
    EXPECT_EQ(mTransfer.GetProgress(), 0.0);
    EXPECT_FALSE(mTransfer.HasMoreData());
    EXPECT_EQ(mTransfer.GetStatus(), kHttpComplete);
}

TEST_F(HttpDownloadTest, BrokenBodyIsInterrupted)
{
    Route route = Body(Pattern(1000));
    route.mBreakAfter = 600;
    mServer.SetRoute("/broken.bin", route);

    mTransfer.SendRequest(Url("/broken.bin"), {});
    ASSERT_TRUE(mTransfer.IsOk());
    EXPECT_EQ(mTransfer.GetContentLength(), 1000);
    const std::string got = ReadAll(mTransfer);
    EXPECT_EQ(got.size(), 600u);
    EXPECT_EQ(mTransfer.GetStatus(), kHttpInterrupted);
    EXPECT_NEAR(mTransfer.GetProgress(), 0.6, 1e-9);
}

TEST_F(HttpDownloadTest, NoServerIsAConnectionError)
{
    LogCapture capture({"web"}, kLogError);
    const std::string url = "http://127.0.0.1:" + std::to_string(Velmora::Test::UnusedLocalPort()) + "/x.exe";
    mTransfer.SendRequest(url, {});
    EXPECT_FALSE(mTransfer.IsOk());
    EXPECT_EQ(mTransfer.GetStatus(), kHttpConnectionError);
    EXPECT_FALSE(mTransfer.HasMoreData());
    EXPECT_EQ(capture.Matching("Error connecting to " + url + ": ").size(), 1u);
}

TEST_F(HttpDownloadTest, StatusOutsideTheAcceptedSetIsRefusedQuietly)
{
    LogCapture capture({"web"}, kLogError);
    Route route;
    route.mStatus = 404;
    mServer.SetRoute("/missing", route);
    mTransfer.SendRequest(Url("/missing"), {});
    EXPECT_FALSE(mTransfer.IsOk());
    EXPECT_EQ(mTransfer.GetStatus(), kHttpNone);
    EXPECT_TRUE(capture.Lines().empty());
}

// Codes past the HTTP library's status enumeration (511): the ones real servers send in front of
// an unreachable origin, and the largest three digits allow.
TEST_F(HttpDownloadTest, StatusCodesAboveTheLibrarysOwnAreReadAsNumbers)
{
    for (const int code : {520, 523, 527, 999})
    {
        SCOPED_TRACE(code);
        LogCapture capture({"web"}, kLogError);
        Route route = Body(R"({"resources":[]})");
        route.mStatus = code;
        mServer.SetRoute("/api/origin-down", route);

        mTransfer.SendRequest(Url("/api/origin-down"), {});
        EXPECT_EQ(mTransfer.GetResponseCode(), code);
        EXPECT_FALSE(mTransfer.IsOk());
        EXPECT_EQ(mTransfer.GetStatus(), kHttpNone);

        boost::property_tree::ptree tree;
        EXPECT_FALSE(mTransfer.GetJson(Url("/api/origin-down"), tree, {}));
        EXPECT_EQ(mTransfer.GetResponseCode(), code);
        EXPECT_TRUE(capture.Lines().empty());
    }
}

TEST_F(HttpDownloadTest, ExtraHeadersAreSentAndCredentialsNeverLogged)
{
    LogCapture capture({"web"}, kLogDebug);
    mServer.SetRoute("/secure.bin", Body("ok"));
    const std::string url = "http://alice:s3cr3tPW@" + mServer.HostAndPort() + "/secure.bin";

    mTransfer.SendRequest(url, {{"X-Client", "updater"}});
    ASSERT_TRUE(mTransfer.IsOk());
    const auto requests = mServer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("Authorization"), "Basic YWxpY2U6czNjcjN0UFc=");
    EXPECT_EQ(requests[0].Header("X-Client"), "updater");
    EXPECT_TRUE(capture.Contains("Authenticate with alice"));
    EXPECT_TRUE(capture.Contains("Request URI: http://" + mServer.HostAndPort() + "/secure.bin"));
    EXPECT_TRUE(capture.Contains("Response Header: HTTP/1.1 200"));

    // The failure line of a server that is not there leaves the credentials out too.
    mTransfer.SendRequest("http://alice:s3cr3tPW@127.0.0.1:" + std::to_string(Velmora::Test::UnusedLocalPort()) + "/", {});
    EXPECT_TRUE(capture.Contains("Error connecting to http://127.0.0.1:"));

    for (const std::string& line : capture.Lines())
    {
        EXPECT_EQ(line.find("s3cr3tPW"), std::string::npos) << line;
        EXPECT_EQ(line.find("alice:"), std::string::npos) << line;
    }
}

TEST_F(HttpDownloadTest, GetJsonParsesTheAnswer)
{
    LogCapture capture({"web"}, kLogError);
    mServer.SetRoute("/api/ok", Body(R"({"version":"1.2.3","files":[{"md5":"abc"}]})"));
    mServer.SetRoute("/api/bad", Body("{not json"));
    Route missing;
    missing.mStatus = 404;
    mServer.SetRoute("/api/missing", missing);
    Route chunked = Body(R"({"version":"2.0"})");
    chunked.mChunked = true;
    mServer.SetRoute("/api/chunked", chunked);

    boost::property_tree::ptree tree;
    ASSERT_TRUE(mTransfer.GetJson(Url("/api/ok"), tree, {}));
    EXPECT_EQ(tree.get<std::string>("version"), "1.2.3");

    boost::property_tree::ptree chunkedTree;
    ASSERT_TRUE(mTransfer.GetJson(Url("/api/chunked"), chunkedTree, {}));
    EXPECT_EQ(chunkedTree.get<std::string>("version"), "2.0");

    boost::property_tree::ptree other;
    EXPECT_FALSE(mTransfer.GetJson(Url("/api/bad"), other, {}));
    EXPECT_TRUE(capture.Contains("Invalid json format Response: "));
    EXPECT_FALSE(mTransfer.GetJson(Url("/api/missing"), other, {}));
}

TEST_F(HttpDownloadTest, DeeplyNestedJsonAnswerIsRefused)
{
    LogCapture capture({"web"}, kLogError);
    mServer.SetRoute("/api/deep", Body("{\"resources\": " + std::string(200000, '[') + std::string(200000, ']') + "}"));
    boost::property_tree::ptree tree;
    EXPECT_FALSE(mTransfer.GetJson(Url("/api/deep"), tree, {}));
    EXPECT_TRUE(capture.Contains("Invalid json format Response: "));
    EXPECT_TRUE(capture.Contains("nesting deeper than 64 levels"));
}

// What a server sends decides neither the memory nor the time a description takes.
TEST_F(HttpDownloadTest, JsonAnswerIsBoundedWhateverItAnnounces)
{
    const int64_t bound = HttpDownload::kMaxJsonSize;
    const auto padded = [](int64_t size) {
        const std::string open = R"({"pad":")", close = R"("})";
        return open + std::string(static_cast<size_t>(size) - open.size() - close.size(), 'x') + close;
    };
    struct Case
    {
        const char* name;
        Route route;
        bool parsed;
        bool sizeRefused;
        const char* logText;
    };
    Route endless;
    endless.mGeneratedSize = kMaxGeneratedBody;
    endless.mNoLength = true;
    Route huge;
    huge.mGeneratedSize = kMaxGeneratedBody;
    huge.mAnnouncedLength = 1000000000000;
    Route understated; // announces the bound, sends on
    understated.mGeneratedSize = kMaxGeneratedBody;
    understated.mAnnouncedLength = bound;
    const Case cases[] = {
        {"endless body without length", endless, false, true,
         "Answer refused: the server sent more than the 1048576 bytes expected for "},
        {"huge announced length", huge, false, true, "Answer refused: the server announced 1000000000000 bytes for "},
        {"announced length within the bound", understated, false, false, "Invalid json format Response: "},
        {"answer of the bound's size", Body(padded(bound)), true, false, nullptr},
        {"answer one byte over the bound", Body(padded(bound + 1)), false, true,
         ", more than the 1048576 bytes expected"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture({"web"}, kLogError);
        const std::string path = "/api/answer" + std::to_string(n++);
        mServer.SetRoute(path, c.route);
        boost::property_tree::ptree tree;
        EXPECT_EQ(mTransfer.GetJson(Url(path), tree, {}), c.parsed);
        EXPECT_LE(mTransfer.GetReceived(), bound); // never more than the bound is held
        EXPECT_EQ(mTransfer.SizeLimitPassed(), c.sizeRefused);
        EXPECT_EQ(mTransfer.GetFailure().empty(), !c.sizeRefused);
        // The client stopped reading long before the server's end (socket buffers aside).
        if (c.route.mGeneratedSize > 0)
        {
            EXPECT_LT(mServer.BytesSent(path), kMaxGeneratedBody / 2);
        }
        if (c.logText != nullptr)
        {
            EXPECT_TRUE(capture.Contains(c.logText));
        }
        if (c.parsed)
        {
            EXPECT_EQ(tree.get<std::string>("pad").size(), static_cast<size_t>(bound) - 10);
        }
    }
    // The bound is the description's: a plain transfer on the same object has none.
    Route big = Body(Pattern(2 * 1048576));
    mServer.SetRoute("/files/big.bin", big);
    mTransfer.SendRequest(Url("/files/big.bin"), {});
    ASSERT_TRUE(mTransfer.IsOk());
    EXPECT_EQ(ReadAll(mTransfer).size(), 2u * 1048576);
    EXPECT_EQ(mTransfer.GetStatus(), kHttpComplete);
}

// A server that answers a byte at a time: every byte comes well within the read time-out,
// so only the request's own time limit ends it.
TEST_F(HttpDownloadTest, ARequestEndsAtItsTimeLimit)
{
    const std::string json = R"({"resources": [{"product_sku": "halx", "version": "3.0"}]})";
    struct Case
    {
        const char* name;
        bool dribbleHead;
    };
    for (const Case& c : {Case{"body", false}, Case{"head and body", true}})
    {
        SCOPED_TRACE(c.name);
        LogCapture capture({"web"}, kLogError);
        Route route = Body(json + std::string(200, ' ')); // 20 s at one byte each 80 ms
        route.mDribbleMs = 80;
        route.mDribbleHead = c.dribbleHead;
        mServer.SetRoute("/api/slow", route);
        mTransfer.SetTimeLimit(std::chrono::milliseconds(400));

        const auto start = std::chrono::steady_clock::now();
        boost::property_tree::ptree tree;
        EXPECT_FALSE(mTransfer.GetJson(Url("/api/slow"), tree, {}));
        // Far below the 20 s the answer would take, with room for a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
        EXPECT_TRUE(mTransfer.TimeLimitPassed());
        EXPECT_TRUE(capture.Contains("Request given up: no complete answer from " + Url("/api/slow") +
                                     " within 0.4 s"));
        EXPECT_NE(mTransfer.GetFailure().find("within 0.4 s"), std::string::npos);
    }

    // The limit is for each request: a quick answer on the same object goes through.
    mServer.SetRoute("/api/ok", Body(json));
    boost::property_tree::ptree tree;
    EXPECT_TRUE(mTransfer.GetJson(Url("/api/ok"), tree, {}));
    EXPECT_FALSE(mTransfer.TimeLimitPassed());
    EXPECT_TRUE(mTransfer.GetFailure().empty());
}

TEST(UrlForLogTest, LeavesUserInformationOut)
{
    struct Case
    {
        const char* url;
        const char* logged;
    };
    const Case cases[] = {
        {"http://user:pw@host/a", "http://host/a"},
        {"https://user@host:8443/a?b=c@d", "https://host:8443/a?b=c@d"},
        {"user:pw@host/path", "host/path"},
        {"http://host/a@b", "http://host/a@b"},
        {"http://a:b@c@host", "http://host"},
        {"", ""},
        // Secret query values are hidden, other values stay.
        {"https://h/get?id=3&token=abc123&v=2", "https://h/get?id=3&token=***&v=2"},
        {"https://u:p@h/f.exe?X-Amz-Signature=deadbeef&X-Amz-Credential=AKIA/x#top",
         "https://h/f.exe?X-Amz-Signature=***&X-Amz-Credential=***#top"},
        {"h/f?Password=pw;apiKey=k&sig=", "h/f?Password=***;apiKey=***&sig=***"},
        {"http://h/a?flag&access_token", "http://h/a?flag&access_token"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlForLog(c.url), c.logged) << c.url;
}

TEST(UrlForLogTest, HideUserInfoInMessages)
{
    const std::string url = "http://alice:pw123@host/a";
    EXPECT_EQ(HideUserInfo("Bad URI http://alice:pw123@host/a", url), "Bad URI http://host/a");
    EXPECT_EQ(HideUserInfo("user alice:pw123 and pw123 again", url), "user  and  again");
    EXPECT_EQ(HideUserInfo("nothing secret", "http://host/a"), "nothing secret");
    // URLs quoted in a text (a response head, say) are shown in their log form.
    EXPECT_EQ(HideUserInfo("Location: https://eve:s3cr3t@cdn/f.exe?token=t0k3n\r\nServer: x"),
              "Location: https://cdn/f.exe?token=***\r\nServer: x");
    EXPECT_EQ(HideUserInfo("failed: 'ftp://a:b@h/x' and \"http://c:d@h/y?key=zz\" end"),
              "failed: 'ftp://h/x' and \"http://h/y?key=***\" end");
    // The secret values of the known URL, wherever they appear.
    EXPECT_EQ(HideUserInfo("host said token t0k3n is bad", "http://h/a?token=t0k3n"), "host said token *** is bad");
}
