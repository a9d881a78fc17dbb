// Real-time factor of 32 held voices (seconds of audio per CPU second, one
// thread) at 44.1, 48 and 96 kHz, and the cost of one idle block.
#include "engine/src/kernel/dspfunctions.h"
#include "engine/tests/defaultpatch.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

// Compares the calling thread's CPU time with the length of the audio it produced. MakePatchKernel
// does the untimed work: it loads the patch, presses the notes and renders some blocks, so the
// timed loops contain little more than RenderBlock. BM_HeldVoices takes a ThreadSeconds reading on
// both sides of its loop and reports audio seconds per CPU second. The SSE2 variant runs that same
// body with a shared lane setting switched for its duration.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

std::unique_ptr<halxtest::SpyKernel> MakePatchKernel(double sr, int notes) {
    auto k = std::make_unique<halxtest::SpyKernel>(16);
    k->Init();
    k->SetSampleRate(sr);
    moduletest::PostDefaultPatch(*k, 1, 32);
    // Notes rise in whole tones, so no key repeats: 32 notes run from 36 to 98. Up to 46 notes
    // stay within MIDI's limit of 127.
    for (int n = 0; n < notes; ++n)
        k->PostMessage(moduletest::NoteOnMessage(0, 36 + n * 2));
    // Rendered before the caller starts timing, which keeps the first blocks after the note-ons
    // out of the measurement.
    for (int b = 0; b < 64; ++b)
        halxtest::RenderBlock(*k);
    return k;
}

int SoundingVoices(halcyonx::HalcyonXKernel& k) {
    int n = 0;
    for (int i = 0; i < halcyonx::kNumVoices; ++i)
        n += k.GetVoice(i).State() != halcyonx::kVoiceFree ? 1 : 0;
    return n;
}

void BM_HeldVoices(benchmark::State& state) {
    const double sr = static_cast<double>(state.range(0));
    const int notes = static_cast<int>(state.range(1));
    auto k = MakePatchKernel(sr, notes);
    float l[32], r[32];
    std::int64_t blocks = 0;
    const double cpu0 = ThreadSeconds();
    for (auto _ : state) {
        halxtest::RenderBlock(*k, l, r);
        benchmark::DoNotOptimize(l[0]);
        ++blocks;
    }
    const double cpu = ThreadSeconds() - cpu0;
    // For example, 1500 blocks at 48000 Hz are 1500 * 32 / 48000 = 1 second of audio; at 0.02 CPU
    // seconds that reports 50.
    const double audio = static_cast<double>(blocks) * 32.0 / sr;
    // Counted after the loop, so the counter tells how many voices were still in use when timing
    // ended.
    state.counters["voices"] = SoundingVoices(*k);
    state.counters["realtime_x"] = cpu > 0.0 ? audio / cpu : 0.0;
    state.SetItemsProcessed(blocks * 32);
}
BENCHMARK(BM_HeldVoices)
    ->Args({44100, 32})
    ->Args({48000, 32})
    ->Args({96000, 32})
    ->Args({48000, 1})
    ->Unit(benchmark::kMicrosecond);

// The same render with the SSE2 lanes only (processors without AVX).
void BM_HeldVoicesSse2Lanes(benchmark::State& state) {
    // The setting belongs to no kernel and outlives this call, so it is put back for the
    // benchmarks that run later in the same process.
    const bool saved = halcyonx::VoiceLanesUseAvx();
    halcyonx::SetVoiceLanesAvx(false);
    BM_HeldVoices(state);
    halcyonx::SetVoiceLanesAvx(saved);
}
BENCHMARK(BM_HeldVoicesSse2Lanes)->Args({48000, 32})->Unit(benchmark::kMicrosecond);

// One block with the patch loaded and no voice sounding.
void BM_IdleBlock(benchmark::State& state) {
    auto k = MakePatchKernel(48000.0, 0);
    float l[32], r[32];
    for (auto _ : state) {
        halxtest::RenderBlock(*k, l, r);
        benchmark::DoNotOptimize(l[0]);
    }
}
BENCHMARK(BM_IdleBlock)->Unit(benchmark::kNanosecond);

} // namespace
