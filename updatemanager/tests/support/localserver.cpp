#include "updatemanager/tests/support/localserver.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/SecureServerSocket.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/ThreadPool.h>
#include <Poco/URI.h>

namespace Velmora::Test
{
struct LocalServer::State
{
    std::mutex mMutex;
    std::map<std::string, Route> mRoutes;
    std::map<std::string, int> mBreaks;
    std::vector<RecordedRequest> mRequests;
    std::map<std::string, int64_t> mBytesSent;
    std::condition_variable mStopped;
    bool mStopping = false;
};

namespace
{
using Poco::Net::HTTPResponse;

class Handler : public Poco::Net::HTTPRequestHandler
{
public:
    explicit Handler(std::shared_ptr<LocalServer::State> state) : mState(std::move(state)) {}

    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override
    {
        RecordedRequest record;
        record.mMethod = request.getMethod();
        record.mUri = request.getURI();
        for (const auto& [name, value] : request)
            record.mHeaders[name] = value;

        const std::string rawPath = record.mUri.substr(0, record.mUri.find('?'));
        std::string decodedPath;
        Poco::URI::decode(rawPath, decodedPath);

        Route route;
        bool found = false;
        bool breaking = false;
        {
            std::lock_guard<std::mutex> lock(mState->mMutex);
            mState->mRequests.push_back(record);
            auto it = mState->mRoutes.find(rawPath);
            if (it == mState->mRoutes.end())
                it = mState->mRoutes.find(decodedPath);
            if (it != mState->mRoutes.end())
            {
                found = true;
                route = it->second;
                if (route.mBreakAfter >= 0)
                {
                    int& count = mState->mBreaks[it->first];
                    breaking = route.mBreakTimes < 0 || count < route.mBreakTimes;
                    ++count;
                }
            }
        }

        response.setKeepAlive(false);
        if (!found)
        {
            SendText(response, HTTPResponse::HTTP_NOT_FOUND, "not found");
            return;
        }
        if (!route.mRedirectTo.empty())
        {
            response.setStatusAndReason(static_cast<HTTPResponse::HTTPStatus>(route.mRedirectStatus));
            response.set("Location", route.mRedirectTo);
            response.setContentLength(0);
            response.send();
            return;
        }
        if (route.m416ContentRange)
        {
            if (!route.m416ContentRange->empty())
                response.set("Content-Range", *route.m416ContentRange);
            SendText(response, HTTPResponse::HTTP_REQUESTED_RANGE_NOT_SATISFIABLE, "range not satisfiable");
            return;
        }
        if (route.mGeneratedSize >= 0 || route.mDribbleMs > 0)
        {
            SendMisbehaving(dynamic_cast<Poco::Net::HTTPServerRequestImpl&>(request), rawPath, route);
            return;
        }
        if (route.mStatus != 0)
        {
            if (route.mStatus > HTTPResponse::HTTP_NETWORK_AUTHENTICATION_REQUIRED)
            {
                // A code past the library's status enumeration goes out through its text form.
                response.setStatus(std::to_string(route.mStatus));
                response.setReason("Unknown Error");
                response.setContentLength64(static_cast<int64_t>(route.mBody.size()));
                response.send() << route.mBody;
                return;
            }
            SendText(response, static_cast<HTTPResponse::HTTPStatus>(route.mStatus), route.mBody);
            return;
        }

        std::ifstream file;
        int64_t size = static_cast<int64_t>(route.mBody.size());
        if (!route.mFilePath.empty())
        {
            file.open(route.mFilePath, std::ios::binary);
            file.seekg(0, std::ios::end);
            size = static_cast<int64_t>(file.tellg());
        }

        int64_t offset = 0;
        const std::string range = request.get("Range", "");
        if (route.mRangeSupport && range.rfind("bytes=", 0) == 0)
        {
            offset = std::stoll(range.substr(6));
            if (offset > 0)
                offset = std::min(size, offset + route.mRangeStartShift);
            if (offset >= size)
            {
                response.set("Content-Range", "bytes */" + std::to_string(size));
                SendText(response, HTTPResponse::HTTP_REQUESTED_RANGE_NOT_SATISFIABLE, "range not satisfiable");
                return;
            }
            response.setStatus(HTTPResponse::HTTP_PARTIAL_CONTENT);
            response.set("Content-Range", "bytes " + std::to_string(offset) + "-" + std::to_string(size - 1) + "/" +
                                              std::to_string(size));
        }
        else
        {
            response.setStatus(HTTPResponse::HTTP_OK);
        }
        if (!route.mContentDisposition.empty())
            response.set("Content-Disposition", route.mContentDisposition);
        response.setContentType("application/octet-stream");

        const int64_t length = size - offset;
        if (route.mChunked)
            response.setChunkedTransferEncoding(true);
        else if (!route.mNoLength)
            response.setContentLength64(length);

        const int64_t limit = breaking ? std::min(length, route.mBreakAfter) : length;
        if (route.mChunked && breaking && route.mFilePath.empty())
        {
            // The connection drops inside a chunk: no last chunk ends the body.
            auto& impl = dynamic_cast<Poco::Net::HTTPServerRequestImpl&>(request);
            std::ostringstream raw;
            raw << "HTTP/1.1 " << static_cast<int>(response.getStatus()) << " " << response.getReason() << "\r\n";
            for (const auto& [name, value] : response)
                raw << name << ": " << value << "\r\n";
            raw << "\r\n" << std::hex << length << "\r\n";
            raw.write(route.mBody.data() + offset, static_cast<std::streamsize>(limit));
            const std::string bytes = raw.str();
            impl.socket().sendBytes(bytes.data(), static_cast<int>(bytes.size()));
            impl.socket().shutdown();
            return;
        }
        std::ostream& out = response.send();
        if (!route.mFilePath.empty())
        {
            file.seekg(offset);
            std::vector<char> block(64 * 1024);
            int64_t left = limit;
            while (left > 0 && file)
            {
                file.read(block.data(), static_cast<std::streamsize>(std::min<int64_t>(left, block.size())));
                const std::streamsize n = file.gcount();
                if (n <= 0)
                    break;
                out.write(block.data(), n);
                left -= n;
            }
        }
        else
        {
            out.write(route.mBody.data() + offset, static_cast<std::streamsize>(limit));
        }
        out.flush();
    }

private:
    // Writes the answer straight to the socket: any length header, any pace. Ends when the
    // body is out, the client has gone or the server stops.
    void SendMisbehaving(Poco::Net::HTTPServerRequestImpl& request, const std::string& path, const Route& route)
    {
        const int64_t size = route.mGeneratedSize >= 0 ? std::min(route.mGeneratedSize, kMaxGeneratedBody)
                                                       : static_cast<int64_t>(route.mBody.size());
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
        if (route.mAnnouncedLength >= 0)
            head += "Content-Length: " + std::to_string(route.mAnnouncedLength) + "\r\n";
        else if (!route.mNoLength)
            head += "Content-Length: " + std::to_string(size) + "\r\n";
        head += "\r\n";

        Poco::Net::StreamSocket& socket = request.socket();
        const auto count = [&](int64_t n) {
            std::lock_guard<std::mutex> lock(mState->mMutex);
            mState->mBytesSent[path] += n;
        };
        // Waits between two bytes; false once the server stops.
        const auto pause = [&] {
            std::unique_lock<std::mutex> lock(mState->mMutex);
            return !mState->mStopped.wait_for(lock, std::chrono::milliseconds(route.mDribbleMs),
                                              [&] { return mState->mStopping; });
        };
        try
        {
            if (route.mDribbleMs > 0)
            {
                const std::string dribbled = route.mDribbleHead ? head : std::string();
                if (!route.mDribbleHead)
                    socket.sendBytes(head.data(), static_cast<int>(head.size()));
                for (char c : dribbled)
                {
                    if (!pause())
                        return;
                    socket.sendBytes(&c, 1);
                }
                for (int64_t i = 0; i < size; ++i)
                {
                    if (!pause())
                        return;
                    const char c = route.mGeneratedSize >= 0 ? '\0' : route.mBody[static_cast<size_t>(i)];
                    socket.sendBytes(&c, 1);
                    count(1);
                }
            }
            else
            {
                socket.sendBytes(head.data(), static_cast<int>(head.size()));
                const std::vector<char> block(64 * 1024, '\0');
                for (int64_t left = size; left > 0;)
                {
                    {
                        std::lock_guard<std::mutex> lock(mState->mMutex);
                        if (mState->mStopping)
                            return;
                    }
                    const int n = socket.sendBytes(block.data(), static_cast<int>(std::min<int64_t>(left, block.size())));
                    if (n <= 0)
                        return;
                    count(n);
                    left -= n;
                }
            }
            socket.shutdown();
        }
        catch (const Poco::Exception&)
        {
            // The client has gone.
        }
    }

    static void SendText(Poco::Net::HTTPServerResponse& response, HTTPResponse::HTTPStatus status,
                         const std::string& text)
    {
        response.setStatusAndReason(status);
        response.setContentLength64(static_cast<int64_t>(text.size()));
        response.send() << text;
    }

    std::shared_ptr<LocalServer::State> mState;
};

class Factory : public Poco::Net::HTTPRequestHandlerFactory
{
public:
    explicit Factory(std::shared_ptr<LocalServer::State> state) : mState(std::move(state)) {}
    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override
    {
        return new Handler(mState);
    }

private:
    std::shared_ptr<LocalServer::State> mState;
};
} // namespace

uint16_t UnusedLocalPort()
{
    // The socket stays bound, never listening, until the process ends: connections are
    // refused, and no server of another test process can be given the port meanwhile.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    return ntohs(address.sin_port);
}

LocalServer::LocalServer()
{
    Start(false, {}, {});
}

LocalServer::LocalServer(const std::string& certFile, const std::string& keyFile)
{
    Start(true, certFile, keyFile);
}

LocalServer::~LocalServer()
{
    {
        std::lock_guard<std::mutex> lock(mState->mMutex);
        mState->mStopping = true;
    }
    mState->mStopped.notify_all();
    if (mServer)
        mServer->stopAll(true);
    mServer.reset();
    if (mPool)
        mPool->joinAll();
}

void LocalServer::Start(bool https, const std::string& certFile, const std::string& keyFile)
{
    mHttps = https;
    mState = std::make_shared<State>();
    mPool = std::make_unique<Poco::ThreadPool>(2, 8);

    const Poco::Net::SocketAddress address("127.0.0.1", 0);
    std::unique_ptr<Poco::Net::ServerSocket> socket;
    if (https)
    {
        Poco::Net::Context::Ptr context =
            new Poco::Net::Context(Poco::Net::Context::SERVER_USE, keyFile, certFile, "",
                                   Poco::Net::Context::VERIFY_NONE, 9, false, "ALL:!ADH:!LOW:!EXP:!MD5:@STRENGTH");
        socket = std::make_unique<Poco::Net::SecureServerSocket>(address, 64, context);
    }
    else
    {
        socket = std::make_unique<Poco::Net::ServerSocket>(address, 64);
    }
    mPort = socket->address().port();

    Poco::Net::HTTPServerParams::Ptr params = new Poco::Net::HTTPServerParams;
    params->setKeepAlive(false);
    params->setTimeout(Poco::Timespan(5, 0));
    params->setMaxThreads(8);
    mServer = std::make_unique<Poco::Net::HTTPServer>(new Factory(mState), *mPool, *socket, params);
    mServer->start();
}

std::string LocalServer::HostAndPort() const
{
    return "127.0.0.1:" + std::to_string(mPort);
}

std::string LocalServer::BaseUrl() const
{
    return std::string(mHttps ? "https://" : "http://") + HostAndPort();
}

void LocalServer::SetRoute(const std::string& path, Route route)
{
    std::lock_guard<std::mutex> lock(mState->mMutex);
    mState->mRoutes[path] = std::move(route);
    mState->mBreaks.erase(path);
}

std::vector<RecordedRequest> LocalServer::Requests() const
{
    std::lock_guard<std::mutex> lock(mState->mMutex);
    return mState->mRequests;
}

int64_t LocalServer::BytesSent(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(mState->mMutex);
    const auto it = mState->mBytesSent.find(path);
    return it == mState->mBytesSent.end() ? 0 : it->second;
}

void LocalServer::ClearRequests()
{
    std::lock_guard<std::mutex> lock(mState->mMutex);
    mState->mRequests.clear();
}
} // namespace Velmora::Test
