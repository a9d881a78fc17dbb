// The LFO inside a built program, driven by kernel messages only.
#include "singlemodulefixture.h"

#include <gtest/gtest.h>

using namespace halcyonx;

namespace {

// Opcode 15 for program 1: connection (source group/type/instance/output) -> (dest ..., input).
KernelMessage Connection(int index, int sg, int st, int si, int so, int dg, int dt, int di, int input) {
    return KernelMessage::Make(
        15, 1,
        {static_cast<std::uint16_t>(index << 8), static_cast<std::uint16_t>(sg << 8),
         static_cast<std::uint16_t>(st | (si << 8)), static_cast<std::uint16_t>(so | (dg << 8)),
         static_cast<std::uint16_t>(dg << 8), static_cast<std::uint16_t>(dt | (di << 8)),
         static_cast<std::uint16_t>(input), 16384, 0});
}

KernelMessage LfoLoad(int rateRaw, int sync, int wave0) {
    KernelMessage m;
    const int length = 4 + 19;
    m.words[0] = static_cast<std::uint16_t>(22 | (1 << 8));
    m.words[1] = static_cast<std::uint16_t>((8 << 8) | 1);
    m.words[2] = static_cast<std::uint16_t>(length << 8);
    m.words[3] = 0;
    for (int p = 0; p < 19; ++p)
        m.words[4 + p] = 0;
    m.words[4 + 3] = 8;
    m.words[4 + 8] = static_cast<std::uint16_t>(rateRaw);
    m.words[4 + 11] = static_cast<std::uint16_t>(sync);
    m.words[4 + 16] = static_cast<std::uint16_t>(wave0);
    m.words[4 + 17] = 0xFFFF;
    m.words[4 + 18] = 0xFFFF;
    m.wordCount = length;
    return m;
}

} // namespace

TEST(LfoProgramPath, LfoIndicatorThroughAProgram) {
    auto k = halxtest::MakeSpyKernel();
    halxtest::RecordingListener listener;
    k->AddListener(&listener);
    k->SetSampleRate(48000.0);
    k->PostMessage(LfoLoad(0, 0, 1));   // square at 0.01 Hz
    // LFO output 0 -> oscillator 1 input 2 (a voice consumer); program gate 0 -> LFO input 0.
    k->PostMessage(Connection(0, 1, 8, 0, 0, 0, 3, 0, 2));
    k->PostMessage(Connection(1, 1, 1, 0, 0, 1, 8, 0, 0));
    k->PostMessage(KernelMessage::Make(34, 1));
    int indicators = 0;
    std::int32_t last = -1;
    for (int b = 0; b < 120; ++b) {
        halxtest::RenderBlock(*k);
        k->ConsumeReplies();
        for (const auto& d : listener.data) {
            if (d.slot == 23 && d.payload.size() == 4) {
                ++indicators;
                last = halxtest8::ReadI32(d.payload, 0);
            }
        }
        listener.data.clear();
    }
    ModuleRecord* lfo = k->GetProgram(0)->RecordOfSlot(23);
    ASSERT_NE(lfo, nullptr);
    // Voice consumers link per sounding voice: with no note the outputs have no users,
    // nothing is computed and the indicator reports the centre value.
    EXPECT_EQ(GetModuleOutput(lfo, 0)->Users(), 0u);
    EXPECT_EQ(indicators, 2);
    EXPECT_EQ(last, 8192);
}
