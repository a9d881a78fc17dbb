/*
 * Exercises the Ribbon and Led indicators, the DrawableImage picture and the registry that builds
 * widgets from XML element names. Widgets are created from small XML fragments, fed by mouse
 * events or parameter changes, and judged by the parameter values they write and the pixels they
 * paint. The fixture's mParams stands in for the host: writing values directly leaves a widget
 * untold, while SetFromHost also updates its view.
 */
#include "widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/adrawableimage.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/indicators/led.h"
#include "jucevelmoralib/src/widgets/labels/messagemanager.h"
#include "jucevelmoralib/src/widgets/sliders/ribbon.h"

#include <cmath>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using WidgetTest::MouseAt;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::uint32_t kId = 3;

class IndicatorTest : public WidgetTest::WidgetFixture
{
protected:
    // The cursor picture is written before Create runs, because Create looks it up by name and
    // throws when it can't be found. The width is set afterwards; the cursor's travel is the
    // ribbon width less the cursor width, so 100 and 20 give 80.
    std::unique_ptr<Ribbon> MakeRibbon(int width, int cursorWidth)
    {
        Png("cursor.png", cursorWidth, 10, juce::Colours::white);
        GuiTest::XmlFragment fragment("<ribbon param='3' image='cursor.png'/>");
        std::unique_ptr<Ribbon> ribbon(dynamic_cast<Ribbon*>(Ribbon::Create(fragment.Root(), "rb", mContext).release()));
        ribbon->setSize(width, 10);
        return ribbon;
    }
    void Drag(Ribbon& ribbon, int x) { ribbon.mouseDrag(MouseAt(ribbon, static_cast<float>(x), 5)); }
};

TEST_F(IndicatorTest, RibbonBendsAroundThePressPointAndSpringsBack)
{
    auto ribbon = MakeRibbon(100, 20); // travel 80
    mParams.values[kId] = 0.3f;
    ribbon->mouseDown(MouseAt(*ribbon, 40.4f, 5));
    EXPECT_EQ(ribbon->GetTouchX(), 40);
    EXPECT_FLOAT_EQ(mParams.values[kId], 0.3f) << "a press alone changes nothing";
    // The value is 0.5 plus the distance from the press point over twice the travel, with x first
    // held within 0..80. Pressed at 40, a drag to 60 gives 0.5 + 20/160 = 0.625. A drag to 200
    // counts as 80 and gives 0.75, and one to -50 counts as 0 and gives 0.25.
    const std::pair<int, float> drags[] = {{40, 0.5f}, {60, 0.625f}, {80, 0.75f}, {200, 0.75f}, {0, 0.25f}, {-50, 0.25f}};
    for (const auto& [x, value] : drags)
    {
        Drag(*ribbon, x);
        EXPECT_FLOAT_EQ(mParams.values[kId], value) << x;
    }
    // Release writes the centre value 0.5 wherever the pointer is, which is the spring back.
    ribbon->mouseUp(MouseAt(*ribbon, 70, 5));
    EXPECT_FLOAT_EQ(mParams.values[kId], 0.5f);
    EXPECT_THAT(mParams.edits, ::testing::Not(::testing::Contains(HasSubstr("begin")))) << "no gesture";

    // Pressed at the left end: W pixels to the right reach 1, the travel's end is the limit.
    ribbon->mouseDown(MouseAt(*ribbon, 0, 5));
    // From a press at 0 the whole travel is available to the right: 0.5 + 80/160 = 1.
    Drag(*ribbon, 80);
    EXPECT_FLOAT_EQ(mParams.values[kId], 1.0f);
}

TEST_F(IndicatorTest, RibbonNoWiderThanItsCursorWritesNoNaN)
{
    // The travel is 0 at width 20 and -10 at width 10, so dividing by it would give a non-finite
    // or reversed value. A drag must therefore leave the 0.3 alone and send no edit, while the
    // release still writes 0.5.
    for (const int width : {20, 10})
    {
        auto ribbon = MakeRibbon(width, 20);
        mParams.values[kId] = 0.3f;
        mParams.edits.clear();
        ribbon->mouseDown(MouseAt(*ribbon, 5, 5));
        Drag(*ribbon, 8);
        EXPECT_FLOAT_EQ(mParams.values[kId], 0.3f) << width;
        EXPECT_TRUE(mParams.edits.empty()) << width;
        ribbon->UpdateViewFromModel(kId);
        EXPECT_EQ(ribbon->GetCursorX(), 0);
        EXPECT_NO_THROW(GuiTest::PaintToImage(*ribbon));
        ribbon->mouseUp(MouseAt(*ribbon, 5, 5));
        EXPECT_FLOAT_EQ(mParams.values[kId], 0.5f);
        EXPECT_FALSE(std::isnan(mParams.values[kId]));
    }
}

TEST_F(IndicatorTest, RibbonCursorShowsForOneSecondAfterAChange)
{
    auto ribbon = MakeRibbon(100, 20);
    EXPECT_FALSE(ribbon->IsActive());
    // The cursor mirrors the drag formula for a press at the centre: x is (value - 0.25) * 160,
    // held within 0..80. So 0.625 gives 60, 0.1 stops at 0 and 0.9 stops at 80.
    const std::pair<float, int> cursor[] = {{0.5f, 40}, {0.25f, 0}, {0.1f, 0}, {0.75f, 80}, {0.9f, 80}, {0.625f, 60}};
    for (const auto& [value, x] : cursor)
    {
        mParams.SetFromHost(kId, value);
        EXPECT_EQ(ribbon->GetCursorX(), x) << value;
    }
    EXPECT_TRUE(ribbon->IsActive());
    EXPECT_EQ(ribbon->getTimerInterval(), Ribbon::kCursorMs);
    const juce::Image shown = GuiTest::PaintToImage(*ribbon);
    // The last value, 0.625, puts the 20 pixel cursor on x 60..79, so 65 is white and 55 stays
    // transparent.
    EXPECT_EQ(GuiTest::Pixel(shown, 65, 5), 0xFFFFFFFFu);
    EXPECT_EQ(GuiTest::Pixel(shown, 55, 5), 0u);
    // A press sets a touch point first, so that the reset to -1 below can be seen.
    ribbon->mouseDown(MouseAt(*ribbon, 30, 5));
    // Calling the callback by hand stands for the timer running out, so the test needs no waiting.
    ribbon->timerCallback();
    EXPECT_FALSE(ribbon->IsActive());
    EXPECT_FALSE(ribbon->isTimerRunning());
    EXPECT_EQ(ribbon->GetTouchX(), -1) << "the touch point is forgotten";
    EXPECT_EQ(GuiTest::Pixel(GuiTest::PaintToImage(*ribbon), 65, 5), 0u);
}

TEST_F(IndicatorTest, RibbonCursorGeometryAtTwoWidths)
{
    for (const int width : {100, 200})
    {
        auto ribbon = MakeRibbon(width, 20);
        const int travel = width - 20;
        mParams.SetFromHost(kId, 0.5f);
        EXPECT_EQ(ribbon->GetCursorX(), travel / 2) << width;
        const juce::Image image = GuiTest::PaintToImage(*ribbon);
        // Samples the middle of the cursor, then the pixels just outside its left and right edges.
        // At width 100 these are x 50, 39 and 60; at width 200 they are 100, 89 and 110.
        EXPECT_EQ(GuiTest::Pixel(image, travel / 2 + 10, 5), 0xFFFFFFFFu) << width;
        EXPECT_EQ(GuiTest::Pixel(image, travel / 2 - 1, 5), 0u) << width;
        EXPECT_EQ(GuiTest::Pixel(image, travel / 2 + 20, 5), 0u) << width;
        mParams.SetFromHost(kId, 1.0f);
        EXPECT_EQ(ribbon->GetCursorX(), travel) << width;
        if (width == 200)
            WidgetTest::SaveReference(GuiTest::PaintToImage(*ribbon), "ribbon_200x10_at_1.png");
    }
}

// A missing image attribute and a picture that can't be found are separate failures with their own
// messages; the second names both the file and the ribbon. FAIL() returns from the test, so a
// Create that does not throw is reported and not swallowed by the catch.
TEST_F(IndicatorTest, RibbonDescriptionErrors)
{
    GuiTest::XmlFragment noImage("<ribbon param='3'/>");
    try
    {
        Ribbon::Create(noImage.Root(), "rb", mContext);
        FAIL();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Attribute (image) required not defined"));
    }
    GuiTest::XmlFragment missing("<ribbon param='3' image='nowhere.png'/>");
    try
    {
        Ribbon::Create(missing.Root(), "rb", mContext);
        FAIL();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Can't find image nowhere.png for ribbon rb"));
    }
}

TEST_F(IndicatorTest, LedAlphaTable)
{
    // Values outside 0..1 are held to 0 and 255. Inside the range neither simple scaling by 255
    // fits: truncating would turn 0.999 into 254, and rounding up would turn 0.5 into 128.
    const std::pair<float, int> table[] = {{-1.0f, 0}, {0.0f, 0}, {0.5f, 127}, {0.999f, 255}, {1.0f, 255}, {3.0f, 255}};
    for (const auto& [value, alpha] : table)
        EXPECT_EQ(Led::AlphaForValue(value), alpha) << value;
}

TEST_F(IndicatorTest, LedIsInvisibleUntilNotifiedThenLightsItsInsetAtTwoSizes)
{
    GuiTest::XmlFragment fragment("<led param='3'/>");
    std::unique_ptr<Led> led(dynamic_cast<Led*>(Led::Create(fragment.Root(), "led", mContext).release()));
    led->SetBackgroundColour(juce::Colours::black);
    led->SetForegroundColour(juce::Colours::red);
    mParams.values[kId] = 0.5f;
    led->setSize(20, 20);
    // The value was stored without telling the led, so it paints nothing at all, not even its
    // black background.
    EXPECT_EQ(GuiTest::Pixel(GuiTest::PaintToImage(*led), 10, 10), 0u) << "nothing before the first notification";
    led->UpdateViewFromModel(kId);
    for (const int size : {20, 40})
    {
        led->setSize(size, size);
        const juce::Image image = GuiTest::PaintToImage(*led);
        // The lit square starts 15 percent in from each side: 3 pixels at size 20 and 6 at size
        // 40. At size 20 it covers 3..16, so 2 and 17 show the background. Red at value 0.5 over
        // black gives 0x7F.
        const int inset = static_cast<int>(0.15f * static_cast<float>(size));
        EXPECT_EQ(GuiTest::Pixel(image, inset - 1, inset - 1), 0xFF000000u) << size;
        EXPECT_EQ(GuiTest::Pixel(image, inset, size / 2), 0xFF7F0000u) << size;
        EXPECT_EQ(GuiTest::Pixel(image, size - inset - 1, size - inset - 1), 0xFF7F0000u) << size;
        EXPECT_EQ(GuiTest::Pixel(image, size - inset, size / 2), 0xFF000000u) << size;
        if (size == 40)
            WidgetTest::SaveReference(image, "led_40x40.png");
    }
}

TEST_F(IndicatorTest, LedImageIsDrawnAtTheValueAsOpacity)
{
    Png("led.png", 4, 4, juce::Colours::white);
    GuiTest::XmlFragment fragment("<led param='3' image='led.png'/>");
    std::unique_ptr<Led> led(dynamic_cast<Led*>(Led::Create(fragment.Root(), "led", mContext).release()));
    led->setSize(8, 8);
    mParams.SetFromHost(kId, 0.5f);
    const juce::uint32 pixel = GuiTest::Pixel(GuiTest::PaintToImage(*led), 4, 4);
    // Compares the alpha byte alone, with a tolerance of 2 around 127 for the drawing's own
    // rounding.
    EXPECT_NEAR(static_cast<int>(pixel >> 24), 127, 2);

    GuiTest::XmlFragment missing("<led param='3' image='none.png'/>");
    try
    {
        Led::Create(missing.Root(), "led2", mContext);
        FAIL();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Can't find image none.png for Led led2"));
    }
}

TEST_F(IndicatorTest, DrawableImagePaintsBackgroundPictureAndTint)
{
    Png("pic.png", 4, 4, juce::Colours::blue);
    DrawableImage drawable("pic");
    drawable.SetSize(20, 20);
    drawable.SetBackgroundColour(juce::Colours::red);
    // A failed load returns false and leaves the path empty, whereas clearing the picture with an
    // empty path below counts as success.
    EXPECT_FALSE(drawable.SetImage("nowhere.png"));
    EXPECT_TRUE(drawable.GetImagePath().empty());
    ASSERT_TRUE(drawable.SetImage("pic.png"));
    juce::Image image(juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g(image);
        drawable.Paint(g);
    }
    EXPECT_EQ(GuiTest::Pixel(image, 10, 10), 0xFF0000FFu);
    EXPECT_TRUE(drawable.SetImage({}));
    EXPECT_TRUE(drawable.GetImagePath().empty());
    // Wipes the blue pixels of the first paint, so the red found next must come from the second
    // one.
    image.clear(image.getBounds());
    {
        juce::Graphics g(image);
        drawable.Paint(g);
    }
    EXPECT_EQ(GuiTest::Pixel(image, 10, 10), 0xFFFF0000u) << "without a picture it paints like a plain drawable";
}

TEST_F(IndicatorTest, TheRegistryBuildsTheRealWidgetsAndDrawables)
{
    Png("pic.png", 4, 4, juce::Colours::blue);
    auto& registry = DirovirarizOV::ComponentRegistry::Instance();
    GuiTest::XmlFragment button("<button title='b'/>");
    // The cast to the concrete class shows that the name is tied to the real widget and not to
    // some other component.
    EXPECT_NE(dynamic_cast<Button*>(registry.Create("button", button.Root(), "b", mContext).get()), nullptr);
    GuiTest::XmlFragment manager("<messagemanager/>");
    EXPECT_NE(dynamic_cast<MessageManager*>(registry.Create("messagemanager", manager.Root(), "Message Manager", mContext).get()),
              nullptr);
    for (const char* name : {"icon-button", "buttoncontrolled", "icon-buttoncontrolled", "circularbutton", "toplevel",
                             "window", "ribbon", "led", "aboutpanel", "message-popup", "dialog", "okcanceldialog", "label",
                             "smartcomponent", "smartcomponentover", "smartcomponentmousegroup", "cpumeter", "text_tooltip"})
        EXPECT_TRUE(registry.Has(name)) << name;

    SmartComponent owner("owner");
    owner.setSize(40, 20);
    GuiTest::XmlFragment graphics("<c x='0' y='0' w='40' h='20'><graphics><drawable-image title='img' bg-image='pic.png'/>"
                                  "<line title='l' x1='0' x2='40' y1='0' y2='20'/></graphics></c>");
    // Both children of the graphics element become drawables of the owner in document order, so
    // index 0 is the picture and index 1 the line.
    SmartComponent::GetSmartComponentAttribute(graphics.Root(), &owner, &mContext);
    ASSERT_EQ(owner.GetDrawables().size(), 2u);
    EXPECT_NE(dynamic_cast<DrawableImage*>(owner.GetDrawables()[0].get()), nullptr);
    std::unique_ptr<IDrawable> copy(SmartComponent::CopyDrawable(owner.GetDrawables()[0].get()));
    // Casting to a reference throws std::bad_cast if the copy lost its type, so this checks the
    // class as well as the path. The copy is owned by the caller.
    EXPECT_EQ(dynamic_cast<DrawableImage&>(*copy).GetImagePath(),
              dynamic_cast<DrawableImage&>(*owner.GetDrawables()[0]).GetImagePath());
}

} // namespace
