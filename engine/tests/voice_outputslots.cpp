// The voice output keeps its slot's connection facts (layout, amounts, factors) between
// blocks and renders the voices of a slot in one call: kept facts must follow every edit
// of the connection list, and one call must write the buses as voice-by-voice renders do.
#include "modulerig.h"

#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/modules/voiceoutputmodule.h"

#include <cstring>

using namespace moduletest;

namespace {

// Input groups of a voice output: 0 audio, 2 tremolo, 3 a control whose amount is the
// tremolo depth, 4 envelope, 5 audio-rate gain.
constexpr int kGroups[] = {0, 2, 3, 4, 5};

std::vector<int> Params() {
    std::vector<int> p(11, 0);
    p[7] = 12288;
    return p;
}

// One slot's connection list (shared by its voices) and one voice's sources, in arrays
// that stay put so that the record's kept facts are what a render sees.
struct Slot {
    std::vector<ConnectionRecord> records;
    std::uint8_t counts[16] = {};

    explicit Slot(const std::vector<int>& perGroup) {
        for (int g : kGroups)
            counts[g] = static_cast<std::uint8_t>(perGroup[g]);
        int total = 0;
        for (int g = 0; g < 6; ++g)
            total += counts[g];
        records.reserve(16);
        for (int k = 0; k < total; ++k) {
            ConnectionRecord r;
            r.descriptor = ConnectionDescriptor::Make(0, 0, 0, 0, 0, 8, 0, 0);
            r.amount = static_cast<std::int16_t>(16384 - 1000 * k);
            records.push_back(r);
        }
    }
    int First(int group) const {
        int f = 0;
        for (int g = 0; g < group; ++g)
            f += counts[g];
        return f;
    }
};

struct Rig {
    Harness h{7, Params(), 48000.0f, 0, 8};
    std::vector<std::unique_ptr<FakeSource>> owned;
    std::vector<ModuleOutput*> sources;

    // Audio on groups 0 and 5 (samples from seed), controls elsewhere; `controlOnAudio`
    // puts a control source on input 0 (the block is skipped).
    Rig(const Slot& slot, int seed, bool controlOnAudio = false) {
        for (int g = 0; g < 6; ++g)
            for (int k = 0; k < slot.counts[g]; ++k) {
                owned.push_back(std::make_unique<FakeSource>());
                AudioOutput& o = owned.back()->out;
                o.pool = &h.context->bufferPool;
                if ((g == 0 && !controlOnAudio) || g == 5) {
                    o.word = kOutputAudio | (kNoBuffer << 12);
                    AcquireOutputBuffer(o);
                    for (int i = 0; i < kBlockSamples; ++i)
                        o.Buffer()[i] = std::sin(0.37f * static_cast<float>(i + seed * 11 + g)) * (g == 5 ? 0.5f : 1.0f);
                } else {
                    o.word = kOutputControl;
                    o.value = 0.1f * static_cast<float>(seed + g);
                }
                sources.push_back(&o);
            }
    }
    // The next block of input samples and control values.
    void Move(int block) {
        for (std::size_t k = 0; k < sources.size(); ++k) {
            ModuleOutput* o = sources[k];
            if (o == nullptr)
                continue;
            if (o->Kind() == kOutputAudio)
                for (int i = 0; i < kBlockSamples; ++i)
                    static_cast<AudioOutput*>(o)->Buffer()[i] *= -0.97f;
            else
                o->value = 0.8f * std::cos(0.5f * static_cast<float>(block + static_cast<int>(k)));
        }
    }
    VoiceOutputRecord& Record() { return h.As<VoiceOutputRecord>(); }
};

struct Buses {
    float d[4][kBlockSamples] = {};
};

void Render(Rig& v, const Slot& s, float* first, float* second) {
    SetVoiceOutputDestinations(v.h.record, first, second);
    FindModuleType(7)->render(v.h.record, s.records.data(), v.sources.data(), s.counts);
}

} // namespace

// Edits of every kind the list sees between blocks (amounts, a curve, a connection taken
// out, so the counts change under the same record array): a record that keeps its facts
// renders what a record that works them out every block renders, and the edits are heard.
TEST(VoiceOutputSlots, KeptConnectionFactsFollowEveryEdit) {
    struct Edit {
        int block;
        const char* what;
        void (*apply)(Slot&);
    };
    const Edit edits[] = {
        {3, "audio amount", [](Slot& s) { s.records[s.First(0)].amount = 9000; }},
        {5, "tremolo amount", [](Slot& s) { s.records[s.First(2)].amount = -12000; }},
        {7, "tremolo depth (the record before the envelope's)", [](Slot& s) { s.records[s.First(3)].amount = 4000; }},
        {9, "envelope curve", [](Slot& s) { s.records[s.First(4)].shape = 3; }},
        {11, "audio-rate gain amount", [](Slot& s) { s.records[s.First(5)].amount = 20000; }},
        {13, "tremolo taken out",
         [](Slot& s) {
             s.records.erase(s.records.begin() + s.First(2));
             s.counts[2] = 0;
         }},
    };
    const std::vector<int> layout = {1, 0, 1, 1, 1, 1};
    Slot keptSlot(layout), freshSlot(layout), plainSlot(layout);
    Rig kept(keptSlot, 1), fresh(freshSlot, 1), plain(plainSlot, 1);
    const ConnectionRecord* array = keptSlot.records.data();
    Buses a, b, c;
    for (int block = 0; block < 16; ++block) {
        SCOPED_TRACE(block);
        bool removed = false;
        for (const Edit& e : edits)
            if (e.block == block) {
                e.apply(keptSlot);
                e.apply(freshSlot);
                removed = removed || keptSlot.counts[2] == 0;
            }
        if (removed) {   // the taken-out connection's source goes with it
            kept.sources.erase(kept.sources.begin() + keptSlot.First(2));
            fresh.sources.erase(fresh.sources.begin() + freshSlot.First(2));
        }
        ASSERT_EQ(keptSlot.records.data(), array);
        fresh.Record().keyCount = -1;
        Render(kept, keptSlot, a.d[0], a.d[1]);
        Render(fresh, freshSlot, b.d[0], b.d[1]);
        Render(plain, plainSlot, c.d[0], c.d[1]);
        EXPECT_EQ(std::memcmp(a.d, b.d, sizeof a.d), 0);
        EXPECT_EQ(kept.Record().previousGain, fresh.Record().previousGain);
        if (block >= 3) {
            EXPECT_NE(std::memcmp(a.d[0], c.d[0], sizeof a.d[0]), 0) << "the edits change the sound";
        }
        for (Rig* v : {&kept, &fresh, &plain})
            v->Move(block);
    }
}

// Voices of one slot rendered in one call equal the same voices rendered one after the
// other: on one pair of buses, on pairs that change from voice to voice (the second bus
// copied at each change), with a voice whose block is skipped, at both lane widths.
TEST(VoiceOutputSlots, OneCallForTheVoicesWritesTheBusesAsVoiceByVoice) {
    struct Case {
        const char* name;
        std::vector<int> pair;   // bus pair of each voice
        int skipped;             // voice with a control source on its audio input, or -1
    };
    const Case cases[] = {
        {"one pair", {0, 0, 0, 0, 0, 0}, -1},
        {"pairs changing", {0, 0, 1, 1, 0, 0}, -1},
        {"a pair of its own for the last voice", {0, 0, 0, 0, 0, 1}, -1},
        {"a skipped voice last", {0, 0, 0, 0, 0, 0}, 5},
        {"a skipped voice between pairs", {0, 0, 1, 0, 0, 0}, 2},
    };
    const bool saved = VoiceLanesUseAvx();
    for (bool avx : {false, true}) {
        if (avx && !ProcessorHasAvx())
            continue;
        SetVoiceLanesAvx(avx);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (avx ? " (AVX)" : " (SSE2)"));
            Slot slot({1, 0, 1, 1, 1, 0});
            const int n = static_cast<int>(c.pair.size());
            std::vector<std::unique_ptr<Rig>> one, many;
            for (int v = 0; v < n; ++v) {
                one.push_back(std::make_unique<Rig>(slot, v + 2, v == c.skipped));
                many.push_back(std::make_unique<Rig>(slot, v + 2, v == c.skipped));
            }
            Buses a, b;
            for (float* d : {&a.d[0][0], &b.d[0][0]})
                for (int i = 0; i < 4 * kBlockSamples; ++i)
                    d[i] = 0.25f;   // what the second buses held before
            for (int block = 0; block < 4; ++block) {
                SCOPED_TRACE(block);
                std::vector<ModuleRecord*> records;
                std::vector<ModuleOutput* const*> sources;
                for (int v = 0; v < n; ++v) {
                    const int p = c.pair[v];
                    Render(*one[v], slot, a.d[2 * p], a.d[2 * p + 1]);
                    SetVoiceOutputDestinations(many[v]->h.record, b.d[2 * p], b.d[2 * p + 1]);
                    records.push_back(many[v]->h.record);
                    sources.push_back(many[v]->sources.data());
                }
                FindModuleType(7)->renderVoices(records.data(), sources.data(), n, slot.records.data(), slot.counts);
                ASSERT_EQ(std::memcmp(a.d, b.d, sizeof a.d), 0);
                for (int v = 0; v < n; ++v) {
                    one[v]->Move(block);
                    many[v]->Move(block);
                }
            }
            float energy = 0.0f;
            for (float x : a.d[0])
                energy += x * x;
            EXPECT_GT(energy, 0.0f);
        }
    }
    SetVoiceLanesAvx(saved);
}

// A slot with one connection on each of inputs 0, 2 and 4 and none on 1 and 5 renders on
// counts known beforehand; it must sound as the same slot with a silent extra connection
// (a missing source on input 5), which renders on the counts it reads, in every case the
// render tells apart, voice by voice and in one call, at both lane widths.
TEST(VoiceOutputSlots, UsualSingleConnectionsRenderAsTheGeneralCounts) {
    struct Case {
        const char* name;
        bool controlOnAudio;
        bool silentAudio;      // audio amount 0
        bool noEnvelope;       // the envelope's source missing
        bool noBuses;
    };
    const Case cases[] = {
        {"sounding", false, false, false, false},
        {"control source on the audio input", true, false, false, false},
        {"audio amount 0", false, true, false, false},
        {"envelope source missing", false, false, true, false},
        {"no buses", false, false, false, true},
    };
    const bool saved = VoiceLanesUseAvx();
    for (bool avx : {false, true}) {
        if (avx && !ProcessorHasAvx())
            continue;
        SetVoiceLanesAvx(avx);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (avx ? " (AVX)" : " (SSE2)"));
            Slot usual({1, 0, 1, 0, 1, 0}), general({1, 0, 1, 0, 1, 1});
            for (Slot* s : {&usual, &general})
                if (c.silentAudio)
                    s->records[s->First(0)].amount = 0;
            constexpr int kVoices = 3;
            std::vector<std::unique_ptr<Rig>> u, g;
            for (int v = 0; v < kVoices; ++v) {
                u.push_back(std::make_unique<Rig>(usual, v + 1, c.controlOnAudio));
                g.push_back(std::make_unique<Rig>(general, v + 1, c.controlOnAudio));
                g[v]->sources[general.First(5)] = nullptr;
                if (c.noEnvelope) {
                    u[v]->sources[usual.First(4)] = nullptr;
                    g[v]->sources[general.First(4)] = nullptr;
                }
            }
            Buses a, b;
            for (int block = 0; block < 5; ++block) {
                SCOPED_TRACE(block);
                // Voice 0 alone, voices 1 and 2 in one call.
                Render(*u[0], usual, c.noBuses ? nullptr : a.d[0], c.noBuses ? nullptr : a.d[1]);
                Render(*g[0], general, c.noBuses ? nullptr : b.d[0], c.noBuses ? nullptr : b.d[1]);
                ModuleRecord* ur[2] = {u[1]->h.record, u[2]->h.record};
                ModuleRecord* gr[2] = {g[1]->h.record, g[2]->h.record};
                ModuleOutput* const* us[2] = {u[1]->sources.data(), u[2]->sources.data()};
                ModuleOutput* const* gs[2] = {g[1]->sources.data(), g[2]->sources.data()};
                for (int v = 1; v < kVoices; ++v) {
                    SetVoiceOutputDestinations(u[v]->h.record, c.noBuses ? nullptr : a.d[2], c.noBuses ? nullptr : a.d[3]);
                    SetVoiceOutputDestinations(g[v]->h.record, c.noBuses ? nullptr : b.d[2], c.noBuses ? nullptr : b.d[3]);
                }
                FindModuleType(7)->renderVoices(ur, us, 2, usual.records.data(), usual.counts);
                FindModuleType(7)->renderVoices(gr, gs, 2, general.records.data(), general.counts);
                ASSERT_EQ(std::memcmp(a.d, b.d, sizeof a.d), 0);
                for (int v = 0; v < kVoices; ++v) {
                    EXPECT_EQ(std::memcmp(&u[v]->Record().previousGain, &g[v]->Record().previousGain, sizeof(float)), 0);
                    EXPECT_EQ(u[v]->Record().renderedOnce, g[v]->Record().renderedOnce);
                    u[v]->Move(block);
                    g[v]->Move(block);
                }
            }
            if (&c == &cases[0]) {
                float energy = 0.0f;
                for (float x : a.d[0])
                    energy += x * x;
                EXPECT_GT(energy, 0.0f);
            }
        }
    }
    SetVoiceLanesAvx(saved);
}
