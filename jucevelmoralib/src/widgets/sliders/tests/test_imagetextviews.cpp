// The image strip, text and glyph views: frames by value, markers, hit test, typed numbers
// through synthesised keys, the glyphs of value names, and pictures at two sizes.

#include "sliderframeworksupport.h"

#include "../../tests/widgettestsupport.h"
#include "jucevelmoralib/src/widgets/sliders/imageslider.h"
#include "jucevelmoralib/src/widgets/sliders/imagetextslider.h"
#include "jucevelmoralib/src/widgets/sliders/textslider.h"

#include <gtest/gtest.h>

namespace {

using namespace SliderFrameworkTest;
using namespace Velmora::JuceVelmoraLib;

constexpr std::uint32_t kNone = IViewControlled::kNoParam;

// Takes the picture at the slider's current size, so tests at double size must double their sample
// points too. The image starts transparent, which the checks for undrawn glyphs need.
juce::Image PaintInto(ISlider& slider)
{
    juce::Image image(juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
    juce::Graphics graphics(image);
    slider.Paint(graphics);
    return image;
}

class ImageTextViewTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then the images are written, so they exist before a
        // test body builds a slider that names them.
        WidgetFixture::SetUp();
        // A 64-frame strip whose frame n has red n * 4; a 2-frame marker strip.
        for (int n = 1; n <= 64; ++n)
            Png("knob_64" + std::to_string(n) + ".png", 16, 16, juce::Colour::fromRGB(static_cast<juce::uint8>(n * 3), 0, 0));
        // Strip frames count from 1 and the number goes before the extension: "mark.png" with two
        // frames means mark1.png and mark2.png. The digit glyphs count from 0 instead.
        Png("mark1.png", 6, 4, juce::Colours::white);
        Png("mark2.png", 6, 4, juce::Colours::white);
        // Glyphs 0..11: glyph k is k + 1 pixels wide, 10 high, blue k * 20.
        for (int k = 0; k <= 11; ++k)
            Png("digits" + std::to_string(k) + ".png", k + 1, 10,
                juce::Colour::fromRGB(0, 0, static_cast<juce::uint8>(k * 20)));
    }
    Build b;
};

TEST_F(ImageTextViewTest, FramesFollowTheValue)
{
    auto slider = b.Make(R"(<imageslider param="1" image="knob_64.png"/>)", 16, 16);
    // The cast is unchecked and relies on the imageslider element producing an ImageSlider.
    auto& view = static_cast<ImageSlider&>(*slider);
    // No image-nb is given, so the count comes from the "_64" at the end of the image name.
    EXPECT_EQ(view.mImageCount, 64);
    struct Case
    {
        float value;
        int frame;
    };
    // The frame changes from 32 to 33 at exactly 0.5, and 1.0 stays on the last frame instead of
    // running to a 65th.
    for (const Case& c : {Case{0.0f, 1}, Case{0.49f, 32}, Case{0.5f, 33}, Case{1.0f, 64}})
    {
        b.parameters.values[1] = c.value;
        view.UpdateViewFromModel(1);
        EXPECT_EQ(view.mCurrentFrame, c.frame) << c.value;
        // Frame n is filled with red n * 3, so the painted pixel shows which file was drawn: frame
        // 33 reads 99. The largest, 192, still fits in a byte.
        EXPECT_EQ(PaintInto(view).getPixelAt(8, 8).getRed(), c.frame * 3) << c.value;
    }
}

TEST_F(ImageTextViewTest, StripErrors)
{
    struct Case
    {
        const char* xml;
        const char* message;
    };
    // This file exists so that the first case fails for its missing frame count and not for a
    // missing image.
    Png("knob.png", 4, 4, juce::Colours::red);
    // The count must directly follow the underscore, so "_x64" gives none. That file doesn't exist
    // either, yet the error is about image-nb, so the count is settled before the files are looked
    // for. "none_4.png" has a count and gets as far as the missing strip.
    const Case cases[] = {
        {R"(<imageslider param="1" image="knob.png"/>)", "s: Attribute (image-nb) required not defined"},
        {R"(<imageslider param="1" image="knob_x64.png"/>)", "s: Attribute (image-nb) required not defined"},
        {R"(<imageslider param="1"/>)", "s: Attribute (image) required not defined"},
        {R"(<imageslider param="1" image="none_4.png"/>)", "Can't find image strip none_4.png for slider s"},
        {R"(<imageslider param="1" image="knob_64.png" marker-image="nomark.png" marker-image-nb="2"/>)",
         "Can't find marker image strip nomark.png for slider s"},
        {R"(<imagetextslider param="1" image="nodigits.png"/>)", "Can't find image strip nodigits.png for slider s"},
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

TEST_F(ImageTextViewTest, MarkerScalesWithTheComponentAndHitTestUsesAlpha)
{
    // The two literals join to "half_21.png", frame 1 of the strip "half_2.png". Columns 0 to 4
    // have alpha 63 and columns 5 to 9 have alpha 64, one on each side of the hit test's
    // threshold.
    Png("half_2" "1.png", 10, 10, [](int x, int) { return juce::Colours::white.withAlpha(static_cast<juce::uint8>(x < 5 ? 63 : 64)); });
    Png("half_2" "2.png", 10, 10, juce::Colours::white);
    auto slider = b.Make(R"(<imageslider param="1" image="half_2.png" marker-image="mark.png" marker-image-nb="2" marker-x="10"/>)", 10, 10);
    auto& view = static_cast<ImageSlider&>(*slider);
    EXPECT_EQ(view.mMarkerWidth, 6); // from the first frame's file header
    EXPECT_EQ(view.mMarkerHeight, 4);
    view.setSize(20, 20); // twice the reference height
    // Twice as wide as the slider, so a marker that starts at its right edge is still captured.
    // PaintInto would cut it off at 20 px.
    juce::Image image(juce::Image::ARGB, 40, 20, true);
    {
        // The inner block destroys the Graphics before the pixels are read, so that its drawing is
        // finished.
        juce::Graphics graphics(image);
        view.DrawThumb(graphics, 1.0f, juce::Colours::white, juce::Colours::transparentWhite);
    }
    // marker-x 10 doubles with the component to 20, so x 19 is still empty and x 21 belongs to the
    // marker.
    EXPECT_EQ(image.getPixelAt(19, 2).getAlpha(), 0);
    EXPECT_GT(image.getPixelAt(21, 2).getAlpha(), 0);
    // Back at the reference size, one component pixel is one image pixel, so x 2 and x 7 fall into
    // the two alpha halves.
    view.setSize(10, 10);
    EXPECT_FALSE(view.hitTest(2, 5));
    EXPECT_TRUE(view.hitTest(7, 5));
    view.setSize(0, 0);
    EXPECT_FALSE(view.hitTest(0, 0)); // no division by a zero size
}

TEST_F(ImageTextViewTest, GlyphFramesOfValueNames)
{
    struct Case
    {
        const char* name;
        std::array<int, 3> frames;
    };
    // The frames are sign, tens and units. 10 is the minus glyph and 11 stands where there is no
    // sign or no usable digit. A single character gets 0 as its tens, so "7" is {11, 0, 7}, but
    // "0" is a case of its own that puts glyph 10 in the middle place.
    const Case cases[] = {
        {"-5", {10, 0, 5}}, {"12", {11, 1, 2}}, {"7", {11, 0, 7}}, {"0", {11, 10, 11}},
        {"x", {11, 0, 11}}, {"-", {10, 11, 11}}, {"1a", {11, 1, 11}}, {"", {11, 11, 11}},
    };
    for (const Case& c : cases)
    {
        // Each result must also lie within 0 to 11, the numbers for which SetUp writes glyph
        // files.
        const std::array<int, 3> frames = ImageTextSlider::GlyphFrames(c.name);
        EXPECT_EQ(frames, c.frames) << c.name;
        for (int f : frames)
            EXPECT_TRUE(f >= 0 && f <= 11) << c.name;
    }
}

TEST_F(ImageTextViewTest, GlyphsPaintedAtTwoSizesAndNamesNeverReadPastTheList)
{
    // Three steps but two names: value 0 is index 0, "-5", and value 1 is index 2, which lies past
    // the end of the names.
    b.parameters.discrete[1] = 3;
    b.parameters.names[1] = {"-5", "12"}; // one name short
    for (const int s : {1, 2})
    {
        auto slider = b.Make(R"(<imagetextslider param="1" image="digits.png"/>)", 40 * s, 20 * s);
        b.parameters.values[1] = 0.0f; // "-5": minus, tens 0, units 5
        const juce::Image image = PaintInto(*slider);
        WidgetTest::SaveReference(image, "imagetextslider-x" + std::to_string(s) + ".png");
        // mGlyphScale = 10 / (20 s): glyphs 10 px high at both sizes, top at (H - 10) / 2.
        const int f = static_cast<int>(40.0f * s * 0.07499999f);
        // The glyphs keep their 10 px height while the slider grows, so the top moves from 5 at
        // the small size to 15 at the double one.
        const int top = (20 * s - 10) / 2;
        // f is cut to 2 at 40 px and to 5 at 80 px, just inside the minus. That is glyph 10, with
        // blue 10 * 20 = 200.
        EXPECT_EQ(image.getPixelAt(f, top + 5).getBlue(), 200) << s; // minus
        const int g = static_cast<int>(40.0f * s * 0.85f);
        // The sample is at 2 + 34 - 3 = 33 at the small size and 5 + 68 - 3 = 70 at the double
        // one. Glyph 5 has blue 5 * 20 = 100.
        EXPECT_EQ(image.getPixelAt(f + g - 3, top + 5).getBlue(), 100) << s; // units "5", 6 px wide
        // There is no view update before the next paint, so the paint itself has to pick up the
        // new value.
        b.parameters.values[1] = 1.0f; // index 2 has no name: nothing is drawn
        const juce::Image blank = PaintInto(*slider);
        EXPECT_EQ(blank.getPixelAt(f, top + 5).getAlpha(), 0) << s;
    }
}

TEST_F(ImageTextViewTest, TextSliderShowsTheValue)
{
    b.parameters.mappings[1] = Velmora::MappingTools::Mapping(0.0f, 2000.0f, "linear");
    struct Case
    {
        const char* attributes;
        float shown;
        const char* text;
    };
    // Adapted precision keeps four digits in all, so 300.26 becomes 300.3; otherwise three
    // decimals are shown. Without the mapping, 500 appears as its normalized 500 / 2000 = 0.25.
    // The key in text-for-value is normalized as well: 1000 is 0.5 and matches, while 1000.5 is
    // 0.50025 and doesn't.
    const Case cases[] = {
        {R"(adapt-precision="1")", 5.5f, "5.500"},   {R"(adapt-precision="1")", 12.5f, "12.50"},
        {R"(adapt-precision="1")", 300.26f, "300.3"}, {R"(adapt-precision="1")", 1500.0f, "1500"},
        {"", 1500.0f, "1500.000"},                    {R"(display-unit="1" precision-displayed="0")", 1000.0f, "1000 "},
        {R"(display-mapping="0" precision-displayed="2")", 500.0f, "0.25"},
        {R"(text-for-value="0.5;half")", 1000.0f, "half"},
        {R"(text-for-value="0.5;half")", 1000.5f, "1000.500"},
    };
    for (const Case& c : cases)
    {
        // Undoes the linear 0 to 2000 mapping, as the parameter table holds normalized values.
        b.parameters.values[1] = c.shown / 2000.0f;
        auto slider = b.Make(std::string(R"(<textslider param="1" )") + c.attributes + "/>", 60, 20);
        slider->UpdateViewFromModel(1);
        EXPECT_EQ(slider->GetText(), c.text) << c.attributes << " " << c.shown;
    }
}

TEST_F(ImageTextViewTest, TypedNumbers)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> names;
        int discrete;
        const char* typed;
        float expected;
        bool staysOpen;
    };
    // An index becomes a value by dividing by the steps less one. Typing 3 into 1, 2, 4, 8 picks
    // 4, index 2, so 2 / 3; in 8, 4, 2, 1 it picks 2, also index 2. Step 2 of 5 gives 2 / 4 = 0.5.
    // The -1 in the refused case is never compared.
    const Case cases[] = {
        {"increasing names: the first at or above", {"1", "2", "4", "8"}, 4, "3", 2.0f / 3.0f, false},
        {"increasing, above all: the last", {"1", "2", "4", "8"}, 4, "9", 1.0f, false},
        {"decreasing names: the first at or below", {"8", "4", "2", "1"}, 4, "3", 2.0f / 3.0f, false},
        {"unordered names: only an equal one", {"1", "4", "2"}, 3, "3", -1.0f, true},
        {"unordered names, equal", {"1", "4", "2"}, 3, "2", 1.0f, false},
        {"step index", {}, 5, "2", 0.5f, false},
        {"negative step index", {}, 5, "-3", 0.0f, false},
        {"continuous: a normalized value", {}, 0, "0.25", 0.25f, false},
        {"continuous: below the range", {}, 0, "-0.5", 0.0f, false},
    };
    for (const Case& c : cases)
    {
        // Clears the steps, names and writes of the previous case, since a continuous case must
        // not inherit a step count or names.
        b.parameters = {};
        b.parameters.values[1] = 0.0f;
        // Zero steps and an empty name list mean that no entry is made for the parameter, rather
        // than an entry holding zero or nothing.
        if (c.discrete > 0)
            b.parameters.discrete[1] = c.discrete;
        if (!c.names.empty())
            b.parameters.names[1] = c.names;
        auto slider = b.Make(R"(<textslider param="1"/>)", 60, 20);
        auto& text = static_cast<TextSlider&>(*slider);
        // A press and release without a drag arms the slider. Only then do number keys start an
        // edit.
        text.mouseDown(SliderTest::Mouse(text, 30, 10));
        text.mouseUp(SliderTest::Mouse(text, 30, 10));
        ASSERT_TRUE(text.IsArmed()) << c.what;
        // The first key goes through the armed slider; once editing, the focused editor takes
        // the keys itself.
        for (const char* k = c.typed; *k != 0; ++k)
        {
            // The character is passed both as key code and as text, because a JUCE text editor
            // inserts the text character.
            const juce::KeyPress key(*k, {}, static_cast<juce::juce_wchar>(*k));
            if (text.IsEditing())
                EXPECT_TRUE(text.GetEditor()->keyPressed(key)) << c.what;
            else
            {
                EXPECT_TRUE(text.keyPressed(key)) << c.what;
                text.textEditorTextChanged(*text.GetEditor()); // the editor's notice, posted by JUCE
            }
        }
        // Shows that the first key, which went through the slider, was not lost when editing
        // began.
        EXPECT_EQ(text.GetEditor()->getText(), juce::String(c.typed)) << c.what;
        // Counted before Return, so that a refused number can be shown to have written nothing.
        const std::size_t writes = b.parameters.writes[1].size();
        text.textEditorReturnKeyPressed(*text.GetEditor());
        if (c.staysOpen)
        {
            EXPECT_TRUE(text.IsEditing()) << c.what;
            EXPECT_EQ(b.parameters.writes[1].size(), writes) << c.what;
        }
        else
        {
            EXPECT_FALSE(text.IsEditing()) << c.what;
            EXPECT_NEAR(b.parameters.values[1], c.expected, 1e-5f) << c.what;
        }
        EXPECT_TRUE(b.Balanced(1)) << c.what;
    }
}

TEST_F(ImageTextViewTest, ALetterDisarmsAndPassesOn)
{
    auto slider = b.Make(R"(<textslider param="1"/>)", 60, 20);
    auto& text = static_cast<TextSlider&>(*slider);
    text.mouseDown(SliderTest::Mouse(text, 30, 10));
    ASSERT_TRUE(text.IsArmed());
    // The false result lets the key travel on to other handlers, and the slider no longer waits
    // for a number.
    EXPECT_FALSE(text.keyPressed(juce::KeyPress('a', {}, 'a')));
    EXPECT_FALSE(text.IsArmed());
    text.mouseUp(SliderTest::Mouse(text, 30, 10));
    // The editor keeps to 6 characters of "-0.123456789".
    text.mouseDown(SliderTest::Mouse(text, 30, 10));
    // All eight keys go through the slider here, including those after the editor has opened. The
    // first six are kept and "78" is dropped.
    for (char k : std::string("12345678"))
        text.keyPressed(juce::KeyPress(k, {}, static_cast<juce::juce_wchar>(k)));
    EXPECT_EQ(text.GetEditor()->getText(), "123456");
    text.textEditorEscapeKeyPressed(*text.GetEditor());
    EXPECT_FALSE(text.IsArmed());
    // The second press was still open during the typing and the escape, so its release comes only
    // now.
    text.mouseUp(SliderTest::Mouse(text, 30, 10));
}

TEST_F(ImageTextViewTest, PicturesAtTwoSizes)
{
    b.parameters.values[1] = 0.5f;
    for (const int s : {1, 2})
    {
        auto strip = b.Make(R"(<imageslider param="1" image="knob_64.png"/>)", 16 * s, 16 * s);
        auto text = b.Make(R"(<textslider param="1"/>)", 60 * s, 20 * s);
        text->SetTextColour(juce::Colours::white);
        text->SetBackgroundColour(juce::Colour(0xFF202020));
        const juce::Image stripImage = PaintInto(*strip);
        const juce::Image textImage = PaintInto(*text);
        WidgetTest::SaveReference(stripImage, "imageslider-x" + std::to_string(s) + ".png");
        WidgetTest::SaveReference(textImage, "textslider-x" + std::to_string(s) + ".png");
        // The frame is a single flat colour, so scaling doesn't change its centre: value 0.5 is
        // frame 33, red 99, at both sizes.
        EXPECT_EQ(stripImage.getPixelAt(8 * s, 8 * s).getRed(), 33 * 3) << s;
        bool lit = false;
        // Scans the middle row for a bright pixel. The background's 0x20 is a brightness of about
        // 0.13, so anything above 0.5 must come from the white text. Exact glyph pixels are not
        // compared, as they depend on the font.
        for (int x = 0; x < textImage.getWidth() && !lit; ++x)
            lit = textImage.getPixelAt(x, 10 * s).getBrightness() > 0.5f;
        EXPECT_TRUE(lit) << s;
    }
}

} // namespace
