/*
 * Paints sliders of the various kinds into images and checks single pixels, frame numbers and hit
 * tests against positions worked out by hand. Make builds a slider bound to parameter 7, loads its
 * picture, sizes it and gives it a blue background and a green foreground. Show stores a value in
 * the shared parameters, has the slider reread it and returns the painted image. The expected rows
 * and columns follow from the value, the widget's size and the picture's size, so changing one of
 * these means working out the numbers again.
 */
#include "slidertestsupport.h"
#include "widgettestsupport.h"

#include "jucevelmoralib/src/widgets/sliders/slider.h"

namespace {

using namespace SliderTest;
using GuiTest::Pixel;
using Velmora::JuceVelmoraLib::Slider;
using Velmora::JuceVelmoraLib::SliderAttributes;
using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext;
namespace K = Velmora::JuceVelmoraLib;

constexpr juce::uint32 kRed = 0xffff0000;
constexpr juce::uint32 kGreen = 0xff00ff00;
constexpr juce::uint32 kBlue = 0xff0000ff;
// The value of a pixel that painting left alone. Make sets a blue background, so finding this
// value instead of kBlue shows that the slider painted no background there.
constexpr juce::uint32 kNothing = 0x00000000;

void SavePng(const std::string& path, const juce::Image& image)
{
    juce::File file(path);
    // juce::FileOutputStream appends to a file that already exists, so an old picture has to go
    // first.
    file.deleteFile();
    // Closed when the function returns, so the file is complete before the caller loads it.
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat().writeImageToStream(image, stream);
}

class SliderDrawingTest : public GuiTest::LoggedTest
{
protected:
    // The attributes are taken by value, so a test can alter its own set after a call and build a
    // second slider without touching the first. With no image path nothing is loaded, and the
    // slider has to draw itself from its colours.
    std::unique_ptr<Slider> Make(SliderAttributes attributes, int width, int height, const std::string& image = {})
    {
        auto slider = std::make_unique<Slider>("slider", attributes, &generator, std::vector<std::uint32_t>{7});
        if (!image.empty())
        {
            // Two or more frames are loaded as a strip, that is one file for each frame. A count
            // of 0 or 1 loads the path as a single picture.
            if (attributes.mImageCount >= 2)
                EXPECT_TRUE(slider->LoadNamedImageStrip("image", image));
            else
                EXPECT_TRUE(slider->LoadNamedImage("image", image, true));
        }
        slider->setBounds(0, 0, width, height);
        slider->UpdateAfterChildrenLoading();
        // Set last, so a test that needs other colours replaces them on the slider it gets back.
        slider->SetBackgroundColour(juce::Colour(kBlue));
        slider->SetForegroundColour(juce::Colour(kGreen));
        return slider;
    }
    // Returns the full path, so the call can stand directly in the argument list of Make. The name
    // has to differ between pictures of one test, as they share a directory.
    std::string Solid(const std::string& name, int width, int height, juce::uint32 colour)
    {
        const std::string path = (mDir / name);
        GuiTest::WritePng(path, width, height, juce::Colour(colour));
        return path;
    }
    juce::Image Show(Slider& slider, float value)
    {
        // Writing the parameter does not notify the slider, hence the explicit update on the next
        // line. The value stays in place for the next slider of the same test, which is bound to
        // the same id.
        parameters.values[7] = value;
        slider.UpdateViewFromModel(7);
        return GuiTest::PaintToImage(slider);
    }

    Parameters parameters;
    // Built from parameters, so it has to stay below that member: members are initialised in the
    // order of their declaration.
    Generator generator{parameters};
};

TEST_F(SliderDrawingTest, RotaryKnobShowsTheFrameOfItsValueOrFallsBackToAVectorBar)
{
    const juce::uint32 colours[] = {0xff101010, 0xff202020, 0xff303030, 0xff404040};
    // A strip is a set of files numbered from 1: k_41.png to k_44.png are written here, while the
    // name given to the loader is k_4.png.
    for (int frame = 1; frame <= 4; ++frame)
        Solid("k_4" + std::to_string(frame) + ".png", 10, 10, colours[frame - 1]);
    SliderAttributes attributes;
    attributes.mImageCount = 4;
    auto knob = Make(attributes, 20, 20, (mDir / "k_4.png"));
    // Make has set green. It is taken off again because the check below expects the plain colour
    // of the frame.
    knob->SetForegroundColour(Velmora::JuceVelmoraLib::kColourNotSet);
    // 0.6 is the telling case: of four frames it has to show the third, whereas truncating 0.6 * 3
    // = 1.8 would give the second.
    for (const auto& [value, frame] : std::vector<std::pair<float, int>>{{0.0f, 1}, {0.6f, 3}, {1.0f, 4}})
    {
        const juce::Image image = Show(*knob, value);
        EXPECT_EQ(knob->GetFrame(), frame) << value;
        EXPECT_EQ(Pixel(image, 10, 10), colours[frame - 1]) << value;
    }

    // No strip found: the bar between the origin (top) and the value.
    auto vector = Make(attributes, 20, 100);
    const juce::Image image = Show(*vector, 0.25f);
    EXPECT_EQ(Pixel(image, 10, 10), kGreen);
    // The value 0.25 lies at row (1 - 0.25) * 100 = 75, so the bar covers rows 0 to 74 and the
    // rest stays unpainted.
    EXPECT_EQ(Pixel(image, 10, 74), kGreen);
    EXPECT_EQ(Pixel(image, 10, 80), kNothing);
}

TEST_F(SliderDrawingTest, VerticalFaderCursorTravelsAndCroppingExtendsTheTravel)
{
    const std::string cursor = Solid("cursor.png", 20, 20, kRed);
    SliderAttributes attributes;
    attributes.mKind = K::kVerticalFader;
    auto fader = Make(attributes, 20, 110, cursor);
    // Travel 90: at 0.5 the cursor covers rows 45..64.
    juce::Image image = Show(*fader, 0.5f);
    EXPECT_EQ(Pixel(image, 10, 44), kNothing);
    EXPECT_EQ(Pixel(image, 10, 45), kRed);
    EXPECT_EQ(Pixel(image, 10, 64), kRed);
    EXPECT_EQ(Pixel(image, 10, 65), kNothing);

    // Cropping lengthens the travel from 90 to 90 + 10 + 20 = 120 pixels and moves its start up by
    // mCroppingMin. The first fader is not affected, as it was built from a copy.
    attributes.mCroppingMin = 10;
    attributes.mCroppingMax = 20;
    auto cropped = Make(attributes, 20, 110, cursor);
    // At the maximum the cursor starts 10 pixels above the top: rows 0..9 show.
    image = Show(*cropped, 1.0f);
    EXPECT_EQ(Pixel(image, 10, 9), kRed);
    EXPECT_EQ(Pixel(image, 10, 10), kNothing);
    // Half way: ((30 / 90) + 1) * 45 - 10 = 50.
    image = Show(*cropped, 0.5f);
    EXPECT_EQ(Pixel(image, 10, 49), kNothing);
    EXPECT_EQ(Pixel(image, 10, 50), kRed);
    EXPECT_EQ(Pixel(image, 10, 69), kRed);
    // At the minimum 20 pixels lower than without cropping: below the fader.
    image = Show(*cropped, 0.0f);
    // An uncropped cursor would cover rows 90 to 109 here. This one starts at 120 - 10 = 110, just
    // past the last row.
    EXPECT_EQ(Pixel(image, 10, 105), kNothing);
}

TEST_F(SliderDrawingTest, HorizontalFaderCursorMovesAlongTheWidth)
{
    SliderAttributes attributes;
    attributes.mKind = K::kHorizontalFader;
    auto fader = Make(attributes, 110, 20, Solid("hcursor.png", 10, 20, kRed));
    // The travel is the width less the cursor's, 110 - 10 = 100, so at 0.5 the cursor covers
    // columns 50 to 59.
    const juce::Image image = Show(*fader, 0.5f);
    EXPECT_EQ(Pixel(image, 49, 10), kNothing);
    EXPECT_EQ(Pixel(image, 50, 10), kRed);
    EXPECT_EQ(Pixel(image, 59, 10), kRed);
    EXPECT_EQ(Pixel(image, 60, 10), kNothing);
}

TEST_F(SliderDrawingTest, VerticalBarWithInnerWidthAndGhost)
{
    SliderAttributes attributes;
    attributes.mKind = K::kVerticalBar;
    // Half of the 40 pixels, centred, which leaves columns 10 to 29. The background keeps to this
    // width as well, so column 9 is unpainted and not blue.
    attributes.mInnerWidth = 0.5f;
    attributes.mShowGhost = true;
    auto bar = Make(attributes, 40, 100);
    // The bar grows from the bottom: 0.3 of 100 rows fills rows 70 to 99, and row 50 shows the
    // background.
    juce::Image image = Show(*bar, 0.3f);
    EXPECT_EQ(Pixel(image, 9, 80), kNothing);
    EXPECT_EQ(Pixel(image, 10, 80), kGreen);
    EXPECT_EQ(Pixel(image, 29, 80), kGreen);
    EXPECT_EQ(Pixel(image, 30, 80), kNothing);
    EXPECT_EQ(Pixel(image, 15, 50), kBlue);

    bar->UpdateSecondaryValue(7, 0.3f); // a ghost on the value draws nothing
    image = GuiTest::PaintToImage(*bar);
    EXPECT_EQ(Pixel(image, 15, 50), kBlue);
    bar->UpdateSecondaryValue(7, 0.6f); // rows 40..69
    image = GuiTest::PaintToImage(*bar);
    // The ghost fills the stretch between the value and the secondary value. Its exact shade is
    // left open; it only has to differ from both the background and the bar.
    EXPECT_NE(Pixel(image, 15, 50), kBlue);
    EXPECT_NE(Pixel(image, 15, 50), kGreen);
    EXPECT_EQ(Pixel(image, 15, 35), kBlue);
}

TEST_F(SliderDrawingTest, FaderAndBarKindsDrawTheCursorOverTheBar)
{
    SliderAttributes attributes;
    attributes.mKind = K::kVerticalFaderAndBar;
    auto vertical = Make(attributes, 40, 100, Solid("wide.png", 40, 10, kRed));
    juce::Image image = Show(*vertical, 0.3f); // bar from row 70, cursor at trunc(0.7 * 90) = 63
    // The cursor covers rows 63 to 72 and the bar rows 70 to 99, so row 65 belongs to the cursor
    // alone, row 80 to the bar and row 30 to the background.
    EXPECT_EQ(Pixel(image, 20, 65), kRed);
    EXPECT_EQ(Pixel(image, 20, 80), kGreen);
    EXPECT_EQ(Pixel(image, 20, 30), kBlue);

    attributes.mKind = K::kHorizontalFaderAndBar;
    auto horizontal = Make(attributes, 100, 20, Solid("tall.png", 10, 20, kRed));
    image = Show(*horizontal, 0.25f); // bar 0..24, cursor at trunc(0.25 * 90) = 22
    EXPECT_EQ(Pixel(image, 10, 10), kGreen);
    // Column 25 is the first one past the bar and lies inside the cursor's columns 22 to 31.
    EXPECT_EQ(Pixel(image, 25, 10), kRed);
    EXPECT_EQ(Pixel(image, 60, 10), kBlue);
}

TEST_F(SliderDrawingTest, ASingleImageBarIsDrawnOpaqueWhateverTheBackground)
{
    const std::string image = Solid("bar.png", 10, 10, kRed);
    struct Case
    {
        const char* what;
        juce::Colour background;
    };
    const std::vector<Case> table = {
        {"no background colour", Velmora::JuceVelmoraLib::kColourNotSet},
        {"half transparent background", juce::Colour(0x800000ffu)},
        {"opaque background", juce::Colour(kBlue)},
    };
    for (const Case& c : table)
    {
        // Adds the name of the case to a failure message, as the checks below are the same for the
        // three backgrounds.
        SCOPED_TRACE(c.what);
        SliderAttributes attributes;
        attributes.mKind = K::kVerticalBar;
        auto vertical = Make(attributes, 20, 100, image);
        // Replaces the blue that Make has set. Without this the cases would not differ.
        vertical->SetBackgroundColour(c.background);
        const juce::Image up = Show(*vertical, 0.5f); // image in rows 50..99
        EXPECT_EQ(Pixel(up, 10, 75), kRed);
        // Only unequal to red, because what the empty half shows depends on the background of the
        // case.
        EXPECT_NE(Pixel(up, 10, 25), kRed);

        attributes.mKind = K::kHorizontalBar;
        auto horizontal = Make(attributes, 100, 20, image);
        horizontal->SetBackgroundColour(c.background);
        const juce::Image across = Show(*horizontal, 0.5f); // image in columns 0..49
        EXPECT_EQ(Pixel(across, 25, 10), kRed);
        EXPECT_NE(Pixel(across, 75, 10), kRed);
        // One case saves the picture; the file name is fixed, so further cases would write over
        // it.
        if (c.background == Velmora::JuceVelmoraLib::kColourNotSet)
        {
            // 130 columns hold the 20 wide vertical bar, a gap of 10 and the 100 wide horizontal
            // bar drawn from column 30.
            juce::Image picture(juce::Image::ARGB, 130, 100, true);
            juce::Graphics graphics(picture);
            graphics.drawImageAt(up, 0, 0);
            graphics.drawImageAt(across, 30, 0);
            WidgetTest::SaveReference(picture, "slider_single_image_bars.png");
        }
    }
}

TEST_F(SliderDrawingTest, HorizontalBarFillsFromItsOrigin)
{
    SliderAttributes attributes;
    attributes.mKind = K::kHorizontalBar;
    attributes.mOrigin = 0.5f;
    auto bar = Make(attributes, 100, 20);
    // The bar lies between the value and the origin in either order: with 0.25 below 0.5 it covers
    // columns 25 to 49, and both ends are checked to the pixel.
    const juce::Image image = Show(*bar, 0.25f);
    EXPECT_EQ(Pixel(image, 24, 10), kBlue);
    EXPECT_EQ(Pixel(image, 25, 10), kGreen);
    EXPECT_EQ(Pixel(image, 49, 10), kGreen);
    EXPECT_EQ(Pixel(image, 50, 10), kBlue);
}

TEST_F(SliderDrawingTest, TextKindWritesTheValueInItsTextColour)
{
    SliderAttributes attributes;
    attributes.mKind = K::kDraggableText;
    auto text = Make(attributes, 80, 24);
    text->SetTextColour(juce::Colours::white);
    text->SetFont(juce::Font(18.0f));
    const juce::Image image = Show(*text, 0.5f);
    int lit = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            lit += image.getPixelAt(x, y).getBrightness() > 0.8f ? 1 : 0;
    EXPECT_GT(lit, 10);
    // A corner away from the text is blue, so this kind does paint its background.
    EXPECT_EQ(Pixel(image, 1, 1), kBlue);
}

TEST_F(SliderDrawingTest, IconKindDrawsItsBarFromTheOriginToTheValue)
{
    SliderAttributes attributes;
    attributes.mKind = K::kDraggableIcon;
    auto icon = Make(attributes, 20, 100);
    // Like the vector knob, this kind fills from the top: rows 0 to 49 at 0.5. Unlike the knob, it
    // paints the background in the rest.
    const juce::Image image = Show(*icon, 0.5f);
    EXPECT_EQ(Pixel(image, 10, 20), kGreen);
    EXPECT_EQ(Pixel(image, 10, 49), kGreen);
    EXPECT_EQ(Pixel(image, 10, 80), kBlue);
}

TEST_F(SliderDrawingTest, AlphaHitTestMissesPixelsOfAlpha63OrLess)
{
    juce::Image frame(juce::Image::ARGB, 10, 10, true);
    // The left half gets alpha 63 and the right half 64, the two values on either side of the
    // limit.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            frame.setPixelAt(x, y, juce::Colours::red.withAlpha(static_cast<juce::uint8>(x < 5 ? 63 : 64)));
    SavePng((mDir / "alpha.png"), frame);
    SliderAttributes attributes;
    attributes.mImageCount = 1;
    auto knob = Make(attributes, 20, 20, (mDir / "alpha.png"));
    // The 10 pixel picture is stretched over 20, so x = 4 reads column 2 with alpha 63 and x = 15
    // reads column 7 with alpha 64.
    EXPECT_FALSE(knob->hitTest(4, 10));
    EXPECT_TRUE(knob->hitTest(15, 10));
}

TEST_F(SliderDrawingTest, ASingleImageFaderTurnsAlphaHitTestingOff)
{
    SliderAttributes attributes;
    attributes.mKind = K::kVerticalFader;
    auto fader = Make(attributes, 20, 100, Solid("c.png", 20, 10, kRed));
    EXPECT_FALSE(fader->IsAlphaHitTest());
    // The count is exact, so reporting the change twice would fail as well as not reporting it.
    EXPECT_EQ(CountMessages("with only one image should have the attribute alpha-hit-test to 0"), 1);
    EXPECT_TRUE(fader->hitTest(1, 99));
}

TEST_F(SliderDrawingTest, AKnobBuiltFromTheGeneratedStripTakesItsSizeAndFrames)
{
    const std::string resources = (mDir / "res");
    ASSERT_TRUE(GenerateImages(resources));
    UIBuilderContext context;
    context.mParamControllerGenerator = &generator;
    // No width or height is given, so the 48 x 48 checked below has to come from the picture.
    GuiTest::XmlFragment xml("<knob title=\"k\" param=\"7\" image=\"" + resources +
                             "/bitmap/dark/100/slider/knob_32.png\"/>");
    // Has to precede Create: nothing here calls UpdateViewFromModel, so the frame checked below is
    // the one chosen during creation.
    parameters.values[7] = 0.5f;
    auto built = Slider::Create(xml.Root(), "k", context);
    // built keeps the ownership; knob is only a typed view of the same object.
    auto* knob = dynamic_cast<Slider*>(built.get());
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->GetImageNb(), 32);
    EXPECT_EQ(knob->getWidth(), 48);
    EXPECT_EQ(knob->getHeight(), 48);
    // 0.5 lies midway between frames 16 and 17 of 32, and the upper one is expected.
    EXPECT_EQ(knob->GetFrame(), 17);
    const juce::Image image = GuiTest::PaintToImage(*knob);
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0);
    EXPECT_GT(image.getPixelAt(24, 24).getAlpha(), 200);
}

} // namespace
