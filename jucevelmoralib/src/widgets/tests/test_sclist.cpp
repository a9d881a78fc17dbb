// The selectable list: items found by name, click, shift and ctrl selection, keys and the
// stacking of visible items.

#include "jucevelmoralib/src/dirovirarizov/tests/guitestsupport.h"
#include "jucevelmoralib/src/widgets/containers/sclist.h"

#include <gtest/gtest.h>

namespace {

using namespace Velmora::JuceVelmoraLib;
using Velmora::JuceVelmoraLib::DirovirarizOV::SignalSlotEntry;
using Velmora::JuceVelmoraLib::DirovirarizOV::SignalStringInt;
using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderContext;

// Builds the list from generated XML and records its two signals in mEvents as
// "signal:list:index". Each call of Make destroys the previous list, so a reference from an
// earlier call must not be used after the next one. mEvents is not emptied by Make, so tests clear
// it before the step they check.
class SCListTest : public GuiTest::LoggedTest
{
protected:
    // A list of `count` items of height 20 (item 2 with a "Clean" child) and, after a gap, item 9.
    SCList& Make(const std::string& attributes, int count = 6)
    {
        std::string xml = "<sclist title=\"list\" " + attributes + ">";
        for (int n = 1; n <= count; ++n)
        {
            // Titles count from 1 and indexes from 0: Item(2) is list_Item_3 and starts at y = 40.
            xml += "<component title=\"list_Item_" + std::to_string(n) + "\" x=\"0\" y=\"" + std::to_string(20 * (n - 1)) +
                   "\" w=\"100\" h=\"20\" bg-color=\"ff202020\">";
            if (n == 2)
                xml += "<component title=\"list_Item_2_Clean\" x=\"80\" y=\"0\" w=\"20\" h=\"20\"/>";
            xml += "</component>";
        }
        // With 6 items the numbers 7 and 8 are missing, so the search for items ends before it
        // gets to this one.
        xml += "<component title=\"list_Item_9\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/></sclist>";
        mFragment = std::make_unique<GuiTest::XmlFragment>(xml);
        auto created = SCList::Create(mFragment->Root(), "list", mContext);
        // Create hands back an owner of the base type; release passes the ownership on to mList.
        mList.reset(static_cast<SCList*>(created.release()));
        // Keeps a height of 20 for a list without items.
        mList->setBounds(0, 0, 100, std::max(20, 20 * count));
        GuiTest::BuildChildren(*mList, mFragment->Root(), mContext);
        mList->UpdateAfterChildrenLoading();
        // Connected after the children are loaded, so nothing emitted while the list is built
        // lands in mEvents.
        for (const char* name : {"SCList_LastActive", "SCList_CleanItem"})
        {
            SignalSlotEntry entry;
            EXPECT_TRUE(mList->GetSignal(name, entry));
            boost::any_cast<SignalStringInt*>(entry.mValue)->connect([this, name](const std::string& list, int i) {
                mEvents.push_back(std::string(name) + ":" + list + ":" + std::to_string(i));
            });
        }
        return *mList;
    }
    SmartComponent* Item(int index) { return mList->GetItems()[static_cast<std::size_t>(index)].component; }
    // Calls the handlers directly, without a window. Press and release share one event at the same
    // point and time, so it counts as a click and not as a drag.
    void Click(SmartComponent& component, juce::ModifierKeys mods = {})
    {
        const juce::Time now = juce::Time::getCurrentTime();
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {2.0f, 2.0f}, mods, 0.0f, 0.0f,
                                     0.0f, 0.0f, 0.0f, &component, &component, now, {2.0f, 2.0f}, now, 1, false);
        component.mouseDown(event);
        component.mouseUp(event);
    }

    UIBuilderContext mContext;
    std::unique_ptr<GuiTest::XmlFragment> mFragment;
    std::unique_ptr<SCList> mList;
    std::vector<std::string> mEvents;
};

const juce::ModifierKeys kShift(juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys kCtrl(juce::ModifierKeys::ctrlModifier);

TEST_F(SCListTest, ClicksSelectAndHighlight)
{
    SCList& list = Make(R"(active-color="ff00ff00")");
    ASSERT_EQ(list.GetItems().size(), 6u) << "items stop at the first missing number";
    EXPECT_EQ(list.ItemName(3), "list_Item_3");
    Click(*Item(5));
    EXPECT_EQ(list.GetSelection(), std::vector<int>{5});
    EXPECT_EQ(Item(5)->GetBackgroundColour(), juce::Colour(0xff00ff00));

    mEvents.clear();
    // Shift selects from the last active item, 5, to the clicked one. The active item stays 5, and
    // the signal repeats it instead of naming 2.
    Click(*Item(2), kShift);
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(list.GetCurrentIndex(), 5);
    EXPECT_EQ(mEvents, std::vector<std::string>{"SCList_LastActive:list:5"});

    Click(*Item(3), kCtrl); // off again
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(Item(3)->GetBackgroundColour(), juce::Colour(0xff202020));
    // Ctrl on an unselected item adds it and makes it the active one.
    Click(*Item(0), kCtrl);
    EXPECT_EQ(list.GetCurrentIndex(), 0);

    Click(*Item(1)); // a plain click starts over
    EXPECT_EQ(list.GetSelection(), std::vector<int>{1});
    EXPECT_EQ(Item(5)->GetBackgroundColour(), juce::Colour(0xff202020));

    mEvents.clear();
    // The child sits in the item with index 1. Its click sends the clean signal alone, without a
    // LastActive signal for the item around it.
    Click(*Item(1)->FindSmartChild("list_Item_2_Clean", false));
    EXPECT_EQ(mEvents, std::vector<std::string>{"SCList_CleanItem:list:1"});

    list.ClearSelection();
    list.SelectItem(40, true);
    EXPECT_EQ(list.GetCurrentIndex(), 6) << "beyond the last item: the item count";
}

TEST_F(SCListTest, SelectionOptions)
{
    SCList& strict = Make(R"(allow-empty-selection="0")");
    Click(*Item(2));
    Click(*Item(2), kCtrl);
    EXPECT_EQ(strict.GetSelection(), std::vector<int>{2}) << "the last item stays selected";

    // With this option a ctrl click adds the item but leaves the first one active, so the signal
    // repeats index 1.
    SCList& ordered = Make(R"(multi-select-order="1" active-color="ff00ff00")");
    Click(*Item(1));
    mEvents.clear();
    Click(*Item(4), kCtrl);
    EXPECT_EQ(ordered.GetSelection(), (std::vector<int>{1, 4}));
    EXPECT_EQ(ordered.GetCurrentIndex(), 1);
    EXPECT_EQ(Item(4)->GetBackgroundColour(), juce::Colour(0xff202020)) << "joins unhighlighted";
    EXPECT_EQ(mEvents, std::vector<std::string>{"SCList_LastActive:list:1"});

    SCList& single = Make(R"(allow-multiple-selection="0")");
    Click(*Item(1));
    // Without multiple selection, shift acts like a plain click: item 3 replaces item 1 and no
    // range is made.
    Click(*Item(3), kShift);
    EXPECT_EQ(single.GetSelection(), std::vector<int>{3});

    GuiTest::XmlFragment bad(R"(<sclist fit-on-child-resize="yes"/>)");
    EXPECT_THROW(SCList::Create(bad.Root(), "bad", mContext), std::exception);
}

TEST_F(SCListTest, KeysMoveTheSelection)
{
    SCList& list = Make("", 20);
    list.keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(list.GetCurrentIndex(), 0) << "from nothing";
    // Each step starts where the one before ended. A page is two items here: 1 to 3, back to 1,
    // and at the end 0 to 2. The second up key at index 0 stays there.
    const std::vector<std::pair<int, int>> steps = {{juce::KeyPress::downKey, 1},   {juce::KeyPress::pageDownKey, 3},
                                                    {juce::KeyPress::pageUpKey, 1}, {juce::KeyPress::upKey, 0},
                                                    {juce::KeyPress::upKey, 0},     {juce::KeyPress::pageDownKey, 2}};
    for (const auto& [key, expected] : steps)
    {
        EXPECT_TRUE(list.keyPressed(juce::KeyPress(key)));
        EXPECT_EQ(list.GetCurrentIndex(), expected) << key;
        EXPECT_EQ(list.GetSelection(), std::vector<int>{expected});
    }
    // The index is logged after the move: the first page down ended at 3, so only the last one
    // matches.
    EXPECT_EQ(CountMessages("pageDownKey pressed on SCList list, current idx = 2"), 1);
    // 30 presses from index 2 would pass the end; the selection stops at the last of the 20 items.
    for (int i = 0; i < 30; ++i)
        list.keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(list.GetCurrentIndex(), 19);
    // An unrelated key is reported as handled too, but moves nothing.
    EXPECT_TRUE(list.keyPressed(juce::KeyPress('a')));
    EXPECT_EQ(list.GetCurrentIndex(), 19);

    SCList& empty = Make("", 0);
    mEvents.clear();
    empty.keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    // An empty list still signals, with index 0, although no such item exists; a receiver has to
    // check the index.
    EXPECT_EQ(mEvents, std::vector<std::string>{"SCList_LastActive:list:0"});
}

TEST_F(SCListTest, FittingStacksTheVisibleItems)
{
    SCList& list = Make(R"(fit-on-child-resize="1")", 4);
    // Hiding an item restacks the list without a further call: three items of 20 remain, which
    // gives the height 60.
    Item(1)->setVisible(false);
    EXPECT_EQ(Item(2)->getY(), 20);
    EXPECT_EQ(Item(3)->getY(), 40);
    EXPECT_EQ(list.getHeight(), 60);
    // Item 3 moves to 20 + 50 = 70, and the list ends at 70 + 20 = 90.
    Item(2)->setSize(100, 50);
    EXPECT_EQ(Item(3)->getY(), 70) << "no gap where the hidden item is";
    EXPECT_EQ(list.getHeight(), 90);
    // From index 2 on, items 2 and 3 are visible, so the count is 2, though three items are
    // visible in the whole list.
    list.ReorganizeToFit(2);
    EXPECT_EQ(list.GetVisibleCount(), 2) << "counted from the index on";
    list.setSize(150, list.getHeight());
    EXPECT_EQ(Item(0)->getWidth(), 150);
    list.ReorganizeToFit(9);
    EXPECT_EQ(CountMessages("SCList: ReorganizeToFit called with invalid index 9 (size = 4)"), 1);
}

} // namespace
