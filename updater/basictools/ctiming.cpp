#include "updater/basictools/ctiming.h"

#include "updater/basictools/clog.h"

namespace Velmora
{
CTiming::CTiming(std::string label, bool milliseconds, TickSource ticks)
    : mLabel(std::move(label)), mMilliseconds(milliseconds), mTicks(ticks)
{
    mStart = Now();
}

CTiming::~CTiming()
{
    try
    {
        const int64_t elapsed = GetElapsed();
        CLog::GetInstance()->Log("timing", kLogNotice,
                                 mLabel + " : " + std::to_string(elapsed) + " " + GetUnitName());
    }
    catch (...)
    {
    }
}

int64_t CTiming::Now() const
{
    return mTicks != nullptr ? mTicks() : GetTicks100ns();
}

int64_t CTiming::GetElapsed()
{
    mEnd = Now();
    return mMilliseconds ? (mEnd - mStart) / 10000 : (mEnd - mStart) / 10;
}

std::string CTiming::GetUnitName() const
{
    return mMilliseconds ? "ms" : "micros";
}
} // namespace Velmora
