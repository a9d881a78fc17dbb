#pragma once

#include <cstdint>

namespace Velmora::MockEngine {

// What the mock engine received, in order.
enum TraceKind : std::uint32_t
{
    kTraceBlock = 1, // a = samples, b = header tempo, c = input count
    kTraceMidi,      // a = status, b = offset, c = data 1
    kTraceParam,     // version 1 only: a = id, b = offset, c = value
    kTraceSet,       // a = id, c = value
    kTraceData,      // a = id, b = size, c = first float
    kTraceBegin,
    kTraceEnd,
    kTraceTime       // a = playing, b = tempo, c = musical position
};

struct TraceEntry
{
    std::uint32_t mKind;
    std::uint32_t mA;
    std::int32_t mB;
    float mC;
    std::uint32_t mBlock; // engine blocks rendered before this entry
};

constexpr std::uint32_t kMaxTrace = 65536;
// GetParameterData ids of the trace, GetParameter ids of the counters.
constexpr std::uint32_t kQueryTrace = 0xFFFF0001u;
constexpr std::uint32_t kQueryClearTrace = 0xFFFF0002u;
constexpr std::uint32_t kQueryBlockCount = 0xFFFF0003u;
constexpr std::uint32_t kQuerySampleRate = 0xFFFF0004u;

} // namespace Velmora::MockEngine
