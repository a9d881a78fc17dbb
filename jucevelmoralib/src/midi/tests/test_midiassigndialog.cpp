// The MIDI learn dialog against the real assignment manager: its texts and controls for each
// kind of assignment, where it opens beside a widget, the range sliders with their bubble, the
// relative flag, removal of an assignment (with the record it writes) and its closing.
#include "midilearnguisupport.h"
#include "jucevelmoralib/src/widgets/tests/widgettestsupport.h"

#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/midi/midiassigndialog.h"

#include <gtest/gtest.h>

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace MidiLearnTest;
using ::testing::HasSubstr;

// Builds a single left click without a drag. The position is in the component's own coordinates,
// and the same component serves as event target and originator, so the event can be handed
// straight to mouseDown or mouseUp.
juce::MouseEvent Click(juce::Component& component, int x, int y)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {float(x), float(y)},
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &component, &component, juce::Time::getCurrentTime(), {float(x), float(y)},
                            juce::Time::getCurrentTime(), 1, false);
}

// Puts the dialog and a small widget under one root of 1000 by 700, with a real manager holding an
// empty current configuration. The tests move the widget or change assignments and then open the
// dialog for a parameter.
class DialogTest : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        // The base class is set up first and torn down last, so the log that CountMessages reads
        // covers the dialog's whole life.
        LoggedTest::SetUp();
        mManager.SetMIDIConfig("Currently Used", MidiConfigRecord());
        mManager.SetCurrentMIDIConfig("Currently Used");
        mRoot.setSize(1000, 700);
        mDialog = std::make_unique<ParamMidiAssignDialog>(&mManager, &mGenerator,
                                                          std::vector<std::uint32_t>{kRecordId, kLearnId});
        // Added without being made visible, because the first test expects the dialog to stay
        // hidden until it is opened.
        mRoot.addChildComponent(mDialog.get());
        mWidget.setBounds(5, 5, 40, 40);
        mRoot.addAndMakeVisible(mWidget);
        // MIDI learn counts as on from the start; a later change of this value to 0 closes the
        // dialog.
        mParams.values[kLearnId] = 1.0f;
    }
    void TearDown() override
    {
        // The dialog holds pointers to the manager and the generator, so it is destroyed while
        // both still exist.
        mDialog.reset();
        LoggedTest::TearDown();
    }
    // A failed ASSERT_TRUE returns from this helper alone. The calling test goes on, with the
    // failure recorded.
    void Assign(std::int32_t paramId, std::int32_t controller, std::int32_t channel)
    {
        ASSERT_TRUE(mManager.SetMIDICCAssigned(paramId, controller, channel));
    }

    Params mParams;
    Generator mGenerator{mParams};
    Manager mManager;
    SmartComponent mRoot{"root"};
    SmartComponent mWidget{"Knob"};
    std::unique_ptr<ParamMidiAssignDialog> mDialog;
};

// Checks the state without a controller: the texts are grey, the controls are disabled, and the
// range shows the full 0 to 1.
TEST_F(DialogTest, AnUnassignedParameterShowsGreyedBoundsAndDisabledControls)
{
    ParamMidiAssignDialog& d = *mDialog;
    EXPECT_FALSE(d.isVisible()) << "hidden until opened";
    // -1 means that no parameter has been shown yet.
    EXPECT_EQ(d.GetParamId(), -1);
    EXPECT_EQ(d.SmartComponent::GetName(), "Midi_Assignment_Dialog");
    EXPECT_EQ(d.GetListenerName(), "Midi_Assignment_Dialog_Listener");
    EXPECT_EQ(d.getWidth(), 310);
    EXPECT_EQ(d.getHeight(), 120);
    EXPECT_NEAR(d.GetAlphaHitTestThreshold(), 0.1f, 1e-6f);

    d.OpenForParameter(7, &mWidget);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.GetTitleLabel().getText(), "MIDI Control Setup");
    EXPECT_EQ(d.GetParamLabel().getText(), "Param 7");
    EXPECT_EQ(d.GetLearningLabel().getText(), "Learning...");
    EXPECT_EQ(d.GetStateLabel().getText(), "UNASSIGNED");
    EXPECT_EQ(d.GetControllerLabel().getText(), "");
    for (juce::Label* label : {&d.GetStateLabel(), &d.GetMinLabel(), &d.GetMaxLabel()})
        EXPECT_EQ(label->findColour(juce::Label::textColourId), juce::Colour(0xFF808080u));
    EXPECT_EQ(d.GetMinLabel().getText(), "MIN");
    EXPECT_EQ(d.GetMaxLabel().getText(), "MAX");
    EXPECT_FALSE(d.GetUnassignButton().isEnabled());
    EXPECT_EQ(d.GetUnassignButton().getButtonText(), "UNASSIGN");
    EXPECT_FALSE(d.GetMinSlider().isEnabled());
    EXPECT_FALSE(d.GetMaxSlider().isEnabled());
    EXPECT_EQ(d.GetMinSlider().getValue(), 0.0);
    EXPECT_EQ(d.GetMaxSlider().getValue(), 1.0);
    EXPECT_FALSE(d.GetRelativeToggle().isEnabled());
    // The toggle is on although it is disabled, so for an unassigned parameter its state does not
    // tell of a stored flag.
    EXPECT_TRUE(d.GetRelativeToggle().getToggleState());
    EXPECT_EQ(d.GetRelativeToggle().getButtonText(), "Is Relative");
    // The controls sit where the balloon draws their places.
    EXPECT_EQ(d.GetUnassignButton().getBounds(), juce::Rectangle<int>(110, 75, 80, 20));
    EXPECT_EQ(d.GetMaxSlider().getBounds(), juce::Rectangle<int>(256, 58, 45, 50));
    ASSERT_NE(d.GetQuitButton(), nullptr);
    EXPECT_EQ(d.GetQuitButton()->getBounds(), juce::Rectangle<int>(279, 11, 18, 18));
}

// Opens the dialog once for each kind of controller. Numbers 128 and 129 are named without a
// channel, while ordinary controllers show theirs counted from 1, so channel 2 reads "Ch 3".
TEST_F(DialogTest, EachKindOfControllerIsNamedAndItsCellFillsTheControls)
{
    struct Case
    {
        std::int32_t controller, channel;
        const char* text;
    };
    const Case cases[] = {{128, 0, "Aftertouch"}, {129, 5, "Pitch-bend"}, {7, 2, "CC# 7, Ch 3"}, {74, 0, "CC# 74, Ch 1"}};
    // A new parameter id for each row, starting at 21, so no parameter has two controllers and the
    // dialog has just one cell to show.
    std::int32_t paramId = 20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Assign(++paramId, c.controller, c.channel);
        mManager.SetMIDICCMinMax(0.25f, 0.5f, c.controller, c.channel);
        mManager.SetMIDICCRelative(true, c.controller, c.channel);
        mDialog->OpenForParameter(paramId, &mWidget);
        EXPECT_EQ(mDialog->GetStateLabel().getText(), "ASSIGNED TO:");
        EXPECT_EQ(mDialog->GetControllerLabel().getText(), c.text);
        EXPECT_EQ(mDialog->GetStateLabel().findColour(juce::Label::textColourId), juce::Colours::black);
        EXPECT_TRUE(mDialog->GetUnassignButton().isEnabled());
        EXPECT_TRUE(mDialog->GetMinSlider().isEnabled());
        const MidiAssignmentEntry& cell = mManager.GetCurrentMIDIConfig().Cell(c.controller, c.channel);
        // The sliders show the stored byte, not the number that was passed in: 0.5 is stored as
        // 64, and 64 / 127 is about 0.504.
        EXPECT_DOUBLE_EQ(mDialog->GetMinSlider().getValue(), cell.min / 127.0);
        EXPECT_DOUBLE_EQ(mDialog->GetMaxSlider().getValue(), cell.max / 127.0);
        EXPECT_TRUE(mDialog->GetRelativeToggle().isEnabled());
        EXPECT_TRUE(mDialog->GetRelativeToggle().getToggleState());
        EXPECT_EQ(mDialog->GetController(), c.controller);
        EXPECT_EQ(mDialog->GetChannel(), c.channel);
    }
    // Opening the dialog only reads from the manager; a record sent from here would show up in
    // this list.
    EXPECT_TRUE(mParams.records.empty()) << "showing writes nothing";
}

// Places the widget near each corner of the root and checks the side, the position and the tail.
// The gap is 20 pixels: a widget ending at x 45 puts the dialog at 65, and one starting at x 900
// puts it at 900 - 20 - 310 = 570.
TEST_F(DialogTest, ItOpensBesideTheWidgetWithItsTailTowardsIt)
{
    struct Case
    {
        juce::Rectangle<int> widget;
        juce::Point<int> position;
        // Which side of the widget the dialog is on. With left and above both false it lies to the
        // right and below.
        bool left, above;
        juce::Point<int> tail;   // a pixel of the tail
        juce::Point<int> corner; // the opposite corner, transparent
    };
    const Case cases[] = {
        {{5, 5, 40, 40}, {65, 65}, false, false, {2, 2}, {308, 118}},         // left edge: right, below
        {{900, 600, 40, 40}, {570, 460}, true, true, {307, 117}, {2, 2}},     // lower right: left, above
        {{900, 10, 40, 40}, {570, 70}, true, false, {307, 2}, {2, 117}},      // upper right: left, below
        {{20, 600, 40, 40}, {80, 460}, false, true, {2, 117}, {307, 2}},      // lower left: right, above
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.widget.toString().toStdString());
        mWidget.setBounds(c.widget);
        mDialog->OpenForParameter(7, &mWidget);
        EXPECT_EQ(mDialog->getPosition(), c.position);
        EXPECT_EQ(mDialog->IsPlacedOnLeft(), c.left);
        EXPECT_EQ(mDialog->IsPlacedAbove(), c.above);
        // A cleared image of the dialog's own size, so any alpha above 0 at the tail's pixel comes
        // from the balloon.
        juce::Image image(juce::Image::ARGB, 310, 120, true);
        juce::Graphics graphics(image);
        mDialog->PaintBalloon(graphics);
        EXPECT_GT(image.getPixelAt(c.tail.x, c.tail.y).getAlpha(), 0) << "tail";
        EXPECT_EQ(image.getPixelAt(c.corner.x, c.corner.y).getAlpha(), 0) << "no tail there";
        WidgetTest::SaveReference(GuiTest::PaintToImage(*mDialog), std::string("midiassigndialog_") +
                                                                        (c.left ? "left" : "right") + "_" +
                                                                        (c.above ? "above" : "below") + ".png");
        // Hides the dialog again, so that each row opens it from the closed state.
        mDialog->CloseComponent({});
    }
    EXPECT_EQ(CountMessages("no room"), 0);

    // Inside a parent that is not the top level: the position is the parent's.
    SmartComponent panel("panel");
    // The widget stays in the root while the dialog sits in a panel moved by (100, 50). The same
    // place on screen is therefore (-35, 15) in the panel's coordinates; negative values are valid
    // here.
    panel.setBounds(100, 50, 800, 600);
    mRoot.addAndMakeVisible(panel);
    panel.addChildComponent(mDialog.get());
    mWidget.setBounds(5, 5, 40, 40);
    mDialog->OpenForParameter(7, &mWidget);
    EXPECT_EQ(mDialog->getPosition(), juce::Point<int>(65 - 100, 65 - 50));
    // The panel is local to this test, so the dialog goes back to the root before the panel is
    // destroyed.
    mRoot.addChildComponent(mDialog.get());
}

// The dialog needs 330 pixels beside the widget and 140 above or below it. To the right it would
// end at 220 + 330 = 550 of 400, to the left it would start at 180 - 330 = -150; vertically it
// would end at 260 of 200 or start at -60.
TEST_F(DialogTest, WithoutRoomOnEitherSideItLogsAndUsesZero)
{
    mRoot.setSize(400, 200);
    mWidget.setBounds(180, 80, 40, 40);
    mDialog->OpenForParameter(7, &mWidget);
    EXPECT_EQ(mDialog->getPosition(), juce::Point<int>(0, 0));
    // The two directions are judged and logged separately, and each one falls back to 0.
    EXPECT_EQ(CountMessages("no room for the MIDI assign dialog beside Knob"), 1);
    EXPECT_EQ(CountMessages("no room for the MIDI assign dialog above or below Knob"), 1);
}

// Samples single pixels of the balloon in an image that starts out transparent, so the alpha
// values belong to the balloon alone.
TEST_F(DialogTest, TheBalloonIsPaintedInItsColours)
{
    mWidget.setBounds(5, 5, 40, 40);
    mDialog->OpenForParameter(7, &mWidget);
    juce::Image image(juce::Image::ARGB, 310, 120, true);
    {
        juce::Graphics graphics(image);
        mDialog->PaintBalloon(graphics);
    }
    // The header band lies over the body: both at alpha 232.
    const juce::Colour header = image.getPixelAt(150, 20);
    // Two layers of alpha 232 let through (23 / 255) squared, about 0.8 percent, which leaves 253
    // of 255.
    EXPECT_NEAR(header.getAlpha(), 253, 1);
    EXPECT_NEAR(header.getRed(), 43, 2);
    EXPECT_NEAR(header.getBlue(), 56, 2);
    // An opaque black line separates the header from the body.
    EXPECT_EQ(image.getPixelAt(150, 29), juce::Colours::black);
    const juce::Colour top = image.getPixelAt(150, 31);
    const juce::Colour bottom = image.getPixelAt(150, 100);
    EXPECT_EQ(top.getAlpha(), 232);
    // The body is a gradient that gets darker downwards, from about 47 at the top to about 37 near
    // the bottom.
    EXPECT_NEAR(top.getRed(), 47, 2);
    EXPECT_NEAR(bottom.getRed(), 37, 1);
    const juce::Colour outline = image.getPixelAt(9, 60); // half covered by the 1-pixel stroke
    EXPECT_GT(outline.getAlpha(), 64);
    EXPECT_NEAR(outline.getRed(), 50, 2);
    EXPECT_EQ(image.getPixelAt(305, 60).getAlpha(), 0) << "outside the body";
}

// Moves each slider once and follows the value to the bubble's text and to the byte in the
// manager's cell.
TEST_F(DialogTest, MovingARangeSliderShowsItsValueAndStoresTheCellsBounds)
{
    Assign(7, 7, 2);
    mDialog->OpenForParameter(7, &mWidget);
    // The synchronous notification runs the dialog's handler before setValue returns, so the
    // checks need no message loop.
    mDialog->GetMaxSlider().setValue(0.75, juce::sendNotificationSync);
    EXPECT_EQ(mDialog->GetBubbleText(), "0.75");
    // The bubble belongs to the top-level component and not to the dialog, so the dialog's edges
    // do not clip it.
    EXPECT_EQ(mDialog->GetBubble().getParentComponent(), &mRoot);
    EXPECT_TRUE(mDialog->GetBubble().isVisible());
    const MidiAssignmentEntry& cell = mManager.GetCurrentMIDIConfig().Cell(7, 2);
    // 0.75 * 127 = 95.25 is stored as 95, and 0.5 * 127 = 63.5 is stored as 64. Moving one slider
    // leaves the other bound alone.
    EXPECT_EQ(cell.max, 95);
    EXPECT_EQ(cell.min, 0);
    mDialog->GetMinSlider().setValue(0.5, juce::sendNotificationSync);
    EXPECT_EQ(mDialog->GetBubbleText(), "0.50");
    // The cell is looked up again here, because an edit may give the manager its own copy of a
    // shared record and leave an older reference pointing elsewhere.
    EXPECT_EQ(mManager.GetCurrentMIDIConfig().Cell(7, 2).min, 64);

    // Before any parameter is shown the sliders change nothing.
    ParamMidiAssignDialog fresh(&mManager, &mGenerator, {kRecordId, kLearnId});
    // There is no parameter and so no cell to write to; the empty bubble text shows that the
    // handler returned early.
    fresh.GetMaxSlider().setValue(0.25, juce::sendNotificationSync);
    EXPECT_EQ(fresh.GetBubbleText(), "");
}

// The toggle's new state is written into the cell as 1 or 0.
TEST_F(DialogTest, TheRelativeToggleChangesAnAssignedCellOnly)
{
    Assign(7, 7, 2);
    mDialog->OpenForParameter(7, &mWidget);
    EXPECT_FALSE(mDialog->GetRelativeToggle().getToggleState());
    // The state is set silently and the handler is then called by hand, so it runs once and finds
    // the state that a click would have left.
    mDialog->GetRelativeToggle().setToggleState(true, juce::dontSendNotification);
    mDialog->buttonClicked(&mDialog->GetRelativeToggle());
    EXPECT_EQ(mManager.GetCurrentMIDIConfig().Cell(7, 2).relative, 1);
    mDialog->GetRelativeToggle().setToggleState(false, juce::dontSendNotification);
    mDialog->buttonClicked(&mDialog->GetRelativeToggle());
    EXPECT_EQ(mManager.GetCurrentMIDIConfig().Cell(7, 2).relative, 0);
}

// Gives one parameter two controllers and removes them one click at a time. The first click must
// touch cell (7, 0) alone, send one record and move the display on to the second controller.
TEST_F(DialogTest, UnassignRemovesTheFirstControllerAndWritesAWholeRecord)
{
    // An internal parameter's id has its top bit set: as a float it is not exact.
    const std::uint32_t id = 0x80000005u;
    // The same bits read as a signed number are negative, so an id below 0 is not by itself a sign
    // that there is no parameter.
    const auto paramId = static_cast<std::int32_t>(id);
    // A float has 24 significant bits. Near 2 to the power of 31 its neighbours are at least 256
    // apart, so the final 5 is lost and the id would come back as 0x80000000.
    EXPECT_NE(static_cast<std::uint32_t>(static_cast<double>(static_cast<float>(id))), id);
    Assign(paramId, 7, 0);
    Assign(paramId, 9, 1);
    mDialog->OpenForParameter(paramId, &mWidget);
    EXPECT_EQ(mDialog->GetControllerLabel().getText(), "CC# 7, Ch 1");

    mDialog->buttonClicked(&mDialog->GetUnassignButton());
    ASSERT_EQ(mParams.decoded.size(), 1u) << mParams.Records();
    // An unassignment keeps the parameter id, sets controller and channel to -1 and returns the
    // range to the full 0 to 1.
    const MidiAssignmentMessage expected{paramId, -1, -1, 0.0f, 1.0f, 0};
    EXPECT_EQ(mParams.decoded[0], expected) << mParams.Records();
    EXPECT_FALSE(mParams.recordNotified[0]) << "written without notification";
    // All six values travel together as raw bytes, which keeps the id exact.
    EXPECT_EQ(mParams.data[kRecordId].size(), 24u);
    EXPECT_EQ(mManager.GetCurrentMIDIConfig().Cell(7, 0).IsAssigned(), false);
    EXPECT_EQ(mDialog->GetControllerLabel().getText(), "CC# 9, Ch 2") << "the second one is shown";
    EXPECT_EQ(mDialog->GetController(), 9);

    mDialog->buttonClicked(&mDialog->GetUnassignButton());
    EXPECT_EQ(mDialog->GetStateLabel().getText(), "UNASSIGNED");
}

// The dialog listens to the record parameter and reads the manager again when the record's id is
// the one shown or is -1.
TEST_F(DialogTest, ARecordForTheShownParameterOrForNoneRefreshesIt)
{
    mDialog->OpenForParameter(7, &mWidget);
    // This changes the manager directly. The dialog learns of it only through a record, so its
    // text is out of date until a matching one arrives.
    Assign(7, 7, 2);
    mParams.SetRecordFromHost({8, 7, 2, 0.0f, 1.0f, 0});
    EXPECT_EQ(mDialog->GetStateLabel().getText(), "UNASSIGNED") << "another parameter's record";
    mParams.SetRecordFromHost({7, 7, 2, 0.0f, 1.0f, 0});
    EXPECT_EQ(mDialog->GetControllerLabel().getText(), "CC# 7, Ch 3");
    mManager.SetMIDICCAssigned(7, -1, -1);
    // A record for parameter -1 names no single parameter, so the dialog refreshes whatever it is
    // showing.
    mParams.SetRecordFromHost({-1, -1, -1, 0.0f, 1.0f, 0});
    EXPECT_EQ(mDialog->GetStateLabel().getText(), "UNASSIGNED");
}

// There are two ways to close: the learn parameter going to 0, and a click on the quit button. A
// learn value of 1 leaves the dialog open.
TEST_F(DialogTest, TheEndOfMidiLearnAndTheQuitButtonCloseIt)
{
    mDialog->OpenForParameter(7, &mWidget);
    mParams.SetFromHost(kLearnId, 1.0f);
    EXPECT_TRUE(mDialog->isVisible());
    mParams.SetFromHost(kLearnId, 0.0f);
    EXPECT_FALSE(mDialog->isVisible());
    mParams.SetFromHost(kLearnId, 0.0f);
    EXPECT_FALSE(mDialog->isVisible()) << "hidden: nothing happens";
    EXPECT_EQ(mDialog->GetParamId(), 7) << "the parameter stays set";

    // Opening again for the same parameter works although the parameter id was kept after closing.
    mDialog->OpenForParameter(7, &mWidget);
    Button* quit = mDialog->GetQuitButton();
    // The test has no real pointer over the button, so the hover state is forced before the click
    // is sent.
    quit->SetForcedHover(true);
    quit->mouseDown(Click(*quit, 2, 2));
    quit->mouseUp(Click(*quit, 2, 2));
    EXPECT_FALSE(mDialog->isVisible());
}

// The texts are filled in before the widget's state decides whether the dialog appears, so they
// are right even while it stays hidden.
TEST_F(DialogTest, ADisabledWidgetGetsItsTextsButNoDialog)
{
    Assign(7, 7, 2);
    mWidget.setEnabled(false);
    mDialog->OpenForParameter(7, &mWidget);
    EXPECT_FALSE(mDialog->isVisible());
    EXPECT_EQ(mDialog->GetControllerLabel().getText(), "CC# 7, Ch 3");
}

} // namespace
