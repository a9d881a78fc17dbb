/*
 * Drives parameter-bound buttons built from XML fragments and checks the edits they write, the
 * state they show and the signals they emit. Make builds a button against the fixture's context
 * and Click sends it a press and a release. Both directions of the binding meet in mParams: its
 * edits list logs what a button writes as text, and SetFromHost pushes a value towards the button.
 * Expectations compare whole logs, so a test clears mParams.edits when only the next action should
 * count. Later tests step through discrete values with one button and carry a single press across
 * a row of buttons.
 */
#include "widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/widgets/buttons/buttoncontrolled.h"
#include "jucevelmoralib/src/widgets/buttons/circularbutton.h"
#include "jucevelmoralib/src/widgets/selectors/clickanddragselector.h"

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using WidgetTest::MouseAt;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Log = std::vector<std::string>;

// The XML literals (param='7') and the begin and end strings below repeat this number by hand, so
// all of them have to change together.
constexpr std::uint32_t kId = 7;

class ButtonControlledTest : public WidgetTest::WidgetFixture
{
protected:
    // Builds a T through its own static Create, so the same helper serves both button classes. The
    // caller owns the result, and the edit log is empty on return.
    template <class T = ButtonControlled>
    std::unique_ptr<T> Make(const std::string& xml)
    {
        GuiTest::XmlFragment fragment(xml);
        std::unique_ptr<SmartComponent> component = T::Create(fragment.Root(), "bc", mContext);
        std::unique_ptr<T> owned(dynamic_cast<T*>(component.release()));
        EXPECT_NE(owned, nullptr);
        // Large enough to contain the point (2, 2) that Click uses.
        owned->setSize(20, 10);
        owned->UpdateAfterChildrenLoading();
        // Drops whatever building and loading may have written, so the first expectation sees the
        // test's own actions alone.
        mParams.edits.clear();
        return owned;
    }
    void Click(Button& button)
    {
        // Synthetic events do not move the real pointer, so the hover state is forced before the
        // press.
        button.SetForcedHover(true);
        button.mouseDown(MouseAt(button, 2, 2));
        button.mouseUp(MouseAt(button, 2, 2));
    }
    // Formats a value just as the edit log does, so 0.25 gives "perform 7 0.2500". Four decimals
    // let fractions such as 1/3 be compared as text (0.3333).
    static std::string Perform(float value)
    {
        char text[64];
        std::snprintf(text, sizeof text, "perform %u %.4f", kId, static_cast<double>(value));
        return text;
    }
    const std::string begin = "begin 7";
    const std::string end = "end 7";
};

TEST_F(ButtonControlledTest, AToggleClickWritesOnThenOffInsideGestures)
{
    auto button = Make("<buttoncontrolled param='7'/>");
    Click(*button);
    EXPECT_THAT(mParams.edits, ElementsAre(begin, Perform(1.0f), end));
    EXPECT_TRUE(button->GetState());
    mParams.edits.clear();
    Click(*button);
    EXPECT_THAT(mParams.edits, ElementsAre(begin, Perform(0.0f), end));
    EXPECT_FALSE(button->GetState());
    // One entry per click; touches is not cleared between the clicks, so the list covers the whole
    // test.
    EXPECT_THAT(mParams.touches, ElementsAre("left", "left"));
}

TEST_F(ButtonControlledTest, AMonostableButtonWritesOnAtThePressAndOffAtTheRelease)
{
    auto button = Make("<buttoncontrolled param='7' monostable='1'/>");
    button->SetForcedHover(true);
    button->mouseDown(MouseAt(*button, 2, 2));
    // The press alone already makes a complete gesture, closed before the button is released.
    EXPECT_THAT(mParams.edits, ElementsAre(begin, Perform(1.0f), end));
    button->mouseUp(MouseAt(*button, 2, 2));
    // The log was not cleared after the press, so it holds both gestures in order.
    EXPECT_THAT(mParams.edits, ElementsAre(begin, Perform(1.0f), end, begin, Perform(0.0f), end));
    EXPECT_FALSE(button->GetState());
}

TEST_F(ButtonControlledTest, AnOffValueAboveZeroReadsAsOff)
{
    // A continuous parameter whose "off" value is 0.25: switching off must stay off.
    auto button = Make("<buttoncontrolled param='7' state-off-value='0.25'/>");
    // Puts the parameter exactly on the off value through the host path, which notifies the
    // button.
    mParams.SetFromHost(kId, 0.25f);
    EXPECT_FALSE(button->GetState());
    Click(*button);
    EXPECT_TRUE(button->GetState());
    mParams.edits.clear();
    Click(*button);
    EXPECT_THAT(mParams.edits, ElementsAre(begin, Perform(0.25f), end));
    EXPECT_FALSE(button->GetState()) << "the notification of 0.25 must not show the button on again";
    // With an off value set, off is a match and not a threshold: 0.0 lies below 0.25 and still
    // shows on, because it differs from the off value.
    const std::pair<float, bool> table[] = {{0.0f, true}, {0.25f, false}, {0.6f, true}, {1.0f, true}};
    for (const auto& [value, on] : table)
    {
        mParams.SetFromHost(kId, value);
        EXPECT_EQ(button->GetState(), on) << value;
    }
}

TEST_F(ButtonControlledTest, DiscreteOnIndexShowsOnExactlyAtThatIndex)
{
    // The count is set before Make because the on value is expected right after building. Four
    // values sit at 0, 1/3, 2/3 and 1, so index 2 becomes 2 / (4 - 1) = 2/3.
    mParams.discrete[kId] = 4;
    auto button = Make("<buttoncontrolled param='7' state-on-discrete-value='2'/>");
    EXPECT_FLOAT_EQ(button->GetStateOnValue(), 2.0f / 3.0f);
    // 1.0 is above the on value and still shows off, so a plain "at least" comparison would fail
    // the last row.
    const std::pair<float, bool> table[] = {{0.0f, false}, {1.0f / 3.0f, false}, {2.0f / 3.0f, true}, {1.0f, false}};
    for (const auto& [value, on] : table)
    {
        mParams.SetFromHost(kId, value);
        EXPECT_EQ(button->GetState(), on) << value;
    }
}

// With invert, on stands for 0 and off for 1. The click starts from parameter 1 (off), so
// switching on has to write 0.
TEST_F(ButtonControlledTest, InvertSwapsTheWrittenValues)
{
    auto button = Make("<buttoncontrolled param='7' invert='1'/>");
    EXPECT_TRUE(button->GetState()) << "parameter 0 shows on";
    mParams.SetFromHost(kId, 1.0f);
    EXPECT_FALSE(button->GetState());
    mParams.edits.clear();
    Click(*button);
    EXPECT_THAT(mParams.edits, ElementsAre(begin, Perform(0.0f), end));
    EXPECT_TRUE(button->GetState());
}

TEST_F(ButtonControlledTest, MidiOnlyWritesNothingAndReportsTheValue)
{
    auto button = Make("<buttoncontrolled param='7' midi-only='1'/>");
    Log log;
    // Collects each emission as text with three decimals, which gives this test something to check
    // while the edit log stays empty.
    WidgetTest::Record(*button, "ParameterValueChangedWithParamId", log);
    Click(*button);
    EXPECT_TRUE(mParams.edits.empty());
    EXPECT_TRUE(button->GetState());
    EXPECT_THAT(log, ElementsAre("ParameterValueChangedWithParamId(7,1.000)")) << "reported once per change";
    Click(*button);
    // The log is cumulative: the second click adds one entry and leaves the first in place.
    EXPECT_THAT(log, ElementsAre("ParameterValueChangedWithParamId(7,1.000)", "ParameterValueChangedWithParamId(7,0.000)"));
}

TEST_F(ButtonControlledTest, ATargetEqualToTheValueOpensNoGesture)
{
    auto button = Make("<buttoncontrolled param='7'/>");
    Log log;
    WidgetTest::Record(*button, "ParameterValueChangedWithParamId", log);
    // Writing the map directly sends no notification, so the button still shows off. The click
    // therefore aims for 1, which the parameter already holds, and neither a gesture nor a signal
    // follows.
    mParams.values[kId] = 1.0f; // changed behind the button's back
    Click(*button);
    EXPECT_TRUE(mParams.edits.empty());
    EXPECT_TRUE(log.empty());
}

// Calls timerCallback directly, so no real time has to pass. With a reset of 100 ms and a 10 ms
// interval, each tick takes 10 / 100 = 0.1 off the level, and the alpha follows it while the
// button still shows on.
TEST_F(ButtonControlledTest, TimedResetFadesOutByHand)
{
    auto button = Make("<buttoncontrolled param='7' automatic-reset-ms='100'/>");
    mParams.SetFromHost(kId, 1.0f);
    ASSERT_TRUE(button->GetState());
    mParams.SetFromHost(kId, 0.0f);
    ButtonTimerReset& timer = button->GetResetTimer();
    EXPECT_TRUE(timer.isTimerRunning());
    EXPECT_EQ(timer.getTimerInterval(), 10);
    EXPECT_TRUE(button->GetState()) << "still on until the fade passes half";
    std::vector<float> alphas;
    std::vector<int> intervals;
    for (int i = 0; i < 5; ++i)
    {
        timer.timerCallback();
        alphas.push_back(button->getAlpha());
        intervals.push_back(timer.getTimerInterval());
        // The fifth tick brings the level to 0.5 and the button is still on; it switches off only
        // below half.
        EXPECT_TRUE(button->GetState()) << i;
    }
    // JUCE stores a component's alpha in 8 bits, so a reading can be about 0.002 away from the
    // value set; the tolerance of 0.003 allows for that.
    const float expected[] = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(alphas[static_cast<std::size_t>(i)], expected[i], 0.003f) << i;
    // Read after each callback: the interval is 10 before the first tick, 1 after it, and 10 from
    // the second on.
    EXPECT_THAT(intervals, ElementsAre(1, 10, 10, 10, 10));
    timer.timerCallback(); // level 0.4
    EXPECT_FALSE(button->GetState());
    // Opacity returns to full as soon as the button shows off, so the off image is not drawn
    // faded.
    EXPECT_FLOAT_EQ(button->getAlpha(), 1.0f);
    // The cap of ten keeps the test from hanging if the timer never stops; at 0.1 a tick, the
    // remaining 0.4 needs four at most.
    for (int i = 0; i < 10 && timer.isTimerRunning(); ++i)
        timer.timerCallback();
    EXPECT_FALSE(timer.isTimerRunning());

    // Back to "on" in the middle of a fade: full opacity at once.
    mParams.SetFromHost(kId, 1.0f);
    mParams.SetFromHost(kId, 0.0f);
    timer.timerCallback();
    mParams.SetFromHost(kId, 1.0f);
    EXPECT_FALSE(timer.isTimerRunning());
    EXPECT_FLOAT_EQ(button->getAlpha(), 1.0f);
    EXPECT_TRUE(button->GetState());
}

// The same change from 1 to 0 as in the timed test, but without automatic-reset-ms the button
// shows off at once and the timer never starts.
TEST_F(ButtonControlledTest, WithoutResetTheButtonFollowsAtOnce)
{
    auto button = Make("<buttoncontrolled param='7'/>");
    mParams.SetFromHost(kId, 1.0f);
    mParams.SetFromHost(kId, 0.0f);
    EXPECT_FALSE(button->GetState());
    EXPECT_FALSE(button->GetResetTimer().isTimerRunning());
}

TEST_F(ButtonControlledTest, AnExceptionInTheFadeStaysInTheTimer)
{
    // A reset of 20 ms makes each tick worth 10 / 20 = 0.5, so two ticks finish the fade.
    auto button = Make("<buttoncontrolled param='7' automatic-reset-ms='20'/>");
    DirovirarizOV::SignalSlotEntry entry;
    ASSERT_TRUE(button->GetSignal("ToggleOff", entry));
    // The signal is looked up by name and comes back in a boost::any, so the cast has to name the
    // exact stored pointer type or it throws. The slot throws when the button switches off, which
    // happens inside the second callback.
    boost::any_cast<DirovirarizOV::SignalVoid*>(entry.mValue)->connect([] { throw CException("fade", "test", 1); });
    mParams.SetFromHost(kId, 1.0f);
    mParams.SetFromHost(kId, 0.0f);
    EXPECT_NO_THROW(button->GetResetTimer().timerCallback()); // level 0.5
    EXPECT_NO_THROW(button->GetResetTimer().timerCallback()); // level 0: switches off
    // The exception is not lost: it ends up as one logged message.
    EXPECT_EQ(CountMessages("fade"), 1);
}

TEST_F(ButtonControlledTest, AttributeErrors)
{
    // Parameter 8 has the indices 0 to 2, so index 3 is refused. Parameter 7 gets no count here
    // and serves as the non-discrete one.
    mParams.discrete[8] = 3;
    const std::pair<const char*, const char*> cases[] = {
        {"<buttoncontrolled param='7' state-on-value='1' state-on-discrete-value='1'/>",
         "buttoncontrolled bc: state-on-value and state-on-discrete-value are exclusive."},
        {"<buttoncontrolled param='7' state-off-value='0' state-off-discrete-value='0'/>",
         "buttoncontrolled bc: state-off-value and state-off-discrete-value are exclusive."},
        {"<buttoncontrolled param='7' state-on-discrete-value='1'/>",
         "buttoncontrolled bc: can't use state-on-discrete-value with non-discrete parameter.param7"},
        {"<buttoncontrolled param='7' state-off-discrete-value='1'/>",
         "buttoncontrolled bc: can't use state-off-discrete-value with non-discrete parameter param7"},
        {"<buttoncontrolled param='8' state-on-discrete-value='3'/>",
         "buttoncontrolled bc: using state-on-discrete-value=\"3\" but param has 3 discrete values."},
    };
    for (const auto& [xml, message] : cases)
    {
        GuiTest::XmlFragment fragment(xml);
        try
        {
            ButtonControlled::Create(fragment.Root(), "bc", mContext);
            // Reached only when Create did not throw; ADD_FAILURE records this and lets the
            // remaining cases run.
            ADD_FAILURE() << xml;
        }
        catch (const CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(message)) << xml;
        }
    }
    // Index -1 raises no error and goes through the same division as the others: -1 / (3 - 1) =
    // -0.5.
    GuiTest::XmlFragment negative("<buttoncontrolled param='8' state-on-discrete-value='-1'/>");
    auto component = ButtonControlled::Create(negative.Root(), "neg", mContext);
    EXPECT_FLOAT_EQ(dynamic_cast<ButtonControlled&>(*component).GetStateOnValue(), -0.5f);
}

// ---- circular button ----

TEST_F(ButtonControlledTest, CircularButtonStepsAndWraps)
{
    // One click: the number of discrete values, the step attribute, the parameter before the click
    // and the value expected in the edit log.
    struct Case
    {
        int values;
        int step;
        float from;
        float written;
    };
    // The index is the value times (values - 1), rounded; the step is added modulo the count and
    // the result is scaled back. For {4, 2, 2/3}: index 2 + 2 = 4, which wraps to 0. For 0.999:
    // 2.997 rounds to 3 and wraps to 0, while truncating would give 2 and write 1.0. A single
    // value stays at 0 without a division by zero, and its gesture is still written.
    const Case cases[] = {
        {4, 1, 1.0f, 0.0f},          // the last index wraps to the first
        {4, -1, 0.0f, 1.0f},         // and backwards
        {4, 1, 1.0f / 3.0f, 2.0f / 3.0f},
        {4, 2, 2.0f / 3.0f, 0.0f},
        {1, 1, 0.0f, 0.0f},          // a single value
        {4, 1, 0.999f, 0.0f},
    };
    for (const Case& c : cases)
    {
        mParams.discrete[kId] = c.values;
        auto button = Make<CircularButton>("<circularbutton param='7' step='" + std::to_string(c.step) + "'/>");
        // Set directly, without notifying the button, so the step has to start from the
        // parameter's value at the time of the click.
        mParams.values[kId] = c.from;
        Click(*button);
        EXPECT_THAT(mParams.edits, ElementsAre(begin, Perform(c.written), end)) << c.values << " " << c.step << " " << c.from;
        // Whatever value was written, the button shows off after the release: its state tells
        // pressed from released, not the parameter's value.
        EXPECT_FALSE(button->GetState());
    }
}

TEST_F(ButtonControlledTest, CircularButtonOnAContinuousParameterWritesNothingAndLogs)
{
    auto button = Make<CircularButton>("<circularbutton param='7'/>");
    Click(*button);
    Click(*button);
    EXPECT_TRUE(mParams.edits.empty());
    // One message for each click, not one per button.
    EXPECT_EQ(CountMessages("Parameter is not discrete for circular button"), 2);
}

TEST_F(ButtonControlledTest, CircularButtonStepsOnThePressWithTriggerOnMouseDown)
{
    mParams.discrete[kId] = 3;
    auto button = Make<CircularButton>("<circularbutton param='7' istrigonmousedown='1'/>");
    button->mouseDown(MouseAt(*button, 1, 1));
    // The three entries are the begin, perform and end of one gesture.
    EXPECT_EQ(mParams.edits.size(), 3u);
    EXPECT_TRUE(button->GetState());
    button->mouseUp(MouseAt(*button, 1, 1));
    EXPECT_EQ(mParams.edits.size(), 3u) << "the release only shows off";
    EXPECT_FALSE(button->GetState());
}

TEST_F(ButtonControlledTest, AClickAndDragSelectorPaintsThePressedStateOverRealButtons)
{
    SmartComponent row("row");
    row.setBounds(0, 0, 300, 50);
    row.setVisible(true);
    // Bound buttons on parameters 1, 2 and 4, a plain button third.
    std::vector<Button*> buttons;
    for (const char* xml : {"<buttoncontrolled param='1' istrigonmousedown='1'/>",
                            "<buttoncontrolled param='2' istrigonmousedown='1'/>", "<button istrigonmousedown='1'/>",
                            "<buttoncontrolled param='4' istrigonmousedown='1'/>"})
    {
        GuiTest::XmlFragment fragment(xml);
        const std::string name = "b" + std::to_string(buttons.size());
        // The element name selects the factory, which lets one loop build both the bound and the
        // plain buttons.
        std::unique_ptr<SmartComponent> made = fragment.Root()->name() == std::string("button")
                                                   ? Button::Create(fragment.Root(), name, mContext)
                                                   : ButtonControlled::Create(fragment.Root(), name, mContext);
        auto* button = dynamic_cast<Button*>(made.release());
        ASSERT_NE(button, nullptr);
        // The buttons start at x 10, 70, 130 and 190 and are 40 wide, so the drag points 90, 150
        // and 210 used below are the centres of the last three.
        button->setBounds(10 + 60 * static_cast<int>(buttons.size()), 10, 40, 30);
        button->SetAlphaHitTest(false); // no images: the whole bounds take the pointer
        row.addAndMakeVisible(button);
        row.AddSmartChild(button);
        button->UpdateAfterChildrenLoading();
        buttons.push_back(button);
    }
    ClickAndDragSelector selector("paint", &row);
    for (Button* button : buttons)
        selector.AddChild(button);
    // The pressed component keeps receiving the drag, with positions in its own space, so a row
    // position is converted first. Row x 90 is local x 80 for the button at x 10.
    auto dragTo = [&](Button& pressed, int x) {
        const juce::Point<int> local = pressed.getLocalPoint(&row, juce::Point<int>(x, 20));
        return MouseAt(pressed, static_cast<float>(local.x), static_cast<float>(local.y));
    };
    // These buttons were not built by Make, so the log is cleared here.
    mParams.edits.clear();

    buttons[0]->mouseDown(MouseAt(*buttons[0], 5, 5));
    EXPECT_EQ(selector.GetValue(), 1.0f);
    for (int x : {90, 150, 210})
        buttons[0]->mouseDrag(dragTo(*buttons[0], x));
    for (Button* button : buttons)
        EXPECT_TRUE(button->GetState()) << button->GetName();
    // Nothing is logged for the plain third button: it changes state but has no parameter to
    // write.
    EXPECT_THAT(mParams.edits, ElementsAre("begin 1", "perform 1 1.0000", "end 1", "begin 2", "perform 2 1.0000",
                                           "end 2", "begin 4", "perform 4 1.0000", "end 4"))
        << "each passed parameter written once";
    buttons[0]->mouseUp(dragTo(*buttons[0], 210));

    // Pressing an on button turns the passed ones off.
    mParams.edits.clear();
    buttons[3]->mouseDown(MouseAt(*buttons[3], 5, 5));
    EXPECT_EQ(selector.GetValue(), 0.0f);
    // Jumps from the last button straight to the second. Only the position of each drag event
    // counts, not the path between two events, so the third button stays on.
    buttons[3]->mouseDrag(dragTo(*buttons[3], 90));
    EXPECT_FALSE(buttons[1]->GetState());
    EXPECT_TRUE(buttons[2]->GetState()) << "not passed over";
    EXPECT_FLOAT_EQ(mParams.values[2], 0.0f);
    buttons[3]->mouseUp(dragTo(*buttons[3], 90));
}

} // namespace
