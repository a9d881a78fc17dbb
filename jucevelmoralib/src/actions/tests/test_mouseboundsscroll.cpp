#include "uiactionstestsupport.h"

#include "jucevelmoralib/src/actions/mouseboundsscroll.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <stdexcept>

namespace {

using namespace ActionsTest;
using ::testing::HasSubstr;

// A ruler 1000 wide with 200 visible, so x can run from 0 down to -800. The offset adds up the
// shifts it was told of, which lets a test compare them with x.
class Ruler : public SmartComponent, public IScrollRuler
{
public:
    using SmartComponent::SmartComponent;
    int GetRulerX() const override { return x; }
    int GetRulerWidth() const override { return 1000; }
    int GetVisibleWidth() const override { return 200; }
    void SetRulerX(int value) override { x = value; }
    void AddScrollOffset(int shift) override { offset += shift; }
    int x = 0;
    int offset = 0;
};

class Point : public IScrollPoint
{
public:
    int GetPointX() const override { return x; }
    void SetPointX(int value) override { x = value; }
    int GetPointWidth() const override { return 10; }
    void NotifyPointMoved() override
    {
        // Throws before the move is counted, so the counter holds only completed moves.
        if (failing)
            throw std::runtime_error("point refused");
        ++moves;
    }
    int x = 0;
    int moves = 0;
    bool failing = false;
};

class Editor : public SmartComponent, public IMouseBoundsScrollComp
{
public:
    using SmartComponent::SmartComponent;
    int GetDragPosition() const override { return drag; }
    int GetDraggedPointIndex() const override { return 0; }
    bool HasPointOwner() const override { return true; }
    // The editor owns a single point; other indexes give null.
    IScrollPoint* GetPoint(int index) override { return index == 0 ? &point : nullptr; }
    int drag = 0;
    Point point;
};

class BoundsScroll : public ActionsLoggedTest
{
protected:
    void SetUp() override
    {
        ActionsLoggedTest::SetUp();
        mInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        mRuler = std::make_unique<Ruler>("ruler");
        mEditor = std::make_unique<Editor>("editor");
        // A component with neither the ruler nor the editor interface, used for the errors about
        // wrong types.
        mPlain = std::make_unique<SmartComponent>("plain");
        mContext.mComponents["ruler"] = mRuler.get();
        mContext.mComponents["editor"] = mEditor.get();
        mContext.mComponents["plain"] = mPlain.get();
    }
    void TearDown() override
    {
        // The scroller goes first because it works on the components below, and these go before
        // JUCE is shut down.
        mScroll.reset();
        mRuler.reset();
        mEditor.reset();
        mPlain.reset();
        mInit.reset();
        ActionsLoggedTest::TearDown();
    }
    std::unique_ptr<MouseBoundsScroll> Make(const std::string& xml)
    {
        GuiTest::XmlFragment node(xml);
        return MouseBoundsScroll::Create(node.Root(), "mbs", mContext);
    }
    // The event refers to mEditor, so it can only be built while the editor exists.
    juce::MouseEvent Event()
    {
        const juce::Time time = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {1.0f, 1.0f}, juce::ModifierKeys(),
                                0.0f, 0.0f, 0.0f, 0.0f, 0.0f, mEditor.get(), mEditor.get(), time, {1.0f, 1.0f}, time, 1,
                                false);
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mInit;
    UIBuilderContext mContext;
    std::unique_ptr<Ruler> mRuler;
    std::unique_ptr<Editor> mEditor;
    std::unique_ptr<SmartComponent> mPlain;
    std::unique_ptr<MouseBoundsScroll> mScroll;
};

TEST_F(BoundsScroll, ShiftsKeepTheDragInsideTheVisibleWidth)
{
    struct ShiftCase
    {
        int rulerX;
        int drag;
        int margin;
        int shift;
    };
    // Visible 200 of 1000.
    const std::vector<ShiftCase> cases = {
        {0, 100, 5, 0}, {0, 195, 5, 0}, {0, 250, 5, -55}, {-790, 1000, 5, -10}, {-100, 102, 5, 3}, {0, -20, 5, 0},
    };
    for (const ShiftCase& row : cases)
    {
        mRuler->x = row.rulerX;
        EXPECT_EQ(MouseBoundsScroll::ClampScrollOffset(*mRuler, row.drag, row.margin), row.shift)
            << row.rulerX << " " << row.drag;
    }
}

TEST_F(BoundsScroll, DragNearTheEdgeScrollsAndKeepsThePointUnderTheMouse)
{
    mScroll = Make(R"(<mouseboundsscroll dragged-comp="editor" time-ruler="ruler"/>)");
    mEditor->drag = 100;
    mEditor->point.x = 100;
    // 100 is well inside the view, so this drag must leave the ruler alone.
    mScroll->onSmartComponentMouseDrag(mEditor.get(), Event());
    EXPECT_EQ(mRuler->x, 0);
    mScroll->onSmartComponentMouseUp(mEditor.get(), Event());

    mEditor->drag = 250;
    // The first step happens within the drag call, without waiting for the timer.
    mScroll->onSmartComponentMouseDrag(mEditor.get(), Event());
    EXPECT_EQ(mRuler->x, -55);
    EXPECT_EQ(mRuler->offset, -55);
    EXPECT_EQ(mScroll->GetPendingShift(), 0);
    // The mouse goes on beyond the edge: a timer step scrolls, the next one moves the point by
    // that shift.
    mEditor->drag = 300;
    // The place is now 300 - 55 = 245, so the shift is 195 - 245 = -50 and x becomes -105.
    mScroll->timerCallback();
    EXPECT_EQ(mRuler->x, -105);
    EXPECT_EQ(mEditor->point.moves, 0);
    mScroll->timerCallback();
    // The ruler went left by 50, so the point goes right by 50 along it and stays under the mouse.
    EXPECT_EQ(mEditor->point.x, 100 + 50);
    EXPECT_EQ(mEditor->point.moves, 1);
    EXPECT_EQ(mRuler->x, -105);
    mScroll->onSmartComponentMouseUp(mEditor.get(), Event());

    // The editor is destroyed while the scroller lives on, and a late timer step must simply
    // return. The context entry is erased as well, since it would point to a dead component.
    mEditor.reset();
    mContext.mComponents.erase("editor");
    mScroll->timerCallback();
}

TEST_F(BoundsScroll, AScrollStepThatThrowsStopsTheTimerAndTheNextDragScrollsAgain)
{
    mScroll = Make(R"(<mouseboundsscroll dragged-comp="editor" time-ruler="ruler"/>)");
    mEditor->drag = 250;
    mScroll->onSmartComponentMouseDrag(mEditor.get(), Event());
    ASSERT_TRUE(mScroll->isTimerRunning());
    mEditor->drag = 300;
    mScroll->timerCallback(); // scrolls; the next step moves the point
    // Set only now, because the step before scrolls and does not touch the point.
    mEditor->point.failing = true;
    EXPECT_NO_THROW(mScroll->timerCallback());
    // The timer stops after a failure, so the same error is not logged again at each tick.
    EXPECT_FALSE(mScroll->isTimerRunning());
    EXPECT_EQ(CountMessages("MouseBoundsScroll::timerCallback"), 1);

    // The next drag steps at once again, and scrolls.
    mEditor->point.failing = false;
    // The next drag must scroll from where the failed step left the ruler: 350 - 105 = 245 is
    // again past the limit of 195.
    const int before = mRuler->x;
    mEditor->drag = 350;
    mScroll->onSmartComponentMouseDrag(mEditor.get(), Event());
    EXPECT_LT(mRuler->x, before);
    EXPECT_TRUE(mScroll->isTimerRunning());
    mScroll->onSmartComponentMouseUp(mEditor.get(), Event());
}

TEST_F(BoundsScroll, DescriptionErrors)
{
    EXPECT_THAT(ErrorOf([&] { Make(R"(<mouseboundsscroll dragged-comp="nope" time-ruler="ruler"/>)"); }),
                HasSubstr("Dragged Comp nope not found for MouseBoundsScroll mbs"));
    // The component is found but has the wrong interface, which must give another message than a
    // missing name.
    EXPECT_THAT(ErrorOf([&] { Make(R"(<mouseboundsscroll dragged-comp="plain" time-ruler="ruler"/>)"); }),
                HasSubstr("Dragged Comp plain is not a IMouseDragAutoComp "));
    EXPECT_THAT(ErrorOf([&] { Make(R"(<mouseboundsscroll dragged-comp="editor" time-ruler="nope"/>)"); }),
                HasSubstr("TimeRuler nope not found for MouseBoundsScroll mbs"));
    EXPECT_THAT(ErrorOf([&] { Make(R"(<mouseboundsscroll dragged-comp="editor" time-ruler="plain"/>)"); }),
                HasSubstr("TimerRuler plain is not a TimeRuler "));
    EXPECT_THAT(ErrorOf([&] { Make(R"(<mouseboundsscroll time-ruler="ruler"/>)"); }),
                HasSubstr("Attribute (dragged-comp) required not defined"));
}

} // namespace
