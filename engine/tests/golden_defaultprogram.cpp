// The default program as the processor renders it, pinned bit for bit: a held
// chord, its tail into silence, a 16th-note arpeggio, one note after a long
// silence and 32 notes at once (what the idle and few-voice paths must leave
// unchanged). The kernel's clock is a counter, stamped into a first block before
// any note, so the oscillators' start phases repeat; set HALX_PRINT_GOLDEN=1 to
// print the hashes of the current build. The hashes were taken before the
// engine's idle and per-block work was trimmed, and hold after it.
#include "engine/src/kernel/kernel.h"
#include "engine/src/modules/lfomodule.h"
#include "engine/src/modules/nebulomodule.h"
#include "engine/src/parameters/playmodemapper.h"
#include "engine/src/processor/halcyonxprocessor.h"
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace Velmora::Processor;

namespace {

struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void Add(const float* x, int n) {
        for (int i = 0; i < n; ++i) {
            std::uint32_t bits;
            std::memcpy(&bits, &x[i], 4);
            for (int b = 0; b < 4; ++b) {
                h ^= (bits >> (8 * b)) & 0xFFu;
                h *= 1099511628211ull;
            }
        }
    }
};

constexpr int kSegments = 5;

struct ProgramRun {
    std::uint64_t hashes[kSegments] = {};
    double energy[kSegments] = {};
    int silentBlocks = 0;   // blocks of exact silence in the tail segment
};

ProgramRun RenderDefaultProgram(float sr) {
    halxtest::SteppedClock clock{5000};
    auto p = halxtest::StartedProcessor(sr);
    p->Filter().Kernel()->SetClock(clock.Source());

    float l[32], r[32];
    float* ch[2] = {l, r};
    ProgramRun run;
    auto note = [&](int key, bool on) {
        MidiPacket m;
        m.mStatus = on ? 0x90 : 0x80;
        m.mData1 = static_cast<std::uint8_t>(key);
        m.mData2 = on ? 100 : 0;
        p->ProcessMidiMessage(&m);
    };
    auto block = [&]() {
        halxtest::ProcessStereoBlock(*p, ch, sr);
    };
    auto render = [&](int segment, double seconds) {
        Fnv f;
        const int blocks = static_cast<int>(seconds * sr / 32.0);
        for (int b = 0; b < blocks; ++b) {
            block();
            f.Add(l, 32);
            f.Add(r, 32);
            bool silent = true;
            for (int i = 0; i < 32; ++i) {
                run.energy[segment] += static_cast<double>(l[i]) * l[i] + static_cast<double>(r[i]) * r[i];
                silent = silent && l[i] == 0.0f && r[i] == 0.0f;
            }
            if (segment == 1 && silent)
                ++run.silentBlocks;
        }
        run.hashes[segment] ^= f.h;
    };

    block();   // stamps the counter into the block clock
    // 0: a chord of six notes, held.
    for (int key : {40, 47, 52, 56, 59, 64})
        note(key, true);
    render(0, 0.6);
    // 1: released; the tails end and silence follows.
    for (int key : {40, 47, 52, 56, 59, 64})
        note(key, false);
    render(1, 12.0);
    // 2: a 16th-note arpeggio at 120 bpm, each note held half its step.
    const int keys[8] = {48, 52, 55, 60, 64, 67, 72, 67};
    for (int step = 0; step < 16; ++step) {
        note(keys[step % 8], true);
        render(2, 0.0625);
        note(keys[step % 8], false);
        render(2, 0.0625);
    }
    // 3: after the arpeggio's tail, one note held alone.
    render(3, 6.0);
    note(57, true);
    render(3, 0.8);
    // 4: 32 notes at once, then released.
    for (int n = 0; n < 32; ++n)
        note(30 + 2 * n, true);
    render(4, 0.4);
    for (int n = 0; n < 32; ++n)
        note(30 + 2 * n, false);
    note(57, false);
    render(4, 1.0);
    return run;
}

struct Golden {
    float sampleRate;
    std::uint64_t hashes[kSegments];
};

const Golden kGolden[] = {
    {44100.0f, {0xaedb624120017febull, 0xf09908eed8f6f027ull, 0xffa79d5d59008cdcull, 0xdf3981b717373b94ull, 0x8ae11f8061df4038ull}},
    {48000.0f, {0x935021e403e364bbull, 0xa4920d92ed203e9full, 0x0b1847cf261392c0ull, 0x303901fed1f08194ull, 0x45f3a49ab55648b8ull}},
    {96000.0f, {0xf46e4f6fb2f00e03ull, 0x58b4d9d66ec3b1a7ull, 0x069146f833ea0604ull, 0xa715567997e9b078ull, 0xf283154bf72afa8cull}},
    {192000.0f, {0x6a6e93becc4a187bull, 0x1286a930505b9913ull, 0x55b570cfaa71d7acull, 0x82ca00b1743ab338ull, 0xa3767297064aad84ull}},
};

} // namespace

TEST(GoldenDefaultProgram, DefaultProgramRendersBitIdentically) {
    const bool print = std::getenv("HALX_PRINT_GOLDEN") != nullptr;
    for (const Golden& g : kGolden) {
        const ProgramRun run = RenderDefaultProgram(g.sampleRate);
        if (print) {
            std::printf("    {%.1ff, {", static_cast<double>(g.sampleRate));
            for (int s = 0; s < kSegments; ++s)
                std::printf("0x%016llxull%s", static_cast<unsigned long long>(run.hashes[s]),
                            s + 1 < kSegments ? ", " : "");
            std::printf("}},\n");
        }
        // The run covers what it claims: sound in every playing segment, silence in the tail.
        for (int s : {0, 2, 3, 4})
            EXPECT_GT(run.energy[s], 1.0) << g.sampleRate << " segment " << s;
        EXPECT_GT(run.silentBlocks, static_cast<int>(2.0 * g.sampleRate / 32.0)) << g.sampleRate;
        for (int s = 0; s < kSegments; ++s)
            EXPECT_EQ(run.hashes[s], g.hashes[s]) << "sample rate " << g.sampleRate << ", segment " << s;
    }
}

namespace {

struct SwitchOnRun {
    std::uint64_t hash = 0;
    double energy = 0.0;
    std::uint32_t phaseWhileOff = 1;
    std::uint32_t phaseAfterOn = 0;
};

// The second program is off at start-up. With `earlierSpell` the split mode switches
// it on for 300 blocks and back off for 300; then the split mode switches it on, and
// a key below the split plays it.
SwitchOnRun PlaySecondProgram(bool earlierSpell) {
    auto p = halxtest::StartedProcessor();
    halcyonx::HalcyonXKernel& kernel = *p->Filter().Kernel();
    kernel.SetClock(halxtest::StillClock());
    float l[32], r[32];
    float* ch[2] = {l, r};
    auto block = [&]() {
        halxtest::ProcessStereoBlock(*p, ch);
    };
    auto lfoPhase = [&]() -> std::uint32_t {
        const halcyonx::Program* second = kernel.GetProgram(1);
        const auto* lfo = second != nullptr && second->built
                              ? static_cast<const halcyonx::LfoRecord*>(second->RecordOfSlot(23))
                              : nullptr;
        return lfo != nullptr ? lfo->phase : 0xFFFFFFFFu;
    };
    SwitchOnRun run;
    for (int b = 0; b < 10; ++b)
        block();
    if (earlierSpell) {
        p->SetParameter(PlayModeMapper::kMultiMode, 1.0f);   // split: both programs on
        for (int b = 0; b < 300; ++b)
            block();
        p->SetParameter(PlayModeMapper::kMultiMode, 0.0f);   // single: the second program off
    }
    for (int b = 0; b < 300; ++b)
        block();
    run.phaseWhileOff = lfoPhase();
    for (int b = 0; b < 300; ++b)
        block();
    if (lfoPhase() != run.phaseWhileOff)
        run.phaseWhileOff = 0xFFFFFFFFu;   // it moved while off
    p->SetParameter(PlayModeMapper::kMultiMode, 1.0f);
    block();
    run.phaseAfterOn = lfoPhase();
    MidiPacket m;
    m.mStatus = 0x90;
    m.mData1 = 40;
    m.mData2 = 100;
    p->ProcessMidiMessage(&m);
    Fnv f;
    for (int b = 0; b < 400; ++b) {
        block();
        f.Add(l, 32);
        f.Add(r, 32);
        for (int i = 0; i < 32; ++i)
            run.energy += static_cast<double>(l[i]) * l[i];
    }
    run.hash = f.h;
    return run;
}

} // namespace

// A program that is switched off renders nothing (its free-running LFO stands
// still) and is built fresh when switched on, so it plays the same whatever it did
// before. (The one case where the idle work changes the sound: before, a program
// switched off ran on, and one switched on again kept its modulators' phases.)
TEST(GoldenDefaultProgram, ProgramSwitchedOnStartsFresh) {
    const SwitchOnRun first = PlaySecondProgram(false);
    const SwitchOnRun again = PlaySecondProgram(true);
    EXPECT_NE(first.phaseWhileOff, 0xFFFFFFFFu);
    EXPECT_NE(again.phaseWhileOff, 0xFFFFFFFFu);
    EXPECT_NE(again.phaseWhileOff, first.phaseAfterOn);   // the earlier spell moved it
    EXPECT_NE(first.phaseAfterOn, 0u);                     // one block from the start
    EXPECT_EQ(again.phaseAfterOn, first.phaseAfterOn);
    EXPECT_GT(first.energy, 1.0);
    EXPECT_EQ(again.hash, first.hash);
}

// The kernel finds the voices to render from a bit per playing or releasing voice:
// the bits match the voices' states through starts, steals, releases and ends.
TEST(GoldenDefaultProgram, SoundingVoiceBitsFollowTheVoices) {
    auto p = halxtest::StartedProcessor();
    halcyonx::HalcyonXKernel& kernel = *p->Filter().Kernel();
    float l[32], r[32];
    float* ch[2] = {l, r};
    int mismatches = 0;
    int mostSounding = 0;
    auto block = [&]() {
        halxtest::ProcessStereoBlock(*p, ch);
        std::uint32_t scan = 0;
        for (int i = 0; i < halcyonx::kNumVoices; ++i) {
            const std::uint32_t s = kernel.GetVoice(i).State();
            if (s == halcyonx::kVoicePlaying || s == halcyonx::kVoiceReleased)
                scan |= 1u << i;
        }
        mismatches += scan != kernel.Context().soundingVoices ? 1 : 0;
        mostSounding = std::max(mostSounding, __builtin_popcount(scan));
    };
    auto note = [&](int key, bool on) {
        MidiPacket m;
        m.mStatus = on ? 0x90 : 0x80;
        m.mData1 = static_cast<std::uint8_t>(key);
        m.mData2 = on ? 100 : 0;
        p->ProcessMidiMessage(&m);
    };
    for (int n = 0; n < 40; ++n) {   // more notes than voices: the last ones steal
        note(30 + n, true);
        block();
    }
    for (int n = 0; n < 40; n += 2) {
        note(30 + n, false);
        block();
    }
    for (int b = 0; b < 3000; ++b)
        block();
    for (int n = 1; n < 40; n += 2)
        note(30 + n, false);
    for (int b = 0; b < 3000; ++b)
        block();
    EXPECT_EQ(mostSounding, halcyonx::kNumVoices);
    EXPECT_EQ(kernel.Context().soundingVoices, 0u);
    EXPECT_EQ(mismatches, 0);
}

namespace {

// The default program with its LFO delays made audible (they bend the first
// oscillators' pitch and stay at full level after a release) and a free-running
// LFO; notes with long silences between them. The hash of every block.
std::vector<std::uint64_t> RenderAcrossSilences(bool idleShortcuts) {
    auto p = halxtest::StartedProcessor();
    halcyonx::HalcyonXKernel& kernel = *p->Filter().Kernel();
    kernel.SetClock(halxtest::StillClock());
    kernel.Context().idleShortcuts = idleShortcuts;
    float l[32], r[32];
    float* ch[2] = {l, r};
    std::vector<std::uint64_t> hashes;
    auto block = [&]() {
        halxtest::ProcessStereoBlock(*p, ch);
        Fnv f;
        f.Add(l, 32);
        f.Add(r, 32);
        hashes.push_back(f.h);
    };
    auto note = [&](int key, bool on) {
        MidiPacket m;
        m.mStatus = on ? 0x90 : 0x80;
        m.mData1 = static_cast<std::uint8_t>(key);
        m.mData2 = on ? 100 : 0;
        p->ProcessMidiMessage(&m);
    };
    block();
    halcyonx::Program& prog = *kernel.GetProgram(0);
    int audible = 0;
    for (int i = 0; i < prog.connections.Count(); ++i) {
        halcyonx::ConnectionRecord rec = prog.connections.RecordAt(i);
        const int source = rec.descriptor.SourceSlot();
        if ((source == 29 || source == 30) && rec.descriptor.DestSlot() < 4 && rec.amount == 0) {
            rec.amount = 6000;
            prog.ReplaceConnectionAt(i, rec);
            ++audible;
        }
    }
    EXPECT_GT(audible, 0);
    for (int slot : {29, 30})
        prog.blocks[slot].As<halcyonx::LfoDelayParameters>().fallOnRelease = 0;
    prog.blocks[23].As<halcyonx::LfoParameters>().freeRunning = 1.0f;
    // The second delay's gate never moves in this run: it is held at full level, so in
    // a note's first block it passes on the LFO value of the block before.
    auto* held = static_cast<halcyonx::LfoDelayRecord*>(prog.RecordOfSlot(30));
    EXPECT_NE(held, nullptr);
    if (held != nullptr) {
        held->stage = halcyonx::kDelayFull;
        held->level = 1.0f;
    }
    auto run = [&](double seconds) {
        for (int b = 0; b < static_cast<int>(seconds * 48000.0 / 32.0); ++b)
            block();
    };
    for (int key : {57, 60, 64}) {
        note(key, true);
        run(0.4);
        note(key, false);
        run(5.0);   // the tail ends and the program stands silent
    }
    return hashes;
}

} // namespace

// What the engine skips while nothing sounds (noise rendered for its first sample,
// LFOs moved on without their values, the master's silent chain kept) renders the
// same bits as full renders, block for block, through notes after long silences.
TEST(GoldenDefaultProgram, IdleShortcutsRenderAsFullRenders) {
    const std::vector<std::uint64_t> full = RenderAcrossSilences(false);
    const std::vector<std::uint64_t> idle = RenderAcrossSilences(true);
    ASSERT_EQ(idle.size(), full.size());
    int silentBlocks = 0;
    for (std::size_t b = 0; b < full.size(); ++b) {
        ASSERT_EQ(idle[b], full[b]) << "block " << b;
        silentBlocks += full[b] == full.back() ? 1 : 0;
    }
    EXPECT_GT(silentBlocks, 3000);   // the silences are there (the last block is silent)
}

namespace {

// The default program silent after a chord; then the LFO's sample-and-hold input is
// fed from another modulator (an LFO or the Nebulo) in place of the noise, so that
// modulator's values are heard while nothing sounds. The output and what every
// program LFO keeps, after each block.
std::vector<std::uint64_t> RewiredWhileSilent(bool idleShortcuts, bool* rewired) {
    auto p = halxtest::StartedProcessor();
    halcyonx::HalcyonXKernel& kernel = *p->Filter().Kernel();
    kernel.SetClock(halxtest::StillClock());
    kernel.Context().idleShortcuts = idleShortcuts;
    halcyonx::Program& prog = *kernel.GetProgram(0);
    float l[32], r[32];
    float* ch[2] = {l, r};
    std::vector<std::uint64_t> hashes;
    auto block = [&] {
        halxtest::ProcessStereoBlock(*p, ch);
        kernel.Settle();   // skipped quiet blocks made up before the records are read
        Fnv f;
        f.Add(l, 32);
        for (int slot = 0; slot < halcyonx::kNumProgramSlots; ++slot) {
            halcyonx::ModuleRecord* rec = prog.RecordOfSlot(slot);
            if (rec == nullptr || rec->Type() != halcyonx::kLfoType)
                continue;
            // What the LFO keeps (its output values are owed while it only moves on).
            const auto* lfo = static_cast<const halcyonx::LfoRecord*>(rec);
            f.Add(&lfo->heldValue, 1);
            f.Add(&lfo->fadeLevel, 1);
            float phase;
            std::memcpy(&phase, &lfo->phase, sizeof phase);
            f.Add(&phase, 1);
        }
        hashes.push_back(f.h);
    };
    block();
    // The LFO's first output (read by the delays) holds its sample-and-hold input.
    auto& lfoParameters = prog.blocks[23].As<halcyonx::LfoParameters>();
    lfoParameters.waveform[0] = 5;
    lfoParameters.holdPeriod = 480;
    for (int key : {57, 60, 64}) {
        MidiPacket m{};
        m.mStatus = 0x90;
        m.mData1 = static_cast<std::uint8_t>(key);
        m.mData2 = 100;
        p->ProcessMidiMessage(&m);
    }
    for (int b = 0; b < 300; ++b)
        block();
    for (int key : {57, 60, 64}) {
        MidiPacket m{};
        m.mStatus = 0x80;
        m.mData1 = static_cast<std::uint8_t>(key);
        p->ProcessMidiMessage(&m);
    }
    for (int b = 0; b < 1500; ++b)   // the tail ends; LFOs only move on
        block();
    *rewired = false;
    for (int i = prog.connections.VoiceConnectionCount(); i < prog.connections.Count() && !*rewired; ++i) {
        halcyonx::ConnectionRecord rec = prog.connections.RecordAt(i);
        const halcyonx::ConnectionDescriptor d = rec.descriptor;
        if (d.DestInput() != halcyonx::kLfoSampleAndHoldInput || d.DestSlot() >= halcyonx::kNumProgramSlots)
            continue;
        halcyonx::ModuleRecord* dest = prog.RecordOfSlot(d.DestSlot());
        if (dest == nullptr || dest->Type() != halcyonx::kLfoType)
            continue;
        for (int from = 0; from < halcyonx::kNumProgramSlots; ++from) {
            halcyonx::ModuleRecord* src = prog.RecordOfSlot(from);
            if (src == nullptr || src->Type() != halcyonx::kLfoType)
                continue;
            rec.descriptor = halcyonx::ConnectionDescriptor::Make(d.DestGroup(), d.Flag(), from, 0, d.Mode(),
                                                                  d.DestSlot(), d.DestInput(), d.Kind());
            *rewired = prog.ReplaceConnectionAt(i, rec) == 0;
            break;
        }
    }
    for (int b = 0; b < 1500; ++b)
        block();
    return hashes;
}

} // namespace

// A connection changed while nothing sounds: what renders in full and what only moves
// on is worked out again, so an LFO that gains a listener gives its values at once.
TEST(GoldenDefaultProgram, ConnectionChangedWhileSilentRendersAsFullRenders) {
    bool rewiredFull = false, rewiredIdle = false;
    const std::vector<std::uint64_t> full = RewiredWhileSilent(false, &rewiredFull);
    const std::vector<std::uint64_t> idle = RewiredWhileSilent(true, &rewiredIdle);
    ASSERT_TRUE(rewiredFull && rewiredIdle);
    ASSERT_EQ(idle.size(), full.size());
    for (std::size_t b = 0; b < full.size(); ++b)
        ASSERT_EQ(idle[b], full[b]) << "block " << b;
}
