#include "../../tests/widgettestsupport.h"

#include "jucevelmoralib/src/widgets/clocks/liveclock.h"

#include <cmath>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::ElementsAre;
using ::testing::FloatNear;

constexpr std::uint32_t kPhase = 3;
constexpr float kTwoPi = LiveClock::kTwoPi;

class LiveClockTest : public WidgetTest::WidgetFixture
{
protected:
    std::unique_ptr<LiveClock> Make(int size)
    {
        auto clock = std::make_unique<LiveClock>("clock", &mGenerator, kPhase);
        clock->SetBackgroundColour(juce::Colour(0xFF303848u));
        clock->SetForegroundColour(juce::Colour(0xFFFFC020u));
        clock->setSize(size, size);
        return clock;
    }
};

TEST_F(LiveClockTest, TheTrailStaysContinuousAcrossTheWrap)
{
    auto clock = Make(100);
    for (float v : {0.9f, 0.95f, 0.05f})
        mParams.SetFromHost(kPhase, v);
    EXPECT_THAT(clock->GetHistory(), ElementsAre(FloatNear(0.05f * kTwoPi, 1e-5f), FloatNear(0.95f * kTwoPi - kTwoPi, 1e-5f),
                                                 FloatNear(0.9f * kTwoPi - kTwoPi, 1e-5f)));

    auto backwards = Make(100);
    mParams.SetFromHost(kPhase, 0.5f);
    mParams.SetFromHost(kPhase, 0.4f);
    EXPECT_THAT(backwards->GetHistory(), ElementsAre(FloatNear(0.4f * kTwoPi, 1e-5f), FloatNear(0.5f * kTwoPi - kTwoPi, 1e-5f)));

    auto many = Make(100);
    for (int i = 1; i <= 17; ++i)
        mParams.SetFromHost(kPhase, static_cast<float>(i) / 20.0f);
    ASSERT_EQ(many->GetHistory().size(), 16u);
    EXPECT_FLOAT_EQ(many->GetHistory().front(), 17.0f / 20.0f * kTwoPi);
    EXPECT_FLOAT_EQ(many->GetHistory().back(), 2.0f / 20.0f * kTwoPi);
}

TEST_F(LiveClockTest, BeforeTheFirstValueOnlyTheFaceAndZeroMarkPaint)
{
    auto clock = Make(100);
    const juce::Image image = GuiTest::PaintToImage(*clock);
    const juce::Colour dark(static_cast<juce::uint8>(0x30 * 0.71428573f), static_cast<juce::uint8>(0x38 * 0.71428573f),
                            static_cast<juce::uint8>(0x48 * 0.71428573f), static_cast<juce::uint8>(0xFF));
    EXPECT_EQ(GuiTest::Pixel(image, 50, 20), dark.getARGB()) << "zero mark";
    int foreground = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            foreground += juce::Colour(GuiTest::Pixel(image, x, y)).getRed() > 0x80 ? 1 : 0;
    EXPECT_EQ(foreground, 0) << "no hand and no wedge without a value";
}

TEST_F(LiveClockTest, PaintsTheHandAndFadingWedgesAtTwoSizes)
{
    for (int size : {60, 120})
    {
        auto clock = Make(size);
        for (float v : {0.0f, 0.05f, 0.1f, 0.15f, 0.25f})
            mParams.SetFromHost(kPhase, v);
        const juce::Image image = GuiTest::PaintToImage(*clock);
        WidgetTest::SaveReference(image, "liveclock_" + std::to_string(size) + ".png");
        const float s = static_cast<float>(size);
        // The hand points to three o'clock.
        EXPECT_EQ(GuiTest::Pixel(image, static_cast<int>(s * 0.75f), size / 2), 0xFFFFC020u);
        // The wedge next to the hand is brighter than the oldest one.
        const auto at = [&](float angle) {
            const float r = s * 0.3f;
            return juce::Colour(GuiTest::Pixel(image, static_cast<int>(s * 0.5f + std::sin(angle) * r),
                                               static_cast<int>(s * 0.5f - std::cos(angle) * r)));
        };
        EXPECT_GT(at(0.2f * kTwoPi).getRed(), at(0.025f * kTwoPi).getRed());
        EXPECT_EQ(at(0.6f * kTwoPi).getARGB(), 0xFF303848u) << "no trail where the hand never went";
    }
}

} // namespace
