// The default program plays a phrase of chords under a moving line, with notes landing on
// running voices, at 44.1, 48, 96 and 192 kHz: no rate may add a click. Its loudest sample
// stays within 8 dB of the 44.1 kHz render's and its largest step from one sample to the
// next below three times the 44.1 kHz render's. The saws start at random phases, which
// move the peak by up to 6 dB and the largest step by up to a factor of two between
// renders; the clicks this guards against rose 13 to 19 dB above the peak, in steps 4 to
// 6 times the 44.1 kHz render's.
#include "enginetestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Velmora::Processor::MidiPacket;

constexpr double kRates[] = {44100.0, 48000.0, 96000.0, 192000.0};
constexpr double kTempo = 120.0;

struct Note {
    double seconds;
    int key, velocity;   // velocity 0: off
};

// Eight bars: a chord each bar under a rising and falling line, then a closing octave; each
// bar's notes are written chord first, each note's end after its start.
std::vector<Note> Phrase() {
    std::vector<Note> notes;
    const double beat = 60.0 / kTempo;
    auto add = [&](double at, double beats, int key, int velocity) {
        notes.push_back({at * beat, key, velocity});
        notes.push_back({(at + beats) * beat, key, 0});
    };
    static constexpr int kChords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
    static constexpr int kLine[16] = {69, 72, 76, 74, 72, 69, 72, 77, 76, 72, 67, 72, 74, 71, 67, 71};
    for (int bar = 0; bar < 8; ++bar) {
        for (int key : kChords[bar % 4])
            add(4.0 * bar, 3.75, key, 70);
        for (int step = 0; step < 2; ++step)
            add(4.0 * bar + 2.0 * step, 1.75, kLine[(2 * bar + step) % 16], 96);
    }
    add(32.0, 4.0, 45, 80);
    add(32.0, 4.0, 69, 80);
    return notes;
}

struct Extremes {
    double peak = 0.0, step = 0.0;
    double peakAt = 0.0, stepAt = 0.0;   // seconds
};

// The notes go in in the order written, each before the 32-sample block by which it and all
// before it are due: later notes bunch up behind a chord's end, so notes start and stop
// within one block and land on voices still sounding.
Extremes RenderPhrase(double sr) {
    auto p = halxtest::StartedProcessor(static_cast<float>(sr));
    const std::vector<Note> notes = Phrase();
    const auto total = static_cast<std::int64_t>(std::ceil((notes.back().seconds + 1.0) * sr));
    float l[32], r[32];
    float* ch[2] = {l, r};
    Extremes e;
    float before[2] = {0.0f, 0.0f};
    std::size_t next = 0;
    for (std::int64_t done = 0; done < total; done += 32) {
        while (next < notes.size() && static_cast<std::int64_t>(std::floor(notes[next].seconds * sr)) < done + 32) {
            MidiPacket m;
            m.mStatus = notes[next].velocity > 0 ? 0x90 : 0x80;
            m.mData1 = static_cast<std::uint8_t>(notes[next].key);
            m.mData2 = static_cast<std::uint8_t>(notes[next].velocity);
            m.mLength = 3;
            p->ProcessMidiMessage(&m);
            ++next;
        }
        halxtest::ProcessStereoBlock(*p, ch, static_cast<float>(sr), static_cast<float>(kTempo), 1);
        for (int i = 0; i < 32; ++i)
            for (int c = 0; c < 2; ++c) {
                const double v = ch[c][i];
                const double t = static_cast<double>(done + i) / sr;
                if (std::fabs(v) > e.peak) {
                    e.peak = std::fabs(v);
                    e.peakAt = t;
                }
                if (std::fabs(v - before[c]) > e.step) {
                    e.step = std::fabs(v - before[c]);
                    e.stepAt = t;
                }
                before[c] = ch[c][i];
            }
    }
    return e;
}

} // namespace

TEST(RatePhrase, NoRateAddsAClick) {
    Extremes e[4];
    std::vector<std::thread> renders;
    for (int r = 0; r < 4; ++r)
        renders.emplace_back([&, r] { e[r] = RenderPhrase(kRates[r]); });
    for (std::thread& t : renders)
        t.join();
    if (std::getenv("HALX_PRINT_RATES") != nullptr)
        for (int r = 0; r < 4; ++r)
            std::printf("%6.0f Hz: peak %.3f at %.4f s, largest step %.3f at %.4f s\n", kRates[r], e[r].peak,
                        e[r].peakAt, e[r].step, e[r].stepAt);
    ASSERT_GT(e[0].peak, 0.1) << "the phrase sounds";
    const double peak44 = 20.0 * std::log10(e[0].peak);
    for (int r = 1; r < 4; ++r) {
        SCOPED_TRACE(kRates[r]);
        EXPECT_NEAR(20.0 * std::log10(e[r].peak), peak44, 8.0) << "loudest sample at " << e[r].peakAt << " s";
        EXPECT_LT(e[r].step, 3.0 * e[0].step) << "largest step at " << e[r].stepAt << " s";
    }
}
