#pragma once

#include <string>
#include <vector>

#include <Poco/Crypto/OpenSSLInitializer.h>
#include <Poco/Net/InvalidCertificateHandler.h>
#include <Poco/Net/PrivateKeyPassphraseHandler.h>

namespace Poco::Velmora
{
// Answers every private-key passphrase request with an empty passphrase.
class MyEmptyPassphraseHandler : public Poco::Net::PrivateKeyPassphraseHandler
{
public:
    explicit MyEmptyPassphraseHandler(bool onServerSide);
    ~MyEmptyPassphraseHandler() override;
    void onPrivateKeyRequested(const void* sender, std::string& privateKey) override;
};

// Rejects every server certificate that failed verification and logs why.
class MyRejectCertificateHandler : public Poco::Net::InvalidCertificateHandler
{
public:
    explicit MyRejectCertificateHandler(bool onServerSide);
    ~MyRejectCertificateHandler() override;
    void onInvalidCertificate(const void* sender, Poco::Net::VerificationErrorArgs& errorCert) override;
};

// Sets up the process-wide client TLS context once: server certificates are
// verified against the system's authorities and the trusted entries below,
// which are loaded from memory (nothing is written to disk).
class SSLContextInitializer : public Poco::Crypto::OpenSSLInitializer
{
public:
    static constexpr const char* kFactoryName = "MyEmptyPassphraseHandler";

    SSLContextInitializer();
    virtual ~SSLContextInitializer();
};

// Trusted certificate entries (hidden texts, each holding one or more PEM
// certificates), built once per process.
const std::vector<std::string>& BuildHiddenEntryList();
// Replaces the trusted entries; takes effect at the next first-time set-up.
void SetTrustedCertificateEntries(std::vector<std::string> hiddenEntries);
} // namespace Poco::Velmora
