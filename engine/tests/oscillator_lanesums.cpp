// Control sums of four voices or more are added eight voices side by side. Values the
// one-voice gather treats apart (below 1e-30, -0, non-finite, no source at all), an audio
// source between control sources on the pitch input and voices without a record inside a
// lane group must give every voice the samples it renders alone.
#include "modulerig.h"

#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/modules/oscillatormodule.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace halcyonx;
using moduletest::Harness;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// What a voice's control sources carry in a block, drawn by voice and block.
const float kValues[] = {0.25f, 1e-35f, -2e-31f, 1e-45f, -0.0f, 0.0f, 9e-31f, -0.6f, kInf, kNaN};
constexpr int kNumValues = sizeof(kValues) / sizeof(kValues[0]);

float Value(int voice, int block, int source) {
    const int i = (voice * 7 + block * 3 + source * 5) % kNumValues;
    // Non-finite values only now and then, so the sums around them are compared too.
    if (std::isfinite(kValues[i]) || (block + voice) % 6 == 0)
        return kValues[i];
    return 0.125f;
}

// One voice rendered alone and with the others.
struct Pair {
    std::unique_ptr<Harness> single, batched;
    ModuleOutput* controls[2][5] = {};
    float* audio[2] = {};
};

} // namespace

TEST(OscillatorLaneSums, VoicesTogetherGetTheSumsOfVoicesAlone) {
    const bool saved = VoiceLanesUseAvx();
    // Voice counts that fill lane groups and leave some lanes empty; some voices absent.
    const struct {
        int voices;
        int absent;   // every absent-th voice has no record (0: none)
    } cases[] = {{4, 0}, {5, 0}, {8, 3}, {9, 0}, {17, 4}, {32, 5}};
    for (const bool avx : {false, true})
    for (const auto& c : cases) {
        if (avx && !ProcessorHasAvx())
            continue;
        SetVoiceLanesAvx(avx);
        SCOPED_TRACE(testing::Message() << c.voices << " voices, AVX " << avx);
        std::vector<Pair> pairs;
        for (int v = 0; v < c.voices; ++v) {
            Pair p;
            for (int k = 0; k < 2; ++k) {
                auto h = std::make_unique<Harness>(3, moduletest::OscParams(kRoleSaw, v % 3, 0), 48000.0f, v);
                h->Connect(0);
                h->Connect(4);
                // Pitch: a key, a zero-amount source, an audio source between control sources, no source.
                p.controls[k][0] = h->AddControl(0, 0.0f, 16384, 0x31);
                p.controls[k][1] = h->AddControl(0, 0.0f, 0);
                p.audio[k] = h->AddAudio(0, 0, 0x31);
                p.controls[k][2] = h->AddControl(0, 0.0f, 8192);
                h->AddSource(0, nullptr, 4096);
                // Input 1 (all control sources) and the width.
                p.controls[k][3] = h->AddControl(1, 0.0f, 12000);
                p.controls[k][4] = h->AddControl(2, 0.0f, 12288);
                (k == 0 ? p.single : p.batched) = std::move(h);
            }
            auto& a = p.single->As<OscillatorRecord>();
            auto& b = p.batched->As<OscillatorRecord>();
            b.sawPhase = a.sawPhase;
            b.syncPhase = a.syncPhase;
            pairs.push_back(std::move(p));
        }
        const auto present = [&](int v) { return c.absent == 0 || v % c.absent != 1; };
        for (int block = 0; block < 40; ++block) {
            for (int v = 0; v < c.voices; ++v)
                for (int k = 0; k < 2; ++k) {
                    for (int s = 0; s < 5; ++s)
                        pairs[v].controls[k][s]->value = Value(v, block, s);
                    for (int i = 0; i < 32; ++i)
                        pairs[v].audio[k][i] = std::sin(0.05f * static_cast<float>(block * 32 + i + v));
                }
            std::vector<ConnectionRecord> recs;
            std::uint8_t counts[16] = {};
            std::vector<std::vector<ModuleOutput*>> srcs(c.voices);
            for (int g = 0; g < 16; ++g) {
                counts[g] = static_cast<std::uint8_t>(pairs[0].batched->groups[g].size());
                for (auto& in : pairs[0].batched->groups[g])
                    recs.push_back(in.rec);
                for (int v = 0; v < c.voices; ++v)
                    for (auto& in : pairs[v].batched->groups[g])
                        srcs[v].push_back(in.src);
            }
            std::vector<ModuleRecord*> records;
            std::vector<ModuleOutput* const*> sources;
            for (int v = 0; v < c.voices; ++v) {
                records.push_back(present(v) ? pairs[v].batched->record : nullptr);
                sources.push_back(srcs[v].data());
                if (present(v))
                    pairs[v].single->Render();
            }
            RenderOscillators(records.data(), sources.data(), c.voices, recs.data(), counts);
            for (int v = 0; v < c.voices; ++v) {
                if (!present(v))
                    continue;
                for (int o : {0, 4})
                    ASSERT_EQ(std::memcmp(pairs[v].single->Audio(o).Buffer(), pairs[v].batched->Audio(o).Buffer(),
                                          32 * sizeof(float)),
                              0)
                        << "block " << block << " voice " << v << " output " << o;
            }
        }
    }
    SetVoiceLanesAvx(saved);
}
