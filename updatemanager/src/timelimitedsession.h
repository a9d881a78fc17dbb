#pragma once

// Client sessions whose every read from the server ends at the deadline of the request in
// hand, so that a server that answers a byte at a time cannot hold a request past its limit
// (each byte would otherwise start the read time-out again). The TLS handshake reads
// outside these reads: it is bounded by the read time-out alone.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <Poco/Timespan.h>

namespace Poco::Net
{
class HTTPClientSession;
}

namespace Velmora
{
// The moment by which the current request must be over; none until armed. Used on the
// request's own thread only.
class RequestDeadline
{
public:
    using Clock = std::chrono::steady_clock;

    // A limit of 0 or less arms nothing: the request has no deadline.
    void Arm(std::chrono::milliseconds limit);
    void Clear() { mAt.reset(); }
    bool IsArmed() const { return mAt.has_value(); }
    bool HasPassed() const { return mAt && Clock::now() >= *mAt; }
    // Time left before the deadline; zero once it has passed.
    Clock::duration Remaining() const;

private:
    std::optional<Clock::time_point> mAt;
};

// A plain or TLS session for host and port whose reads wait at most readTimeout each and
// fail with the library's time-out error once `deadline` has passed. The deadline must
// outlive the session.
std::unique_ptr<Poco::Net::HTTPClientSession> MakeTimeLimitedSession(bool https, const std::string& host,
                                                                     uint16_t port, const RequestDeadline& deadline,
                                                                     Poco::Timespan readTimeout);
} // namespace Velmora
