// A long silence lets quiet blocks keep the master's standing chain and fill the
// outputs with its one value. Every change that can make the engine sound again must
// be heard from its block on exactly as full renders give it.
#include "engine/src/kernel/kernel.h"
#include "engine/src/modules/mastermixer.h"
#include "engine/src/processor/halcyonxprocessor.h"
#include "programbuilders.h"
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace Velmora::Processor;
using namespace halcyonx;

namespace {

struct Rig {
    std::unique_ptr<HalcyonXProcessor> processor;
    HalcyonXKernel* kernel = nullptr;
    float tempo = 120.0f;
    std::uint8_t playing = 0;
    halxtest::SteppedClock clock{5000};
    float left[32] = {};
    float right[32] = {};

    explicit Rig(bool skipQuietBlocks) : processor(halxtest::StartedProcessor()) {
        kernel = processor->Filter().Kernel();
        kernel->Context().skipQuietBlocks = skipQuietBlocks;
        kernel->SetClock(clock.Source());
    }

    // One host block of 32 samples; the bits of both outputs.
    std::vector<std::uint32_t> Block() {
        float* ch[2] = {left, right};
        halxtest::ProcessStereoBlock(*processor, ch, 48000.0f, tempo, playing);
        kernel->ConsumeReplies();
        std::vector<std::uint32_t> bits(64);
        std::memcpy(bits.data(), left, sizeof left);
        std::memcpy(bits.data() + 32, right, sizeof right);
        return bits;
    }

    void Note(int key, bool on) {
        MidiPacket m{};
        m.mStatus = on ? 0x90 : 0x80;
        m.mData1 = static_cast<std::uint8_t>(key);
        m.mData2 = on ? 100 : 0;
        processor->ProcessMidiMessage(&m);
    }

    // The master's parameters as they stand with one of them (7..28) changed.
    void MasterParameter(int parameter, float value) {
        const float* p = kernel->GlobalBlock(34).As<MasterParameters>().p;
        std::vector<std::int16_t> words(29, 0);
        words[3] = 8;
        for (int j = 7; j <= 28; ++j)
            words[j] = static_cast<std::int16_t>(std::trunc((j == parameter ? value : p[j - 7]) * 16384.0f));
        halxtest4::SendModuleData(*kernel, 0, 34, words);
    }

    // FX unit u (0..2) with a delay of 400 and 12800 samples.
    void DelayInUnit(int u) {
        std::vector<std::int16_t> words(40, 0);
        words[3] = 8;
        words[7] = 2;
        words[8] = 1;
        words[10] = 0x0103;
        words[11] = static_cast<std::int16_t>((28 << 8) | u);
        words[18] = 8192;
        halxtest4::SendModuleData(*kernel, 0, 35 + u, words);
    }
};

struct Change {
    const char* name;
    std::function<void(Rig&)> apply;
    bool heard;   // the output after it differs from the silence before
};

struct ChangeRun {
    std::vector<std::vector<std::uint32_t>> blocks;   // from the change on
    std::vector<std::uint32_t> silence;                // the last block before it
    bool quietBeforeChange = false;
};

// A chord played and ended, a silence, then the change and 300 blocks after it. The
// silence lasts until the skipping run turns quiet (the program's modulator delays
// have come to full) and 200 blocks more, by then the master's chain stands; a run
// that renders every block is given the same count (silenceBlocks).
ChangeRun SilenceThenChange(bool skipQuietBlocks, const Change& change, int& silenceBlocks) {
    Rig rig(skipQuietBlocks);
    ChangeRun run;
    rig.Block();
    for (int key : {48, 55, 64})
        rig.Note(key, true);
    for (int b = 0; b < 20; ++b)
        rig.Block();
    for (int key : {48, 55, 64})
        rig.Note(key, false);
    for (int b = 0; b < 40000 && rig.kernel->Context().soundingVoices != 0; ++b)
        rig.Block();
    if (silenceBlocks < 0) {
        silenceBlocks = 200;
        for (int b = 0; b < 40000 && !rig.kernel->Quiet(); ++b) {
            rig.Block();
            ++silenceBlocks;
        }
        for (int b = 0; b < 200; ++b)
            run.silence = rig.Block();
    } else {
        for (int b = 0; b < silenceBlocks; ++b)
            run.silence = rig.Block();
    }
    run.quietBeforeChange = rig.kernel->Quiet();
    change.apply(rig);
    for (int b = 0; b < 300; ++b)
        run.blocks.push_back(rig.Block());
    return run;
}

} // namespace

TEST(QuietMaster, EveryChangeThatCanSoundIsHeardAsInFullRenders) {
    const std::vector<Change> changes = {
        {"a note", [](Rig& r) { r.Note(60, true); }, true},
        {"a note and its release", [](Rig& r) { r.Note(67, true); r.Note(67, false); }, true},
        {"the test tone", [](Rig& r) { r.kernel->SetTestTone(true); }, true},
        // A negative gain turns the silent chain's +0 into -0.
        {"a negative output level", [](Rig& r) { r.MasterParameter(28, -0.5f); }, true},
        {"a negative level of source 1", [](Rig& r) { r.MasterParameter(7, -1.0f); }, false},
        {"a negative return of unit 1", [](Rig& r) { r.MasterParameter(23, -1.0f); }, false},
        {"a delay in unit 1, then a note", [](Rig& r) { r.DelayInUnit(0); r.Note(60, true); }, true},
        {"a delay in unit 2", [](Rig& r) { r.DelayInUnit(1); }, false},
        {"the transport starts", [](Rig& r) { r.playing = 1; }, false},
        {"another tempo", [](Rig& r) { r.tempo = 97.0f; }, false},
        {"the idle shortcuts off", [](Rig& r) { r.kernel->Context().idleShortcuts = false; }, false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        int silenceBlocks = -1;
        const ChangeRun quiet = SilenceThenChange(true, change, silenceBlocks);
        const ChangeRun full = SilenceThenChange(false, change, silenceBlocks);
        EXPECT_FALSE(full.quietBeforeChange);
        EXPECT_TRUE(quiet.quietBeforeChange);   // the silence was skipped
        ASSERT_EQ(quiet.silence, full.silence);
        ASSERT_EQ(quiet.blocks.size(), full.blocks.size());
        for (std::size_t b = 0; b < full.blocks.size(); ++b)
            ASSERT_EQ(quiet.blocks[b], full.blocks[b]) << "block " << b << " after the change";
        if (change.heard) {
            EXPECT_NE(full.blocks[5], full.silence) << "the change did not reach the output";
        }
    }
}
