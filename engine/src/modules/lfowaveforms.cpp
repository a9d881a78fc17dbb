/*
 * Builds one-cycle shape tables and turns a rate into a 32-bit phase step, so an accumulator wraps
 * by unsigned overflow while its top bits index the tables.
 */
#include "lfowaveforms.h"

#include <cmath>

namespace halcyonx {

LfoTables::LfoTables() {
    constexpr double kTwoPi = 6.283185307179586476925286766559;
    for (int i = 0; i < kLfoTableSize; ++i) {
        shapes[kLfoRisingSaw][i] = static_cast<float>(-1.0 + 2.0 * i / 255.0);
        shapes[kLfoSquare][i] = i < 128 ? 1.0f : -1.0f;
        shapes[kLfoSine][i] = static_cast<float>(std::sin(kTwoPi * i / 256.0));
        double tri;
        if (i <= 64)
            tri = i / 64.0;
        else if (i <= 192)
            tri = (128 - i) / 64.0;
        else
            tri = (i - 256) / 64.0;
        shapes[kLfoTriangle][i] = static_cast<float>(tri);
    }
    // Each wrap entry repeats entry 0, so interpolation from index 255 leads into the next cycle:
    // the saw drops from 1 to -1 within that last step.
    shapes[kLfoRisingSaw][kLfoTableSize] = -1.0f;
    shapes[kLfoSquare][kLfoTableSize] = 1.0f;
    shapes[kLfoSine][kLfoTableSize] = 0.0f;
    shapes[kLfoTriangle][kLfoTableSize] = 0.0f;
}

const LfoTables kLfoTables;

std::uint32_t BlockPhaseStep(double rate, double sampleRate) {
    constexpr double kTwo32 = 4294967296.0;
    // Negated so that a NaN sample rate also ends here.
    if (!(sampleRate > 0.0))
        return 0;
    double step = rate * kTwo32 * (static_cast<double>(kBlockSamples) / sampleRate);
    if (step >= 0.0 && step < kTwo32)
        return static_cast<std::uint32_t>(step);   // what the wrap below leaves of it
    if (!std::isfinite(step))
        return 0;
    step = std::fmod(step, kTwo32);   // exact, so the wrapped step keeps its frequency modulo the block rate
    // A negative rate runs the phase backwards: a step of -1 becomes 4294967295.
    if (step < 0.0)
        step += kTwo32;
    // A tiny negative remainder such as -1e-12 rounds to exactly 2^32 in the addition, which the
    // cast cannot hold.
    if (!(step < kTwo32))
        step = 0.0;
    return static_cast<std::uint32_t>(step);
}

float UsableTempo(float tempo) {
    return std::isfinite(tempo) && tempo > 0.0f ? tempo : 0.0f;
}

} // namespace halcyonx
