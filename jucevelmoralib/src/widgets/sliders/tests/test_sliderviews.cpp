// The vector views (bar, ring knob, sliding knob) painted into images at two sizes, the slider
// factory's names and errors, and what a failed build leaves behind.

#include "sliderframeworksupport.h"

#include "../../tests/widgettestsupport.h"
#include "jucevelmoralib/src/widgets/sliders/slidingknob.h"
#include "jucevelmoralib/src/widgets/sliders/softbar.h"
#include "jucevelmoralib/src/widgets/sliders/softknob.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

#include <gtest/gtest.h>

namespace {

using namespace SliderFrameworkTest;
using namespace Velmora::JuceVelmoraLib;

// Calls Paint directly, so only what the slider itself draws ends up in the image, not its child
// components. The image starts fully transparent, which lets the tests read an alpha of 0 as
// "nothing was drawn here".
juce::Image PaintInto(ISlider& slider)
{
    juce::Image image(juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
    juce::Graphics graphics(image);
    slider.Paint(graphics);
    return image;
}

// Each channel may differ by up to 39, which leaves room for blended edges. Alpha is compared as
// well, so an unpainted pixel can't pass for a dark opaque track.
bool Near(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) < 40 && std::abs(a.getGreen() - b.getGreen()) < 40
           && std::abs(a.getBlue() - b.getBlue()) < 40 && std::abs(a.getAlpha() - b.getAlpha()) < 40;
}

// The same two colours as in the XML strings of ViewsPaintedAtTwoSizes. They are opaque and far
// apart in red and green, so no pixel can be near both.
const juce::Colour kTrack(0xFF303040);
const juce::Colour kValue(0xFFE0A020);

class SliderViewTest : public GuiTest::LoggedTest
{
protected:
    // Returns the message of a failed build, or an empty string when the build succeeds. The
    // slider that was built is dropped at once, so this serves only to check errors.
    std::string Error(const std::string& xml)
    {
        try
        {
            b.Make(xml);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return {};
    }
    // GoogleTest makes a new fixture for each test, so parameter values and context settings
    // changed here don't reach the next test.
    Build b;
};

TEST_F(SliderViewTest, ViewsPaintedAtTwoSizes)
{
    // With 0.75 on a bar 200 high the value starts at y = 50, so the samples at y = 190 and y = 20
    // fall clearly on either side of the edge.
    b.parameters.values[1] = 0.75f;
    // The blanks at both ends matter, because the string is pasted between other attributes.
    const std::string colours = R"( bg-color="FF303040" fg-color="FFE0A020" )";
    for (const int scale : {1, 2})
    {
        const int s = scale;
        auto bar = b.Make(R"(<softbar param="1")" + colours + R"(margin-width="10"/>)", 40 * s, 200 * s);
        auto knob = b.Make(R"(<softknob param="1")" + colours + "/>", 64 * s, 64 * s);
        auto sliding = b.Make(R"(<slidingknob param="1")" + colours + R"(thumb-angle="0.6"/>)", 64 * s, 64 * s);
        for (ISlider* slider : {bar.get(), knob.get(), sliding.get()})
        {
            slider->SetBackgroundColour(kTrack);
            slider->SetForegroundColour(kValue);
        }
        const juce::Image barImage = PaintInto(*bar);
        const juce::Image knobImage = PaintInto(*knob);
        const juce::Image slidingImage = PaintInto(*sliding);
        WidgetTest::SaveReference(barImage, "softbar-x" + std::to_string(s) + ".png");
        WidgetTest::SaveReference(knobImage, "softknob-x" + std::to_string(s) + ".png");
        WidgetTest::SaveReference(slidingImage, "slidingknob-x" + std::to_string(s) + ".png");

        // Bar: the margin (5 px each side) stays empty, the value fills the lower three quarters.
        EXPECT_EQ(barImage.getPixelAt(2 * s, 190 * s).getAlpha(), 0) << s;
        EXPECT_TRUE(Near(barImage.getPixelAt(20 * s, 190 * s), kValue)) << s;
        EXPECT_TRUE(Near(barImage.getPixelAt(20 * s, 20 * s), kTrack)) << s;
        // Knob: ring radius rho = 30 s; the value arc at 9 o'clock (u = 0.2), the track at 3 o'clock
        // is past the value (u = 0.8 > 0.75); the bottom gap and the centre are empty.
        const int c = 32 * s;
        // For s = 1 this is x = 8, which is 24 px left of the centre and inside the ring's 30 px
        // radius. Mirrored about the centre, 2 * c - onRing gives x = 56 on the right.
        const int onRing = c - 24 * s;
        EXPECT_TRUE(Near(knobImage.getPixelAt(onRing, c), kValue)) << s;
        EXPECT_TRUE(Near(knobImage.getPixelAt(2 * c - onRing, c), kTrack)) << s;
        EXPECT_EQ(knobImage.getPixelAt(c, 2 * c - 6 * s).getAlpha(), 0) << s;
        EXPECT_EQ(knobImage.getPixelAt(c, c).getAlpha(), 0) << s;
        // Sliding knob: the value is a short thumb; 9 o'clock is track only.
        EXPECT_TRUE(Near(slidingImage.getPixelAt(onRing, c), kTrack)) << s;
    }
}

// Checks the rectangles themselves, without painting. The static casts are unchecked and rely on
// the softbar element building a SoftBar.
TEST_F(SliderViewTest, BarGeometry)
{
    b.parameters.values[1] = 0.5f;
    auto bipolar = b.Make(R"(<softbar param="1" bipolar="1" horizontal="1"/>)", 100, 20);
    auto full = b.Make(R"(<softbar param="1" inner-width="2"/>)", 100, 20);
    auto margin = b.Make(R"(<softbar param="1" margin-width="10"/>)", 100, 20);
    EXPECT_FLOAT_EQ(static_cast<SoftBar&>(*full).GetInnerRectangle().getWidth(), 2.0f);
    // The margin of 10 is the total for both sides: 100 - 10 leaves 90, starting at x = 5. The
    // height isn't touched.
    EXPECT_EQ(static_cast<SoftBar&>(*margin).GetInnerRectangle(), juce::Rectangle<float>(5.0f, 0.0f, 90.0f, 20.0f));
    // The margin keeps its proportion after a resize.
    margin->setSize(200, 20);
    // The margin was 10 of 100, a tenth, so at a width of 200 it becomes 20 and leaves 180.
    EXPECT_FLOAT_EQ(static_cast<SoftBar&>(*margin).GetInnerRectangle().getWidth(), 180.0f);
    // A bipolar bar at its middle has no length to show, yet a sliver 1 px wide is expected at x =
    // 50, so the position stays visible.
    EXPECT_EQ(static_cast<SoftBar&>(*bipolar).GetValueRectangle(0.5f), juce::Rectangle<float>(50.0f, 0.0f, 1.0f, 20.0f));
}

TEST_F(SliderViewTest, KnobGeometryAndArcWrap)
{
    b.parameters.values[1] = 0.0f;
    auto knob = b.Make(R"(<softknob param="1" value-wrap="1" bg-color="00000000" fg-color="FFFFFFFF"/>)", 64, 64);
    auto& soft = static_cast<SoftKnob&>(*knob);
    // An odd thumb size is halved by integer division.
    const juce::Rectangle<float> thumb = soft.GetThumbBounds(0.5f, 7);
    // 7 / 2 gives 3, so the left edge is at 29 and not at 28.5, while the width stays the full 7.
    EXPECT_FLOAT_EQ(thumb.getX(), 32.0f - 3.0f);
    EXPECT_FLOAT_EQ(thumb.getWidth(), 7.0f);
    // A range of many sweeps covers the ring once and comes back.
    juce::Image image(juce::Image::ARGB, 64, 64, true);
    juce::Graphics graphics(image);
    // Draws straight into the image, so neither the knob's value of 0 nor its colours play a part.
    // The overlay is transparent, which leaves white as the only visible colour.
    soft.DrawRange(graphics, 0.0f, 50.0f, juce::Colours::white, juce::Colours::transparentWhite);
    EXPECT_GT(image.getPixelAt(8, 32).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(32, 58).getAlpha(), 0); // the gap at the bottom stays open
    // A knob too small for a ring draws nothing.
    auto tiny = b.Make(R"(<softknob param="1" fg-color="FFFFFFFF" bg-color="FFFFFFFF"/>)", 3, 3);
    const juce::Image none = PaintInto(*tiny);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(none.getPixelAt(x, y).getAlpha(), 0);
}

TEST_F(SliderViewTest, FactoryNamesAndErrors)
{
    // Lets the slidingknob case write type="T" and have it resolved to "slider" through the string
    // constants.
    b.context.mStringConstants["T"] = "slider";
    b.context.mRecordElementNames = true;
    struct Case
    {
        const char* xml;
        const char* kind; // the class built, or the start of the error
        // The name expected in mUsedElementNames, or nullptr when the build must fail. The loop
        // uses it to choose which check to make.
        const char* recorded;
    };
    // A type given explicitly is recorded in front of the view, as in "slider_softbar", while
    // without one the view stands alone. The softknob case shows that the element's own name wins
    // over a view attribute, and "Fader" that types are case-sensitive.
    const Case cases[] = {
        {R"(<slider param="1"/>)", "ISlider", "slider"},
        {R"(<slider param="1" view="softbar" type="slider"/>)", "SoftBar", "slider_softbar"},
        {R"(<slider param="1" view="softbar"/>)", "SoftBar", "softbar"},
        {R"(<softknob param="1" view="softbar"/>)", "SoftKnob", "softknob"},
        {R"(<slidingknob param="1" type="T"/>)", "SlidingKnob", "slider_slidingknob"},
        {R"(<softbar param="1" type="bogus"/>)", "ISlider: slider unknown. view:'softbar', type='bogus'", nullptr},
        {R"(<slider param="1" view="dial"/>)", "ISlider: view unknown:'dial'", nullptr},
        {R"(<slider param="1" type="Fader"/>)", "ISlider: slider unknown. view:'slider', type='Fader'", nullptr},
        {R"(<softbar param="1" inner-width="5" margin-width="4"/>)", "Can't have both inner-width and margin-width for slider s", nullptr},
        {R"(<softbar param="1" inner-height="-4"/>)", "Negative inner-height for slider s", nullptr},
        {R"(<softknob param="1" angle="0"/>)", "s: the knob's angle must be above 0", nullptr},
        {R"(<softknob param="1" ring-thickness="-0.1"/>)", "s: ring thicknesses can't be negative", nullptr},
        {R"(<slidingknob param="1" bipolar="1"/>)", "s: SlidingKnob can't be bipolar.", nullptr},
    };
    for (const Case& c : cases)
    {
        // Emptied for each case, so the counts below can't be met by names that an earlier case
        // recorded.
        b.context.mUsedElementNames.clear();
        std::string built;
        try
        {
            auto slider = b.Make(c.xml);
            // SlidingKnob is tried before SoftKnob, so it gets its own name even if it derives
            // from SoftKnob. Anything that is none of the three views falls through to "ISlider".
            built = dynamic_cast<SlidingKnob*>(slider.get()) != nullptr ? "SlidingKnob"
                    : dynamic_cast<SoftKnob*>(slider.get()) != nullptr  ? "SoftKnob"
                    : dynamic_cast<SoftBar*>(slider.get()) != nullptr   ? "SoftBar"
                                                                        : "ISlider";
        }
        catch (const std::exception& error)
        {
            built = error.what();
        }
        // rfind with position 0 only looks at the start of the string, so this is a prefix test.
        // It lets the table give just the beginning of a long error message.
        EXPECT_EQ(built.rfind(c.kind, 0), 0u) << c.xml << " -> " << built;
        if (c.recorded != nullptr)
        {
            // A successful build records two names, the general one and the specific one. A failed
            // build must record neither.
            EXPECT_EQ(b.context.mUsedElementNames.count("ISlider"), 1u) << c.xml;
            EXPECT_EQ(b.context.mUsedElementNames.count(c.recorded), 1u) << c.xml;
        }
        else
            EXPECT_TRUE(b.context.mUsedElementNames.empty()) << c.xml;
    }
    // "slider" is accepted as an element name in the table above but doesn't count as a view name.
    EXPECT_TRUE(IsSliderViewName("imagetextslider"));
    EXPECT_FALSE(IsSliderViewName("slider"));
}

TEST_F(SliderViewTest, AFailedBuildLeavesNoTooltipRecord)
{
    juce::Component display;
    ParamTooltipManager tooltips(&display);
    // The context is given a bare pointer to a local, so the sliders that use it have to be gone
    // before tooltips goes out of scope.
    b.context.mParamTooltipManager = &tooltips;
    // The two attributes exclude each other, so the build throws. The count that follows shows
    // that no tooltip record outlives it.
    EXPECT_NE(Error(R"(<softbar param="1" inner-width="5" margin-width="4"/>)"), "");
    EXPECT_EQ(tooltips.GetRecordedCount(), 0u);
    auto good = b.Make(R"(<softbar param="1"/>)");
    EXPECT_EQ(tooltips.GetRecordedCount(), 1u);
    // Destroying the slider must take its record out of the manager again.
    good.reset();
    EXPECT_EQ(tooltips.GetRecordedCount(), 0u);
}

TEST_F(SliderViewTest, Tooltip)
{
    b.parameters.values[1] = 0.25f;
    auto standard = b.Make(R"(<softknob param="1"/>)");
    const std::string text = static_cast<IViewControlled&>(*standard).GetTooltip();
    // The qualified call skips virtual dispatch, so this checks that the override returns the
    // standard text unchanged when nothing else is configured.
    EXPECT_EQ(text, standard->IViewControlled::GetTooltip());
    EXPECT_FALSE(text.empty());
    auto silent = b.Make(R"(<softknob param="1" show-standard-tooltip="0"/>)");
    EXPECT_EQ(static_cast<IViewControlled&>(*silent).GetTooltip(), "");
}

} // namespace

namespace {

// Goes through CreateSliderComponent instead of the fixture's Make, and covers types that add
// features or need child elements.
TEST_F(SliderViewTest, TheRegistryCreatorBuildsTheSlider)
{
    struct Case
    {
        const char* xml;
        bool slider;
    };
    const Case cases[] = {
        {R"(<slider param="1" type="fader" fader-size="4"/>)", true},
        {R"(<softknob param="1" type="double"><multiple_params param="2" title="secondary"/></softknob>)", true},
        {R"(<textslider param="1" type="hiddenandvarying"/>)", true},
        {R"(<softbar param="1" type="switch"><multiple_params param="2" title="Switch"/></softbar>)", true},
        {R"(<softbar param="1" type="discretized" steps="4"/>)", true},
    };
    for (const Case& c : cases)
    {
        Element element(c.xml);
        auto component = CreateSliderComponent(element.Node(), "s", b.context);
        // Stops the test here, because a null component would otherwise only show up as a
        // misleading type mismatch.
        ASSERT_NE(component, nullptr) << c.xml;
        EXPECT_EQ(dynamic_cast<ISlider*>(component.get()) != nullptr, c.slider) << c.xml;
    }
    Element bogus(R"(<softbar param="1" type="bogus"/>)");
    // An unknown type must reach the caller as an exception, not as a null component.
    EXPECT_THROW(CreateSliderComponent(bogus.Node(), "s", b.context), std::exception);
}

} // namespace
