#include "updatemanager/tests/support/testcerts.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Velmora::Test
{
namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& prefix)
{
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    mPath = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    fs::remove_all(mPath, ec);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string TestCertificates::ReadCaPem() const
{
    return ReadFile(mCaCertFile);
}

namespace
{
void Run(const std::string& command)
{
    const std::string full = command + " >/dev/null 2>&1";
    if (std::system(full.c_str()) != 0)
        throw std::runtime_error("command failed: " + command);
}
} // namespace

TestCertificates MakeTestCertificates(const std::string& folder)
{
    TestCertificates certs;
    const std::string d = "'" + folder + "'";
    const std::string f = folder + "/";
    certs.mCaCertFile = f + "ca.pem";
    certs.mServerCertFile = f + "server.pem";
    certs.mServerKeyFile = f + "server.key";
    certs.mSelfSignedCertFile = f + "self.pem";
    certs.mSelfSignedKeyFile = f + "self.key";

    WriteFile(f + "server.ext",
              "basicConstraints=CA:FALSE\n"
              "keyUsage=digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\n"
              "subjectAltName=IP:127.0.0.1,DNS:localhost\n");

    Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Updater Test CA' "
        "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign "
        "-keyout " + d + "/ca.key -out " + d + "/ca.pem");
    Run("openssl req -newkey rsa:2048 -nodes -subj '/CN=127.0.0.1' -keyout " + d + "/server.key -out " + d +
        "/server.csr");
    Run("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
        "/ca.key -CAcreateserial -days 2 -extfile " + d + "/server.ext -out " + d + "/server.pem");
    Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=127.0.0.1' "
        "-addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout " + d + "/self.key -out " + d + "/self.pem");
    return certs;
}
} // namespace Velmora::Test
