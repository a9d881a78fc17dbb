// Quiet blocks: while nothing sounds the kernel skips the program's modulators and
// makes their blocks up later. Whatever a listener can hear or see (output, replies,
// module state once settled, the next note) must be what full renders give.
#include "engine/src/kernel/kernel.h"
#include "engine/src/modules/lfomodule.h"
#include "engine/src/modules/nebulomodule.h"
#include "engine/src/modules/noisemodule.h"
#include "engine/src/processor/halcyonxprocessor.h"
#include "modulerig.h"
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace Velmora::Processor;

namespace {

using halxtest::Mix;
using halxtest::ReplyLog;

// What the program's modulators keep between blocks (no pointers).
std::uint64_t ModulatorState(halcyonx::Program& prog) {
    std::uint64_t h = 1469598103934665603ull;
    for (int slot = 0; slot < halcyonx::kNumProgramSlots; ++slot) {
        halcyonx::ModuleRecord* rec = prog.RecordOfSlot(slot);
        if (rec == nullptr)
            continue;
        if (rec->Type() == halcyonx::kLfoType) {
            const auto& l = *static_cast<const halcyonx::LfoRecord*>(rec);
            for (const auto& o : l.outputs)
                h = Mix(h, o.value);
            h = Mix(Mix(Mix(Mix(Mix(h, l.phase), l.rate), l.fadeLevel), l.fadeIncrement), l.delayClockMs);
            h = Mix(Mix(Mix(Mix(Mix(h, l.fadeStarted), l.heldValue), l.sampleClock), l.indicatorCounter),
                    l.valuesOwed);
            h = Mix(Mix(Mix(h, l.owedPhase), l.owedLevel), l.owedWaveform);
        } else if (rec->Type() == halcyonx::kNebuloType) {
            const auto& n = *static_cast<const halcyonx::NebuloRecord*>(rec);
            for (const auto& o : n.outputs)
                h = Mix(h, o.value);
            h = Mix(Mix(Mix(Mix(Mix(h, n.phase), n.rate), n.blockCounter), n.frameIndex), n.frames);
            h = Mix(Mix(Mix(Mix(Mix(h, n.valuesOwed), n.owedPhase), n.owedShape), n.owedAngle), n.owedUsers);
        } else if (rec->Type() == halcyonx::kNoiseType) {
            const auto& z = *static_cast<const halcyonx::NoiseRecord*>(rec);
            h = Mix(Mix(Mix(h, z.position), z.whiteState), z.ditherState);
            for (const auto& o : z.outputs)
                if (o.Users() != 0 && o.Buffer() != nullptr)
                    h = Mix(h, o.Buffer()[0]);
        } else if (rec->Type() == halcyonx::kLfoDelayType) {
            const auto& d = *static_cast<const halcyonx::LfoDelayRecord*>(rec);
            h = Mix(Mix(Mix(Mix(h, d.output.value), d.stage), d.level), d.waitClockMs);
        }
    }
    return h;
}

struct QuietRun {
    std::vector<std::uint64_t> blocks;   // output of every block
    std::vector<std::uint64_t> settled;  // modulator state at the end of every silence
    std::vector<std::uint64_t> replies;
    int quietBlocks = 0;
    std::uint32_t mostOwed = 0;
};

// Notes separated by silences of the given lengths (counted from the end of the
// tail). The first LFO follows the tempo, which changes halfway through each silence;
// one silence carries a rate change, posted as the host posts it, another a rewiring.
QuietRun NotesAcrossSilences(bool idleShortcuts, bool skipQuietBlocks, const std::vector<int>& silences) {
    halxtest::SteppedClock clock{5000};
    auto p = halxtest::StartedProcessor();
    halcyonx::HalcyonXKernel& kernel = *p->Filter().Kernel();
    kernel.SetClock(clock.Source());
    kernel.Context().idleShortcuts = idleShortcuts;
    kernel.Context().skipQuietBlocks = skipQuietBlocks;
    halcyonx::Program& prog = *kernel.GetProgram(0);
    ReplyLog log;
    kernel.AddListener(&log);
    QuietRun run;
    float l[32], r[32];
    float* ch[2] = {l, r};
    float tempo = 120.0f;
    auto block = [&] {
        halxtest::ProcessStereoBlock(*p, ch, 48000.0f, tempo);
        kernel.ConsumeReplies();
        ++log.block;
        std::uint64_t h = 1469598103934665603ull;
        h = Mix(Mix(h, l), r);
        run.blocks.push_back(h);
        run.quietBlocks += kernel.Quiet() ? 1 : 0;
        run.mostOwed = std::max(run.mostOwed, prog.OwedBlocks());
    };
    auto parameter = [&](int slot, int parameter, int value) {
        const halcyonx::SlotInfo& s = halcyonx::kModuleSlots[slot];
        kernel.PostMessage(halcyonx::KernelMessage::Make(
            12, 1,
            {static_cast<std::uint16_t>(s.group | (s.type << 8)),
             static_cast<std::uint16_t>(s.instance | (parameter << 8)), static_cast<std::uint16_t>(value), 0xFFFF,
             0xFFFF}));
    };
    auto note = [&](int key, bool on) {
        MidiPacket m{};
        m.mStatus = on ? 0x90 : 0x80;
        m.mData1 = static_cast<std::uint8_t>(key);
        m.mData2 = on ? 100 : 0;
        p->ProcessMidiMessage(&m);
    };
    block();
    parameter(23, 11, 1);   // the LFO of slot 23 follows the tempo
    block();
    const auto& lfo = prog.blocks[23].As<halcyonx::LfoParameters>();
    EXPECT_NE(lfo.sync, 0.0f);
    const float rateBefore = lfo.rateValue;
    for (std::size_t s = 0; s < silences.size(); ++s) {
        note(57 + static_cast<int>(s % 12), true);
        for (int b = 0; b < 12; ++b)
            block();
        note(57 + static_cast<int>(s % 12), false);
        for (int b = 0; b < 40000 && kernel.Context().soundingVoices != 0; ++b)
            block();
        for (int b = 0; b < silences[s]; ++b) {
            if (b == silences[s] / 2)
                tempo = tempo == 120.0f ? 93.0f : 120.0f;
            if (s == 3 && b == silences[s] / 3)
                parameter(23, 8, 5000);
            if (s == 10 && b == silences[s] / 3) {
                // A direct rewiring (no message): the program works its plans out again.
                const int at = prog.connections.VoiceConnectionCount();
                EXPECT_LT(at, prog.connections.Count());
                if (at < prog.connections.Count()) {
                    EXPECT_EQ(prog.ReplaceConnectionAt(at, prog.connections.RecordAt(at)), 0);
                }
            }
            block();
        }
        kernel.Settle();
        run.settled.push_back(ModulatorState(prog));
    }
    EXPECT_NE(lfo.rateValue, rateBefore);   // the posted rate change came through
    for (int b = 0; b < 200; ++b)
        block();
    kernel.RemoveListener(&log);
    run.replies = log.entries;
    return run;
}

} // namespace

// Silences of every length around the modulators' periods (display frames every 11
// blocks, the LFO's indicator every 51) and far beyond, each ended by a note: the
// output and the replies are those of full renders, block for block, the settled
// modulators those of every quiet block rendered, and a tempo or parameter change in
// the silence takes effect on its block.
TEST(QuietBlocks, NotesAfterSilencesRenderAndReportAsFullRenders) {
    const std::vector<int> silences = {0, 1, 2, 9, 10, 11, 12, 50, 51, 52, 333, 6000};
    const QuietRun full = NotesAcrossSilences(false, false, silences);
    const QuietRun rendered = NotesAcrossSilences(true, false, silences);
    const QuietRun quiet = NotesAcrossSilences(true, true, silences);
    ASSERT_EQ(quiet.blocks.size(), full.blocks.size());
    for (std::size_t b = 0; b < full.blocks.size(); ++b)
        ASSERT_EQ(quiet.blocks[b], full.blocks[b]) << "block " << b;
    EXPECT_GT(full.replies.size(), 100u);   // indicators and display frames came
    EXPECT_EQ(quiet.replies, full.replies);
    ASSERT_EQ(quiet.settled.size(), rendered.settled.size());
    for (std::size_t s = 0; s < rendered.settled.size(); ++s)
        EXPECT_EQ(quiet.settled[s], rendered.settled[s]) << "after the silence of " << silences[s] << " blocks";

    // The skipping happened, and what a catch-up makes up stays within the LFO
    // indicator's period however long the silence.
    EXPECT_EQ(rendered.quietBlocks, 0);
    int silent = 0;
    for (int n : silences)
        silent += n;
    EXPECT_GT(quiet.quietBlocks, silent * 3 / 4);
    EXPECT_GE(quiet.mostOwed, 9u);
    EXPECT_LE(quiet.mostOwed, 51u);
}

namespace {

std::vector<int> NoiseParams(const std::vector<int>& modes) {
    std::vector<int> p(17, 0);
    p[3] = 8;
    for (int k = 0; k < 5; ++k) {
        p[7 + k] = 16384;
        p[12 + k] = k < static_cast<int>(modes.size()) ? modes[static_cast<std::size_t>(k)] : -1;
    }
    return p;
}

} // namespace

// Skipping n blocks at once leaves the noise where n first-sample blocks leave it:
// loop positions through their wrap points, the white and dither generators, and the
// last block's first sample; for counts far beyond any loop length.
TEST(QuietBlocks, NoiseSkipsAsManyFirstSampleBlocks) {
    const std::vector<std::vector<int>> modes = {{0}, {1}, {2}, {3}, {0, 3, 2, 0, 1}};
    const std::uint32_t counts[] = {1, 2, 3, 31, 32, 33, 497, 2753, 2754, 65537, 300001};
    auto bits = [](float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (const auto& m : modes) {
        for (std::uint32_t n : counts) {
            SCOPED_TRACE(::testing::Message() << m.size() << " outputs, first mode " << m[0] << ", " << n << " blocks");
            moduletest::Harness stepped(44, NoiseParams(m), 48000.0f, 0, 26);
            moduletest::Harness skipped(44, NoiseParams(m), 48000.0f, 0, 26);
            float* a[5] = {};
            float* b[5] = {};
            for (std::size_t k = 0; k < m.size(); ++k) {
                a[k] = stepped.Connect(static_cast<int>(k));
                b[k] = skipped.Connect(static_cast<int>(k));
            }
            stepped.Render();   // a block in between, away from the start
            skipped.Render();
            for (std::uint32_t i = 0; i < n; ++i)
                halcyonx::NoiseRenderFirstSample(stepped.record);
            halcyonx::NoiseSkipBlocks(skipped.record, n);
            const auto& x = stepped.As<halcyonx::NoiseRecord>();
            const auto& y = skipped.As<halcyonx::NoiseRecord>();
            for (int t = 0; t < 3; ++t)
                EXPECT_EQ(x.position[t], y.position[t]) << "table " << t;
            EXPECT_EQ(x.whiteState, y.whiteState);
            EXPECT_EQ(x.ditherState, y.ditherState);
            for (std::size_t k = 0; k < m.size(); ++k)
                EXPECT_EQ(bits(a[k][0]), bits(b[k][0])) << "output " << k;
        }
    }
}
