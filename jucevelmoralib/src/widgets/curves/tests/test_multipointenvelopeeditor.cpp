#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/widgets/curves/imultipointenvelopeeditor.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr int kWidth = 300;
constexpr int kHeight = 164; // 64-pixel points: 100 usable pixels between the half points

// An editor over plain arrays, mapping values to pixels linearly; records what it writes.
class ArrayEnvelopeEditor : public IMultiPointEnvelopeEditor
{
public:
    ArrayEnvelopeEditor() : IMultiPointEnvelopeEditor("env") {}
    int GetInitialPointCount() override { return static_cast<int>(xs.size()); }
    float GetPointX(int i) override { return At(xs, i); }
    float GetPointY(int i) override { return At(ys, i); }
    float GetSegmentBend(int i) override { return At(bends, i, 0.5f); }
    float PixelToPointX(int px, int) override { return static_cast<float>(px) / static_cast<float>(getWidth()); }
    float PixelToPointY(int py) override { return 1.0f - static_cast<float>(py - Half()) / Usable(); }
    int PointXToPixel(int i) override { return juce::roundToInt(GetStoredX(i) * static_cast<float>(getWidth())); }
    int PointYToPixel(int i) override { return juce::roundToInt((1.0f - GetStoredY(i)) * Usable()) + Half(); }
    void SendPoint(int i) override { log.push_back("point " + std::to_string(i)); }
    void SendPointCount() override { log.push_back("count " + std::to_string(GetPointCount())); }
    void SendSegmentBend(int i) override { log.push_back("bend " + std::to_string(i)); }

    int Half() const { return GetPointSize() / 2; }
    float Usable() const { return static_cast<float>(getHeight() - 2 * Half()); }
    static float At(const std::vector<float>& v, int i, float otherwise = 0.0f)
    {
        return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<size_t>(i)] : otherwise;
    }

    std::vector<float> xs{0.0f, 0.5f, 1.0f};
    std::vector<float> ys{0.0f, 1.0f, 0.0f};
    std::vector<float> bends{0.5f, 0.5f};
    std::vector<std::string> log;
};

class Vetoing : public IMultiPointEnvelopeEditor::EnvelopeListener
{
public:
    bool PointRemoved(int index) override
    {
        asked.push_back(index);
        return allow;
    }
    bool allow = false;
    std::vector<int> asked;
};

// A mouse event on the component, pressed at down and now at now.
juce::MouseEvent Event(juce::Component& c, juce::Point<float> down, juce::Point<float> now,
                       juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent(source, now, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(),
                            down, juce::Time::getCurrentTime(), 1, false);
}

const juce::ModifierKeys kRight(juce::ModifierKeys::rightButtonModifier);

class MultiPointEditorTest : public WidgetTest::WidgetFixture
{
protected:
    void Build(const std::string& attributes = "max-points='5'")
    {
        GuiTest::XmlFragment fragment("<multisegment segment-color='FF30C0FF' " + attributes + "/>");
        mEditor.ReadAttributes({}, fragment.Root(), mContext);
        mEditor.setSize(kWidth, kHeight);
        mEditor.UpdateAfterChildrenLoading();
        mEditor.log.clear();
    }
    std::string Refusal(const std::string& attributes)
    {
        GuiTest::XmlFragment fragment("<multisegment " + attributes + "/>");
        ArrayEnvelopeEditor editor;
        try
        {
            editor.ReadAttributes({}, fragment.Root(), mContext);
        }
        catch (const CException& error)
        {
            return error.what();
        }
        return "accepted";
    }
    void Click(DraggablePoint& point, juce::ModifierKeys mods)
    {
        point.mouseDown(Event(point, {5, 5}, {5, 5}, mods));
        point.mouseUp(Event(point, {5, 5}, {5, 5}, mods));
    }
    juce::Image PaintEditor(juce::Rectangle<int> clip)
    {
        juce::Image image(juce::Image::ARGB, mEditor.getWidth(), mEditor.getHeight(), true);
        juce::Graphics g(image);
        g.reduceClipRegion(clip);
        mEditor.Paint(g);
        return image;
    }
    // The topmost opaque-enough pixel of a column: where the line is drawn.
    static int LineTop(const juce::Image& image, int x)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt(x, y).getAlpha() > 200)
                return y;
        return -1;
    }

    ArrayEnvelopeEditor mEditor;
};

TEST(BentSegmentLaw, TableOfCases)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float x0, y0, x1, y1, x, k, expected;
        const char* what;
    } cases[] = {
        {0, 10, 100, 30, 25, 0, 15, "k = 0: straight line"},
        {0, 10, 100, 30, 25, nan, 15, "NaN k counts as 0"},
        {50, 10, 50, 30, 50, 0, 20, "k = 0 and x0 = x1: midpoint, no division by zero"},
        {50, 10, 50, 30, 50, 4, 20, "x0 = x1: midpoint"},
        {0, 10, 100, 30, 0, 100, 10, "k = 100: y0"},
        {0, 10, 100, 30, 60, 100, 10, "k = 100: y0 inside"},
        {0, 10, 100, 30, 100, 100, 10, "k = 100: y0 at x1 too (overflow)"},
        {0, 10, 100, 30, 0, -100, 10, "k = -100 starts at y0"},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(ComputeBentSegmentValue(c.x0, c.y0, c.x1, c.y1, c.x, c.k), c.expected) << c.what;
    for (float x = 5.0f; x <= 100.0f; x += 5.0f)
        EXPECT_NEAR(ComputeBentSegmentValue(0, 10, 100, 30, x, -100), 30.0f, 0.2f) << "k = -100 near y1 at " << x;
    const float late = ComputeBentSegmentValue(0, 0, 100, 100, 50, 3);
    const float early = ComputeBentSegmentValue(0, 0, 100, 100, 50, -3);
    EXPECT_LT(late, 50.0f);
    EXPECT_GT(early, 50.0f);
    EXPECT_NEAR(late + early, 100.0f, 1e-3f) << "opposite bends mirror each other";
}

TEST_F(MultiPointEditorTest, RefusesDescriptionsItCannotSize)
{
    const struct
    {
        const char* attributes;
        const char* message;
    } cases[] = {
        {"segment-color='FFFFFFFF' max-points='0'", "max-points must be at least 2"},
        {"segment-color='FFFFFFFF' max-points='-3'", "max-points must be at least 2"},
        {"segment-color='FFFFFFFF' max-points='1'", "max-points must be at least 2"},
        {"segment-color='FFFFFFFF' max-points='4' min-points='1'", "min-points must lie between 2 and max-points"},
        {"segment-color='FFFFFFFF' max-points='4' min-points='5'", "min-points must lie between 2 and max-points"},
        {"max-points='4'", "Attribute (segment-color) required not defined"},
        {"segment-color='FFFFFFFF'", "Attribute (max-points) required not defined"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(Refusal(c.attributes), HasSubstr(c.message)) << c.attributes;
    EXPECT_EQ(Refusal("segment-color='FFFFFFFF' max-points='4' min-points='4'"), "accepted");
}

TEST_F(MultiPointEditorTest, CreatesPointsHandlesAndAPinnedLastPoint)
{
    mEditor.xs = {0.2f, 0.5f, 0.7f};
    Build();
    ASSERT_EQ(mEditor.GetPointCount(), 3);
    EXPECT_EQ(mEditor.GetPoint(0)->GetCentre(), juce::Point<int>(0, 132)) << "first point on the left edge";
    EXPECT_EQ(mEditor.GetPoint(1)->GetCentre(), juce::Point<int>(150, 32));
    EXPECT_EQ(mEditor.GetPoint(2)->GetCentre(), juce::Point<int>(kWidth, 132)) << "pinned on the right edge";
    EXPECT_FLOAT_EQ(mEditor.GetStoredX(2), 1.0f);
    EXPECT_EQ(mEditor.GetSegmentHandle(0)->getName(), "Segment 0");
    // A straight segment puts its handle on the chord's midpoint.
    EXPECT_EQ(mEditor.GetSegmentHandle(0)->getBounds().getCentre(), juce::Point<int>(75, 82));
    EXPECT_TRUE(mEditor.GetPoint(0)->IsCircled()) << "first point highlighted";
    mEditor.CreatePoints(true);
    EXPECT_THAT(mEditor.log, ElementsAre("point 2")) << "the pinned last point is published";
}

TEST_F(MultiPointEditorTest, AClickOnEmptySpaceAddsAPointThatFollowsTheDrag)
{
    mEditor.bends = {0.8f, 0.5f};
    Build();
    mEditor.mouseDown(Event(mEditor, {75, 82}, {75, 82}));
    ASSERT_EQ(mEditor.GetPointCount(), 4);
    EXPECT_EQ(mEditor.GetHighlightedPoint(), 1);
    EXPECT_FLOAT_EQ(mEditor.GetStoredX(1), 0.25f);
    EXPECT_FLOAT_EQ(mEditor.GetStoredY(1), 0.5f);
    EXPECT_FLOAT_EQ(mEditor.GetStoredX(2), 0.5f) << "values shift, children stay";
    EXPECT_FLOAT_EQ(mEditor.GetStoredBend(0), 0.8f) << "the new point takes the split segment's bend on its left";
    EXPECT_FLOAT_EQ(mEditor.GetStoredBend(1), 0.5f) << "and a straight segment on its right";
    EXPECT_THAT(mEditor.log, ElementsAre("count 4", "point 1", "bend 1", "point 2", "bend 2", "point 3"));
    mEditor.mouseDrag(Event(mEditor, {75, 82}, {95, 62}));
    EXPECT_EQ(mEditor.GetPoint(1)->GetCentre(), juce::Point<int>(95, 62));
    mEditor.mouseUp(Event(mEditor, {75, 82}, {95, 62}));

    mEditor.mouseDown(Event(mEditor, {200, 82}, {200, 82}));
    mEditor.mouseDown(Event(mEditor, {250, 82}, {250, 82}));
    EXPECT_EQ(mEditor.GetPointCount(), 5) << "full: no more points";
    EXPECT_EQ(mEditor.AddPoint(100, 50, 0.5f, 0.5f, true), -1);
}

TEST_F(MultiPointEditorTest, RightClicksRemoveInnerPointsOnlyAndListenersMayRefuse)
{
    mEditor.xs = {0.0f, 0.25f, 0.5f, 1.0f};
    mEditor.ys = {0.0f, 1.0f, 0.5f, 0.0f};
    mEditor.bends = {0.1f, 0.9f, 0.3f};
    Build("max-points='6' min-points='3'");
    Click(*mEditor.GetPoint(0), kRight);
    Click(*mEditor.GetPoint(3), kRight);
    EXPECT_EQ(mEditor.GetPointCount(), 4) << "neither the first nor the pinned last point goes";

    Vetoing veto;
    Vetoing other;
    other.allow = true;
    mEditor.AddEnvelopeListener(&veto);
    mEditor.AddEnvelopeListener(&other);
    mEditor.AddEnvelopeListener(&veto);
    Click(*mEditor.GetPoint(1), kRight);
    EXPECT_EQ(mEditor.GetPointCount(), 4) << "refused by a listener";
    EXPECT_THAT(veto.asked, ElementsAre(1));
    EXPECT_THAT(other.asked, ElementsAre(1)) << "every listener is asked";

    veto.allow = true;
    mEditor.log.clear();
    Click(*mEditor.GetPoint(1), kRight);
    ASSERT_EQ(mEditor.GetPointCount(), 3);
    EXPECT_FLOAT_EQ(mEditor.GetStoredX(1), 0.5f);
    EXPECT_FLOAT_EQ(mEditor.GetStoredBend(0), 0.1f) << "the merged segment keeps the bend before the removed point";
    EXPECT_FLOAT_EQ(mEditor.GetStoredBend(1), 0.3f);
    EXPECT_THAT(mEditor.log, Contains("count 3"));
    Click(*mEditor.GetPoint(1), kRight);
    EXPECT_EQ(mEditor.GetPointCount(), 3) << "the minimum count stays";
    mEditor.RemoveEnvelopeListener(&veto);
    mEditor.RemoveEnvelopeListener(&other);
}

TEST_F(MultiPointEditorTest, DraggingAHandleUpRaisesTheCurveAndFineModeIsTenTimesSlower)
{
    Build();
    for (int segment : {0, 1}) // rising, then falling
    {
        IMultiPointEnvelopeEditor::BendableSegment& handle = *mEditor.GetSegmentHandle(segment);
        const int before = handle.getBounds().getCentreY();
        handle.mouseDown(Event(handle, {13, 19}, {13, 19}));
        handle.mouseDrag(Event(handle, {13, 19}, {13, 9}));
        handle.mouseUp(Event(handle, {13, 19}, {13, 9}));
        EXPECT_LT(handle.getBounds().getCentreY(), before) << "segment " << segment;
        EXPECT_NE(mEditor.GetStoredBend(segment), 0.5f);
        handle.mouseDoubleClick(Event(handle, {13, 19}, {13, 19}));
        EXPECT_FLOAT_EQ(mEditor.GetStoredBend(segment), 0.5f) << "a double-click straightens";
    }
    EXPECT_THAT(mEditor.log, ElementsAre("bend 0", "bend 0", "bend 1", "bend 1"));

    IMultiPointEnvelopeEditor::BendableSegment& handle = *mEditor.GetSegmentHandle(0);
    auto bendAfter = [&](juce::ModifierKeys mods) {
        handle.mouseDoubleClick(Event(handle, {13, 19}, {13, 19}));
        handle.mouseDown(Event(handle, {13, 19}, {13, 19}, mods));
        handle.mouseDrag(Event(handle, {13, 19}, {13, 14}, mods));
        handle.mouseUp(Event(handle, {13, 19}, {13, 14}, mods));
        return handle.GetBend();
    };
    const float coarse = bendAfter(juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
    const float fine = bendAfter(kRight);
    const float ctrl = bendAfter(juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier |
                                                    juce::ModifierKeys::ctrlModifier));
    EXPECT_FLOAT_EQ(fine, ctrl);
    // From a straight segment the bend is expm1(-g), g the travel over the divisor (50, fine 500).
    EXPECT_NEAR(std::log1p(coarse), 10.0f * std::log1p(fine), 1e-4f);
    EXPECT_NEAR(std::log1p(coarse), -0.1f, 1e-4f);
}

TEST_F(MultiPointEditorTest, PaintsTheEnvelopeAtTwoSizesAndTrimsPartialRepaints)
{
    mEditor.bends = {0.8f, 0.5f};
    Build();
    const juce::Image full = PaintEditor(mEditor.getLocalBounds());
    WidgetTest::SaveReference(full, "multipointenvelope_300.png");
    EXPECT_EQ(LineTop(full, 150), 32 - 1) << "line through the middle point (3 px thick)";
    EXPECT_EQ(full.getPixelAt(150, 10).getAlpha(), 0) << "nothing far above the curve";
    EXPECT_NEAR(full.getPixelAt(150, 150).getAlpha(), 51, 3) << "translucent fill below";
    // The bent first segment stays low for longer than the straight second one.
    EXPECT_GT(LineTop(full, 75), LineTop(full, 225));

    // A strip repainted on its own looks like the same strip of the whole picture.
    const juce::Rectangle<int> strip(200, 0, 20, kHeight);
    const juce::Image part = PaintEditor(strip);
    for (int x = strip.getX(); x < strip.getRight(); x += 3)
        for (int y = 0; y < kHeight; y += 3)
            EXPECT_NEAR(part.getPixelAt(x, y).getAlpha(), full.getPixelAt(x, y).getAlpha(), 3) << x << "," << y;

    mEditor.setSize(2 * kWidth, 2 * kHeight);
    const juce::Image large = PaintEditor(mEditor.getLocalBounds());
    WidgetTest::SaveReference(large, "multipointenvelope_600.png");
    EXPECT_EQ(mEditor.GetPoint(2)->GetCentre().x, 2 * kWidth) << "children re-placed";
    const int top = LineTop(large, 300);
    EXPECT_GE(top, 32 - 3);
    EXPECT_LE(top, 32);
}

} // namespace
