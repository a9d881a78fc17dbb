// A program modulator whose outputs no rendering module reads only moves on while
// voices sound, its values owed. Through an arpeggio that must give the bits of full
// renders: the output, the host replies (display frames) and the modulator's clocks;
// and once a voice connection starts to read it, the owed values come in first.
#include "engine/src/kernel/kernel.h"
#include "engine/src/modules/lfomodule.h"
#include "engine/src/modules/nebulomodule.h"
#include "engine/src/processor/halcyonxprocessor.h"
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace Velmora::Processor;

namespace {

using halxtest::Mix;
using halxtest::ReplyLog;

constexpr int kLfoSlot = 23;
constexpr int kNebuloSlot = 25;
constexpr int kNoiseSlot = 26;
constexpr int kLfoDelaySlot = 29;

// Who comes to read the Nebulo: an oscillator's pitch through a voice connection (it
// renders after the Nebulo) or the LFO's sample-and-hold input (the LFO renders first,
// so it takes the value the Nebulo left in the block before).
enum class Reader { Voice, SampleAndHold };

struct ArpRun {
    std::vector<std::uint64_t> blocks;   // output and the Nebulo's clocks, block by block
    std::vector<std::uint64_t> replies;
    bool unread = false;                 // the Nebulo had no rendering reader before the rewiring
    bool rewired = false;
};

// A 16th-note arpeggio; with `rewireAt` >= 0, at that block a connection of the
// reader is turned into one from the Nebulo. The LFO samples and holds every fifth block.
ArpRun RenderArpeggio(bool idleShortcuts, int rewireAt, Reader reader) {
    auto p = halxtest::StartedProcessor();
    halcyonx::HalcyonXKernel& kernel = *p->Filter().Kernel();
    kernel.SetClock(halxtest::StillClock());
    kernel.Context().idleShortcuts = idleShortcuts;
    halcyonx::Program& prog = *kernel.GetProgram(0);
    ReplyLog log;
    kernel.AddListener(&log);
    auto& lfo = prog.blocks[kLfoSlot].As<halcyonx::LfoParameters>();
    lfo.waveform[0] = 5;
    lfo.holdPeriod = 5 * 32;
    ArpRun run;
    run.unread = true;
    for (int i = 0; i < prog.connections.Count(); ++i) {
        const halcyonx::ConnectionDescriptor d = prog.connections.RecordAt(i).descriptor;
        if (d.SourceSlot() == kNebuloSlot && d.DestSlot() != 31)
            run.unread = false;   // 31 renders nothing
    }

    float l[32], r[32];
    float* ch[2] = {l, r};
    int count = 0;
    auto block = [&] {
        if (count++ == rewireAt) {
            for (int i = 0; i < prog.connections.Count() && !run.rewired; ++i) {
                halcyonx::ConnectionRecord rec = prog.connections.RecordAt(i);
                const halcyonx::ConnectionDescriptor d = rec.descriptor;
                const bool voice = i < prog.connections.VoiceConnectionCount();
                if (reader == Reader::Voice && !(voice && d.SourceSlot() == kLfoDelaySlot && d.DestSlot() < 4))
                    continue;
                if (reader == Reader::SampleAndHold &&
                    !(!voice && d.SourceSlot() == kNoiseSlot && d.DestSlot() == kLfoSlot &&
                      d.DestInput() == halcyonx::kLfoSampleAndHoldInput))
                    continue;
                rec.descriptor = halcyonx::ConnectionDescriptor::Make(d.DestGroup(), d.Flag(), kNebuloSlot, 0, d.Mode(),
                                                                      d.DestSlot(), d.DestInput(), d.Kind());
                rec.amount = 6000;
                run.rewired = prog.ReplaceConnectionAt(i, rec) == 0;
            }
        }
        halxtest::ProcessStereoBlock(*p, ch);
        kernel.ConsumeReplies();
        ++log.block;
        std::uint64_t h = Mix(Mix(1469598103934665603ull, l), r);
        if (const auto* n = static_cast<const halcyonx::NebuloRecord*>(prog.RecordOfSlot(kNebuloSlot)))
            h = Mix(Mix(Mix(Mix(Mix(h, n->phase), n->rate), n->blockCounter), n->frameIndex), n->frames);
        if (const auto* held = static_cast<const halcyonx::LfoRecord*>(prog.RecordOfSlot(kLfoSlot)))
            h = Mix(h, held->heldValue);
        run.blocks.push_back(h);
    };
    auto note = [&](int key, bool on) {
        MidiPacket m;
        m.mStatus = on ? 0x90 : 0x80;
        m.mData1 = static_cast<std::uint8_t>(key);
        m.mData2 = on ? 100 : 0;
        p->ProcessMidiMessage(&m);
    };
    block();   // the clock stamped before any note, so the oscillators' start phases repeat
    const int keys[] = {48, 52, 55, 60, 64, 67, 72, 67};
    for (int step = 0; step < 64; ++step) {
        note(keys[step % 8], true);
        for (int b = 0; b < 6; ++b)
            block();
        note(keys[step % 8], false);
        for (int b = 0; b < 6; ++b)
            block();
    }
    for (int b = 0; b < 400; ++b)
        block();
    kernel.RemoveListener(&log);
    run.replies = log.entries;
    return run;
}

} // namespace

TEST(UnreadModulators, MovingOnWhileVoicesSoundRendersAsFullRenders) {
    // Unread throughout; read from a block while voices sound (the 31st, a note on;
    // the 401st on, mid-arpeggio), by each reader.
    struct Case {
        int rewireAt;
        Reader reader;
    };
    // The sample-and-hold takes its input in one block of five: five blocks in a row.
    for (const Case c : {Case{-1, Reader::Voice}, Case{30, Reader::Voice}, Case{400, Reader::Voice},
                         Case{400, Reader::SampleAndHold}, Case{401, Reader::SampleAndHold},
                         Case{402, Reader::SampleAndHold}, Case{403, Reader::SampleAndHold},
                         Case{404, Reader::SampleAndHold}}) {
        const int rewireAt = c.rewireAt;
        SCOPED_TRACE(testing::Message() << "rewired at " << rewireAt << ", reader "
                                        << (c.reader == Reader::Voice ? "voice" : "sample and hold"));
        const ArpRun full = RenderArpeggio(false, rewireAt, c.reader);
        const ArpRun moving = RenderArpeggio(true, rewireAt, c.reader);
        EXPECT_TRUE(full.unread);
        EXPECT_EQ(full.rewired, rewireAt >= 0);
        ASSERT_EQ(moving.blocks.size(), full.blocks.size());
        for (std::size_t b = 0; b < full.blocks.size(); ++b)
            ASSERT_EQ(moving.blocks[b], full.blocks[b]) << "block " << b;
        EXPECT_GT(full.replies.size(), 10u);   // display frames came
        EXPECT_EQ(moving.replies, full.replies);
    }
}
