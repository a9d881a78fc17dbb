#pragma once

#include <string>

namespace Velmora::Test
{
// A temporary folder removed with its content when the object goes.
class TempFolder
{
public:
    explicit TempFolder(const std::string& prefix = "updtest");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return mPath; }
    std::string File(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

// Certificates made with the openssl command: a test authority, a server
// certificate for 127.0.0.1 signed by it and a self-signed server certificate.
struct TestCertificates
{
    std::string mCaCertFile;
    std::string mServerCertFile;
    std::string mServerKeyFile;
    std::string mSelfSignedCertFile;
    std::string mSelfSignedKeyFile;

    std::string ReadCaPem() const;
};

// Throws std::runtime_error when the openssl command fails.
TestCertificates MakeTestCertificates(const std::string& folder);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
} // namespace Velmora::Test
