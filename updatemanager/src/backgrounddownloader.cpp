#include "updatemanager/src/backgrounddownloader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <Poco/DigestEngine.h>
#include <Poco/Exception.h>
#include <Poco/MD5Engine.h>
#include <Poco/URI.h>

#include "updatemanager/src/urltext.h"
#include "updater/basictools/clog.h"
#include "updater/basictools/ctiming.h"
#include "updater/basictools/updaterconstants.h"

namespace Velmora
{
namespace fs = std::filesystem;

namespace
{
const char* const kCategory = "download";

void LogDownload(int level, const std::string& message)
{
    CLog::GetInstance()->Log(kCategory, level, message);
}

// Path in double quotes; a quote or ampersand inside is preceded by '&'.
std::string QuotedPath(const std::string& path)
{
    std::string quoted = "\"";
    for (char c : path)
    {
        if (c == '"' || c == '&')
            quoted += '&';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}
} // namespace

int64_t GetFileSize(const std::string& path)
{
    std::error_code ec;
    const fs::path p(path);
    if (!fs::exists(p, ec) || ec)
        return 0;
    const auto size = fs::file_size(p, ec);
    return ec ? 0 : static_cast<int64_t>(size);
}

std::string ComputeFileMd5(const std::string& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(path), ec) || ec)
        return {};
    std::ifstream in(fs::path(path), std::ios::binary);
    if (!in)
        return {};
    Poco::MD5Engine md5;
    char block[8192];
    while (in)
    {
        in.read(block, sizeof(block));
        const std::streamsize n = in.gcount();
        if (n > 0)
            md5.update(block, static_cast<std::size_t>(n));
    }
    if (in.bad())
        return {};
    return Poco::DigestEngine::digestToHex(md5.digest());
}

BackgroundDownloader::BackgroundDownloader() = default;

BackgroundDownloader::~BackgroundDownloader()
{
    Stop();
}

void BackgroundDownloader::Start(const DownloadRequest& request)
{
    mKeepRunning = false;
    if (mTask.valid())
        mTask.wait();

    mState = kDownloadIdle;
    mKeepRunning = true;

    if (StartsWithNoCase(request.mUrl, "ftp"))
    {
        // Nothing is transferred for such an address; report it as failed so
        // that its owner does not wait for it.
        mTask = std::async(std::launch::async, [this, url = request.mUrl] {
            LogDownload(kLogError, "Unsupported download address " + UrlForLog(url));
            mState = kDownloadFailed;
        });
        return;
    }
    mTask = std::async(std::launch::async, [this, request] { Download(request); });
}

void BackgroundDownloader::Stop()
{
    mKeepRunning = false;
    if (mTask.valid())
        mTask.wait();
}

void BackgroundDownloader::Download(const DownloadRequest& request)
{
    std::string url = request.mUrl;
    if (!StartsWithNoCase(url, "http"))
        url = "http://" + url;

    const std::string& path = request.mDestinationPath;
    LogDownload(kLogInfo, "HttpDownload Start " + UrlForLog(request.mUrl) + " -> " + QuotedPath(path) +
                              " (expected size: " + std::to_string(request.mExpectedSize) +
                              ", checksum: " + request.mExpectedChecksum + ")");
    try
    {
        Poco::URI uri(url);
        if (uri.getScheme().empty())
            uri.setScheme(Updater::HttpScheme);
        if (uri.getSpecifiedPort() == 0)
            uri.setPort(uri.getPort());
        const std::string normalised = uri.toString();

        mState = kDownloadRunning;

        const fs::path file(path);
        int64_t resumeOffset = 0;
        if (GetFileSize(path) == request.mResumeSize)
            resumeOffset = request.mResumeSize;
        else
        {
            std::error_code ec;
            fs::remove(file, ec);
        }

        mProgress = request.mExpectedSize > 0
                        ? std::min(1.0, static_cast<double>(resumeOffset) / static_cast<double>(request.mExpectedSize))
                        : 0.0;

        std::ofstream out(file, std::ios::binary | std::ios::app);
        {
            CTiming timing("Download " + path, true);

            mTransfer.SetResumeOffset(resumeOffset);
            mTransfer.SendRequest(normalised, {});
            if (mTransfer.RangeRefused())
            {
                // What came cannot follow the present bytes: drop them and ask
                // for the whole file once.
                LogDownload(kLogWarning, "The server cannot resume " + QuotedPath(path) +
                                             "; downloading it again from the start");
                out.close();
                out.open(file, std::ios::binary | std::ios::trunc);
                mProgress = 0.0;
                mTransfer.SetResumeOffset(0);
                mTransfer.SendRequest(normalised, {});
                if (!mTransfer.IsOk())
                {
                    out.close();
                    std::error_code ec;
                    fs::remove(file, ec);
                }
            }
            if (mTransfer.RangeIgnored())
            {
                // The whole file comes again: start the file from zero.
                LogDownload(kLogWarning, "Range not honoured by the server; downloading " + QuotedPath(path) +
                                             " from the start");
                out.close();
                out.open(file, std::ios::binary | std::ios::trunc);
            }
            // Without an announced length the total is not known (-1).
            mExpectedTotal = mTransfer.GetContentLength() < 0
                                 ? -1
                                 : mTransfer.GetResumeOffset() + mTransfer.GetContentLength();

            if (mTransfer.IsOk())
            {
                mExtension = mTransfer.GetExtension();
                mProgress = mTransfer.GetProgress();
                while (mTransfer.HasMoreData())
                {
                    const int64_t n = mTransfer.ReadChunk(out);
                    if (n == 0)
                    {
                        mState = kDownloadInterrupted;
                        break;
                    }
                    mProgress = mTransfer.GetProgress();
                    if (!mKeepRunning.exchange(true))
                    {
                        mState = kDownloadInterrupted;
                        break;
                    }
                }
                if (mTransfer.GetStatus() == kHttpInterrupted)
                    mState = kDownloadInterrupted;
                else if (mTransfer.GetStatus() == kHttpFailed)
                    mState = kDownloadFailed;
                else if (mState == kDownloadRunning && mTransfer.GetContentLength() < 0 && request.mExpectedSize > 0)
                {
                    // A body without a length (chunked, or ended by the connection)
                    // cannot tell a cut from its end; the described size can.
                    out.flush();
                    const int64_t present = GetFileSize(path);
                    if (present < request.mExpectedSize)
                    {
                        LogDownload(kLogWarning, "Download of " + QuotedPath(path) + " ended after " +
                                                     std::to_string(present) + " of " +
                                                     std::to_string(request.mExpectedSize) + " bytes");
                        mState = kDownloadInterrupted;
                    }
                }
            }
            else
            {
                mState = mTransfer.GetStatus() == kHttpConnectionError ? kDownloadInterrupted : kDownloadFailed;
            }
        }
        out.close();
        LogDownload(kLogInfo, "Download complete (" + QuotedPath(path) + ")");

        if (mState == kDownloadRunning)
        {
            mState = VerifyChecksum(request, path);
            if (mState == kDownloadFailed)
            {
                // A whole file that fails its check is of no use to a resume.
                std::error_code ec;
                fs::remove(file, ec);
            }
        }
    }
    catch (const Poco::Exception& e)
    {
        LogDownload(kLogError, "Error while downloading " + UrlForLog(request.mUrl) + " to " + path + " : " +
                                   HideUserInfo(e.displayText(), request.mUrl));
        mState = kDownloadFailed;
    }
    catch (const std::exception& e)
    {
        LogDownload(kLogError, "Error while downloading " + UrlForLog(request.mUrl) + " to " + path + " : " +
                                   HideUserInfo(e.what(), request.mUrl));
        mState = kDownloadFailed;
    }
}

int BackgroundDownloader::VerifyChecksum(const DownloadRequest& request, const std::string& path)
{
    int result = kDownloadDone;
    const int64_t expectedTotal = mExpectedTotal.load();
    if (expectedTotal <= 0)
    {
        LogDownload(kLogError, "Invalid expected size for " + request.mDestinationPath + " (" +
                                   std::to_string(expectedTotal) + ")");
    }
    else
    {
        const int64_t actual = GetFileSize(path);
        if (actual != expectedTotal)
        {
            LogDownload(kLogError, "The size of " + path + " is " + std::to_string(actual) + " while " +
                                       std::to_string(expectedTotal) + " is expected");
            result = kDownloadFailed;
        }
    }

    mChecksum.clear();
    if (!request.mExpectedChecksum.empty())
    {
        mChecksum = ComputeFileMd5(path);
        LogDownload(kLogDebug, "Checksum : '" + mChecksum + "'. Expected: '" + request.mExpectedChecksum + "'");
        if (mChecksum != request.mExpectedChecksum)
        {
            LogDownload(kLogError, "Bad checksum for " + path);
            result = kDownloadFailed;
        }
    }
    else
    {
        LogDownload(kLogWarning, "No expected checksum for " + path + ". Can't verify download.");
    }
    return result;
}
} // namespace Velmora
