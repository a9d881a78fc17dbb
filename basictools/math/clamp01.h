#pragma once

// A value brought into 0..1: below 0 and not-a-number give 0, above 1 gives 1.

namespace Velmora {

inline float Clamp01(float value)
{
    if (!(value >= 0.0f))
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

} // namespace Velmora
