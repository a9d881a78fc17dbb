#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <thread>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>

#include "updatemanager/src/backgrounddownloader.h"
#include "updatemanager/tests/support/localserver.h"
#include "updatemanager/tests/support/logcapture.h"
#include "updatemanager/tests/support/testcerts.h"

using namespace Velmora;
using Velmora::Test::LocalServer;
using Velmora::Test::LogCapture;
using Velmora::Test::ReadFile;
using Velmora::Test::Route;
using Velmora::Test::TempFolder;
using Velmora::Test::WriteFile;

namespace
{
std::string Pattern(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>((i * 31 + i / 4093) & 0xFF);
    return text;
}

std::string Md5(const std::string& data)
{
    Poco::MD5Engine md5;
    md5.update(data);
    return Poco::DigestEngine::digestToHex(md5.digest());
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class BackgroundDownloaderTest : public ::testing::Test
{
protected:
    BackgroundDownloaderTest() : mContent(Pattern(100000)) {}

    void SetUp() override
    {
        Route route;
        route.mBody = mContent;
        mServer.SetRoute("/files/setup.exe", route);
    }

    DownloadRequest Request(const std::string& path = "/files/setup.exe") const
    {
        DownloadRequest request;
        request.mUrl = mServer.BaseUrl() + path;
        request.mDestinationPath = mFolder.File("setup.exe");
        request.mExpectedChecksum = Md5(mContent);
        request.mExpectedSize = static_cast<int64_t>(mContent.size());
        return request;
    }

    // Runs one download to its end; bounded wait.
    int Run(const DownloadRequest& request)
    {
        mDownloader.Start(request);
        for (int i = 0; i < 6000; ++i)
        {
            const int state = mDownloader.GetState();
            if (state != kDownloadIdle && state != kDownloadRunning)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        mDownloader.Stop(); // the task has ended; this only joins it
        return mDownloader.GetState();
    }

    const std::string mContent;
    TempFolder mFolder;
    LocalServer mServer;
    BackgroundDownloader mDownloader;
};
} // namespace

TEST_F(BackgroundDownloaderTest, DownloadsAndVerifies)
{
    LogCapture capture({"download"}, kLogInfo);
    const DownloadRequest request = Request();
    EXPECT_EQ(Run(request), kDownloadDone);
    EXPECT_EQ(ReadFile(request.mDestinationPath), mContent);
    EXPECT_EQ(mDownloader.GetChecksum(), Md5(mContent));
    EXPECT_EQ(mDownloader.GetExtension(), ".exe");
    EXPECT_DOUBLE_EQ(mDownloader.GetProgress(), 1.0);
    EXPECT_EQ(mDownloader.GetExpectedTotal(), 100000);
    EXPECT_TRUE(capture.Contains("HttpDownload Start " + request.mUrl + " -> \"" + request.mDestinationPath +
                                 "\" (expected size: 100000, checksum: " + Md5(mContent) + ")"));
    EXPECT_TRUE(capture.Contains("Download complete (\"" + request.mDestinationPath + "\")"));
}

TEST_F(BackgroundDownloaderTest, ResumesAPartialFileOfTheExpectedSize)
{
    DownloadRequest request = Request();
    WriteFile(request.mDestinationPath, mContent.substr(0, 1000));
    request.mResumeSize = 1000;

    EXPECT_EQ(Run(request), kDownloadDone);
    EXPECT_EQ(ReadFile(request.mDestinationPath), mContent);
    const auto requests = mServer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("Range"), "bytes=1000-");
}

TEST_F(BackgroundDownloaderTest, PartialFileOfAnotherSizeIsStartedAgain)
{
    DownloadRequest request = Request();
    WriteFile(request.mDestinationPath, std::string(900, 'x'));
    request.mResumeSize = 1000;

    EXPECT_EQ(Run(request), kDownloadDone);
    EXPECT_EQ(ReadFile(request.mDestinationPath), mContent);
    const auto requests = mServer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].Has("Range"));
}

TEST_F(BackgroundDownloaderTest, WholeFileSentForARangeReplacesThePartialFile)
{
    Route route;
    route.mBody = mContent;
    route.mRangeSupport = false;
    mServer.SetRoute("/norange/setup.exe", route);

    DownloadRequest request = Request("/norange/setup.exe");
    request.mExpectedChecksum.clear(); // the size check alone must not be fooled
    WriteFile(request.mDestinationPath, mContent.substr(0, 1000));
    request.mResumeSize = 1000;

    EXPECT_EQ(Run(request), kDownloadDone);
    EXPECT_EQ(mServer.Requests().at(0).Header("Range"), "bytes=1000-");
    EXPECT_EQ(ReadFile(request.mDestinationPath), mContent);
    EXPECT_EQ(mDownloader.GetExpectedTotal(), 100000);
}

TEST_F(BackgroundDownloaderTest, AlreadyCompleteFileIsVerifiedAfter416)
{
    DownloadRequest request = Request();
    WriteFile(request.mDestinationPath, mContent);
    request.mResumeSize = static_cast<int64_t>(mContent.size());

    EXPECT_EQ(Run(request), kDownloadDone);
    EXPECT_EQ(mServer.Requests().at(0).Header("Range"), "bytes=100000-");
    EXPECT_EQ(mDownloader.GetChecksum(), Md5(mContent));

    // The same answer for a complete file of other content fails on the checksum.
    WriteFile(request.mDestinationPath, std::string(mContent.size(), 'z'));
    EXPECT_EQ(Run(request), kDownloadFailed);
}

TEST_F(BackgroundDownloaderTest, UnreadableContentRangeFails)
{
    Route route;
    route.m416ContentRange = "bytes */*";
    mServer.SetRoute("/bad416", route);
    EXPECT_EQ(Run(Request("/bad416")), kDownloadFailed);
}

TEST_F(BackgroundDownloaderTest, BrokenTransferIsInterruptedThenResumesToTheEnd)
{
    Route route;
    route.mBody = mContent;
    route.mBreakAfter = 40000;
    route.mBreakTimes = 1;
    mServer.SetRoute("/flaky/setup.exe", route);

    DownloadRequest request = Request("/flaky/setup.exe");
    EXPECT_EQ(Run(request), kDownloadInterrupted);
    EXPECT_EQ(GetFileSize(request.mDestinationPath), 40000); // the partial file is kept

    request.mResumeSize = GetFileSize(request.mDestinationPath);
    EXPECT_EQ(Run(request), kDownloadDone);
    EXPECT_EQ(ReadFile(request.mDestinationPath), mContent);
    EXPECT_EQ(mServer.Requests().at(1).Header("Range"), "bytes=40000-");
}

// A chunked body has no length to miss: the described size tells a cut from the end.
TEST_F(BackgroundDownloaderTest, CutChunkedTransferIsResumedOrStartedAgain)
{
    struct Case
    {
        const char* name;
        bool rangeSupport;
        std::string secondRange;
    };
    const Case cases[] = {
        {"server resumes", true, "bytes=40000-"},
        {"server cannot resume", false, "bytes=40000-"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Route route;
        route.mBody = mContent;
        route.mChunked = true;
        route.mRangeSupport = c.rangeSupport;
        route.mBreakAfter = 40000;
        route.mBreakTimes = 1;
        mServer.SetRoute("/chunked-cut/setup.exe", route);
        mServer.ClearRequests();
        LogCapture capture({"download"}, kLogWarning);

        DownloadRequest request = Request("/chunked-cut/setup.exe");
        std::filesystem::remove(request.mDestinationPath);
        EXPECT_EQ(Run(request), kDownloadInterrupted);
        EXPECT_EQ(GetFileSize(request.mDestinationPath), 40000); // kept for the resume
        EXPECT_TRUE(capture.Contains("ended after 40000 of 100000 bytes"));

        request.mResumeSize = GetFileSize(request.mDestinationPath);
        EXPECT_EQ(Run(request), kDownloadDone);
        EXPECT_TRUE(ReadFile(request.mDestinationPath) == mContent);
        ASSERT_EQ(mServer.Requests().size(), 2u);
        EXPECT_EQ(mServer.Requests().at(1).Header("Range"), c.secondRange);
    }
}

// A partial answer that does not start at the asked offset is not appended: the file
// is started again and downloaded whole.
TEST_F(BackgroundDownloaderTest, PartialAnswerStartingElsewhereIsRefusedAndRestarted)
{
    for (const int64_t shift : {-1000, 1000})
    {
        SCOPED_TRACE(shift);
        Route route;
        route.mBody = mContent;
        route.mRangeStartShift = shift;
        mServer.SetRoute("/shifted/setup.exe", route);
        mServer.ClearRequests();
        LogCapture capture({"download", "web"}, kLogWarning);

        DownloadRequest request = Request("/shifted/setup.exe");
        WriteFile(request.mDestinationPath, mContent.substr(0, 40000));
        request.mResumeSize = 40000;
        EXPECT_EQ(Run(request), kDownloadDone);
        EXPECT_TRUE(ReadFile(request.mDestinationPath) == mContent);
        const auto requests = mServer.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].Header("Range"), "bytes=40000-");
        EXPECT_FALSE(requests[1].Has("Range"));
        EXPECT_TRUE(capture.Contains("Refused partial answer \"Content-Range: bytes " +
                                     std::to_string(40000 + shift) + "-99999/100000\""));
        EXPECT_TRUE(capture.Contains("cannot resume"));
    }

    // A 416 for a file that is not whole: started again too.
    Route shorter;
    shorter.m416ContentRange = "bytes */30000";
    mServer.SetRoute("/gone416", shorter);
    DownloadRequest request = Request("/gone416");
    WriteFile(request.mDestinationPath, mContent.substr(0, 40000));
    request.mResumeSize = 40000;
    mServer.ClearRequests();
    EXPECT_EQ(Run(request), kDownloadFailed); // the route answers 416 to anything
    EXPECT_EQ(mServer.Requests().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(request.mDestinationPath)); // nothing half is left
}

TEST_F(BackgroundDownloaderTest, ChecksumComparisonIsExact)
{
    struct Case
    {
        const char* name;
        std::string checksum;
        int state;
    };
    const std::string good = Md5(mContent);
    std::string offByOne = good;
    offByOne.back() = offByOne.back() == '0' ? '1' : '0';
    const Case cases[] = {
        {"lowercase", good, kDownloadDone},
        {"uppercase", Upper(good), kDownloadFailed},
        {"one digit differs", offByOne, kDownloadFailed},
        {"prefix only", good.substr(0, 31), kDownloadFailed},
        {"longer", good + "0", kDownloadFailed},
        {"none given", "", kDownloadDone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture({"download"}, kLogWarning);
        DownloadRequest request = Request();
        request.mExpectedChecksum = c.checksum;
        EXPECT_EQ(Run(request), c.state);
        EXPECT_EQ(capture.Contains("Bad checksum for " + request.mDestinationPath), c.state == kDownloadFailed);
        if (c.checksum.empty())
        {
            EXPECT_TRUE(capture.Contains("No expected checksum for " + request.mDestinationPath +
                                         ". Can't verify download."));
        }
    }
}

TEST_F(BackgroundDownloaderTest, UnwritableDestinationFailsBeforeAnyTransfer)
{
    // The file cannot be written: nothing is asked of the server, whose body would be lost.
    LogCapture capture({"download"}, kLogError);
    DownloadRequest request = Request();
    request.mDestinationPath = mFolder.File("missing-folder/setup.exe");
    EXPECT_EQ(Run(request), kDownloadFailed);
    EXPECT_TRUE(capture.Contains("Download failed: could not open \"" + request.mDestinationPath + "\" for writing"));
    EXPECT_TRUE(mServer.Requests().empty());
}

// The described size bounds the file whatever the server announces or sends; nothing of a
// refused file is left.
TEST_F(BackgroundDownloaderTest, BodyPastTheDescribedSizeFailsAtOnce)
{
    struct Case
    {
        const char* name;
        int64_t announced; // -1: no length
        const char* logText;
    };
    const Case cases[] = {
        {"endless body without length", -1, "the server sent more than the 100000 bytes expected for "},
        {"huge announced length", 1000000000000, "the server announced 1000000000000 bytes for "},
        {"length one byte over", 100001, "the server announced 100001 bytes for "},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture({"download"}, kLogError);
        Route route;
        route.mGeneratedSize = Velmora::Test::kMaxGeneratedBody;
        route.mNoLength = c.announced < 0;
        route.mAnnouncedLength = c.announced;
        const std::string path = "/zeros" + std::to_string(n++) + "/setup.exe";
        mServer.SetRoute(path, route);

        const DownloadRequest request = Request(path);
        EXPECT_EQ(Run(request), kDownloadFailed);
        EXPECT_LE(mDownloader.GetTransfer().GetReceived(), request.mExpectedSize);
        EXPECT_LT(mServer.BytesSent(path), Velmora::Test::kMaxGeneratedBody / 2);
        EXPECT_FALSE(std::filesystem::exists(request.mDestinationPath));
        EXPECT_TRUE(capture.Contains(std::string("Download failed: ") + c.logText));
        EXPECT_NE(mDownloader.GetFailure().find(c.logText), std::string::npos);
    }
}

namespace
{
// Files of this process cannot grow past `bytes` while it lives (the kernel's answer to a
// write past it is the one of a full disk to the writer: the write fails).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        mSignal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &mSaved);
        rlimit limit = mSaved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &mSaved);
        std::signal(SIGXFSZ, mSignal);
    }

private:
    rlimit mSaved{};
    void (*mSignal)(int) = nullptr;
};
} // namespace

TEST_F(BackgroundDownloaderTest, FailedWriteEndsTheDownload)
{
    // A large described file on a disk that takes 1 MB; the server would send 64 MB.
    Route route;
    route.mGeneratedSize = Velmora::Test::kMaxGeneratedBody;
    route.mNoLength = true;
    mServer.SetRoute("/zeros/setup.exe", route);
    DownloadRequest request = Request("/zeros/setup.exe");
    request.mExpectedSize = 200 * 1024 * 1024;
    LogCapture capture({"download"}, kLogError);
    {
        FileSizeLimit limit(1024 * 1024);
        EXPECT_EQ(Run(request), kDownloadFailed);
    }
    EXPECT_LT(mServer.BytesSent("/zeros/setup.exe"), Velmora::Test::kMaxGeneratedBody / 2);
    EXPECT_FALSE(std::filesystem::exists(request.mDestinationPath));
    EXPECT_TRUE(capture.Contains("Download failed: could not write \"" + request.mDestinationPath + "\" ("));

    // The same download with room on the disk still completes and resumes as before.
    EXPECT_EQ(Run(Request()), kDownloadDone);
    EXPECT_EQ(ReadFile(Request().mDestinationPath), mContent);
}

// A server that sends a byte at a time, each well within the read time-out: the download's own
// time limit ends it, what came is kept, and the next start resumes from it.
TEST_F(BackgroundDownloaderTest, DribblingServerIsInterruptedAtTheTimeLimitAndResumed)
{
    const std::string body = mContent.substr(0, 2000); // 40 s at one byte each 20 ms
    Route route;
    route.mBody = body;
    route.mDribbleMs = 20;
    mServer.SetRoute("/slow/setup.exe", route);
    LogCapture capture({"download"}, kLogWarning);

    DownloadRequest request = Request("/slow/setup.exe");
    request.mExpectedSize = static_cast<int64_t>(body.size());
    request.mExpectedChecksum = Md5(body);
    request.mTimeFloor = std::chrono::milliseconds(1000);
    request.mMinBytesPerSecond = int64_t{1} << 40; // the size adds nothing
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(request), kDownloadInterrupted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
    const int64_t kept = GetFileSize(request.mDestinationPath);
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, request.mExpectedSize);
    EXPECT_TRUE(ReadFile(request.mDestinationPath) == body.substr(0, static_cast<size_t>(kept)));
    const std::string why = "no complete answer from " + request.mUrl + " within 1 s";
    EXPECT_TRUE(capture.Contains("Download interrupted: " + why));
    EXPECT_EQ(mDownloader.GetFailure(), why);

    // The server is quick again: the rest comes by a range and the whole file passes its MD5.
    Route quick;
    quick.mBody = body;
    mServer.SetRoute("/slow/setup.exe", quick);
    mServer.ClearRequests();
    request.mResumeSize = kept;
    EXPECT_EQ(Run(request), kDownloadDone);
    ASSERT_EQ(mServer.Requests().size(), 1u);
    EXPECT_EQ(mServer.Requests()[0].Header("Range"), "bytes=" + std::to_string(kept) + "-");
    EXPECT_TRUE(ReadFile(request.mDestinationPath) == body);
    EXPECT_EQ(mDownloader.GetChecksum(), Md5(body));
}

// A download resumed from 40,000 kept bytes that does not finish: the bytes stay unless the
// server's are refused.
TEST_F(BackgroundDownloaderTest, UnfinishedResumeKeepsTheBytesUnlessTheyAreRefused)
{
    struct Case
    {
        const char* name;
        int status;            // of the answer; 0: the file
        int64_t breakAfter;    // -1: whole
        int64_t expectedSize;  // -1: the file's
        bool wrongChecksum;
        rlim_t fileSizeLimit;  // 0: none
        int state;
        bool kept;
    };
    const Case cases[] = {
        {"answer 500", 500, -1, -1, false, 0, kDownloadFailed, true},
        {"connection cut", 0, 1000, -1, false, 0, kDownloadInterrupted, true},
        {"past the described size", 0, -1, 50000, false, 0, kDownloadFailed, false},
        {"failed MD5", 0, -1, -1, true, 0, kDownloadFailed, false},
        {"failed write", 0, -1, -1, false, 60000, kDownloadFailed, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Route route;
        route.mBody = mContent;
        route.mStatus = c.status;
        route.mBreakAfter = c.breakAfter;
        mServer.SetRoute("/resume/setup.exe", route);

        DownloadRequest request = Request("/resume/setup.exe");
        if (c.expectedSize >= 0)
            request.mExpectedSize = c.expectedSize;
        if (c.wrongChecksum)
            request.mExpectedChecksum = Md5("something else");
        WriteFile(request.mDestinationPath, mContent.substr(0, 40000));
        request.mResumeSize = 40000;
        {
            std::optional<FileSizeLimit> limit;
            if (c.fileSizeLimit != 0)
                limit.emplace(c.fileSizeLimit);
            EXPECT_EQ(Run(request), c.state);
        }
        EXPECT_EQ(std::filesystem::exists(request.mDestinationPath), c.kept);
        if (c.kept)
        {
            const std::string file = ReadFile(request.mDestinationPath);
            EXPECT_GE(file.size(), 40000u);
            EXPECT_TRUE(file == mContent.substr(0, file.size()));
        }
    }
}

TEST_F(BackgroundDownloaderTest, TimeLimitGrowsWithTheMissingBytes)
{
    // 100000 bytes missing at 50000 bytes a second: 2 s over the floor; the answer is quick.
    DownloadRequest request = Request();
    request.mTimeFloor = std::chrono::milliseconds(1);
    request.mMinBytesPerSecond = 50000;
    EXPECT_EQ(Run(request), kDownloadDone);
    EXPECT_EQ(ReadFile(request.mDestinationPath), mContent);
}

TEST_F(BackgroundDownloaderTest, RefusedAnswerLeavesNoFile)
{
    for (const int code : {404, 500, 527})
    {
        SCOPED_TRACE(code);
        Route route;
        route.mStatus = code;
        route.mBody = "origin unreachable";
        mServer.SetRoute("/refused/setup.exe", route);
        const DownloadRequest request = Request("/refused/setup.exe");
        EXPECT_EQ(Run(request), kDownloadFailed);
        EXPECT_FALSE(std::filesystem::exists(request.mDestinationPath));
        EXPECT_EQ(mDownloader.GetFailure(), "the server answered " + std::to_string(code) + " to " + request.mUrl);
    }
}

TEST_F(BackgroundDownloaderTest, BodyWithoutLengthIsCheckedByItsChecksum)
{
    Route closing;
    closing.mBody = mContent;
    closing.mNoLength = true;
    mServer.SetRoute("/closing/setup.exe", closing);
    Route chunked;
    chunked.mBody = mContent;
    chunked.mChunked = true;
    mServer.SetRoute("/chunked/setup.exe", chunked);

    for (const char* path : {"/closing/setup.exe", "/chunked/setup.exe"})
    {
        SCOPED_TRACE(path);
        LogCapture capture({"download"}, kLogError);
        DownloadRequest request = Request(path);
        std::filesystem::remove(request.mDestinationPath);
        EXPECT_EQ(Run(request), kDownloadDone);
        EXPECT_EQ(ReadFile(request.mDestinationPath), mContent);
        EXPECT_TRUE(capture.Contains("Invalid expected size for " + request.mDestinationPath + " (-1)"));

        request.mExpectedChecksum = Md5("something else");
        std::filesystem::remove(request.mDestinationPath);
        EXPECT_EQ(Run(request), kDownloadFailed);
    }
}

TEST_F(BackgroundDownloaderTest, RedirectBodyIsNeverSavedAsTheFile)
{
    Route redirect;
    redirect.mRedirectTo = "/files/setup.exe";
    mServer.SetRoute("/latest", redirect);
    const DownloadRequest request = Request("/latest");
    EXPECT_EQ(Run(request), kDownloadDone);
    EXPECT_EQ(ReadFile(request.mDestinationPath), mContent);
    EXPECT_EQ(mDownloader.GetExtension(), ".exe");
}

TEST_F(BackgroundDownloaderTest, StopKeepsThePartialFile)
{
    const std::string big = Pattern(30 * 1024 * 1024);
    Route route;
    route.mBody = big;
    mServer.SetRoute("/big.bin", route);
    DownloadRequest request = Request("/big.bin");
    request.mExpectedChecksum = Md5(big);
    request.mExpectedSize = static_cast<int64_t>(big.size());

    mDownloader.Start(request);
    mDownloader.Stop();
    EXPECT_EQ(mDownloader.GetState(), kDownloadInterrupted);
    const int64_t kept = GetFileSize(request.mDestinationPath);
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, static_cast<int64_t>(big.size()));
    EXPECT_EQ(ReadFile(request.mDestinationPath), big.substr(0, static_cast<size_t>(kept)));

    // Resuming from what was kept completes the file.
    request.mResumeSize = kept;
    EXPECT_EQ(Run(request), kDownloadDone);
    EXPECT_EQ(GetFileSize(request.mDestinationPath), static_cast<int64_t>(big.size()));

    // A stop while nothing runs returns at once.
    mDownloader.Stop();
    EXPECT_EQ(mDownloader.GetState(), kDownloadDone);
}

TEST_F(BackgroundDownloaderTest, FailuresEndInAReportedState)
{
    struct Case
    {
        const char* name;
        std::string url;
        int state;
    };
    Route missing;
    missing.mStatus = 404;
    mServer.SetRoute("/missing", missing);
    const Case cases[] = {
        {"no server", "http://127.0.0.1:" + std::to_string(Velmora::Test::UnusedLocalPort()) + "/setup.exe",
         kDownloadInterrupted},
        {"not found", mServer.BaseUrl() + "/missing", kDownloadFailed},
        {"ftp address", "ftp://127.0.0.1/setup.exe", kDownloadFailed},
        {"FTP address", "FTP://127.0.0.1/setup.exe", kDownloadFailed},
        {"unparsable", "http://127.0.0.1:99999999/setup.exe", kDownloadFailed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DownloadRequest request = Request();
        request.mUrl = c.url;
        EXPECT_EQ(Run(request), c.state);
    }
}

TEST_F(BackgroundDownloaderTest, CredentialsNeverReachTheLog)
{
    LogCapture capture({"download", "web", "timing"}, kLogDebug);
    DownloadRequest request = Request();
    request.mUrl = "http://bob:hunter2Secret@" + mServer.HostAndPort() + "/files/setup.exe";
    EXPECT_EQ(Run(request), kDownloadDone);
    EXPECT_FALSE(mServer.Requests().at(0).Header("Authorization").empty());

    request.mUrl = "http://bob:hunter2Secret@127.0.0.1:99999999/setup.exe";
    EXPECT_EQ(Run(request), kDownloadFailed);
    EXPECT_TRUE(capture.Contains("Error while downloading http://127.0.0.1:99999999/setup.exe to "));
    EXPECT_TRUE(capture.Contains("Download " + request.mDestinationPath + " : "));

    ASSERT_FALSE(capture.Lines().empty());
    for (const std::string& line : capture.Lines())
        EXPECT_EQ(line.find("hunter2Secret"), std::string::npos) << line;
}

TEST(FileHelpersTest, SizeAndMd5)
{
    TempFolder folder;
    WriteFile(folder.File("abc.txt"), "abc");
    EXPECT_EQ(GetFileSize(folder.File("abc.txt")), 3);
    EXPECT_EQ(ComputeFileMd5(folder.File("abc.txt")), "900150983cd24fb0d6963f7d28e17f72");
    WriteFile(folder.File("empty.txt"), "");
    EXPECT_EQ(ComputeFileMd5(folder.File("empty.txt")), "d41d8cd98f00b204e9800998ecf8427e");
    const std::string big = Pattern(3 * 8192 + 17); // several blocks and a tail
    WriteFile(folder.File("big.bin"), big);
    EXPECT_EQ(ComputeFileMd5(folder.File("big.bin")), Md5(big));

    EXPECT_EQ(GetFileSize(folder.File("none")), 0);
    EXPECT_EQ(ComputeFileMd5(folder.File("none")), "");
    EXPECT_EQ(ComputeFileMd5(folder.Path()), ""); // a folder is not a file
}
