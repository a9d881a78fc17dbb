// Waveform tables and phase helpers shared by the LFO and Nebulo modules.
#pragma once

#include "engine/src/kernel/modulerecord.h"

#include <cstdint>
#include <cstring>

namespace halcyonx {

inline constexpr int kLfoTableSize = 256;

enum LfoTableShape : int { kLfoRisingSaw = 0, kLfoSquare = 1, kLfoSine = 2, kLfoTriangle = 3, kLfoTableShapes = 4 };

// 256 entries per shape plus a wrap entry, built when the library loads.
struct LfoTables {
    float shapes[kLfoTableShapes][kLfoTableSize + 1];
    LfoTables();
};

extern const LfoTables kLfoTables;

// Linear interpolation of a table at a 32-bit phase (top 8 bits index, low 24 bits fraction).
inline float LfoTableValue(const float* table, std::uint32_t phase) {
    const std::uint32_t i = phase >> 24;
    const float t = static_cast<float>(phase & 0xFFFFFFu) * (1.0f / 16777216.0f);
    return (1.0f - t) * table[i] + t * table[i + 1];
}

// Phase increment of one block for a rate in Hz: rate * 2^32 * blockSamples / sr, taken
// modulo 2^32 so every finite input wraps like the accumulator does; 0 for anything else.
std::uint32_t BlockPhaseStep(double rate, double sampleRate);

// BlockPhaseStep of the last rate and sample rate, kept while their bits stand. All
// zero is a valid state (a rate of 0 at a sample rate of 0 steps by 0).
struct PhaseStepMemo {
    std::uint32_t rateBits;
    std::uint32_t sampleRateBits;
    std::uint32_t step;

    void Clear() { rateBits = sampleRateBits = step = 0; }
    std::uint32_t Step(float rate, float sampleRate) {
        std::uint32_t r, s;
        std::memcpy(&r, &rate, sizeof r);
        std::memcpy(&s, &sampleRate, sizeof s);
        if (r != rateBits || s != sampleRateBits) {
            rateBits = r;
            sampleRateBits = s;
            step = BlockPhaseStep(rate, sampleRate);
        }
        return step;
    }
};

// Gate code of a module input's first source (0 when there is none).
inline std::uint32_t FirstSourceCode(ModuleOutput* const* sources, int first, int count) {
    if (count <= 0 || sources == nullptr || sources[first] == nullptr)
        return 0;
    return sources[first]->Code();
}

// First record index of input `input`, from the per-input counts.
inline int FirstRecordOfInput(const std::uint8_t* counts, int input) {
    int first = 0;
    for (int k = 0; k < input; ++k)
        first += counts[k];
    return first;
}

// Tempo usable for sync: 0 for a negative, absent or non-finite tempo.
float UsableTempo(float tempo);

} // namespace halcyonx
