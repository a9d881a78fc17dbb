#include "updatemanager/src/timelimitedsession.h"

#include <algorithm>
#include <utility>

#include <Poco/Exception.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/SecureStreamSocketImpl.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/StreamSocketImpl.h>

namespace Velmora
{
void RequestDeadline::Arm(std::chrono::milliseconds limit)
{
    if (limit.count() > 0)
        mAt = Clock::now() + limit;
    else
        mAt.reset();
}

RequestDeadline::Clock::duration RequestDeadline::Remaining() const
{
    if (!mAt)
        return Clock::duration::max();
    return std::max(Clock::duration::zero(), *mAt - Clock::now());
}

namespace
{
// A socket whose reads are cut to the time left before the deadline. Every read of the
// response head and body of the library's sessions goes through receiveBytes.
template <class Base>
class TimeLimitedSocketImpl : public Base
{
public:
    template <class... Args>
    TimeLimitedSocketImpl(const RequestDeadline& deadline, Poco::Timespan readTimeout, Args&&... args)
        : Base(std::forward<Args>(args)...), mDeadline(deadline), mReadTimeout(readTimeout)
    {
    }

    using Base::receiveBytes;
    int receiveBytes(void* buffer, int length, int flags = 0) override
    {
        LimitNextRead();
        return Base::receiveBytes(buffer, length, flags);
    }

protected:
    ~TimeLimitedSocketImpl() override = default;

private:
    void LimitNextRead()
    {
        if (!mDeadline.IsArmed())
        {
            if (mNarrowed)
                this->setReceiveTimeout(mReadTimeout);
            mNarrowed = false;
            return;
        }
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(mDeadline.Remaining());
        if (left.count() <= 0)
            throw Poco::TimeoutException("the request's time limit has passed");
        if (left.count() < mReadTimeout.totalMicroseconds())
        {
            // At least a millisecond: a zero time-out would mean no time-out at all.
            this->setReceiveTimeout(Poco::Timespan(std::max<Poco::Timespan::TimeDiff>(left.count(), 1000)));
            mNarrowed = true;
        }
        else if (mNarrowed)
        {
            this->setReceiveTimeout(mReadTimeout);
            mNarrowed = false;
        }
    }

    const RequestDeadline& mDeadline;
    const Poco::Timespan mReadTimeout;
    bool mNarrowed = false;
};

// Opens the library's constructor from a socket implementation.
class TlsSocket : public Poco::Net::SecureStreamSocket
{
public:
    explicit TlsSocket(Poco::Net::SocketImpl* impl) : Poco::Net::SecureStreamSocket(impl) {}
};
} // namespace

std::unique_ptr<Poco::Net::HTTPClientSession> MakeTimeLimitedSession(bool https, const std::string& host,
                                                                     uint16_t port, const RequestDeadline& deadline,
                                                                     Poco::Timespan readTimeout)
{
    std::unique_ptr<Poco::Net::HTTPClientSession> session;
    if (https)
    {
        auto* impl = new TimeLimitedSocketImpl<Poco::Net::SecureStreamSocketImpl>(
            deadline, readTimeout, Poco::Net::SSLManager::instance().defaultClientContext());
        session = std::make_unique<Poco::Net::HTTPSClientSession>(TlsSocket(impl));
    }
    else
    {
        auto* impl = new TimeLimitedSocketImpl<Poco::Net::StreamSocketImpl>(deadline, readTimeout);
        session = std::make_unique<Poco::Net::HTTPClientSession>(Poco::Net::StreamSocket(impl));
    }
    session->setHost(host);
    session->setPort(port);
    session->setTimeout(readTimeout);
    return session;
}
} // namespace Velmora
