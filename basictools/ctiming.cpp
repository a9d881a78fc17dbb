/*
 * Measures the time from construction to a GetElapsed call or to destruction, where it is also
 * logged.
 */
#include "basictools/ctiming.h"

#include "basictools/clog.h"

namespace Velmora {

CTiming::CTiming(const std::string& label, int level, bool milliseconds)
    : mLabel(label)
    , mLevel(level)
    , mMilliseconds(milliseconds)
{
    mEndTicks = 0;
    // Taken last, so that copying the label is not part of the measured time.
    mStartTicks = Platform::SteadyTicks();
}

CTiming::~CTiming()
{
    mEndTicks = Platform::SteadyTicks();
    const auto elapsed = static_cast<std::int32_t>(ElapsedUnits());
    if (mLevel >= kLogInfo && mLevel <= kLogWarning)
    {
        try
        {
            CLog::GetInstance()->Log("timing", mLevel, mLabel, " : ", elapsed, " ", GetUnitName());
        }
        catch (...)
        {
            // A destructor may run during unwinding: logging must not throw from here.
        }
    }
}

std::int64_t CTiming::GetElapsed()
{
    // The start stays as it is, so repeated calls give growing totals, not laps.
    mEndTicks = Platform::SteadyTicks();
    return ElapsedUnits();
}

std::int64_t CTiming::ElapsedUnits() const
{
    const Platform::Ticks delta = mEndTicks - mStartTicks;
    // Integer division drops the fraction: 1.9 ms gives 1.
    return mMilliseconds ? delta / Platform::kTicksPerMillisecond : delta / Platform::kTicksPerMicrosecond;
}

const char* CTiming::GetUnitName() const
{
    return mMilliseconds ? "ms" : "micros";
}

} // namespace Velmora
