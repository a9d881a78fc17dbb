// The arpeggiator's steps reach the voices: a held chord sounds one key at a time,
// stepping at the play mode's period.
#include "defaultpatch.h"

#include <gtest/gtest.h>

#include <vector>

using namespace halcyonx;

namespace {

// Opcode 22 for the play-mode module (slot 40): parameters 0..14.
KernelMessage PlayModeLoad(int part0, int rate, int sync) {
    KernelMessage m;
    const int length = 4 + 15;
    m.words[0] = 22;
    m.words[1] = static_cast<std::uint16_t>((61 << 8) | 2);
    m.words[2] = static_cast<std::uint16_t>(length << 8);
    m.words[3] = 0;
    for (int p = 0; p < 15; ++p)
        m.words[4 + p] = 0;
    m.words[4 + 7] = static_cast<std::uint16_t>(part0);
    m.words[4 + 13] = static_cast<std::uint16_t>(rate);
    m.words[4 + 14] = static_cast<std::uint16_t>(sync);
    m.wordCount = length;
    return m;
}

// Keys of the voices of part 0 that hold their gate, per block.
std::vector<int> PlayingKeys(HalcyonXKernel& k) {
    std::vector<int> keys;
    for (int i = 0; i < kNumVoices; ++i)
        if (k.GetVoice(i).State() == kVoicePlaying && k.GetVoice(i).Owner() == 0)
            keys.push_back(k.GetVoice(i).key);
    return keys;
}

struct Step {
    int block;
    int key;
};

std::vector<Step> RunChord(float sr, int rate, int sync, float tempo, int blocks) {
    auto k = halxtest::MakeSpyKernel();
    k->SetSampleRate(sr);
    k->Context().tempo = tempo;
    // The part's program (opcode 34 for program 1) and the play mode with part 0's arpeggiator on.
    moduletest::PostDefaultPatch(*k, 1, 32);
    k->PostMessage(PlayModeLoad(1, rate, sync));
    halxtest::RenderBlock(*k);
    k->HandleNoteMessage(0x90, 60, 100);
    k->HandleNoteMessage(0x90, 64, 100);
    k->HandleNoteMessage(0x90, 67, 100);
    std::vector<Step> steps;
    int current = -1;
    for (int b = 0; b < blocks; ++b) {
        halxtest::RenderBlock(*k);
        const std::vector<int> keys = PlayingKeys(*k);
        // The played keys themselves never sound: one arpeggio note at a time.
        EXPECT_LE(keys.size(), 1u) << "block " << b;
        const int key = keys.empty() ? -1 : keys[0];
        if (key >= 0 && key != current)
            steps.push_back({b, key});
        if (!keys.empty())
            current = key;
    }
    return steps;
}

} // namespace

TEST(ArpeggiatorVoices, HeldChordStepsThroughTheVoices) {
    struct Case {
        float sr;
        int rate;
        int sync;
        float tempo;
        double periodSamples;
    };
    const Case cases[] = {
        {48000.0f, 16384, 0, 120.0f, 48000.0 * 60.0 / 1225.0},   // fastest free rate
        {44100.0f, 8192, 1, 120.0f, 11025.0},                     // division 2 at 120 bpm
    };
    for (const Case& c : cases) {
        const int blocks = static_cast<int>(c.periodSamples * 6.5 / 32.0);
        const std::vector<Step> steps = RunChord(c.sr, c.rate, c.sync, c.tempo, blocks);
        ASSERT_EQ(steps.size(), 7u) << c.sr;
        const int expected[] = {60, 64, 67, 60, 64, 67, 60};
        EXPECT_LE(steps[0].block, 1);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].key, expected[i]) << i;
            EXPECT_NEAR((steps[i].block - steps[0].block) * 32.0, static_cast<double>(i) * c.periodSamples, 32.0)
                << c.sr << " step " << i;
        }
    }
}

TEST(ArpeggiatorVoices, WithTheArpeggiatorOffTheChordSounds) {
    auto k = halxtest::MakeSpyKernel();
    k->SetSampleRate(48000.0f);
    moduletest::PostDefaultPatch(*k, 1, 32);
    k->PostMessage(PlayModeLoad(0, 16384, 0));
    halxtest::RenderBlock(*k);
    for (int key : {60, 64, 67})
        k->HandleNoteMessage(0x90, key, 100);
    for (int b = 0; b < 10; ++b)
        halxtest::RenderBlock(*k);
    std::vector<int> keys = PlayingKeys(*k);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<int>{60, 64, 67}));
}
