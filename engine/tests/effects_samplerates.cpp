// The time-based effects keep their times in seconds at every sample rate:
// echo spacing of the stereo delay, decay of the reverb and the stereo image
// of the chorus, measured on renders at 44.1, 48, 96 and 192 kHz. At 44.1 kHz
// the output stays bit for bit what it always was (hashes of fixed renders).
#include "engine/src/modules/chorusflangermodule.h"
#include "engine/src/modules/reverbmodule.h"
#include "engine/src/modules/stereodelaymodule.h"
#include "effectrig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace fx9;

constexpr double kRates[] = {44100.0, 48000.0, 96000.0, 192000.0};

std::size_t Samples(double seconds, double sr) { return static_cast<std::size_t>(std::lround(seconds * sr)); }

// FNV-1a over the bits of the samples.
std::uint64_t Hash(const std::vector<std::vector<float>>& channels) {
    std::uint64_t h = 1469598103934665603ull;
    for (const auto& c : channels)
        for (float v : c) {
            std::uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            for (int b = 0; b < 4; ++b) {
                h ^= (bits >> (8 * b)) & 0xFFu;
                h *= 1099511628211ull;
            }
        }
    return h;
}

// A mix of tones at fixed frequencies: the same signal in seconds at every rate.
std::vector<float> Tones(std::size_t n, double sr) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / sr;
        v[i] = static_cast<float>(0.2 * std::sin(2.0 * M_PI * 220.0 * t) + 0.15 * std::sin(2.0 * M_PI * 555.0 * t) +
                                  0.1 * std::sin(2.0 * M_PI * 1310.0 * t) + 0.1 * std::sin(2.0 * M_PI * 2970.0 * t));
    }
    return v;
}

double Correlation(const std::vector<float>& a, const std::vector<float>& b, std::size_t from) {
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = from; i < a.size(); ++i) {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

double Db(double energyRatio) { return 10.0 * std::log10(energyRatio); }

struct StereoDelay {
    EffectRig rig;
    explicit StereoDelay(double sr) : rig(28, 10, sr) {
        std::vector<std::int16_t> w(21, 0);
        w[7] = w[8] = W(0.5);   // 12800 samples at 44.1 kHz
        w[9] = w[10] = W(0.5);  // feedback
        w[14] = W(1.0);
        w[17] = W(1.0);
        w[19] = W(0.75);
        rig.Load(w);
        rig.AddAudioInput(0, 1.0);
        rig.AddAudioInput(1, 1.0);
        rig.Create();
    }
};

struct Reverb {
    EffectRig rig;
    explicit Reverb(double sr) : rig(29, 10, sr) {
        std::vector<std::int16_t> w(17, 0);
        w[7] = W(0.8);
        w[9] = W(1.0);
        w[11] = W(0.5);
        w[12] = W(0.3);
        w[13] = W(1.0);
        w[14] = 1;
        w[15] = W(0.75);
        rig.Load(w);
        rig.AddAudioInput(0, 1.0);
        rig.AddAudioInput(1, 1.0);
        rig.Create();
    }
};

struct Chorus {
    EffectRig rig;
    explicit Chorus(double sr) : rig(24, 6, sr) {
        std::vector<std::int16_t> w(20, 0);
        w[8] = W(0.4);
        w[9] = W(0.5);
        w[10] = W(0.8);
        w[12] = W(0.5);
        w[13] = W(0.3);
        w[17] = W(1.0);
        w[18] = W(0.75);
        rig.Load(w);
        rig.AddAudioInput(0, 1.0);
        rig.AddAudioInput(1, 1.0);
        rig.Create();
    }
};

// Echoes of an impulse: where the first two land (seconds) on the crossed output.
TEST(EffectSampleRates, DelayEchoesKeepTheirSpacing) {
    const double expected = 12800.0 / 44100.0;
    for (double sr : kRates) {
        SCOPED_TRACE(sr);
        StereoDelay d(sr);
        const std::size_t n = Samples(0.7, sr);
        const auto out = d.rig.Run({Impulse(n), {}}, n);
        const long first = FirstAbove(out[1], 1, 1e-3f);
        ASSERT_GT(first, 0);
        EXPECT_NEAR(static_cast<double>(first) / sr, expected, 2.0 / sr);
        // The second echo comes back on the same side one spacing later.
        const long second = FirstAbove(out[1], static_cast<std::size_t>(first) + Samples(0.01, sr), 1e-3f);
        ASSERT_GT(second, first);
        EXPECT_NEAR(static_cast<double>(second - first) / sr, expected, 2.0 / sr);
    }
}

// Reverb decay: the level of the tail around 1 s after a burst against its
// level in the first quarter second, which differed by 18 dB between 44.1 and
// 96 kHz. What is left (under 2 dB) comes from the damping filters, whose
// shapes are not the same at every rate.
TEST(EffectSampleRates, ReverbDecaysInTheSameTime) {
    double reference = 0.0;
    for (double sr : kRates) {
        SCOPED_TRACE(sr);
        Reverb r(sr);
        r.rig.RunSilence(3000);   // the wet level has glided to 1: no dry impulse
        const std::size_t n = Samples(1.2, sr);
        // A short burst of tones (an impulse would bring a wider band at higher rates).
        auto burst = Tones(n, sr);
        std::fill(burst.begin() + static_cast<long>(Samples(0.05, sr)), burst.end(), 0.0f);
        const auto out = r.rig.Run({burst, burst}, n);
        const double early = (Energy(out[0], 0, Samples(0.25, sr)) + Energy(out[1], 0, Samples(0.25, sr))) /
                             static_cast<double>(Samples(0.25, sr));
        const double late = (Energy(out[0], Samples(0.9, sr), n) + Energy(out[1], Samples(0.9, sr), n)) /
                            static_cast<double>(n - Samples(0.9, sr));
        ASSERT_GT(early, 0.0);
        ASSERT_GT(late, 0.0);
        const double decay = Db(late / early);
        if (sr == 44100.0)
            reference = decay;
        EXPECT_LT(decay, -10.0);
        EXPECT_NEAR(decay, reference, 2.5);
    }
}

// The chorus's stereo image: the correlation of its two outputs for one
// signal into both sides (0.38 at 44.1 kHz against -0.13 at 96 kHz before).
TEST(EffectSampleRates, ChorusKeepsItsStereoImage) {
    double reference = 0.0;
    for (double sr : kRates) {
        SCOPED_TRACE(sr);
        Chorus c(sr);
        c.rig.RunSilence(3000);   // the per-block glides have settled
        const std::size_t n = Samples(3.0, sr);
        const auto in = Tones(n, sr);
        const auto out = c.rig.Run({in, in}, n);
        const double corr = Correlation(out[0], out[1], Samples(0.5, sr));
        if (sr == 44100.0)
            reference = corr;
        EXPECT_LT(corr, 0.99);
        EXPECT_NEAR(corr, reference, 0.05);
    }
}

// Fixed renders at 44.1 kHz: the scaling leaves the sound there bit for bit as it was.
TEST(EffectSampleRates, RendersAt44100AreUnchanged) {
    const std::size_t n = 44100;
    const auto in = Tones(n, 44100.0);
    StereoDelay d(44100.0);
    Reverb r(44100.0);
    Chorus c(44100.0);
    EXPECT_EQ(Hash(d.rig.Run({in, Noise(n)}, n)), 0x2977fe137ae69dceull);
    EXPECT_EQ(Hash(r.rig.Run({in, Noise(n)}, n)), 0x8f4494e5d17fd4baull);
    EXPECT_EQ(Hash(c.rig.Run({in, Noise(n)}, n)), 0x88a1d2f9cddf4ebdull);
}

} // namespace
