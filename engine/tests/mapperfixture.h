// Mapper tests: a started kernel program, a parameter table the mappers are
// registered in, and readers of the messages they post.
#pragma once

#include "kernelprogramtestsupport.h"

#include "engine/src/parameters/parametertable.h"
#include "mappertestsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace mappertest {

using halcyonx::HalcyonKernelProgram;
using halcyonx::KernelMessage;

// Keeps the notifications in order of arrival; tests clear the list before the step they check.
struct RecordingListener : MapperManagerListener {
    void ParameterValueChanged(int id, float value) override { changes.emplace_back(id, value); }
    std::vector<std::pair<int, float>> changes;
};

// One opcode-12 message, decoded.
struct ParameterWrite {
    int program;
    int type;
    int parameter;
    std::int16_t word;
    // Joined from two message words, low half first. The table tests expect the id of the written
    // parameter here.
    std::int32_t tag;
};

// Tests set values through the table, collect the posted messages with Sent, and read the results
// from the kernel program or, once the messages have run, from the kernel.
struct MapperRig {
    MapperRig() : kp(*rig.program), table(&listener) {
        rig.Start();
        // Throws away what startup posted, so the first Sent returns only the test's own messages.
        rig.kernel->Take();
    }

    // Puts one shared mapper under all the ids. The local owner ends with this call, so the
    // returned pointer depends on the table's copies.
    template <class M, class... Args>
    M* Register(std::initializer_list<int> ids, Args&&... args) {
        auto mapper = std::make_shared<M>(std::forward<Args>(args)...);
        for (int id : ids)
            table.SetMapper(id, mapper);
        return mapper.get();
    }

    // As the audio filter sets and reads a parameter.
    void Set(int id, float value) { halxtest::SetAsFilter(table, id, value); }
    float Get(int id) { return halxtest::GetAsFilter(table, id); }
    std::string Text(int id) { return table.Mapper(id)->ValueToText(id, table.Value(id)); }

    std::int16_t Word(int program, int slot, int k) const {
        int n = 0;
        const std::uint16_t* a = kp.GetModuleParameters(program, slot, &n);
        // A missing module or an index past its end gives 0x7EEE, a marker, instead of a read out
        // of bounds. Words from 0x8000 up come out negative.
        return a != nullptr && k < n ? static_cast<std::int16_t>(a[k]) : std::int16_t(0x7EEE);
    }
    bool Has(int program, int ss, int so, int kind, int ds, int di) const {
        return kp.FindConnection(program, ss, so, kind, ds, di) >= 0;
    }
    std::int16_t Amount(int program, int ss, int so, int kind, int ds, int di) const {
        return kp.GetConnectionAmount(program, ss, so, kind, ds, di);
    }

    // Messages posted since the last call; run them in the kernel too when asked.
    std::vector<KernelMessage> Sent(bool run = false) {
        // Take empties the queue, so each message is returned once, even when it isn't run.
        std::vector<KernelMessage> m = rig.kernel->Take();
        if (run) {
            EXPECT_EQ(rig.kernel->Run(m), 0) << "messages the kernel refused";
        }
        return m;
    }
    static std::vector<int> Opcodes(const std::vector<KernelMessage>& messages) {
        std::vector<int> out;
        for (const KernelMessage& m : messages)
            out.push_back(m.Opcode());
        return out;
    }
    static std::vector<ParameterWrite> Writes(const std::vector<KernelMessage>& messages) {
        std::vector<ParameterWrite> out;
        for (const KernelMessage& m : messages)
            if (m.Opcode() == 12)
                out.push_back({m.Target(), m.words[1] >> 8, m.words[2] >> 8, static_cast<std::int16_t>(m.words[3]),
                               static_cast<std::int32_t>(m.words[4] | (static_cast<std::uint32_t>(m.words[5]) << 16))});
        return out;
    }

    // The order matters: kp refers into rig, and table is given the listener's address, so both
    // must be built after what they use.
    kernelprogramtest::Rig rig;
    HalcyonKernelProgram& kp;
    RecordingListener listener;
    HalcyonParameters table;
};

} // namespace mappertest
