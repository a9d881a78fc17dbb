// Names the process data manager's files share: the queues' flush markers and the MIDI byte
// conversion of normalised velocities.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Velmora::WrapperLib::ProcessDataInternal {

inline constexpr std::uint32_t kFlushMarker = 0xFFFFFFFEu;
inline constexpr std::uint64_t kMidiFlushMarker = ~0ull;

// A normalised velocity or pressure (value / 127) back to its MIDI byte: rounded, so that every
// value 1..127 comes back unchanged; NaN and negatives give 0, values above 1 give 127.
inline std::uint8_t ToMidiDataByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    return static_cast<std::uint8_t>(std::min(std::lround(value * 127.0f), 127L));
}

} // namespace Velmora::WrapperLib::ProcessDataInternal
