/*
 * Drives NoteCurveEditor the way a plug-in would: the fixture creates it through the component
 * registry from an XML fragment, with parameter data held in mParams. A test then moves points,
 * feeds blocks or plays notes, and checks the blocks written back, the log messages and the
 * painted pixels. Two block parameters take part: the curve itself, 384 bytes, and a table of 128
 * floats worked out from it. Make empties the edit list last, so the edits a test sees are the
 * ones it caused itself.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/curves/notecurveeditor.h"

#include <gmock/gmock.h>

#include <cstring>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Parameters 0 to 127 stand for the notes, so the two blocks follow them at 128 and 129. Together
// that makes the 130 entries Make asks for by default.
constexpr std::uint32_t kCurve = 128;
constexpr std::uint32_t kProcessor = 129;

// Numbers the entries from 0 in document order: 130 reaches kProcessor, while 129 stops at kCurve
// and leaves the processor block out.
std::string Params(int count)
{
    std::string xml;
    for (int k = 0; k < count; ++k)
        xml += "<multiple_params param='" + std::to_string(k) + "'/>";
    return xml;
}

// The length is passed explicitly because the block is binary: a zero byte inside a float would
// otherwise end the string early.
std::string Block(NoteCurveEditor::CurveData data)
{
    const auto block = NoteCurveEditor::ToBlock(data);
    return std::string(reinterpret_cast<const char*>(block.data()), block.size());
}

// Two points at the far left and right with equal heights, the smallest curve these tests treat as
// valid.
NoteCurveEditor::CurveData Flat()
{
    NoteCurveEditor::CurveData data;
    data.count = 2;
    data.x[0] = 0.0f;
    data.x[1] = 1.0f;
    data.y[0] = data.y[1] = 0.5f;
    return data;
}

// The component is both the target and the originator, so both positions are in its own
// coordinates. The drag distance is now minus down.
juce::MouseEvent Event(juce::Component& c, juce::Point<float> down, juce::Point<float> now)
{
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent(source, now, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1,
                            false);
}

class NoteCurveTest : public WidgetTest::WidgetFixture
{
protected:
    // Seeds the curve block only when there is none, so a test may store its own block before
    // calling this.
    std::unique_ptr<NoteCurveEditor> Make(const std::string& attributes = "max-points='8'", int params = 130,
                                          int width = 200, int height = 164)
    {
        if (mParams.data.count(kCurve) == 0)
            mParams.data[kCurve] = Block(Flat());
        GuiTest::XmlFragment fragment("<notecurveeditor segment-color='FFFFA040' text-color='FFFFFFFF' " + attributes +
                                      ">" + Params(params) + "</notecurveeditor>");
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create("notecurveeditor", fragment.Root(), "nc",
                                                                              mContext);
        // Ownership moves by hand: the cast pointer goes to editor first and component then lets
        // go of the same object, so it is deleted once.
        std::unique_ptr<NoteCurveEditor> editor(dynamic_cast<NoteCurveEditor*>(component.get()));
        EXPECT_NE(editor, nullptr);
        component.release();
        editor->setSize(width, height);
        editor->UpdateAfterChildrenLoading();
        mParams.edits.clear();
        return editor;
    }
    // Turns the outcome into text, so that one expectation can cover either the exception's
    // message or "accepted". An editor that was accepted is destroyed at once.
    std::string Refusal(const std::string& attributes, int params)
    {
        try
        {
            Make(attributes, params);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "accepted";
    }
    // Reads the processor block as floats, 512 bytes giving 128 values. The bytes are copied out
    // because string storage need not be aligned for float.
    std::vector<float> Sent()
    {
        const std::string& block = mParams.data[kProcessor];
        std::vector<float> values(block.size() / 4);
        std::memcpy(values.data(), block.data(), values.size() * 4);
        return values;
    }
};

TEST_F(NoteCurveTest, AFlatCurveSendsOneValueForEveryNote)
{
    auto editor = Make();
    ASSERT_EQ(editor->GetPointCount(), 2);
    editor->SendPointsFrom(0);
    EXPECT_THAT(mParams.edits, Contains("data 128 384"));
    EXPECT_THAT(mParams.edits, Contains("data 129 512"));
    const std::vector<float> values = Sent();
    // An assertion rather than an expectation, because the loop below indexes up to 127.
    ASSERT_EQ(values.size(), 128u);
    // Reference y = point top (82 - 32) + 16 = 66 of 164, for every note up to the right edge.
    for (int n = 0; n < 128; ++n)
        EXPECT_NEAR(values[static_cast<size_t>(n)], 1.0f - 66.0f / 164.0f, 1e-6f) << "note " << n;
}

TEST_F(NoteCurveTest, RefusesParameterListsAndPointCountsTheBlockCannotHold)
{
    // 129 entries are one short only while the processor block is wanted; with
    // send-to-processor='0' the same list is enough.
    EXPECT_THAT(Refusal("max-points='8'", 129), HasSubstr("Note curve editor - Wrong number of parameters"));
    EXPECT_EQ(Refusal("max-points='8' send-to-processor='0'", 129), "accepted");
    // The limit is inclusive: 32 points pass and 33 are refused.
    EXPECT_THAT(Refusal("max-points='33'", 130), HasSubstr("max-points too big: 33 (max 32)"));
    EXPECT_EQ(Refusal("max-points='32'", 130), "accepted");
}

TEST_F(NoteCurveTest, BadBlocksAreLoggedAndRepairedOrSkipped)
{
    auto editor = Make();
    const NoteCurveEditor::CurveData before = editor->GetCurveData();
    mParams.data[kCurve] = std::string(100, '\x7f');
    editor->UpdateViewFromModel(kCurve);
    EXPECT_EQ(CountMessages("curve data of 100 bytes instead of 384"), 1);
    EXPECT_EQ(std::memcmp(&before, &editor->GetCurveData(), sizeof before), 0) << "a short block changes nothing";
    EXPECT_EQ(editor->GetPointCount(), 2);

    // The size is right this time but the count is below two: the block is logged as corrupted and
    // the editor still shows two points.
    NoteCurveEditor::CurveData one = Flat();
    one.count = 1;
    mParams.data[kCurve] = Block(one);
    editor->UpdateViewFromModel(kCurve);
    EXPECT_EQ(CountMessages("Note curve editor : corrupted preset data"), 1);
    EXPECT_EQ(editor->GetPointCount(), 2);

    NoteCurveEditor::CurveData many = Flat();
    many.count = 1000;
    mParams.data[kCurve] = Block(many);
    editor->UpdateViewFromModel(kCurve);
    EXPECT_EQ(editor->GetCurveData().count, 8) << "limited to max-points";
    EXPECT_EQ(editor->GetPointCount(), 8);
}

TEST_F(NoteCurveTest, PlayedNotesGlowAndFadeOverTwentyTicks)
{
    auto editor = Make();
    mParams.SetFromHost(0, 0.0f);
    EXPECT_EQ(editor->GetNoteActivity(0), 0) << "0 changes nothing";
    mParams.SetFromHost(60, 1.0f);
    mParams.SetFromHost(64, 0.5f);
    // Only a full 1.0 gives a level here, and it equals the editor's height of 164 from Make.
    EXPECT_EQ(editor->GetNoteLevel(60), 164);
    EXPECT_EQ(editor->GetNoteLevel(64), 0) << "below 1: level 0";
    EXPECT_EQ(editor->GetNoteActivity(60), 20);
    EXPECT_TRUE(editor->isTimerRunning());
    EXPECT_EQ(editor->getTimerInterval(), 60);

    // The image starts out cleared, so an alpha of 0 below means that nothing was painted there.
    juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g(image);
        editor->Paint(g);
    }
    WidgetTest::SaveReference(image, "notecurve_200.png");
    // 60 / 127 * 200 is 94.49, cut to column 94. The octave line of note 12 falls on column 18 in
    // the same way.
    const int x = static_cast<int>(60.0f / 127.0f * 200.0f);
    EXPECT_EQ(image.getPixelAt(x, 150).getAlpha(), 255) << "solid centre column";
    EXPECT_LT(image.getPixelAt(x + 3, 150).getAlpha(), image.getPixelAt(x + 1, 150).getAlpha());
    EXPECT_GT(image.getPixelAt(static_cast<int>(12.0f / 127.0f * 200.0f), 4).getAlpha(), 0) << "octave line";
    EXPECT_EQ(image.getPixelAt(static_cast<int>(12.0f / 127.0f * 200.0f), 5).getAlpha(), 0) << "dotted";

    // The callback is called directly, which spares the test 20 waits of 60 ms. The activity of 20
    // drops to 0 and the timer stops with it.
    for (int tick = 0; tick < 20; ++tick)
        editor->timerCallback();
    EXPECT_EQ(editor->GetNoteActivity(60), 0);
    EXPECT_FALSE(editor->isTimerRunning());
}

TEST_F(NoteCurveTest, DraggingAlwaysRewritesTheCurveAndPaintsAtTwoSizes)
{
    // Twice the default size in both directions. The attribute asks for values on mouse up, yet
    // the curve is expected to be written before the button is released.
    auto editor = Make("max-points='8' set-value-on-mouse-up='1'", 130, 400, 328);
    DraggablePoint& first = *editor->GetPoint(0);
    first.mouseDown(Event(first, {32, 32}, {32, 32}));
    // Moves the left point up by 32 pixels. Point y grows downwards, so y[0] falls below 0.5,
    // while the values sent grow upwards and end up higher on the left.
    first.mouseDrag(Event(first, {32, 32}, {32, 0}));
    EXPECT_THAT(mParams.edits, Contains("data 128 384")) << "written during the drag";
    first.mouseUp(Event(first, {32, 32}, {32, 0}));
    EXPECT_LT(editor->GetCurveData().y[0], 0.5f);
    const std::vector<float> values = Sent();
    EXPECT_GT(values.front(), values.back()) << "higher on the left";

    juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g(image);
        editor->Paint(g);
    }
    WidgetTest::SaveReference(image, "notecurve_400.png");
    EXPECT_GT(image.getPixelAt(200, editor->getHeight() / 2).getAlpha(), 0) << "centred baseline line";
}

} // namespace
