// The secondary-parameter feature: a shift or right-button gesture edits and shows the second
// parameter, the host sees that gesture on it, and the tooltip gains its part.

#include "sliderframeworksupport.h"

#include <gtest/gtest.h>

namespace {

using namespace SliderFrameworkTest;
using namespace Velmora::JuceVelmoraLib;

constexpr const char* kDouble =
    R"(<softbar param="1" type="double"><multiple_params param="2" title="secondary"/></softbar>)";

class SecondaryParamTest : public GuiTest::LoggedTest
{
protected:
    void Gesture(ISlider& slider, juce::ModifierKeys mods, float dy, bool checkPainted = false)
    {
        const juce::Point<float> down(20.0f, 150.0f);
        slider.mouseDown(SliderTest::Mouse(slider, down.x, down.y, mods, down));
        slider.mouseDrag(SliderTest::Mouse(slider, down.x, down.y - dy, mods, down));
        if (checkPainted)
        {
            EXPECT_EQ(slider.GetPaintedParamId(), 2u);
        }
        slider.mouseUp(SliderTest::Mouse(slider, down.x, down.y - dy, mods, down));
    }
    Build b;
};

TEST_F(SecondaryParamTest, ModifiedGesturesEditTheSecondParameter)
{
    struct Case
    {
        const char* what;
        juce::ModifierKeys mods;
        std::uint32_t edited;
    };
    const Case cases[] = {
        {"plain drag: the main parameter", juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1},
        {"shift drag: the second", juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier), 2},
        {"right-button drag: the second", juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier), 2},
    };
    for (const Case& c : cases)
    {
        b.parameters = {};
        b.parameters.values[1] = 0.0f;
        b.parameters.values[2] = 0.0f;
        auto slider = b.Make(kDouble);
        Gesture(*slider, c.mods, 50.0f, c.edited == 2);
        const std::uint32_t other = c.edited == 1 ? 2 : 1;
        EXPECT_NEAR(b.parameters.values[c.edited], 0.2f, 1e-5f) << c.what; // 0.004 per pixel
        EXPECT_FLOAT_EQ(b.parameters.values[other], 0.0f) << c.what;
        EXPECT_EQ(b.parameters.begins[c.edited], 1) << c.what;
        EXPECT_EQ(b.parameters.begins[other], 0) << c.what;
        EXPECT_TRUE(b.Balanced(c.edited)) << c.what;
        EXPECT_EQ(slider->GetPaintedParamId(), 1u) << c.what;
    }
}

TEST_F(SecondaryParamTest, DoubleClickTooltipAndErrors)
{
    b.parameters.values[1] = 0.9f;
    b.parameters.values[2] = 0.9f;
    b.parameters.defaults[2] = 0.1f;
    auto slider = b.Make(kDouble);
    slider->mouseDoubleClick(SliderTest::Mouse(*slider, 5, 5, juce::ModifierKeys(juce::ModifierKeys::shiftModifier)));
    EXPECT_FLOAT_EQ(b.parameters.values[2], 0.1f);
    EXPECT_FLOAT_EQ(b.parameters.values[1], 0.9f);
    const std::string tooltip = static_cast<IViewControlled&>(*slider).GetTooltip();
    EXPECT_NE(tooltip.find(", param2: "), std::string::npos) << tooltip;

    std::string error;
    try
    {
        b.Make(R"(<slider param="1" type="double"/>)");
    }
    catch (const std::exception& e)
    {
        error = e.what();
    }
    EXPECT_EQ(error.rfind("(s) WithSecondaryParam requires a multiple-param with title \"secondary\" ", 0), 0u) << error;
}

} // namespace
