// Tabbed groups: page switching by buttons, slots and a parameter, the slide frames, the
// resize corner's limits and the groups that resize a base component.

#include "paneltestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/containers/resizablecorner.h"
#include "jucevelmoralib/src/widgets/containers/tabbedgroup.h"
#include "jucevelmoralib/src/widgets/opengl/blurablecomponent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace PanelTest;
using namespace Velmora::JuceVelmoraLib;
using Velmora::JuceVelmoraLib::DirovirarizOV::SignalInt;
using Velmora::JuceVelmoraLib::DirovirarizOV::SignalSlotEntry;
using Velmora::JuceVelmoraLib::DirovirarizOV::SignalVoid;
using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext;

// A toggle button: a release over it flips its state, then the component's click runs.
class ToggleButton : public SmartComponent, public ITabToggle
{
public:
    using SmartComponent::SmartComponent;
    // Sets the state without running the click, so a group can align its toggles without setting
    // off another page switch through this button.
    void SetTabToggleState(bool on) override { mOn = on; }
    bool GetTabToggleState() const override { return mOn; }
    void mouseUp(const juce::MouseEvent& event) override
    {
        // The flip comes before the base handler because that handler runs the click, and the
        // group has to read the new state there. Flipped afterwards, a click on the active toggle
        // would still look like a switch on, and the all-off page could not be tested.
        mOn = !mOn;
        SmartComponent::mouseUp(event);
    }
    bool mOn = false;
};

// Builds a left-over-nothing event at the fixed local point (2, 2): press and current position are
// equal, the click count is 1 and the drag flag is false, so it reads as a plain click on the
// component.
juce::MouseEvent MouseOn(juce::Component& component)
{
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> at(2.0f, 2.0f);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &component, &component, now, at, now, 1, false);
}

// Calls the handlers directly, so no window, peer or hit test is involved and overlapping or
// hidden components do not matter. The release does the work, since ToggleButton flips its state
// in mouseUp.
void Click(ToggleButton& button)
{
    button.mouseDown(MouseOn(button));
    button.mouseUp(MouseOn(button));
}

class TabbedGroupTest : public GuiTest::LoggedTest
{
protected:
    // Builds five button and page pairs under names that the XML in the tests refers to. Page i is
    // 100 + 10i by 50 + 5i pixels, so page 1 is 110 by 55; the differing sizes let the
    // base-resizing test tell which page was measured.
    void SetUp() override
    {
        LoggedTest::SetUp();
        mRoot.setSize(400, 300);
        for (int i = 0; i < 5; ++i)
        {
            auto button = std::make_unique<ToggleButton>("button" + std::to_string(i));
            button->setBounds(i * 20, 0, 20, 20);
            auto page = std::make_unique<SmartComponent>("page" + std::to_string(i));
            page->setBounds(0, 0, 100 + 10 * i, 50 + 5 * i);
            mRoot.addAndMakeVisible(*button);
            mRoot.addAndMakeVisible(*page);
            // The context holds plain pointers while mButtons and mPages own the objects. Moving
            // the unique_ptr into the vector below leaves the object at the same address, so these
            // entries stay valid.
            mContext.mComponents[button->GetName()] = button.get();
            mContext.mComponents[page->GetName()] = page.get();
            mButtons.push_back(std::move(button));
            mPages.push_back(std::move(page));
        }
        mOff = std::make_unique<SmartComponent>("off");
        mOff->setBounds(0, 0, 30, 40);
        mRoot.addAndMakeVisible(*mOff);
        mContext.mComponents["off"] = mOff.get();
        mContext.mParamControllerGenerator = &mGenerator;
    }

    // Which pages are visible, as "01000".
    std::string Visible(int count) const
    {
        // Reads each page's own visible flag, which does not depend on the parent being on screen,
        // so it works without a window. The count may not exceed the five pages that SetUp makes.
        std::string text;
        for (int i = 0; i < count; ++i)
            text += mPages[static_cast<std::size_t>(i)]->isVisible() ? '1' : '0';
        return text;
    }
    std::string Toggles(int count) const
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += mButtons[static_cast<std::size_t>(i)]->mOn ? '1' : '0';
        return text;
    }
    void Connect(TabbedGroup& group, int count)
    {
        for (int i = 0; i < count; ++i)
            group.AddConnection(mButtons[static_cast<std::size_t>(i)].get(), mPages[static_cast<std::size_t>(i)].get(),
                                nullptr);
    }
    // Appends each signal with its index to mEvents in the order of emission, which lets a test
    // compare order as well as content. Connected after the group exists, it misses whatever was
    // emitted during the build. Calling it for several groups mixes their events in the one list.
    void Record(TabbedGroup& group)
    {
        for (const char* name : {"SwitchVisible", "SwitchVisibleByClick", "ChangeFinishedForComponent"})
        {
            SignalSlotEntry entry;
            ASSERT_TRUE(group.GetSignal(name, entry)) << name;
            // The cast has to name the exact signal type held by the entry; boost::any_cast throws
            // on a mismatch. The three signals in this loop carry an index, while ChangeFinished
            // below carries nothing and needs its own cast.
            boost::any_cast<SignalInt*>(entry.mValue)->connect([this, name](int i) {
                mEvents.push_back(std::string(name) + ":" + std::to_string(i));
            });
        }
        SignalSlotEntry finished;
        ASSERT_TRUE(group.GetSignal("ChangeFinished", finished));
        boost::any_cast<SignalVoid*>(finished.mValue)->connect([this] { mEvents.push_back("ChangeFinished"); });
    }
    // Looks a slot up by its full name and runs it. The index is part of that name, as in
    // SetActivePage_1, so the slot itself takes no argument.
    static void CallSlot(TabbedGroup& group, const std::string& name)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(group.GetSlot(name, entry)) << name;
        boost::any_cast<std::function<void()>>(entry.mValue)();
    }
    // The group of the element, made and connected by the builder's listener factory over the
    // fixture's components.
    // The element name is the node's unless given (a legacy build renames the sliding kind).
    std::unique_ptr<TabbedGroup> FromXml(const std::string& xml, const std::string& elementName = {})
    {
        // Parses the fragment and has a new builder create the listener from its root. The builder
        // replaces the one in mBuilder, so a test that makes a second group drops the first
        // group's builder while the first group still exists.
        GuiTest::XmlFragment fragment(xml);
        mBuilder = std::make_unique<Builder>(&mRoot, mGenerator);
        // The components named in the XML are looked up among these, so a test must register its
        // own components in mContext before it calls FromXml.
        mBuilder->GetContext().mComponents = mContext.mComponents;
        // The listener is always named "group" here, which is the name the expected error texts
        // contain. Errors in the XML leave this call as exceptions, and the tests catch them
        // around FromXml.
        DirovirarizOV::ISmartComponentListener* listener = mBuilder->CreateListener(
            fragment.Root(), elementName.empty() ? std::string(fragment.Root()->name()) : elementName, "group");
        // A listener of another kind is deleted and the caller gets null; otherwise ownership
        // passes to the returned pointer.
        auto* group = dynamic_cast<TabbedGroup*>(listener);
        if (group == nullptr)
            delete listener;
        return std::unique_ptr<TabbedGroup>(group);
    }

    // A builder whose parameters are the fixture's.
    class Builder : public DirovirarizOV::UIBuilder
    {
    public:
        Builder(SmartComponent* root, Generator& generator)
            : UIBuilder(nullptr, nullptr, root, 0)
            , mParameterGenerator(generator)
        {
        }
        // Sends controller requests to the fixture's generator, so a parameter id in the XML, such
        // as 9, reads and writes the entry of mParameters that the test sets and checks.
        IParameterController* CreateParameterController(std::uint32_t id, SmartComponent* owner,
                                                        IViewControlled* view) override
        {
            return mParameterGenerator.CreateParameterController(id, owner, view);
        }
        void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }

    private:
        // Held by reference, so the generator has to outlive the builder; the order of the
        // fixture's members sees to that.
        Generator& mParameterGenerator;
    };

    // Declared first and so destroyed last. The buttons and pages are its children but belong to
    // the vectors below, and a JUCE component takes itself out of its parent when it is deleted.
    SmartComponent mRoot{"root"};
    std::vector<std::unique_ptr<ToggleButton>> mButtons;
    std::vector<std::unique_ptr<SmartComponent>> mPages;
    std::unique_ptr<SmartComponent> mOff;
    Parameters mParameters;
    // Built from mParameters and therefore declared after it.
    Generator mGenerator{mParameters};
    UIBuilderContext mContext;
    std::vector<std::string> mEvents;
    // Declared last so that it is destroyed first, while the generator and the components it
    // refers to still exist.
    std::unique_ptr<Builder> mBuilder;
};

// Covers a group without a parameter. The build applies the default index 1, a click and a slot
// both change the page, and the toggles follow in each case so that exactly the shown page's
// button is on.
TEST_F(TabbedGroupTest, ButtonsAndSlotsSwitchPages)
{
    auto group = FromXml(R"(<tabbed_group all-off-idx="2">
        <controller control="button0" component="page0"/>
        <controller control="button1" component="page1"/>
        <controller control="button2" component="page2"/>
        <default idx="1"/></tabbed_group>)");
    EXPECT_EQ(Visible(3), "010");
    EXPECT_EQ(Toggles(3), "010");
    Record(*group);

    Click(*mButtons[0]);
    EXPECT_EQ(Visible(3), "100");
    EXPECT_EQ(Toggles(3), "100");
    // A click emits SwitchVisibleByClick ahead of the two signals that any switch emits here. The
    // slot call further down produces only those two, which is how a listener can tell a user's
    // click from a programmed change.
    EXPECT_EQ(mEvents, (std::vector<std::string>{"SwitchVisibleByClick:0", "SwitchVisible:0",
                                                  "ChangeFinishedForComponent:0"}));
    // Switching the active toggle off shows the all-off page.
    Click(*mButtons[0]);
    // Button 0 was on, so the second click turns it off and leaves no toggle active. The group
    // then goes to all-off-idx 2, showing page 2 and turning button 2 on as well.
    EXPECT_EQ(Visible(3), "001");
    EXPECT_EQ(Toggles(3), "001");

    // Drops the events of the all-off switch, which are not checked, so the next comparison holds
    // only what the slot emits.
    mEvents.clear();
    CallSlot(*group, "SetActivePage_1");
    EXPECT_EQ(Visible(3), "010");
    EXPECT_EQ(mEvents, (std::vector<std::string>{"SwitchVisible:1", "ChangeFinishedForComponent:1"}));
    // The check is on the button: hiding a page takes away its toggle. AllVisible then shows the
    // three pages together, setting aside the rule of one visible page.
    CallSlot(*group, "HidePage_1");
    EXPECT_FALSE(mButtons[1]->isVisible());
    CallSlot(*group, "AllVisible");
    EXPECT_EQ(Visible(3), "111");

    try
    {
        // An invalid index is treated differently by the two calls: SetActiveTab throws, while
        // HidePage with 7 on a group of three only logs a message and returns. FAIL leaves the
        // test if nothing is thrown.
        group->SetActiveTab(-1, false);
        FAIL() << "index -1 accepted";
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_NE(std::string(error.what()).find("Idx -1 not valid for tabbed button group group"), std::string::npos);
    }
    group->HidePage(7);
    EXPECT_EQ(CountMessages("Inavlid index for TabbedGroup::HidePage"), 1);
}

// With an off component the group has one toggle and two states, so the index in the slot name is
// the state and not a page number: 1 shows the page and turns the button on, 0 shows the off
// component and turns it off.
TEST_F(TabbedGroupTest, SingleToggleWithOffComponent)
{
    TabbedGroup group("single");
    group.AddConnection(mButtons[0].get(), mPages[0].get(), mOff.get());
    Record(group);
    CallSlot(group, "SetActivePage_1");
    EXPECT_TRUE(mPages[0]->isVisible());
    EXPECT_FALSE(mOff->isVisible());
    EXPECT_TRUE(mButtons[0]->mOn);
    CallSlot(group, "SetActivePage_0");
    EXPECT_FALSE(mPages[0]->isVisible());
    EXPECT_TRUE(mOff->isVisible());
    EXPECT_FALSE(mButtons[0]->mOn);
    // In this mode each change emits the plain ChangeFinished; none of the three signals that
    // carry an index appears.
    EXPECT_EQ(mEvents, (std::vector<std::string>{"ChangeFinished", "ChangeFinished"}));
    try
    {
        // The first connection had an off component, which ties the group to that one toggle. A
        // second connection is refused with an exception, whether or not it brings an off
        // component, and the text names the group as constructed, "single".
        group.AddConnection(mButtons[1].get(), mPages[1].get(), nullptr);
        FAIL() << "second connection accepted";
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_NE(std::string(error.what())
                      .find("Cannot add another connection when using a tabbed group controlled by one toggle for "
                            "component single"),
                  std::string::npos);
    }
    try
    {
        // page3 is a plain SmartComponent and does not implement ITabToggle, so creation throws
        // before any group is returned.
        FromXml(R"(<tabbed_group><controller control="page3" component="page4"/></tabbed_group>)");
        FAIL() << "a page accepted as a toggle";
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_NE(std::string(error.what()).find("Controller (page3) on group group should be a toggle button"),
                  std::string::npos);
    }
}

// The parameter holds a value from 0 to 1 that is spread over its items. With five items, index =
// value x 4: 1.0 is page 4, 0.5 is page 2, and a click on button 1 writes 1 / 4 = 0.25.
TEST_F(TabbedGroupTest, ControlledGroupFollowsItsParameter)
{
    mParameters.items[9] = {"a", "b", "c", "d", "e"};
    mParameters.values[9] = 1.0f;
    auto group = FromXml(R"(<tabbed_group no-change-after-init="1">
        <controller control="button0" component="page0"/><controller control="button1" component="page1"/>
        <controller control="button2" component="page2"/><controller control="button3" component="page3"/>
        <controller control="button4" component="page4"/>
        <default param="9"/></tabbed_group>)");
    auto* controlled = dynamic_cast<TabbedGroupControlled*>(group.get());
    ASSERT_NE(controlled, nullptr);
    // The argument 0 is overruled by the value 1.0 set above, so page 4 of the five stays on show.
    controlled->SetActiveTab(0, false); // the index is the parameter's
    EXPECT_EQ(Visible(5), "00001");
    mParameters.Change(9, 0.5f);
    EXPECT_EQ(Visible(5), "00100");
    EXPECT_NO_THROW(controlled->CheckConnections());

    Click(*mButtons[1]);
    EXPECT_EQ(Visible(5), "01000");
    EXPECT_FLOAT_EQ(mParameters.values[9], 0.25f);

    // Under no-change-after-init this call marks the end of the time in which the parameter may
    // move the pages. The changes above were still followed because it had not yet been made.
    controlled->InitAfterAllGUILoaded();
    mParameters.Change(9, 1.0f);
    EXPECT_EQ(Visible(5), "01000") << "no page change after the build";
    // Only the direction from parameter to page is cut. The click on button 3 still writes 3 / 4 =
    // 0.75.
    Click(*mButtons[3]);
    EXPECT_FLOAT_EQ(mParameters.values[9], 0.75f) << "the parameter still follows clicks";

    // Cutting the list to two items under a group with five buttons breaks the rule that the
    // counts agree. CheckConnections reads the items afresh, so the same call that passed above
    // now throws with both counts in its text.
    mParameters.items[9] = {"a", "b"};
    try
    {
        controlled->CheckConnections();
        FAIL();
    }
    catch (const Velmora::CException& error)
    {
        EXPECT_NE(std::string(error.what())
                      .find("There is not as many parameter id as buttons in the tabbed group 'group'. comp: 5 param: 2"),
                  std::string::npos);
    }
}

// Covers the slots that a parameter adds to a group, then the one-toggle form bound to a
// parameter.
TEST_F(TabbedGroupTest, ParameterSlotsAndTheSingleToggle)
{
    mParameters.items[9] = {"a", "b", "c"};
    auto group = FromXml(R"(<tabbed_group>
        <controller control="button0" component="page0"/><controller control="button1" component="page1"/>
        <controller control="button2" component="page2"/><default param="9"/></tabbed_group>)");
    Record(*group);
    // Index 2 of three items is written as 2 / 2 = 1.0, and the page follows from the parameter.
    CallSlot(*group, "ActivateParameterIdx_2");
    EXPECT_FLOAT_EQ(mParameters.values[9], 1.0f);
    EXPECT_EQ(Visible(3), "001");
    // Writing the map directly skips the notification that Change gives, so the group still shows
    // page 2 until RefreshParameter reads the value: 0.5 x 2 = page 1.
    mParameters.values[9] = 0.5f; // changed without telling the group
    CallSlot(*group, "RefreshParameter");
    EXPECT_EQ(Visible(3), "010");
    CallSlot(*group, "ResetParameter"); // default 0
    EXPECT_FLOAT_EQ(mParameters.values[9], 0.0f);
    EXPECT_EQ(Visible(3), "100");
    mEvents.clear();
    // The call announces the page already on show, so listeners connected during the build learn
    // the starting page. Only SwitchVisible comes; no change has taken place, so no ChangeFinished
    // signal follows.
    static_cast<TabbedGroupControlled&>(*group).InitAfterAllGUILoaded();
    EXPECT_EQ(mEvents, std::vector<std::string>{"SwitchVisible:0"});

    // One toggle: its state is the parameter's 0 or 1.
    mParameters.items[8] = {"off", "on"};
    auto single = FromXml(R"(<tabbed_group>
        <controller control="button3" component="page3" component_off="off"/><default param="8"/></tabbed_group>)");
    // The button starts off, so the first click turns it on and writes 1.0, and the second writes
    // 0.0. The page and the off component swap places each time.
    Click(*mButtons[3]);
    EXPECT_FLOAT_EQ(mParameters.values[8], 1.0f);
    EXPECT_TRUE(mPages[3]->isVisible());
    EXPECT_FALSE(mOff->isVisible());
    Click(*mButtons[3]);
    EXPECT_FLOAT_EQ(mParameters.values[8], 0.0f);
    EXPECT_FALSE(mPages[3]->isVisible());
    EXPECT_TRUE(mOff->isVisible());
    EXPECT_NO_THROW(static_cast<TabbedGroupControlled&>(*single).CheckConnections());
    // One toggle can express two states. A list of two items passes the check although there is
    // only one connection, while a list of three is refused.
    mParameters.items[8] = {"a", "b", "c"};
    EXPECT_THROW(static_cast<TabbedGroupControlled&>(*single).CheckConnections(), Velmora::CException);
}

class SlidingTest : public TabbedGroupTest
{
protected:
    // Makes a sliding group over the first pages of the fixture, bound to parameter 5. The item
    // texts are all "p" because only their number matters, and the value 0 makes page 0 the
    // starting page. Ownership passes to the caller.
    std::unique_ptr<SlidingTabbedGroupControlled> Sliding(const std::string& attributes, int pages)
    {
        mParameters.items[5] = std::vector<std::string>(static_cast<std::size_t>(pages), "p");
        mParameters.values[5] = 0.0f;
        std::string xml = "<sliding_tabbed_group " + attributes + ">";
        for (int i = 0; i < pages; ++i)
            xml += "<controller control=\"button" + std::to_string(i) + "\" component=\"page" + std::to_string(i) + "\"/>";
        xml += "<default param=\"5\"/></sliding_tabbed_group>";
        auto group = FromXml(xml);
        // Gives the pages one common size once the group exists, so that slide positions can be
        // worked out from a width of 100 and a height of 50.
        for (int i = 0; i < pages; ++i)
            mPages[static_cast<std::size_t>(i)]->setBounds(0, 0, 100, 50);
        return std::unique_ptr<SlidingTabbedGroupControlled>(static_cast<SlidingTabbedGroupControlled*>(group.release()));
    }
    // Runs the timer step by hand instead of waiting for real time. The limit of 100 steps turns a
    // slide that does not end into a failed expectation and not an endless loop.
    static void Settle(SlidingTabbedGroupControlled& group)
    {
        for (int k = 0; k < 100 && group.IsSliding(); ++k)
            group.timerCallback();
        EXPECT_FALSE(group.IsSliding());
    }
    // Turns a page index into the parameter's value: index 1 of 3 pages is 1 / 2 = 0.5. It needs
    // at least two pages, since it divides by pages - 1.
    void Select(int index, int pages) { mParameters.Change(5, static_cast<float>(index) / static_cast<float>(pages - 1)); }
};

TEST_F(SlidingTest, SlideMovesBothPagesFrameByFrame)
{
    auto group = Sliding(R"(time-ms="200" horizontal-sliding="1")", 3);
    // One frame lasts 50 ms, so 200 ms gives 200 / 50 = 4 frames.
    EXPECT_EQ(group->GetFrameCount(), 4);
    EXPECT_EQ(Visible(3), "100");
    // This first slide is finished before Record is called, so its signals do not get into the
    // events compared below.
    Select(1, 3);
    Settle(*group);
    EXPECT_EQ(Visible(3), "010");
    Record(*group);

    Select(2, 3); // forward: the new page comes in from the right
    ASSERT_TRUE(group->IsSliding());
    EXPECT_EQ(group->getTimerInterval(), 50);
    EXPECT_FALSE(group->IsBackward());
    std::vector<std::pair<int, int>> xs;
    for (int k = 1; k <= 3; ++k)
    {
        group->timerCallback();
        xs.emplace_back(mPages[1]->getX(), mPages[2]->getX());
    }
    // Each frame covers a quarter of the 100-pixel width. After frame k the outgoing page is at
    // -25k and the incoming one at 100 - 25k, so the two stay edge to edge.
    EXPECT_EQ(xs, (std::vector<std::pair<int, int>>{{-25, 75}, {-50, 50}, {-75, 25}}));
    EXPECT_EQ(Visible(3), "011");
    // Both pages are visible during the slide and nothing has been announced yet; the signals wait
    // for the last frame.
    EXPECT_TRUE(mEvents.empty());
    group->timerCallback(); // frame 4: the outgoing page goes
    // The signals carry 1, the index of the page that has slid out, and not the target 2. The
    // current index becomes 2 only with the settling step that follows.
    EXPECT_EQ(mEvents, (std::vector<std::string>{"SwitchVisible:1", "ChangeFinishedForComponent:1"}));
    EXPECT_EQ(Visible(3), "001");
    group->timerCallback(); // then the incoming page settles
    EXPECT_FALSE(group->IsSliding());
    EXPECT_EQ(mPages[2]->getPosition(), juce::Point<int>(0, 0));
    EXPECT_EQ(group->GetCurrentIndex(), 2);

    // Backward, vertical slides go the other way.
    group->SetHorizontalSliding(false);
    // From page 2 to page 0 the index falls, which makes the slide backward, so the new page comes
    // in from above.
    Select(0, 3);
    EXPECT_TRUE(group->IsBackward());
    group->timerCallback();
    // A quarter of the 50-pixel height is 12.5, which becomes 12. The incoming page is exactly one
    // height above that, at -38, so rounding leaves no gap between them.
    EXPECT_EQ(mPages[2]->getY(), 12);
    EXPECT_EQ(mPages[0]->getY(), 12 - 50);
}

// A change during a slide ends it at its target and starts a new slide from there, so no more than
// one slide runs at a time. The current index therefore moves to the interrupted target before the
// new target is set.
TEST_F(SlidingTest, ChangesDuringASlideRetargetFromTheFirstTarget)
{
    auto group = Sliding(R"(time-ms="200")", 4);
    // The slide from 0 to 1 has not drawn a frame when the next change comes. It counts as
    // finished all the same, and the slide to 2 starts from page 1.
    Select(1, 4);
    Select(2, 4);
    group->timerCallback();
    Select(3, 4);
    EXPECT_EQ(group->GetCurrentIndex(), 2) << "the interrupted slide jumps to its target";
    EXPECT_EQ(group->GetTargetIndex(), 3);
    Select(0, 4);
    EXPECT_EQ(group->GetCurrentIndex(), 3);
    EXPECT_EQ(group->GetTargetIndex(), 0);
    // Four frames and the settling step. The interruptions do not lengthen the last slide, and
    // none of the pages passed on the way is left visible.
    for (int k = 0; k < 5; ++k)
        group->timerCallback();
    EXPECT_FALSE(group->IsSliding());
    EXPECT_EQ(Visible(4), "1000");
}

// On a ring of four pages the direction depends on the number of steps each way round, not on
// which index is larger. From 0 to 3 it is three steps forward but one backward, so backward wins.
TEST_F(SlidingTest, CircularOrderTakesTheShorterWay)
{
    auto group = Sliding(R"(time-ms="200" circular-order="1")", 4);
    Select(3, 4); // 0 to 3: one step backward round the ring
    EXPECT_TRUE(group->IsBackward());
    Settle(*group);
    // Forward runs 3, 0, 1 and backward 3, 2, 1. Although the index falls, the tie is settled as
    // forward, which a comparison of the indices alone would get wrong.
    Select(1, 4); // 3 to 1: two steps either way, a tie goes forward
    EXPECT_FALSE(group->IsBackward());
    Settle(*group);
    Select(0, 4);
    Settle(*group);
    Select(2, 4); // 0 to 2: forward
    EXPECT_FALSE(group->IsBackward());
    Settle(*group);
    EXPECT_EQ(Visible(4), "0010");

    // Sliding sets the parameter back to 0 first, so this group starts at page 0. Without
    // circular-order the same change to page 3 is judged by index alone.
    auto straight = Sliding(R"(time-ms="200")", 4);
    Select(3, 4); // without the ring: forward
    EXPECT_FALSE(straight->IsBackward());
}

// The factory goes by the element name passed to it and not by the name of the XML node. The node
// still has its time-ms attribute, but the group made is the plain controlled kind.
TEST_F(SlidingTest, UnderItsLegacyNameASlidingGroupSwitchesWithoutSliding)
{
    mParameters.items[5] = {"a", "b"};
    auto group = FromXml(R"(<sliding_tabbed_group time-ms="200"><controller control="button0" component="page0"/>
        <controller control="button1" component="page1"/><default param="5"/></sliding_tabbed_group>)",
                         "tabbed_group");
    ASSERT_NE(dynamic_cast<TabbedGroupControlled*>(group.get()), nullptr);
    EXPECT_EQ(dynamic_cast<SlidingTabbedGroupControlled*>(group.get()), nullptr);
    // The page changes within this call, with no timer step in between.
    mParameters.Change(5, 1.0f);
    EXPECT_EQ(Visible(2), "01");
}

// A slide needs at least two frames. Even 99 ms does not hold two frames of 50 ms, so these groups
// change page directly and no timer step is needed.
TEST_F(SlidingTest, SlidesTooShortToAnimateSwitchAtOnce)
{
    for (const char* attributes : {"", R"(time-ms="40")", R"(time-ms="99")"})
    {
        auto group = Sliding(attributes, 3);
        EXPECT_LT(group->GetFrameCount(), 2) << attributes;
        Select(1, 3);
        EXPECT_FALSE(group->IsSliding()) << attributes;
        // mEvents belongs to the fixture and keeps the entries of the previous round, so it is
        // emptied before each new group is recorded.
        mEvents.clear();
        Record(*group);
        Select(2, 3);
        EXPECT_FALSE(group->IsSliding()) << attributes;
        EXPECT_EQ(Visible(3), "001") << attributes;
        EXPECT_EQ(mPages[2]->getPosition(), juce::Point<int>(0, 0));
        // The same signals as at the end of a real slide, again with the index of the page being
        // left, so listeners need not know whether an animation ran.
        EXPECT_EQ(mEvents, (std::vector<std::string>{"SwitchVisible:1", "ChangeFinishedForComponent:1"}));
        EXPECT_EQ(group->GetCurrentIndex(), 2);
    }
}

// A page that can blur: records what the sliding group asks of it.
class BlurPage : public SmartComponent, public ISlideBlur
{
public:
    using SmartComponent::SmartComponent;
    // Logs the mode in force at the start, which shows whether SetBlurMode was called before
    // StartBlur.
    void StartBlur() override { calls.push_back("start " + std::to_string(mode)); }
    void StopBlur() override
    {
        // Mode 0 stands for no blur, so the tests can read from the mode alone whether a page has
        // been cleared.
        mode = 0;
        calls.push_back("stop");
    }
    int GetBlurMode() const override { return mode; }
    void SetBlurMode(int newMode) override { mode = newMode; }
    // Two fixed decimals make the amounts comparable as text, next to the start and stop entries
    // in the same list.
    void SetBlurAmount(float amount) override { calls.push_back(juce::String(amount, 2).toStdString()); }
    int mode = 0;
    std::vector<std::string> calls;
};

// Checks the order and the strength of the blur calls through BlurPage. The amount follows the
// distance covered since the previous frame, so it is 0.04 x step x page size along the slide.
TEST_F(SlidingTest, PagesThatCanBlurAreBlurredAlongTheSlide)
{
    std::vector<std::unique_ptr<BlurPage>> pages;
    for (int i = 0; i < 3; ++i)
    {
        pages.push_back(std::make_unique<BlurPage>("blur" + std::to_string(i)));
        pages.back()->setBounds(0, 0, 100, 50);
        mRoot.addAndMakeVisible(*pages.back());
        // Has to come before FromXml, which takes its components from this context.
        mContext.mComponents[pages.back()->GetName()] = pages.back().get();
    }
    mParameters.items[5] = {"a", "b", "c"};
    auto made = FromXml(R"(<sliding_tabbed_group time-ms="200" horizontal-sliding="1">
        <controller control="button0" component="blur0"/><controller control="button1" component="blur1"/>
        <controller control="button2" component="blur2"/><default param="5"/></sliding_tabbed_group>)");
    auto& group = static_cast<SlidingTabbedGroupControlled&>(*made);

    mParameters.Change(5, 0.5f); // forward: the step starts from progress 1
    // Four frames and the settling step complete the slide.
    for (int k = 0; k < 5; ++k)
        group.timerCallback();
    EXPECT_FALSE(group.IsSliding());
    // Frames at progress 0.25, 0.5, 0.75: 0.04 x step x the 100-pixel width; cleared at the
    // last frame.
    const std::vector<std::string> slide{"3.00", "start 1", "1.00", "1.00", "stop"};
    // Progress goes from 1 to 0.25 on the first frame, a step of 0.75: 0.04 x 0.75 x 100 = 3. The
    // next two steps are 0.25 each and give 1. The amount is set before the blur starts, and both
    // moving pages get identical calls.
    EXPECT_EQ(pages[0]->calls, slide);
    EXPECT_EQ(pages[1]->calls, slide);
    EXPECT_TRUE(pages[2]->calls.empty());
    EXPECT_EQ(pages[1]->mode, 0);

    // Vertical, backward, interrupted: the page that was sliding out is cleared at once.
    group.SetHorizontalSliding(false);
    // Clears the records of the first slide so that the next comparisons see only the backward
    // one.
    pages[1]->calls.clear();
    pages[0]->calls.clear();
    mParameters.Change(5, 0.0f);
    group.timerCallback();
    // The first step of a backward slide is 0.25, unlike the 0.75 of a forward one, giving 0.04 x
    // 0.25 x 50 = 0.5. Mode 2 is the vertical blur, where the horizontal slide above used 1.
    EXPECT_EQ(pages[1]->calls, (std::vector<std::string>{"0.50", "start 2"})) << "50 high, step 0.25";
    // The slide from 1 to 0 is cut short after one frame. Page 1 has no part in the new slide from
    // 0 to 2, so no later frame would clear its blur; it has to be stopped here.
    mParameters.Change(5, 1.0f);
    EXPECT_EQ(pages[1]->calls.back(), "stop");
    EXPECT_EQ(pages[1]->mode, 0);
    for (int k = 0; k < 10 && group.IsSliding(); ++k)
        group.timerCallback();
    EXPECT_EQ(pages[0]->mode, 0);
    EXPECT_EQ(pages[2]->mode, 0);
    EXPECT_EQ(pages[2]->calls.back(), "stop");
}

// Blurable components as pages: blurred along the slide from its first frame (the snapshot
// taken at the next frame's freeze step), live again at its end with their clicks back. A page
// that no frame has blurred yet is left as its layout made it when the slide is interrupted.
TEST_F(SlidingTest, BlurableComponentPagesBlurWhileTheySlide)
{
    // Three views of the same pages: typed pointers for the checks, the owning list, and the
    // content child of each page, whose visibility shows whether the page is live or replaced by
    // its snapshot.
    std::vector<BlurableComponent*> pages;
    std::vector<std::unique_ptr<BlurableComponent>> owned;
    std::vector<SmartComponent*> contents;
    for (int i = 0; i < 3; ++i)
    {
        owned.push_back(std::make_unique<BlurableComponent>("blurable" + std::to_string(i)));
        BlurableComponent* page = owned.back().get();
        page->setBounds(0, 0, 100, 50);
        auto* content = new SmartComponent("content" + std::to_string(i));
        content->setBounds(0, 0, 100, 50);
        page->addAndMakeVisible(content);
        page->AddSmartChild(content);
        mRoot.addAndMakeVisible(*page);
        mContext.mComponents[page->GetName()] = page;
        pages.push_back(page);
        contents.push_back(content);
    }
    // Page 0 is click-through and its content hidden by the layout; page 2 passes its own clicks
    // to its children.
    pages[0]->setInterceptsMouseClicks(false, false);
    contents[0]->setVisible(false);
    pages[2]->setInterceptsMouseClicks(false, true);
    // Packs the two click flags into text, the component's own first and its children's second:
    // "00" lets everything through, "01" leaves clicks to the children only.
    const auto clicks = [](juce::Component& component) {
        bool self = false;
        bool children = false;
        component.getInterceptsMouseClicks(self, children);
        return std::string(self ? "1" : "0") + (children ? "1" : "0");
    };
    // Taken before any slide, as the state that page 1 must return to.
    const std::string page1Clicks = clicks(*pages[1]);
    mParameters.items[5] = {"a", "b", "c"};
    // The controllers name no control, so these pages have no toggles and only the parameter
    // changes them.
    auto made = FromXml(R"(<sliding_tabbed_group time-ms="200" horizontal-sliding="1">
        <controller component="blurable0"/><controller component="blurable1"/>
        <controller component="blurable2"/><default param="5"/></sliding_tabbed_group>)");
    ASSERT_NE(made, nullptr);
    auto& group = static_cast<SlidingTabbedGroupControlled&>(*made);

    mParameters.Change(5, 0.5f);
    mParameters.Change(5, 1.0f); // before the first frame: the slide goes on from page 1 to 2
    // Page 0 took part in a slide that drew no frame, so it was not blurred and nothing of it was
    // saved. Restoring it all the same would overwrite the layout's own settings, which these
    // three checks would show.
    EXPECT_EQ(clicks(*pages[0]), "00");
    EXPECT_FALSE(contents[0]->isVisible());
    EXPECT_EQ(pages[0]->GetBlurMode(), 0);

    // First frame of the slide from page 1 to page 2. Both pages become blurred, stop taking
    // clicks and ask for a snapshot.
    group.timerCallback();
    for (BlurableComponent* page : {pages[1], pages[2]})
    {
        EXPECT_EQ(page->GetBlurMode(), 1) << page->GetName();
        EXPECT_FLOAT_EQ(page->GetBlurAmount(), 3.0f) << "0.04 x step 0.75 x width 100";
        EXPECT_TRUE(page->IsSnapshotRequested());
        EXPECT_EQ(clicks(*page), "00");
        // Stands in for the rendering step that takes the snapshot. It answers the request, which
        // is why the next frame finds no request pending.
        page->RefreshFrozenSnapshot(); // the frame's freeze step
        EXPECT_EQ(page->GetBlurSnapshot().getWidth(), 100);
    }
    EXPECT_FALSE(contents[1]->isVisible());
    EXPECT_FALSE(contents[2]->isVisible());
    group.timerCallback();
    // The second step is 0.25: 0.04 x 0.25 x 100 = 1. The amount changes from frame to frame while
    // the snapshot is reused.
    EXPECT_FLOAT_EQ(pages[2]->GetBlurAmount(), 1.0f);
    EXPECT_FALSE(pages[2]->IsSnapshotRequested()) << "one snapshot a slide";
    // Frames three and four. The blur ends with the fourth, so the content and click settings are
    // back before the settling step has run.
    group.timerCallback();
    group.timerCallback();
    for (int i : {1, 2})
    {
        EXPECT_EQ(pages[static_cast<std::size_t>(i)]->GetBlurMode(), 0) << i;
        EXPECT_TRUE(contents[static_cast<std::size_t>(i)]->isVisible()) << i;
    }
    EXPECT_EQ(clicks(*pages[1]), page1Clicks);
    // Page 2 gets back its own "01" and not a general default, so the settings were saved for each
    // page separately.
    EXPECT_EQ(clicks(*pages[2]), "01");
    group.timerCallback();
    EXPECT_FALSE(group.IsSliding());
    EXPECT_TRUE(pages[2]->isVisible());
    EXPECT_EQ(pages[2]->getPosition(), juce::Point<int>(0, 0));
    // Page 0 is checked again after the whole slide: its hidden content and click-through state
    // are still those of the layout.
    EXPECT_EQ(pages[0]->GetBlurMode(), 0);
    EXPECT_FALSE(pages[0]->IsSnapshotRequested());
    EXPECT_EQ(clicks(*pages[0]), "00");
    EXPECT_FALSE(contents[0]->isVisible());
}

// ---- a GUI description built by the builder, clicked in a window ----

// Real buttons, pages inside a container, a plain group and a sliding group bound to parameter
// 3, in a desktop window; clicks go through the window's peer like the pointer's would.
class BuiltTabsTest : public GuiTest::LoggedTest
{
protected:
    class FileBuilder : public DirovirarizOV::UIBuilder
    {
    public:
        FileBuilder(SmartComponent* root, Generator& generator)
            : UIBuilder(nullptr, nullptr, root, 0)
            , mParameterGenerator(generator)
        {
        }
        // Connects the parameter ids of the built description to the fixture's parameters, so that
        // a click in the window can be checked in mParameters.
        IParameterController* CreateParameterController(std::uint32_t id, SmartComponent* owner,
                                                        IViewControlled* view) override
        {
            return mParameterGenerator.CreateParameterController(id, owner, view);
        }
        void Rebind(IParameterController* controller, std::uint32_t id) override { controller->SetParamId(id); }

    private:
        Generator& mParameterGenerator;
    };

    // Records where a page moves to, and when.
    struct MoveRecorder : juce::ComponentListener
    {
        // JUCE reports a change of position or of size through this one callback. Pure size
        // changes are left out, so each entry is one step of the slide.
        void componentMovedOrResized(juce::Component& component, bool moved, bool) override
        {
            if (moved)
                frames.push_back({component.getX(), juce::Time::getMillisecondCounterHiRes()});
        }
        std::vector<std::pair<int, double>> frames;
    };

    void SetUp() override
    {
        LoggedTest::SetUp();
        mSaved = DirovirarizOV::UIBuilderServices::Get();
        // Lets the build go on without setting up a look and feel; the true result reports success
        // to the builder.
        DirovirarizOV::UIBuilderServices::Get().initLookAndFeel = [](Velmora::XmlNode*, UIBuilderContext&) {
            return true;
        };
        DirovirarizOV::UIBuilderServices::Get().setSkin = [](const std::string&) {};
        mParameters.items[3] = {"one", "two", "three"};
        mParameters.values[3] = 0.0f;
        mWindow.setSize(400, 300);
        mRoot.setSize(400, 300);
        mWindow.addAndMakeVisible(mRoot);
    }
    void TearDown() override
    {
        // The window leaves the desktop before the builder goes, so no peer events reach
        // components that are being deleted. The saved services return last, which means the
        // builder is taken down under the same services it was built with.
        mWindow.removeFromDesktop();
        mBuilder.reset();
        DirovirarizOV::UIBuilderServices::Get() = mSaved;
        LoggedTest::TearDown();
    }
    bool Build(const std::string& xml)
    {
        const std::string file = mDir / "gui/editor_gui.xml";
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        // The stream is a temporary and closes at the end of this statement, so the whole text is
        // on disk when BuildUI opens the file.
        std::ofstream(file, std::ios::binary) << xml;
        mBuilder = std::make_unique<FileBuilder>(&mRoot, mGenerator);
        return mBuilder->BuildUI(file, "", false);
    }
    template <class T>
    T* Find(const std::string& name)
    {
        // Gives null when the component is not a T, so callers that dereference the result
        // directly rely on the names and types in the XML.
        return dynamic_cast<T*>(mBuilder->FindComponent(name));
    }
    // A left-button press and release at the centre of the component: the pointer moved there,
    // the button events through the window's peer.
    void ClickThroughPeer(juce::Component& target)
    {
        // A component has a peer only while it is on the desktop, so addToDesktop must come first.
        // The assertion leaves only this helper, not the calling test.
        juce::ComponentPeer* peer = mWindow.getPeer();
        ASSERT_NE(peer, nullptr);
        juce::Desktop::setMousePosition(target.getScreenBounds().getCentre());
        // The peer expects window coordinates, while the pointer was placed in screen coordinates
        // just above; both describe the centre of the target.
        const juce::Point<float> at = mWindow.getLocalPoint(&target, target.getLocalBounds().getCentre()).toFloat();
        const auto now = static_cast<juce::int64>(juce::Time::currentTimeMillis());
        const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
        // A move without buttons comes first so that the component under the pointer is known
        // before the press. Empty modifiers in the last event mean the button is up. The times
        // rise by 1 ms to keep the events in order.
        peer->handleMouseEvent(mouse, at, {}, 0.0f, 0.0f, now);
        peer->handleMouseEvent(mouse, at, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                               now + 1);
        peer->handleMouseEvent(mouse, at, {}, 0.0f, 0.0f, now + 2);
    }
    // Runs the message loop in slices of 5 ms, in which timers and window events are delivered. A
    // timeout is not reported, so the caller has to check the condition again afterwards.
    static void RunUntil(const std::function<bool()>& done, int timeoutMs)
    {
        const double end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (!done() && juce::Time::getMillisecondCounterHiRes() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }

    // Declared before mRoot, its child, and therefore destroyed after it.
    juce::Component mWindow;
    SmartComponent mRoot{"root"};
    Parameters mParameters;
    Generator mGenerator{mParameters};
    std::unique_ptr<FileBuilder> mBuilder;
    DirovirarizOV::UIBuilderServices mSaved;
};

TEST_F(BuiltTabsTest, ClickingATabSwitchesOrSlidesThePage)
{
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    ASSERT_TRUE(Build(R"(<rootnode>
  <components x="0" y="0" w="400" h="300">
    <button title="PlainA" alpha-hit-test="0" x="0" y="0" w="40" h="20"/>
    <button title="PlainB" alpha-hit-test="0" x="50" y="0" w="40" h="20"/>
    <button title="Slide0" alpha-hit-test="0" x="100" y="0" w="40" h="20"/>
    <button title="Slide1" alpha-hit-test="0" x="150" y="0" w="40" h="20"/>
    <button title="Slide2" alpha-hit-test="0" x="200" y="0" w="40" h="20"/>
    <smartcomponent title="PlainPages" x="0" y="30" w="400" h="60">
      <label title="PageA" x="0" y="0" w="400" h="60"/>
      <label title="PageB" x="0" y="0" w="400" h="60"/>
    </smartcomponent>
    <smartcomponent title="SlidePages" x="0" y="100" w="400" h="200">
      <label title="Page0" x="0" y="0" w="400" h="200"/>
      <label title="Page1" x="0" y="0" w="400" h="200"/>
      <label title="Page2" x="0" y="0" w="400" h="200"/>
    </smartcomponent>
  </components>
  <actions>
    <tabbed_group title="Plain"><controller control="PlainA" component="PageA"/>
      <controller control="PlainB" component="PageB"/><default idx="0"/></tabbed_group>
    <sliding_tabbed_group title="Sliding" time-ms="200" horizontal-sliding="1">
      <controller control="Slide0" component="Page0"/><controller control="Slide1" component="Page1"/>
      <controller control="Slide2" component="Page2"/><default param="3"/></sliding_tabbed_group>
  </actions>
</rootnode>)")) << mBuilder->GetLastError();
    mWindow.addToDesktop(0);
    mWindow.setVisible(true);
    // Showing a window may need some messages to be handled, and the clicks below need it on
    // screen.
    RunUntil([&] { return mWindow.isShowing(); }, 2000);
    ASSERT_TRUE(mWindow.isShowing());
    auto* plain = dynamic_cast<TabbedGroup*>(mBuilder->FindListener("Plain"));
    auto* sliding = dynamic_cast<SlidingTabbedGroupControlled*>(mBuilder->FindListener("Sliding"));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(sliding, nullptr);
    // Connections keep the order of the controllers in the XML, so index 1 is the pair of PlainB
    // and PageB.
    EXPECT_EQ(plain->GetConnections()[1].button, Find<Button>("PlainB"));
    EXPECT_TRUE(Find<Button>("PlainA")->GetState());
    EXPECT_TRUE(Find<SmartComponent>("Page0")->isVisible());
    EXPECT_FALSE(Find<SmartComponent>("Page1")->isVisible());

    // The plain group switches at once.
    ClickThroughPeer(*Find<Button>("PlainB"));
    EXPECT_FALSE(Find<Button>("PlainA")->GetState());
    EXPECT_TRUE(Find<Button>("PlainB")->GetState());
    EXPECT_FALSE(Find<SmartComponent>("PageA")->isVisible());
    EXPECT_TRUE(Find<SmartComponent>("PageB")->isVisible());

    // The sliding group writes its parameter and slides page 1 in from the right, one frame
    // every 50 ms: four frames for 200 ms.
    MoveRecorder incoming;
    MoveRecorder outgoing;
    // Attached after the build, so the moves made by the layout are not among the recorded frames.
    Find<SmartComponent>("Page1")->addComponentListener(&incoming);
    Find<SmartComponent>("Page0")->addComponentListener(&outgoing);
    // Removes both listeners on leaving the scope, including when an assertion returns early.
    // Declared after the recorders, it runs before they are destroyed; the pages live on until
    // TearDown and would otherwise keep pointers to them. The address is only a non-null value
    // that makes the deleter run.
    const std::unique_ptr<void, std::function<void(void*)>> detach(&incoming, [&](void*) {
        Find<SmartComponent>("Page1")->removeComponentListener(&incoming);
        Find<SmartComponent>("Page0")->removeComponentListener(&outgoing);
    });
    // Taken before the click, so the timer cannot have started earlier and the lower limits below
    // hold.
    const double clicked = juce::Time::getMillisecondCounterHiRes();
    ClickThroughPeer(*Find<Button>("Slide1"));
    // The click is handled within the call, so the parameter already holds 1 / 2 = 0.5 and the
    // slide has begun without any message loop.
    EXPECT_FLOAT_EQ(mParameters.values[3], 0.5f);
    ASSERT_TRUE(sliding->IsSliding());
    EXPECT_EQ(sliding->getTimerInterval(), 50);
    EXPECT_TRUE(Find<SmartComponent>("Page0")->isVisible()) << "the old page stays until it has slid out";
    RunUntil([&] { return !sliding->IsSliding(); }, 5000);
    ASSERT_FALSE(sliding->IsSliding());

    std::vector<int> incomingXs;
    for (const auto& frame : incoming.frames)
        incomingXs.push_back(frame.first);
    // The pages are 400 wide and each frame covers 100. The fourth frame adds no move of this
    // page; the final 0 comes from the settling step.
    EXPECT_EQ(incomingXs, (std::vector<int>{300, 200, 100, 0}));
    std::vector<int> outgoingXs;
    for (const auto& frame : outgoing.frames)
        outgoingXs.push_back(frame.first);
    // Three moves only: on the fourth frame the outgoing page is hidden where it stands and not
    // moved to -400.
    EXPECT_EQ(outgoingXs, (std::vector<int>{-100, -200, -300}));
    // Frame k comes no sooner than k intervals after the click (timers never run early).
    ASSERT_EQ(incoming.frames.size(), 4u);
    // Only lower limits are checked, as a busy machine may deliver timers late. With 5 ms of
    // tolerance, the first three frames may come no sooner than 45, 95 and 145 ms after the click.
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_GE(incoming.frames[k].second - clicked, 50.0 * static_cast<double>(k + 1) - 5.0) << "frame " << k + 1;
    // Settling is the fifth timer step, 5 x 50 = 250 ms after the click.
    EXPECT_GE(incoming.frames[3].second - clicked, 250.0 - 5.0) << "the settling step after the last frame";

    EXPECT_FALSE(Find<SmartComponent>("Page0")->isVisible());
    EXPECT_TRUE(Find<SmartComponent>("Page1")->isVisible());
    EXPECT_EQ(Find<SmartComponent>("Page1")->getPosition(), juce::Point<int>(0, 0));
    EXPECT_FALSE(Find<Button>("Slide0")->GetState());
    EXPECT_TRUE(Find<Button>("Slide1")->GetState());
    EXPECT_EQ(sliding->GetCurrentIndex(), 1);
}

// ---- resizing ----

TEST(BoundsConstrainerTest, UniformKeepsTheShape)
{
    // With an aspect ratio set, the side that was moved further from the 400 by 200 start leads
    // and the other is worked out from it.
    BoundsConstrainer constrainer;
    constrainer.aspectRatio = 2.0;
    struct Case
    {
        int w, h, expectedW, expectedH;
    };
    // For 420 by 230 the height moved more, so the width becomes 230 x 2 = 460. For 500 by 210 the
    // width leads and the height becomes 500 / 2 = 250. An unchanged size stays as it is.
    for (const Case& c : {Case{420, 230, 460, 230}, Case{500, 210, 500, 250}, Case{400, 200, 400, 200}})
        EXPECT_EQ(constrainer.Constrain(c.w, c.h, 400, 200), juce::Point<int>(c.expectedW, c.expectedH))
            << c.w << "x" << c.h;
    // The width leads and asks for a height of 250, which the limit cuts to 220. The width is then
    // taken from that height, 220 x 2 = 440, so the shape is kept within the limit.
    constrainer.maximumHeight = 220;
    EXPECT_EQ(constrainer.Constrain(500, 210, 400, 200), juce::Point<int>(440, 220)) << "a limit moves the lead";
    // Without a ratio each side is limited by itself: 10 is raised to 50 and 900 is lowered to
    // 300.
    BoundsConstrainer free;
    free.minimumWidth = 50;
    free.maximumHeight = 300;
    EXPECT_EQ(free.Constrain(10, 900, 400, 200), juce::Point<int>(50, 300));
}

class ResizeTest : public TabbedGroupTest
{
protected:
    // Plays one press, one drag and one release. The events carry positions in the corner's own
    // coordinates together with the press point, so the offset from the press is exactly (dx, dy).
    void Drag(ResizableCornerComponent& corner, float dx, float dy)
    {
        const juce::Time now = juce::Time::getCurrentTime();
        const juce::Point<float> down(5.0f, 5.0f);
        const auto event = [&](juce::Point<float> at) {
            return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                    0.0f, &corner, &corner, now, down, now, 1, false);
        };
        corner.mouseDown(event(down));
        corner.mouseDrag(event(down + juce::Point<float>(dx, dy)));
        corner.mouseUp(event(down + juce::Point<float>(dx, dy)));
    }
};

// Each row starts again from a 400 by 200 panel. The uniform rows keep its 2 to 1 shape, vertical
// and horizontal ignore the other direction, and the mode "other" lets both sides move freely.
TEST_F(ResizeTest, CornerResizesItsParentWithinTheScreen)
{
    SmartComponent panel("panel");
    panel.setBounds(0, 0, 400, 200);
    for (const auto& [mode, dx, dy, w, h] :
         std::vector<std::tuple<const char*, float, float, int, int>>{{"uniform", 20, 30, 460, 230},
                                                                       {"uniform", 100, 10, 500, 250},
                                                                       {"vertical", 80, 30, 400, 230},
                                                                       {"horizontal", 80, 30, 480, 200},
                                                                       {"other", 80, 30, 480, 230},
                                                                       {"other", 0, 900, 400, 600}})
    {
        GuiTest::XmlFragment fragment(std::string("<resizablecornercomponent mode=\"") + mode +
                                      "\" min-width=\"100\" max-height=\"5000\"/>");
        auto created = ResizableCornerComponent::Create(fragment.Root(), "corner", mContext);
        auto& corner = static_cast<ResizableCornerComponent&>(*created);
        corner.setSize(16, 16);
        panel.setBounds(0, 0, 400, 200);
        panel.addAndMakeVisible(corner);
        corner.UpdateAfterChildrenLoading();
        // A fixed area of 1000 by 600 replaces the real screen, so the result does not depend on
        // the machine. In the last row 200 + 900 = 1100 is cut to 600 by this area, as max-height
        // is far higher.
        corner.SetScreenAreaProvider([] { return juce::Rectangle<int>(0, 0, 1000, 600); });
        Drag(corner, dx, dy);
        EXPECT_EQ(panel.getWidth(), w) << mode << " " << dx << "," << dy;
        EXPECT_EQ(panel.getHeight(), h) << mode << " " << dx << "," << dy;
        // The corner is 16 by 16 and sits at the bottom right, so a panel of 460 by 230 puts it at
        // (444, 214).
        EXPECT_EQ(corner.getPosition(), juce::Point<int>(w - 16, h - 16)) << "the corner follows its parent";
        // The corner belongs to this round of the loop and the panel outlives it, so it is taken
        // out before the next row adds its own.
        panel.removeChildComponent(&corner);
    }
}

// The base takes the size of the shown page plus base-w and base-h, and keeps its position. Page 1
// is 110 by 55, which gives 120 by 75; page 0 is 100 by 50, which gives 110 by 70.
TEST_F(ResizeTest, GroupResizesItsBaseForThePageShown)
{
    SmartComponent base("base");
    base.setBounds(5, 6, 10, 10);
    // The base is a local declared before the group, so it outlives the group that resizes it.
    mContext.mComponents["base"] = &base;
    auto group = FromXml(R"(<resizable_tabbed_group base-component="base" base-w="10" base-h="20"
        resize-flags="3"><controller control="button0" component="page0"/>
        <controller control="button1" component="page1"/><default idx="1"/></resizable_tabbed_group>)");
    EXPECT_EQ(base.getBounds(), juce::Rectangle<int>(5, 6, 110 + 10, 55 + 20));
    Click(*mButtons[0]);
    EXPECT_EQ(base.getBounds(), juce::Rectangle<int>(5, 6, 100 + 10, 50 + 20));
    // The group follows size changes of the shown page without a page switch: 200 + 10 by 100 +
    // 20.
    mPages[0]->setSize(200, 100); // the page on show grows
    EXPECT_EQ(base.getBounds(), juce::Rectangle<int>(5, 6, 210, 120));
    mPages[1]->setSize(300, 300); // hidden: no effect
    EXPECT_EQ(base.getBounds(), juce::Rectangle<int>(5, 6, 210, 120));

    auto* resizable = dynamic_cast<ResizableTabbedGroupBase*>(group.get());
    ASSERT_NE(resizable, nullptr);
    // Flags of 3 resized both sides, while 2 leaves the width alone. Page 1 is now 300 by 300, so
    // the height becomes 300 + 20 = 320 and the width stays at the earlier 210.
    resizable->SetResizeFlags(2); // height only
    Click(*mButtons[1]);
    EXPECT_EQ(base.getBounds(), juce::Rectangle<int>(5, 6, 210, 320));
}

} // namespace
