// Where the ladder resonates: the peak of its response at full resonance, against the cutoff
// read-out's curve.
#include "modulerig.h"

#include "engine/src/kernel/dspfunctions.h"
#include "engine/src/modules/filtermodule.h"
#include "engine/src/parameters/unitcurves.h"

#include <algorithm>
#include <complex>

using namespace halcyonx;
using moduletest::Harness;

namespace {

// The frequency of the largest gain of the 24 dB low-pass at cutoff word `word`, resonance at
// the top, at rate sr: Goertzel sums over its impulse response on a grid of 1/64 semitone
// from 3 semitones below `near` to 1 above, refined by a parabola through the largest three.
double PeakFrequency(int word, double near, float sr) {
    std::vector<int> p(18, 0);
    p[3] = 8;
    p[7] = word;
    p[8] = 16384;
    p[11] = 1;
    p[17] = 2;
    Harness h(4, p, sr, 0, 5);
    h.Connect(0);
    float* in = h.AddAudio(0);
    // Long enough for the lowest cutoffs' ringing to die away.
    const int settle = 400;
    const int blocks = settle + static_cast<int>(sr * std::min(6.0, 0.1 + 100.0 / near)) / 32;
    std::vector<double> ir;
    ir.reserve(static_cast<std::size_t>(blocks) * 32);
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < 32; ++i)
            in[i] = (b == settle && i == 0) ? 1.0f : 0.0f;
        h.Render();
        if (b < settle)
            continue;
        for (int i = 0; i < 32; ++i)
            ir.push_back(h.Audio(0).Buffer()[i]);
    }
    const auto power = [&](double f) {
        const double c = 2.0 * std::cos(2.0 * M_PI * f / sr);
        double s1 = 0.0, s2 = 0.0;
        for (double x : ir) {
            const double s = x + c * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        return s1 * s1 + s2 * s2 - c * s1 * s2;
    };
    const auto at = [&](double st) { return power(near * std::exp2(st / 12.0)); };
    const auto below = [&](double st) { return near * std::exp2(st / 12.0) < 0.49 * sr; };
    // A coarse scan by an eighth of a semitone, then a finer one about its best.
    double best = -3.0, bestPower = -1.0;
    for (double st = -3.0; st <= 1.0 + 1e-9 && below(st); st += 0.125)
        if (const double q = at(st); q > bestPower)
            bestPower = q, best = st;
    const double step = 1.0 / 128.0, centre = best;
    for (double st = centre - 0.125; st <= centre + 0.125 + 1e-9 && below(st); st += step)
        if (const double q = at(st); q > bestPower)
            bestPower = q, best = st;
    const double a = std::log(at(best - step)), b = std::log(bestPower), c = std::log(at(best + step));
    const double d = a - 2.0 * b + c;
    if (d < 0.0)
        best += step * 0.5 * (a - c) / d;
    return near * std::exp2(best / 12.0);
}

} // namespace

// The read-out's curve is where the ladder resonates, at every rate: at the engine table's
// points and between them.
TEST(LadderResonance, ReadOutCurveIsWhereTheLadderPeaks) {
    for (float sr : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        SCOPED_TRACE(sr);
        for (int i = 0; i <= 24; ++i) {
            const double v = i / 24.0;
            const int word = static_cast<int>(std::lround(16384.0 * v));
            const double fc = LookupCurve(word / 16384.0f, units::kLowPassCutoffHz);
            const double shown = units::CurveAt(units::kLowPassResonanceHz, word / 16384.0);
            const double peak = PeakFrequency(word, fc, sr);
            EXPECT_NEAR(12.0 * std::log2(peak / shown), 0.0, sr < 50000.0f ? 0.25 : 0.5)
                << "cutoff " << fc << " Hz reads " << shown << " Hz, resonates at " << peak << " Hz";
        }
    }
}

namespace {

// The gain in dB at each of `freqs` of the low-pass (mode) at cutoff word, resonance word, rate.
std::vector<double> GainsDb(int word, int resonance, int mode, float sr, const std::vector<double>& freqs) {
    std::vector<int> p(18, 0);
    p[3] = 8;
    p[7] = word;
    p[8] = resonance;
    p[11] = mode;
    p[17] = 2;
    Harness h(4, p, sr, 0, 5);
    h.Connect(0);
    float* in = h.AddAudio(0);
    const int settle = 400, blocks = settle + static_cast<int>(sr * 0.5f) / 32;
    std::vector<double> ir;
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < 32; ++i)
            in[i] = (b == settle && i == 0) ? 1.0f : 0.0f;
        h.Render();
        if (b >= settle)
            for (int i = 0; i < 32; ++i)
                ir.push_back(h.Audio(0).Buffer()[i]);
    }
    std::vector<double> out;
    for (double f : freqs) {
        std::complex<double> s = 0.0;
        for (std::size_t n = 0; n < ir.size(); ++n)
            s += ir[n] * std::polar(1.0, -2.0 * M_PI * f * static_cast<double>(n) / sr);
        out.push_back(20.0 * std::log10(std::abs(s)));
    }
    return out;
}

} // namespace

// The ladder's top end is the same at every rate: gains from 1 to 16 kHz at 96 and 192 kHz
// within 1.5 dB of 48 kHz's, for cutoffs up to 16 kHz, either slope, any resonance.
TEST(LadderResonance, TopEndIsTheSameAtEveryRate) {
    const std::vector<double> freqs = {1000, 2000, 4000, 6300, 8000, 10000, 12500, 16000};
    for (double fc : {4000.0, 8000.0, 12000.0, 16000.0})
        for (int mode : {1, 0})
            for (int res : {0, 8192, 12288, 16384}) {
                const int word = static_cast<int>(std::lround(16384.0 * units::CurveValue(units::kLowPassCutoffHz, fc)));
                const auto base = GainsDb(word, res, mode, 48000.0f, freqs);
                for (float sr : {96000.0f, 192000.0f}) {
                    const auto g = GainsDb(word, res, mode, sr, freqs);
                    for (std::size_t k = 0; k < freqs.size(); ++k)
                        EXPECT_NEAR(g[k], base[k], 1.5) << "cutoff " << fc << " Hz, mode " << mode << ", resonance "
                                                        << res << ", " << sr << " Hz, at " << freqs[k] << " Hz";
                }
            }
}
