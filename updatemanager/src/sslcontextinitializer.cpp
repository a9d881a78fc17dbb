#include "updatemanager/src/sslcontextinitializer.h"

#include <memory>
#include <mutex>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <Poco/DateTime.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/PrivateKeyFactory.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/VerificationErrorArgs.h>
#include <Poco/Net/X509Certificate.h>

#include "updatemanager/src/hiddentext.h"
#include "updater/basictools/clog.h"

namespace Poco::Velmora
{
namespace
{
const char* const kSetupStart = "hx0938203b2f17174b17153c6366641850464441b1a2e994b7a1d58f88f0e5edfbce";
const char* const kAttempt = "hx192f312e32101e0c421174722e62545a4f4350ff828593db919a8293fbe9fc";
const char* const kReady = "hx19313d2a280d503f2e363c74616f4c56525904adb3a8a482";
const char* const kContextFailed = "hx19313d2a280d503f2e363c74616f4c56525904bcb9bcac9fd29b8393bef3eda3d9cfd1ced23c347162";
const char* const kTrustFailed = "hx0e2f213c321c144b01006e63676751504b5941acf6aaaf8e9e91cc89f1e5a8e1df9dd8c0c73d352f7865";
const char* const kTrustFailedUnknown = "hx0e2f213c321c144b01006e63676751504b5941acf6aaaf8e9e91cc89f1e5a8e1df9dd8c0c73d352f";
const char* const kRejectCategory = "hx2d3836";
const char* const kRejectNow = "hx09382639230b50080717687e68685b525e4804adb3a3a598869088c9bec5e1eedf8794";
const char* const kRejectFrom = "hx767d222e2a10144b0417737a3421";
const char* const kRejectExpires = "hx767d31373610020e115f3c";
const char* const kRejectSubject = "hx767d273a24131508165f3c";
const char* const kRejectCommonName = "hx767d37202b141f05420b7d7a6b3b18";
const char* const kRejectErrorNumber = "hx767d313d3416025142";
const char* const kRejectDepth = "hx767d302a360d185142";
const char* const kRejectMessage = "hx767d392a350a110c075f3c";

const char* const kInitCategory = "init";
const char* const kCipherList = "ALL:!ADH:!LOW:!EXP:!MD5:@STRENGTH";
const char* const kDateFormat = "%w, %d %b %Y %H:%M:%S %Z";

std::mutex gEntriesMutex;
std::unique_ptr<std::vector<std::string>> gEntries;

std::string Hidden(const char* stored)
{
    return DecodeHiddenText(stored);
}

// Every line of the set-up is followed by a stop of the log writer.
void LogInit(int level, const std::string& message)
{
    CLog* log = CLog::GetInstance();
    if (!log->IsEnabled(kInitCategory, level))
        return;
    log->Log(kInitCategory, level, message);
    log->StopThread();
}

// Adds every PEM certificate of every trusted entry to the context's store.
void LoadTrustedEntries(Poco::Net::Context& context)
{
    X509_STORE* store = SSL_CTX_get_cert_store(context.sslContext());
    for (const std::string& entry : BuildHiddenEntryList())
    {
        const std::string pem = DecodeHiddenText(entry);
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                      &BIO_free);
        if (!bio)
            throw std::runtime_error("out of memory");
        int count = 0;
        while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
        {
            const int added = X509_STORE_add_cert(store, cert);
            X509_free(cert);
            if (added != 1)
                throw std::runtime_error("certificate not accepted");
            ++count;
        }
        ERR_clear_error();
        if (count == 0)
            throw std::runtime_error("entry holds no certificate");
    }
}
} // namespace

const std::vector<std::string>& BuildHiddenEntryList()
{
    std::lock_guard<std::mutex> lock(gEntriesMutex);
    if (!gEntries)
    {
        // The authority of the maker's resources server is added here as hidden
        // entries when the deployment uses a private one; the system's
        // authorities are always trusted.
        gEntries = std::make_unique<std::vector<std::string>>();
    }
    return *gEntries;
}

void SetTrustedCertificateEntries(std::vector<std::string> hiddenEntries)
{
    std::lock_guard<std::mutex> lock(gEntriesMutex);
    gEntries = std::make_unique<std::vector<std::string>>(std::move(hiddenEntries));
}

// ---------------------------------------------------------------------------

MyEmptyPassphraseHandler::MyEmptyPassphraseHandler(bool onServerSide)
    : Poco::Net::PrivateKeyPassphraseHandler(onServerSide)
{
}

MyEmptyPassphraseHandler::~MyEmptyPassphraseHandler() = default;

void MyEmptyPassphraseHandler::onPrivateKeyRequested(const void*, std::string& privateKey)
{
    privateKey.clear();
}

MyRejectCertificateHandler::MyRejectCertificateHandler(bool onServerSide)
    : Poco::Net::InvalidCertificateHandler(onServerSide)
{
}

MyRejectCertificateHandler::~MyRejectCertificateHandler() = default;

void MyRejectCertificateHandler::onInvalidCertificate(const void*, Poco::Net::VerificationErrorArgs& errorCert)
{
    errorCert.setIgnoreError(false);
    try
    {
        const Poco::Net::X509Certificate& cert = errorCert.certificate();
        const std::string line =
            Hidden(kRejectNow) + Poco::DateTimeFormatter::format(Poco::DateTime(), kDateFormat) +
            Hidden(kRejectFrom) + Poco::DateTimeFormatter::format(cert.validFrom(), kDateFormat) +
            Hidden(kRejectExpires) + Poco::DateTimeFormatter::format(cert.expiresOn(), kDateFormat) +
            Hidden(kRejectSubject) + cert.subjectName() + Hidden(kRejectCommonName) + cert.commonName() +
            Hidden(kRejectErrorNumber) + std::to_string(errorCert.errorNumber()) + Hidden(kRejectDepth) +
            std::to_string(errorCert.errorDepth()) + Hidden(kRejectMessage) + errorCert.errorMessage();
        CLog::GetInstance()->Log(Hidden(kRejectCategory), kLogError, line);
    }
    catch (...)
    {
        // Logging never lets a certificate through.
    }
}

// ---------------------------------------------------------------------------

SSLContextInitializer::SSLContextInitializer()
{
    try
    {
        Poco::Net::SSLManager& manager = Poco::Net::SSLManager::instance();
        if (manager.privateKeyFactoryMgr().hasFactory(kFactoryName))
            return;

        LogInit(kLogDebug, Hidden(kSetupStart));

        Poco::Net::SSLManager::PrivateKeyPassphraseHandlerPtr passphrase(new MyEmptyPassphraseHandler(false));
        Poco::Net::SSLManager::InvalidCertificateHandlerPtr reject(new MyRejectCertificateHandler(false));
        manager.initializeClient(passphrase, reject, Poco::Net::Context::Ptr());
        manager.privateKeyFactoryMgr().setFactory(
            kFactoryName, new Poco::Net::PrivateKeyFactoryImpl<MyEmptyPassphraseHandler>());

        LogInit(kLogDebug, Hidden(kAttempt));
        Poco::Net::Context::Ptr context;
        try
        {
            Poco::Net::Context::Params params;
            params.privateKeyFile = "";
            params.certificateFile = "";
            params.caLocation = "";
            params.verificationMode = Poco::Net::Context::VERIFY_RELAXED;
            params.verificationDepth = 9;
            params.loadDefaultCAs = true;
            params.cipherList = kCipherList;
            context = new Poco::Net::Context(Poco::Net::Context::CLIENT_USE, params);
        }
        catch (const Poco::Exception& e)
        {
            LogInit(kLogError, Hidden(kContextFailed) + e.displayText());
            return;
        }
        catch (const std::exception& e)
        {
            LogInit(kLogError, Hidden(kContextFailed) + e.what());
            return;
        }
        catch (...)
        {
            LogInit(kLogError, Hidden(kContextFailed) + "unknown exception");
            return;
        }

        try
        {
            LoadTrustedEntries(*context);
        }
        catch (const std::exception& e)
        {
            LogInit(kLogError, Hidden(kTrustFailed) + e.what());
            return;
        }
        catch (...)
        {
            LogInit(kLogError, Hidden(kTrustFailedUnknown));
            return;
        }

        manager.initializeClient(passphrase, reject, context);
        LogInit(kLogInfo, Hidden(kReady));
    }
    catch (const std::exception& e)
    {
        LogInit(kLogError, Hidden(kContextFailed) + e.what());
    }
    catch (...)
    {
        LogInit(kLogError, Hidden(kContextFailed) + "unknown exception");
    }
}

SSLContextInitializer::~SSLContextInitializer() = default;
} // namespace Poco::Velmora
