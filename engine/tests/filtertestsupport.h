// Pieces shared by the filter tests: an audio output with a pool buffer, the parameter
// words of a filter and sets of filter records.
#pragma once

#include "engine/src/kernel/kernelcontext.h"
#include "engine/src/kernel/connections.h"
#include "engine/src/kernel/moduletypes.h"
#include "engine/src/modules/filtermodule.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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

// A connection into input `input` of slot `slot` with `amount` (of 16384).
inline ConnectionRecord FilterConnection(int slot, int input, int amount) {
    ConnectionRecord c{};
    c.descriptor = ConnectionDescriptor::Make(0, 0, 0, 0, 0, slot, input, 0);
    c.amount = static_cast<std::int16_t>(amount);
    return c;
}

// Two sets of n filter records on one parameter block, each with its output buffer: the
// first for voices rendered together, the second for the same voices one by one.
inline void MakeRecordSets(int n, ModuleParameterBlock& block, KernelContext& c,
                           std::vector<std::unique_ptr<std::byte[]>>& storage, std::vector<ModuleRecord*>& together,
                           std::vector<ModuleRecord*>& alone) {
    for (int set = 0; set < 2; ++set)
        for (int v = 0; v < n; ++v) {
            storage.push_back(std::make_unique<std::byte[]>(1024));
            std::memset(storage.back().get(), 0, 1024);
            auto* r = reinterpret_cast<ModuleRecord*>(storage.back().get());
            CreateModule(r, 4, &block, v, &c);
            AcquireOutputBuffer(static_cast<FilterRecord*>(r)->output);
            (set == 0 ? together : alone).push_back(r);
        }
}

} // namespace halcyonx::filtertest
