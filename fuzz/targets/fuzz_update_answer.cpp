// The updater's reading of the resources server: each input is the server's whole answer
// (status line, header fields, body), served on a loopback socket to the download client.
// The first byte picks the request: the product query (its JSON body goes through the product
// description), or a resumed download (range and disposition fields, the body in chunks).
// Redirects to other hosts are kept out: this never leaves the machine.
#include "fuzz/fuzzdriver.h"
#include "updatemanager/src/httpdownload.h"
#include "updatemanager/src/productdescription.h"
#include "updatemanager/src/productstatus.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace Velmora::UpdateManager;

namespace {

// Serves one prepared answer per connection, then closes it.
class AnswerServer
{
public:
    // Any setup failure in bind or listen ends the process, since no input could be served. The
    // thread starts last, once the listener and port are set.
    AnswerServer()
    {
        mListener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(mListener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel choose a free port, so several fuzz processes can run side by
        // side.
        address.sin_port = 0;
        if (::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(mListener, 8) != 0)
        {
            std::perror("fuzz server");
            std::exit(2);
        }
        // bind does not report the port it chose; getsockname does, in network byte order.
        socklen_t length = sizeof(address);
        ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
        // The detached thread keeps using this object, so the server must never be destroyed; it
        // is created with new and kept for the whole process.
        std::thread([this] { Serve(); }).detach();
    }
    std::uint16_t Port() const { return mPort; }
    void SetAnswer(std::string answer)
    {
        // The serving thread may be copying the old answer at this moment.
        std::lock_guard<std::mutex> lock(mMutex);
        mAnswer = std::move(answer);
    }

private:
    // Handles one connection at a time; others wait in the listen backlog.
    void Serve()
    {
        for (;;)
        {
            const int client = ::accept(mListener, nullptr, nullptr);
            if (client < 0)
                continue;
            // The request head, then the answer.
            std::string request;
            char buffer[1024];
            // Reads up to the blank line that ends the head, because closing a socket with unread
            // data can reset the connection and lose the answer. Searching the whole request finds
            // a terminator split over two reads, and the size limit bounds a head that never ends.
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536)
            {
                const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            std::string answer;
            {
                // Copied under the lock but sent outside it, so a slow client cannot hold up
                // SetAnswer.
                std::lock_guard<std::mutex> lock(mMutex);
                answer = mAnswer;
            }
            std::size_t sent = 0;
            while (sent < answer.size())
            {
                // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client
                // that hung up early into an error return instead of a SIGPIPE that would kill the
                // fuzzer.
                const ssize_t n = ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<std::size_t>(n);
            }
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
        }
    }

    int mListener = -1;
    // Written before the thread starts and not changed after, so Port() needs no lock.
    std::uint16_t mPort = 0;
    std::mutex mMutex;
    std::string mAnswer;
};

AnswerServer* gServer = nullptr;

// No redirect may point away from the loopback server: "Location" fields are renamed. Every
// status code goes through as sent (the client reads it as a number).
std::string Contained(std::string answer)
{
    // Adding 8 to i, rather than subtracting it from the size, keeps answers shorter than 8 bytes
    // from wrapping around. The match runs over the whole answer, body included: "Location: /a"
    // becomes "Xocation: /a". The length stays the same, so Content-Length and chunk sizes still
    // fit.
    for (std::size_t i = 0; i + 8 <= answer.size(); ++i)
    {
        bool match = true;
        for (std::size_t k = 0; k < 8 && match; ++k)
            match = std::tolower(static_cast<unsigned char>(answer[i + k])) == "location"[k];
        if (match)
            answer[i] = 'X';
    }
    return answer;
}

void AddSeed(char kind, const std::string& answer)
{
    const std::string seed = std::string(1, kind) + answer;
    HalxFuzz::AddSeed(seed.data(), seed.size());
}

// Each entry in fields must end with its own CRLF, since Content-Length follows directly; an empty
// string is fine.
std::string Answer(const std::string& status, const std::string& fields, const std::string& body)
{
    return "HTTP/1.1 " + status + "\r\n" + fields + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gServer = new AnswerServer();
    const std::string products =
        R"({"resources":[{"product_sku":"halx","product_id":"7","name":"Halcyon X","permalink":"http://127.0.0.1/d",)"
        R"("version":"3.0.1.5","links":{"product_page":{"href":"http://127.0.0.1/p"}},"platform_min_version":"10.0",)"
        R"("platform_max_version":"","size":"123456","checksum":"ab12"}]})";
    AddSeed('\0', Answer("200 OK", "Content-Type: application/json\r\n", products));
    // Written out by hand because Answer always adds a Content-Length. The chunks of 5 and 2 bytes
    // join to {"a":1}, which parses but has no "resources", so the test stops there.
    AddSeed('\0', "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n{\"a\":\r\n2\r\n1}\r\n0\r\n\r\n");
    // Fits the resume offset of 100 used by the test: bytes 100 to 199 are the 100 bytes of the
    // body, the second half of 200.
    AddSeed('\1', Answer("206 Partial Content",
                         "Content-Range: bytes 100-199/200\r\nContent-Disposition: attachment; filename=\"setup.exe\"\r\n",
                         std::string(100, 'x')));
    // A total of 100 equals the resume offset, the case where nothing is left to download.
    AddSeed('\1', Answer("416 Range Not Satisfiable", "Content-Range: bytes */100\r\n", ""));
    // The last word is 2^64, one more than a 64-bit unsigned length can hold.
    for (const char* word : {"HTTP/1.1 ", "200 OK", "206 ", "416 ", "\r\n", "\r\n\r\n", "Content-Length: ",
                             "Content-Range: bytes ", "Content-Disposition: attachment; filename=", "Transfer-Encoding: chunked",
                             "\"resources\":", "\"product_sku\":", "\"version\":", "\"size\":", "-1", "18446744073709551616"})
        HalxFuzz::AddDictionaryWord(word);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // Must be in place before the request connects. The server copies it per connection, so a
    // second connection within one input gets the same answer.
    gServer->SetAnswer(Contained(std::string(reinterpret_cast<const char*>(data) + 1, size - 1)));
    const std::string base = "http://127.0.0.1:" + std::to_string(gServer->Port());
    try
    {
        HttpDownload http;
        if (data[0] % 2 == 0)
        {
            boost::property_tree::ptree tree;
            if (!http.GetJson(base + "/api/resources/latest", tree, {}))
                return 0;
            // Valid JSON without this key gives an empty optional here, not an exception.
            const auto resources = tree.get_child_optional("resources");
            if (!resources)
                return 0;
            for (const auto& item : *resources)
            {
                ProductDescription description;
                // The default covers an entry without a sku, which then goes on with an empty id.
                description.mKey.id = item.second.get<std::string>("product_sku", "");
                if (description.AddResourceServerInfo(item.second))
                {
                    (void)ParseVersion(description.mLatestVersion);
                    (void)description.IsPlatformSupported();
                }
            }
        }
        else
        {
            // Set before the request is sent, and equal to the offset the seeds' Content-Range
            // fields are built around.
            http.SetResumeOffset(100);
            http.SendRequest(base + "/files/setup.exe", {});
            std::ostringstream body;
            // Both the cap of 64 chunks and the stop on an empty read bound the loop, whatever
            // length the answer claims.
            for (int chunks = 0; http.HasMoreData() && chunks < 64; ++chunks)
                if (http.ReadChunk(body) == 0)
                    break;
            (void)http.GetExtension();
        }
    }
    catch (const std::exception&)
    {
        // The client's own refusals (a bad URL, a broken answer) are answers, not findings.
    }
    // Zero lets libFuzzer keep the input in its corpus when it reached new code, even if the
    // client refused it.
    return 0;
}
