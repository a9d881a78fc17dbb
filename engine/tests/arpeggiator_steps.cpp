#include "singlemodulefixture.h"

#include "engine/src/kernel/arpeggiator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using namespace halcyonx;

namespace {

struct Arp {
    PlayModeBlock block;
    Arpeggiator arp;
    Arp(int pattern, int octave) {
        block.partSwitch[0] = 1;
        block.pattern = pattern;
        block.octave = octave;
        arp.Reset();
        arp.playMode = &block;
    }
    void On(int key, int velocity = 100) { arp.NoteInput(0, 9, key, velocity); }
    void Off(int key) { arp.NoteInput(0, 8, key, 0); }
    int Step() {
        int key = -1, velocity = -1;
        return arp.Step(key, velocity) ? key : -1;
    }
    std::vector<int> Steps(int n) {
        std::vector<int> keys;
        for (int i = 0; i < n; ++i)
            keys.push_back(Step());
        return keys;
    }
};

} // namespace

TEST(Arpeggiator, Patterns) {
    struct Case {
        int pattern;
        int octave;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {kArpUp, 0, {60, 64, 67, 60, 64}},
        {kArpUp, 1, {60, 64, 67, 72, 76, 79, 60}},
        {kArpDown, 1, {79, 76, 72, 67, 64, 60, 79}},
        {kArpDown, 0, {67, 64, 60, 67}},
        {kArpUpDown, 0, {60, 64, 67, 64, 60, 64, 67, 64}},
        {kArpUpDown, 1, {60, 64, 67, 72, 76, 79, 76, 72, 67, 64, 60, 64}},
        {kArpUp, 3, {60, 64, 67, 72, 76, 79, 84, 88, 91, 96, 100, 103, 60}},
    };
    for (const Case& c : cases) {
        Arp a(c.pattern, c.octave);
        a.On(60);
        a.On(64);
        a.On(67);
        EXPECT_EQ(a.Steps(static_cast<int>(c.expected.size())), c.expected)
            << "pattern " << c.pattern << " octave " << c.octave;
    }
}

TEST(Arpeggiator, RandomPatternStaysOnTheChord) {
    Arp a(kArpRandom, 1);
    a.On(60);
    a.On(64);
    a.On(67);
    const std::set<int> allowed = {60, 64, 67, 72, 76, 79};
    std::set<int> seen;
    for (int i = 0; i < 500; ++i) {
        const int key = a.Step();
        ASSERT_EQ(allowed.count(key), 1u) << key;
        seen.insert(key);
    }
    EXPECT_EQ(seen, allowed);

    // The generator: state = state x 196314165 + 907633515 from 0, two draws per step.
    Arp b(kArpRandom, 0);
    b.On(60);
    b.On(62);
    std::uint32_t state = 0;
    for (int i = 0; i < 20; ++i) {
        state = state * 196314165u + 907633515u;
        const auto r1 = static_cast<std::int32_t>(state);
        state = state * 196314165u + 907633515u;
        const int position = static_cast<int>((r1 * 0x1p-31 + 1.0) * 2 * 0.5);
        ASSERT_EQ(b.Step(), position == 0 ? 60 : 62) << i;
    }
}

TEST(Arpeggiator, HeldKeys) {
    Arp a(kArpUp, 0);
    a.On(60, 90);
    a.On(64);
    a.On(60, 30);   // already held: nothing changes
    EXPECT_EQ(a.arp.heldCount, 2);
    int key = 0, velocity = 0;
    ASSERT_TRUE(a.arp.Step(key, velocity));
    EXPECT_EQ(key, 60);
    EXPECT_EQ(velocity, 90);

    // Only 32 keys are kept.
    Arp full(kArpUp, 0);
    for (int k = 0; k < 33; ++k)
        full.On(30 + k);
    EXPECT_EQ(full.arp.heldCount, 32);
    std::set<int> keys;
    for (int i = 0; i < 32; ++i)
        keys.insert(full.Step());
    EXPECT_EQ(keys.count(62), 0u);
    EXPECT_EQ(keys.size(), 32u);

    // The kernel reads the held keys in slot order.
    Arp k(kArpUp, 0);
    k.On(67);
    k.On(60);
    k.On(64);
    k.Off(60);
    k.On(72);   // takes the freed slot
    ASSERT_EQ(k.arp.heldCount, 3);
    EXPECT_EQ(k.arp.heldKeys[0], 67);
    EXPECT_EQ(k.arp.heldKeys[1], 72);
    EXPECT_EQ(k.arp.heldKeys[2], 64);

    // A note without arpeggio for part 0 while only part 1 arpeggiates.
    Arp split(kArpUp, 0);
    split.block.partSwitch[0] = 0;
    split.block.partSwitch[1] = 1;
    split.arp.NoteInput(0, 9, 50, 100);
    EXPECT_EQ(split.arp.heldCount, 0);
    split.arp.NoteInput(1, 0x90, 50, 100);   // a full status byte works as well
    EXPECT_EQ(split.arp.heldCount, 1);
    split.arp.NoteInput(1, 0x90, 50, 0);     // velocity 0 releases
    EXPECT_EQ(split.arp.heldCount, 0);
}

TEST(Arpeggiator, ReleasingKeysKeepsThePatternGoing) {
    // A key before the current position: the pattern continues with the note that followed.
    Arp a(kArpUp, 0);
    a.On(60);
    a.On(64);
    a.On(67);
    EXPECT_EQ(a.Steps(2), (std::vector<int>{60, 64}));
    a.Off(60);
    EXPECT_EQ(a.arp.Position(), 0);
    EXPECT_EQ(a.Steps(3), (std::vector<int>{67, 64, 67}));

    // With a freed slot in front, the position still follows the played order.
    Arp b(kArpUp, 0);
    for (int key : {60, 64, 67, 71})
        b.On(key);
    EXPECT_EQ(b.Steps(3), (std::vector<int>{60, 64, 67}));
    b.Off(64);
    b.Off(67);   // the key just played
    EXPECT_EQ(b.Steps(3), (std::vector<int>{71, 60, 71}));

    // Releasing every key restarts the pattern; a down pattern starts at the top again.
    Arp c(kArpDown, 1);
    c.On(60);
    c.On(64);
    EXPECT_EQ(c.Steps(3), (std::vector<int>{76, 72, 64}));
    c.Off(60);
    c.Off(64);
    EXPECT_EQ(c.Step(), -1);
    c.On(62);
    c.On(65);
    EXPECT_EQ(c.Steps(2), (std::vector<int>{77, 74}));
}

TEST(Arpeggiator, KeyZeroAndStaleCounts) {
    // Key 0 is a key like any other; releasing an unheld key 0 changes nothing.
    Arp a(kArpUp, 0);
    a.Off(0);
    EXPECT_EQ(a.arp.heldCount, 0);
    a.On(60);
    a.Off(0);
    EXPECT_EQ(a.arp.heldCount, 1);
    a.On(0);
    EXPECT_EQ(a.arp.heldCount, 2);
    EXPECT_EQ(a.Steps(3), (std::vector<int>{60, 0, 60}));
    a.Off(0);
    EXPECT_EQ(a.arp.heldCount, 1);

    // All notes off clears the count: the old keys do not come back with the next chord.
    Arp b(kArpUp, 0);
    b.On(60);
    b.On(64);
    b.Steps(1);
    b.arp.heldCount = 0;
    b.On(70);
    EXPECT_EQ(b.arp.heldCount, 1);
    EXPECT_EQ(b.Steps(3), (std::vector<int>{70, 70, 70}));

    // Out-of-range settings are held to their ranges.
    Arp c(7, -2);
    c.On(60);
    c.On(64);
    for (int i = 0; i < 20; ++i) {
        const int key = c.Step();
        ASSERT_TRUE(key == 60 || key == 64) << key;
    }
    c.block.octave = 9;
    for (int i = 0; i < 40; ++i) {
        const int key = c.Step();
        ASSERT_TRUE(key >= 60 && key <= 64 + 36) << key;
    }
}

TEST(Arpeggiator, RatesAndStepPeriods) {
    struct Case {
        float control;
        int sync;
        float tempo;
        float sr;
        std::int64_t period;
    };
    const Case cases[] = {
        {0.25f, 0, 120.0f, 48000.0f, 48000},   // free 60 steps a minute
        {0.5f, 1, 120.0f, 44100.0f, 11025},    // division 2 at 120 bpm
        {0.45f, 1, 120.0f, 48000.0f, 24000},   // division 1
        {0.40f, 1, 120.0f, 48000.0f, 48000},   // division -2: one step per two beats
        {0.0f, 0, 120.0f, 44100.0f, 70560},    // 37.5 steps a minute
        {1.0f, 0, 120.0f, 44100.0f, 2160},     // 1225 steps a minute
        {0.5f, 1, 0.0f, 44100.0f, 0},          // no tempo: no steps
        {0.5f, 1, NAN, 44100.0f, 0},
        {0.0f, 1, -10.0f, 44100.0f, 0},
        {0.5f, 0, 120.0f, 0.0f, 0},            // no sample rate
        {0.5f, 1, 1e-30f, 44100.0f, 0},
    };
    for (const Case& c : cases) {
        PlayModeBlock b;
        b.rateControl = c.control;
        b.syncSwitch = c.sync;
        DerivePlayModeRate(b);
        EXPECT_EQ(ArpStepPeriod(b, c.tempo, c.sr), c.period) << c.control << " " << c.tempo;
    }
    PlayModeBlock b;
    float display = 0.0f;
    int kind = 0;
    EXPECT_TRUE(SetPlayModeParameter(b, 13, 4096, &display, &kind));
    EXPECT_FLOAT_EQ(display, 60.0f);
    EXPECT_EQ(kind, 2);
    EXPECT_TRUE(SetPlayModeParameter(b, 14, 1, &display, &kind));
    EXPECT_EQ(kind, 11);
    EXPECT_TRUE(SetPlayModeParameter(b, 13, 8192, &display, &kind));
    EXPECT_FLOAT_EQ(display, 2.0f);
    EXPECT_EQ(kind, 3);
    EXPECT_TRUE(SetPlayModeParameter(b, 10, 2, &display, &kind));
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(b.pattern, 2);
    EXPECT_FALSE(SetPlayModeParameter(b, 9, 2, &display, &kind));

    // The module type decodes the same words.
    auto block = std::make_unique<ModuleParameterBlock>();
    std::vector<std::uint16_t> data(2 + 15, 0);
    data[2 + 7] = 1;
    data[2 + 10] = 1;
    data[2 + 11] = 2;
    data[2 + 13] = 4096;
    LoadModuleParameters(61, data.data(), 15, block.get(), nullptr);
    const auto& pm = block->As<PlayModeBlock>();
    EXPECT_EQ(pm.partSwitch[0], 1);
    EXPECT_EQ(pm.pattern, 1);
    EXPECT_EQ(pm.octave, 2);
    EXPECT_FLOAT_EQ(pm.freeRate, 60.0f);
}

// --- Through the kernel ------------------------------------------------------------

namespace {

// Opcode 22 for the play-mode module (slot 40): parameters 0..14.
KernelMessage PlayModeLoad(int part0, int part1, int pattern, int octave, int rate, int sync) {
    KernelMessage m;
    const int length = 4 + 15;
    m.words[0] = 22;
    m.words[1] = static_cast<std::uint16_t>((61 << 8) | 2);
    m.words[2] = static_cast<std::uint16_t>(length << 8);
    m.words[3] = 0;
    for (int p = 0; p < 15; ++p)
        m.words[4 + p] = 0;
    m.words[4 + 7] = static_cast<std::uint16_t>(part0);
    m.words[4 + 8] = static_cast<std::uint16_t>(part1);
    m.words[4 + 10] = static_cast<std::uint16_t>(pattern);
    m.words[4 + 11] = static_cast<std::uint16_t>(octave);
    m.words[4 + 13] = static_cast<std::uint16_t>(rate);
    m.words[4 + 14] = static_cast<std::uint16_t>(sync);
    m.wordCount = length;
    return m;
}

struct ArpNote {
    int block;
    int key;
    int status;
};

struct ArpKernel {
    std::unique_ptr<halxtest::SpyKernel> k = halxtest::MakeSpyKernel();
    halxtest::RecordingListener listener;
    int blocks = 0;
    std::vector<ArpNote> notes;
    explicit ArpKernel(float sr) {
        k->SetSampleRate(sr);
        k->AddListener(&listener);
        k->PostMessage(KernelMessage::Make(34, 1));   // build and enable program 1
        halxtest::RenderBlock(*k);
    }
    void Run(int n) {
        for (int i = 0; i < n; ++i) {
            halxtest::RenderBlock(*k);
            k->ConsumeReplies();
            for (const auto& d : listener.data)
                if (d.slot == 40 && d.payload.size() == 2)
                    notes.push_back({blocks, d.payload[0], d.payload[1]});
            listener.data.clear();
            ++blocks;
        }
    }
    std::vector<ArpNote> Ons() const {
        std::vector<ArpNote> ons;
        for (const ArpNote& n : notes)
            if (n.status == 0x90)
                ons.push_back(n);
        return ons;
    }
};

} // namespace

TEST(ArpeggiatorKernel, SyncedAndFreeRatesInSamples) {
    struct Case {
        float sr;
        int rate;
        int sync;
        float tempo;
        double periodSamples;
    };
    const Case cases[] = {
        {44100.0f, 8192, 1, 120.0f, 11025.0},   // division 2 at 120 bpm
        {48000.0f, 4096, 0, 120.0f, 48000.0},   // 60 steps a minute
        {48000.0f, 8192, 1, 90.0f, 16000.0},    // division 2 at 90 bpm
    };
    for (const Case& c : cases) {
        ArpKernel a(c.sr);
        a.k->Context().tempo = c.tempo;
        a.k->PostMessage(PlayModeLoad(1, 0, kArpUp, 0, c.rate, c.sync));
        a.Run(1);
        a.k->HandleNoteMessage(0x90, 60, 100);
        a.k->HandleNoteMessage(0x90, 64, 100);
        a.k->HandleNoteMessage(0x90, 67, 100);
        const int blocks = static_cast<int>(c.periodSamples * 6.5 / 32.0);
        a.Run(blocks);
        const auto ons = a.Ons();
        ASSERT_EQ(ons.size(), 7u) << c.periodSamples;
        // The first step plays at once; the next ones a period apart, on the block grid.
        EXPECT_EQ(ons[0].block, 1);
        const int expectedKeys[] = {60, 64, 67, 60, 64, 67, 60};
        for (std::size_t i = 0; i < ons.size(); ++i) {
            EXPECT_EQ(ons[i].key, expectedKeys[i]);
            EXPECT_NEAR((ons[i].block - ons[0].block) * 32.0, i * c.periodSamples, 32.0) << i;
        }
        // Each new step releases the note before it.
        int offs = 0;
        for (const ArpNote& n : a.notes)
            offs += n.status == 0x80 ? 1 : 0;
        EXPECT_EQ(offs, 6);
    }
}

TEST(ArpeggiatorKernel, ReleaseStopsTheLastNoteAndHoldKeepsItRunning) {
    ArpKernel a(48000.0f);
    a.k->PostMessage(PlayModeLoad(1, 0, kArpUp, 1, 16384, 0));   // 1225 steps a minute
    a.Run(1);
    a.k->HandleNoteMessage(0x90, 60, 100);
    a.Run(200);
    const std::size_t playing = a.Ons().size();
    EXPECT_GE(playing, 3u);
    a.k->HandleNoteMessage(0x80, 60, 0);
    a.notes.clear();
    a.Run(200);
    // One note-on at velocity 0 for the last key, then silence.
    ASSERT_EQ(a.notes.size(), 1u);
    EXPECT_EQ(a.notes[0].status, 0x90);
    EXPECT_EQ(a.notes[0].block, 201);   // the first block after the release
    EXPECT_TRUE(a.notes[0].key == 60 || a.notes[0].key == 72);

    // With hold on the part, releasing the keys leaves the arpeggio running.
    ArpKernel h(48000.0f);
    h.k->PostMessage(PlayModeLoad(1, 0, kArpUp, 0, 16384, 0));
    h.Run(1);
    h.k->SetHoldMode(0, 2);
    h.k->HandleNoteMessage(0x90, 60, 100);
    h.k->HandleNoteMessage(0x90, 67, 100);
    h.k->HandleNoteMessage(0x80, 60, 0);
    h.k->HandleNoteMessage(0x80, 67, 0);
    EXPECT_EQ(h.k->HoldQueued(0), 2);
    h.Run(400);
    const auto ons = h.Ons();
    ASSERT_GE(ons.size(), 4u);
    std::set<int> keys;
    for (const ArpNote& n : ons)
        keys.insert(n.key);
    EXPECT_EQ(keys, (std::set<int>{60, 67}));
    // A new key in hold mode 2 first releases the key queued last (67), then joins.
    h.k->HandleNoteMessage(0x90, 64, 100);
    h.notes.clear();
    h.Run(400);
    keys.clear();
    for (const ArpNote& n : h.Ons())
        keys.insert(n.key);
    EXPECT_EQ(keys, (std::set<int>{60, 64}));
}
