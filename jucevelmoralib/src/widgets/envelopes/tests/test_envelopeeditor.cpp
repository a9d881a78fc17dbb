/*
 * Builds editors through the component registry and checks the points computed from the
 * parameters, the edits caused by mouse gestures, the refusal of bad descriptions and the painted
 * pixels. The fixture sets eleven parameter values before each test, and the test then makes its
 * own editor. PixelOf turns a point into a mouse position, Press and Drag send it, and mParams
 * holds the resulting values as well as the ordered log of edits. The log keeps growing, so a test
 * that checks a later gesture clears it first.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/envelopes/envelopeeditor.h"

#include <cmath>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using WidgetTest::MouseAt;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const juce::ModifierKeys kLeft(juce::ModifierKeys::leftButtonModifier);

// Parameters 1 to 11 in the editor's order, 430 x 107 pixels (about 100 per envelope unit).
class EnvelopeEditorTest : public WidgetTest::WidgetFixture
{
protected:
    // Creates the editor from an XML fragment with parameter ids counting from 1; a smaller
    // nbParams gives a list that is too short.
    std::unique_ptr<EnvelopeEditor> Make(const std::string& attributes = {}, int nbParams = 11)
    {
        std::string params;
        for (int id = 1; id <= nbParams; ++id)
            params += "<multiple_params param='" + std::to_string(id) + "'/>";
        GuiTest::XmlFragment fragment("<envelopeeditor line-color='ff30c0ff' " + attributes + ">" + params
                                      + "</envelopeeditor>");
        auto created = DirovirarizOV::ComponentRegistry::Instance().Create("envelopeeditor", fragment.Root(), "env",
                                                                            mContext);
        std::unique_ptr<EnvelopeEditor> editor(dynamic_cast<EnvelopeEditor*>(created.release()));
        if (editor != nullptr)
        {
            editor->setBounds(0, 0, 430, 107);
            // The layout step is called by hand, after the bounds it depends on.
            editor->resizedChildren();
        }
        return editor;
    }
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // L1 0, T1 0.5, L2 1, T2 0.5, L3 0.6, T3 0.5, L4 0.6, T4 0.5, L5 0, T4' 1, selector 0.
        const float values[] = {0.0f, 0.5f, 1.0f, 0.5f, 0.6f, 0.5f, 0.6f, 0.5f, 0.0f, 1.0f, 0.0f};
        for (std::uint32_t id = 1; id <= 11; ++id)
            mParams.values[id] = values[id - 1];
    }
    juce::Point<int> PixelOf(EnvelopeEditor& editor, int point)
    {
        // The mouse mapping divides by the size, not the size - 1.
        const juce::Point<float> p = editor.GetPoint(point);
        // Inverts the mouse mapping and rounds to the nearest pixel: point 2 at (0.5, 1) gives
        // 0.55 / 4.29 * 430 = 55.1 and 0.03 / 1.06 * 107 = 3.03, so pixel (55, 3). Rounding costs
        // at most half a pixel, about 0.005 units, far inside the hit distance.
        return {static_cast<int>(std::lround((p.x + 0.05f) / 4.29f * 430.0f)),
                static_cast<int>(std::lround((1.03f - p.y) / 1.06f * 107.0f))};
    }
    void Press(EnvelopeEditor& editor, juce::Point<int> at, juce::ModifierKeys mods = kLeft)
    {
        editor.mouseDown(MouseAt(editor, static_cast<float>(at.x), static_cast<float>(at.y), mods));
    }
    void Drag(EnvelopeEditor& editor, juce::Point<int> at, juce::ModifierKeys mods = kLeft)
    {
        editor.mouseDrag(MouseAt(editor, static_cast<float>(at.x), static_cast<float>(at.y), mods));
    }
};

TEST_F(EnvelopeEditorTest, PointsFollowTheParameters)
{
    auto editor = Make();
    EXPECT_EQ(editor->GetPoint(2), juce::Point<float>(0.5f, 1.0f));
    EXPECT_EQ(editor->GetPoint(4), juce::Point<float>(1.5f, 0.6f));
    // 0.5 + 0.5 + 0.5 for the first three lengths, 0.2 for the plateau and 0.5 for the last
    // length.
    EXPECT_FLOAT_EQ(editor->GetPoint(5).x, 2.2f) << "after the plateau";
    // The host change reaches the editor by itself, with no explicit refresh; the last length goes
    // from 0.5 to 1, which moves point 5 by 0.5.
    mParams.SetFromHost(11, 1.0f); // selector: the alternative length
    EXPECT_FLOAT_EQ(editor->GetPoint(5).x, 2.7f);
}

TEST_F(EnvelopeEditorTest, DraggingAPointWritesItsLengthAndLevelInOneGesture)
{
    auto editor = Make();
    const juce::Point<int> p2 = PixelOf(*editor, 2);
    Press(*editor, p2);
    EXPECT_EQ(editor->GetSelectedPoint(), 2);
    Drag(*editor, p2 + juce::Point<int>(20, 30));
    // Default precision -1: one to one with the mouse.
    EXPECT_NEAR(mParams.values[2], 0.5f + 20.0f / 430.0f * 4.29f, 1e-4);
    // Pixels grow downwards and levels upwards, so 30 pixels down lower the level by about 0.297,
    // to 0.703.
    EXPECT_NEAR(mParams.values[3], 1.0f - 30.0f / 107.0f * 1.06f, 1e-4);
    editor->mouseUp(MouseAt(*editor, 0, 0));
    EXPECT_EQ(editor->GetSelectedPoint(), -1);
    // One begin, one perform and one end for each of the two parameters; a single drag step was
    // sent.
    ASSERT_EQ(mParams.edits.size(), 6u);
    EXPECT_EQ(mParams.edits[0], "begin 2");
    EXPECT_EQ(mParams.edits[1], "begin 3");
    EXPECT_THAT(mParams.edits[2], HasSubstr("perform 2 "));
    EXPECT_THAT(mParams.edits[3], HasSubstr("perform 3 "));
    EXPECT_EQ(mParams.edits[4], "end 2");
    EXPECT_EQ(mParams.edits[5], "end 3");
}

TEST_F(EnvelopeEditorTest, FineTuneClampingLockAndMisses)
{
    auto editor = Make("y5-locked='1'");
    // Right button: a fifth as far.
    const juce::Point<int> p3 = PixelOf(*editor, 3);
    Press(*editor, p3, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
    Drag(*editor, p3 + juce::Point<int>(50, 0));
    // 50 pixels are about 0.499 units, and a fifth of that moves the length from 0.5 to about 0.6.
    EXPECT_NEAR(mParams.values[4], 0.5f + 50.0f / 430.0f * 4.29f / 5.0f, 1e-4);
    // Even at a fifth of the speed this asks for a move of almost 4 units on both axes, well past
    // the limits.
    Drag(*editor, p3 + juce::Point<int>(-2000, -2000));
    EXPECT_FLOAT_EQ(mParams.values[4], 0.0f) << "kept within 0..1";
    EXPECT_FLOAT_EQ(mParams.values[5], 1.0f);
    editor->mouseUp(MouseAt(*editor, 0, 0));

    // Point 1 changes only its level; point 5 only its length.
    mParams.edits.clear();
    const juce::Point<int> p1 = PixelOf(*editor, 1);
    Press(*editor, p1);
    Drag(*editor, p1 + juce::Point<int>(40, -20));
    // The 40 pixels sideways leave no trace in the log, as point 1 has no length before it.
    EXPECT_THAT(mParams.edits, ElementsAre("begin 1", ::testing::StartsWith("perform 1 ")));
    editor->mouseUp(MouseAt(*editor, 0, 0));
    // The position is worked out afresh because the earlier drag set the second length to 0 and so
    // moved point 5 to the left.
    const juce::Point<int> p5 = PixelOf(*editor, 5);
    Press(*editor, p5);
    ASSERT_EQ(editor->GetSelectedPoint(), 5);
    Drag(*editor, p5 + juce::Point<int>(10, -40));
    EXPECT_FLOAT_EQ(mParams.values[9], 0.0f) << "locked level";
    // With the selector at 0 the last length is parameter 8; 10 pixels to the right add about 0.1.
    EXPECT_GT(mParams.values[8], 0.5f);
    editor->mouseUp(MouseAt(*editor, 0, 0));

    // Far from every point: nothing selected, a drag writes nothing.
    mParams.edits.clear();
    // This pixel is near x = 4.14, while point 5 is at about 1.8.
    Press(*editor, {420, 5});
    Drag(*editor, {300, 50});
    editor->mouseUp(MouseAt(*editor, 0, 0));
    EXPECT_TRUE(mParams.edits.empty());
}

TEST_F(EnvelopeEditorTest, TiesGoToTheLowerPoint)
{
    auto editor = Make();
    mParams.values[2] = 0.0f; // T1 0: points 1 and 2 at x 0
    mParams.values[3] = 0.0f;
    // Values assigned directly do not notify the editor, so it has to be told to read them again.
    editor->UpdateViewFromModel(2);
    EXPECT_TRUE(editor->HitTestPoint(0.0f, 0.0f));
    EXPECT_EQ(editor->GetSelectedPoint(), 1);
    // Drops the selection left by the hit test before the next try.
    editor->mouseUp(MouseAt(*editor, 0, 0));
    EXPECT_TRUE(editor->HitTestPoint(0.099f, 0.0f)) << "within a squared distance of 0.01";
    editor->mouseUp(MouseAt(*editor, 0, 0));
    EXPECT_FALSE(editor->HitTestPoint(0.101f, 0.0f));
}

TEST_F(EnvelopeEditorTest, RefusedDescriptions)
{
    try
    {
        Make({}, 10);
        // Reached only if no exception came, which must fail the test.
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Envelope editor env needs 11 parameters, not 10"));
    }
    try
    {
        Make("y5-locked='yes'");
        ADD_FAILURE();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("y5-locked"));
    }
}

TEST_F(EnvelopeEditorTest, PaintedAtTwoSizes)
{
    auto editor = Make();
    for (const int scale : {1, 2})
    {
        // Both sides are doubled together, so the same checks hold at either size with positions
        // taken from ToPixels.
        editor->setBounds(0, 0, 430 * scale, 107 * scale);
        editor->resizedChildren();
        const juce::Image image = GuiTest::PaintToImage(*editor);
        WidgetTest::SaveReference(image, "envelopeeditor_x" + std::to_string(scale) + ".png");
        const juce::Point<int> p2 = editor->ToPixels(editor->GetPoint(2));
        const juce::Colour marker = image.getPixelAt(p2.x, p2.y);
        EXPECT_GT(marker.getAlpha(), 100) << scale;
        // The line colour ff30c0ff has far more blue than red, so this tells the marker from a
        // neutral grey.
        EXPECT_GT(marker.getBlue(), marker.getRed()) << scale;
        // Under the curve the fill is faint; above it nothing.
        const juce::Point<int> p3 = editor->ToPixels(editor->GetPoint(3));
        // Halfway between point 3 and the lower edge, a little further down at the larger scale.
        const juce::Colour under = image.getPixelAt(p3.x, (p3.y + image.getHeight()) / 2 + 2 * scale);
        EXPECT_GT(under.getAlpha(), 0) << scale;
        EXPECT_LT(under.getAlpha(), 40) << scale;
        // The top right corner lies near x = 4.2, well beyond point 5 at 2.2, where nothing is
        // drawn.
        EXPECT_EQ(image.getPixelAt(image.getWidth() - 3, 3).getAlpha(), 0) << scale;
    }
}

} // namespace
