// Every factory preset sounds the same at 44.1, 48, 96 and 192 kHz: an 8-note chord,
// held and released, renders at the same level, with the same spectral balance and the
// same time course at every rate. The presets' values are read from the files that the
// plug-in installs and set straight into the engine's parameters, in id order.
// HALX_PRINT_RATES=1 prints the table of measures.
#include "engine/src/parameters/parametertable.h"
#include "engine/src/parameters/unitcurves.h"
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Velmora::Processor::MidiPacket;

constexpr double kRates[] = {44100.0, 48000.0, 96000.0, 192000.0};
constexpr int kChord[] = {48, 52, 55, 59, 62, 65, 69, 72};
constexpr double kLead = 0.25, kHold = 2.0, kRelease = 1.0;   // seconds
// Octave bands (Hz) of the balance measure; the last ends where the 44.1 kHz render's
// band-limiting starts to differ from the wider renders'.
constexpr double kBandEdges[] = {0.0, 40.0, 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 15000.0};
constexpr int kBands = 9;
// Time windows of the level measure: attack, hold, release (seconds from the chord).
constexpr double kWindows[][2] = {{0.0, 0.3}, {0.3, kHold}, {kHold, kHold + kRelease}};
constexpr int kNumWindows = 3;
// Third-octave bands with centres 25 Hz x 2^(b/3), the last at 16 kHz.
constexpr int kThirds = 29;
double ThirdCentre(int b) { return 25.0 * std::exp2(b / 3.0); }
// Presets whose third-octave bands are checked against 48 kHz at 96 and 192 kHz, from the
// band at 160 Hz (the chord's lowest partial, above the leakage of the note starts) to
// 16 kHz, down to 1e-9 of the energy: their top end lies that far down behind low cutoffs.
// Harp Drops and Chime Keys play triangles, whose blended saw met the integrated square at
// another phase above 48 kHz (up to +2.7 dB at 5 to 8 kHz); since both are band-limited (the
// naive saw's folded partials and the rectangles' sum had filled the 48 kHz render's top end)
// Chime Keys' 5 kHz band comes out 1.5 dB brighter at 192 kHz, hence 2 dB. Noise Wind plays noise through
// a resonant filter: above 48 kHz its noise loops ran two to four times as fast, another
// stretch of noise in each window (+1.7 dB at 160 Hz at 96 kHz, +2.6 dB at 200 Hz at 192 kHz).
const std::string kThirdOctavePresets[] = {"Plucks/Harp Drops", "Keys/Chime Keys", "Pads/Noise Wind"};
constexpr int kFirstChordThird = 8;
// Every preset's third-octave bands from 160 Hz to 12.8 kHz that hold at least 1e-4 of the
// energy at 48 kHz lie within 2 dB of it at 96 and 192 kHz. The ladder's response above its
// cutoff moves by up to 1.5 dB between those rates (its tuning; LadderResonance allows as
// much), and so do the presets' louder bands (Square Whistle at 10 kHz). The 16 kHz band is
// left out: the ladder's cutoff stops at 18.5 kHz below 96 kHz and at 30 kHz from there, so
// Piercing Fifth, whose filter opens that far, is 2.3 dB brighter there at 192 kHz.
constexpr int kLastEveryPresetThird = kThirds - 2;
constexpr double kEveryPresetShare = -40.0, kEveryPresetThirdDb = 2.0;

struct Preset {
    std::string name;
    std::vector<std::pair<int, float>> values;   // engine id, value
};

// The engine keys of a preset file and their values: each entry of the file's value map is
// "<length> <key> <value>".
Preset ReadPreset(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    Preset p;
    p.name = path.parent_path().filename().string() + "/" + path.filename().string();
    for (const ParameterRow& row : HalcyonParameters::Rows()) {
        const std::string key = row.key;
        std::string entry(1, ' ');
        entry.append(std::to_string(key.size())).append(1, ' ').append(key).append(1, ' ');
        const std::size_t at = text.find(entry);
        if (at == std::string::npos)
            continue;
        p.values.emplace_back(row.id, std::strtof(text.c_str() + at + entry.size(), nullptr));
    }
    return p;
}

std::vector<Preset> FactoryPresets() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(HALX_FACTORY_PRESETS))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<Preset> presets;
    for (const fs::path& f : files)
        presets.push_back(ReadPreset(f));
    return presets;
}

// The factory preset of that name ("folder/file"; none: no values).
Preset FactoryPreset(const std::string& name) {
    for (Preset& p : FactoryPresets())
        if (p.name == name)
            return std::move(p);
    return {};
}

// In-place radix-2 FFT of a power-of-two length.
void Fft(std::vector<std::complex<double>>& x) {
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> a = x[i + k], b = x[i + k + len / 2] * wk;
                x[i + k] = a + b;
                x[i + k + len / 2] = a - b;
                wk *= w;
            }
        }
    }
}

struct Measure {
    double level[kNumWindows] = {};   // RMS in dBFS per window, both channels
    double peak = 0.0;                // dBFS
    double band[kBands] = {};         // share of the energy below 15 kHz, dB, over the hold
    double centroid = 0.0;            // Hz, below 15 kHz, over the hold
    double third[kThirds] = {};       // third-octave bands up to 16 kHz, dB of the energy below 15 kHz
    std::uint64_t hash = 1469598103934665603ull;
};

double Db(double energy) { return 10.0 * std::log10(std::max(energy, 1e-30)); }

// Welch power spectrum of the mono sum over [from, to): Hann frames of 0.1 s (the same
// time weighting at every rate), half overlap, each zero-padded to a power of two.
void Spectrum(const std::vector<float>& l, const std::vector<float>& r, std::size_t from, std::size_t to, double sr,
              Measure& m) {
    const auto len = static_cast<std::size_t>(std::lround(0.1 * sr));
    std::size_t n = 1;
    while (n < 2 * len)
        n <<= 1;
    std::vector<double> power(n / 2, 0.0);
    std::vector<std::complex<double>> frame(n);
    for (std::size_t start = from; start + len <= to; start += len / 2) {
        double mean = 0.0;
        for (std::size_t i = 0; i < len; ++i)
            mean += static_cast<double>(l[start + i]) + r[start + i];
        mean /= static_cast<double>(len);
        std::fill(frame.begin(), frame.end(), 0.0);
        for (std::size_t i = 0; i < len; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(len));
            frame[i] = w * (static_cast<double>(l[start + i]) + r[start + i] - mean);
        }
        Fft(frame);
        for (std::size_t k = 0; k < n / 2; ++k)
            power[k] += std::norm(frame[k]);
    }
    double bands[kBands] = {}, total = 0.0, moment = 0.0;
    for (std::size_t k = 0; k < n / 2; ++k) {
        const double f = static_cast<double>(k) * sr / static_cast<double>(n);
        if (f >= kBandEdges[kBands])
            break;
        total += power[k];
        moment += power[k] * f;
        for (int b = 0; b < kBands; ++b)
            if (f >= kBandEdges[b] && f < kBandEdges[b + 1])
                bands[b] += power[k];
    }
    for (int b = 0; b < kBands; ++b)
        m.band[b] = Db(bands[b] / std::max(total, 1e-30));
    for (int b = 0; b < kThirds; ++b) {
        const double lo = ThirdCentre(b) * std::exp2(-1.0 / 6.0), hi = ThirdCentre(b) * std::exp2(1.0 / 6.0);
        double e = 0.0;
        for (auto k = static_cast<std::size_t>(std::ceil(lo * static_cast<double>(n) / sr));
             k < n / 2 && static_cast<double>(k) * sr / static_cast<double>(n) < hi; ++k)
            e += power[k];
        m.third[b] = Db(e / std::max(total, 1e-30));
    }
    m.centroid = total > 0.0 ? moment / total : 0.0;
}

Measure RenderChord(const Preset& preset, double sr) {
    halxtest::SteppedClock clock{5000};
    auto p = halxtest::StartedProcessor(static_cast<float>(sr));
    p->Filter().Kernel()->SetClock(clock.Source());
    float l[32], r[32];
    float* ch[2] = {l, r};
    halxtest::ProcessStereoBlock(*p, ch, static_cast<float>(sr));
    for (const auto& [id, value] : preset.values)
        p->SetParameter(static_cast<std::uint32_t>(id), value);
    auto note = [&](int key, bool on) {
        MidiPacket m;
        m.mStatus = on ? 0x90 : 0x80;
        m.mData1 = static_cast<std::uint8_t>(key);
        m.mData2 = on ? 100 : 0;
        p->ProcessMidiMessage(&m);
    };
    std::vector<float> left, right;
    auto render = [&](double seconds) {
        const auto blocks = static_cast<std::size_t>(std::lround(seconds * sr / 32.0));
        for (std::size_t b = 0; b < blocks; ++b) {
            halxtest::ProcessStereoBlock(*p, ch, static_cast<float>(sr));
            left.insert(left.end(), l, l + 32);
            right.insert(right.end(), r, r + 32);
        }
    };
    render(kLead);
    left.clear();
    right.clear();
    for (int key : kChord)
        note(key, true);
    render(kHold);
    for (int key : kChord)
        note(key, false);
    render(kRelease);

    Measure m;
    for (std::size_t i = 0; i < left.size(); ++i) {
        m.hash = halxtest::Mix(m.hash, left[i]);
        m.hash = halxtest::Mix(m.hash, right[i]);
    }
    auto at = [&](double t) { return std::min(left.size(), static_cast<std::size_t>(std::lround(t * sr))); };
    for (int w = 0; w < kNumWindows; ++w) {
        double e = 0.0;
        for (std::size_t i = at(kWindows[w][0]); i < at(kWindows[w][1]); ++i)
            e += static_cast<double>(left[i]) * left[i] + static_cast<double>(right[i]) * right[i];
        m.level[w] = Db(e / (2.0 * static_cast<double>(at(kWindows[w][1]) - at(kWindows[w][0]))));
    }
    double peak = 0.0;
    for (std::size_t i = 0; i < left.size(); ++i)
        peak = std::max({peak, std::fabs(static_cast<double>(left[i])), std::fabs(static_cast<double>(right[i]))});
    m.peak = 20.0 * std::log10(std::max(peak, 1e-15));
    Spectrum(left, right, 0, left.size(), sr, m);
    return m;
}

} // namespace

// Level: each window (attack, hold, release) that lies within 30 dB of the loudest at
// 44.1 kHz is within 1 dB of its 44.1 kHz level at every rate. Balance: each octave band
// that holds at least 1/30 of the energy below 15 kHz at 44.1 kHz keeps its share within
// 2 dB. Bands of a few percent shift by up to about 1 dB between renders whose partials
// meet at other phases, so 2 dB tells those from the faults this guards against, which
// moved the bands by 5 to 20 dB (a triangle growing with the rate, offsets of the saws,
// noise thinning out); the top octave is left out, where the 44.1 kHz render's band limit
// already darkens the sound. Every preset keeps its louder third-octave bands within
// kEveryPresetThirdDb of 48 kHz at 96 and 192 kHz, and the presets of kThirdOctavePresets
// all their bands within 2 dB.
TEST(PresetRates, EveryFactoryPresetSoundsAlikeAtEveryRate) {
    const bool print = std::getenv("HALX_PRINT_RATES") != nullptr;
    const std::vector<Preset> presets = FactoryPresets();
    ASSERT_GE(presets.size(), 50u);
    for (const Preset& preset : presets) {
        SCOPED_TRACE(preset.name);
        // The file was read: it sets most of the engine's parameters.
        ASSERT_GT(preset.values.size(), 900u);
        Measure m[4];
        std::vector<std::thread> renders;
        for (int r = 0; r < 4; ++r)
            renders.emplace_back([&, r] { m[r] = RenderChord(preset, kRates[r]); });
        for (std::thread& t : renders)
            t.join();
        if (print) {
            std::printf("%-32s", preset.name.c_str());
            for (int r = 0; r < 4; ++r)
                std::printf(" | %6.1f %6.1f %6.1f pk %5.1f c %5.0f", m[r].level[0], m[r].level[1], m[r].level[2],
                            m[r].peak, m[r].centroid);
            std::printf("\n   hash at 44.1 kHz %016llx", static_cast<unsigned long long>(m[0].hash));
            std::printf("\n   bands");
            for (int r = 0; r < 4; ++r) {
                std::printf(" |");
                for (int b = 0; b < kBands; ++b)
                    std::printf(" %5.1f", m[r].band[b]);
            }
            // Third-octave shares at 48 kHz and the 96 and 192 kHz renders' distance from them.
            std::printf("\n   thirds at 48 kHz; 96, 192 kHz - 48 kHz");
            for (int b = kFirstChordThird; b < kThirds; ++b)
                std::printf("\n     %6.0f Hz %6.1f %+6.2f %+6.2f", ThirdCentre(b), m[1].third[b],
                            m[2].third[b] - m[1].third[b], m[3].third[b] - m[1].third[b]);
            std::printf("\n");
        }
        const double loudest = *std::max_element(m[0].level, m[0].level + kNumWindows);
        ASSERT_GT(loudest, -60.0) << "the chord sounds";
        if (std::find(std::begin(kThirdOctavePresets), std::end(kThirdOctavePresets), preset.name) !=
            std::end(kThirdOctavePresets)) {
            for (int r = 2; r < 4; ++r)
                for (int b = kFirstChordThird; b < kThirds; ++b)
                    if (m[1].third[b] > -90.0) {
                        EXPECT_NEAR(m[r].third[b], m[1].third[b], 2.0)
                            << "third-octave band at " << ThirdCentre(b) << " Hz at " << kRates[r] << " Hz";
                    }
        }
        for (int r = 2; r < 4; ++r)
            for (int b = kFirstChordThird; b <= kLastEveryPresetThird; ++b)
                if (m[1].third[b] > kEveryPresetShare) {
                    EXPECT_NEAR(m[r].third[b], m[1].third[b], kEveryPresetThirdDb)
                        << "third-octave band at " << ThirdCentre(b) << " Hz at " << kRates[r] << " Hz";
                }
        for (int r = 1; r < 4; ++r) {
            for (int w = 0; w < kNumWindows; ++w)
                if (m[0].level[w] > loudest - 30.0) {
                    EXPECT_NEAR(m[r].level[w], m[0].level[w], 1.0)
                        << "window " << w << " at " << kRates[r] << " Hz";
                }
            for (int b = 0; b + 1 < kBands; ++b)
                if (m[0].band[b] > -14.77) {   // 1/30
                    EXPECT_NEAR(m[r].band[b], m[0].band[b], 2.0)
                        << "band from " << kBandEdges[b] << " Hz at " << kRates[r] << " Hz";
                }
        }
    }
}

// The engine's default program with its cutoff held at 16 kHz (no envelope, key follow or LFO
// on it), below the ladder's 48 kHz clamp: every third-octave band up to 16 kHz that holds
// at least 1/30000 of the energy (the 16 kHz band holds 1/13000) is within 1.5 dB of its
// 48 kHz share at 96 and 192 kHz.
TEST(PresetRates, DefaultProgramWithItsCutoffHeldHasTheSameTopEndAtEveryRate) {
    Preset held{"default program, cutoff at 16 kHz", {}};
    const std::pair<const char*, float> values[] = {
        {"PROG1_LpfCut", static_cast<float>(halcyonx::units::CurveValue(halcyonx::units::kLowPassCutoffHz, 16000.0))},
        {"PROG1_LpfEnvM", 0.0f},
        {"PROG1_FiltKF", 0.0f},
        {"PROG1_LfoFilt", 0.0f},
    };
    for (const auto& [key, value] : values) {
        bool found = false;
        for (const ParameterRow& row : HalcyonParameters::Rows())
            if (std::string(row.key) == key) {
                held.values.emplace_back(row.id, value);
                found = true;
            }
        ASSERT_TRUE(found) << key;
    }
    Measure m[4];
    std::vector<std::thread> renders;
    for (int r = 1; r < 4; ++r)
        renders.emplace_back([&, r] { m[r] = RenderChord(held, kRates[r]); });
    for (std::thread& t : renders)
        t.join();
    for (int r = 2; r < 4; ++r)
        for (int b = 0; b < kThirds; ++b)
            if (m[1].third[b] > -45.0) {
                EXPECT_NEAR(m[r].third[b], m[1].third[b], 1.5)
                    << "band at " << ThirdCentre(b) << " Hz at " << kRates[r] << " Hz";
            }
}

// Sync Thump's oscillator 2 alone, as the preset has it (a saw) and as a rectangle: a wave
// synced a hair over an octave above its master has an edge of its own less than a sample
// before the master's reset at 48 kHz. Both fell at the reset, a rise up to a sample late
// (a fall of the rectangle dropped): lines folded at the sample rate rose to -42 dB of the
// energy at 63 to 400 Hz, below the master, where 96 and 192 kHz hold -70 dB (the saw), and
// to -45 dB, 9 to 21 dB above 96 and 192 kHz (the rectangle). Every third-octave band from
// 63 Hz that holds at least 1e-6 of the energy at 48 kHz is within 1.5 dB of its share at
// 96 and 192 kHz.
TEST(PresetRates, HardSyncedSlaveAloneHasTheSameBandsAtEveryRate) {
    struct Wave {
        const char* name;
        float value;   // Osc2Wav; below 0: the preset's
    };
    for (const Wave wave : {Wave{"saw", -1.0f}, Wave{"rectangle", 2.0f / 3.0f}}) {
        SCOPED_TRACE(wave.name);
        Preset slave = FactoryPreset("Basses/Sync Thump");
        ASSERT_FALSE(slave.values.empty());
        int set = 0;
        for (const ParameterRow& row : HalcyonParameters::Rows()) {
            const std::string key = row.key;
            const bool mix = key == "PROG1_OscMix" || key == "PROG2_OscMix";
            const bool shape = wave.value >= 0.0f && (key == "PROG1_Osc2Wav" || key == "PROG2_Osc2Wav");
            for (auto& [id, value] : slave.values)
                if (id == row.id && (mix || shape)) {
                    value = mix ? 1.0f : wave.value;
                    ++set;
                }
        }
        ASSERT_EQ(set, wave.value >= 0.0f ? 4 : 2);
        Measure m[4];
        std::vector<std::thread> renders;
        for (int r = 1; r < 4; ++r)
            renders.emplace_back([&, r] { m[r] = RenderChord(slave, kRates[r]); });
        for (std::thread& t : renders)
            t.join();
        for (int r = 2; r < 4; ++r)
            for (int b = 4; b < kThirds; ++b)
                if (m[1].third[b] > -60.0) {
                    EXPECT_NEAR(m[r].third[b], m[1].third[b], 1.5)
                        << "band at " << ThirdCentre(b) << " Hz at " << kRates[r] << " Hz";
                }
    }
}

// Sync Thump's chord at 48, 96 and 192 kHz against 44.1 kHz: every third-octave band from
// 160 Hz to 16 kHz that holds at least 1e-7 of the energy at 44.1 kHz is within 1.5 dB.
// Its two oscillators cancel in part in the band of the master's fifth harmonic (1270 Hz),
// which follows where the synced slave restarts against its master: at -60.5 dB of the
// energy at 44.1 kHz, it rose to -53 dB at 48 kHz, -38 dB at 96 kHz and -40 dB at 192 kHz,
// where the slave read its sync a block of fewer microseconds late. The 160 Hz band
// (-75 dB) lies 2 to 3 dB higher at 96 and 192 kHz with the preset's high-pass on,
// within 1 dB with it off: left out here.
TEST(PresetRates, SyncThumpHasTheBandsOf44100HzAtHigherRates) {
    const Preset preset = FactoryPreset("Basses/Sync Thump");
    ASSERT_FALSE(preset.values.empty());
    Measure m[4];
    std::vector<std::thread> renders;
    for (int r = 0; r < 4; ++r)
        renders.emplace_back([&, r] { m[r] = RenderChord(preset, kRates[r]); });
    for (std::thread& t : renders)
        t.join();
    int checked = 0;
    for (int b = kFirstChordThird; b < kThirds; ++b) {
        if (!(m[0].third[b] > -70.0))
            continue;
        ++checked;
        for (int r = 1; r < 4; ++r)
            EXPECT_NEAR(m[r].third[b], m[0].third[b], 1.5) << "band at " << ThirdCentre(b) << " Hz at " << kRates[r] << " Hz";
    }
    EXPECT_GE(checked, 12);
}
