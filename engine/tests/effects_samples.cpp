// The samples of the reverb and the chorus, hashed: the reverb over several periods of
// its tap modulation at three rates, across a change of rate and across the wrap of its
// sample counter; the chorus mono and stereo with feedback and spread. Work on their
// line and modulation arithmetic shows any sample it changes.
#include "engine/src/modules/chorusflangermodule.h"
#include "engine/src/modules/reverbmodule.h"
#include "effectrig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace fx9;

std::uint64_t Hash(std::uint64_t h, const std::vector<float>& v) {
    for (float x : v) {
        std::uint32_t b;
        std::memcpy(&b, &x, sizeof b);
        for (int k = 0; k < 4; ++k) {
            h ^= (b >> (8 * k)) & 0xFFu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

// Bursts of noise from a fixed generator, one every `spacing` samples, silence between.
std::vector<float> Bursts(std::size_t n, std::size_t spacing, std::uint32_t seed) {
    std::vector<float> v(n, 0.0f);
    std::uint32_t s = seed;
    for (std::size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        if (i % spacing < 3000)
            v[i] = (static_cast<float>(s >> 8) / 16777216.0f - 0.5f) * 0.8f;
    }
    return v;
}

struct Case {
    const char* name;
    double rate;
    double rateAfter;             // the rate of the second half (the same: no change)
    std::uint32_t counterStart;   // the sample counter at the start
    std::uint64_t hash;
};

std::uint64_t RenderCase(const Case& c) {
    EffectRig rig(29, 10, c.rate);
    std::vector<std::int16_t> w(17, 0);
    w[7] = W(0.8);
    w[9] = W(0.7);
    w[11] = W(0.4);
    w[12] = W(0.3);
    w[13] = W(0.6);
    w[14] = 1;
    w[15] = W(0.75);
    rig.Load(w);
    rig.AddAudioInput(0, 1.0);
    rig.AddAudioInput(1, 1.0);
    rig.Create();
    rig.Record<ReverbRecord>().counter = c.counterStart;
    // Three modulation periods of the slowest line at 44.1 kHz, in two halves.
    constexpr std::size_t kHalf = 76800;
    std::uint64_t h = 14695981039346656037ull;
    for (int half = 0; half < 2; ++half) {
        if (half == 1)
            SetRate(rig.Context(), c.rateAfter);
        const auto left = Bursts(kHalf, 20000, 11u + half), right = Bursts(kHalf, 17000, 23u + half);
        const auto out = rig.Run({left, right}, kHalf);
        h = Hash(Hash(h, out[0]), out[1]);
    }
    return h;
}

TEST(FxReverb, SamplesHoldAcrossRatesRateChangesAndTheCounterWrap) {
    const Case cases[] = {
        {"44.1 kHz", 44100.0, 44100.0, 0x00000000u, 0x8aedb329ff4abb35ull},
        {"48 kHz", 48000.0, 48000.0, 0x00000000u, 0x4c89a871c15d8201ull},
        {"96 kHz", 96000.0, 96000.0, 0x00000000u, 0x0b9eb5eda1eae28cull},
        {"44.1 kHz, then 96 kHz", 44100.0, 96000.0, 0x00000000u, 0x839e3d8b470eff95ull},
        {"counter wraps", 44100.0, 44100.0, 0xFFFE795Fu, 0x1a0d364e49ca5600ull},
        {"counter wraps within a block", 44100.0, 44100.0, 0xFFFED3EFu, 0xb1f1829315506df1ull},
    };
    const bool print = std::getenv("HALX_PRINT_GOLDEN") != nullptr;
    for (const Case& c : cases) {
        const std::uint64_t h = RenderCase(c);
        if (print)
            std::printf("        {\"%s\", %.1f, %.1f, 0x%08Xu, 0x%016llxull},\n", c.name, c.rate, c.rateAfter,
                        c.counterStart, static_cast<unsigned long long>(h));
        EXPECT_EQ(h, c.hash) << c.name;
    }
}

struct ChorusCase {
    const char* name;
    double rate;
    bool stereo;
    double feedback, spread;
    std::uint64_t hash;
};

std::uint64_t RenderChorus(const ChorusCase& c) {
    EffectRig rig(24, 6, c.rate);
    std::vector<std::int16_t> w(20, 0);
    w[7] = 3;
    w[8] = W(0.6);
    w[9] = W(0.7);
    w[10] = W(0.9);
    w[12] = W(c.feedback);
    w[13] = W(c.spread);
    w[17] = W(0.8);
    w[18] = W(0.75);
    rig.Load(w);
    rig.AddAudioInput(0, 1.0);
    if (c.stereo)
        rig.AddAudioInput(1, 1.0);
    rig.Create();
    constexpr std::size_t kSamples = 96000;
    const auto out = rig.Run({Bursts(kSamples, 20000, 5u), Bursts(kSamples, 15000, 9u)}, kSamples);
    return Hash(Hash(14695981039346656037ull, out[0]), out[1]);
}

TEST(FxChorus, SamplesHoldMonoAndStereoAtTwoRates) {
    const ChorusCase cases[] = {
        {"mono, 48 kHz", 48000.0, false, 0.6, 0.5, 0xf6681ad524e129c8ull},
        {"stereo, 48 kHz", 48000.0, true, 0.6, 0.5, 0xb16386595ff3a916ull},
        {"stereo, 96 kHz, no spread", 96000.0, true, 0.9, 0.0, 0x289a4a56c2b5d4a7ull},
        {"mono, 96 kHz, negative feedback", 96000.0, false, -0.8, 1.0, 0xa301a4d7614dc101ull},
    };
    const bool print = std::getenv("HALX_PRINT_GOLDEN") != nullptr;
    for (const ChorusCase& c : cases) {
        const std::uint64_t h = RenderChorus(c);
        if (print)
            std::printf("        {\"%s\", 0x%016llxull},\n", c.name, static_cast<unsigned long long>(h));
        EXPECT_EQ(h, c.hash) << c.name;
    }
}

} // namespace
