/*
 * Drives the basic and the velocity curve editor with hand-made mouse events, host values and
 * timer ticks, then checks point positions, path bounds, recorded edits and rendered pixels.
 * Editors come from the component registry with as many consecutively numbered parameters as the
 * test asks for. Mouse events are passed straight to the handlers of the editor or of a point, so
 * no window or message loop takes part. Parameter values that shape an editor's initial state are
 * stored before it is built.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/curves/basiccurveeditor.h"

#include <gmock/gmock.h>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::Contains;
using ::testing::HasSubstr;

// Both positions are relative to the component c, so a drag on a point is given in the point's own
// coordinates, not the editor's. The press position has to stay the same over a whole gesture, as
// handlers can measure the drag from it.
juce::MouseEvent Event(juce::Component& c, juce::Point<float> down, juce::Point<float> now,
                       juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent(source, now, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), down,
                            juce::Time::getCurrentTime(), 1, false);
}

// Ids run from 0 in document order, so here a parameter's id equals its position in the list.
std::string Params(int count)
{
    std::string xml;
    for (int k = 0; k < count; ++k)
        xml += "<multiple_params param='" + std::to_string(k) + "'/>";
    return xml;
}

class CurveEditorTest : public WidgetTest::WidgetFixture
{
protected:
    template <class Editor>
    std::unique_ptr<Editor> Make(const std::string& element, const std::string& attributes, int params, int width = 200,
                                 int height = 100)
    {
        GuiTest::XmlFragment fragment("<" + element + " " + attributes + ">" + Params(params) + "</" + element + ">");
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create(element, fragment.Root(), "curve", mContext);
        std::unique_ptr<Editor> editor(dynamic_cast<Editor*>(component.get()));
        EXPECT_NE(editor, nullptr);
        // The typed pointer owns the editor from here on; without the release it would be deleted
        // twice.
        component.release();
        editor->SetForegroundColour(juce::Colour(0xFF80FF40));
        editor->setSize(width, height);
        editor->UpdateAfterChildrenLoading();
        return editor;
    }
    // Turns a constructor failure into its message, so that a test can match the reason, and
    // returns "accepted" when the editor is built.
    std::string VelocityRefusal(int params)
    {
        try
        {
            Make<VelocityCurveEditor>("velocitycurveeditor", "", params);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "accepted";
    }
    // Plays a whole gesture with a single drag step. The press at (25, 25) is only an anchor: the
    // point moves by dx and dy, whatever its position in the editor.
    void Drag(DraggablePoint& point, float dx, float dy, juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
    {
        point.mouseDown(Event(point, {25, 25}, {25, 25}, mods));
        point.mouseDrag(Event(point, {25, 25}, {25 + dx, 25 + dy}, mods));
        point.mouseUp(Event(point, {25, 25}, {25 + dx, 25 + dy}, mods));
    }
};

TEST_F(CurveEditorTest, BasicEditorAddsConstrainsAndRemovesPoints)
{
    auto editor = Make<BasicCurveEditor>("basiccurveeditor", "lastxaxisfixed='1' firstxaxisfixed='1'", 0);
    ASSERT_EQ(editor->GetPointCount(), 2);
    EXPECT_EQ(editor->GetCurvePoint(0)->GetCentre(), juce::Point<int>(0, 1));
    EXPECT_EQ(editor->GetCurvePoint(1)->GetCentre(), juce::Point<int>(200, 0));

    editor->mouseDown(Event(*editor, {100, 50}, {100, 50}));
    editor->mouseDrag(Event(*editor, {100, 50}, {120, 40}));
    editor->mouseUp(Event(*editor, {100, 50}, {120, 40}));
    ASSERT_EQ(editor->GetPointCount(), 3);
    // The new point takes index 1 between the two ends, yet its name carries the number 2, so
    // names don't follow the order along the curve.
    EXPECT_EQ(editor->GetCurvePoint(1)->getName(), "curve2");
    EXPECT_EQ(editor->GetCurvePoint(1)->GetCentre(), juce::Point<int>(120, 40)) << "the new point follows the drag";

    // The request is 120 + 200 = 320, beyond the last point at 200, which acts as the limit.
    Drag(*editor->GetCurvePoint(1), 200, 0);
    EXPECT_EQ(editor->GetCurvePoint(1)->GetCentre().x, 200) << "stops at its right neighbour";
    // The height follows the drag, 1 + 20 = 21, while firstxaxisfixed discards the 50 pixels
    // sideways.
    Drag(*editor->GetCurvePoint(0), 50, 20);
    EXPECT_EQ(editor->GetCurvePoint(0)->GetCentre(), juce::Point<int>(0, 21)) << "the first point stays at x = 0";

    // A right press removes an inner point at once (the point is gone before any release).
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    auto rightPress = [&](DraggablePoint& point) { point.mouseDown(Event(point, {25, 25}, {25, 25}, right)); };
    rightPress(*editor->GetCurvePoint(0));
    rightPress(*editor->GetCurvePoint(2));
    EXPECT_EQ(editor->GetPointCount(), 3) << "ends stay";
    rightPress(*editor->GetCurvePoint(1));
    EXPECT_EQ(editor->GetPointCount(), 2);
}

TEST_F(CurveEditorTest, GapsLeaveRoomAroundEveryPoint)
{
    auto editor = Make<BasicCurveEditor>("basiccurveeditor", "gap-size='5'", 0);
    editor->GetCurvePoint(0)->SetRelativePosition(10, 50);
    editor->GetCurvePoint(1)->SetRelativePosition(110, 50);
    editor->UpdateCurve();
    const juce::Rectangle<float> bounds = editor->GetCurvePath().getBounds();
    // Each end of the segment is pulled in by the gap: 10 + 5 = 15 on the left and 110 - 5 = 105
    // on the right.
    EXPECT_FLOAT_EQ(bounds.getX(), 15.0f);
    EXPECT_FLOAT_EQ(bounds.getRight(), 105.0f);
    // Both points now coincide, so the segment has no direction along which a gap could be taken.
    editor->GetCurvePoint(1)->SetRelativePosition(10, 50);
    editor->UpdateCurve();
    EXPECT_EQ(editor->GetCurvePath().getBounds(), bounds) << "zero-length pairs keep the previous shape";
}

TEST_F(CurveEditorTest, VelocityEditorRefusesShortListsAndLimitsTheStoredCount)
{
    // Parameters 0 to 128 come first and the x/y pairs follow. 132 leaves three over, which is not
    // a whole number of pairs, while 129 + 8 holds four points.
    EXPECT_THAT(VelocityRefusal(128), HasSubstr("129 parameters required, 128 given"));
    EXPECT_THAT(VelocityRefusal(132), HasSubstr("Wrong number of curve parameters"));
    EXPECT_EQ(VelocityRefusal(129 + 8), "accepted");

    // Set before the editor is built, as the point count is read from these while it loads.
    mParams.discrete[128] = 100;
    mParams.values[128] = 0.5f; // step 50 of a 4-point list
    auto editor = Make<VelocityCurveEditor>("velocitycurveeditor", "", 129 + 8);
    EXPECT_EQ(editor->GetMaxPoints(), 4);
    EXPECT_EQ(editor->GetPointCount(), 4) << "limited to the points the list holds";

    mParams.edits.clear();
    Drag(*editor->GetCurvePoint(1), 3, 0);
    EXPECT_THAT(mParams.edits, Contains("perform 128 1.0000")) << "count / maximum";
    for (const std::string& edit : mParams.edits)
    {
        float value = 0.0f;
        unsigned id = 0;
        // Both fields have to parse, so an edit of any kind other than "perform" also fails here.
        ASSERT_EQ(std::sscanf(edit.c_str(), "perform %u %f", &id, &value), 2) << edit;
        EXPECT_NEAR(value * 127.0f, std::round(value * 127.0f), 1e-3f) << "steps of 1/127: " << edit;
    }
}

TEST_F(CurveEditorTest, VelocityMarkersFadeUnderTheCurveAtTwoSizes)
{
    // The pairs start at 129, so 132 is the y of the second point.
    mParams.values[132] = 1.0f; // the last point at the top: the curve rises across the editor
    for (int scale : {1, 2})
    {
        auto editor = Make<VelocityCurveEditor>("velocitycurveeditor", "", 129 + 8, 200 * scale, 100 * scale);
        mParams.SetFromHost(0, 0.0f);
        EXPECT_EQ(editor->GetMarkerCounter(0), 0) << "0 is ignored";
        mParams.SetFromHost(5, 0.5f);
        EXPECT_EQ(editor->GetMarkerCounter(5), 20);
        juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        {
            // The graphics context ends with this block, so drawing is complete before the pixels
            // are read.
            juce::Graphics g(image);
            editor->Paint(g);
        }
        WidgetTest::SaveReference(image, "velocitycurve_" + std::to_string(200 * scale) + ".png");
        // Half the width is where the host value 0.5 falls; two pixels above the bottom edge is
        // well below the rising curve at that place.
        const int x = editor->getWidth() / 2;
        EXPECT_EQ(image.getPixelAt(x, editor->getHeight() - 2), juce::Colour(0xFFD3D3D3)) << "opaque marker";
        // The counter started at 20, so twenty ticks use it up and the timer has to stop by
        // itself.
        for (int tick = 0; tick < 20; ++tick)
            editor->timerCallback();
        EXPECT_FALSE(editor->isTimerRunning());
    }
}

} // namespace
