/*
 * Tests the drawing tools of the curve editor, its preview, its undo history and its painting on a
 * curve of 21 floats held in one data parameter. A gesture is a press, drag steps and a release
 * sent straight to the editor, after which the stored bytes are read back and compared point by
 * point. Most tools change only a working buffer until the release writes it, while the freehand
 * tool writes at each drag step. The first notification after loading records the initial state,
 * so the undo count starts at 1.
 */
#include "curveviewtestsupport.h"

#include "jucevelmoralib/src/alookandfeel.h"
#include "jucevelmoralib/src/widgets/curves/curveeditor.h"

#include <gmock/gmock.h>

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace CurveViewTest;
using ::testing::Contains;
using ::testing::Not;

// 21 points over 200 x 100 pixels: point i sits at x = 10 i, and y pixels map to 1 - y / 50.
constexpr int kPoints = 21;

// Positions are editor pixels. Handlers receive the press position with every event, so it has to
// stay the same throughout one gesture.
juce::MouseEvent Event(juce::Component& c, juce::Point<float> down, juce::Point<float> now)
{
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent(source, now, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1,
                            false);
}

class DrawnCurveEditorTest : public CurveFixture
{
protected:
    std::unique_ptr<CurveEditor> MakeEditor(float level = 0.0f, int width = 200, int height = 100)
    {
        // The curve is stored before the editor is built, so the notification below finds 21
        // points to take over as the initial state.
        SetCurve(std::vector<float>(kPoints, level));
        auto editor = Make<CurveEditor>("curve-editor", {"Curve"}, width, height, "color='ff30d0a0' glow-size='0.2'");
        editor->UpdateViewFromModel(IViewControlled::kNoParam); // the first notification: the initial state
        return editor;
    }
    // Press, drags through the points, release (pixel positions).
    void Gesture(CurveEditor& editor, juce::Point<float> from, const std::vector<juce::Point<float>>& through)
    {
        editor.mouseDown(Event(editor, from, from));
        for (juce::Point<float> p : through)
            editor.mouseDrag(Event(editor, from, p));
        // Without drag steps the release happens at the press position, which makes the gesture a
        // plain click.
        editor.mouseUp(Event(editor, from, through.empty() ? from : through.back()));
    }
    std::vector<float> Curve() { return Floats(mParams.data[kCurve]); }
    void CallSlot(SmartComponent& component, const std::string& name)
    {
        DirovirarizOV::SignalSlotEntry entry;
        ASSERT_TRUE(component.GetSlot(name, entry)) << name;
        // The cast needs the exact function type the slot was registered with; another signature
        // makes any_cast throw.
        boost::any_cast<std::function<void()>>(entry.mValue)();
    }
    // The overload for slots that take a number, such as the choice of a tool.
    void CallSlot(SmartComponent& component, const std::string& name, int value)
    {
        DirovirarizOV::SignalSlotEntry entry;
        ASSERT_TRUE(component.GetSlot(name, entry)) << name;
        boost::any_cast<std::function<void(int)>>(entry.mValue)(value);
    }
};

TEST_F(DrawnCurveEditorTest, LinePreviewsInMagentaUntilTheRelease)
{
    auto editor = MakeEditor();
    CallSlot(*editor, "SetActive", CurveEditor::kLine);
    editor->mouseDown(Event(*editor, {0, 75}, {0, 75}));
    editor->mouseDrag(Event(*editor, {0, 75}, {200, 25})); // -0.5 at the left to 0.5 at the right
    EXPECT_EQ(Curve(), std::vector<float>(kPoints, 0.0f)) << "only the working buffer changed";
    EXPECT_TRUE(editor->IsPreviewActive());
    // Point 10 is at x = 100, halfway along the line from -0.5 to 0.5, which gives 0.
    EXPECT_NEAR(editor->GetWorkingBuffer()[10], 0.0f, 1e-6f);
    EXPECT_EQ(Vertices(editor->GetPreviewPath()).size(), static_cast<std::size_t>(kPoints));

    juce::Image image(juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g(image);
        // A black ground makes the colour tests below depend on what the editor draws, not on
        // transparent pixels.
        g.fillAll(juce::Colours::black);
        editor->Paint(g);
    }
    WidgetTest::SaveReference(image, "curveeditor_line_preview.png");
    int magenta = 0;
    // The line passes through y = 50 at x = 100, so a band of twenty rows around it is searched.
    // This leaves room for line width and smoothing.
    for (int y = 40; y < 60; ++y)
    {
        const juce::Colour c = image.getPixelAt(100, y);
        magenta += c.getRed() > 200 && c.getBlue() > 200 && c.getGreen() < 120 ? 1 : 0;
    }
    EXPECT_GE(magenta, 2) << "the preview crosses the middle in magenta";

    editor->mouseUp(Event(*editor, {0, 75}, {200, 25}));
    const std::vector<float> curve = Curve();
    EXPECT_FLOAT_EQ(curve[0], 0.0f) << "the first point of the selection stays";
    // The line climbs 1.0 over 200 pixels, so one point further, at x = 10, it is at -0.5 + 0.05 =
    // -0.45.
    EXPECT_NEAR(curve[1], -0.45f, 1e-5f);
    EXPECT_NEAR(curve[20], 0.5f, 1e-5f);
    EXPECT_FALSE(editor->IsPreviewActive());
    // The preview belongs to the unfinished gesture only, so its path has to be emptied once the
    // curve is written.
    EXPECT_TRUE(editor->GetPreviewPath().getBounds().isEmpty());
}

TEST_F(DrawnCurveEditorTest, EveryToolShapesTheCurveByDrags)
{
    struct Case
    {
        const char* what;
        int tool;
        juce::Point<float> from;
        std::vector<juce::Point<float>> through;
        std::vector<std::pair<int, float>> expected; // point, value after the release
    };
    // The exponential shape halfway through the selection with curvature 1: (1 - 0.6065) / (1 -
    // 0.3679), about 0.62. Point 10 is that halfway point, as the selection runs from 5 to 15.
    const float e1 = (1.0f - std::exp(-0.5f)) / (1.0f - std::exp(-1.0f));
    // Expected values follow from the pixel mapping. A square dragged to y = 25 has height 1 - 25
    // / 50 = 0.5 and changes sign at the middle, point 10. A sine dragged to y = 0 has height 1,
    // so it peaks a quarter of the way along, at point 5. Points just outside a selection are
    // listed to show that they keep their old value.
    const std::vector<Case> cases = {
        {"draw: a freehand line written as it goes", CurveEditor::kDraw, {0, 50}, {{50, 25}, {100, 0}},
         {{0, 0.0f}, {5, 0.5f}, {10, 1.0f}, {15, 0.0f}}},
        {"exponential: a rise over the selection to the mouse height", CurveEditor::kExponential, {50, 50}, {{150, 0}},
         {{5, 0.0f}, {10, e1}, {15, 1.0f}, {16, 0.0f}}},
        {"sine: one period over the selection", CurveEditor::kSine, {0, 50}, {{200, 0}},
         {{0, 0.0f}, {5, 1.0f}, {10, 0.0f}, {15, -1.0f}}},
        {"random: the first noise value is 0, the next seed x 1e-10", CurveEditor::kRandom, {0, 50}, {{200, 0}},
         {{0, 0.0f}, {1, 0.0907633515f}}},
        {"square: -y then +y", CurveEditor::kSquare, {0, 50}, {{200, 25}},
         {{1, -0.5f}, {9, -0.5f}, {10, 0.5f}, {20, 0.5f}}},
        {"erase: back to 0 between the last point and the mouse", CurveEditor::kErase, {50, 0}, {{150, 0}},
         {{4, 0.3f}, {5, 0.0f}, {15, 0.0f}, {16, 0.3f}}},
    };
    for (const Case& c : cases)
    {
        // Erasing needs a curve that isn't already 0, otherwise the result would look the same as
        // no change at all.
        auto editor = MakeEditor(c.tool == CurveEditor::kErase ? 0.3f : 0.0f);
        editor->SetTool(c.tool);
        mParams.edits.clear();
        editor->mouseDown(Event(*editor, c.from, c.from));
        for (juce::Point<float> p : c.through)
            editor->mouseDrag(Event(*editor, c.from, p));
        if (c.tool == CurveEditor::kDraw)
        {
            EXPECT_EQ(mParams.edits.size(), c.through.size()) << "every drag step writes, without notification";
            EXPECT_EQ(editor->GetUndoCount(), 1u) << "no step before the release";
        }
        editor->mouseUp(Event(*editor, c.from, c.through.back()));
        const std::vector<float> curve = Curve();
        for (const auto& [point, value] : c.expected)
            EXPECT_NEAR(curve[static_cast<std::size_t>(point)], value, 1e-5f) << c.what << ", point " << point;
        // The initial state plus one step for the gesture, however many drag steps it had.
        EXPECT_EQ(editor->GetUndoCount(), 2u) << c.what;
    }
}

TEST_F(DrawnCurveEditorTest, CurvatureReshapesTheLastExponential)
{
    auto editor = MakeEditor();
    editor->SetTool(CurveEditor::kExponential);
    Gesture(*editor, {50, 50}, {{150, 0}});
    // The release itself switches the tool, so that the next drag can bend the segment just drawn.
    EXPECT_EQ(editor->GetTool(), CurveEditor::kCurvature) << "a release of the exponential tool";

    // A drag that follows the release reshapes the last selection: the top gives k = 25.
    editor->mouseDrag(Event(*editor, {0, 0}, {60, 0}));
    // The height of the mouse sets the curvature: y = 0 gives the maximum of 25.
    EXPECT_FLOAT_EQ(editor->GetCurvature(), 25.0f);
    editor->mouseUp(Event(*editor, {0, 0}, {60, 0}));
    // Point 10 is still halfway through the selection of points 5 to 15, so the exponent is -25 *
    // 0.5 = -12.5. The horizontal drag to x = 60 doesn't move the selection.
    EXPECT_NEAR(Curve()[10], (1.0f - std::exp(-12.5f)) / (1.0f - std::exp(-25.0f)), 1e-5f);
    EXPECT_NEAR(Curve()[15], 1.0f, 1e-6f);
    // At the bottom k is 0, taken as 0.001: close to a straight line.
    editor->mouseDrag(Event(*editor, {0, 0}, {60, 100}));
    // With k = 0 the formula would divide 0 by 0, hence the small replacement value.
    EXPECT_FLOAT_EQ(editor->GetCurvature(), 0.001f);

    editor->mouseDown(Event(*editor, {0, 0}, {0, 0}));
    EXPECT_EQ(editor->GetTool(), CurveEditor::kExponential) << "a press goes back to the exponential tool";
}

TEST_F(DrawnCurveEditorTest, UndoAndRedoKeepTheirQuirk)
{
    auto editor = MakeEditor();
    const std::vector<float> initial = Curve();
    CallSlot(*editor, "Undo");
    EXPECT_EQ(Curve(), initial) << "only the initial state: nothing to undo";

    editor->SetTool(CurveEditor::kSquare);
    Gesture(*editor, {0, 50}, {{200, 25}});
    const std::vector<float> edited = Curve();
    // Stops the test if the gesture had no effect, because the undo checks below would then pass
    // without proving anything.
    ASSERT_NE(edited, initial);

    CallSlot(*editor, "Undo");
    EXPECT_EQ(Curve(), initial);
    CallSlot(*editor, "Redo");
    EXPECT_EQ(Curve(), edited);

    // A new state is also the first redo entry: Redo right after an edit writes the curve again
    // and the next Undo takes a step without a visible change.
    Gesture(*editor, {0, 50}, {{200, 0}});
    const std::vector<float> second = Curve();
    const std::size_t undoCount = editor->GetUndoCount();
    CallSlot(*editor, "Redo");
    EXPECT_EQ(Curve(), second);
    // The history now ends in two equal entries for the second curve, which is why it takes two
    // undo steps to get back to the edited one.
    EXPECT_EQ(editor->GetUndoCount(), undoCount + 1);
    CallSlot(*editor, "Undo");
    EXPECT_EQ(Curve(), second) << "the step that Redo added";
    CallSlot(*editor, "Undo");
    EXPECT_EQ(Curve(), edited);
}

TEST_F(DrawnCurveEditorTest, OutsideChangesAreStepsOfABoundedHistory)
{
    auto editor = MakeEditor();
    // Three times the limit makes sure that old entries have to be dropped, not just that the
    // history fills up.
    for (int k = 0; k < 3 * static_cast<int>(CurveEditor::kMaxHistory); ++k)
    {
        // The small term in k keeps a state distinct from the one a hundred steps earlier, where
        // the remainder repeats: k and k + 100 differ by 0.01.
        const std::vector<float> automated(kPoints, static_cast<float>(k % 100) / 100.0f - 0.5f + 1e-4f * k);
        // The size is in bytes: 21 floats of 4 bytes make 84.
        editor->SetParamData(kCurve, automated.data(), kPoints * 4, true);
    }
    EXPECT_EQ(editor->GetUndoCount(), CurveEditor::kMaxHistory);
    EXPECT_LE(editor->GetRedoCount(), CurveEditor::kMaxHistory);
    // Five more calls than there are entries, to show that undo on a used-up history leaves the
    // last state in place.
    for (std::size_t k = 0; k < CurveEditor::kMaxHistory + 5; ++k)
        editor->Undo();
    EXPECT_EQ(editor->GetUndoCount(), 1u) << "undo stops at the oldest state kept";
}

TEST_F(DrawnCurveEditorTest, AToolNumberOutsideTheEightChangesNothing)
{
    auto editor = MakeEditor();
    editor->SetTool(CurveEditor::kLine);
    Gesture(*editor, {0, 0}, {{200, 0}}); // leaves a working buffer of 1s
    std::vector<float> quarter(kPoints, 0.25f);
    // The stored curve now differs from the working buffer. If an unknown tool wrote that old
    // buffer on release, the curve would jump from 0.25 to 1 and the checks below would notice.
    editor->SetParamData(kCurve, quarter.data(), kPoints * 4, true);
    const std::size_t steps = editor->GetUndoCount();

    // 8 is the first number past the eight tools, -1 lies just below them and 1000 is far outside.
    for (int tool : {8, -1, 1000})
    {
        mParams.edits.clear();
        editor->SetTool(tool);
        Gesture(*editor, {0, 50}, {{100, 20}, {200, 20}});
        EXPECT_EQ(Curve(), quarter) << tool;
        EXPECT_THAT(mParams.edits, Not(Contains(::testing::StartsWith("data")))) << tool;
        EXPECT_EQ(editor->GetUndoCount(), steps) << tool;
    }
}

TEST_F(DrawnCurveEditorTest, PaintedAtTwoSizesEnabledAndDisabled)
{
    SetCurve(std::vector<float>(kPoints, 0.0f));
    // Three positions, 16, 12 and 8, lead the block; the other 93 entries stay at -1, outside the
    // curve's points 0 to 20.
    std::vector<float> remanence(32 * 3, -1.0f);
    remanence[0] = 16.0f;
    remanence[1] = 12.0f;
    remanence[2] = 8.0f;
    mParams.data[kRemanence] = Bytes(remanence);
    for (int scale : {1, 2})
    {
        auto editor = Make<CurveEditor>("curve-editor", {"Curve", "Remanence"}, 200, 100, "color='ff30d0a0' glow-size='0.2'");
        editor->setLookAndFeel(ALookAndFeel::GetInstance());
        editor->UpdateViewFromModel(IViewControlled::kNoParam);
        editor->SetTool(CurveEditor::kSine);
        // Drawn while the editor still measures 200 x 100, so the same curve is stored for both
        // scales. Its height is 1 - 10 / 50 = 0.8.
        Gesture(*editor, {0, 50}, {{200, 10}});
        editor->SetTool(CurveEditor::kLine);
        editor->setSize(200 * scale, 100 * scale); // the paths follow the size at once
        editor->mouseDown(Event(*editor, {20.0f * scale, 90.0f * scale}, {20.0f * scale, 90.0f * scale}));
        // There is no release, so the line preview is still active when the images are painted.
        editor->mouseDrag(Event(*editor, {20.0f * scale, 90.0f * scale}, {120.0f * scale, 90.0f * scale}));
        // Painting places point i at width * i / 21, so the last point, 20, ends at about 190.5 of
        // 200 pixels and not at the right edge.
        EXPECT_NEAR(editor->GetCurvePath().getBounds().getRight(), 200.0f * scale * 20 / 21, 1.0f);
        for (bool enabled : {true, false})
        {
            editor->setEnabled(enabled);
            juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
            {
                juce::Graphics g(image);
                g.fillAll(juce::Colours::black);
                editor->Paint(g);
            }
            WidgetTest::SaveReference(image, std::string("curveeditor_") + (enabled ? "enabled_" : "disabled_") +
                                                 std::to_string(200 * scale) + ".png");
            // The dot of the playing voice sits on the curve at point 16.
            const juce::Colour dot = image.getPixelAt(static_cast<int>(16.0f * 200 * scale / 21),
                                                      static_cast<int>(editor->ValueY(Curve()[16])));
            // The sampled pixel lies on the curve itself, so the dark limit for the disabled state
            // holds for the curve line there as well as for the missing dot.
            if (enabled)
                EXPECT_GT(dot.getBrightness(), 0.5f);
            else
                EXPECT_LT(dot.getBrightness(), 0.2f) << "no dots while disabled";
        }
        editor->setEnabled(true);
        // The editor only refers to the look-and-feel and doesn't own it, so the link is cut
        // before the editor is destroyed.
        editor->setLookAndFeel(nullptr);
    }
}

} // namespace
