/*
 * Exercises a mouse dispatcher, a positionner and a visibility listener on live JUCE components
 * under one root. The fixture owns the components and lists them by name in a builder context,
 * from which Make creates the object under test out of an XML fragment. Results are read from a
 * journal of mouse events, from component bounds or from the integers a signal sends. Mouse events
 * are handed directly to the listener hooks or to the mask, so no real input is involved.
 */
#include "uiactionstestsupport.h"

#include "jucevelmoralib/src/actions/componentwatchers.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

namespace {

using namespace ActionsTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Just the component and the modifiers vary; the position is fixed at (5, 5). The closing 1 and
// false are the click count and the flag for a dragged mouse.
juce::MouseEvent Event(juce::Component& component, juce::ModifierKeys mods)
{
    const juce::Time time = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, mods, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &component, &component, time, {5.0f, 5.0f}, time, 1, false);
}

// Writes each mouse event to the journal as name and action, without calling the base class. The
// journal is held by reference and must outlive the component.
class Target : public SmartComponent
{
public:
    Target(const std::string& name, std::vector<std::string>& journal) : SmartComponent(name), mJournal(journal) {}
    void mouseDown(const juce::MouseEvent&) override { mJournal.push_back(GetName() + ":down"); }
    void mouseUp(const juce::MouseEvent&) override { mJournal.push_back(GetName() + ":up"); }
    void mouseDrag(const juce::MouseEvent&) override { mJournal.push_back(GetName() + ":drag"); }

private:
    std::vector<std::string>& mJournal;
};

class FilledList : public SmartComponent, public IFilledList
{
public:
    using SmartComponent::SmartComponent;
    int GetShownItemCount() const override { return static_cast<int>(items.size()); }
    // A position outside the items throws through at() instead of reading past the end.
    juce::Rectangle<int> GetShownItemBounds(int position) const override { return items.at(static_cast<std::size_t>(position)); }
    std::vector<juce::Rectangle<int>> items;
};

class ComponentWatchers : public ActionsLoggedTest
{
protected:
    void SetUp() override
    {
        ActionsLoggedTest::SetUp();
        // Comes before the first component, since JUCE must be initialised by then.
        mInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        mRoot = std::make_unique<SmartComponent>("root");
        mRoot->setBounds(0, 0, 400, 400);
        mRoot->setVisible(true);
        for (const char* name : {"A", "B", "mask", "ref", "placed", "C"})
        {
            std::unique_ptr<SmartComponent> component;
            // The mask stays a plain SmartComponent because its own mouse handling has to notify
            // the listeners; Target replaces that handling with the journal.
            if (std::string(name) == "mask")
                component = std::make_unique<SmartComponent>(name);
            else
                component = std::make_unique<Target>(name, mJournal);
            // Adding a child does not transfer ownership in JUCE, so mOwned keeps the component
            // alive and the context holds a bare pointer.
            mRoot->addAndMakeVisible(*component);
            mContext.mComponents[name] = component.get();
            mOwned.push_back(std::move(component));
        }
        mList = std::make_unique<FilledList>("list");
        mRoot->addAndMakeVisible(*mList);
        mContext.mComponents["list"] = mList.get();
    }
    void TearDown() override
    {
        // Components go before their root, and JUCE is shut down after the last of them is
        // destroyed.
        mOwned.clear();
        mList.reset();
        mRoot.reset();
        mInit.reset();
        ActionsLoggedTest::TearDown();
    }
    SmartComponent& C(const std::string& name) { return *mContext.mComponents.at(name); }
    template <class T>
    std::unique_ptr<T> Make(const std::string& xml)
    {
        // The fragment lives just for this call, so Create must take what it needs from the node
        // before it returns. The title "w" passed below is the one that shows up in the expected
        // error messages.
        GuiTest::XmlFragment node(xml);
        return T::Create(node.Root(), "w", mContext);
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mInit;
    std::vector<std::string> mJournal;
    std::unique_ptr<SmartComponent> mRoot;
    std::vector<std::unique_ptr<SmartComponent>> mOwned;
    std::unique_ptr<FilledList> mList;
    UIBuilderContext mContext;
};

TEST_F(ComponentWatchers, MaskHandsEventsByButton)
{
    auto dispatcher = Make<MouseDispatcher>(R"(<mouse_dispatcher mask-name="mask">
        <smartcomponent title="A" event_type="right_click"/><smartcomponent title="B" event_type="click"/>
        </mouse_dispatcher>)");
    SmartComponent& mask = C("mask");
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    // A listens for right clicks and B for clicks: the left press reaches B, the right press A,
    // and the release with both buttons reaches the two in their XML order.
    dispatcher->onSmartComponentClicked(&mask, Event(mask, left));
    dispatcher->onSmartComponentClicked(&mask, Event(mask, right));
    dispatcher->onSmartComponentMouseUp(&mask, Event(mask, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier |
                                                                              juce::ModifierKeys::rightButtonModifier)));
    EXPECT_THAT(mJournal, ElementsAre("B:down", "A:down", "A:up", "B:up"));

    mJournal.clear();
    // Raises the mask without taking the keyboard focus, so that the index comparison below can
    // show that handing on a drag leaves it in front of B.
    mask.toFront(false);
    dispatcher->onSmartComponentMouseDrag(&mask, Event(mask, left));
    EXPECT_THAT(mJournal, ElementsAre("B:drag"));
    EXPECT_GT(mRoot->getIndexOfChildComponent(&mask), mRoot->getIndexOfChildComponent(&C("B")));

    // A click on the mask (clicked on release) reaches the targets through the listener hooks.
    mJournal.clear();
    mask.mouseDown(Event(mask, left));
    mask.mouseUp(Event(mask, left));
    EXPECT_THAT(mJournal, ElementsAre("B:down", "B:up"));

    EXPECT_THAT(ErrorOf([&] { Make<MouseDispatcher>(R"(<mouse_dispatcher mask-name="none"/>)"); }),
                HasSubstr("Maskcomponent none not found for MouseDispatcher w"));
    EXPECT_THAT(ErrorOf([&] { Make<MouseDispatcher>(R"(<mouse_dispatcher mask-name="mask"><x/></mouse_dispatcher>)"); }),
                HasSubstr("[MOUSE DISPATCHER] Unknown node x"));
    EXPECT_THAT(ErrorOf([&] {
                    Make<MouseDispatcher>(R"(<mouse_dispatcher mask-name="mask"><smartcomponent title="Q" event_type="click"/></mouse_dispatcher>)");
                }),
                HasSubstr("The MouseDispatcher target component Q has not been found."));
}

TEST_F(ComponentWatchers, PlacedNextToTheReference)
{
    // Offsets count in sizes of the placed component: bottom with 0.5 gives y = 100 + 50 + 0.5 *
    // 20 = 160, and left with -0.5 gives x = 50 - 30 - 0.5 * 30 = 5. With adapt_size the other
    // axis follows the reference, so top gives x 50 and width 80; without it that axis keeps its
    // old values.
    struct PlaceCase
    {
        const char* attributes;
        juce::Rectangle<int> expected;
    };
    // Reference at (50, 100) 80 x 50; placed 30 x 20 at (5, 5).
    const std::vector<PlaceCase> cases = {
        {R"(direction="bottom" offset="0.5")", {5, 160, 30, 20}},
        {R"(direction="top")", {5, 80, 30, 20}},
        {R"(direction="top" adapt_size="1")", {50, 80, 80, 20}},
        {R"(direction="left" offset="-0.5")", {5, 5, 30, 20}},
        {R"(direction="right" adapt_size="1")", {130, 100, 30, 50}},
    };
    for (const PlaceCase& row : cases)
    {
        SCOPED_TRACE(row.attributes);
        // Both bounds are set again for each case, because the case before has moved the placed
        // component.
        C("ref").setBounds(50, 100, 80, 50);
        C("placed").setBounds(5, 5, 30, 20);
        auto positionner = Make<Positionner>(std::string(R"(<positionner comp="placed" reference_comp="ref" )") +
                                             row.attributes + "/>");
        EXPECT_TRUE(CallSlot<void()>(*positionner, "reposition"));
        EXPECT_EQ(C("placed").getBounds(), row.expected);
    }
    // A moved reference carries the placed component along.
    auto positionner = Make<Positionner>(R"(<positionner comp="placed" reference_comp="ref" direction="bottom"/>)");
    C("ref").setBounds(10, 10, 80, 50);
    // The new bottom edge is 10 + 50 = 60. Nothing calls reposition here, so the move of the
    // reference alone must have triggered it.
    EXPECT_EQ(C("placed").getY(), 60);
    // Hiding the reference hides the placed component and leaves its bounds.
    const juce::Rectangle<int> before = C("placed").getBounds();
    C("ref").setVisible(false);
    EXPECT_FALSE(C("placed").isVisible());
    EXPECT_EQ(C("placed").getBounds(), before);
}

TEST_F(ComponentWatchers, ReplaceLastTakesTheLastShownItem)
{
    C("placed").setBounds(5, 5, 30, 20);
    auto positionner = Make<Positionner>(R"(<positionner comp="placed" reference_comp="list" direction="replacelast"/>)");
    positionner->Reposition();
    // With no items shown the old bounds are replaced by an empty rectangle, not kept.
    EXPECT_EQ(C("placed").getBounds(), juce::Rectangle<int>());
    // The second item differs from the first in position and size, so the check below shows that
    // both are taken from the last one.
    mList->items = {{0, 0, 10, 10}, {0, 10, 40, 12}};
    positionner->Reposition();
    EXPECT_EQ(C("placed").getBounds(), juce::Rectangle<int>(0, 10, 40, 12));

    // The w at the end of the expected text is the title given by Make. The reference here is a
    // Target, which does not implement IFilledList.
    EXPECT_THAT(ErrorOf([&] { Make<Positionner>(R"(<positionner comp="placed" reference_comp="ref" direction="replacelast"/>)"); }),
                HasSubstr("Direction replacelast enabled only for smartfilledcomponent, but ref is not a smartfilledcomponentw"));
    EXPECT_THAT(ErrorOf([&] { Make<Positionner>(R"(<positionner comp="placed" reference_comp="ref" direction="up"/>)"); }),
                HasSubstr("Direction up unknown for Positionner w"));
    EXPECT_THAT(ErrorOf([&] { Make<Positionner>(R"(<positionner comp="nope" reference_comp="ref" direction="top"/>)"); }),
                HasSubstr("Component nope not found for Positionner w"));
}

TEST_F(ComponentWatchers, FirstVisibleSignalled)
{
    auto listener = Make<MultiComponentListener>(R"(<multicomponentlistener>
        <smartcomponent title="A"/><smartcomponent title="B"/><smartcomponent title="C"/></multicomponentlistener>)");
    std::vector<int> sent;
    SignalSlotEntry entry;
    ASSERT_TRUE(listener->GetSignal("sendfirstvisible", entry));
    // The entry holds a pointer to the listener's own signal, so connecting through it records
    // what the listener really sends.
    boost::any_cast<SignalInt*>(entry.mValue)->connect([&](int i) { sent.push_back(i); });
    // The number sent is the position in the XML list. Hiding A makes B the first visible one (1),
    // hiding B leaves C (2), hiding C leaves none and sends nothing, and showing B sends 1 again.
    C("A").setVisible(false);
    C("B").setVisible(false);
    C("C").setVisible(false);
    C("B").setVisible(true);
    EXPECT_THAT(sent, ElementsAre(1, 2, 1));

    // Once one watched component is gone nothing is signalled.
    sent.clear();
    // A was created first and so is at the front of mOwned; erasing it destroys the component
    // while the listener still exists. Its entry in the context goes too, as it would point to a
    // destroyed object.
    mOwned.erase(mOwned.begin()); // A
    mContext.mComponents.erase("A");
    C("C").setVisible(true);
    EXPECT_THAT(sent, IsEmpty());

    EXPECT_THAT(ErrorOf([&] { Make<MultiComponentListener>(R"(<multicomponentlistener><item/></multicomponentlistener>)"); }),
                HasSubstr("[MultiComponentListener] Unknown node item"));
    EXPECT_THAT(ErrorOf([&] {
                    Make<MultiComponentListener>(R"(<multicomponentlistener><smartcomponent title="Z"/></multicomponentlistener>)");
                }),
                HasSubstr("The component Z has not been found."));
}

} // namespace
