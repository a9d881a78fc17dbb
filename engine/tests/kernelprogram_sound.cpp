// The audio filter's initialisation posts the default multi: a MIDI note sounds
// at its pitch with nothing else set.
#include "engine/src/processor/audiofilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Velmora::Processor::AudioBlock;
using Velmora::Processor::HalcyonAudioFilter;
using Velmora::Processor::MidiEvents;
using Velmora::Processor::MidiMessage;

constexpr double kRate = 48000.0;

void Render(HalcyonAudioFilter& f, std::vector<float>& left, int samples, std::vector<MidiMessage> midi = {}) {
    std::vector<float> l(static_cast<std::size_t>(samples)), r(static_cast<std::size_t>(samples));
    float* ch[2] = {l.data(), r.data()};
    f.ProcessBlock(AudioBlock{ch, 2, samples}, MidiEvents{midi.data(), static_cast<int>(midi.size())});
    left.insert(left.end(), l.begin(), l.end());
}

MidiMessage Midi(int status, int d1, int d2) {
    MidiMessage m;
    m.bytes[0] = static_cast<std::uint8_t>(status);
    m.bytes[1] = static_cast<std::uint8_t>(d1);
    m.bytes[2] = static_cast<std::uint8_t>(d2);
    return m;
}

// Magnitude of the signal's component at frequency hz (Hann-windowed).
double Magnitude(const std::vector<float>& x, double hz) {
    double re = 0.0, im = 0.0;
    const double n = static_cast<double>(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / n);
        const double phase = 2.0 * M_PI * hz * static_cast<double>(i) / kRate;
        re += w * x[i] * std::cos(phase);
        im -= w * x[i] * std::sin(phase);
    }
    return std::sqrt(re * re + im * im) / n;
}

double Rms(const std::vector<float>& x) {
    double s = 0.0;
    for (float v : x)
        s += static_cast<double>(v) * v;
    return x.empty() ? 0.0 : std::sqrt(s / static_cast<double>(x.size()));
}

TEST(KernelProgramSound, InitialisedFilterPlaysANoteAtItsPitch) {
    HalcyonAudioFilter f;
    ASSERT_TRUE(f.Initialise());
    ASSERT_NE(f.KernelProgram(), nullptr);
    f.SetSampleRate(kRate);

    std::vector<float> silence;
    Render(f, silence, 4800);
    EXPECT_LT(Rms(silence), 1e-6);

    // A4 from the first block of the note on.
    std::vector<float> out;
    Render(f, out, 4800, {Midi(0x90, 69, 100)});
    Render(f, out, 9600);
    const std::vector<float> held(out.begin() + 4800, out.end());
    ASSERT_GT(Rms(held), 1e-3);

    // Pitch: of the candidate fundamentals from 100 Hz to 1 kHz, the one whose first five
    // harmonics hold the most energy is 440 Hz. (The two detuned oscillators start at
    // free phases, so single harmonics beat from run to run; the harmonic series does not.)
    auto harmonicSum = [&](double f0) {
        double sum = 0.0;
        for (int k = 1; k <= 5; ++k)
            sum += Magnitude(held, f0 * k);
        return sum;
    };
    double best = 0.0;
    double bestHz = 0.0;
    for (double hz = 100.0; hz <= 1000.0; hz += 2.5) {
        const double m = harmonicSum(hz);
        if (m > best) {
            best = m;
            bestHz = hz;
        }
    }
    EXPECT_NEAR(bestHz, 440.0, 2.5);
    // And the fundamental stands well above frequencies a semitone or more away.
    const double atPitch = Magnitude(held, 440.0);
    for (double off : {0.943, 1.06, 1.25, 1.41})
        EXPECT_GT(atPitch, 8.0 * Magnitude(held, 440.0 * off)) << "against " << 440.0 * off << " Hz";

    // Note off: the sound decays.
    std::vector<float> tail;
    Render(f, tail, 48000, {Midi(0x80, 69, 0)});
    const std::vector<float> end(tail.end() - 4800, tail.end());
    EXPECT_LT(Rms(end), Rms(held) * 0.1);
}

} // namespace
