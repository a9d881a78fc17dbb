#include "engine/src/modules/fxunit.h"
#include "engine/src/modules/reverbmodule.h"
#include "engine/src/modules/stereodelaymodule.h"
#include "enginetestsupport.h"

#include <gtest/gtest.h>

namespace {

using halcyonx::KernelMessage;

// A program load of FX unit `unit` (slot 35 + unit) holding inner type `inner`;
// `innerWords` are the inner module's parameters p = 7.. at array words p + 10.
KernelMessage LoadUnit(int unit, int fxType, int inner, const std::vector<std::uint16_t>& innerWords) {
    std::vector<std::uint16_t> array(40, 0);
    array[7] = static_cast<std::uint16_t>(fxType);
    array[11] = static_cast<std::uint16_t>((inner << 8) | (unit + 1));
    for (std::size_t k = 0; k < innerWords.size(); ++k)
        array[17 + k] = innerWords[k];
    KernelMessage m = KernelMessage::Make(22, 0, {static_cast<std::uint16_t>((49 << 8) | 2),
                                                  static_cast<std::uint16_t>(((4 + 40) << 8) | unit), 0});
    for (std::uint16_t w : array)
        m.words[m.wordCount++] = w;
    return m;
}

TEST(FxUnitEffects, EffectsLoadAndSetThroughTheUnits) {
    auto k = halxtest::MakeSpyKernel();
    halxtest::RecordingListener listener;
    k->AddListener(&listener);
    const int freeBefore = k->Pool(6).FreeCount();
    // Unit 1: a delay of 400 and 12800 samples; unit 2: a reverb.
    k->PostMessage(LoadUnit(0, 2, 28, {0, 8192}));
    k->PostMessage(LoadUnit(1, 3, 29, {}));
    halxtest::RenderBlock(*k);
    EXPECT_EQ(k->Pool(6).FreeCount(), freeBefore - 2);

    auto* unit1 = static_cast<halcyonx::FxUnitRecord*>(k->GlobalRecord(35));
    ASSERT_NE(unit1->inner, nullptr);
    EXPECT_EQ(unit1->inner->Type(), 28);
    const auto& delay = *static_cast<halcyonx::StereoDelayRecord*>(unit1->inner);
    EXPECT_EQ(delay.smoothedTime[0], 400.0);
    EXPECT_EQ(delay.smoothedTime[1], 12800.0);
    auto* unit2 = static_cast<halcyonx::FxUnitRecord*>(k->GlobalRecord(36));
    ASSERT_NE(unit2->inner, nullptr);
    // The reverb started from its defined seed and drew one target per line in the block.
    std::uint32_t state = halcyonx::kReverbRandomSeed;
    for (int line = 0; line < 8; ++line)
        state = state * 296314169u + 970633518u;
    EXPECT_EQ(static_cast<halcyonx::ReverbRecord*>(unit2->inner)->random, state);

    // Sets reach the inner modules and report their values.
    k->PostMessage(halxtest::SetParameterMessage(0, 2, 49, 1, 13, 8192, 3, 0));
    k->PostMessage(halxtest::SetParameterMessage(0, 2, 49, 0, 8, 16384, 4, 0));
    halxtest::RenderBlock(*k);
    k->ConsumeReplies();
    ASSERT_EQ(listener.displays.size(), 2u);
    EXPECT_FLOAT_EQ(listener.displays[0].value, 50.0f);
    EXPECT_EQ(listener.displays[0].unit, 9);
    EXPECT_NEAR(listener.displays[1].value, 4000.0f, 0.01f);
    EXPECT_EQ(listener.displays[1].unit, 5);

    // Switching back to no effect returns both records.
    k->PostMessage(LoadUnit(0, 0, 22, {}));
    k->PostMessage(LoadUnit(1, 0, 22, {}));
    halxtest::RenderBlock(*k);
    EXPECT_EQ(k->Pool(6).FreeCount(), freeBefore);
    k->RemoveListener(&listener);
}

} // namespace
