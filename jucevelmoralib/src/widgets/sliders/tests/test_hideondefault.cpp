// The hide-on-default-value feature with its varying background alpha: the block over the
// slider at the default, the reversed slider's comparison, the inset and the alpha.

#include "sliderframeworksupport.h"

#include <gtest/gtest.h>

namespace {

using namespace SliderFrameworkTest;
using namespace Velmora::JuceVelmoraLib;

// Renders through Paint into a cleared image of the slider's size, so what the slider doesn't draw
// stays transparent and pixel positions equal local ones.
juce::Image PaintInto(ISlider& slider)
{
    juce::Image image(juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
    juce::Graphics graphics(image);
    slider.Paint(graphics);
    return image;
}

TEST(HideOnDefaultValue, HiddenOnlyAtTheDefault)
{
    struct Case
    {
        const char* what;
        const char* attributes;
        float value;
        float defaultValue;
        bool hidden;
    };
    // The comparison uses the parameter's value, not the displayed one. Reversed, 0.25 is shown as
    // 0.75 yet still equals the default and hides, while 0.75 is shown as 0.25 and doesn't. A
    // hiding colour with alpha 0 leaves no red pixel even at the default.
    const Case cases[] = {
        {"at the default", R"(hidding-color="FFFF0000")", 0.25f, 0.25f, true},
        {"away from it", R"(hidding-color="FFFF0000")", 0.3f, 0.25f, false},
        {"reversed, at the parameter's default", R"(hidding-color="FFFF0000" reverse="1")", 0.25f, 0.25f, true},
        {"reversed, at the mirrored value", R"(hidding-color="FFFF0000" reverse="1")", 0.75f, 0.25f, false},
        {"transparent hiding colour", R"(hidding-color="00FF0000")", 0.25f, 0.25f, false},
    };
    for (const Case& c : cases)
    {
        // A new Build for each case keeps one case's value and default out of the next.
        Build b;
        b.parameters.values[1] = c.value;
        b.parameters.defaults[1] = c.defaultValue;
        auto slider = b.Make(std::string(R"(<softbar param="1" type="hiddenandvarying" )")
                                 + c.attributes + "/>",
                             20, 40);
        // White can't be mistaken for the red block in the pixel check.
        slider->SetForegroundColour(juce::Colours::white);
        const juce::Image image = PaintInto(*slider);
        // Compares the whole ARGB value, so a partly transparent red would count as not hidden.
        EXPECT_EQ(image.getPixelAt(10, 38) == juce::Colour(0xFFFF0000u), c.hidden) << c.what;
    }
}

TEST(HideOnDefaultValue, VaryingAlphaAndErrors)
{
    Build b;
    b.parameters.values[1] = 1.0f;
    auto slider = b.Make(R"(<softbar param="1" type="hiddenandvarying" min-alpha="0" max-alpha="1" alpha-origin="0.5"/>)");
    slider->SetBackgroundColour(juce::Colour(0xFF102030u));
    // The test writes straight into the parameter table, so the view has to be told to read the
    // value again before its alpha is checked.
    slider->UpdateViewFromModel(1);
    EXPECT_EQ(slider->GetBackgroundColour().getAlpha(), 255);
    b.parameters.values[1] = 0.75f;
    slider->UpdateViewFromModel(1);
    // 0.75 lies halfway between the origin 0.5 and the end 1.0, so the alpha is half of the 0 to 1
    // range: 0.5 * 255 = 127.5, cut to 127.
    EXPECT_EQ(slider->GetBackgroundColour().getAlpha(), 127);
    // Only the alpha may vary. Made opaque again, the colour must equal the one that was set.
    EXPECT_EQ(slider->GetBackgroundColour().withAlpha(1.0f), juce::Colour(0xFF102030u));

    struct Case
    {
        const char* xml;
        const char* message;
    };
    // The second case has two alphas that are each within 0 to 1, and it fails because the maximum
    // is below the minimum.
    const Case cases[] = {
        {R"(<slider param="1" type="hiddenandvarying" min-alpha="1.5"/>)", "(s) WithVaryingColor: Invalid min alpha"},
        {R"(<slider param="1" type="hiddenandvarying" min-alpha="0.6" max-alpha="0.5"/>)", "(s) WithVaryingColor: Invalid max alpha"},
        {R"(<slider param="1" type="hiddenandvarying" alpha-origin="-1"/>)", "(s) WithVaryingColor: Invalid alpha origin"},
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
        // A prefix test: the thrown text may continue after the message, but an empty one, when
        // nothing was thrown, fails.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.xml << " -> " << error;
    }
}

} // namespace
