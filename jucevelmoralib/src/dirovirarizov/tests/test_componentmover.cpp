/*
 * Feeds SmartComponentMover with made-up mouse, key and text input and checks the bounds of the
 * child it moves. A mouse-down with alt selects the child, and the drags, arrow keys and typed
 * fields then act on that selection, so each test starts by selecting. The child begins at 20, 30
 * with size 40 by 20 inside a 200 by 100 parent.
 */
#include "guitestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/componentmover.h"

namespace {

using namespace Velmora::JuceVelmoraLib;

// The drag distance is the difference between the two points: down is where the button was
// pressed, now is the current position. With alt false the event is the same but carries no
// modifier.
juce::MouseEvent AltEvent(juce::Component& component, juce::Point<float> down, juce::Point<float> now, bool alt = true)
{
    const juce::Time time = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), now,
                            alt ? juce::ModifierKeys(juce::ModifierKeys::altModifier) : juce::ModifierKeys(), 0.0f, 0.0f,
                            0.0f, 0.0f, 0.0f, &component, &component, time, down, time, 1, false);
}

class Mover : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        GuiTest::LoggedTest::SetUp();
        mParent.setBounds(0, 0, 200, 100);
        mParent.addAndMakeVisible(mChild);
        mChild.setBounds(20, 30, 40, 20);
        // Ownership passes to the parent, so the smart pointer is empty from here on while mChild
        // still refers to the same object.
        mParent.AddSmartChild(mChildOwned.release());
    }
    SmartComponent mParent{"parent"};
    std::unique_ptr<SmartComponent> mChildOwned = std::make_unique<SmartComponent>("child");
    // Must be declared after mChildOwned, because it is bound to the object that pointer holds at
    // construction.
    SmartComponent& mChild = *mChildOwned;
    SmartComponentMover mMover{"mover"};
};

TEST_F(Mover, FieldsLayoutAndSelection)
{
    EXPECT_EQ(mMover.getWidth(), 500);
    // With nothing selected, the title shows a placeholder and the number fields stay empty.
    EXPECT_EQ(mMover.GetField("title")->GetEditor().getText(), "Undefined");
    EXPECT_EQ(mMover.GetField("x")->GetEditor().getText(), "");

    mMover.onSmartComponentMouseDown(&mChild, AltEvent(mChild, {5, 5}, {5, 5}));
    EXPECT_EQ(mMover.GetSelection(), &mChild);
    EXPECT_TRUE(mChild.IsSelected());
    EXPECT_EQ(mMover.GetField("title")->GetEditor().getText(), "child");
    EXPECT_EQ(mMover.GetField("w")->GetEditor().getText(), "40");

    // A click without alt clears the selection, even on the selected child itself.
    mMover.onSmartComponentMouseDown(&mChild, AltEvent(mChild, {5, 5}, {5, 5}, false));
    EXPECT_EQ(mMover.GetSelection(), nullptr);
    EXPECT_FALSE(mChild.IsSelected());
}

TEST_F(Mover, DraggingStopsAtTheParentEdges)
{
    mMover.onSmartComponentMouseDown(&mChild, AltEvent(mChild, {5, 5}, {5, 5}));
    // The drag asks for 20 + 500 = 520, but the child stops at 200 - 40 = 160 so that it stays
    // inside the parent.
    mMover.onSmartComponentMouseDrag(&mChild, AltEvent(mChild, {5, 5}, {505, 5}));
    EXPECT_EQ(mChild.getX(), 160);
    mMover.onSmartComponentMouseDrag(&mChild, AltEvent(mChild, {5, 5}, {-300, 5}));
    EXPECT_EQ(mChild.getX(), 0);
    // The parent's ratios follow: a resize keeps the moved place.
    mParent.setSize(400, 100);
    EXPECT_EQ(mChild.getX(), 0);
    // The width kept its share of the parent: 40 of 200 becomes 80 of 400.
    EXPECT_EQ(mChild.getWidth(), 80);
}

TEST_F(Mover, ArrowKeysAndTypedBounds)
{
    mMover.onSmartComponentMouseDown(&mChild, AltEvent(mChild, {5, 5}, {5, 5}));
    // Each arrow key moves the child by one pixel, from 20, 30 to 21, 29.
    EXPECT_TRUE(mMover.keyPressed(juce::KeyPress(juce::KeyPress::rightKey)));
    EXPECT_TRUE(mMover.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(mChild.getPosition(), juce::Point<int>(21, 29));
    EXPECT_FALSE(mMover.keyPressed(juce::KeyPress('a')));
    mMover.GetField("x")->GetEditor().setText("10+5");
    mMover.GetField("w")->GetEditor().setText("3*10");
    // Return in one field applies the others as well. The texts are evaluated as arithmetic,
    // giving x = 15 and width = 30, while y and height keep their values.
    mMover.textEditorReturnKeyPressed(mMover.GetField("x")->GetEditor());
    EXPECT_EQ(mChild.getBounds(), juce::Rectangle<int>(15, 29, 30, 20));
    mMover.GetField("x")->GetEditor().setText("bad(");
    EXPECT_NO_THROW(mMover.textEditorReturnKeyPressed(mMover.GetField("x")->GetEditor()));
}

} // namespace
