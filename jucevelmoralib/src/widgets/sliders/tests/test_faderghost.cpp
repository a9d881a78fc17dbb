// The fader and ghost features on the vector views: thumb size, jump to the mouse inside the
// press's gesture, discrete sensitivity, the ghost range, and their build errors.

#include "sliderframeworksupport.h"

#include "../../tests/widgettestsupport.h"
#include "jucevelmoralib/src/widgets/sliders/softbar.h"

#include <gtest/gtest.h>

namespace {

using namespace SliderFrameworkTest;
using namespace Velmora::JuceVelmoraLib;

// Calls Paint directly on an image of the slider's own size, so a pixel's coordinates are the
// slider's local coordinates. The slider needs a non-empty size before the call.
juce::Image PaintInto(ISlider& slider)
{
    // The last argument clears the image. The checks for alpha 0 depend on it, because a pixel
    // that Paint leaves alone must read as transparent.
    juce::Image image(juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
    juce::Graphics graphics(image);
    slider.Paint(graphics);
    return image;
}

class FaderGhostTest : public WidgetTest::WidgetFixture
{
protected:
    // GoogleTest builds a new fixture for each test, so parameters set here don't leak into other
    // tests, though they do carry over between the cases of one test.
    Build b;
};

TEST_F(FaderGhostTest, JumpToMouseWritesInsideThePressGesture)
{
    struct Case
    {
        const char* what;
        const char* attributes;
        float x, y;
        float expected;
    };
    // On 100 px, x 25 gives 0.25, and reversed 1 - 0.25 = 0.75. Vertical values grow upwards, so y
    // 99 gives 1 - 0.99 = 0.01. An 8 px thumb at 0.5 covers about 46 to 54, so a press at 52 lands
    // on it and must not move the value.
    const Case cases[] = {
        {"beside the thumb, a quarter across", R"(horizontal="1")", 25.0f, 10.0f, 0.25f},
        {"on the thumb: unchanged", R"(horizontal="1")", 52.0f, 10.0f, 0.5f},
        {"vertical, at the top", "", 5.0f, 0.0f, 1.0f},
        {"vertical, at the bottom", "", 5.0f, 99.0f, 0.01f},
        {"jump-to-mouse off", R"(horizontal="1" jump-to-mouse="0")", 25.0f, 10.0f, 0.5f},
        {"reversed: the displayed position", R"(horizontal="1" reverse="1")", 25.0f, 10.0f, 0.75f},
    };
    for (const Case& c : cases)
    {
        // Resets the recorded gestures as well as the values. Without this, begins[1] would add up
        // over the cases and the check for exactly one would fail from the second case on.
        b.parameters = {};
        b.parameters.values[1] = 0.5f;
        // The long side has to follow the orientation, since the expected values assume 100 px of
        // travel. Empty attributes find nothing and give the vertical 10 x 100 slider.
        const bool horizontal = std::string(c.attributes).find("horizontal") != std::string::npos;
        auto slider = b.Make(std::string(R"(<slider param="1" type="fader" fader-size="8" )") + c.attributes + "/>",
                             horizontal ? 100 : 10, horizontal ? 20 : 100);
        slider->mouseDown(SliderTest::Mouse(*slider, c.x, c.y));
        // Checked before any drag or release, so the press alone has to write the value.
        EXPECT_NEAR(b.parameters.values[1], c.expected, 1e-5f) << c.what;
        // The jump is written after the gesture began, and the release closes it.
        EXPECT_EQ(b.parameters.begins[1], 1) << c.what;
        slider->mouseUp(SliderTest::Mouse(*slider, c.x, c.y));
        EXPECT_TRUE(b.Balanced(1)) << c.what;
    }
}

TEST_F(FaderGhostTest, ThumbAndSensitivity)
{
    b.parameters.values[1] = 1.0f;
    auto fader = b.Make(R"(<softbar param="1" type="fader" fader-size="10" fader-color="FFFF0000"/>)", 20, 100);
    // Twice the reference height: a thumb twice as thick.
    fader->setSize(20, 200);
    const juce::Image image = PaintInto(*fader);
    WidgetTest::SaveReference(image, "softbar-fader.png");
    // The 10 px thumb doubles to 20 px, and at value 1 it sits at the top in rows 0 to 19. Row 19
    // is therefore still red and row 21 is already clear.
    EXPECT_EQ(image.getPixelAt(10, 19).getRed(), 255);
    EXPECT_EQ(image.getPixelAt(10, 21).getAlpha(), 0);

    b.parameters.discrete[2] = 5;
    auto discrete = b.Make(R"(<slider param="2" type="fader" fader-size="4"/>)", 20, 200);
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys ctrl(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    // With five steps on a 200 px slider, the plain drag gives 0.0025 and ctrl halves it to
    // 0.00125.
    EXPECT_FLOAT_EQ(discrete->GetDragSensitivity(SliderTest::Mouse(*discrete, 0, 0, left), IViewControlled::kNoParam), 0.0025f);
    EXPECT_FLOAT_EQ(discrete->GetDragSensitivity(SliderTest::Mouse(*discrete, 0, 0, ctrl), IViewControlled::kNoParam),
                    0.005f / 4.0f);
    // A fader without a reference height yet scales by 1, never by a division by zero.
    Element element(R"(<slider param="3" type="fader" fader-size="6" fader-color="FF00FF00"/>)");
    // Calls CreateSlider instead of b.Make, so the slider exists before setSize gives it its
    // dimensions.
    auto early = CreateSlider(element.Node(), "s", nullptr, b.context);
    early->setSize(20, 100);
    b.parameters.values[3] = 0.0f;
    const juce::Image thumb = PaintInto(*early);
    // With a scale of 1 the thumb stays 6 px high. At value 0 it fills the bottom rows 94 to 99,
    // so row 97 is green and row 92 is empty.
    EXPECT_EQ(thumb.getPixelAt(10, 97).getGreen(), 255);
    EXPECT_EQ(thumb.getPixelAt(10, 92).getAlpha(), 0);
}

TEST_F(FaderGhostTest, GhostRange)
{
    b.parameters.values[1] = 0.3f;
    auto ghost = b.Make(R"(<softbar param="1" type="ghost" ghost-color="FF00FF00" horizontal="1"/>)", 100, 10);
    EXPECT_EQ(PaintInto(*ghost).getPixelAt(50, 5).getGreen(), 0);
    // The ghost spans from the parameter's 0.3 to the 0.8 passed here, which is x 30 to 80 on this
    // 100 px bar. That is why x 50 is green while 20 and 90 are not.
    ghost->UpdateViewFromValue(1, 0.8f);
    const juce::Image shown = PaintInto(*ghost);
    EXPECT_EQ(shown.getPixelAt(50, 5).getGreen(), 255);
    EXPECT_EQ(shown.getPixelAt(20, 5).getGreen(), 0);
    EXPECT_EQ(shown.getPixelAt(90, 5).getGreen(), 0);
    // A negative value takes the ghost away again.
    ghost->UpdateViewFromValue(1, -1.0f);
    EXPECT_EQ(PaintInto(*ghost).getPixelAt(50, 5).getGreen(), 0);
}

TEST_F(FaderGhostTest, BuildErrors)
{
    struct Case
    {
        const char* xml;
        const char* message;
    };
    // A size of 0 counts as no size at all and gives the same message as a missing one, while a
    // negative size has its own message.
    const Case cases[] = {
        {R"(<slider param="1" type="fader"/>)", "Fader s needs a fader-image or a fader-size"},
        {R"(<slider param="1" type="fader" fader-size="0"/>)", "Fader s needs a fader-image or a fader-size"},
        {R"(<slider param="1" type="fader" fader-size="-4"/>)", "(s) WithFader: fader-size can't be negative"},
        {R"(<slider param="1" type="fader" fader-image="nothere.png"/>)", "Fader image nothere.png doesn't exists."},
    };
    for (const Case& c : cases)
    {
        // Declared inside the loop so that it is empty for each case. If Make doesn't throw, the
        // empty text can't match the message and the case fails.
        std::string error;
        try
        {
            b.Make(c.xml);
        }
        catch (const std::exception& e)
        {
            error = e.what();
        }
        // rfind with position 0 can match only at the start, so this is a prefix test and the
        // message may go on after the expected part.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.xml << " -> " << error;
    }
    Png("cap.png", 12, 7, juce::Colours::white);
    // Without "fader-size" the thumb is the image's height (vertical) or width (horizontal).
    b.parameters.values[1] = 0.0f;
    auto vertical = b.Make(R"(<slider param="1" type="fader" fader-image="cap.png"/>)", 20, 100);
    const juce::Image v = PaintInto(*vertical);
    // The image is 7 px high, so at value 0 the thumb takes rows 93 to 99: row 95 is opaque and
    // row 90 is clear.
    EXPECT_EQ(v.getPixelAt(5, 95).getAlpha(), 255);
    EXPECT_EQ(v.getPixelAt(5, 90).getAlpha(), 0);
    auto horizontal = b.Make(R"(<slider param="1" type="fader" fader-image="cap.png" horizontal="1"/>)", 100, 20);
    const juce::Image h = PaintInto(*horizontal);
    // Here the 12 px width counts, so at value 0 the thumb takes columns 0 to 11: column 10 is
    // opaque and column 14 is clear.
    EXPECT_EQ(h.getPixelAt(10, 5).getAlpha(), 255);
    EXPECT_EQ(h.getPixelAt(14, 5).getAlpha(), 0);
}

} // namespace
