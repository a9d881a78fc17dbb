// Small helpers shared by the effect modules: parameter words, flushing, the
// layout of a module's incoming connections and lazily cleared delay lines.
#pragma once

#include "engine/src/kernel/connections.h"
#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/kernel/modulerecord.h"

#include <cmath>
#include <cstdint>

namespace halcyonx::fx {

// Parameter p of a load message (data[p + 2]), 0 past the end of the data.
inline std::int16_t Word(const std::uint16_t* data, int count, int p) {
    return data != nullptr && p < count ? static_cast<std::int16_t>(data[p + 2]) : std::int16_t{0};
}

inline float Fraction(std::int16_t value) { return static_cast<float>(value) / 16384.0f; }

// Values strictly between -1e-30 and 1e-30 become 0.
inline double Flush(double v) { return v > -1e-30 && v < 1e-30 ? 0.0 : v; }
inline float Flush(float v) { return v > -1e-30f && v < 1e-30f ? 0.0f : v; }

// Linear factor of a 0..1 level parameter (LevelCurveDb, then 10^(dB/20)).
inline float LevelFactor(float dB) { return static_cast<float>(std::pow(10.0, static_cast<double>(dB) / 20.0)); }

// Index of the first connection of `input` in the module's incoming records.
inline int FirstOfInput(const std::uint8_t* counts, int input) {
    int first = 0;
    for (int k = 0; k < input; ++k)
        first += counts[k];
    return first;
}

// Samples of connection `index`'s source when it is an audio output with a buffer.
inline const float* SourceBuffer(ModuleOutput* const* sources, int index) {
    return sources != nullptr ? OutputBuffer(sources[index]) : nullptr;
}

inline float Amount(const ConnectionRecord* records, int index) {
    return static_cast<float>(records[index].amount) / 16384.0f;
}

inline bool HasUsers(const ModuleOutput& out) { return out.Users() != 0; }

// A delay line of N samples that a record can forget in constant time: after
// Forget() every position reads as 0 until the write index has passed it again,
// so no memory is cleared on the audio thread. Positions from `zeroFrom` on have
// not been written since the line was forgotten and read as 0; the write index
// moves that bound on when it reaches it, so once the index has gone round the
// line everything is valid.
template <int N>
struct LazyLine {
    double samples[N];

    static constexpr int kLength = N;
};

struct LazyLineState {
    std::uint32_t write;      // next position to write
    std::uint32_t zeroFrom;   // positions from here on read as 0

    void Forget() {
        write = 0;
        zeroFrom = 0;
    }
    // Keeps what the line holds (never-written positions still read as 0) and
    // restarts writing at position 0, in constant time.
    void Restart() { write = 0; }
    template <int N>
    double Read(const LazyLine<N>& line, std::uint32_t j) const {
        return j < zeroFrom ? line.samples[j] : 0.0;
    }
    template <int N>
    void Write(LazyLine<N>& line, double v) {
        Write(line, v, static_cast<std::uint32_t>(N));
    }
    // The same on the first `length` positions only (length <= N).
    template <int N>
    void Write(LazyLine<N>& line, double v, std::uint32_t length) {
        line.samples[write] = v;
        if (write == zeroFrom)
            ++zeroFrom;
        if (++write >= length)
            write = 0;
    }
};

// Times and lengths of the effects are tuned in samples at 44.1 kHz; this factor
// turns them into samples at the running rate (exactly 1 at 44.1 kHz).
inline double RateFactor(float sampleRate) {
    return sampleRate > 0.0f ? static_cast<double>(sampleRate) / 44100.0 : 1.0;
}

} // namespace halcyonx::fx
