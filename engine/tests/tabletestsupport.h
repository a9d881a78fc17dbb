// Engine tests of the parameter table, the effect, FX and sequencer mappers, the
// processor's parameters and feedback, and the engine state.
#pragma once

#include "enginetestsupport.h"
#include "kernelprogramtestsupport.h"
#include "engine/src/parameters/parametertable.h"
#include "mappertestsupport.h"
#include "engine/src/processor/enginestate.h"
#include "engine/src/processor/halcyonxprocessor.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tabletest {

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

// A built parameter table over a kernel program whose messages can be taken out.
struct TableRig {
    struct Listener : MapperManagerListener {
        void ParameterValueChanged(int id, float value) override { changes.emplace_back(id, value); }
        std::vector<std::pair<int, float>> changes;
    };
    struct Write {
        int program;
        int type;
        int parameter;
        std::int16_t word;
        std::int32_t tag;
    };

    TableRig() : kp(*rig.program), table(&listener, rig.program.get()) {
        rig.Start();
        table.Build();
        // Sync the stored values from the defaults, as the audio filter does.
        for (int id = 0; id < 986; ++id)
            Get(id);
        table.ReapplyParameter(928);
        table.ReapplyParameter(927);
        Sent();
        listener.changes.clear();
    }
    // As the audio filter sets and reads a parameter.
    void Set(int id, float value) { halxtest::SetAsFilter(table, id, value); }
    float Get(int id) { return halxtest::GetAsFilter(table, id); }
    std::string Text(int id) { return table.Mapper(id)->ValueToText(id, table.Value(id)); }
    std::string Name(int id) { return table.Mapper(id)->GetName(id); }
    // Messages posted since the last call, run in the kernel as well.
    std::vector<halcyonx::KernelMessage> Sent() {
        auto m = rig.kernel->Take();
        rig.kernel->Run(m);
        return m;
    }
    static std::vector<Write> Writes(const std::vector<halcyonx::KernelMessage>& messages) {
        std::vector<Write> out;
        for (const auto& m : messages)
            if (m.Opcode() == 12)
                out.push_back({m.Target(), m.words[1] >> 8, m.words[2] >> 8, static_cast<std::int16_t>(m.words[3]),
                               static_cast<std::int32_t>(m.words[4] | (static_cast<std::uint32_t>(m.words[5]) << 16))});
        return out;
    }
    std::int16_t Word(int program, int slot, int k) const {
        int n = 0;
        const std::uint16_t* a = kp.GetModuleParameters(program, slot, &n);
        return a != nullptr && k < n ? static_cast<std::int16_t>(a[k]) : std::int16_t(0x7EEE);
    }
    int Find(int program, int ss, int so, int kind, int ds, int di) const {
        return kp.FindConnection(program, ss, so, kind, ds, di);
    }
    bool Has(int program, int ss, int so, int kind, int ds, int di) const {
        return Find(program, ss, so, kind, ds, di) >= 0;
    }
    std::int16_t Amount(int program, int ss, int so, int kind, int ds, int di) const {
        return kp.GetConnectionAmount(program, ss, so, kind, ds, di);
    }

    kernelprogramtest::Rig rig;
    halcyonx::HalcyonKernelProgram& kp;
    Listener listener;
    HalcyonParameters table;
};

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

} // namespace tabletest
