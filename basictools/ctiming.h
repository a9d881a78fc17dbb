#pragma once

#include "basictools/platform/clock.h"

#include <cstdint>
#include <string>

namespace Velmora {

// Scoped timer: logs "label : elapsed unit" under "timing" at its level (1, 2 or 3; other
// levels log nothing) when it is destroyed.
class CTiming
{
public:
    CTiming(const std::string& label, int level, bool milliseconds = true);
    virtual ~CTiming();

    // Elapsed time since construction in ms or microseconds (sets the end time to now).
    virtual std::int64_t GetElapsed();
    // "ms" or "micros".
    virtual const char* GetUnitName() const;

private:
    std::int64_t ElapsedUnits() const;

    std::string mLabel;
    int mLevel;
    bool mMilliseconds;
    Platform::Ticks mStartTicks = 0;
    Platform::Ticks mEndTicks = 0;
};

} // namespace Velmora
