#include "enginetestsupport.h"
#include "engine/src/processor/enginestate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

using namespace Velmora::Processor;
using halxtest::SpyFilter;

namespace {

std::unique_ptr<SpyFilter> MakeFilter() {
    auto f = std::make_unique<SpyFilter>();
    EXPECT_TRUE(f->Initialise());
    return f;
}

void Render(VelmoraAudioFilter& f, std::vector<float>& left, std::vector<float>& right, int n,
            std::vector<MidiMessage> midi = {}) {
    left.assign(static_cast<std::size_t>(n), -1.0f);
    right.assign(static_cast<std::size_t>(n), -1.0f);
    float* ch[2] = {left.data(), right.data()};
    f.ProcessBlock(AudioBlock{ch, 2, n}, MidiEvents{midi.data(), static_cast<int>(midi.size())});
}

MidiMessage Midi(int s, int d1, int d2, int position = 0) {
    MidiMessage m;
    m.bytes[0] = static_cast<std::uint8_t>(s);
    m.bytes[1] = static_cast<std::uint8_t>(d1);
    m.bytes[2] = static_cast<std::uint8_t>(d2);
    m.samplePosition = position;
    return m;
}

struct KeyStateRecorder : NKSHostNotifier {
    bool NotifyKeyColor(std::uint8_t, std::uint8_t) override { return true; }
    bool NotifyKeyState(std::uint8_t key, std::uint8_t on) override {
        states.emplace_back(key, on);
        return true;
    }
    bool NotifySplitMode(std::uint8_t) override { return true; }
    bool SendVendorMessage(std::uint32_t, const void*, std::int32_t) override { return true; }
    std::vector<std::pair<int, int>> states;
};

} // namespace

TEST(AudioFilter, BlockArithmeticAndCache) {
    auto f = MakeFilter();
    std::vector<float> l, r;
    struct Step {
        int samples;
        int newKernelBlocks;
        int cachedAfter;
    };
    const Step steps[] = {{70, 3, 26}, {26, 0, 0}, {32, 1, 0}, {5, 1, 27}, {59, 1, 0}, {0, 0, 0}, {64, 2, 0}};
    for (const Step& s : steps) {
        const int before = f->Spy().mBlocks;
        Render(*f, l, r, s.samples);
        EXPECT_EQ(f->Spy().mBlocks - before, s.newKernelBlocks) << s.samples;
        EXPECT_EQ(f->CachedSamples(), s.cachedAfter) << s.samples;
        for (int i = 0; i < s.samples; ++i)
            ASSERT_NE(l[static_cast<std::size_t>(i)], -1.0f);   // every sample written
    }
}

TEST(AudioFilter, OddBlocksGiveTheSameSignalAs32SampleBlocks) {
    auto reference = MakeFilter();
    auto odd = MakeFilter();
    reference->Kernel()->SetTestTone(true);
    odd->Kernel()->SetTestTone(true);
    std::vector<float> expected, l, r;
    for (int b = 0; b < 20; ++b) {
        Render(*reference, l, r, 32);
        expected.insert(expected.end(), l.begin(), l.end());
    }
    std::vector<float> got;
    for (int n : {70, 26, 1, 31, 100, 7, 405})
        if (got.size() < expected.size()) {
            Render(*odd, l, r, n);
            got.insert(got.end(), l.begin(), l.end());
        }
    got.resize(expected.size());
    EXPECT_EQ(got, expected);
}

TEST(AudioFilter, MidiTakesEffectAtTheStartOfTheCall) {
    auto f = MakeFilter();
    std::vector<float> l, r;
    // A pitch bend at position 31 of a 32-sample call is in place before the first kernel block.
    Render(*f, l, r, 32, {Midi(0xE0, 0, 0, 31)});
    ASSERT_EQ(f->Spy().mPitchBendAtRender.size(), 1u);
    EXPECT_FLOAT_EQ(f->Spy().mPitchBendAtRender[0], -1.0f);
    // In a 96-sample call, an event at position 70 acts before the first of the three blocks.
    Render(*f, l, r, 96, {Midi(0xE0, 0, 64, 70)});
    ASSERT_EQ(f->Spy().mPitchBendAtRender.size(), 4u);
    for (int b = 1; b < 4; ++b)
        EXPECT_FLOAT_EQ(f->Spy().mPitchBendAtRender[static_cast<std::size_t>(b)], 0.0f);
    // With zero samples only the events are handled.
    Render(*f, l, r, 0, {Midi(0xE0, 0x7F, 0x7F)});
    EXPECT_EQ(f->Spy().mPitchBendAtRender.size(), 4u);
    EXPECT_NEAR(f->Kernel()->GetProgram(0)->pitchBend, 0.99987793f, 1e-5f);
}

TEST(AudioFilter, PitchBendWordsReachBothPrograms) {
    auto f = MakeFilter();
    std::vector<float> l, r;
    struct Case {
        int lsb, msb;
        float bend;
    };
    for (const Case& c : {Case{0, 64, 0.0f}, Case{0, 0, -1.0f}, Case{0x7F, 0x7F, 0.99987793f}}) {
        Render(*f, l, r, 0, {Midi(0xE3, c.lsb, c.msb)});
        EXPECT_NEAR(f->Kernel()->GetProgram(0)->pitchBend, c.bend, 1e-5f);
        EXPECT_NEAR(f->Kernel()->GetProgram(1)->pitchBend, c.bend, 1e-5f);
        EXPECT_EQ(f->Kernel()->GetProgram(2)->pitchBend, 0.0f);
    }
}

TEST(AudioFilter, HoldPedalSetsBothHolds) {
    auto f = MakeFilter();
    std::vector<float> l, r;
    // The hold ids read back through the multi mapper: 0.75 held, 0.25 released.
    Render(*f, l, r, 0, {Midi(0xB0, 64, 64)});
    EXPECT_EQ(f->GetParameter(234), 0.75f);
    EXPECT_EQ(f->GetParameter(235), 0.75f);
    Render(*f, l, r, 0, {Midi(0xB0, 64, 63)});
    EXPECT_EQ(f->GetParameter(234), 0.25f);
    EXPECT_EQ(f->GetParameter(235), 0.25f);
}

TEST(AudioFilter, TransportMessages) {
    auto f = MakeFilter();
    std::vector<float> l, r;
    Render(*f, l, r, 0, {Midi(0xFA, 0, 0)});
    EXPECT_EQ(f->Kernel()->TransportLevel(), 1.0f);
    Render(*f, l, r, 0, {Midi(0xFC, 0, 0)});
    EXPECT_EQ(f->Kernel()->TransportLevel(), 0.0f);
}

TEST(AudioFilter, DisplayTexts) {
    struct Case {
        int unit;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0, -6.7f, "-6 db"},     {1, 440.0f, "440.00 Hz"},  {1, 0.125f, "0.12 Hz"},  {2, 120.9f, "120 bpm"},
        {3, 0.0f, "Stopped"},    {3, 1.0f, "Tempo"},        {3, -4.0f, "Tempo / 4"}, {3, 2.0f, "Tempo * 2"},
        {4, 0.5f, "0.500000"},   {7, -3.0f, "-3.000000"},   {5, 250.4f, "250 ms"},   {6, 7.0f, "+7 semitone"},
        {6, -12.0f, "-12 semitone"}, {6, 0.0f, "+0 semitone"}, {8, 0.0f, "Off"},     {8, 0.3f, "On"},
        {9, 55.5f, "55%"},       {10, 90.0f, "90 deg"},     {11, 1.0f, ""},          {0, 3e10f, "2147483647 db"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDisplayValue(c.unit, c.value), c.text) << c.unit << " " << c.value;
}

TEST(AudioFilter, ParameterDisplayRepliesFillTextSlots) {
    auto f = MakeFilter();
    f->OnParameterDisplay(1, 5, 3, 1, 1234.5f, 981);
    EXPECT_EQ(f->TextSlot(981), "1234.50 Hz");
    f->OnParameterDisplay(1, 5, 3, 8, 0.0f, 986);   // not a text slot
    f->OnParameterDisplay(1, 5, -1, 8, 0.0f, 981);  // no parameter
    f->OnParameterDisplay(1, 5, 3, 8, 0.0f, -1);
    EXPECT_EQ(f->TextSlot(981), "1234.50 Hz");
}

TEST(AudioFilter, KeyStateReports) {
    auto f = MakeFilter();
    KeyStateRecorder rec;
    f->SetNotifier(&rec);
    const std::uint8_t on60[2] = {60, 0x90};
    f->OnModuleData(0, 40, 0, on60, 2);
    f->OnModuleData(0, 40, 0, on60, 2);
    EXPECT_EQ(rec.states, (std::vector<std::pair<int, int>>{{60, 1}, {60, 0}}));
    rec.states.clear();
    f->SetMultiLayout(2, 60);
    const std::uint8_t on72[2] = {72, 0x90};
    const std::uint8_t on48[2] = {48, 0x90};
    f->OnModuleData(0, 40, 0, on72, 2);
    f->OnModuleData(0, 40, 0, on72, 2);   // repeated, but at or above the split key
    f->OnModuleData(0, 40, 0, on48, 2);
    EXPECT_EQ(rec.states, (std::vector<std::pair<int, int>>{{48, 1}}));
}

TEST(AudioFilter, ModuleDataFillsOutputValues) {
    auto f = MakeFilter();
    auto u32 = [](std::uint32_t v) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                         static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    };
    std::vector<std::uint8_t> nebulo;
    for (std::uint32_t w : {8192u, 16384u, 0u, 16384u}) {
        auto b = u32(w);
        nebulo.insert(nebulo.end(), b.begin(), b.end());
    }
    f->OnModuleData(1, 25, 0, nebulo.data(), 16);
    f->OnModuleData(2, 24, 0, u32(31).data(), 4);
    f->OnModuleData(2, 23, 0, u32(4096).data(), 4);
    EXPECT_FLOAT_EQ(f->OutputValue(0), 0.5f);
    EXPECT_FLOAT_EQ(f->OutputValue(1), 1.0f);
    EXPECT_FLOAT_EQ(f->OutputValue(2), -1.0f);
    EXPECT_FLOAT_EQ(f->OutputValue(3), 1.0f);
    EXPECT_FLOAT_EQ(f->OutputValue(10), 31.0f * (1.0f / 31.0f));
    EXPECT_FLOAT_EQ(f->OutputValue(11), 0.25f);
    f->OnModuleData(1, 25, 0, nebulo.data(), 3);   // too short: ignored
    EXPECT_FLOAT_EQ(f->OutputValue(0), 0.5f);
}

TEST(AudioFilter, ParameterRangeIsChecked) {
    auto f = MakeFilter();
    f->SetParameter(1, 0.75f);   // a plain module parameter reads back what was set
    EXPECT_EQ(f->GetParameter(1), 0.75f);
    f->SetParameter(986, 1.0f);
    f->SetParameter(-1, 1.0f);
    EXPECT_EQ(f->GetParameter(986), 0.0f);
    EXPECT_EQ(f->GetParameterText(-3), "");
    EXPECT_EQ(f->GetParameterName(5000), "");
    EXPECT_TRUE(f->HasAutomation(248));
    EXPECT_FALSE(f->HasAutomation(249));
    EXPECT_EQ(f->GetOutputChannelName(1), "2");
}

TEST(EngineState, RoundTripAndFraming) {
    auto f = MakeFilter();
    std::vector<std::uint8_t> blob;
    f->GetStateInformation(blob);
    ParsedState parsed;
    ASSERT_TRUE(ParseEngineState(blob.data(), blob.size(), parsed));
    EXPECT_EQ(std::memcmp(blob.data() + 4, "MULTI", 6), 0);
    const std::uint32_t expected[3][3] = {{kChunkInfo, kChunkMult, kChunkCmul},
                                          {kChunkInfo, kChunkProg, kChunkCach},
                                          {kChunkInfo, kChunkProg, kChunkCach}};
    for (int s = 0; s < 3; ++s) {
        const StateSection& section = parsed.sections[s];
        ASSERT_EQ(section.chunks.size(), 3u);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(section.chunks[c].id, expected[s][c]);
        EXPECT_EQ(section.chunks[0].length, 12u);
    }
    EXPECT_TRUE(f->SetStateAsync(blob.data(), blob.size()));
    std::vector<std::uint8_t> again;
    f->GetStateInformation(again);
    EXPECT_EQ(again, blob);
}

TEST(EngineState, RefusesShortOrMalformedBlobs) {
    auto f = MakeFilter();
    std::vector<std::uint8_t> good;
    f->GetStateInformation(good);
    // A blob whose version differs, to see whether anything was applied.
    std::vector<std::uint8_t> marked = good;
    const float version = 2.5f;
    std::memcpy(marked.data(), &version, 4);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> blob;
    };
    std::vector<Case> cases;
    // Cut before any chunk lies whole inside the blob: nothing to load.
    for (std::size_t cut : {std::size_t{1}, std::size_t{4}, std::size_t{9}, std::size_t{20}})
        cases.push_back({"cut", std::vector<std::uint8_t>(marked.begin(), marked.begin() + static_cast<long>(cut))});
    {
        auto b = marked;
        b[4] = 'X';   // section name
        cases.push_back({"name", b});
    }
    {
        auto b = marked;
        b[10] ^= 0xFF;   // first chunk marker
        cases.push_back({"marker", b});
    }
    {
        auto b = marked;
        b[18] = 0xFF;    // first chunk length runs past the end
        b[19] = 0xFF;
        cases.push_back({"length", b});
    }
    for (const Case& c : cases) {
        EXPECT_FALSE(f->SetStateAsync(c.blob.data(), c.blob.size())) << c.what << " " << c.blob.size();
        EXPECT_EQ(f->StateVersion(), 0.0f) << c.what;
    }
    // Cut after whole chunks: still refused whole, and the answer says the blob was cut.
    {
        auto b = marked;
        // Extension count of the last section says 1000 records that are not there.
        b[b.size() - 4] = 0xE8;
        b[b.size() - 3] = 0x03;
        EXPECT_EQ(f->SetStateDeferred(b.data(), b.size()), StateResult::Cut);
        EXPECT_EQ(f->StateVersion(), 0.0f);
        std::vector<std::uint8_t> cut(marked.begin(), marked.end() - 1);
        EXPECT_EQ(f->SetStateDeferred(cut.data(), cut.size()), StateResult::Cut);
        EXPECT_EQ(f->StateVersion(), 0.0f);
        std::vector<std::uint8_t> again;
        f->GetStateInformation(again);
        EXPECT_EQ(again, good);
    }
    EXPECT_FALSE(f->SetStateAsync(nullptr, 100));
    EXPECT_FALSE(f->SetStateAsync(marked.data(), 0));
    // A longer buffer holding a good blob is read within its own framing.
    auto longer = marked;
    longer.resize(longer.size() + 50, 0xCC);
    EXPECT_TRUE(f->SetStateAsync(longer.data(), longer.size()));
    EXPECT_EQ(f->StateVersion(), 2.5f);
}

TEST(AudioFilter, HostWritesDuringALoadRunAfterIt) {
    // A loading scope as a state load on another thread takes it: a host write made
    // inside it is neither lost nor run in the middle of the load.
    struct Probe : SpyFilter {
        void Load(float loaded, float written) {
            LoadingScope scope(*this);
            SetParameter(10, loaded);   // what the load itself writes
            SetParameterFromHost(10, written);
            // A host write from another thread (the audio thread) returns at once and waits too.
            std::thread host([&] { hostAccepted = SetParameterFromHost(11, written); });
            host.join();
            loadingSeen = IsLoading();
            valueInside = Parameters()->Value(10);
            otherInside = Parameters()->Value(11);
        }
        bool loadingSeen = false;
        bool hostAccepted = false;
        float valueInside = 0.0f;
        float otherInside = 0.0f;
    };
    auto p = std::make_unique<Probe>();
    p->Initialise();
    p->SetParameterFromHost(10, 0.5f);
    EXPECT_EQ(p->GetParameter(10), 0.5f);
    std::thread t([&] { p->Load(0.25f, 0.75f); });
    t.join();
    EXPECT_TRUE(p->loadingSeen);
    EXPECT_TRUE(p->hostAccepted);
    EXPECT_EQ(p->valueInside, 0.25f);
    EXPECT_NE(p->otherInside, 0.75f);
    EXPECT_FALSE(p->IsLoading());
    EXPECT_EQ(p->GetParameter(10), 0.75f);
    EXPECT_EQ(p->Parameters()->Value(11), 0.75f);
    // Writes that are not numbers are refused.
    for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_FALSE(p->SetParameterFromHost(10, bad));
        EXPECT_EQ(p->GetParameter(10), 0.75f);
    }
}

TEST(AudioFilter, AFullQueueOfWaitingWritesHoldsOtherThreadsBackAndKeepsTheAudioThreadsLatestValues) {
    struct Probe : SpyFilter {
        // A state load that lasts until released.
        void HoldLoad(std::atomic<bool>& inside, std::atomic<bool>& release) {
            LoadingScope scope(*this);
            inside.store(true);
            while (!release.load())
                std::this_thread::yield();
        }
    };
    constexpr int kTotal = static_cast<int>(HostWriteQueue::kCapacity) + 500;
    auto value = [](int i) { return static_cast<float>(i) / static_cast<float>(kTotal); };
    struct Case {
        const char* what;
        bool audioThreadWrites;
    };
    // The audio thread never waits: past a full queue the latest value of each parameter is kept.
    for (const Case& c : {Case{"message thread", false}, Case{"audio thread", true}}) {
        auto p = std::make_unique<Probe>();
        p->Initialise();
        std::atomic<bool> inside{false}, release{false};
        std::atomic<int> written{0};
        std::thread loader([&] { p->HoldLoad(inside, release); });
        while (!inside.load())
            std::this_thread::yield();
        std::thread writer([&] {
            if (c.audioThreadWrites) {
                std::vector<float> l, r;
                Render(*p, l, r, 32);   // this thread renders from now on
            }
            for (int i = 1; i <= kTotal; ++i) {
                p->SetParameterFromHost(10, value(i));
                written.store(i);
            }
        });
        if (!c.audioThreadWrites) {
            // The writer fills the queue, then waits: nothing runs, nothing is lost.
            while (written.load() < static_cast<int>(HostWriteQueue::kCapacity))
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_LT(written.load(), kTotal);
        } else {
            while (written.load() < kTotal)
                std::this_thread::yield();
        }
        release.store(true);
        loader.join();
        writer.join();
        EXPECT_EQ(p->Parameters()->Value(10), value(kTotal)) << c.what;
        if (c.audioThreadWrites) {
            // Once applied, later writes take the queue again and still end on the newest value.
            p->SetParameterFromHost(10, 0.125f);
            p->SetParameterFromHost(10, 0.375f);
            EXPECT_EQ(p->Parameters()->Value(10), 0.375f) << c.what;
        }
    }
}

TEST(AudioFilter, InstancesAreIndependent) {
    // Destroying one filter leaves another able to load a state from another thread and render.
    auto a = MakeFilter();
    auto b = MakeFilter();
    std::vector<std::uint8_t> blob;
    b->GetStateInformation(blob);
    const float version = 7.0f;
    std::memcpy(blob.data(), &version, 4);
    a.reset();
    bool loaded = false;
    std::thread t([&] { loaded = b->SetStateAsync(blob.data(), blob.size()); });
    t.join();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(b->StateVersion(), 7.0f);
    b->Kernel()->SetTestTone(true);
    std::vector<float> l, r;
    Render(*b, l, r, 64);
    EXPECT_NE(l[1], 0.0f);
}

TEST(AudioFilter, ReadsFromAnotherThreadNeverHoldBackTheRenderingThreadsWrites) {
    // A message thread reads values while the rendering thread writes them (as the plug-in's
    // timer reads the output values during automation): every write takes effect at once, on
    // the rendering thread, and another thread then reads the value of the last one.
    auto f = MakeFilter();
    std::vector<float> l, r;
    Render(*f, l, r, 32);   // this thread renders from now on
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::thread reader([&] {
        while (!stop.load()) {
            f->GetParameter(10);
            for (int id = 969; id <= 980; ++id)
                f->GetParameter(id);
            reads.fetch_add(1);
        }
    });
    while (reads.load() < 10)
        std::this_thread::yield();
    int late = 0;
    float value = 0.0f;
    for (int i = 0; i < 20000; ++i) {
        value = static_cast<float>(i % 1000) / 1000.0f;
        f->SetParameterFromHost(10, value);
        late += f->Parameters()->Value(10) != value;
        if (i % 50 == 0)
            Render(*f, l, r, 32);
    }
    stop.store(true);
    reader.join();
    EXPECT_EQ(late, 0) << "of 20000 writes";
    float seen = -1.0f;
    std::thread other([&] { seen = f->GetParameter(10); });
    other.join();
    EXPECT_EQ(seen, f->GetParameter(10)) << "the other thread reads the last write";
}
