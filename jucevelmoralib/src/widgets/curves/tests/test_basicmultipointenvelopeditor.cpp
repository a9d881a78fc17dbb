/*
 * Checks the multi-point envelope editor bound to a flat parameter list: how positions and titles
 * in that list become points, bends and named roles, and how mouse gestures become parameter
 * edits. Make first fills the fake store with a four-point envelope, then builds the editor and
 * clears the edits recorded so far. Tests then drag points or send host values and compare pixel
 * positions, the edit log or a painted image. Parameter ids and list positions differ for the
 * named roles, and the assertions use both.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/curves/basicmultipointenvelopeditor.h"

#include <gmock/gmock.h>

#include <stdexcept>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The ids of the named roles start at 30, clear of the layout's ids 0 to 22. In the list they
// follow the layout directly, so the id 30 stands at position 23.
constexpr std::uint32_t kCount = 30;
constexpr std::uint32_t kRandX3 = 31;
constexpr std::uint32_t kSnap = 32;
constexpr std::uint32_t kLink = 33;
constexpr std::uint32_t kPhase = 34;
constexpr std::uint32_t kPhaseSegment = 35;

// Parameters 0 .. 2·max - 1 are the x/y pairs, then the max - 1 bends, then the named roles.
std::string Params(int maxPoints, bool bends, int leaveOut = 0)
{
    std::string xml;
    // With 8 points and bends this is 16 + 7 = 23 entries. leaveOut takes entries off the end, so
    // 1 drops the last bend.
    const int layout = 2 * maxPoints + (bends ? maxPoints - 1 : 0) - leaveOut;
    for (int k = 0; k < layout; ++k)
        xml += "<multiple_params param='" + std::to_string(k) + "' title='Env " + std::to_string(k) + "'/>";
    return xml;
}

// The order matters: after 23 layout entries, RandX3 lands at position 24, which a test checks by
// number.
const std::string kRoles = "<multiple_params param='30' title='EnvelopLastActivePointIndex'/>"
                           "<multiple_params param='31' title='RandX3'/>"
                           "<multiple_params param='32' title='Env Snap To Grid'/>"
                           "<multiple_params param='33' title='Env LinkFirstAndLast'/>"
                           "<multiple_params param='34' title='Env Feedback Current Phase'/>"
                           "<multiple_params param='35' title='Env Current Phase Position'/>";

juce::MouseEvent Event(juce::Component& c, juce::Point<float> down, juce::Point<float> now)
{
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent(source, now, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1,
                            false);
}

class BoundEnvelopeTest : public WidgetTest::WidgetFixture
{
protected:
    // Four points (count step 3 of 8) at x 0, 0.25, 0.5, 1.
    std::unique_ptr<BasicMultiPointEnvelopEditor> Make(const std::string& attributes, int width = 400,
                                                       int height = 164, const std::string& params = {})
    {
        // The eight steps stand for one to eight points, so step 3, stored as 3 / 7, means four
        // points.
        mParams.discrete[kCount] = 8;
        mParams.values[kCount] = 3.0f / 7.0f;
        const float xs[] = {0.0f, 0.25f, 0.5f, 1.0f};
        const float ys[] = {0.0f, 1.0f, 0.5f, 0.0f};
        for (int i = 0; i < 4; ++i)
        {
            // Point i keeps x at id 2i and y at 2i + 1; point 2 is therefore ids 4 and 5.
            mParams.values[static_cast<std::uint32_t>(2 * i)] = xs[i];
            mParams.values[static_cast<std::uint32_t>(2 * i + 1)] = ys[i];
        }
        for (std::uint32_t j = 16; j < 23; ++j)
            mParams.values[j] = 0.5f;
        // An empty params string selects the complete default list, so a test for an incomplete
        // list has to pass a non-empty one.
        const std::string xml = "<multisegment segment-color='FF40E080' max-points='8' " + attributes + ">" +
                                (params.empty() ? Params(8, true) + kRoles : params) + "</multisegment>";
        GuiTest::XmlFragment fragment(xml);
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create("multisegment", fragment.Root(), "env",
                                                                              mContext);
        auto* editor = dynamic_cast<BasicMultiPointEnvelopEditor*>(component.get());
        EXPECT_NE(editor, nullptr) << "the element builds the bound editor";
        component.release();
        std::unique_ptr<BasicMultiPointEnvelopEditor> owned(editor);
        owned->setSize(width, height);
        owned->UpdateAfterChildrenLoading();
        // Drops whatever was recorded during construction, so the tests see only the edits of
        // their own gestures.
        mParams.edits.clear();
        return owned;
    }
    // Returns the message of the exception thrown while building, or "accepted" if there was none.
    std::string Refusal(const std::string& attributes, const std::string& params)
    {
        try
        {
            Make(attributes, 400, 164, params);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "accepted";
    }
    // Moves a point by dx and dy in one step. The press at (32, 32) is relative to the point
    // itself and serves only as the start of the distance.
    void Drag(DraggablePoint& point, float dx, float dy)
    {
        point.mouseDown(Event(point, {32, 32}, {32, 32}));
        point.mouseDrag(Event(point, {32, 32}, {32 + dx, 32 + dy}));
        point.mouseUp(Event(point, {32, 32}, {32 + dx, 32 + dy}));
    }
};

TEST_F(BoundEnvelopeTest, EightPointLayoutRolesAndPointCount)
{
    auto editor = Make("");
    const std::vector<int>& points = editor->GetPointParams();
    ASSERT_EQ(points.size(), 16u);
    EXPECT_EQ(points.front(), 0);
    EXPECT_EQ(points.back(), 15);
    EXPECT_THAT(editor->GetBendParams(), ElementsAre(16, 17, 18, 19, 20, 21, 22));
    // All sixteen slots exist although one random parameter is given. They run parallel to the
    // point parameters, so x of point 2 is slot 2 * 2 = 4.
    ASSERT_EQ(editor->GetRandomParams().size(), 16u);
    EXPECT_EQ(editor->GetRandomParams()[4], 24) << "RandX3 is the x randomness of point 2 (position 24)";
    EXPECT_EQ(editor->GetPointCountParam(), 23);
    EXPECT_EQ(editor->GetPointCount(), 4) << "step 3 of 8";

    // A fifth point added with a click writes 4/7 inside one gesture per parameter.
    editor->mouseDown(Event(*editor, {300, 82}, {300, 82}));
    editor->mouseUp(Event(*editor, {300, 82}, {300, 82}));
    EXPECT_EQ(editor->GetPointCount(), 5);
    EXPECT_THAT(mParams.edits, Contains("perform 30 0.5714"));
    EXPECT_THAT(mParams.edits, Contains("begin 30"));
    EXPECT_THAT(mParams.edits, Contains("end 30"));
    const auto begin = std::find(mParams.edits.begin(), mParams.edits.end(), "begin 30");
    const auto perform = std::find(mParams.edits.begin(), mParams.edits.end(), "perform 30 0.5714");
    const auto end = std::find(mParams.edits.begin(), mParams.edits.end(), "end 30");
    // The edits are logged in call order, so comparing iterators proves that the value is sent
    // between the begin and the end of its gesture.
    EXPECT_TRUE(begin < perform && perform < end);
    EXPECT_EQ(std::count(mParams.edits.begin(), mParams.edits.end(), "begin 30"), 1);
}

TEST_F(BoundEnvelopeTest, RefusesMissingPointCountAndShortParameterLists)
{
    EXPECT_THAT(Refusal("", Params(8, true)), HasSubstr("EnvelopLastActivePointIndex is required"));
    // The list still has 22 + 6 = 28 entries, so the refusal shows that titled roles don't fill a
    // missing layout place.
    EXPECT_THAT(Refusal("", Params(8, true, 1) + kRoles), HasSubstr("8 points need 23 parameters"));
    EXPECT_EQ(Refusal("has-tension='0'", Params(8, false) + kRoles), "accepted") << "no bends without tension";
    // Only the refusal is checked here, not its wording: the list is complete, so the attribute
    // value 2 is the cause.
    EXPECT_THAT(Refusal("has-tension='2'", Params(8, true) + kRoles), Not("accepted"));
}

TEST_F(BoundEnvelopeTest, SnapsToAPositiveGridOnly)
{
    auto editor = Make("grid-size='8'");
    // Snapping is switched on by a host value after the editor is built, so the editor has to
    // follow the parameter at run time.
    mParams.SetFromHost(kSnap, 1.0f);
    DraggablePoint& point = *editor->GetPoint(1); // at x = 100, between 0 and 200
    // Eight cells over 400 pixels are 50 pixels each, so the snap range is 0.2 * 50 = 10 pixels.
    // The drag ends at 100 - 48 = 52, only 2 away from a line.
    Drag(point, -48, 0);
    EXPECT_EQ(point.GetCentre().x, 50) << "52 is within 0.2 cells of 50";
    // Starts from the snapped 50 and ends at 60, a full 10 pixels from the line, which is no
    // longer inside the range.
    Drag(point, 10, 0);
    EXPECT_EQ(point.GetCentre().x, 60) << "60 is not";

    // Make stores the point values again, so point 1 of this second editor also starts at x = 100.
    auto noGrid = Make("grid-size='0'");
    mParams.SetFromHost(kSnap, 1.0f);
    DraggablePoint& other = *noGrid->GetPoint(1);
    Drag(other, -48, 0);
    EXPECT_EQ(other.GetCentre().x, 52) << "no grid: no snapping";
}

TEST_F(BoundEnvelopeTest, LinkedEndsMoveTogetherAndWriteAtOnce)
{
    auto editor = Make("link-first-last='1' set-value-on-mouse-up='1'");
    DraggablePoint& last = *editor->GetPoint(3);
    last.mouseDown(Event(last, {32, 32}, {32, 32}));
    last.mouseDrag(Event(last, {32, 32}, {32, -18})); // 50 px up: y 0 -> 0.5
    // Checked before the release: the linked end has to follow during the drag, not only when the
    // gesture ends.
    EXPECT_EQ(editor->GetPoint(0)->GetCentre().y, last.GetCentre().y);
    EXPECT_THAT(mParams.edits, Contains("perform 1 0.5000")) << "the first point's y is written at once";
    // Parameter 7 is the y of point 3 (2 * 3 + 1). set-value-on-mouse-up holds it back, whereas
    // the linked point's parameter 1 is not delayed.
    EXPECT_THAT(mParams.edits, Not(Contains("perform 7 0.5000"))) << "the dragged point waits for the release";
    last.mouseUp(Event(last, {32, 32}, {32, -18}));
    EXPECT_THAT(mParams.edits, Contains("perform 7 0.5000"));
    EXPECT_FALSE(editor->CanRemoveLastPoint());
}

TEST_F(BoundEnvelopeTest, PaintsGridEnvelopeAndPhaseDotAtTwoSizes)
{
    for (int scale : {1, 2})
    {
        auto editor = Make("grid-size='8'", 400 * scale, 164 * scale);
        mParams.SetFromHost(kPhase, 0.5f);
        // The step count has to be known before the next value arrives, since 2 / 7 means step 2
        // only with eight steps.
        mParams.discrete[kPhaseSegment] = 8;
        mParams.SetFromHost(kPhaseSegment, 2.0f / 7.0f); // the segment that ends on point 2
        const juce::Rectangle<float> dot = editor->PhaseDotRectangle();
        EXPECT_FALSE(dot.isEmpty());
        juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        {
            juce::Graphics g(image);
            editor->Paint(g);
        }
        WidgetTest::SaveReference(image, "multisegment_" + std::to_string(400 * scale) + ".png");
        const juce::Point<int> centre = dot.getCentre().toInt();
        // Full opacity tells the dot apart from the grid, which is painted at alpha 0.1.
        EXPECT_EQ(image.getPixelAt(centre.x, centre.y).getAlpha(), 255) << "phase dot";
        // One eighth of the width is 50 * scale, and 0.1 * 255 rounds to 26, which is 0x1A. Row 2
        // lies near the top edge, away from the envelope's points in that part.
        EXPECT_EQ(image.getPixelAt(50 * scale, 2).getAlpha(), 0x1A) << "grid line at 1/8, alpha 0.1";
        EXPECT_EQ(image.getPixelAt(50 * scale + 3, 2).getAlpha(), 0) << "between grid lines";
        // The phase stays at 0.5, so the segment alone decides whether there is a dot.
        mParams.SetFromHost(kPhaseSegment, 0.0f);
        EXPECT_TRUE(editor->PhaseDotRectangle().isEmpty()) << "segment 0 hides the dot";
    }
}

} // namespace
