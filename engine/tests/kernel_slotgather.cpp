// The control sums of many voices of one slot gathered input by input (gather::SumAcross)
// against each voice gathered alone.
#include "engine/src/kernel/connections.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace halcyonx;

namespace {

std::uint32_t Bits(float x) { return std::bit_cast<std::uint32_t>(x); }

} // namespace

// Voices whose sources differ in every way the sum tells apart: values to flush, a null
// source, an audio source on an input, -0, non-finite values; a skipped voice; inputs
// without connections between connected ones; no counts at all.
TEST(SlotGather, VoicesAcrossGiveEachVoicesOwnSums) {
    constexpr int kInputs = 3;
    const float below = std::nextafter(1e-30f, 0.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Input 0: two connections, input 1: none, input 2: three.
    const std::uint8_t counts[kInputs] = {2, 0, 3};
    ConnectionRecord recs[5];
    const std::int16_t amounts[5] = {16384, -8192, 12000, 3, -16384};
    const std::uint16_t shapes[5] = {0x10, 0x31, 0x02, 0x50, 0x0F};
    for (int k = 0; k < 5; ++k) {
        recs[k].amount = amounts[k];
        recs[k].shape = shapes[k];
    }
    float factors[5];
    ConnectionFactors(recs, 5, factors);

    AudioOutput audio{};
    audio.word = kOutputAudio;
    audio.value = 4.0f;
    // Each voice's source values (NaN marks a null source, inf the audio output).
    struct Voice {
        const char* name;
        float values[5];
        bool skipped;
    };
    const Voice voices[] = {
        {"plain", {0.5f, -0.25f, 1.0f, 2.0f, 0.125f}, false},
        {"values to flush alone", {below, 0.0f, -below, 0.0f, 0.0f}, false},
        {"a value to flush among control sources", {below, 0.5f, -below, 1.0f, 0.0f}, false},
        {"a value to flush beside an audio source", {below, -inf, 0.5f, -below, 1.0f}, false},
        {"a null source", {nan, 0.5f, 1.0f, nan, 2.0f}, false},
        {"skipped", {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, true},
        {"-0 and infinite values", {-0.0f, -0.0f, std::numeric_limits<float>::max(), 1e38f, -1e38f}, false},
        {"1e-30 itself is kept", {1e-30f, -1e-30f, 1e-30f, 0.0f, -1e-30f}, false},
    };
    const int n = static_cast<int>(std::size(voices));
    std::vector<ModuleOutput> outputs(5 * n);
    std::vector<ModuleOutput*> table(5 * n);
    std::vector<ModuleOutput* const*> sources(n);
    bool skip[std::size(voices)];
    for (int v = 0; v < n; ++v) {
        for (int k = 0; k < 5; ++k) {
            const float x = voices[v].values[k];
            outputs[5 * v + k] = ModuleOutput{kOutputControl, x};
            table[5 * v + k] = std::isnan(x) ? nullptr : x == -inf ? &audio : &outputs[5 * v + k];
        }
        sources[v] = &table[5 * v];
        skip[v] = voices[v].skipped;
    }

    for (const bool withCounts : {true, false}) {
        const std::uint8_t* c = withCounts ? counts : nullptr;
        std::vector<float> across(kInputs * n, 99.0f);
        std::vector<std::uint32_t> mixed(n, 77u);
        gather::SumAcross<kInputs>(recs, factors, sources.data(), skip, n, c, across.data(), mixed.data());
        for (int v = 0; v < n; ++v) {
            if (voices[v].skipped)
                continue;
            float alone[kInputs];
            std::uint32_t aloneMixed = 0;
            GatherModuleInputs(recs, factors, sources[v], c, kInputs, alone, aloneMixed);
            for (int i = 0; i < kInputs; ++i)
                EXPECT_EQ(Bits(across[v * kInputs + i]), Bits(alone[i]))
                    << voices[v].name << ", input " << i << (withCounts ? "" : ", no counts");
            EXPECT_EQ(mixed[v], aloneMixed) << voices[v].name;
        }
        // The flush happened where it changes the sum (7 x below is not 0).
        if (withCounts) {
            EXPECT_EQ(Bits(across[1 * kInputs + 0]), Bits(0.0f));
            EXPECT_EQ(Bits(across[1 * kInputs + 2]), Bits(0.0f));
        }
    }
}
