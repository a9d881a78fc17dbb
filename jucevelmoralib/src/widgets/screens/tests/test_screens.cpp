/*
 * Tests the three effect screens by building them from XML through the component registry, as
 * Build does, and then checking computed values, painted pixels or parameter edits. Parameter
 * values are set in mParams before building, or through SetFromHost to see a live widget follow.
 * The pad tests place their widget in a window on the desktop and send it mouse events directly.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/screens/distortionscreen.h"
#include "jucevelmoralib/src/widgets/screens/reverbscreen.h"
#include "jucevelmoralib/src/widgets/screens/vocalfiltercomponentxy.h"

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using WidgetTest::MouseAt;

class ScreensTest : public WidgetTest::WidgetFixture
{
protected:
    // Builds a widget from its XML and returns it under its own type. The bounds are inserted at
    // the first space or closing bracket, which is right after the element name whether or not it
    // has attributes.
    template <typename T>
    std::unique_ptr<T> Build(std::string xml)
    {
        // Bounds the base attributes require; each test sets its own size.
        xml.insert(xml.find_first_of(" >"), " x='0' y='0' w='10' h='10'");
        GuiTest::XmlFragment fragment(xml);
        // Taken by pointer and length, so it does not rely on the name being null-terminated.
        const std::string element(fragment.Root()->name(), fragment.Root()->name_size());
        auto created = DirovirarizOV::ComponentRegistry::Instance().Create(element, fragment.Root(), "screen", mContext);
        SmartComponent::GetSmartComponentAttribute(fragment.Root(), created.get(), &mContext);
        auto* typed = dynamic_cast<T*>(created.get());
        EXPECT_NE(typed, nullptr) << element;
        // The base-typed owner gives the object up just before the typed one takes it, so there
        // are never two owners.
        created.release();
        return std::unique_ptr<T>(typed);
    }
};

TEST_F(ScreensTest, TheDistortionDriveFollowsTheTable)
{
    struct Case
    {
        float value;
        float drive;
    } cases[] = {{0.45f, 2.35f}, {0.0f, 1.0f}, {1.0f, 6.0f}, {1.5f, 6.0f}, {-0.2f, 1.0f}, {0.95f, 5.725f}};
    // 0.95 checks the last table step: halfway between 5.45 and 6.0 is 5.725. 1.5 and -0.2 lie
    // outside the range and must take the end values.
    for (const Case& c : cases)
        EXPECT_NEAR(DistortionScreen::DriveOf(c.value), c.drive, 1e-4f) << c.value;
    EXPECT_FLOAT_EQ(DistortionScreen::DriveOf(std::nanf("")), 1.0f) << "not a number reads as the lowest drive";
}

TEST_F(ScreensTest, TheDistortionCurveRunsFromBottomLeftToTopRight)
{
    // 0.6 falls on a table entry, a drive of 3.0, steep enough for the curve to come close to the
    // bottom and top edges.
    mParams.values[3] = 0.6f;
    auto screen = Build<DistortionScreen>("<distortion-screen param='3' bg-color='ff202830' fg-color='ffe0a020'/>");
    for (int width : {120, 240})
    {
        screen->setBounds(0, 0, width, width / 2);
        screen->resizedChildren();
        const juce::Image image = GuiTest::PaintToImage(*screen);
        WidgetTest::SaveReference(image, "distortion_" + std::to_string(width) + ".png");
        const int h = width / 2;
        // The shift picks the green byte: a0 in the curve's colour but 28 in the background's, so
        // the two cannot be mixed up.
        EXPECT_EQ(GuiTest::Pixel(image, 2, h - 1) >> 8 & 0xff, 0xa0u) << "curve at the bottom left, " << width;
        EXPECT_EQ(GuiTest::Pixel(image, width - 3, 3) >> 8 & 0xff, 0xa0u) << "curve at the top right, " << width;
        // At width 120 and thickness 3 the gap runs from 58.5 to 61.5, so column 60 lies in it,
        // and row 5 is well above the curve's middle. Alpha must be 0 there.
        EXPECT_EQ(GuiTest::Pixel(image, width / 2, 5) >> 24, 0u) << "the cross is left unpainted";
        EXPECT_EQ(GuiTest::Pixel(image, width - 5, h - 5), 0xff202830u) << "lower right quadrant";
    }
}

TEST_F(ScreensTest, TheReverbBoxScalesWithSizeAndFill)
{
    mParams.values[1] = 0.0f;
    mParams.values[2] = 1.0f;
    auto screen = Build<ReverbScreen>(
        "<reverb-screen color='ff40c0ff'><multiple_params param='1'/><multiple_params param='2'/></reverb-screen>");
    screen->setBounds(0, 0, 200, 100);
    EXPECT_EQ(screen->GetBackRectangle(), juce::Rectangle<int>(50, 30, 90, 45)) << "size 0: half the component";
    EXPECT_EQ(screen->GetFillAlpha(), 127);
    WidgetTest::SaveReference(GuiTest::PaintToImage(*screen), "reverb_small.png");
    // Goes through the host path, so the screen has to pick up the new size by itself.
    mParams.SetFromHost(1, 1.0f);
    EXPECT_EQ(screen->GetBackRectangle(), juce::Rectangle<int>(0, 10, 180, 90)) << "size 1: the whole component";
    screen->setBounds(0, 0, 400, 200);
    const juce::Image image = GuiTest::PaintToImage(*screen);
    WidgetTest::SaveReference(image, "reverb_large.png");
    // At 400 x 200 the back face spans x 0..360, y 20..200 and the front one x 76..400, y 0..162.
    // The point lies in both, so 127 also shows that the overlap is filled once.
    EXPECT_EQ(juce::Colour(GuiTest::Pixel(image, 100, 150)).getAlpha(), 127) << "inside the box";

    GuiTest::XmlFragment single("<reverb-screen param='1'/>");
    EXPECT_THROW(ReverbScreen::Create(single.Root(), "r", mContext), CException);
}

class VocalPadTest : public ScreensTest
{
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        mParams.values[1] = 0.5f;
        mParams.values[2] = 0.5f;
        mPad = Build<VocalFilterComponentXY>(
            "<vocalfilter fg-color='ff60e0a0'><multiple_params param='1'/><multiple_params param='2'/></vocalfilter>");
        mPad->setBounds(0, 0, 200, 100);
        mPad->UpdateAfterChildrenLoading();
        mWindow.setBounds(0, 0, 240, 140);
        // The window does not own the pad, which stays with mPad.
        mWindow.addAndMakeVisible(mPad.get());
        mWindow.setVisible(true);
        mWindow.addToDesktop(0);
    }
    void TearDown() override
    {
        mWindow.removeFromDesktop();
        // The pad is taken out of the window before it is destroyed, and the base TearDown comes
        // last, because the pad uses the fixture's parameters.
        mWindow.removeAllChildren();
        mPad.reset();
        ScreensTest::TearDown();
    }
    // Starts with a press at the pad's centre, since a drag without a press is ignored.
    void Drag(float x, float y)
    {
        mPad->mouseDown(MouseAt(*mPad, 100, 50));
        mPad->mouseDrag(MouseAt(*mPad, x, y));
        mPad->mouseUp(MouseAt(*mPad, x, y));
    }

    juce::Component mWindow;
    std::unique_ptr<VocalFilterComponentXY> mPad;
};

TEST_F(VocalPadTest, ADragOutsideTheCircleStopsOnItAndStaysWithinRange)
{
    // 200 x 100: the circle's radius is sqrt(100 x 50) = 70.7, past the top and bottom edges.
    for (auto [x, y] : {std::pair{100.0f, -300.0f}, std::pair{100.0f, 400.0f}, std::pair{-500.0f, 50.0f},
                        std::pair{400.0f, -400.0f}})
    {
        Drag(x, y);
        EXPECT_GE(mParams.values[1], 0.0f) << x << "," << y;
        EXPECT_LE(mParams.values[1], 1.0f) << x << "," << y;
        EXPECT_GE(mParams.values[2], 0.0f) << x << "," << y;
        EXPECT_LE(mParams.values[2], 1.0f) << x << "," << y;
    }
    // The pointer is level with the centre, so the point is pulled straight left to x = 100 - 70.7
    // = 29.3, or 0.146 of the width, while the other value stays in the middle.
    Drag(-500.0f, 50.0f);
    EXPECT_NEAR(mParams.values[1], (100.0f - 70.7107f) / 200.0f, 1e-4f) << "pulled onto the circle";
    EXPECT_NEAR(mParams.values[2], 0.5f, 1e-4f);
    // Straight up, the circle would give y = 50 - 70.7 = -20.7, above the pad, so the value is
    // held at 1. The second value therefore grows upwards, against the pixel rows.
    Drag(100.0f, -300.0f);
    EXPECT_FLOAT_EQ(mParams.values[2], 1.0f) << "the top edge";
    EXPECT_NEAR(mParams.values[1], 0.5f, 1e-4f);
}

TEST_F(VocalPadTest, ADragWithoutPressIsIgnoredAndAHiddenPadWaits)
{
    // No press came first, so nothing may be sent to the host.
    mPad->mouseDrag(MouseAt(*mPad, 10, 10));
    EXPECT_TRUE(mParams.edits.empty());
    mPad->setVisible(false);
    mParams.SetFromHost(1, 0.9f);
    EXPECT_FLOAT_EQ(mPad->GetX(), 0.5f) << "hidden: no refresh";
    mPad->setVisible(true);
    EXPECT_FLOAT_EQ(mPad->GetX(), 0.9f) << "shown again: refreshed";
}

TEST_F(VocalPadTest, ThePadPaintsAtTwoSizesAndWithoutAReferenceHeight)
{
    // Neither value is 0.5, so the marker lies off the centre and the division by their distance
    // below is not by zero.
    mParams.SetFromHost(1, 0.8f);
    mParams.SetFromHost(2, 0.7f);
    for (int height : {100, 200})
    {
        mPad->setBounds(0, 0, height * 2, height);
        const juce::Image image = GuiTest::PaintToImage(*mPad);
        WidgetTest::SaveReference(image, "vocalpad_" + std::to_string(height) + ".png");
        // Inside the marker, off the circle through its centre.
        const juce::Point<float> marker = mPad->GetMarkerCentre();
        const juce::Point<float> centre(static_cast<float>(height), static_cast<float>(height / 2));
        // Steps six pixels from the marker's centre towards the pad's centre.
        const juce::Point<float> probe = marker + (centre - marker) / centre.getDistanceFrom(marker) * 6.0f;
        // Alpha 204 drawn over alpha 51 covers a share of what was left open: 204 + 51 x 51 / 255
        // = 214.
        EXPECT_EQ(juce::Colour(GuiTest::Pixel(image, static_cast<int>(probe.x), static_cast<int>(probe.y))).getAlpha(),
                  204 + (255 - 204) * 51 / 255)
            << "the marker disc over the circle's fill, " << height;
    }
    auto unloaded = Build<VocalFilterComponentXY>(
        "<vocalfilter fg-color='ff60e0a0'><multiple_params param='1'/><multiple_params param='2'/></vocalfilter>");
    unloaded->setSize(0, 0);
    unloaded->UpdateAfterChildrenLoading(); // no height yet
    unloaded->setBounds(0, 0, 100, 100);
    // A scale taken from a height of 0 would show up here as an infinite or NaN position.
    EXPECT_TRUE(std::isfinite(unloaded->GetMarkerCentre().x));
    EXPECT_NO_THROW(GuiTest::PaintToImage(*unloaded));
}

} // namespace
