// The rendered output of the benchmark patch is pinned: any change to the voice
// render path must leave every sample bit-identical. The reference hashes were
// captured from the straightforward voice-by-voice render; set
// HALX_PRINT_GOLDEN=1 to print the hashes of the current build.
#include "defaultpatch.h"
#include "enginetestsupport.h"

#include "engine/src/kernel/dspfunctions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace halcyonx;
using moduletest::SoundingVoices;

namespace {

// Hash over the raw bits of the samples. Equal hashes stand for equal output, so the starting
// value, the multiplier and the byte order are part of the stored references; changing one of them
// invalidates both tables below.
struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void Add(const float* x, int n) {
        for (int i = 0; i < n; ++i) {
            // Hashing the bit pattern is stricter than comparing floats: 0.0f and -0.0f compare
            // equal but hash differently.
            std::uint32_t bits;
            std::memcpy(&bits, &x[i], 4);
            // The bytes go in lowest first, taken by shifts, so the byte order of the machine does
            // not matter. 1.0f (0x3F800000) is fed as 00, 00, 80, 3F.
            for (int b = 0; b < 4; ++b) {
                h ^= (bits >> (8 * b)) & 0xFFu;
                // The product wraps modulo 2^64, which is well defined for unsigned arithmetic.
                h *= 1099511628211ull;
            }
        }
    }
};

constexpr int kSegments = 6;

struct GoldenRun {
    std::uint64_t hashes[kSegments] = {};
    double energy = 0.0;
    int maxVoices = 0;
    // Starts at -1 so that a run that never reaches the count cannot pass for one that freed its
    // voices.
    int voicesAfterRelease = -1;
};

// Segments: 32 notes start and are held; 24 of them are released one by one
// (the voice count passes through every remainder); pitch bend on the held
// notes; release of the rest; the tail after every voice has ended.
GoldenRun RenderGolden(double sr) {
    // A counting clock replaces real time before the first block, so whatever the kernel derives
    // from its clock repeats from run to run.
    halxtest::SteppedClock clock{1000, 37};
    auto k = std::make_unique<halxtest::SpyKernel>(16);
    k->SetClock(clock.Source());
    k->Init();
    k->SetSampleRate(sr);
    moduletest::PostDefaultPatch(*k, 1, 32);

    GoldenRun run;
    float l[32], r[32];
    // Renders 32 frames and hashes the left block, then the right one. Energy is summed from the
    // left channel only, and the voice count is sampled after the block.
    auto block = [&](Fnv& f) {
        halxtest::RenderBlock(*k, l, r);
        f.Add(l, 32);
        f.Add(r, 32);
        for (int i = 0; i < 32; ++i)
            run.energy += static_cast<double>(l[i]) * l[i];
        run.maxVoices = std::max(run.maxVoices, SoundingVoices(*k));
    };
    {
        // A fresh hash per segment shows where a difference begins. The kernel itself carries on,
        // so an early difference can spread to the later segments.
        Fnv f;
        for (int n = 0; n < 32; ++n) {
            // One note per block staggers the starts, and key and velocity both vary: keys 36 to
            // 98 in steps of 2, velocities 60 to 91.
            k->PostMessage(moduletest::NoteOnMessage(0, 36 + n * 2, 60 + n));
            block(f);
        }
        for (int b = 0; b < 60; ++b)
            block(f);
        run.hashes[0] = f.h;
    }
    {
        Fnv f;
        for (int n = 0; n < 24; ++n) {
            // 7 and 32 share no factor, so n * 7 % 32 gives 24 different notes in scattered order:
            // keys 36, 50, 64, 78, 92, 42 and so on. Eight notes stay held for the bend segment.
            k->PostMessage(moduletest::NoteOffMessage(0, 36 + ((n * 7) % 32) * 2));
            for (int b = 0; b < 6; ++b)
                block(f);
        }
        run.hashes[1] = f.h;
    }
    {
        Fnv f;
        for (int b = 0; b < 120; ++b)
            block(f);
        run.hashes[2] = f.h;
    }
    {
        Fnv f;
        for (int b = 0; b < 40; ++b) {
            // 16384 is the centre of the bend range. The last step sends 16384 + 300 * 39 = 28084,
            // a bend of 11700 / 16384, or about 0.71 upwards.
            k->PostMessage(KernelMessage::Make(36, 1, {static_cast<std::uint16_t>(16384 + 300 * b)}));
            block(f);
        }
        run.hashes[3] = f.h;
    }
    {
        Fnv f;
        // Note-offs go to the full set of 32 keys, including the 24 released before, so repeated
        // note-offs are part of the pinned behaviour.
        for (int n = 0; n < 32; ++n)
            k->PostMessage(moduletest::NoteOffMessage(0, 36 + n * 2));
        for (int b = 0; b < 100; ++b)
            block(f);
        run.hashes[4] = f.h;
    }
    {
        Fnv f;
        int b = 0;
        // The number of blocks hashed here depends on when the last voice ends, so a voice that
        // ends one block later changes the hash too. The cap stops a voice that never ends from
        // hanging the test; the count read next is then above zero.
        while (SoundingVoices(*k) > 0 && b < 20000) {
            block(f);
            ++b;
        }
        run.voicesAfterRelease = SoundingVoices(*k);
        for (int t = 0; t < 8; ++t)
            block(f);
        run.hashes[5] = f.h;
    }
    return run;
}

// Five notes released one at a time, each voice ending before the next release:
// the render runs with 5, 4, 3, 2 and 1 voices (every partial lane group).
std::uint64_t RenderFewVoices(double sr, int* voicesSeen) {
    halxtest::SteppedClock clock{5000, 37};
    auto k = std::make_unique<halxtest::SpyKernel>(16);
    k->SetClock(clock.Source());
    k->Init();
    k->SetSampleRate(sr);
    moduletest::PostDefaultPatch(*k, 1, 32);
    Fnv f;
    float l[32], r[32];
    // Unlike the block helper in RenderGolden, this one feeds a single hash for the whole run.
    auto block = [&] {
        halxtest::RenderBlock(*k, l, r);
        f.Add(l, 32);
        f.Add(r, 32);
    };
    const int keys[5] = {40, 47, 55, 62, 71};
    for (int key : keys) {
        k->PostMessage(moduletest::NoteOnMessage(0, key, 90));
        block();
    }
    for (int b = 0; b < 40; ++b)
        block();
    *voicesSeen = 0;
    for (int n = 0; n < 5; ++n) {
        // The count is taken before the release and appended as a decimal digit: 5, 54, 543, 5432,
        // 54321. A voice missing or ending out of turn shows up as another number.
        const int before = SoundingVoices(*k);
        *voicesSeen = *voicesSeen * 10 + before;
        k->PostMessage(moduletest::NoteOffMessage(0, keys[n]));
        // Waits until the count drops below the one before the release, then the next loop runs
        // ten blocks with the smaller group.
        for (int b = 0; b < 20000 && SoundingVoices(*k) >= before; ++b)
            block();
        for (int b = 0; b < 10; ++b)
            block();
    }
    return f.h;
}

struct GoldenCase {
    double sampleRate;
    std::uint64_t hashes[kSegments];
};

// BothLaneWidthsRenderBitIdentically takes the 48000 row by its index, 1, so keep the row order.
// The printed rows have the form of these initialisers.
const GoldenCase kGolden[] = {
    {44100.0, {0x704eb2256f743a97ull, 0x9114aaebd4115acfull, 0xccf7ae7b1184d133ull, 0x541d6d113ffb0e3bull, 0xf7e556aca1d992d3ull, 0xc9df82283bd3537full}},
    {48000.0, {0x10ea3dca8026df6bull, 0x6bc32628993b43bfull, 0x860a788b1c61a063ull, 0x0c5d21ccd74e259bull, 0xf903978c0aeff583ull, 0x74b7dc5682e8cabbull}},
    {96000.0, {0xbe05c4cb87fd511bull, 0xd1958a1fd99038cfull, 0x52a1a9eb3c8b184full, 0x9f6b8f9be82dad3bull, 0x0a9bead0e8ceb3f3ull, 0x03ef4a963a430debull}},
    {192000.0, {0xcdb8c7a51f359f7full, 0xdf8cc3ac3c887ea3ull, 0x6a58dbadc5db549full, 0xc14024a598c0ced3ull, 0xb06324f6789d0783ull, 0xdc5ef369e21cf47full}},
};

} // namespace

TEST(GoldenBenchmarkPatch, BenchmarkPatchRendersBitIdentically) {
    // Only the presence of the variable counts, so a value of 0 prints as well. The comparisons
    // below still run while printing.
    const bool print = std::getenv("HALX_PRINT_GOLDEN") != nullptr;
    for (const GoldenCase& g : kGolden) {
        const GoldenRun run = RenderGolden(g.sampleRate);
        if (print) {
            std::printf("    {%.1f, {", g.sampleRate);
            for (int s = 0; s < kSegments; ++s)
                std::printf("0x%016llxull%s", static_cast<unsigned long long>(run.hashes[s]),
                            s + 1 < kSegments ? ", " : "");
            std::printf("}},\n");
        }
        // The run exercises what it claims: full polyphony, sound, every voice freed.
        EXPECT_EQ(run.maxVoices, 32) << g.sampleRate;
        // Guards against references that merely pin silence.
        EXPECT_GT(run.energy, 1.0) << g.sampleRate;
        EXPECT_EQ(run.voicesAfterRelease, 0) << g.sampleRate;
        for (int s = 0; s < kSegments; ++s)
            EXPECT_EQ(run.hashes[s], g.hashes[s]) << "sample rate " << g.sampleRate << ", segment " << s;
    }
}

// The SSE2 lanes and the AVX lanes (where the processor has AVX) both match the reference.
TEST(GoldenBenchmarkPatch, BothLaneWidthsRenderBitIdentically) {
    // The lane choice outlives the kernels made here, so it is put back at the end. The checks are
    // EXPECT, which do not return early, so a mismatch still reaches the restore.
    const bool saved = VoiceLanesUseAvx();
    for (const bool avx : {false, true}) {
        if (avx && !ProcessorHasAvx())
            continue;
        SetVoiceLanesAvx(avx);
        const GoldenCase& g = kGolden[1];
        const GoldenRun run = RenderGolden(g.sampleRate);
        for (int s = 0; s < kSegments; ++s)
            EXPECT_EQ(run.hashes[s], g.hashes[s]) << (avx ? "AVX" : "SSE2") << " lanes, segment " << s;
    }
    SetVoiceLanesAvx(saved);
}

struct FewVoicesCase {
    double sampleRate;
    std::uint64_t hash;
};

// One hash per sample rate serves both lane widths, which must therefore agree with each other as
// well.
const FewVoicesCase kFewVoices[] = {
    {44100.0, 0x7687183130d364b7ull},
    {48000.0, 0xe1ae68416d9a7d3full},
    {96000.0, 0xc84fb04a6e6bc08bull},
    {192000.0, 0xf90ca25b1573d203ull},
};

TEST(GoldenBenchmarkPatch, PartialLaneGroupsRenderBitIdentically) {
    const bool print = std::getenv("HALX_PRINT_GOLDEN") != nullptr;
    const bool savedAvx = VoiceLanesUseAvx();
    for (const bool avx : {false, true}) {
        if (avx && !ProcessorHasAvx())
            continue;
        SetVoiceLanesAvx(avx);
        for (const FewVoicesCase& g : kFewVoices) {
            int seen = 0;
            const std::uint64_t h = RenderFewVoices(g.sampleRate, &seen);
            if (print)
                std::printf("    {%.1f, 0x%016llxull},\n", g.sampleRate, static_cast<unsigned long long>(h));
            EXPECT_EQ(seen, 54321) << g.sampleRate;
            EXPECT_EQ(h, g.hash) << (avx ? "AVX" : "SSE2") << " lanes, sample rate " << g.sampleRate;
        }
    }
    SetVoiceLanesAvx(savedAvx);
}

// Needs no stored reference. A failure here means the render itself does not repeat, so a mismatch
// in the other tests need not come from a changed render path.
TEST(GoldenBenchmarkPatch, RenderRepeatsFromRunToRun) {
    const GoldenRun a = RenderGolden(48000.0);
    const GoldenRun b = RenderGolden(48000.0);
    for (int s = 0; s < kSegments; ++s)
        EXPECT_EQ(a.hashes[s], b.hashes[s]) << s;
}
