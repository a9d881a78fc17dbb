/*
 * Exercises the velocity curve editor through clicks, drags of its point components, host
 * notifications and whole-curve loads, and compares point corners, parameter values and painted
 * pixels. The fixture seeds mParams with a diagonal before an editor is created, and the editor
 * then works on those shared parameters in both directions. User input goes out as writes logged
 * in mParams.edits, while SetFromHost() plays the host and changes the editor. Most expected
 * positions follow from a 200x100 editor with 40 pixel points, whose corners can travel 160 pixels
 * across and 60 down.
 */
#include "tolvane1testsupport.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Tolvane1Test::MakeVelocityEditor;
using Tolvane1Test::WritesInsideGestures;
using WidgetTest::MouseAt;
using WidgetTest::MouseFrom;
using ::testing::HasSubstr;
using Point = DeprecatedBasicCurveEditor::DeprecatedBasicPoint;

// Ids 0 to 127 drive the note lines and this one holds the number of points. The curve follows as
// pairs: point i, counted from 0, has its x at 129 + 2 * i and its y at 130 + 2 * i. With 8 pairs
// the last id is 144.
constexpr std::uint32_t kCountId = 128;

const juce::ModifierKeys kLeft(juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys kRight(juce::ModifierKeys::rightButtonModifier);

class VelocityCurveEditorTest : public WidgetTest::WidgetFixture
{
protected:
    // The base fixture is set up first, and the diagonal has to be in mParams before a test
    // creates its editor, which reads its starting curve from there.
    void SetUp() override
    {
        WidgetFixture::SetUp();
        Tolvane1Test::SeedDiagonal(mParams);
    }
    // Coordinates are relative to the point component, not to the editor. The press lands at (5,
    // 5) inside the point, so dx and dy are the pixels by which the point is asked to move before
    // any limits apply.
    void Drag(Point& point, float dx, float dy, juce::ModifierKeys mods = kLeft)
    {
        point.mouseDown(MouseFrom(point, {5, 5}, {5, 5}, mods));
        point.mouseDrag(MouseFrom(point, {5, 5}, {5 + dx, 5 + dy}, mods));
        point.mouseUp(MouseFrom(point, {5, 5}, {5 + dx, 5 + dy}, mods));
    }
    void Click(DeprecatedVelocityCurveEditor& editor, float x, float y, juce::ModifierKeys mods = kLeft)
    {
        editor.mouseDown(MouseAt(editor, x, y, mods));
        editor.mouseUp(MouseAt(editor, x, y, mods));
    }
    // Top-left corners of the points, in curve order. A point's centre lies half its size further
    // right and down, 20 pixels at the default size.
    static std::vector<juce::Point<int>> Corners(const DeprecatedVelocityCurveEditor& editor)
    {
        std::vector<juce::Point<int>> corners;
        for (int i = 0; i < editor.GetPointCount(); ++i)
            corners.push_back(editor.GetCurvePoint(i)->getPosition());
        return corners;
    }
};

TEST_F(VelocityCurveEditorTest, ParameterListsThatCannotHoldACurveAreBuildErrors)
{
    struct Case
    {
        int params;
        const char* message;
    };
    // 128 is one short of the fixed part, ids 0 to 128. 132 leaves 132 - 129 = 3 parameters for
    // the curve, which is one pair and a half.
    for (const Case& c : {Case{100, "Velocity curve editor - 129 parameters required, 100 given"},
                          Case{128, "Velocity curve editor - 129 parameters required, 128 given"},
                          Case{132, "Velocity curve editor - Wrong number of curve parameters"}})
    {
        GuiTest::XmlFragment fragment("<velocitycurveeditor title='V'>" + Tolvane1Test::Params(c.params) +
                                      "</velocitycurveeditor>");
        try
        {
            DirovirarizOV::ComponentRegistry::Instance().Create(
                DirovirarizOV::UIBuilder::LegacyCreatorName("velocitycurveeditor"), fragment.Root(), "V", mContext);
            // Records the failure without throwing, so the catch below is not entered and the
            // remaining cases still run.
            ADD_FAILURE() << c.params << " accepted";
        }
        catch (const std::exception& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
    }
}

TEST_F(VelocityCurveEditorTest, ANewEditorShowsTheRisingDiagonal)
{
    auto editor = MakeVelocityEditor(mContext);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetMaxPointCount(), 8);
    // A value of 0 is at the bottom, where the corner's y is 100 - 40 = 60, and a value of 1 is at
    // the top. Likewise x = 1 puts the corner at 200 - 40 = 160.
    EXPECT_EQ(Corners(*editor), (std::vector<juce::Point<int>>{{0, 60}, {160, 0}}));
    EXPECT_EQ(editor->GetCurvePoint(0)->getWidth(), 40) << "40 without a bg-image";
    const auto points = editor->GetCurvePoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(points[1], std::make_pair(1.0f, 1.0f));
    // The line joins the centres (20, 80) and (180, 20), which gives a box at (20, 20) of 160 by
    // 60.
    EXPECT_EQ(editor->GetLinePath().getBounds(), juce::Rectangle<float>(20, 20, 160, 60));
}

TEST_F(VelocityCurveEditorTest, DragsAreConstrainedAndWrittenInsideOneGesture)
{
    auto editor = MakeVelocityEditor(mContext, "Curve", "firstxaxisfixed='1'");
    ASSERT_NE(editor, nullptr);
    Click(*editor, 100, 50);
    ASSERT_EQ(editor->GetPointCount(), 3);
    EXPECT_EQ(editor->GetCurvePoint(1)->getPosition(), juce::Point<int>(80, 30)) << "centred on the click";
    EXPECT_EQ(editor->GetCurvePoint(1)->getName(), "Curve2");
    EXPECT_TRUE(WritesInsideGestures(mParams.edits));
    EXPECT_EQ(mParams.edits.front(), "begin 128");
    // The count is stored as a share of the maximum, here three points of eight.
    EXPECT_EQ(mParams.values[kCountId], 3.0f / 8.0f);

    struct Case
    {
        const char* label;
        int point;
        float dx, dy;
        juce::Point<int> expected;
    };
    // The cases build on each other and depend on this order. The third starts from x = 0, where
    // the second left the middle point, and ends at 40; the last asks for 160 - 150 = 10 but is
    // stopped by the middle point, still at 40.
    const std::vector<Case> cases = {
        {"middle stops at its right neighbour", 1, 300, 0, {160, 30}},
        {"middle stops at its left neighbour", 1, -400, 0, {0, 30}},
        {"y stays inside the editor", 1, 40, 500, {40, 60}},
        {"y stays inside the editor upwards", 1, 0, -500, {40, 0}},
        {"the fixed first point keeps x = 0", 0, 30, -20, {0, 40}},
        {"the last point may move left to its neighbour", 2, -150, 0, {40, 0}},
    };
    for (const Case& c : cases)
    {
        mParams.edits.clear();
        Drag(*editor->GetCurvePoint(c.point), c.dx, c.dy);
        EXPECT_EQ(editor->GetCurvePoint(c.point)->getPosition(), c.expected) << c.label;
        EXPECT_TRUE(WritesInsideGestures(mParams.edits)) << c.label;
        EXPECT_GT(Tolvane1Test::Count(mParams.edits, "perform"), 0) << c.label;
        // 17 = 1 for the count + 2 * 8 for the pairs: all curve parameters are opened, including
        // those of points not in use.
        EXPECT_EQ(Tolvane1Test::Count(mParams.edits, "begin"), 17) << c.label << ": one gesture per drag";
    }
    // The parameters hold what the editor shows.
    const auto shown = editor->GetCurvePoints();
    // After the cases the middle corner is at (40, 0), so ids 131 and 132 hold 40 / 160 = 0.25 and
    // 1.
    for (std::size_t i = 0; i < shown.size(); ++i)
    {
        EXPECT_FLOAT_EQ(mParams.values[129 + 2 * static_cast<std::uint32_t>(i)], shown[i].first);
        EXPECT_FLOAT_EQ(mParams.values[130 + 2 * static_cast<std::uint32_t>(i)], shown[i].second);
    }

    // A right press removes a middle point only, and writes in a gesture of its own.
    mParams.edits.clear();
    editor->GetCurvePoint(0)->mouseDown(MouseAt(*editor->GetCurvePoint(0), 5, 5, kRight));
    editor->GetCurvePoint(0)->mouseUp(MouseAt(*editor->GetCurvePoint(0), 5, 5, kRight));
    EXPECT_EQ(editor->GetPointCount(), 3);
    EXPECT_TRUE(WritesInsideGestures(mParams.edits));
    EXPECT_GT(Tolvane1Test::Count(mParams.edits, "perform"), 0) << "a refused removal still writes";
    mParams.edits.clear();
    // The press alone takes the point out and closes its gesture. No release is sent, as index 1
    // now names a different point.
    editor->GetCurvePoint(1)->mouseDown(MouseAt(*editor->GetCurvePoint(1), 5, 5, kRight));
    EXPECT_EQ(editor->GetPointCount(), 2);
    EXPECT_TRUE(WritesInsideGestures(mParams.edits));
    EXPECT_EQ(mParams.values[kCountId], 2.0f / 8.0f);
}

TEST_F(VelocityCurveEditorTest, AGestureOpenAtDestructionIsClosed)
{
    auto editor = MakeVelocityEditor(mContext);
    ASSERT_NE(editor, nullptr);
    // This reference belongs to the editor and must not be used after the reset below.
    Point& last = *editor->GetCurvePoint(1);
    last.mouseDown(MouseFrom(last, {5, 5}, {5, 5}));
    last.mouseDrag(MouseFrom(last, {5, 5}, {-20, 30}));
    EXPECT_TRUE(editor->IsGestureOpen());
    editor.reset();
    EXPECT_TRUE(WritesInsideGestures(mParams.edits));
}

TEST_F(VelocityCurveEditorTest, AFullCurveTakesNoMoreClicksButStillWrites)
{
    auto editor = MakeVelocityEditor(mContext, "Curve", "", 3);
    ASSERT_NE(editor, nullptr);
    // The first click adds the third and last possible point; the second is already refused.
    Click(*editor, 60, 50);
    Click(*editor, 120, 50);
    EXPECT_EQ(editor->GetPointCount(), 3);
    mParams.edits.clear();
    Click(*editor, 140, 50);
    EXPECT_EQ(editor->GetPointCount(), 3);
    EXPECT_TRUE(WritesInsideGestures(mParams.edits));
    // 1 count + 2 * 3 pair values = 7 writes, although the curve did not change.
    EXPECT_EQ(Tolvane1Test::Count(mParams.edits, "perform"), 7);
}

TEST_F(VelocityCurveEditorTest, PointCountNotificationsRebuildTheCurveWithinTheMaximum)
{
    auto editor = MakeVelocityEditor(mContext);
    ASSERT_NE(editor, nullptr);
    mParams.discrete[kCountId] = 65; // indices 0..64, more than the 8 pairs
    struct Case
    {
        float value;
        int points;
    };
    // The value is turned into an index by multiplying with 65: 5 / 65 + 0.001 gives 5.065, so
    // index 5. The small addition keeps rounding from slipping to 4. A value of 1 means index 64,
    // which is cut to 8 points. Counts of 1 and 0 are too few for a curve, and the 8 points of the
    // case before are still there.
    for (const Case& c : {Case{5.0f / 65.0f + 0.001f, 5}, Case{3.0f / 65.0f + 0.001f, 3}, Case{1.0f, 8},
                          Case{1.0f / 65.0f + 0.001f, 8}, Case{0.0f, 8}})
    {
        mParams.SetFromHost(kCountId, c.value);
        EXPECT_EQ(editor->GetPointCount(), c.points) << c.value;
    }
    // The rebuilt points start at the bottom-right until their parameters arrive.
    mParams.SetFromHost(kCountId, 3.0f / 65.0f + 0.001f);
    EXPECT_EQ(Corners(*editor), (std::vector<juce::Point<int>>{{0, 60}, {160, 0}, {160, 60}}));
    // Ids 133 and 134 are the x and y of the third point. Setting the value directly notifies
    // nobody; the notification for 134 makes the editor pick up both, which puts the corner at 0.5
    // * 160 = 80 and 0.5 * 60 = 30.
    mParams.values[133] = 0.5f;
    mParams.SetFromHost(134, 0.5f);
    EXPECT_EQ(Corners(*editor), (std::vector<juce::Point<int>>{{0, 60}, {80, 0}, {80, 30}}))
        << "the middle point is held left of the moved last point";
}

TEST_F(VelocityCurveEditorTest, LoadsReplaceTheCurveInOneGestureOrChangeNothing)
{
    auto editor = MakeVelocityEditor(mContext, "Curve", "", 4);
    ASSERT_NE(editor, nullptr);
    // Clamping comes before ordering: -1 becomes 0 and ties with the first point, and the tie
    // keeps the given order, so (0, 0) stays in front of (0, 0.5). Ordering the raw values would
    // have swapped them.
    editor->LoadCurvePoints({{0.0f, 0.0f}, {0.5f, 2.0f}, {-1.0f, 0.5f}, {1.0f, 1.0f}});
    EXPECT_EQ(Corners(*editor), (std::vector<juce::Point<int>>{{0, 60}, {0, 30}, {80, 0}, {160, 0}}))
        << "values clamped, points kept in x order";
    EXPECT_TRUE(WritesInsideGestures(mParams.edits));
    EXPECT_EQ(Tolvane1Test::Count(mParams.edits, "begin"), 9);
    EXPECT_EQ(mParams.values[kCountId], 1.0f);

    const auto before = Corners(*editor);
    struct Case
    {
        DeprecatedVelocityCurveEditor::CurvePoints points;
        const char* message;
    };
    // The maximum is 4 here, so five points are one too many. The parentheses in CurvePoints(5,
    // ...) ask for five copies of one point.
    for (const Case& c : {Case{{}, "at least two points"}, Case{{{0.5f, 0.5f}}, "at least two points"},
                          Case{DeprecatedVelocityCurveEditor::CurvePoints(5, {0.5f, 0.5f}), "too many points"}})
    {
        mParams.edits.clear();
        try
        {
            editor->LoadCurvePoints(c.points);
            ADD_FAILURE() << c.points.size() << " points loaded";
        }
        catch (const std::exception& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
        // The list has to be checked before anything is touched: neither the points nor the
        // parameters may show a trace of a refused load.
        EXPECT_EQ(Corners(*editor), before);
        EXPECT_TRUE(mParams.edits.empty());
    }
}

TEST_F(VelocityCurveEditorTest, NoteLinesFadeOverTwentyTicks)
{
    auto editor = MakeVelocityEditor(mContext);
    ASSERT_NE(editor, nullptr);
    // Just the first of these three starts a line: 0 is no velocity to show and 1.5 lies above the
    // range.
    mParams.SetFromHost(60, 1.0f);
    mParams.SetFromHost(61, 0.0f);
    mParams.SetFromHost(62, 1.5f);
    EXPECT_EQ(editor->GetFadeCounter(60), 20);
    EXPECT_EQ(editor->GetFadeCounter(61), 0);
    EXPECT_EQ(editor->GetFadeCounter(62), 0);
    EXPECT_TRUE(editor->isTimerRunning());
    const juce::Image lit = GuiTest::PaintToImage(*editor);
    // 200 - 40 + 20 = 180 is the x for velocity 1, the centre of the last point. Row 99 is the
    // bottom row of the image.
    EXPECT_EQ(GuiTest::Pixel(lit, 180, 99), 0xFFD3D3D3u) << "x = width - s + s / 2";
    // The ticks are called by hand, so the fade does not depend on real time. 19 of the 20 leave
    // the counter at 1, and the timer has to keep running until the last one.
    for (int tick = 0; tick < 19; ++tick)
        editor->timerCallback();
    EXPECT_EQ(editor->GetFadeCounter(60), 1);
    EXPECT_TRUE(editor->isTimerRunning());
    editor->timerCallback();
    EXPECT_EQ(editor->GetFadeCounter(60), 0);
    EXPECT_FALSE(editor->isTimerRunning());
    const juce::Image faded = GuiTest::PaintToImage(*editor);
    EXPECT_NE(GuiTest::Pixel(faded, 180, 99), 0xFFD3D3D3u);
}

TEST_F(VelocityCurveEditorTest, DegenerateSizesAndPositionsNeverDivideByZero)
{
    // An editor no larger than its points, and two centres on one vertical under a note line.
    auto tiny = MakeVelocityEditor(mContext, "Tiny", "", 8, 40, 40);
    ASSERT_NE(tiny, nullptr);
    // With 40 pixel points in a 40 pixel editor the travel is 40 - 40 = 0 both ways, so turning a
    // position into a share of it would divide by zero.
    const auto points = tiny->GetCurvePoints();
    for (const auto& [x, y] : points)
    {
        EXPECT_TRUE(std::isfinite(x));
        EXPECT_TRUE(std::isfinite(y));
    }
    Click(*tiny, 20, 20);
    EXPECT_TRUE(WritesInsideGestures(mParams.edits));

    auto editor = MakeVelocityEditor(mContext);
    ASSERT_NE(editor, nullptr);
    // The last two centres both lie at x = 180, exactly where velocity 1 draws its line.
    // Interpolating between them would divide by their distance in x, which is 0.
    editor->LoadCurvePoints({{0.0f, 0.0f}, {1.0f, 0.5f}, {1.0f, 1.0f}});
    mParams.SetFromHost(64, 1.0f);
    const juce::Image image = GuiTest::PaintToImage(*editor);
    EXPECT_EQ(GuiTest::Pixel(image, 180, 99), 0xFFD3D3D3u) << "the line starts at the first of the two centres";

    // A zero initial height: sizes scale by 1, resizes keep positions.
    auto flat = MakeVelocityEditor(mContext, "Flat", "", 8, 0, 0);
    ASSERT_NE(flat, nullptr);
    flat->setSize(200, 100);
    EXPECT_EQ(flat->CurrentPointSize(), 40);
    EXPECT_NO_THROW(GuiTest::PaintToImage(*flat));
}

TEST_F(VelocityCurveEditorTest, TwiceTheHeightDoublesPointsAndPaintsAtTwoSizes)
{
    auto editor = MakeVelocityEditor(mContext, "Curve", "gap-size='6'");
    ASSERT_NE(editor, nullptr);
    editor->LoadCurvePoints({{0.0f, 0.0f}, {0.3f, 0.6f}, {0.7f, 0.8f}, {1.0f, 1.0f}});
    mParams.SetFromHost(40, 0.25f);
    mParams.SetFromHost(100, 0.8f);
    // Taken before the resize, as the expected positions below are derived from the old ones.
    const auto corners = Corners(*editor);
    WidgetTest::SaveReference(GuiTest::PaintToImage(*editor), "legacy_velocity_editor_200x100.png");
    editor->setSize(200, 200);
    EXPECT_EQ(editor->GetCurvePoint(0)->getWidth(), 80);
    EXPECT_EQ(editor->CurrentPointSize(), 80);
    EXPECT_FLOAT_EQ(editor->HeightScale(), 2.0f);
    // Points keep their pixel x (inside the wider points' range) and scale their y with the height, inside the editor.
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        const juce::Point<int> now = editor->GetCurvePoint(static_cast<int>(i))->getPosition();
        // The points are now 80 pixels wide, so corners end at 120 instead of 160: (160, 0)
        // becomes (120, 0), while (0, 60) becomes (0, 120).
        EXPECT_EQ(now.x, std::min(corners[i].x, 200 - 80)) << i;
        EXPECT_EQ(now.y, std::min(2 * corners[i].y, 200 - 80)) << i;
    }
    // The gap around each point doubles with the height: 12 pixels at each end of a segment.
    const juce::Point<float> c0 = editor->GetCurvePoint(0)->getBounds().getCentre().toFloat();
    const juce::Point<float> c1 = editor->GetCurvePoint(1)->getBounds().getCentre().toFloat();
    // The first element of the path is the start of the first segment, and its x1 and y1 are that
    // starting point.
    juce::Path::Iterator segments(editor->GetLinePath());
    ASSERT_TRUE(segments.next());
    const float d = c0.getDistanceFrom(c1);
    // The start lies 12 pixels from c0 towards c1, cut to whole pixels. c0 is (40, 160) and c1 is
    // 48 to the right and about 72 up, so d is about 86.5 and x is 40 + 12 * 48 / 86.5 = 46.7, cut
    // to 46.
    EXPECT_EQ(segments.x1, static_cast<float>(static_cast<int>(c0.x + 12.0f * (c1.x - c0.x) / d)));
    EXPECT_EQ(segments.y1, static_cast<float>(static_cast<int>(c0.y + 12.0f * (c1.y - c0.y) / d)));
    const juce::Image image = GuiTest::PaintToImage(*editor);
    WidgetTest::SaveReference(image, "legacy_velocity_editor_200x200.png");
    const juce::Point<int> mid = ((c0 + c1) * 0.5f).toInt();
    // The shift leaves the alpha byte, so any visible colour passes. Halfway between the centres
    // is about 43 pixels from both, well outside the 12 pixel gaps.
    EXPECT_NE(GuiTest::Pixel(image, mid.x, mid.y) >> 24, 0u) << "the line is drawn";
}

} // namespace
