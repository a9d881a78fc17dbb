/*
 * Fetches one file over HTTP on a worker thread, continues a partial file when its size matches,
 * and then checks size and MD5 as far as they are known. Start waits out an earlier worker, resets
 * the shared state and launches Download; Download calls Transfer, which streams chunks to disk
 * and ends in VerifyChecksum, and then decides whether the file stays. Progress, state, expected
 * total and the stop flag are atomics shared by both threads. The failure, checksum and extension
 * strings have no lock: the worker writes them before it stores the final state, so read them only
 * after seeing that state or after Stop returns.
 */
#include "updatemanager/src/backgrounddownloader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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
        // For example, a"b&c becomes "a&"b&&c" with the outer quotes included.
        if (c == '"' || c == '&')
            quoted += '&';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}
} // namespace

// A result of 0 can mean an empty file, a missing one or a failed query; callers here treat the
// three alike, as nothing to resume from.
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
    // Refuses directories and other special files before opening, since on some platforms a stream
    // can open a directory and fail only when read.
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
        // The last read usually comes up short and sets the fail state although it delivered
        // bytes, so the count decides what is hashed: 10000 bytes arrive as 8192 and then 1808.
        const std::streamsize n = in.gcount();
        if (n > 0)
            md5.update(block, static_cast<std::size_t>(n));
    }
    // Reaching the end sets only eof and fail; bad means a real read error, and a digest of part
    // of the file must not be returned.
    if (in.bad())
        return {};
    return Poco::DigestEngine::digestToHex(md5.digest());
}

BackgroundDownloader::BackgroundDownloader() = default;

BackgroundDownloader::~BackgroundDownloader()
{
    // The worker uses this object's members, so it has to end before they are destroyed.
    Stop();
}

void BackgroundDownloader::Start(const DownloadRequest& request)
{
    // Asks a running download to stop and blocks until it has. Only after that wait may the
    // members be reset, and the flag must go back to true after it, or the old worker could miss
    // the request.
    mKeepRunning = false;
    if (mTask.valid())
        mTask.wait();

    mState = kDownloadIdle;
    mKeepRunning = true;
    mFailure.clear();

    if (StartsWithNoCase(request.mUrl, "ftp"))
    {
        // Nothing is transferred for such an address; report it as failed so
        // that its owner does not wait for it.
        mTask = std::async(std::launch::async, [this, url = request.mUrl] {
            // The state goes from idle straight to failed here, and the reason is stored before it
            // so that it is ready for whoever sees the failure.
            LogDownload(kLogError, "Unsupported download address " + UrlForLog(url));
            mFailure = "unsupported download address " + UrlForLog(url);
            mState = kDownloadFailed;
        });
        return;
    }
    // The request is captured by value because the caller's object may be gone while the worker
    // still runs.
    mTask = std::async(std::launch::async, [this, request] { Download(request); });
}

void BackgroundDownloader::Stop()
{
    // The worker looks at this flag after each chunk, so the wait lasts until the current request
    // or read returns. Calling this again, or before any Start, does no harm.
    mKeepRunning = false;
    if (mTask.valid())
        mTask.wait();
}

void BackgroundDownloader::Fail(const std::string& why)
{
    // Records the reason only; the caller still has to return the failed state, and bytes already
    // on disk remain.
    mFailure = why;
    LogDownload(kLogError, "Download failed: " + why);
}

void BackgroundDownloader::Refuse(const std::string& why)
{
    Fail(why);
    // Makes Download delete the file once Transfer has returned.
    mBytesRefused = true;
}

int BackgroundDownloader::PauseOnTime(const std::string& path)
{
    mFailure = mTransfer.GetFailure();
    LogDownload(kLogWarning, "Download interrupted: " + mFailure + "; the " + std::to_string(GetFileSize(path)) +
                                 " bytes of " + QuotedPath(path) + " are kept for a resume");
    return kDownloadInterrupted;
}

void BackgroundDownloader::Download(const DownloadRequest& request)
{
    const std::string& path = request.mDestinationPath;
    LogDownload(kLogInfo, "HttpDownload Start " + UrlForLog(request.mUrl) + " -> " + QuotedPath(path) +
                              " (expected size: " + std::to_string(request.mExpectedSize) +
                              ", checksum: " + request.mExpectedChecksum + ")");
    mBytesRefused = false;
    const int state = Transfer(request);
    // What came is kept for a resume unless it was refused; an empty file holds nothing to resume.
    if (state != kDownloadDone && (mBytesRefused || GetFileSize(path) == 0))
    {
        std::error_code ec;
        fs::remove(fs::path(path), ec);
    }
    // Stored last, after any removal of the file: whoever sees a final state finds the strings
    // written and the file settled.
    mState = state;
}

int BackgroundDownloader::Transfer(const DownloadRequest& request)
{
    std::string url = request.mUrl;
    if (!StartsWithNoCase(url, "http"))
        url = "http://" + url;

    const std::string& path = request.mDestinationPath;
    try
    {
        Poco::URI uri(url);
        if (uri.getScheme().empty())
            uri.setScheme(Updater::HttpScheme);
        // Poco gives 0 when the address names no port; getPort then supplies the scheme's default,
        // for instance 443 for https.
        if (uri.getSpecifiedPort() == 0)
            uri.setPort(uri.getPort());
        const std::string normalised = uri.toString();

        mState = kDownloadRunning;
        int state = kDownloadRunning;

        const fs::path file(path);
        int64_t resumeOffset = 0;
        // Resuming needs a file of exactly the size the caller remembers. A missing file with a
        // resume size of 0 matches too and starts at 0; any other size means unknown contents, so
        // the file is dropped and the offset stays 0.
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

        // The time allowed for the bytes still missing.
        const auto timeLimit = [&request](int64_t present) {
            if (request.mMinBytesPerSecond <= 0)
                return std::chrono::milliseconds(0);
            // With the size unknown (0) nothing counts as missing, and the limit is the floor
            // alone.
            const int64_t missing = std::max<int64_t>(0, request.mExpectedSize - present);
            // Whole seconds and remainder are handled apart so that the byte count is never
            // multiplied by 1000, and the cap keeps the seconds small enough for it. With 40000
            // bytes missing at 16384 per second: 2 s, remainder 7232, which adds 441 ms; with the
            // default floor that makes 122441 ms.
            const int64_t seconds = std::min<int64_t>(missing / request.mMinBytesPerSecond, int64_t{1} << 40);
            return request.mTimeFloor + std::chrono::milliseconds(
                                            seconds * 1000 + (missing % request.mMinBytesPerSecond) * 1000 /
                                                                 request.mMinBytesPerSecond);
        };
        mTransfer.SetSizeLimit(request.mExpectedSize > 0 ? request.mExpectedSize : -1);
        mTransfer.SetTimeLimit(timeLimit(resumeOffset));

        // Append mode keeps the bytes being resumed and creates the file if it is absent; if the
        // transfer then brings nothing, Download removes the empty file.
        std::ofstream out(file, std::ios::binary | std::ios::app);
        if (!out)
        {
            Fail("could not open " + QuotedPath(path) + " for writing");
            return kDownloadFailed;
        }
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
                // The whole file is missing again, so the limit worked out for the remainder would
                // be too short.
                mTransfer.SetTimeLimit(timeLimit(0));
                mTransfer.SendRequest(normalised, {});
            }
            if (mTransfer.RangeIgnored())
            {
                // The whole file comes again: start the file from zero.
                LogDownload(kLogWarning, "Range not honoured by the server; downloading " + QuotedPath(path) +
                                             " from the start");
                // No second request is needed, as the body is already on its way; appending it to
                // the old bytes would corrupt the file.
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
                std::string writeError;
                while (mTransfer.HasMoreData())
                {
                    const int64_t n = mTransfer.ReadChunk(out);
                    // Checked before the byte count, so that a failed write is reported as such
                    // and not taken for a broken connection.
                    if (!out)
                    {
                        // A full disk: what follows would be lost as well.
                        writeError = std::strerror(errno);
                        break;
                    }
                    if (n == 0)
                    {
                        // Provisional: the checks after the loop may still turn this into a
                        // failure for a passed size limit or a failed transfer.
                        state = kDownloadInterrupted;
                        break;
                    }
                    mProgress = mTransfer.GetProgress();
                    // Reads a stop request and rearms the flag in one step.
                    if (!mKeepRunning.exchange(true))
                    {
                        state = kDownloadInterrupted;
                        break;
                    }
                }
                // The order matters: refusals come first because they delete the file, while the
                // later cases mostly keep it for a resume.
                if (!writeError.empty())
                {
                    Refuse("could not write " + QuotedPath(path) + " (" + writeError + ")");
                    state = kDownloadFailed;
                }
                else if (mTransfer.SizeLimitPassed())
                {
                    Refuse(mTransfer.GetFailure());
                    state = kDownloadFailed;
                }
                else if (mTransfer.TimeLimitPassed())
                {
                    // PauseOnTime reports the size on disk, which would leave out bytes still in
                    // the stream's buffer.
                    out.flush();
                    state = PauseOnTime(path);
                }
                else if (mTransfer.GetStatus() == kHttpInterrupted)
                    state = kDownloadInterrupted;
                else if (mTransfer.GetStatus() == kHttpFailed)
                    state = kDownloadFailed;
                else if (state == kDownloadRunning && mTransfer.GetContentLength() < 0 && request.mExpectedSize > 0)
                {
                    // A body without a length (chunked, or ended by the connection)
                    // cannot tell a cut from its end; the described size can.
                    out.flush();
                    // If 1000 bytes are described and 600 are present, the download counts as
                    // interrupted and can resume at 600.
                    const int64_t present = GetFileSize(path);
                    if (present < request.mExpectedSize)
                    {
                        LogDownload(kLogWarning, "Download of " + QuotedPath(path) + " ended after " +
                                                     std::to_string(present) + " of " +
                                                     std::to_string(request.mExpectedSize) + " bytes");
                        state = kDownloadInterrupted;
                    }
                }
            }
            else if (mTransfer.SizeLimitPassed())
            {
                Refuse(mTransfer.GetFailure());
                state = kDownloadFailed;
            }
            else if (mTransfer.TimeLimitPassed())
                state = PauseOnTime(path);
            else if (mTransfer.GetStatus() == kHttpConnectionError)
                state = kDownloadInterrupted;
            else
            {
                // Uses Fail and not Refuse: an error answer says nothing against the bytes from an
                // earlier attempt. A response code of 0 stands for no answer at all.
                Fail(mTransfer.GetResponseCode() != 0
                         ? "the server answered " + std::to_string(mTransfer.GetResponseCode()) + " to " +
                               UrlForLog(request.mUrl)
                         : "the server gave no usable answer to " + UrlForLog(request.mUrl));
                state = kDownloadFailed;
            }
        }
        // Closing writes out the last buffered bytes, so a full disk may show only here. It must
        // also come before VerifyChecksum, which reads the file by its path.
        out.close();
        if (out.fail() && state == kDownloadRunning)
        {
            Refuse("could not write " + QuotedPath(path) + " (" + std::strerror(errno) + ")");
            state = kDownloadFailed;
        }
        LogDownload(kLogInfo, "Download complete (" + QuotedPath(path) + ")");

        if (state == kDownloadRunning)
            state = VerifyChecksum(request, path);
        return state;
    }
    catch (const Poco::Exception& e)
    {
        LogDownload(kLogError, "Error while downloading " + UrlForLog(request.mUrl) + " to " + path + " : " +
                                   HideUserInfo(e.displayText(), request.mUrl));
        // The user gets this general text, while the exception's details go to the log with the
        // address's user info hidden.
        mFailure = "the download of " + UrlForLog(request.mUrl) + " failed";
    }
    catch (const std::exception& e)
    {
        LogDownload(kLogError, "Error while downloading " + UrlForLog(request.mUrl) + " to " + path + " : " +
                                   HideUserInfo(e.what(), request.mUrl));
        mFailure = "the download of " + UrlForLog(request.mUrl) + " failed";
    }
    return kDownloadFailed;
}

int BackgroundDownloader::VerifyChecksum(const DownloadRequest& request, const std::string& path)
{
    int result = kDownloadDone;
    const int64_t expectedTotal = mExpectedTotal.load();
    // A body without an announced length leaves -1 here; that is logged without failing the
    // download, and the MD5 check still follows.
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
            mFailure = "the downloaded file " + QuotedPath(path) + " is not of the size the server gave";
            mBytesRefused = true;
            result = kDownloadFailed;
        }
    }

    // Cleared so that a checksum from an earlier download is not reported when this one has none
    // to compare.
    mChecksum.clear();
    if (!request.mExpectedChecksum.empty())
    {
        mChecksum = ComputeFileMd5(path);
        LogDownload(kLogDebug, "Checksum : '" + mChecksum + "'. Expected: '" + request.mExpectedChecksum + "'");
        // The comparison is case-sensitive and the computed digest is lowercase, so an uppercase
        // expected value does not match. An unreadable file gives an empty digest and fails as
        // well. If the size was wrong too, this reason replaces that one.
        if (mChecksum != request.mExpectedChecksum)
        {
            LogDownload(kLogError, "Bad checksum for " + path);
            mFailure = "the downloaded file " + QuotedPath(path) + " does not match its checksum";
            mBytesRefused = true;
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
