// "Osc 2 Sync" through the processor, as a host plays it: oscillator 2 alone, a held note,
// each of its waves synced and unsynced. Oscillator 1 (the master) renders per sample in the
// programs, so its sync stream comes from the per-sample path. A synced slave keeps its
// level within 3 dB of the unsynced one and restarts on every cycle of the master: at a
// slave pitch 7.5 semitones above the master its spectrum is made of the master's
// harmonics. Sync silenced oscillator 2 (a rectangle fell from -16 to -120 dBFS): the slave
// read a stream that carried a sample on nearly every sample.
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Velmora::Processor::MidiPacket;

constexpr double kRate = 48000.0;
constexpr int kKey = 60;

// Host ids of program 1.
constexpr int kOsc2Coarse = 3, kOsc2Fine = 4, kOsc2Sync = 5, kOscMix = 10, kOsc2Wave = 214;

struct Render {
    std::vector<float> left;
    double rms = 0.0;
};

// Oscillator 2 alone with `wave` (0 sine, 1/3 saw, 2/3 rectangle), `semitones` above
// oscillator 1 (whole semitones from the coarse tune, the rest from the fine tune).
Render Play(float wave, bool sync, double semitones) {
    auto p = halxtest::StartedProcessor(static_cast<float>(kRate));
    float l[32], r[32];
    float* ch[2] = {l, r};
    halxtest::ProcessStereoBlock(*p, ch, static_cast<float>(kRate));
    const double whole = std::floor(semitones);
    // Coarse: -12 to +24 semitones over the range (truncated to whole semitones); fine:
    // a factor of 0.95 to 1.05.
    p->SetParameter(kOsc2Coarse, static_cast<float>((whole + 12.0 + 0.01) / 36.0));
    const double fine = std::pow(2.0, (semitones - whole) / 12.0);
    p->SetParameter(kOsc2Fine, static_cast<float>(((fine - 1.0) / 0.05 + 1.0) / 2.0));
    p->SetParameter(kOsc2Wave, wave);
    p->SetParameter(kOsc2Sync, sync ? 1.0f : 0.0f);
    p->SetParameter(kOscMix, 1.0f);
    MidiPacket m;
    m.mStatus = 0x90;
    m.mData1 = kKey;
    m.mData2 = 100;
    m.mLength = 3;
    p->ProcessMidiMessage(&m);
    Render out;
    const int blocks = static_cast<int>(1.5 * kRate / 32.0);
    const int settle = static_cast<int>(0.5 * kRate / 32.0);
    double energy = 0.0;
    for (int b = 0; b < blocks; ++b) {
        halxtest::ProcessStereoBlock(*p, ch, static_cast<float>(kRate));
        if (b < settle)
            continue;
        for (int i = 0; i < 32; ++i) {
            out.left.push_back(l[i]);
            energy += static_cast<double>(l[i]) * l[i];
        }
    }
    out.rms = std::sqrt(energy / static_cast<double>(out.left.size()));
    return out;
}

double Db(double v) { return 20.0 * std::log10(std::max(v, 1e-12)); }

// Goertzel power of x at `hz` (Hann window).
double PowerAt(const std::vector<float>& x, double hz) {
    const double w = 2.0 * M_PI * hz / kRate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    const double n = static_cast<double>(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double win = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / n);
        const double s = win * x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

double Key(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

} // namespace

TEST(HardSync, SyncedSlaveKeepsItsLevelAndFollowsTheMaster) {
    struct Wave {
        const char* name;
        float value;
    };
    const Wave waves[] = {{"sine", 0.0f}, {"saw", 1.0f / 3.0f}, {"rectangle", 2.0f / 3.0f}};
    const bool print = std::getenv("HALX_PRINT_SYNC") != nullptr;
    for (const Wave& w : waves) {
        for (double semitones : {0.0, 7.5, 24.0}) {
            const Render off = Play(w.value, false, semitones);
            const Render on = Play(w.value, true, semitones);
            if (print)
                std::printf("%s +%.1f: unsynced %.1f dBFS, synced %.1f dBFS\n", w.name, semitones, Db(off.rms),
                            Db(on.rms));
            EXPECT_NEAR(Db(on.rms), Db(off.rms), 3.0) << w.name << " at +" << semitones << " semitones";
            if (semitones != 7.5)
                continue;
            // Synced, the energy lies on the master's harmonics; unsynced on the slave's.
            const double master = Key(kKey), slave = master * std::pow(2.0, 7.5 / 12.0);
            double onMaster = 0.0, onSlave = 0.0, offMaster = 0.0, offSlave = 0.0;
            for (int k = 1; k <= 8; ++k) {
                onMaster += PowerAt(on.left, k * master);
                onSlave += PowerAt(on.left, k * slave);
                offMaster += PowerAt(off.left, k * master);
                offSlave += PowerAt(off.left, k * slave);
            }
            if (print)
                std::printf("  master harmonics %.1f / slave harmonics %.1f dB synced, %.1f / %.1f unsynced\n",
                            10 * std::log10(onMaster), 10 * std::log10(onSlave), 10 * std::log10(offMaster),
                            10 * std::log10(offSlave));
            EXPECT_GT(onMaster, 10.0 * onSlave) << w.name;
            EXPECT_GT(offSlave, 10.0 * offMaster) << w.name;
        }
    }
}
