/*
 * Exercises the envelope editor from XML to pixels: role matching, refused attributes, layout,
 * status handling, dragging and painting. The fixture builds each editor through the component
 * registry, lays it out in a parent and then drives it through host values or synthetic mouse
 * events. Results are read from the point centres, from the parameter values and from the log of
 * edits kept by mParams. Most expected numbers follow from an editor of 300 by 128 with points of
 * 64 and times at 0.5.
 */
#include "../../tests/widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/adsr/adsrenvelope.h"

#include <gmock/gmock.h>

namespace {

using namespace Velmora::JuceVelmoraLib;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// 0 attack, 1 decay, 2 sustain, 3 release, 4 delay (optional), 5 the phase, 6 its position.
std::string Params(bool delay)
{
    // The editor finds its roles by words within the titles, so the "Env1" prefix and the order of
    // the entries do not matter. Leaving the delay out gives three segments instead of four.
    std::string xml = "<multiple_params param='0' title='Env1 attack'/><multiple_params param='1' title='Env1 decay'/>"
                      "<multiple_params param='2' title='Env1 sustain'/><multiple_params param='3' title='Env1 release'/>"
                      "<multiple_params param='5' title='Env1 feedback_current_phase'/>"
                      "<multiple_params param='6' title='Env1 feedback_phase_position'/>";
    if (delay)
        xml += "<multiple_params param='4' title='Env1 delay'/>";
    return xml;
}

// Both positions are in the frame of the component c, so a press at (32, 32) hits the middle of a
// 64-pixel point.
juce::MouseEvent Event(juce::Component& c, juce::Point<float> down, juce::Point<float> now,
                       juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent(source, now, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), down,
                            juce::Time::getCurrentTime(), 1, false);
}

class ADSRTest : public WidgetTest::WidgetFixture
{
protected:
    // Values are reset to 0.5 before the editor is created, so each editor starts from the same
    // shape whatever an earlier one in the test left behind.
    std::unique_ptr<ADSREnvelope> Make(const std::string& attributes, bool delay = false, int width = 300,
                                       int height = 128)
    {
        mParams.values[0] = 0.5f;
        mParams.values[1] = 0.5f;
        mParams.values[2] = 0.5f;
        mParams.values[3] = 0.5f;
        GuiTest::XmlFragment fragment("<adsrenvelope fg-color='FF60D0FF' " + attributes + ">" + Params(delay) +
                                      "</adsrenvelope>");
        auto component = DirovirarizOV::ComponentRegistry::Instance().Create("adsrenvelope", fragment.Root(), "adsr",
                                                                              mContext);
        // Ownership moves to the typed pointer; the release that follows keeps the first pointer
        // from deleting the editor as well.
        std::unique_ptr<ADSREnvelope> editor(dynamic_cast<ADSREnvelope*>(component.get()));
        EXPECT_NE(editor, nullptr);
        component.release();
        // The builder applies the common attributes; here the line colour is set directly.
        editor->SetForegroundColour(juce::Colour(0xFF60D0FF));
        // The parent is needed because the last point's position is reported as a share of its
        // width. Bounds come before UpdateAfterChildrenLoading, which takes the current height as
        // reference for scaling.
        mParent.setSize(width, height);
        mParent.addAndMakeVisible(editor.get());
        editor->setBounds(0, 0, width, height);
        editor->UpdateAfterChildrenLoading();
        // Drops the edits made during setup, so a test sees just its own.
        mParams.edits.clear();
        return editor;
    }
    // Calls the factory directly, since the refusals tested here come before any layout. Returns
    // the error text, or "accepted" when nothing was thrown.
    std::string Refusal(const std::string& attributes, const std::string& params)
    {
        GuiTest::XmlFragment fragment("<adsrenvelope " + attributes + ">" + params + "</adsrenvelope>");
        try
        {
            ADSREnvelope::Create(fragment.Root(), "adsr", mContext);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "accepted";
    }
    juce::Image PaintEditor(ADSREnvelope& editor)
    {
        // Starts out transparent, so a pixel's alpha tells whether something was drawn there.
        // Calling Paint directly leaves out the child points, which would cover the line.
        juce::Image image(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g(image);
        editor.Paint(g);
        return image;
    }

    SmartComponent mParent{"parent"};
};

// "releaseLevel" also contains "release", and "initialPeak" differs from "peak" by its capital;
// "Attack" shows that case counts.
TEST(ADSRRoles, NamesTakeTheFirstRoleWordTheyContain)
{
    const std::pair<const char*, int> cases[] = {
        {"Env1 attack", ADSREnvelope::kAttack},          {"Env1 release", ADSREnvelope::kRelease},
        {"Env1 releaseLevel", ADSREnvelope::kReleaseLevel}, {"Env1 att_curve", ADSREnvelope::kAttackCurve},
        {"Env1 initialPeak", ADSREnvelope::kInitialPeak}, {"Env1 peak", ADSREnvelope::kPeak},
        {"Env1 Attack", -1},                              {"cutoff", -1},
    };
    for (const auto& [name, role] : cases)
        EXPECT_EQ(ADSREnvelope::RoleOfName(name), role) << name;
}

TEST_F(ADSRTest, RefusesMissingRolesAndASustainLeavingNoSegment)
{
    EXPECT_THAT(Refusal("", "<multiple_params param='0' title='attack'/>"),
                HasSubstr("unable to find mandatory parameter(s) : attack, decay, sustain, release"));
    // The sustain would take 3 / 3 of the width. With a delay the same size is 3 / 4 and leaves a
    // quarter for the time segments.
    EXPECT_THAT(Refusal("sustain-style='line' sustain-size='3'", Params(false)), HasSubstr("sustain-size must lie in [0, 3)"));
    EXPECT_THAT(Refusal("sustain-style='line' sustain-size='-1'", Params(false)), HasSubstr("sustain-size"));
    EXPECT_EQ(Refusal("sustain-style='line' sustain-size='3'", Params(true)), "accepted") << "four segments with delay";
    EXPECT_EQ(Refusal("sustain-style='line' sustain-size='0.5'", Params(false)), "accepted");
}

TEST_F(ADSRTest, SegmentsTakeAThirdOrAQuarterAndSustainSetsTheLevel)
{
    auto editor = Make("");
    // Linear mapping 0..1: a time of 0.5 takes half of one third of the width.
    EXPECT_FLOAT_EQ(editor->GetRolePosition(ADSREnvelope::kAttack), 50.0f);
    EXPECT_EQ(editor->GetEnvelopePoint(2)->GetCentre().x, 50);
    EXPECT_EQ(editor->GetEnvelopePoint(3)->GetCentre().x, 100);
    EXPECT_EQ(editor->GetEnvelopePoint(4)->GetCentre().x, 150);
    mParams.SetFromHost(2, 1.0f);
    // The level range is 128 - 32 = 96, so a full sustain is at y = 128 - 96 = 32.
    EXPECT_EQ(editor->GetEnvelopePoint(3)->GetCentre().y, 32) << "half a point below the top";
    mParams.SetFromHost(2, 0.0f);
    EXPECT_EQ(editor->GetEnvelopePoint(3)->GetCentre().y, 128) << "on the bottom edge";

    auto withDelay = Make("", true);
    EXPECT_FLOAT_EQ(withDelay->GetRolePosition(ADSREnvelope::kAttack), 37.5f) << "a quarter with a delay";
    auto rates = Make("using-rates='1'");
    // The attack goes from 0.5 to 1 here, so the zero length comes from a live update and not from
    // the first layout.
    mParams.SetFromHost(0, 1.0f);
    EXPECT_FLOAT_EQ(rates->GetRolePosition(ADSREnvelope::kAttack), 0.0f) << "a rate of 1 is a zero-length segment";
}

// With "inset-points", the points at the ends of their travel (no attack, the top, a release to
// the bottom) keep a hovered point's whole disc inside the editor, and the segments keep their
// share of the width left between the insets; a drag reads back through the same frame.
TEST_F(ADSRTest, InsetPointsStayWholeInsideTheEditor)
{
    auto editor = Make("inset-points='1'");
    // The start point sits at the left edge of the inner frame, so its centre gives the inset
    // without reading a private field.
    const int inset = editor->GetEnvelopePoint(0)->GetCentre().x;
    const float hovered = DraggablePoint::kHoverRatio * static_cast<float>(editor->GetEnvelopePoint(2)->getWidth());
    EXPECT_GE(static_cast<float>(inset), hovered / 2.0f) << "the start point's centre";
    mParams.SetFromHost(0, 0.0f); // no attack: the peak at the start
    mParams.SetFromHost(2, 0.0f); // sustain on the floor
    mParams.SetFromHost(3, 1.0f); // the longest release
    for (int i = 1; i <= 4; ++i)
    {
        const juce::Point<int> centre = editor->GetEnvelopePoint(i)->GetCentre();
        // The points stay at their normal size in this test; the larger disc stands for what a
        // hovered point would cover.
        const juce::Rectangle<float> disc = juce::Rectangle<float>(hovered, hovered).withCentre(centre.toFloat());
        EXPECT_TRUE(editor->getLocalBounds().toFloat().contains(disc)) << "point " << i << " at " << centre.toString();
    }
    EXPECT_EQ(editor->GetEnvelopePoint(3)->GetCentre().y, 128 - inset) << "the floor, an inset above the edge";
    // A decay of 0.5: half of a third of what the insets leave.
    mParams.SetFromHost(1, 0.5f);
    // The attack is 0, so the peak is at the frame's start and the decay is cut to a whole pixel
    // just once, matching the integer division.
    EXPECT_EQ(editor->GetEnvelopePoint(3)->GetCentre().x - editor->GetEnvelopePoint(2)->GetCentre().x,
              (300 - 2 * inset) / 6);
    const juce::Image image = PaintEditor(*editor);
    WidgetTest::SaveReference(image, "adsr_inset.png");
    // Dragging the sustain point to the bottom edge writes a sustain of 0.
    DraggablePoint* sustain = editor->GetEnvelopePoint(3);
    // Lifts the sustain off the floor first; it was already 0, and the drag would otherwise prove
    // nothing.
    mParams.SetFromHost(2, 0.5f);
    const juce::Point<float> from = sustain->getLocalBounds().getCentre().toFloat();
    sustain->mouseDown(Event(*sustain, from, from));
    // 200 pixels down goes well past the bottom of the editor, so the level fraction is also shown
    // to be clamped at 0.
    sustain->mouseDrag(Event(*sustain, from, from + juce::Point<float>(0.0f, 200.0f)));
    sustain->mouseUp(Event(*sustain, from, from + juce::Point<float>(0.0f, 200.0f)));
    EXPECT_FLOAT_EQ(mParams.values[2], 0.0f);
}

TEST_F(ADSRTest, StatusSlotPicksTheEditorByIndexAndStatusesGateTheMouse)
{
    auto editor = Make("index='3'");
    std::vector<std::string> sent;
    // Attached after the editor is built, so a signal sent during setup is not counted.
    WidgetTest::Record(*editor, "SendLastPtPosition", sent);
    editor->SetEnvelopeStatus(1);
    editor->SendLastPtPosition();
    EXPECT_TRUE(sent.empty()) << "status 1 emits nothing";
    DirovirarizOV::SignalSlotEntry slot;
    ASSERT_TRUE(editor->GetSlot("adsrenvelope_status", slot));
    auto call = [&](int envelope, int status) {
        // The cast must name the exact function type stored in the slot, otherwise any_cast
        // throws.
        boost::any_cast<std::function<void(int, int)>>(slot.mValue)(envelope, status);
    };
    // Index 3 answers to envelope 2, so a call for envelope 1 must leave the status alone.
    call(1, 3);
    EXPECT_EQ(editor->GetEnvelopeStatus(), 1) << "another envelope's status";
    call(2, 3);
    EXPECT_EQ(editor->GetEnvelopeStatus(), 3);
    // Switching to status 3 sends the position by itself, once. The last point is centred at 150,
    // so it spans 118 to 182, and 182 / 300 is 0.607.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_THAT(sent[0], HasSubstr("SendLastPtPosition(0.607)")) << "right edge of P4 (118 + 64) over 300";
    const juce::Point<int> onPoint = editor->GetEnvelopePoint(2)->getBounds().getCentre();
    EXPECT_TRUE(editor->hitTest(onPoint.x, onPoint.y));
    EXPECT_FALSE(editor->hitTest(250, 5)) << "empty space lets clicks through";
    call(2, 0);
    EXPECT_FALSE(editor->hitTest(onPoint.x, onPoint.y)) << "status 0 ignores clicks";
    EXPECT_FALSE(editor->GetEnvelopePoint(2)->isVisible());
    // The scroll adapters remain reachable at status 0. Index 0 is the fixed start point and is
    // not offered.
    EXPECT_NE(editor->GetPoint(4), nullptr);
    EXPECT_EQ(editor->GetPoint(0), nullptr);
}

TEST_F(ADSRTest, ShiftDragMovesTheBoundaryBetweenAttackAndDecay)
{
    auto editor = Make("shift-drag-enable='1'");
    DraggablePoint& p2 = *editor->GetEnvelopePoint(2);
    const int p3Before = editor->GetEnvelopePoint(3)->GetCentre().x;
    const juce::ModifierKeys shift(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    p2.mouseDown(Event(p2, {32, 32}, {32, 32}, shift));
    // 20 pixels to the right takes the peak's centre from 50 to 70. A full segment is 100 pixels,
    // so the attack reads 0.7 and the decay keeps the remaining 30 pixels up to point 3.
    p2.mouseDrag(Event(p2, {32, 32}, {52, 32}, shift));
    p2.mouseUp(Event(p2, {32, 32}, {52, 32}, shift));
    // Attack 50 -> 70 px of 100, decay 50 -> 30.
    EXPECT_NEAR(mParams.values[0], 0.7f, 1e-5f);
    EXPECT_NEAR(mParams.values[1], 0.3f, 1e-5f);
    EXPECT_EQ(p2.GetCentre().x, 70);
    EXPECT_EQ(editor->GetEnvelopePoint(3)->GetCentre().x, p3Before) << "the decay's end stays";
    // A shift drag still has to reach the host, and within the gestures opened at the press.
    EXPECT_THAT(mParams.edits, Contains("perform 0 0.7000"));
    EXPECT_TRUE(WidgetTest::WritesInsideGestures(mParams.edits));
}

TEST_F(ADSRTest, AnEnvelopeDestroyedDuringADragEndsItsEdits)
{
    auto editor = Make("shift-drag-enable='1'");
    DraggablePoint& p2 = *editor->GetEnvelopePoint(2);
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    // Shift dragging is enabled but the key is not held, so this is a plain drag: the attack alone
    // goes to 70 / 100.
    p2.mouseDown(Event(p2, {32, 32}, {32, 32}, left));
    p2.mouseDrag(Event(p2, {32, 32}, {52, 32}, left));
    ASSERT_THAT(mParams.edits, Contains("perform 0 0.7000"));
    // No mouseUp was sent; the destructor is what closes the open gesture.
    editor.reset();
    EXPECT_TRUE(WidgetTest::WritesInsideGestures(mParams.edits));
}

TEST_F(ADSRTest, PaintsLineFillAndPhaseDotAtTwoSizes)
{
    // Each size is its own reference height, so the line stays equally thick and the points
    // equally large while the geometry doubles.
    for (int scale : {1, 2})
    {
        auto editor = Make("", false, 300 * scale, 128 * scale);
        // Must come before the phase value, because the phase index is worked out from the number
        // of steps: 6 * 0.4 = 2.4, cut to 2.
        mParams.discrete[5] = 6;
        mParams.SetFromHost(5, 2.0f / 5.0f); // decay segment (index 2, +1 without delay)
        mParams.SetFromHost(6, 0.5f);
        const juce::Image image = PaintEditor(*editor);
        WidgetTest::SaveReference(image, "adsr_" + std::to_string(300 * scale) + ".png");
        const juce::Point<int> p3 = editor->GetEnvelopePoint(3)->GetCentre();
        EXPECT_GT(image.getPixelAt(p3.x, p3.y).getAlpha(), 200) << "line through the sustain point";
        // An editable envelope fills the area under its line with alpha 25; three pixels above the
        // bottom edge is clear of the line itself.
        EXPECT_NEAR(image.getPixelAt(p3.x, editor->getHeight() - 3).getAlpha(), 25, 3) << "fill under the curve";
        // The release ends at half the width, so the top right corner stays empty.
        EXPECT_EQ(image.getPixelAt(editor->getWidth() - 5, 5).getAlpha(), 0);
        // The dot halfway along the decay segment.
        const juce::Point<int> p2 = editor->GetEnvelopePoint(2)->GetCentre();
        // There is no curve parameter, so the decay is straight and the dot's centre is the
        // midpoint of the two points. The foreground colour is opaque, hence 255.
        EXPECT_EQ(image.getPixelAt((p2.x + p3.x) / 2, (p2.y + p3.y) / 2).getAlpha(), 255) << "phase dot";
    }
}

} // namespace
