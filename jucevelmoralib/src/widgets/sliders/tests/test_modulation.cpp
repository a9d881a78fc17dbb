// The modulation display and feedback features: the amount range, the gesture redirected to
// the amount at the press, its sensitivity, "HasModulation", the tooltip, the feedback history.

#include "sliderframeworksupport.h"

#include "../../tests/widgettestsupport.h"
#include "jucevelmoralib/src/actions/modulationmanager.h"
#include "jucevelmoralib/src/widgets/sliders/withfeedback.h"

#include <gtest/gtest.h>

namespace {

using namespace SliderFrameworkTest;
using namespace Velmora::JuceVelmoraLib;

constexpr const char* kModulated = R"(<softbar param="1" type="modulation" horizontal="1" mod-color="FF00FF00">
    <multiple_params param="2" title="mod-amount"/><multiple_params param="3" title="mod-activated"/></softbar>)";

juce::Image PaintInto(ISlider& slider)
{
    juce::Image image(juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
    juce::Graphics graphics(image);
    slider.Paint(graphics);
    return image;
}

TEST(FeedbackHistory, BlocksSlideThroughTheHistory)
{
    struct Case
    {
        const char* what;
        std::uint64_t capacity;
        std::vector<std::vector<unsigned char>> blocks;
        std::uint32_t window;
        std::vector<float> history;
        float minimum, maximum, mean;
    };
    const Case cases[] = {
        {"two blocks of two bytes", 4, {{0, 255}, {255, 255}}, 0, {0, 1, 1, 1}, 0.0f, 1.0f, 0.75f},
        {"smoothed over the newest two", 4, {{0, 255}, {255, 255}}, 2, {0, 1, 1, 1}, 0.0f, 1.0f, 1.0f},
        {"the oldest values leave first", 3, {{0, 255}, {255, 0}}, 0, {1, 1, 0}, 0.0f, 1.0f, 2.0f / 3.0f},
        {"a block longer than the history keeps its newest values", 2, {{0, 51, 255}}, 0, {0.2f, 1}, 0.2f, 1.0f, 0.6f},
        {"nothing received", 4, {}, 0, {}, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        FeedbackHistory history;
        history.capacity = c.capacity;
        for (const auto& block : c.blocks)
            history.Append(block.data(), block.size(), kFeedbackByte);
        ASSERT_EQ(history.values.size(), c.history.size()) << c.what;
        for (std::size_t i = 0; i < c.history.size(); ++i)
            EXPECT_NEAR(history.values[i], c.history[i], 1e-6f) << c.what << " " << i;
        float minimum = -1, maximum = -1, mean = -1;
        history.Summarise(c.window, minimum, maximum, mean);
        EXPECT_NEAR(minimum, c.minimum, 1e-6f) << c.what;
        EXPECT_NEAR(maximum, c.maximum, 1e-6f) << c.what;
        EXPECT_NEAR(mean, c.mean, 1e-6f) << c.what;
    }
    FeedbackHistory floats;
    floats.capacity = 8;
    const float block[] = {0.25f, 0.5f, 0.75f};
    floats.Append(block, sizeof(block), kFeedbackFloat);
    EXPECT_EQ(floats.values, std::vector<float>(std::begin(block), std::end(block)));
}

class ModulationTest : public GuiTest::LoggedTest
{
protected:
    ModulationManagerDest& Dest(ISlider& slider) { return *dynamic_cast<ModulationManagerDest*>(&slider); }
    Build b;
};

TEST_F(ModulationTest, TheAmountRange)
{
    b.parameters.values[1] = 0.4f;
    b.parameters.values[2] = 0.75f;
    b.parameters.values[3] = 1.0f;
    auto slider = b.Make(kModulated, 100, 10);
    std::vector<std::string> signal;
    WidgetTest::Record(*slider, "HasModulation", signal);
    // Before a source is selected: a plain bar.
    EXPECT_EQ(PaintInto(*slider).getPixelAt(60, 5).getGreen(), 0);
    Dest(*slider).ShowModulation(true);
    const juce::Image shown = PaintInto(*slider);
    WidgetTest::SaveReference(shown, "softbar-modulation.png");
    EXPECT_EQ(shown.getPixelAt(60, 5).getGreen(), 255); // from 0.4 over +0.5
    EXPECT_EQ(shown.getPixelAt(95, 5).getGreen(), 0);
    EXPECT_EQ(signal, std::vector<std::string>{"HasModulation(1)"});
    // Activation off: the inactive colour, half the alpha.
    b.parameters.values[3] = 0.0f;
    slider->UpdateViewFromModel(3);
    EXPECT_EQ(PaintInto(*slider).getPixelAt(60, 5).getAlpha(), 0x80);
    EXPECT_EQ(signal.back(), "HasModulation(0)");
    b.parameters.values[2] = 0.5f;
    b.parameters.values[3] = 1.0f;
    slider->UpdateViewFromModel(2);
    EXPECT_EQ(signal.back(), "HasModulation(0)");
    EXPECT_EQ(Dest(*slider).GetAmountParamIdx(), 1);
    EXPECT_EQ(Dest(*slider).GetActivatedParamIdx(), 2);
    EXPECT_FLOAT_EQ(Dest(*slider).GetNeutralAmount(), 0.5f);
}

TEST_F(ModulationTest, ThePressChoosesWhatTheGestureEdits)
{
    b.parameters.values[1] = 0.5f;
    b.parameters.values[2] = 0.5f;
    b.parameters.values[3] = 1.0f;
    auto slider = b.Make(kModulated, 100, 10);
    Dest(*slider).ShowModulation(true);
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys shift(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const juce::Point<float> down(50.0f, 5.0f);
    // A plain drag edits the amount at 1/375 per pixel, even when shift comes mid-gesture.
    slider->mouseDown(SliderTest::Mouse(*slider, 50, 5, left, down));
    slider->mouseDrag(SliderTest::Mouse(*slider, 80, 5, shift, down));
    slider->mouseUp(SliderTest::Mouse(*slider, 80, 5, shift, down));
    EXPECT_NEAR(b.parameters.values[2], 0.5f + 30.0f / 375.0f, 1e-5f);
    EXPECT_FLOAT_EQ(b.parameters.values[1], 0.5f);
    EXPECT_EQ(b.parameters.begins[2], 1);
    EXPECT_TRUE(b.Balanced(2));
    EXPECT_EQ(b.parameters.begins[1], 0);
    // A shift press edits the value.
    slider->mouseDown(SliderTest::Mouse(*slider, 50, 5, shift, down));
    slider->mouseDrag(SliderTest::Mouse(*slider, 75, 5, left, down));
    slider->mouseUp(SliderTest::Mouse(*slider, 75, 5, left, down));
    EXPECT_NEAR(b.parameters.values[1], 0.6f, 1e-5f);
    EXPECT_TRUE(b.Balanced(1));
    // The tooltip names the amount.
    const std::string tooltip = static_cast<IViewControlled&>(*slider).GetTooltip();
    EXPECT_NE(tooltip.find("param2: "), std::string::npos) << tooltip;
}

TEST_F(ModulationTest, FeedbackThumbAndBuildErrors)
{
    b.parameters.values[1] = 0.5f;
    b.parameters.values[4] = 0.2f;
    auto slider = b.Make(R"(<softbar param="1" type="modulation" horizontal="1" feedback-reverse="1" feedback-color="FFFF0000">
        <multiple_params param="2" title="mod-amount"/><multiple_params param="4" title="feedback"/></softbar>)",
                         100, 10);
    const juce::Image image = PaintInto(*slider);
    EXPECT_EQ(image.getPixelAt(80, 5).getRed(), 255); // 0.2 drawn at 0.8
    EXPECT_EQ(image.getPixelAt(20, 5).getRed(), 0);

    struct Case
    {
        const char* xml;
        const char* message;
    };
    const Case cases[] = {
        {R"(<slider param="1" type="modulation"/>)", "(s) : WithModulationDisplay requires a multiple-param with title \"mod-amount\" "},
        {R"(<slider param="1" type="modulation" feedback-data-type="Float"><multiple_params param="2" title="mod-amount"/></slider>)",
         "s: feedback-data-type unknown: Float"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        try
        {
            b.Make(c.xml);
        }
        catch (const std::exception& e)
        {
            error = e.what();
        }
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.xml << " -> " << error;
    }
}

} // namespace
