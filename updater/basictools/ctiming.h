#pragma once

#include <cstdint>
#include <string>

namespace Velmora
{
// Measures the time from construction to GetElapsed (or destruction) and logs
// it under "timing" when it goes out of scope.
class CTiming
{
public:
    using TickSource = int64_t (*)(); // 100-nanosecond ticks

    CTiming(std::string label, bool milliseconds, TickSource ticks = nullptr);
    virtual ~CTiming();

    CTiming(const CTiming&) = delete;
    CTiming& operator=(const CTiming&) = delete;

    virtual int64_t GetElapsed();
    virtual std::string GetUnitName() const;

private:
    int64_t Now() const;

    std::string mLabel;
    bool mMilliseconds;
    TickSource mTicks;
    int64_t mStart = 0;
    int64_t mEnd = 0;
};
} // namespace Velmora
