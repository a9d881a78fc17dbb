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

// The voices of `batch` in one RenderFilters call and those of `single` one by one, on the
// same inputs (sources[v] are voice v's).
inline void RenderBatchAndSingly(const std::vector<ModuleRecord*>& batch, const std::vector<ModuleRecord*>& single,
                                 const std::vector<std::vector<ModuleOutput*>>& sources,
                                 const ConnectionRecord* connections, const std::uint8_t* counts) {
    const int n = static_cast<int>(batch.size());
    std::vector<ModuleOutput* const*> lists(n);
    for (int v = 0; v < n; ++v)
        lists[v] = sources[v].data();
    RenderFilters(batch.data(), lists.data(), n, connections, counts);
    for (int v = 0; v < n; ++v)
        RenderModuleRecord(single[v], connections, sources[v].data(), counts);
}

// n ladder voices of slot `slot` in two record sets on one parameter block, fed the same
// inputs: input 0 audio (`audio`), input 1 a control cutoff source (`cutoff`).
struct LadderSets {
    std::unique_ptr<KernelContext> context = std::make_unique<KernelContext>();
    ModuleParameterBlock block{};
    int n;
    std::vector<std::unique_ptr<std::byte[]>> storage;
    std::vector<ModuleRecord*> first, second;
    std::vector<AudioOutput> audio;
    std::vector<ModuleOutput> cutoff;
    std::vector<std::vector<ModuleOutput*>> sources;
    std::vector<ModuleOutput* const*> sourceLists;
    ConnectionRecord connections[2];
    std::uint8_t counts[16] = {1, 1, 0, 0};

    LadderSets(int voices, int slot, float sampleRate, int cutoffWord, int resonanceWord, int mode) : n(voices) {
        context->bufferPool.Reset();
        context->sampleRate = sampleRate;
        context->samplesPerMs = sampleRate / 1000.0f;
        const std::vector<std::uint16_t> w = FilterWords(cutoffWord, resonanceWord, mode, 2);
        LoadModuleParameters(4, w.data(), static_cast<int>(w.size()) - 2, &block, context.get());
        audio.reserve(n);
        cutoff.resize(n);
        for (int v = 0; v < n; ++v) {
            audio.push_back(MakeAudio(*context));
            cutoff[v].word = kOutputControl;
            cutoff[v].value = 0.0f;
        }
        MakeRecordSets(n, block, *context, storage, first, second);
        connections[0] = FilterConnection(slot, 0, 16384);
        connections[1] = FilterConnection(slot, 1, 12000);
        sources.resize(n);
        for (int v = 0; v < n; ++v) {
            sources[v] = {&audio[v], &cutoff[v]};
            sourceLists.push_back(sources[v].data());
        }
    }
    static FilterRecord& F(ModuleRecord* r) { return *static_cast<FilterRecord*>(r); }
    // Both sets' voices in one call each.
    void RenderFirst() { RenderFilters(first.data(), sourceLists.data(), n, connections, counts); }
    void RenderSecond() { RenderFilters(second.data(), sourceLists.data(), n, connections, counts); }
};

} // namespace halcyonx::filtertest
