// A program keeps each voice position's records and input lists between blocks while
// the same voices render: every change of its voices or their records (a note starting,
// a voice finishing, a voice stolen, voices cut, the program built again) must reach
// them in the block it happens, so the kernel sounds as one that gathers them afresh;
// so must a lone voice's kept render steps.
#include "defaultpatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace halcyonx;
using moduletest::SoundingVoices;

namespace {

enum class Do { On, Off, Cut, Rebuild };

struct Event {
    int block;
    Do what;
    int key;
};

std::unique_ptr<halxtest::SpyKernel> DefaultProgram(int voiceCount) {
    auto k = halxtest::MakeSpyKernel();
    k->SetClock(halxtest::StillClock());
    moduletest::PostDefaultPatch(*k, 1, voiceCount);
    return k;
}

void Apply(halxtest::SpyKernel& k, const Event& e, int voiceCount) {
    switch (e.what) {
    case Do::On: k.HandleNoteMessage(0x90, e.key, 100); break;
    case Do::Off: k.HandleNoteMessage(0x80, e.key, 0); break;
    case Do::Cut: k.HandleNoteMessage(0xB0, 123, 0); break;
    case Do::Rebuild:
        for (const auto& m : moduletest::DefaultPatchMessages(1, voiceCount))
            k.PostMessage(m);
        break;
    }
}

} // namespace

TEST(KeptVoiceLists, VoiceChangesReachTheKeptListsInTheirBlock) {
    struct Case {
        const char* name;
        int voiceCount;
        std::vector<Event> events;
        int blocks;
    };
    const Case cases[] = {
        {"notes starting one by one and two in a block", 32,
         {{0, Do::On, 60}, {5, Do::On, 64}, {9, Do::On, 67}, {9, Do::On, 71}, {14, Do::On, 48}},
         40},
        {"voices finishing in release beside a held one", 32,
         {{0, Do::On, 60}, {0, Do::On, 64}, {0, Do::On, 67}, {10, Do::Off, 64}, {20, Do::Off, 60},
          {30, Do::On, 72}, {31, Do::Off, 72}},
         1500},
        {"voices stolen", 2,
         {{0, Do::On, 60}, {0, Do::On, 64}, {6, Do::On, 67}, {12, Do::Off, 64}, {12, Do::On, 71},
          {18, Do::On, 62}, {19, Do::On, 65}},
         60},
        {"voices cut and played again in the block", 32,
         {{0, Do::On, 60}, {0, Do::On, 64}, {8, Do::Cut, 0}, {8, Do::On, 64}, {8, Do::On, 60},
          {15, Do::On, 67}, {20, Do::Cut, 0}, {21, Do::On, 55}, {21, Do::On, 59}},
         40},
        {"a lone voice cut and played again, the program built again under it", 32,
         {{0, Do::On, 60}, {6, Do::Cut, 0}, {6, Do::On, 64}, {12, Do::Cut, 0}, {12, Do::On, 67},
          {22, Do::Rebuild, 0}, {22, Do::On, 48}, {30, Do::On, 50}},
         40},
        {"the program built again under sounding voices", 32,
         {{0, Do::On, 60}, {0, Do::On, 64}, {0, Do::On, 67}, {8, Do::Rebuild, 0}, {8, Do::On, 60},
          {8, Do::On, 64}, {16, Do::On, 69}},
         40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto kept = DefaultProgram(c.voiceCount);
        auto fresh = DefaultProgram(c.voiceCount);
        float energy = 0.0f;
        int most = 0, fewest = kNumVoices;
        for (int b = 0; b < c.blocks; ++b) {
            for (const Event& e : c.events) {
                if (e.block == b) {
                    Apply(*kept, e, c.voiceCount);
                    Apply(*fresh, e, c.voiceCount);
                }
            }
            for (int p = 0; p < kNumPrograms; ++p)
                if (Program* prog = fresh->GetProgram(p))
                    prog->ForgetKeptVoices();
            float a[2][32], e[2][32];
            halxtest::RenderBlock(*kept, a[0], a[1]);
            halxtest::RenderBlock(*fresh, e[0], e[1]);
            ASSERT_EQ(std::memcmp(a, e, sizeof a), 0) << "block " << b;
            for (float x : a[0])
                energy += x * x;
            const int n = SoundingVoices(*kept);
            most = std::max(most, n);
            if (b > 0) {
                fewest = std::min(fewest, n);
            }
        }
        EXPECT_GT(energy, 0.0f);
        EXPECT_GE(most, 2);   // the voices rendered together at some point
        if (c.blocks > 1000) {
            EXPECT_EQ(fewest, 1);   // and the released ones finished beside the held one
        }
    }
}
