// A noise output that only LFOs' sample-and-hold inputs take is rendered to its first
// sample while voices sound. Through an arpeggio of overlapping notes, with the LFO
// holding the noise and its delays heard on the oscillators' pitch, that must give
// the bits of full renders: the output, what the LFO holds, the noise's first samples
// and its loop positions and generators, for each mode of the held output.
#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/kernel/kernel.h"
#include "engine/src/modules/lfomodule.h"
#include "engine/src/modules/noisemodule.h"
#include "engine/src/processor/halcyonxprocessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace Velmora::Processor;

namespace {

constexpr int kLfoSlot = 23;
constexpr int kNoiseSlot = 26;

std::int64_t StillTicks(void*) { return 1000; }

struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void Add(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
};

struct ArpRun {
    std::vector<std::uint64_t> hashes;
    int holdsSeen = 0;    // blocks in which the LFO's held value changed
    int heldOutput = 0;   // blocks in which the held noise output had its first sample written
};

ArpRun RenderArpeggio(bool idleShortcuts, int heldMode) {
    auto p = std::make_unique<HalcyonXProcessor>();
    p->Initialize(nullptr, 0, 0);
    ProcessSetup setup;
    setup.mSampleRate = 48000.0f;
    p->Setup(&setup);
    halcyonx::HalcyonXKernel& kernel = *p->Filter().Kernel();
    kernel.SetClock(halcyonx::KernelClock{&StillTicks, nullptr});
    kernel.Context().idleShortcuts = idleShortcuts;
    halcyonx::Program& prog = *kernel.GetProgram(0);

    // The LFO delays bend the oscillators' pitch; the LFO samples and holds the noise.
    for (int i = 0; i < prog.connections.Count(); ++i) {
        halcyonx::ConnectionRecord rec = prog.connections.RecordAt(i);
        const int source = rec.descriptor.SourceSlot();
        if ((source == 29 || source == 30) && rec.descriptor.DestSlot() < 4 && rec.amount == 0) {
            rec.amount = 6000;
            prog.ReplaceConnectionAt(i, rec);
        }
    }
    for (int slot : {29, 30})
        prog.blocks[slot].As<halcyonx::LfoDelayParameters>().fallOnRelease = 0;
    auto& lfo = prog.blocks[kLfoSlot].As<halcyonx::LfoParameters>();
    lfo.freeRunning = 1.0f;
    lfo.waveform[0] = 5;
    lfo.holdPeriod = 7 * 32;   // a new noise value every seventh block
    prog.blocks[kNoiseSlot].As<halcyonx::NoiseParameters>().mode[3] = heldMode;

    float l[32], r[32];
    float* ch[2] = {l, r};
    ArpRun run;
    float lastHeld = 0.0f;
    auto block = [&] {
        EngineProcessData d{};
        d.mOutputs = ch;
        d.mNumOutputs = 2;
        d.mNumSamples = 32;
        d.mTimeInfo.mSampleRate = 48000.0f;
        d.mTimeInfo.mTempo = 120.0f;
        p->ProcessBlock(&d);
        kernel.Settle();
        Fnv f;
        f.Add(l, sizeof l);
        f.Add(r, sizeof r);
        const auto* held = static_cast<const halcyonx::LfoRecord*>(prog.RecordOfSlot(kLfoSlot));
        const auto* noise = static_cast<const halcyonx::NoiseRecord*>(prog.RecordOfSlot(kNoiseSlot));
        if (held != nullptr) {
            f.Add(&held->heldValue, sizeof held->heldValue);
            run.holdsSeen += std::memcmp(&held->heldValue, &lastHeld, sizeof lastHeld) != 0 ? 1 : 0;
            lastHeld = held->heldValue;
        }
        if (noise != nullptr) {
            f.Add(noise->position, sizeof noise->position);
            f.Add(&noise->whiteState, sizeof noise->whiteState);
            f.Add(&noise->ditherState, sizeof noise->ditherState);
            for (const halcyonx::AudioOutput& o : noise->outputs) {
                if (const float* b = o.Buffer(); b != nullptr)
                    f.Add(b, sizeof(float));
            }
            if (const float* b = noise->outputs[3].Buffer(); b != nullptr)
                run.heldOutput += b[0] != 0.0f ? 1 : 0;
        }
        run.hashes.push_back(f.h);
    };
    auto note = [&](int key, bool on) {
        MidiPacket m;
        m.mStatus = on ? 0x90 : 0x80;
        m.mData1 = static_cast<std::uint8_t>(key);
        m.mData2 = on ? 100 : 0;
        p->ProcessMidiMessage(&m);
    };
    block();   // the clock stamped before any note, so the oscillators' start phases repeat
    // Sixteenths at 120 bpm (375 samples): a note on, then off half-way, tails overlapping.
    const int keys[] = {48, 55, 60, 63, 67, 70, 72, 75};
    for (int step = 0; step < 96; ++step) {
        note(keys[step % 8], true);
        for (int b = 0; b < 6; ++b)
            block();
        note(keys[step % 8], false);
        for (int b = 0; b < 6; ++b)
            block();
    }
    for (int b = 0; b < 1500; ++b)
        block();
    return run;
}

} // namespace

TEST(NoiseSampleAndHold, HeldOutputRenderedToItsFirstSampleSoundsAsFullRenders) {
    // Loop A, loop B, white and loop C with dither (outputs 0 and 1 read loops C and A too).
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        const ArpRun full = RenderArpeggio(false, mode);
        const ArpRun partly = RenderArpeggio(true, mode);
        ASSERT_EQ(partly.hashes.size(), full.hashes.size());
        for (std::size_t b = 0; b < full.hashes.size(); ++b)
            ASSERT_EQ(partly.hashes[b], full.hashes[b]) << "block " << b;
        EXPECT_GT(full.holdsSeen, 100);   // the LFO takes new noise values while notes sound
        EXPECT_GT(full.heldOutput, 100);  // the held output is rendered
    }
}
