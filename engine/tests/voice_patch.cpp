// The voice's sound end to end: a default-like program posted as kernel messages.
#include "defaultpatch.h"
#include "modulerig.h"

#include "engine/src/kernel/denormalguard.h"
#include "engine/src/kernel/dspfunctions.h"

#include <xmmintrin.h>

using namespace halcyonx;

namespace {

std::unique_ptr<halxtest::SpyKernel> PatchKernel(float sr = 48000.0f) {
    auto k = halxtest::MakeSpyKernel();
    k->SetSampleRate(sr);
    moduletest::PostDefaultPatch(*k);
    return k;
}

// Keeps the left channel only, so the result holds 32 samples per block: 512 blocks give 16384
// samples.
std::vector<float> Render(SoftwareKernel& k, int blocks) {
    std::vector<float> out;
    float l[32], r[32];
    for (int b = 0; b < blocks; ++b) {
        halxtest::RenderBlock(k, l, r);
        out.insert(out.end(), l, l + 32);
    }
    return out;
}

// Counts every voice whose state is not free, so a voice still fading after its note-off is
// included until it gives itself up.
int PlayingVoices(HalcyonXKernel& k) {
    int n = 0;
    for (int i = 0; i < kNumVoices; ++i)
        n += k.GetVoice(i).State() != kVoiceFree ? 1 : 0;
    return n;
}

} // namespace

TEST(VoicePatch, NotePeakLiesAtItsPitch) {
    for (int key : {45, 57, 69, 76}) {
        auto k = PatchKernel();
        k->PostMessage(moduletest::NoteOnMessage(0, key));
        // Drops the first 640 samples, about 13 ms, so the spectrum is not taken over the note's
        // start.
        Render(*k, 20);
        auto x = Render(*k, 512);
        ASSERT_EQ(PlayingVoices(*k), 1);
        // Key 60 gives 440 * 2 * 0.2973, about 261.6 Hz; key 69 is nine semitones higher, about
        // 440 Hz.
        const double expected = 440.0 * 2.0 * 0.2973 * SemitoneRatio(static_cast<float>(key - 60));
        // The lowest strong line is the fundamental; oscillator 2 sits 0.5 % above (fine 9011),
        // so the two saws beat and the strongest line may be a harmonic.
        const auto mag = moduletest::Spectrum(x);
        // The search starts at bin 3 so that an offset near 0 Hz cannot pass for the fundamental.
        const double strongest = *std::max_element(mag.begin() + 3, mag.end());
        std::size_t first = 3;
        while (first < mag.size() && mag[first] < 0.2 * strongest)
            ++first;
        const double binHz = 48000.0 / (2.0 * static_cast<double>(mag.size()));
        // The scan stops where the line first rises past the threshold, which can be short of its
        // top, hence two bins of slack on top of the 1 %.
        EXPECT_NEAR(static_cast<double>(first) * binHz, expected, expected * 0.01 + 2.0 * binHz) << key;
        const double peak = moduletest::PeakFrequency(mag, 48000.0);
        const double harmonic = std::round(peak / expected);
        // A peak below half the expected pitch rounds to harmonic 0, which the comparison below
        // could not judge sensibly.
        EXPECT_GE(harmonic, 1.0);
        EXPECT_NEAR(peak, harmonic * expected, harmonic * expected * 0.008) << key;
        float maxAbs = 0.0f;
        for (float v : x)
            maxAbs = std::max(maxAbs, std::fabs(v));
        EXPECT_GT(maxAbs, 0.05f);
        EXPECT_LT(maxAbs, 20.0f);
    }
}

TEST(VoicePatch, AttackTimeAndReleaseFreesTheVoice) {
    auto k = PatchKernel();
    // Taken before the note, as the baseline for both the two oscillators in use and their return.
    const int freeOscillators = k->Pool(0).FreeCount();
    // Envelope 2 (slot 6) attack 5461/16384: about 119 ms.
    k->PostMessage(halxtest::SetParameterMessage(1, 0, 6, 0, 8, 5461));
    k->PostMessage(moduletest::NoteOnMessage(0, 60));
    // The amplifier envelope of the sounding voice, block by block.
    int voice = -1;
    std::vector<float> level;
    // 400 blocks of 32 samples last about 267 ms, well past the 119 ms attack.
    for (int b = 0; b < 400; ++b) {
        halxtest::RenderBlock(*k);
        if (voice < 0)
            for (int i = 0; i < kNumVoices; ++i)
                if (k->GetVoice(i).State() != kVoiceFree)
                    voice = i;
        ASSERT_GE(voice, 0);
        Program* p = k->GetProgram(0);
        // Records are indexed by the slot's position in the program's connections, not by the slot
        // number, so slot 6 has to be looked up.
        const ModuleOutput* env = GetModuleOutput(k->GetVoice(voice).records[p->connections.PositionOf(6)], 0);
        ASSERT_NE(env, nullptr);
        level.push_back(env->value);
    }
    EXPECT_EQ(k->Pool(0).FreeCount(), freeOscillators - 2);
    // Counts blocks of 0.667 ms. The formula below gives about 110 ms, or some 166 blocks; a level
    // that never arrives leaves 400 and fails.
    std::size_t reached = 0;
    while (reached < level.size() && level[reached] < 0.98f)
        ++reached;
    // 1.111 (1 - 0.1^(t / tA)) passes 0.98 at t = 0.93 tA; the curve's level is 1 after tA.
    EXPECT_NEAR(static_cast<double>(reached) * 32.0 / 48.0, 119.0 * std::log10(1.0 / (1.0 - 0.98 / 1.111111)), 2.0);
    EXPECT_GT(level.back(), 0.98253f);   // decaying towards sustain 1.0 (0.98253)
    EXPECT_LT(level.back(), 1.0f);
    auto x = Render(*k, 16);
    float maxAbs = 0.0f;
    for (float v : x)
        maxAbs = std::max(maxAbs, std::fabs(v));
    EXPECT_GT(maxAbs, 0.05f);

    // Release 1638/16384 (37.5 ms): the voice frees itself after about four release times.
    k->PostMessage(moduletest::NoteOffMessage(0, 60));
    int blocks = 0;
    // The bound of 5000 blocks, about 3.3 s, ends the loop if the voice never frees itself, and
    // the time check then fails.
    while (PlayingVoices(*k) > 0 && blocks < 5000) {
        halxtest::RenderBlock(*k);
        ++blocks;
    }
    const double releaseMs = static_cast<double>(blocks) * 32.0 / 48.0;
    EXPECT_NEAR(releaseMs, 4.0 * 37.5, 15.0);
    EXPECT_EQ(k->Pool(0).FreeCount(), freeOscillators);
    auto tail = Render(*k, 4);
    for (float v : tail)
        EXPECT_EQ(v, 0.0f);
}

namespace {

class CsrKernel : public halxtest::SpyKernel {
public:
    // Samples the control register from within the render; if the hook never ran, csrInside would
    // stay 0 and the flag checks would fail.
    void PreRenderHook() override {
        csrInside = _mm_getcsr();
        SpyKernel::PreRenderHook();
    }
    unsigned csrInside = 0;
};

} // namespace

TEST(VoicePatch, RenderFlushesDenormalsAndRestoresTheCallersMode) {
    CsrKernel k;
    k.Init();
    moduletest::PostDefaultPatch(k);
    k.PostMessage(moduletest::NoteOnMessage(0, 60));
    const unsigned saved = _mm_getcsr();
    // Both bits are cleared first, so finding them set inside the render shows that the render set
    // them.
    const unsigned caller = saved & ~(DenormalGuard::kFlushToZero | DenormalGuard::kDenormalsAreZero);
    _mm_setcsr(caller);
    halxtest::RenderBlock(k);
    const unsigned after = _mm_getcsr();
    // The test's own mode returns before the checks; the last one compares the whole register, not
    // just the two flush bits.
    _mm_setcsr(saved);
    EXPECT_EQ(k.csrInside & DenormalGuard::kFlushToZero, DenormalGuard::kFlushToZero);
    EXPECT_EQ(k.csrInside & DenormalGuard::kDenormalsAreZero, DenormalGuard::kDenormalsAreZero);
    EXPECT_EQ(after, caller);
}
