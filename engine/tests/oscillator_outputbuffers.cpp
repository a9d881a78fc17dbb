// An oscillator output's buffer changed between blocks (released, or given another one by
// the kernel): the next block is written where the output's buffer now is, and nowhere
// else, as by an oscillator whose output kept its buffer. Likewise a source whose buffer
// changed is read where it is now.
#include "modulerig.h"

#include "engine/src/kernel/dspfunctions.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace halcyonx;
using moduletest::Harness;

namespace {

struct BufferCase {
    const char* name;
    int output;     // 0: the saw, 4: the sync stream
    bool another;   // true: a buffer at another index at once; false: none for two blocks, then one
};

const BufferCase kBufferCases[] = {
    {"output 0 moves", 0, true},
    {"output 4 moves", 4, true},
    {"output 0 released and given one again", 0, false},
    {"output 4 released and given one again", 4, false},
};

struct Voice {
    std::unique_ptr<Harness> h;
    ModuleOutput* key = nullptr;
    float* pitchAudio = nullptr;
};

// The per-sample path (an audio pitch source), so output 4 carries a sync stream each block.
Voice MakeVoice() {
    Voice v;
    v.h = std::make_unique<Harness>(3, moduletest::OscParams(kRoleSaw), 48000.0f, 2);
    v.h->Connect(0);
    v.h->Connect(4);
    v.key = v.h->AddControl(0, 0.3f, 16384, 0x31);
    v.pitchAudio = v.h->AddAudio(0, 200, 0x31);
    return v;
}

// One voice through the slot render the kernel calls.
void RenderSlot(Harness& h) {
    std::vector<ConnectionRecord> recs;
    std::vector<ModuleOutput*> srcs;
    std::uint8_t counts[16] = {};
    for (int g = 0; g < 16; ++g) {
        counts[g] = static_cast<std::uint8_t>(h.groups[g].size());
        for (auto& in : h.groups[g]) {
            recs.push_back(in.rec);
            srcs.push_back(in.src);
        }
    }
    ModuleRecord* records[1] = {h.record};
    ModuleOutput* const* sources[1] = {srcs.data()};
    RenderOscillators(records, sources, 1, recs.data(), counts);
}

} // namespace

TEST(OscillatorOutputBuffers, OutputBufferChangedBetweenBlocksIsWrittenWhereItIsNow) {
    const bool saved = VoiceLanesUseAvx();
    for (const bool avx : {false, true}) {
        if (avx && !ProcessorHasAvx())
            continue;
        SetVoiceLanesAvx(avx);
        for (const BufferCase& c : kBufferCases) {
            Voice moved = MakeVoice(), kept = MakeVoice();
            auto& a = moved.h->As<OscillatorRecord>();
            auto& b = kept.h->As<OscillatorRecord>();
            b.sawPhase = a.sawPhase;
            b.syncPhase = a.syncPhase;
            AudioOutput holder{};   // takes the freed buffer, so ours comes back at another index
            holder.word = kOutputAudio | (kNoBuffer << 12);
            holder.pool = &moved.h->context->bufferPool;
            float* old = nullptr;
            for (int block = 0; block < 12; ++block) {
                AudioOutput& out = moved.h->Audio(c.output);
                if (block == 4) {
                    old = out.Buffer();
                    ReleaseOutputBuffer(out);
                    AcquireOutputBuffer(holder);
                    if (c.another)
                        AcquireOutputBuffer(out);
                    for (int i = 0; i < 32; ++i)
                        old[i] = 123.0f;   // the old buffer now belongs to another output
                }
                if (block == 6 && !c.another) {
                    AcquireOutputBuffer(out);
                    // Kept in step: the reference had no buffer there for those two blocks either.
                    AudioOutput& ref = kept.h->Audio(c.output);
                    ReleaseOutputBuffer(ref);
                    AcquireOutputBuffer(ref);
                }
                if (block == 4 && !c.another) {
                    AudioOutput& ref = kept.h->Audio(c.output);
                    ReleaseOutputBuffer(ref);
                }
                for (Voice* v : {&moved, &kept}) {
                    v->key->value = 0.3f + 0.01f * static_cast<float>(block);
                    for (int i = 0; i < 32; ++i)
                        v->pitchAudio[i] = std::sin(0.2f * static_cast<float>(block * 32 + i));
                    RenderSlot(*v->h);
                }
                for (int i = 0; old != nullptr && i < 32; ++i) {
                    ASSERT_EQ(old[i], 123.0f) << c.name << ", " << (avx ? "AVX" : "SSE2") << ", block " << block
                                              << ": the released buffer was written";
                }
                const float* now = out.Buffer();
                const float* ref = kept.h->Audio(c.output).Buffer();
                ASSERT_EQ(now == nullptr, ref == nullptr) << c.name << ", block " << block;
                if (c.another && block >= 4) {
                    ASSERT_NE(now, old) << c.name << ": the buffer did not move";
                }
                if (now != nullptr) {
                    ASSERT_EQ(std::memcmp(now, ref, 32 * sizeof(float)), 0)
                        << c.name << ", " << (avx ? "AVX" : "SSE2") << ", block " << block;
                }
            }
        }
    }
    SetVoiceLanesAvx(saved);
}

namespace {

struct SourceCase {
    const char* name;
    int group;    // 0: pitch modulation, 3: sync, 5: input B
    int amount;
};

const SourceCase kSourceCases[] = {
    {"pitch modulation source", 0, 300},
    {"sync source", 3, 16384},
    {"input B source", 5, -24576},
};

struct SourcedVoice {
    std::unique_ptr<Harness> h;
    AudioOutput* source = nullptr;
};

SourcedVoice MakeSourcedVoice(const SourceCase& c) {
    SourcedVoice v;
    v.h = std::make_unique<Harness>(3, moduletest::OscParams(kRoleSaw, 0, c.group == 3 ? 1 : 0), 48000.0f, 1);
    v.h->Connect(0);
    v.h->AddControl(0, 0.25f, 16384, 0x31);
    v.h->AddAudio(c.group, c.amount);
    v.source = static_cast<AudioOutput*>(v.h->groups[c.group].back().src);
    return v;
}

// Block b's source samples: sync offsets now and then, else a slow sine.
void FeedSource(const SourceCase& c, float* samples, int block) {
    for (int i = 0; i < 32; ++i) {
        const float t = static_cast<float>(block * 32 + i);
        samples[i] = c.group == 3 ? ((block * 32 + i) % 45 == 0 ? 17.5f : 0.0f) : 0.4f * std::sin(0.05f * t);
    }
}

} // namespace

TEST(OscillatorOutputBuffers, SourceBufferChangedBetweenBlocksIsReadWhereItIsNow) {
    const bool saved = VoiceLanesUseAvx();
    for (const bool avx : {false, true}) {
        if (avx && !ProcessorHasAvx())
            continue;
        SetVoiceLanesAvx(avx);
        for (const SourceCase& c : kSourceCases) {
            SourcedVoice moved = MakeSourcedVoice(c), kept = MakeSourcedVoice(c);
            auto& a = moved.h->As<OscillatorRecord>();
            auto& b = kept.h->As<OscillatorRecord>();
            b.sawPhase = a.sawPhase;
            b.syncPhase = a.syncPhase;
            AudioOutput holder{};   // takes the freed buffer, so the source's comes back at another index
            holder.word = kOutputAudio | (kNoBuffer << 12);
            holder.pool = &moved.h->context->bufferPool;
            float* old = nullptr;
            for (int block = 0; block < 12; ++block) {
                if (block == 4) {
                    old = moved.source->Buffer();
                    const std::uint32_t before = moved.source->BufferIndex();
                    ReleaseOutputBuffer(*moved.source);
                    AcquireOutputBuffer(holder);
                    AcquireOutputBuffer(*moved.source);
                    moved.source->word = (moved.source->word & ~0xFu) | kOutputAudio;
                    ASSERT_NE(moved.source->BufferIndex(), before);
                }
                FeedSource(c, moved.source->Buffer(), block);
                FeedSource(c, kept.source->Buffer(), block);
                for (int i = 0; old != nullptr && i < 32; ++i)
                    old[i] = c.group == 3 ? 40.0f : 0.9f;   // what the buffer's new owner holds
                RenderSlot(*moved.h);
                RenderSlot(*kept.h);
                ASSERT_EQ(std::memcmp(moved.h->Audio(0).Buffer(), kept.h->Audio(0).Buffer(), 32 * sizeof(float)), 0)
                    << c.name << ", " << (avx ? "AVX" : "SSE2") << ", block " << block;
            }
        }
    }
    SetVoiceLanesAvx(saved);
}
