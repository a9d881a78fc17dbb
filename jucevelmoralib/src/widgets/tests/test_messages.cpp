/*
 * Exercises the widgets that show short texts over an editor: a message manager with its window
 * and notification, a variant that follows a parameter, and tooltip managers that feed either a
 * bubble or a message manager. The fixtures hold a 400 x 300 parent, and a manager is attached to
 * it and loaded before it is asked to show a text. Tests call the mouse handlers and timerCallback
 * directly, so they decide when input and ticks happen. Where a bubble's hide time matters, its
 * clock is replaced by a counter, which makes the expected times exact.
 */
#include "widgettestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/widgets/containers/atoplevelcomponent.h"
#include "jucevelmoralib/src/widgets/buttons/buttoncontrolled.h"
#include "jucevelmoralib/src/widgets/labels/messagemanager.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

#include <cmath>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::CException;
using WidgetTest::MouseAt;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class MessageTest : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        parent.setSize(400, 300);
    }
    // Placed as the builder places the shared manager: a JUCE child of the parent, not a laid-out
    // named child (the manager scales its notification itself).
    template <class T>
    T* Attach(std::unique_ptr<T> manager)
    {
        // The pointer is taken before the move empties the argument. mManager keeps the ownership,
        // as addAndMakeVisible with a raw pointer only links the JUCE child; a second Attach in
        // one test would destroy the first manager.
        T* raw = manager.get();
        raw->setBounds(10, 250, 200, 20);
        parent.addAndMakeVisible(raw);
        mManager = std::move(manager);
        // Loading comes last because it examines the parent component and throws if that is no
        // SmartComponent. The bounds set above and the parent's size at this moment are what later
        // notifications are scaled from.
        raw->UpdateAfterChildrenLoading();
        return raw;
    }
    void TearDown() override
    {
        // The manager is destroyed first, while the parent it is linked to and the state held by
        // the base fixture still exist.
        mManager.reset();
        WidgetFixture::TearDown();
    }
    SmartComponent parent{"Editor"};
    std::unique_ptr<SmartComponent> mManager;
};

TEST_F(MessageTest, WindowIsSizedToItsTextButNeverWiderThanTheParent)
{
    MessageManager* manager = Attach(std::make_unique<MessageManager>("mm"));
    EXPECT_EQ(manager->GetWindow()->GetName(), "mm_TopLevel");
    EXPECT_EQ(manager->GetNotification()->getParentComponent(), &parent);
    EXPECT_FALSE(manager->GetNotification()->isVisible());
    manager->ShowMessageWindow("Hi");
    const juce::Font font = manager->GetNotification()->GetFont();
    // The width is the text width rounded up plus 40. A text 13.2 pixels wide would give 14 + 40 =
    // 54, and centred on the 400 pixel parent the left edge would be 200 - 27 = 173.
    const int expected = static_cast<int>(std::ceil(font.getStringWidthFloat("Hi"))) + 40;
    ATopLevelComponent* window = manager->GetWindow();
    EXPECT_EQ(window->getWidth(), expected);
    EXPECT_EQ(window->getHeight(), static_cast<int>(manager->GetFont().getHeight()) + 46);
    EXPECT_EQ(window->getX(), 200 - expected / 2);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->GetTransparentPanel()->isVisible());
    // Three hundred wide letters need more room than the parent has, so the width stops at the
    // parent's 400.
    manager->ShowMessageWindow(std::string(300, 'W'));
    EXPECT_EQ(window->getWidth(), 400);
    window->GetTransparentPanel()->mouseDown(MouseAt(*window->GetTransparentPanel(), 1, 1));
    EXPECT_FALSE(window->isVisible()) << "a click on the panel closes it";
}

TEST_F(MessageTest, NotificationGrowsWithTheParentAndTheSameTextChangesNothing)
{
    MessageManager* manager = Attach(std::make_unique<MessageManager>("mm"));
    manager->ShowNotification("Cutoff");
    SmartComponent* notification = manager->GetNotification();
    EXPECT_TRUE(notification->isVisible());
    EXPECT_EQ(notification->GetText(), "Cutoff");
    EXPECT_EQ(notification->getBounds(), juce::Rectangle<int>(10, 250, 200, 20)) << "editor at its loaded width";
    // This odd rectangle is a marker: had the second call laid the notification out again, it
    // would be back at 10, 250, 200, 20.
    notification->setBounds(0, 0, 1, 1);
    manager->ShowNotification("Cutoff");
    EXPECT_EQ(notification->getBounds(), juce::Rectangle<int>(0, 0, 1, 1)) << "same text: no resize";

    // The parent is now twice its size at loading, so 10, 250, 200, 20 becomes 20, 500, 400, 40
    // and the font height doubles too. The text has to differ from the last one, or the call would
    // leave the bounds alone.
    parent.setSize(800, 600);
    manager->ShowNotification("Resonance");
    EXPECT_EQ(notification->getBounds(), juce::Rectangle<int>(20, 500, 400, 40));
    EXPECT_NEAR(notification->GetFont().getHeight(), 2.0f * manager->GetFont().getHeight(), 0.01f);
}

TEST_F(MessageTest, WithoutASmartParentLoadingFailsAndTextsAreIgnored)
{
    MessageManager manager("mm");
    // Before loading there is no parent to show anything in, so the text is dropped and stays
    // empty.
    manager.ShowNotification("ignored");
    EXPECT_EQ(manager.GetNotification()->GetText(), "");
    try
    {
        manager.UpdateAfterChildrenLoading();
        // Reached only if loading did not throw; FAIL records the failure and returns from the
        // test.
        FAIL();
    }
    catch (const CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("The parent component of toplevel mm should be a smartcomponent"));
    }
}

// A watched widget: parameter 7 with processor id 1007.
class WatchedWidget : public SmartComponent, public IViewControlled
{
public:
    WatchedWidget(IParameterControllerGenerator* generator)
        : SmartComponent("knob")
        , IViewControlled(generator, 7u, this)
    {
    }
    void UpdateViewFromModel(std::uint32_t) override {}
    // The id differs from the parameter index 7, so the check on parameter 100 can tell which of
    // the two was sent.
    int GetProcessorParamId(std::uint32_t) override { return 1007; }
};

TEST_F(MessageTest, ControlledManagerFollowsTheWatchedParameter)
{
    // Parameter 100 receives the code, data parameter 101 brings back the text.
    auto* manager = Attach(std::make_unique<MessageManagerControlled>("mm", &mGenerator,
                                                                      std::vector<std::uint32_t>{100, 101}));
    WatchedWidget widget(&mGenerator);
    manager->WatchParameter(&widget);
    EXPECT_EQ(manager->GetWatchedCode(), 1007);
    EXPECT_EQ(manager->GetNameText(), "Param 7");
    EXPECT_TRUE(manager->isTimerRunning());
    EXPECT_EQ(manager->getTimerInterval(), MessageManagerControlled::kFollowMs);
    // After one tick the first index given to the constructor, 100, holds the watched code as a
    // float.
    manager->timerCallback();
    EXPECT_FLOAT_EQ(mParams.values[100], 1007.0f);
    // While a parameter is watched and its text has not come back through parameter 101, other
    // notifications are not shown.
    manager->ShowNotification("other");
    EXPECT_EQ(manager->GetNotification()->GetText(), "") << "waiting for the engine";

    // An at sign marks a text as unfinished: it is held back, and the next notification is joined
    // to it with a comma in place of the sign. "440 Hz@" followed by "fine" gives "440 Hz, fine".
    mParams.data[101] = "440 Hz@";
    manager->UpdateViewFromModel(101);
    EXPECT_EQ(manager->GetNotification()->GetText(), "") << "an at sign waits for its completion";
    manager->ShowNotification("fine");
    EXPECT_EQ(manager->GetNotification()->GetText(), "440 Hz, fine");

    // Without the sign the text is shown at once, behind the name of the watched parameter.
    mParams.data[101] = "12 dB";
    manager->UpdateViewFromModel(101);
    EXPECT_EQ(manager->GetNotification()->GetText(), "Param 7: 12 dB");

    // Passing null stops the timer, clears the text and sets the code to -1. It also ends the
    // watch before the widget leaves its scope, since the manager lives on until TearDown.
    manager->WatchParameter(nullptr);
    EXPECT_EQ(manager->GetWatchedCode(), -1);
    EXPECT_FALSE(manager->isTimerRunning());
    EXPECT_EQ(manager->GetNotification()->GetText(), "");
}

// ---- tooltips ----

class RecordingTooltip : public Tooltip
{
public:
    // Hides at once instead of animating and notes the requested duration, so a test can check
    // both right after the tick.
    void FadeOut(int milliseconds) override
    {
        fades.push_back(milliseconds);
        setVisible(false);
    }
    std::vector<int> fades;
};

class TooltipTest : public MessageTest
{
protected:
    // The parent owns the widget after AddSmartChild, and RemoveSmartChild hands it back as a
    // unique_ptr, so a test must not delete the returned pointer.
    SmartComponent* Widget(const std::string& name, const std::string& tooltip)
    {
        auto* widget = new SmartComponent(name);
        widget->setBounds(20, 20, 50, 20);
        widget->SetTooltip(tooltip);
        parent.addAndMakeVisible(widget);
        parent.AddSmartChild(widget);
        return widget;
    }
    // Milliseconds the bubbles read through mClock. The start lies well away from 0, the value
    // GetHideTime returns when no hide is pending.
    juce::uint32 now = 1000;
};

TEST_F(TooltipTest, BubbleShowsAtOnceAndHidesBetween50And127MsThenFades150Ms)
{
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    RecordingTooltip bubble;
    bubble.mUseDesktop = false;
    bubble.mClock = [this] { return now; };
    TextTooltipManager manager(&bubble);
    SmartComponent* widget = Widget("w", "Filter cutoff");
    ASSERT_TRUE(manager.RecordComponent(widget, widget));

    widget->mouseEnter(MouseAt(*widget, 1, 1));
    EXPECT_TRUE(bubble.isVisible());
    EXPECT_EQ(bubble.GetText(), "Filter cutoff");
    EXPECT_TRUE(manager.isTimerRunning());
    EXPECT_EQ(manager.getTimerInterval(), 50);
    int w = 0;
    int h = 0;
    bubble.getContentSize(w, h);
    // Sixteen pixels of the width are not text, hence the lower bound of 16 and the upper one of
    // kMaxWidth + 16.
    EXPECT_GT(w, 16);
    EXPECT_LE(w, Tooltip::kMaxWidth + 16);

    widget->mouseExit(MouseAt(*widget, 1, 1));
    EXPECT_FALSE(manager.isTimerRunning());
    EXPECT_EQ(manager.GetCurrent(), nullptr);
    EXPECT_EQ(bubble.GetHideTime(), now + 50);
    EXPECT_EQ(bubble.getTimerInterval(), Tooltip::kTimerMs);
    // Leaving at 1000 set the hide time to 1050. The comparison is strict: the tick at 1050 leaves
    // the bubble shown, the one at 1051 fades it and stops the timer.
    now += 50;
    bubble.timerCallback();
    EXPECT_TRUE(bubble.isVisible()) << "not before the hide time has passed";
    now += 1;
    bubble.timerCallback();
    EXPECT_FALSE(bubble.isVisible());
    EXPECT_THAT(bubble.fades, ElementsAre(Tooltip::kFadeMs));
    EXPECT_FALSE(bubble.isTimerRunning());
}

TEST_F(TooltipTest, TheBuildersDisplayShowsAndHidesTheBubbleByText)
{
    TooltipDisplay display("Tooltip");
    display.GetBubble().mUseDesktop = false;
    display.GetBubble().mClock = [this] { return now; };
    display.SetText("Filter cutoff");
    EXPECT_TRUE(display.GetBubble().isVisible());
    EXPECT_EQ(display.GetBubble().GetText(), "Filter cutoff");
    // An empty text is the request to hide, scheduled 50 ms ahead as when the mouse leaves a
    // widget.
    display.SetText({});
    EXPECT_EQ(display.GetBubble().GetHideTime(), now + 50);
}

TEST_F(TooltipTest, APressOnTheBubbleKeepsItShown)
{
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    RecordingTooltip bubble;
    bubble.mUseDesktop = false;
    bubble.mClock = [this] { return now; };
    SmartComponent* widget = Widget("w", "help");
    bubble.Show(widget, "help");
    bubble.HideAfter(50);
    // The hide was due at 1050. The press resets the hide time to 0, so the tick at 1500 does
    // nothing although that moment has passed.
    bubble.mouseDown(MouseAt(bubble, 1, 1));
    EXPECT_EQ(bubble.GetHideTime(), 0u);
    now += 500;
    bubble.timerCallback();
    EXPECT_TRUE(bubble.isVisible());
    EXPECT_TRUE(bubble.fades.empty());
}

TEST_F(TooltipTest, RecordingTwiceLogsAndKeepsTheFirstRecord)
{
    MessageManager* display = Attach(std::make_unique<MessageManager>("mm"));
    TextTooltipManager manager(display);
    SmartComponent* widget = Widget("w", "first");
    EXPECT_TRUE(manager.RecordComponent(widget, widget));
    // A refused second record must not disturb the first, so hovering below still shows "first".
    EXPECT_FALSE(manager.RecordComponent(widget, nullptr));
    EXPECT_EQ(CountMessages("Component already recorded in tooltip manager"), 1);
    widget->mouseEnter(MouseAt(*widget, 1, 1));
    EXPECT_EQ(display->GetNotification()->GetText(), "first");
    EXPECT_TRUE(display->GetNotification()->isVisible());
    widget->mouseExit(MouseAt(*widget, 1, 1));
    EXPECT_FALSE(display->GetNotification()->isVisible());
}

TEST_F(TooltipTest, ParameterHelpRefreshesEvery50MsUntilTheMouseLeaves)
{
    MessageManager* display = Attach(std::make_unique<MessageManager>("mm"));
    ParamTooltipManager manager(display);
    auto* button = new ButtonControlled("bc", true, &mGenerator, 7);
    button->setBounds(20, 20, 30, 30);
    parent.addAndMakeVisible(button);
    parent.AddSmartChild(button);
    manager.RecordComponent(button, button);
    mParams.values[7] = 0.25f;
    button->mouseEnter(MouseAt(*button, 1, 1));
    EXPECT_EQ(display->GetNotification()->GetText(), "Param 7: 0.25");
    // The value is changed directly in the test's parameters with no call to the manager, so the
    // new text can only come from the tick reading the value again.
    mParams.values[7] = 0.5f;
    manager.timerCallback(); // the 50 ms tick
    EXPECT_EQ(display->GetNotification()->GetText(), "Param 7: 0.50");
    EXPECT_EQ(manager.getTimerInterval(), 50);
    button->mouseExit(MouseAt(*button, 1, 1));
    EXPECT_FALSE(manager.isTimerRunning());
    EXPECT_FALSE(display->GetNotification()->isVisible());

    // A destroyed component leaves the manager idle and unrecorded.
    button->mouseEnter(MouseAt(*button, 1, 1));
    // The button is destroyed while the mouse is still over it. The manager has to drop the record
    // and the current component and stop its timer, or the next tick would use a dangling pointer.
    parent.RemoveSmartChild("bc").reset();
    EXPECT_EQ(manager.GetRecordedCount(), 0u);
    EXPECT_EQ(manager.GetCurrent(), nullptr);
    EXPECT_FALSE(manager.isTimerRunning());
}

TEST_F(TooltipTest, ClickOnAComboBoxHidesTheHelp)
{
    MessageManager* display = Attach(std::make_unique<MessageManager>("mm"));
    ParamTooltipManager manager(display);
    auto* combo = new ButtonControlled("combo", true, &mGenerator, 7);
    parent.addAndMakeVisible(combo);
    parent.AddSmartChild(combo);
    manager.RecordComponent(combo, combo);
    // The hook decides what counts as a combo box, so an ordinary ButtonControlled can play that
    // part here.
    manager.mIsComboBox = [combo](SmartComponent* c) { return c == combo; };
    combo->mouseEnter(MouseAt(*combo, 1, 1));
    ASSERT_TRUE(display->GetNotification()->isVisible());
    manager.onSmartComponentClicked(combo, MouseAt(*combo, 1, 1));
    EXPECT_FALSE(display->GetNotification()->isVisible());
    EXPECT_FALSE(manager.isTimerRunning());
}

} // namespace
