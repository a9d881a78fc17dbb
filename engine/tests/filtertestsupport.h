// Pieces shared by the filter tests: an audio output with a pool buffer and the
// parameter words of a filter.
#pragma once

#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/moduletypes.h"

#include <cstdint>
#include <vector>

namespace halcyonx::filtertest {

inline AudioOutput MakeAudio(KernelContext& c) {
    AudioOutput o{};
    o.word = kOutputAudio | (kNoBuffer << 12);
    o.pool = &c.bufferPool;
    AcquireOutputBuffer(o);
    return o;
}

inline std::vector<std::uint16_t> FilterWords(int cutoff, int resonance, int mode, int model) {
    std::vector<std::uint16_t> w(20, 0);
    w[2 + 3] = 8;
    w[2 + 7] = static_cast<std::uint16_t>(cutoff);
    w[2 + 8] = static_cast<std::uint16_t>(resonance);
    w[2 + 11] = static_cast<std::uint16_t>(mode);
    w[2 + 17] = static_cast<std::uint16_t>(model);
    return w;
}

} // namespace halcyonx::filtertest
