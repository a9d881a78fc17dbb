// Engine tests of the parameter table, the effect, FX and sequencer mappers, the
// processor's parameters and feedback, and the engine state.
#pragma once

#include "enginetestsupport.h"
#include "engine/src/processor/enginestate.h"
#include "engine/src/processor/halcyonxprocessor.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace unit7 {

// An initialised filter whose kernel has run the default multi.
inline std::unique_ptr<halxtest::SpyFilter> MakeFilter() {
    auto f = std::make_unique<halxtest::SpyFilter>();
    f->Initialise();
    return f;
}

// Runs whatever the host side has posted (as the next block would).
inline void Drain(Velmora::Processor::HalcyonAudioFilter& f) {
    while (f.Kernel()->HasPendingMessages())
        f.Kernel()->DrainMessages(256);
}

inline std::vector<std::uint8_t> State(Velmora::Processor::HalcyonAudioFilter& f) {
    std::vector<std::uint8_t> blob;
    f.GetStateInformation(blob);
    return blob;
}

inline std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Where byte at lies in a blob: section, chunk id and offset in its payload, and for
// parameter chunks the entry's id and key.
inline std::string Locate(const std::vector<std::uint8_t>& blob, std::size_t at) {
    using namespace Velmora::Processor;
    ParsedState parsed;
    if (ReadEngineStateFraming(blob.data(), blob.size(), parsed) == StateFraming::Malformed)
        return "unreadable blob";
    for (int s = 0; s < 3; ++s)
        for (const StateChunk& c : parsed.sections[s].chunks) {
            const std::size_t from = static_cast<std::size_t>(c.payload - blob.data());
            if (at < from || at >= from + c.length)
                continue;
            std::string where = std::string(kStateSectionNames[s]) + " chunk " + std::to_string(c.id) + " +" +
                                std::to_string(at - from);
            if (c.id == kChunkCach || c.id == kChunkCmul) {
                std::size_t p = 0;
                while (p < c.length) {
                    std::int32_t id;
                    std::memcpy(&id, c.payload + p, 4);
                    const char* key = reinterpret_cast<const char*>(c.payload + p + 4);
                    const std::size_t next = p + 4 + std::strlen(key) + 1 + 4;
                    if (from + next > at)
                        return where + " entry " + std::to_string(id) + " " + key;
                    p = next;
                }
            }
            return where;
        }
    return "outside the chunks";
}

} // namespace unit7
