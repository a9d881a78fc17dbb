// Oscillator 1's saw and pulse as the programs play them: in the per-sample path (its
// cross-modulation input is an audio-rate pitch source, here at amount 0), with the post
// filter. Their inharmonic energy (20 Hz to 20 kHz, against the fundamental) stays at or
// below -60 dB from C7 to C8 and -50 dB through a glide from 1 to 4 kHz, at 44.1 and 48 kHz;
// the differentiated parabolas left -16 to -22 dB there (-28 to -33 dB through the filter).
// So does its triangle from C7 to C8, in either path (the saw its output stage blends in,
// naive, left -45 to -48 dB).
// Oscillator 2 (the block path) keeps the same figure from C7 to C8.
// Below C6 the sound keeps its third-octave bands up to 16 kHz within 0.5 dB of the
// parabolas', and cross-modulation still bends the pitch per sample.
#include "modulerig.h"

#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/modules/noisemodule.h"
#include "engine/src/modules/oscillatormodule.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace halcyonx;
using moduletest::Harness;
using moduletest::OscParams;

namespace {

constexpr int kSkip = 8;   // blocks before measuring

// Power spectrum of x (length a power of two) after a four-term Blackman-Harris window,
// whose side lobes (-92 dB) lie below what is measured.
std::vector<double> PowerSpectrum(const std::vector<float>& x) {
    const std::size_t n = x.size();
    std::vector<std::complex<double>> a(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n);
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        a[i] = x[i] * w;
    }
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> wl = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (std::size_t j = 0; j < len / 2; ++j) {
                const auto u = a[i + j];
                const auto v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                w *= wl;
            }
        }
    }
    std::vector<double> p(n / 2);
    for (std::size_t i = 0; i < n / 2; ++i)
        p[i] = std::norm(a[i]);
    return p;
}

// Energy between 20 Hz and 20 kHz away from the harmonics of f0, in dB against the
// fundamental's. `drift` widens each harmonic's band by its glide within the window (Hz
// per unit of harmonic number).
double InharmonicDb(const std::vector<float>& x, double sr, double f0, double drift = 0.0) {
    const auto p = PowerSpectrum(x);
    const double bin = sr / static_cast<double>(x.size());
    double fundamental = 0.0, off = 0.0;
    for (std::size_t i = 1; i < p.size(); ++i) {
        const double hz = static_cast<double>(i) * bin;
        if (hz < 20.0 || hz > 20000.0)
            continue;
        const double k = std::max(1.0, std::round(hz / f0));
        const bool near = std::fabs(hz - k * f0) <= 5.0 * bin + k * drift;
        if (near && k == 1.0)
            fundamental += p[i];
        else if (!near)
            off += p[i];
    }
    return 10.0 * std::log10(off / fundamental);
}

// Third-octave band levels (dB, 25 Hz to 20 kHz centres) of x.
std::vector<double> ThirdOctaves(const std::vector<float>& x, double sr) {
    const auto p = PowerSpectrum(x);
    const double bin = sr / static_cast<double>(x.size());
    std::vector<double> bands;
    for (int b = 14; b <= 43; ++b) {   // 25 Hz .. 20 kHz
        const double centre = std::pow(10.0, b / 10.0);
        const double lo = centre / std::pow(2.0, 1.0 / 6.0), hi = centre * std::pow(2.0, 1.0 / 6.0);
        double e = 1e-30;
        for (std::size_t i = 1; i < p.size(); ++i) {
            const double hz = static_cast<double>(i) * bin;
            if (hz >= lo && hz < hi)
                e += p[i];
        }
        bands.push_back(10.0 * std::log10(e));
    }
    return bands;
}

// The programs' oscillator 1: per-sample path through an audio-rate pitch source.
struct Osc1 {
    std::unique_ptr<Harness> h;
    ModuleOutput* pitch = nullptr;
    float* modulation = nullptr;
    Osc1(int role, float sr, int modulationAmount = 0) {
        h = std::make_unique<Harness>(3, OscParams(role), sr);
        h->Connect(0);
        pitch = h->AddControl(0, 0.0f, 16384, 0x31);
        modulation = h->AddAudio(0, modulationAmount, 0x31);
        for (int i = 0; i < kBlockSamples; ++i)
            modulation[i] = 0.0f;
    }
    // Pitch input for a frequency (keyboard follow at scale 48: semitones / 48).
    void SetFrequency(double hz) {
        const double base = 440.0 * 2.0 * 0.2973;
        pitch->value = static_cast<float>(12.0 * std::log2(hz / base) / 48.0);
    }
    std::vector<float> Render(int samples) {
        std::vector<float> x;
        float* out = h->Audio(0).Buffer();
        while (static_cast<int>(x.size()) < samples) {
            h->Render();
            x.insert(x.end(), out, out + kBlockSamples);
        }
        x.resize(static_cast<std::size_t>(samples));
        return x;
    }
};

// The sound of the per-sample path before: the differentiated parabolic saw (or 0.9 times
// the difference of two, `width` apart, for the pulse) through the post filter.
std::vector<float> ParabolicReference(int role, double f0, double sr, double width, int samples) {
    std::vector<float> y;
    const double a = std::pow(150.0, -2400.0 / sr), b = std::pow(250.0, -4000.0 / sr);
    double p = 0.1, s1 = 0.0, s2 = 0.0;
    const double inc = f0 / (2.0 * sr);
    auto parabola = [](double phase) {
        const double d = 2.0 * (phase - std::floor(phase)) - 1.0;
        return d * d;
    };
    const double g = 0.125 * sr / ((1.0 - inc) * f0);
    for (int i = 0; i < samples + 4096; ++i) {
        const double next = p + 2.0 * inc;
        double x = g * (parabola(next) - parabola(p));
        if (role == kRolePulse)
            x = 0.9 * (x - g * (parabola(next + width) - parabola(p + width)));
        p = next - std::floor(next);
        s1 = (1.0 - a) * x + a * s1;
        s2 = (1.0 - b) * x + b * s2;
        if (i >= 4096)
            y.push_back(static_cast<float>(-1.088 * s1 - 1.44 * (x - s2)));
    }
    return y;
}

double Key(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

bool Print() { return std::getenv("HALX_PRINT_ALIASING") != nullptr; }

// The programs' oscillator 2: its pitch sources are all control outputs, so it renders in the
// block path (no post filter); the programs' voices render together, their naive saws in lanes.
// Several voices a few semitones apart from C7 to C8; `noise` feeds input B as the programs do
// (their noise source's output 0 less its dither: table C at gain 327 / 16384, at amount -24576;
// linear FM of a few tenths of a hertz).
std::vector<std::vector<float>> Osc2Voices(int role, float sr, const std::vector<int>& keys, bool noise,
                                           int samples, std::vector<double>& f0) {
    const float* table = NoiseTable(0, 2);
    const int length = NoiseTableLength(0, 2);
    std::vector<std::unique_ptr<Harness>> voices;
    std::vector<float*> inputB;
    for (std::size_t v = 0; v < keys.size(); ++v) {
        auto h = std::make_unique<Harness>(3, OscParams(role), sr, static_cast<int>(v));
        h->Connect(0);
        ModuleOutput* pitch = h->AddControl(0, 0.0f, 16384, 0x31);
        pitch->value = static_cast<float>(12.0 * std::log2(Key(keys[v]) / (440.0 * 2.0 * 0.2973)) / 48.0);
        inputB.push_back(h->AddAudio(5, -24576));
        voices.push_back(std::move(h));
    }
    std::vector<Harness*> all;
    for (auto& h : voices)
        all.push_back(h.get());
    std::vector<std::vector<float>> out(keys.size());
    int position = 0;
    for (int b = 0; static_cast<int>(out[0].size()) < samples; ++b) {
        for (int i = 0; i < kBlockSamples; ++i, position = (position + 1) % length)
            for (float* in : inputB)
                in[i] = noise ? 327.0f / 16384.0f * table[position] : 0.0f;
        if (all.size() == 1) {
            all[0]->Render();
        } else {
            moduletest::VoicesInputs in(all);
            RenderOscillators(in.voices.data(), in.sources.data(), static_cast<int>(in.voices.size()),
                              in.records.data(), in.counts);
        }
        if (b < kSkip)
            continue;
        for (std::size_t v = 0; v < all.size(); ++v) {
            const float* x = all[v]->Audio(0).Buffer();
            out[v].insert(out[v].end(), x, x + kBlockSamples);
        }
    }
    f0.clear();
    for (Harness* h : all)
        f0.push_back(h->As<OscillatorRecord>().increment * sr);
    for (auto& x : out)
        x.resize(static_cast<std::size_t>(samples));
    return out;
}

} // namespace

TEST(OscillatorAliasing, HighSawPulseAndTriangleOfOscillatorOne) {
    for (float sr : {44100.0f, 48000.0f})
        for (int role : {kRoleSaw, kRolePulse, kRoleTriangle})
            for (int key : {96, 99, 102, 105, 108}) {
                Osc1 o(role, sr);
                o.SetFrequency(Key(key));
                o.Render(kSkip * kBlockSamples);
                const auto x = o.Render(16384);
                const double f0 = o.h->As<OscillatorRecord>().increment * sr;
                const double db = InharmonicDb(x, sr, f0);
                if (Print())
                    std::printf("sr %.0f role %d key %d (%.0f Hz): %.1f dB\n", sr, role, key, f0, db);
                EXPECT_LE(db, -60.0) << "rate " << sr << " role " << role << " key " << key;
            }
}

TEST(OscillatorAliasing, GlideFromOneToFourKilohertz) {
    for (float sr : {44100.0f, 48000.0f})
        for (int role : {kRoleSaw, kRolePulse}) {
            Osc1 o(role, sr);
            // Two octaves in 8 s, one step a block; measured in windows of 4096 samples.
            const double seconds = 8.0;
            const int blocks = static_cast<int>(seconds * sr / kBlockSamples);
            const double perBlock = std::pow(4.0, 1.0 / blocks);
            constexpr int kWindow = 4096;
            double hz = 1000.0;
            o.SetFrequency(hz);
            o.Render(kSkip * kBlockSamples);
            double worst = -200.0;
            std::vector<float> window;
            double startHz = hz;
            float* out = o.h->Audio(0).Buffer();
            for (int b = 0; b < blocks; ++b) {
                o.SetFrequency(hz);
                o.h->Render();
                window.insert(window.end(), out, out + kBlockSamples);
                hz *= perBlock;
                if (static_cast<int>(window.size()) == kWindow) {
                    const double centre = std::sqrt(startHz * hz);
                    const double db = InharmonicDb(window, sr, centre, (hz - startHz) / 2.0);
                    worst = std::max(worst, db);
                    window.clear();
                    startHz = hz;
                }
            }
            if (Print())
                std::printf("glide sr %.0f role %d: worst %.1f dB\n", sr, role, worst);
            EXPECT_LE(worst, -50.0) << "rate " << sr << " role " << role;
        }
}

TEST(OscillatorAliasing, SoundBelowC6KeepsItsThirdOctaves) {
    for (float sr : {44100.0f, 48000.0f})
        for (int role : {kRoleSaw, kRolePulse})
            for (int key : {36, 45, 57, 64, 72, 79, 83}) {
                Osc1 o(role, sr);
                o.SetFrequency(Key(key));
                o.Render(64 * kBlockSamples);
                const auto x = o.Render(32768);
                const auto& rec = o.h->As<OscillatorRecord>();
                const double f0 = rec.increment * sr;
                const auto now = ThirdOctaves(x, sr);
                const auto before = ThirdOctaves(ParabolicReference(role, f0, sr, rec.widthSmoothed, 32768), sr);
                const double loudest = *std::max_element(before.begin(), before.end());
                double worst = 0.0;
                for (std::size_t band = 0; band < now.size(); ++band) {
                    const double centre = std::pow(10.0, (14.0 + static_cast<double>(band)) / 10.0);
                    // Bands without a harmonic hold only leakage and aliases; the 20 kHz band
                    // held the parabolas' aliases above all (it is 4 dB lower at 44.1 kHz,
                    // 1.5 dB at 48 kHz).
                    if (centre > 16500.0)
                        continue;
                    const double lo = centre / std::pow(2.0, 1.0 / 6.0), hi = centre * std::pow(2.0, 1.0 / 6.0);
                    if (std::ceil(lo / f0) * f0 >= hi || before[band] < loudest - 60.0)
                        continue;
                    worst = std::max(worst, std::fabs(now[band] - before[band]));
                    EXPECT_NEAR(now[band], before[band], 0.5)
                        << "rate " << sr << " role " << role << " key " << key << " band " << centre << " Hz";
                }
                if (Print())
                    std::printf("bands sr %.0f role %d key %d: worst %.2f dB\n", sr, role, key, worst);
            }
}

TEST(OscillatorAliasing, CrossModulationStillBendsThePitchPerSample) {
    // A 220 Hz sine on the pitch input at full amount puts side bands around the fundamental.
    const float sr = 48000.0f;
    for (int amount : {0, 16384}) {
        Osc1 o(kRoleSaw, sr, amount);
        o.SetFrequency(1000.0);
        std::vector<float> x;
        float* out = o.h->Audio(0).Buffer();
        int n = 0;
        for (int b = 0; b < 8 + 512; ++b) {
            for (int i = 0; i < kBlockSamples; ++i, ++n)
                o.modulation[i] = static_cast<float>(0.2 * std::sin(2.0 * M_PI * 220.0 * n / sr));
            o.h->Render();
            if (b >= 8)
                x.insert(x.end(), out, out + kBlockSamples);
        }
        const auto p = PowerSpectrum(x);
        const double bin = sr / static_cast<double>(x.size());
        auto at = [&](double hz) {
            double m = 0.0;
            for (long i = std::lround(hz / bin) - 3; i <= std::lround(hz / bin) + 3; ++i)
                m = std::max(m, p[static_cast<std::size_t>(i)]);
            return m;
        };
        const double f0 = o.h->As<OscillatorRecord>().increment * sr;
        const double side = 10.0 * std::log10((at(f0 + 220.0) + at(f0 - 220.0)) / at(f0));
        if (Print())
            std::printf("cross-modulation amount %d: side bands %.1f dB\n", amount, side);
        if (amount == 0)
            EXPECT_LT(side, -60.0);
        else
            EXPECT_GT(side, -20.0);
    }
}


// The per-sample path's top end is the same at every rate: each third-octave band from 8 to
// 16 kHz keeps its share of the energy (25 Hz to 16 kHz) within 1.5 dB of 44.1 kHz's, and
// its level above the 8 kHz band within 0.4 dB. Its filter counted in samples raised the
// 16 kHz band against the 8 kHz one by 0.8 dB at 96 kHz and 1 dB at 192 kHz. (The post
// filter's corners, the same in hertz at every rate, lift the whole top by about 0.5 dB
// from 88.2 kHz on.)
TEST(OscillatorAliasing, TopEndOfTheSawAndPulseIsTheSameAtEveryRate) {
    for (int role : {kRoleSaw, kRolePulse}) {
        std::vector<double> at44;
        for (float sr : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
            Osc1 o(role, sr);
            o.SetFrequency(Key(45));
            o.Render(64 * kBlockSamples);
            int n = 65536;
            while (n < 1.4 * sr)
                n *= 2;
            const auto bands = ThirdOctaves(o.Render(n), sr);
            // Band 28 is 16 kHz (centres from 25 Hz, band 0).
            double total = 0.0;
            for (int b = 0; b <= 28; ++b)
                total += std::pow(10.0, bands[static_cast<std::size_t>(b)] / 10.0);
            std::vector<double> shares;
            for (int b = 25; b <= 28; ++b)
                shares.push_back(bands[static_cast<std::size_t>(b)] - 10.0 * std::log10(total));
            if (at44.empty())
                at44 = shares;
            for (std::size_t k = 0; k < shares.size(); ++k) {
                EXPECT_NEAR(shares[k], at44[k], 1.5) << "role " << role << " rate " << sr << " band " << 25 + k;
                EXPECT_NEAR(shares[k] - shares[0], at44[k] - at44[0], 0.4)
                    << "role " << role << " rate " << sr << " band " << 25 + k;
            }
        }
    }
}

// Oscillator 2's saw and rectangle keep oscillator 1's figure at C7-C8: one voice alone and
// voices rendered together, at 44.1 and 48 kHz. With the programs' noise on its linear FM input
// it measures about 10 dB higher: the block path takes the input's first sample of each block
// as the block's pitch, which turns the noise into side bands around every harmonic; the
// per-sample path hears every sample and keeps its figure (printed with HALX_PRINT_ALIASING).
TEST(OscillatorAliasing, HighSawAndPulseOfOscillatorTwo) {
    const std::vector<int> kTogether = {96, 99, 102, 105, 108};
    for (float sr : {44100.0f, 48000.0f})
        for (int role : {kRoleSaw, kRolePulse}) {
            for (const bool noise : {false, true}) {
                std::vector<std::vector<int>> runs;
                for (int key : kTogether)
                    runs.push_back({key});
                runs.push_back(kTogether);
                for (const auto& keys : runs) {
                    std::vector<double> f0;
                    const auto x = Osc2Voices(role, sr, keys, noise, 16384, f0);
                    for (std::size_t v = 0; v < keys.size(); ++v) {
                        const double db = InharmonicDb(x[v], sr, f0[v]);
                        if (Print())
                            std::printf("oscillator 2%s%s sr %.0f role %d key %d (%.0f Hz): %.1f dB\n",
                                        keys.size() > 1 ? " together" : "", noise ? " noise FM" : "", sr, role,
                                        keys[v], f0[v], db);
                        if (!noise) {
                            EXPECT_LE(db, -60.0) << "rate " << sr << " role " << role << " key " << keys[v]
                                                 << (keys.size() > 1 ? " together" : " alone");
                        }
                    }
                }
            }
        }
}

// The triangle of the block path (the programs' oscillator 1 plays in the per-sample path) keeps
// the same figure from C7 to C8.
TEST(OscillatorAliasing, HighTriangleOfTheBlockPath) {
    for (float sr : {44100.0f, 48000.0f})
        for (int key : {96, 99, 102, 105, 108}) {
            std::vector<double> f0;
            const auto x = Osc2Voices(kRoleTriangle, sr, {key}, false, 16384, f0);
            const double db = InharmonicDb(x[0], sr, f0[0]);
            if (Print())
                std::printf("block-path triangle sr %.0f key %d (%.0f Hz): %.1f dB\n", sr, key, f0[0], db);
            EXPECT_LE(db, -60.0) << "rate " << sr << " key " << key;
        }
}
