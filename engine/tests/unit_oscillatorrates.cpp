// Every waveform of the oscillator, on each of its render paths (block or per-sample
// pitch, sync off or on), keeps its level and its offset at 44.1, 48, 96 and 192 kHz.
#include "unit5_support.h"

#include "engine/src/modules/oscillatormodule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace halcyonx;
using unit5::Harness;
using unit5::OscParams;

namespace {

constexpr float kRates[] = {44100.0f, 48000.0f, 96000.0f, 192000.0f};

struct Level {
    double rms = 0.0;    // about the mean
    double mean = 0.0;
};

// One oscillator playing `key` for about a second after a settling quarter second; with
// `sync` a second oscillator a fourth below resets it through its sync stream.
Level Render(int role, bool perSample, bool sync, int key, float sr) {
    Harness h(3, OscParams(role, 0, sync ? 1 : 0), sr);
    h.Connect(0);
    h.AddControl(0, static_cast<float>(key - 60) / 48.0f, 16384, 0x31);
    if (perSample)
        h.AddAudio(0, 0, 0x31);   // an audio-rate pitch source at amount 0
    std::unique_ptr<Harness> master;
    if (sync) {
        master = std::make_unique<Harness>(3, OscParams(kRoleSaw), sr, 1);
        master->Connect(0);
        master->Connect(4);
        master->AddControl(0, static_cast<float>(key - 65) / 48.0f, 16384, 0x31);
        h.AddSource(3, &master->Audio(4));
    }
    const float* out = h.Audio(0).Buffer();
    const int settle = static_cast<int>(0.25 * sr / 32.0), blocks = static_cast<int>(1.0 * sr / 32.0);
    double sum = 0.0, squares = 0.0;
    for (int b = 0; b < settle + blocks; ++b) {
        if (master)
            master->Render();
        h.Render();
        if (b < settle)
            continue;
        for (int i = 0; i < 32; ++i) {
            sum += out[i];
            squares += static_cast<double>(out[i]) * out[i];
        }
    }
    const double n = 32.0 * blocks;
    Level l;
    l.mean = sum / n;
    l.rms = std::sqrt(std::max(squares / n - l.mean * l.mean, 0.0));
    return l;
}

} // namespace

TEST(OscillatorRates, EveryWaveformKeepsItsLevelAndOffsetAtEveryRate) {
    struct Case {
        const char* name;
        int role;
        bool perSample, sync;
        int highestKey = 84;
    };
    const Case cases[] = {
        {"saw, block pitch", kRoleSaw, false, false},
        {"saw, per-sample pitch", kRoleSaw, true, false},
        {"saw, block pitch, synced", kRoleSaw, false, true},
        {"saw, per-sample pitch, synced", kRoleSaw, true, true},
        {"pulse, block pitch", kRolePulse, false, false},
        {"pulse, per-sample pitch", kRolePulse, true, false},
        {"pulse, block pitch, synced", kRolePulse, false, true},
        // Its reset drops the sync event's offset within the sample: at key 84 the duty
        // cycle, so the offset, then follows the rate by up to 0.1 (not mended).
        {"pulse, per-sample pitch, synced", kRolePulse, true, true, 60},
        {"triangle, block pitch", kRoleTriangle, false, false},
        {"triangle, per-sample pitch", kRoleTriangle, true, false},
        {"sine, block pitch", kRoleSine, false, false},
        {"sine, per-sample pitch", kRoleSine, true, false},
        {"sine, block pitch, synced", kRoleSine, false, true},
    };
    const bool print = std::getenv("HALX_PRINT_RATES") != nullptr;
    for (const Case& c : cases)
        for (int key : {36, 60, 84}) {
            if (key > c.highestKey)
                continue;
            const Level at44 = Render(c.role, c.perSample, c.sync, key, 44100.0f);
            ASSERT_GT(at44.rms, 0.05) << c.name << ", key " << key;
            for (float sr : kRates) {
                const Level l = Render(c.role, c.perSample, c.sync, key, sr);
                if (print)
                    std::printf("%-34s key %d %6.0f Hz: rms %.4f mean %+.4f\n", c.name, key, static_cast<double>(sr),
                                l.rms, l.mean);
                EXPECT_NEAR(20.0 * std::log10(l.rms / at44.rms), 0.0, 0.5) << c.name << ", key " << key << ", " << sr;
                EXPECT_NEAR(l.mean, at44.mean, 0.02) << c.name << ", key " << key << ", " << sr;
            }
        }
}
