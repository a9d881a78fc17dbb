/*
 * Drives points by calling their mouse handlers, timerCallback and Paint directly, without waiting
 * for real input or timer ticks. Callbacks are read back as text lines from a recording owner,
 * styles from the owner's mPointStyle, and drawing from the alpha of single pixels. A point copies
 * the owner's style when constructed, so the painting test sets the style before adding each
 * point.
 */
#include "../../tests/widgettestsupport.h"

#include "jucevelmoralib/src/widgets/points/draggablepoint.h"

#include <gmock/gmock.h>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::ElementsAre;

// An editor that records what its point reports.
class RecordingOwner : public SmartComponent, public DraggablePoint::Owner
{
public:
    // This size gives the clamp limits the drag test expects: x from 0 to 100 and y from 0 to 80.
    RecordingOwner() : SmartComponent("owner") { setSize(100, 80); }
    void PointDragged(DraggablePoint*, int index, const juce::Point<int>& p, const juce::MouseEvent&) override
    {
        log.push_back("drag " + std::to_string(index) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    void PointPressed(DraggablePoint*, int index, const juce::Point<int>& p, const juce::MouseEvent&) override
    {
        log.push_back("press " + std::to_string(index) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    void PointReleased(DraggablePoint*, int index, const juce::Point<int>& p, const juce::MouseEvent&) override
    {
        log.push_back("release " + std::to_string(index) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    void PointEntered(DraggablePoint*, int index, const juce::MouseEvent&) override
    {
        log.push_back("enter " + std::to_string(index));
    }
    void PointExited(DraggablePoint*, int index, const juce::MouseEvent&) override
    {
        log.push_back("exit " + std::to_string(index));
    }
    std::vector<std::string> log;
};

// A drag event on the point: pressed at (0, 0) of the point, now moved by (dx, dy).
juce::MouseEvent DragBy(juce::Component& point, float dx, float dy)
{
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    // mouseDrag uses only the difference between the two positions, so this press point need not
    // match the one sent to mouseDown.
    const juce::Point<float> down(0.0f, 0.0f);
    return juce::MouseEvent(source, {dx, dy}, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f,
                            0.0f, 0.0f, 0.0f, &point, &point, juce::Time::getCurrentTime(), down,
                            juce::Time::getCurrentTime(), 1, false);
}

class DraggablePointTest : public WidgetTest::WidgetFixture
{
protected:
    DraggablePoint* AddPoint(juce::Point<int> centre)
    {
        auto* point = new DraggablePoint("Point 3", &mOwner, 3, centre);
        // addAndMakeVisible takes no ownership of a component passed by pointer; mPoints holds it.
        mOwner.addAndMakeVisible(point);
        mPoints.emplace_back(point);
        return point;
    }
    void ReadStyle(const std::string& xml)
    {
        GuiTest::XmlFragment fragment(xml);
        mOwner.ReadPointStyle(fragment.Root(), mContext);
    }
    juce::Image PaintPoint(DraggablePoint& point)
    {
        // Cleared to transparent, so an alpha of 0 later means that nothing was drawn there.
        juce::Image image(juce::Image::ARGB, point.getWidth(), point.getHeight(), true);
        juce::Graphics g(image);
        point.Paint(g);
        return image;
    }

    // Must stay ahead of mPoints: members are destroyed in reverse order, so the points go while
    // their owner and parent still exists.
    RecordingOwner mOwner;
    std::vector<std::unique_ptr<DraggablePoint>> mPoints;
};

TEST_F(DraggablePointTest, DragsReportThePressCentrePlusTheMovementClampedToTheOwner)
{
    DraggablePoint* point = AddPoint({50, 40});
    EXPECT_EQ(point->getBounds(), juce::Rectangle<int>(37, 27, 26, 26));
    point->mouseDown(WidgetTest::MouseAt(*point, 3, 3));
    // The owner moving the point meanwhile does not change what a drag reports.
    point->SetRelativePosition(10, 10);
    // Each movement counts from the press: the second row gives y 40, not the 38 of the row
    // before. Its x is 50 - 80 = -30, held at 0. The last row clamps both axes, -450 to 0 and 540
    // to 80.
    const struct
    {
        float dx, dy;
        const char* expected;
    } drags[] = {{4.6f, -2.4f, "drag 3 55,38"}, {-80, 0, "drag 3 0,40"},  {80, 0, "drag 3 100,40"},
                 {0, -60, "drag 3 50,0"},       {0, 60, "drag 3 50,80"},   {-500, 500, "drag 3 0,80"}};
    for (const auto& drag : drags)
        point->mouseDrag(DragBy(*point, drag.dx, drag.dy));
    point->mouseUp(WidgetTest::MouseAt(*point, 0, 0));
    EXPECT_THAT(mOwner.log, ElementsAre("press 3 50,40", "drag 3 55,38", "drag 3 0,40", "drag 3 100,40",
                                        "drag 3 50,0", "drag 3 50,80", "drag 3 0,80", "release 3 10,10"));
}

TEST_F(DraggablePointTest, ADisabledPointLetsClicksThrough)
{
    DraggablePoint* point = AddPoint({50, 40});
    EXPECT_TRUE(point->hitTest(5, 5));
    point->setEnabled(false);
    EXPECT_FALSE(point->hitTest(5, 5));
}

TEST_F(DraggablePointTest, HoverGrowsBy20MsStepsToItsMaximumThenShrinksBack)
{
    DraggablePoint* point = AddPoint({50, 40});
    // Doubling the height gives scale 2, so the diameter runs between 0.4 * 52 = 20.8 and 0.6 * 52
    // = 31.2.
    point->setSize(52, 52);
    EXPECT_FLOAT_EQ(point->GetDiameter(), 20.8f);
    point->mouseEnter(WidgetTest::MouseAt(*point, 1, 1));
    EXPECT_TRUE(point->isTimerRunning());
    EXPECT_EQ(point->getTimerInterval(), 20);
    point->mouseExit(WidgetTest::MouseAt(*point, 1, 1)); // exit during growth: grow fully, then shrink
    std::vector<float> diameters;
    // Ticks are made by hand: 11 to grow (the last would reach 31.8 and is held at 31.2) and 11 to
    // shrink (20.2 is held at 20.8). The limit of 40 ends the loop even if the timer is never
    // stopped.
    for (int i = 0; i < 40 && point->isTimerRunning(); ++i)
    {
        point->timerCallback();
        diameters.push_back(point->GetDiameter());
    }
    EXPECT_FALSE(point->isTimerRunning());
    ASSERT_GE(diameters.size(), 11u);
    EXPECT_FLOAT_EQ(diameters[0], 21.8f);
    EXPECT_FLOAT_EQ(*std::max_element(diameters.begin(), diameters.end()), 31.2f);
    EXPECT_FLOAT_EQ(diameters.back(), 20.8f);
    EXPECT_THAT(mOwner.log, ElementsAre("enter 3", "exit 3"));
}

TEST_F(DraggablePointTest, StyleAttributesAndTheirDefaults)
{
    ReadStyle("<e pt-shape='square' pt-color='FF102030' pt-fill='1' circled-pt='1' diplay-pt-img='1' "
              "display-pt-on-hover='1'/>");
    // A reference, so it follows the later reads. They share one style and their order matters:
    // the second read relies on the square and the colour left by the first.
    const PointStyle& s = mOwner.mPointStyle;
    EXPECT_EQ(s.shape, DraggablePoint::kShapeSquare);
    EXPECT_EQ(s.colour, juce::Colour(0xFF102030));
    EXPECT_TRUE(s.fill && s.circled && s.displayImage && s.displayOnHover);

    ReadStyle("<e pt-shape='triangle'/>");
    EXPECT_EQ(s.shape, DraggablePoint::kShapeSquare) << "an unknown shape keeps the previous one";
    EXPECT_EQ(s.colour, juce::Colour(0xFF102030)) << "an absent colour keeps the colour";
    EXPECT_FALSE(s.fill || s.circled || s.displayImage || s.displayOnHover);

    ReadStyle("<e display-pt-img='1'/>");
    EXPECT_EQ(s.shape, DraggablePoint::kShapeCircle) << "an absent shape is a circle";
    EXPECT_FALSE(s.displayImage) << "only the attribute spelt diplay-pt-img is read";
}

TEST_F(DraggablePointTest, PaintsDiscRingAndSquareAtTwoSizes)
{
    mOwner.mPointStyle.circled = true;
    mOwner.mPointStyle.colour = juce::Colour(0xFF20E0FF);
    DraggablePoint* small = AddPoint({20, 20});
    DraggablePoint* large = AddPoint({50, 40});
    large->setSize(52, 52);

    const juce::Image a = PaintPoint(*small);
    const juce::Image b = PaintPoint(*large);
    WidgetTest::SaveReference(a, "draggablepoint_26.png");
    WidgetTest::SaveReference(b, "draggablepoint_52.png");
    // Centre: the translucent idle fill (alpha 0x4C); the ring (46.8 across at 52) is opaque
    // enough at its radius, empty between the disc (20.8) and the ring.
    EXPECT_NEAR(b.getPixelAt(26, 26).getAlpha(), 0x4C, 2);
    // This pixel lies 22 to 23 from the centre, within the ring's stroke of about 22.1 to 24.7.
    EXPECT_GT(b.getPixelAt(26, 26 - 23).getAlpha(), 0x40) << "ring";
    // This pixel lies 15 to 16 out, while the disc's stroke ends at 10.4 + 2 = 12.4 and the ring's
    // begins near 22.1.
    EXPECT_EQ(b.getPixelAt(26, 26 - 16).getAlpha(), 0) << "gap between disc and ring";
    EXPECT_GT(b.getPixelAt(26, 26 - 10).getAlpha(), 0xA0) << "disc outline";
    EXPECT_NEAR(a.getPixelAt(13, 13).getAlpha(), 0x4C, 2);
    // At scale 1 the stroke covers 4.2 to 6.2 from the centre, and this pixel spans 4 to 5.
    EXPECT_GT(a.getPixelAt(13, 13 - 5).getAlpha(), 0xA0) << "outline of the 10.4 disc";

    mOwner.mPointStyle = PointStyle();
    mOwner.mPointStyle.shape = DraggablePoint::kShapeSquare;
    mOwner.mPointStyle.fill = true;
    DraggablePoint* square = AddPoint({50, 40});
    const juce::Image c = PaintPoint(*square);
    WidgetTest::SaveReference(c, "draggablepoint_square.png");
    // The square spans (26 - 10.4) / 2 = 7.8 to 18.2 on both axes, so pixel 8 is just inside and
    // pixel 5 is outside.
    EXPECT_EQ(c.getPixelAt(8, 8).getAlpha(), 255) << "filled square corner";
    EXPECT_EQ(c.getPixelAt(5, 5).getAlpha(), 0);

    mOwner.mPointStyle.displayOnHover = true;
    DraggablePoint* hidden = AddPoint({50, 40});
    // The style still asks for a filled square, so an empty centre shows that Paint returned
    // before drawing.
    const juce::Image d = PaintPoint(*hidden);
    EXPECT_EQ(d.getPixelAt(13, 13).getAlpha(), 0) << "drawn only while hovered";
}

} // namespace
