// Every effect, stereo FX unit and insert line alike, at 0, 50 % and 100 % of each of its
// knobs (one knob at a time, the others at 50 %, and all of them together), plays a held
// note and then 60 s of silence: the tail stays finite, does not grow and does not settle
// above full scale. The stereo phaser at full feedback rang for ever and grew into Inf at
// full depth; the stereo delay with feedback and cross-feedback above 1 grew by 2.6 dB per
// echo up to +26 dBFS.
#include "enginetestsupport.h"

#include "engine/src/parameters/parametermapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Velmora::Processor::MidiPacket;


constexpr double kRate = 44100.0;
constexpr double kNote = 1.0;     // seconds held
constexpr double kTail = 60.0;    // seconds rendered after the note ends
constexpr double kWindow = 5.0;   // seconds per measured window

struct Effect {
    const char* name;
    int selector;              // host id of the type selector
    float choice;              // its value for this effect
    std::vector<int> knobs;      // host ids
    std::vector<int> switches;   // host ids
};

// Ids of the first FX unit from their base ids.
std::vector<int> Fx(std::vector<int> bases) {
    for (int& b : bases)
        b = ParameterIdRules::FxUnitParameterId(b, 0);
    return bases;
}

// Dry/wet, parameters 1 to 10 and output of program 1's first insert line.
std::vector<int> InsertKnobs() {
    std::vector<int> ids{48};
    for (int k = 0; k < 10; ++k)
        ids.push_back(49 + 2 * k);
    ids.push_back(69);
    return ids;
}

std::vector<Effect> Effects() {
    const int fxType = ParameterIdRules::FxUnitParameterId(936, 0);
    return {
        {"St. Chorus/Flanger", fxType, 0.25f, Fx({189, 190, 191, 192, 193, 194, 199}), Fx({943, 944})},
        {"St. Delay", fxType, 0.5f, Fx({189, 190, 191, 192, 193, 194, 195, 196, 199}), Fx({937, 940, 941})},
        {"St. Fx Reverb", fxType, 0.75f, Fx({189, 190, 191, 192, 193, 199}), Fx({950})},
        {"St. Phaser", fxType, 1.0f, Fx({189, 190, 191, 192, 193, 194, 195, 199}), Fx({945, 946, 947, 948, 949})},
        {"Chorus/Flanger", 249, 0.2f, InsertKnobs(), {318, 319, 320}},
        {"Distortion", 249, 0.4f, InsertKnobs(), {321}},
        {"Param EQ", 249, 0.6f, InsertKnobs(), {323, 324, 325, 326, 327}},
        {"Phaser", 249, 0.8f, InsertKnobs(), {328, 329, 330, 331}},
        {"Ring Mod", 249, 1.0f, InsertKnobs(), {332}},
    };
}

struct Tail {
    bool finite = true;
    std::vector<double> rms, peak;   // per window after the note's end
};

double Db(double v) { return 20.0 * std::log10(std::max(v, 1e-12)); }

template <class... A> std::string Text(const char* format, A... a) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, a...);
    return buffer;
}

// `values` holds the knobs' values and then the switches'.
Tail Render(const Effect& e, const std::vector<float>& values) {
    auto p = halxtest::StartedProcessor(static_cast<float>(kRate));
    // The oscillators' start phases read the kernel's clock: a counted one makes each setting's
    // tail the same on every run (a sustained delay's slow approach to its level crossed the
    // 1 dB slack on some start phases and not on others).
    halxtest::SteppedClock clock{5000};
    p->Filter().Kernel()->SetClock(clock.Source());
    float l[32], r[32];
    float* ch[2] = {l, r};
    halxtest::ProcessStereoBlock(*p, ch, static_cast<float>(kRate));
    p->SetParameter(static_cast<std::uint32_t>(e.selector), e.choice);
    for (std::size_t k = 0; k < e.knobs.size(); ++k)
        p->SetParameter(static_cast<std::uint32_t>(e.knobs[k]), values[k]);
    for (std::size_t k = 0; k < e.switches.size(); ++k)
        p->SetParameter(static_cast<std::uint32_t>(e.switches[k]), values[e.knobs.size() + k]);
    auto note = [&](int key, bool on) {
        MidiPacket m;
        m.mStatus = on ? 0x90 : 0x80;
        m.mData1 = static_cast<std::uint8_t>(key);
        m.mData2 = on ? 100 : 0;
        m.mLength = 3;
        p->ProcessMidiMessage(&m);
    };
    const int blocksPerWindow = static_cast<int>(kWindow * kRate / 32.0);
    note(48, true);
    note(60, true);
    for (int b = 0; b < static_cast<int>(kNote * kRate / 32.0); ++b)
        halxtest::ProcessStereoBlock(*p, ch, static_cast<float>(kRate));
    note(48, false);
    note(60, false);
    Tail t;
    for (int w = 0; w < static_cast<int>(kTail / kWindow); ++w) {
        double energy = 0.0, peak = 0.0;
        for (int b = 0; b < blocksPerWindow; ++b) {
            halxtest::ProcessStereoBlock(*p, ch, static_cast<float>(kRate));
            for (int i = 0; i < 32; ++i) {
                for (float v : {l[i], r[i]}) {
                    if (!std::isfinite(v)) {
                        t.finite = false;
                        return t;
                    }
                    energy += static_cast<double>(v) * v;
                    peak = std::max(peak, static_cast<double>(std::fabs(v)));
                }
            }
        }
        t.rms.push_back(std::sqrt(energy / (2.0 * 32.0 * blocksPerWindow)));
        t.peak.push_back(peak);
    }
    return t;
}

// The last 20 s no louder than the 5 s before them (1 dB of slack for a sustained tone's
// beating), and no sample of the last 20 s above full scale.
std::string Fault(const Tail& t) {
    if (!t.finite)
        return "not finite";
    const std::size_t n = t.rms.size();
    const double before = t.rms[n - 5];
    for (std::size_t w = n - 4; w < n; ++w) {
        if (Db(t.rms[w]) > Db(before) + 1.0)
            return Text("grows: %.1f dB to %.1f dB in window %zu", Db(before), Db(t.rms[w]), w);
        if (t.peak[w] > 1.0)
            return Text("peaks at %.1f dBFS in window %zu", Db(t.peak[w]), w);
    }
    return {};
}

std::string Describe(const Tail& t) {
    std::string s;
    for (std::size_t w = 0; w < t.rms.size(); ++w)
        s += Text(" %.0f/%.0f", Db(t.rms[w]), Db(t.peak[w]));
    return s;
}

} // namespace

class EffectTails : public ::testing::TestWithParam<int> {};

TEST_P(EffectTails, NoKnobSettingGrowsOrSettlesAboveFullScale) {
    const Effect e = Effects()[static_cast<std::size_t>(GetParam())];
    const std::size_t n = e.knobs.size();
    struct Setting {
        std::string name;
        std::vector<float> values;
    };
    auto all = [&](float v) {
        std::vector<float> values(n + e.switches.size(), 0.0f);
        std::fill(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), v);
        return values;
    };
    std::vector<Setting> settings{{"all at 100 %", all(1.0f)}, {"all at 50 %", all(0.5f)}, {"all at 0", all(0.0f)}};
    for (std::size_t k = 0; k < n; ++k)
        for (float v : {0.0f, 1.0f}) {
            Setting s{Text("id %d at %.0f %%", e.knobs[k], 100.0 * v), all(0.5f)};
            s.values[k] = v;
            settings.push_back(s);
        }
    for (std::size_t k = 0; k < e.switches.size(); ++k)
        for (float v : {0.5f, 1.0f}) {
            Setting s{Text("switch %d on, the knobs at %.0f %%", e.switches[k], 100.0 * v), all(v)};
            s.values[n + k] = 1.0f;
            settings.push_back(s);
        }
    const bool print = std::getenv("HALX_PRINT_TAILS") != nullptr;
    for (const Setting& s : settings) {
        const Tail t = Render(e, s.values);
        EXPECT_EQ(Fault(t), "") << e.name << ", " << s.name << ":" << Describe(t);
        if (print)
            std::printf("%s, %s:%s\n", e.name, s.name.c_str(), Describe(t).c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, EffectTails, ::testing::Range(0, 9));
