#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <Poco/Net/SSLManager.h>

#include "updatemanager/src/hiddentext.h"
#include "updatemanager/src/httpdownload.h"
#include "updatemanager/src/sslcontextinitializer.h"
#include "updatemanager/tests/support/localserver.h"
#include "updatemanager/tests/support/logcapture.h"
#include "updatemanager/tests/support/testcerts.h"

using namespace Velmora;
using namespace Velmora::Test;

namespace
{
// Certificates, an empty temporary folder for the set-up to (not) write into,
// and the one client set-up of this process.
struct TlsWorld
{
    TempFolder mCertFolder{"updcerts"};
    TempFolder mWatchedTemp{"updtmp"};
    TestCertificates mCerts;
    std::unique_ptr<Poco::Velmora::SSLContextInitializer> mSetUp;
    std::vector<std::string> mSetUpLines;
    bool mTempStayedEmpty = false;
    int mFilesCreatedInTemp = -1;

    TlsWorld()
    {
        mCerts = MakeTestCertificates(mCertFolder.Path());
        ::setenv("TMPDIR", mWatchedTemp.Path().c_str(), 1);
        ::setenv("VELMORA_PROFILE_DIR", mWatchedTemp.Path().c_str(), 1);
        Poco::Velmora::SetTrustedCertificateEntries({Poco::Velmora::EncodeHiddenText(mCerts.ReadCaPem())});

        // Any file made in the watched folder during the set-up is seen, even
        // when it is removed again.
        const int watch = ::inotify_init1(IN_NONBLOCK);
        if (watch >= 0)
            ::inotify_add_watch(watch, mWatchedTemp.Path().c_str(), IN_CREATE);
        {
            LogCapture capture({"init"}, kLogDebug);
            mSetUp = std::make_unique<Poco::Velmora::SSLContextInitializer>();
            mSetUpLines = capture.Lines();
        }
        if (watch >= 0)
        {
            alignas(inotify_event) char events[4096];
            const ssize_t n = ::read(watch, events, sizeof(events));
            mFilesCreatedInTemp = n > 0 ? 1 : 0;
            ::close(watch);
        }
        mTempStayedEmpty = std::filesystem::is_empty(mWatchedTemp.Path());
    }
};

TlsWorld& World()
{
    static TlsWorld world;
    return world;
}

std::string ReadAll(HttpDownload& transfer)
{
    std::ostringstream out;
    for (int i = 0; i < 10000 && transfer.HasMoreData(); ++i)
    {
        if (transfer.ReadChunk(out) == 0)
            break;
    }
    return out.str();
}
} // namespace

TEST(TlsSetUpTest, TrustsTheConfiguredAuthorityFromMemory)
{
    TlsWorld& world = World();
    EXPECT_EQ(world.mFilesCreatedInTemp, 0) << "the set-up made a file in the temporary folder";
    EXPECT_TRUE(world.mTempStayedEmpty);
    EXPECT_TRUE(Poco::Net::SSLManager::instance().privateKeyFactoryMgr().hasFactory("MyEmptyPassphraseHandler"));
    EXPECT_FALSE(world.mSetUpLines.empty()); // with "init" at debug the set-up reports its steps

    LocalServer server(world.mCerts.mServerCertFile, world.mCerts.mServerKeyFile);
    Route route;
    route.mBody = "secure payload";
    server.SetRoute("/setup.exe", route);

    HttpDownload transfer;
    transfer.SendRequest(server.BaseUrl() + "/setup.exe", {});
    ASSERT_TRUE(transfer.IsOk());
    EXPECT_EQ(ReadAll(transfer), "secure payload");
    EXPECT_EQ(transfer.GetStatus(), kHttpComplete);

    // HTTPS written in capitals is still HTTPS.
    transfer.SendRequest("HTTPS://" + server.HostAndPort() + "/setup.exe", {});
    ASSERT_TRUE(transfer.IsOk());
    EXPECT_EQ(ReadAll(transfer), "secure payload");
}

// Over TLS too, a server answering a byte at a time is given up at the request's time limit.
TEST(TlsSetUpTest, SlowAnswerEndsAtTheTimeLimit)
{
    TlsWorld& world = World();
    LocalServer server(world.mCerts.mServerCertFile, world.mCerts.mServerKeyFile);
    for (const bool dribbleHead : {false, true})
    {
        SCOPED_TRACE(dribbleHead ? "head and body" : "body");
        Route route;
        route.mBody = R"({"resources": []})" + std::string(300, ' '); // 24 s at one byte each 80 ms
        route.mDribbleMs = 80;
        route.mDribbleHead = dribbleHead;
        server.SetRoute("/api/slow", route);

        HttpDownload transfer;
        transfer.SetTimeLimit(std::chrono::milliseconds(400));
        const auto start = std::chrono::steady_clock::now();
        boost::property_tree::ptree tree;
        EXPECT_FALSE(transfer.GetJson(server.BaseUrl() + "/api/slow", tree, {}));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
        EXPECT_TRUE(transfer.TimeLimitPassed());
    }
}

TEST(TlsSetUpTest, SecondSetUpChangesNothing)
{
    TlsWorld& world = World();
    const auto context = Poco::Net::SSLManager::instance().defaultClientContext();
    {
        Poco::Velmora::SSLContextInitializer again;
    }
    EXPECT_EQ(Poco::Net::SSLManager::instance().defaultClientContext().get(), context.get());
    EXPECT_TRUE(std::filesystem::is_empty(world.mWatchedTemp.Path()));
}

TEST(TlsSetUpTest, SelfSignedServerIsRefused)
{
    TlsWorld& world = World();
    LocalServer server(world.mCerts.mSelfSignedCertFile, world.mCerts.mSelfSignedKeyFile);
    Route route;
    route.mBody = "untrusted payload";
    server.SetRoute("/setup.exe", route);

    LogCapture capture({"web"}, kLogError);
    HttpDownload transfer;
    transfer.SendRequest(server.BaseUrl() + "/setup.exe", {});
    EXPECT_FALSE(transfer.IsOk());
    EXPECT_EQ(transfer.GetStatus(), kHttpConnectionError);
    EXPECT_FALSE(transfer.HasMoreData());

    // One line from the rejection handler naming the certificate, then the connection error.
    const auto rejected = capture.Matching("CN=127.0.0.1");
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_NE(rejected[0].find("| error  |"), std::string::npos);
    EXPECT_NE(rejected[0].find("self-signed"), std::string::npos) << rejected[0];
    EXPECT_TRUE(capture.Contains("Error connecting to " + server.BaseUrl() + "/setup.exe: "));
}

// A redirect may keep or raise the protection of a transfer, never lower it.
TEST(TlsSetUpTest, RedirectFromHttpsToHttpIsRefused)
{
    TlsWorld& world = World();
    LocalServer secure(world.mCerts.mServerCertFile, world.mCerts.mServerKeyFile);
    LocalServer plain;
    Route payload;
    payload.mBody = "payload";
    plain.SetRoute("/setup.exe", payload);
    secure.SetRoute("/setup.exe", payload);
    const struct
    {
        const char* name;
        LocalServer& server;
        std::string location;
        bool followed;
    } cases[] = {
        {"https to http", secure, plain.BaseUrl() + "/setup.exe?token=tok123", false},
        {"https to HTTP", secure, "HTTP://" + plain.HostAndPort() + "/setup.exe", false},
        {"https to https", secure, secure.BaseUrl() + "/setup.exe", true},
        {"http to https", plain, secure.BaseUrl() + "/setup.exe", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Route redirect;
        redirect.mRedirectTo = c.location;
        c.server.SetRoute("/latest", redirect);
        plain.ClearRequests();
        LogCapture capture({"web"}, kLogError);
        HttpDownload transfer;
        transfer.SendRequest(c.server.BaseUrl() + "/latest", {});
        EXPECT_EQ(transfer.IsOk(), c.followed);
        if (c.followed)
            EXPECT_EQ(ReadAll(transfer), "payload");
        else
        {
            EXPECT_FALSE(transfer.HasMoreData());
            EXPECT_TRUE(plain.Requests().empty()); // nothing went out in the clear
            EXPECT_TRUE(capture.Contains("Refused redirect from https to http://" + plain.HostAndPort()));
            EXPECT_FALSE(capture.Contains("tok123"));
        }
    }
}

TEST(HiddenTextTest, RoundTripAndMalformedEntries)
{
    for (const std::string& text :
         std::vector<std::string>{"", "init", "Server certificate rejected", std::string("\0\xff\x7f", 3)})
        EXPECT_EQ(Poco::Velmora::DecodeHiddenText(Poco::Velmora::EncodeHiddenText(text)), text);

    for (const char* bad : {"", "h", "hx1", "zz00", "hxgg", "hx0"})
    {
        SCOPED_TRACE(bad);
        try
        {
            Poco::Velmora::DecodeHiddenText(bad);
            ADD_FAILURE() << "no error";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "Bad string format");
        }
    }
}

TEST(TlsHandlersTest, EmptyPassphrase)
{
    Poco::Velmora::MyEmptyPassphraseHandler handler(false);
    std::string passphrase = "previous";
    handler.onPrivateKeyRequested(nullptr, passphrase);
    EXPECT_TRUE(passphrase.empty());
}
