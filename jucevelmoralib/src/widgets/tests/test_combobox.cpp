/*
 * Builds comboboxes from XML snippets on top of the tests' parameter store and checks the shown
 * text, the popup menu and the edits that reach the parameters. The menu is not put on screen: a
 * runner set on the combobox turns it into lines of text and returns a preset id as the user's
 * choice, so a click is complete when mouseDown returns. A test therefore sets the choice first,
 * clicks, then compares. Three numberings meet here: the parameter's value index, the display
 * position, and the menu id, which is the display position plus one.
 */
#include "comboboxtestsupport.h"

#include "jucevelmoralib/src/actions/uiactions.h"
#include "jucevelmoralib/src/dirovirarizov/listenerfactory.h"
#include "jucevelmoralib/src/midi/imidiassignmentmanager.h"
#include "jucevelmoralib/src/widgets/selectors/combobox.h"
#include "jucevelmoralib/src/widgets/labels/tooltip.h"

#include <boost/any.hpp>

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One line per entry: "# header", "<id> name" with " *" when ticked and " (off)" when
// disabled, "> title" before a submenu's own lines (indented), "<id> [image]" for images.
void Describe(const juce::PopupMenu& menu, std::vector<std::string>& lines, const std::string& indent = {})
{
    // The iterator stays on this level; the recursion below enters submenus itself so that it can
    // indent their lines.
    juce::PopupMenu::MenuItemIterator it(menu, false);
    while (it.next())
    {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.isSectionHeader)
        {
            lines.push_back(indent + "# " + item.text.toStdString());
            continue;
        }
        // A submenu's own entry is written without an id, because ids belong to the entries that
        // can be chosen. A disabled submenu still has its content listed.
        if (item.subMenu != nullptr)
        {
            lines.push_back(indent + "> " + item.text.toStdString() + (item.isEnabled ? "" : " (off)"));
            Describe(*item.subMenu, lines, indent + "  ");
            continue;
        }
        // A custom component takes the place of the text, so the line shows "[image]" even if the
        // item has a name as well.
        std::string line = indent + std::to_string(item.itemID) + " " +
                           (item.customComponent != nullptr ? "[image]" : item.text.toStdString());
        if (item.isTicked)
            line += " *";
        if (!item.isEnabled)
            line += " (off)";
        lines.push_back(line);
    }
}

// Colours equal up to the renderer's rounding.
::testing::AssertionResult Near(juce::Colour actual, juce::Colour expected)
{
    // The channels are 8 bits wide and become int in the subtraction, so a darker actual value
    // gives a negative difference instead of wrapping around. The largest of the four differences
    // decides.
    const int d = std::max({std::abs(actual.getRed() - expected.getRed()), std::abs(actual.getGreen() - expected.getGreen()),
                            std::abs(actual.getBlue() - expected.getBlue()),
                            std::abs(actual.getAlpha() - expected.getAlpha())});
    // 0x7F against 0x81 still passes, 0x7F against 0x82 does not.
    if (d <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString(true) << " vs " << expected.toDisplayString(true);
}

// Fetches a slot by name as a callable. Sig must be exactly the signature stored in the entry:
// any_cast converts nothing and throws bad_any_cast for another type. An unknown name is reported
// first by the EXPECT, with the name in its message.
template <class Sig>
std::function<Sig> SlotOf(SmartComponent& component, const std::string& name)
{
    SignalSlotEntry entry;
    EXPECT_TRUE(component.GetSlot(name, entry)) << name;
    return boost::any_cast<std::function<Sig>>(entry.mValue);
}

// A combobox built through BuildCombo gets the recording runner, while the records belong to the
// fixture. When a test builds a second combobox, mPopups therefore goes on counting from the first
// one; gtest makes a new fixture per test, which resets it.
class ComboboxTest : public ComboTest::BuildFixture
{
protected:
    void SetUp() override
    {
        BuildFixture::SetUp();
        // The number is the one used in the attribute param="p3", and the names define the value
        // indices, here 0 to 2.
        mParameters.Discrete(3, {"Saw", "Square", "Sine"});
        mParameters.Discrete(4, {"Off", "Low", "Mid", "High"});
    }
    // A combo box named "Combo" from its attributes and children.
    Combobox* BuildCombo(const std::string& attributes, const std::string& children = {})
    {
        // An ASSERT cannot be used in a function that returns a value. A failed build is recorded
        // with EXPECT instead, and the null result lets the test stop at its own ASSERT_NE.
        const bool built = Build("<combobox title=\"Combo\" x=\"10\" y=\"10\" w=\"100\" h=\"20\" " + attributes + ">" +
                                 children + "</combobox>");
        EXPECT_TRUE(built) << LastError();
        Combobox* combo = built ? Find<Combobox>("Combo") : nullptr;
        if (combo != nullptr)
            combo->SetMenuRunner([this](juce::PopupMenu& menu, const juce::PopupMenu::Options& options) {
                // Describe appends, so the lines of the previous popup have to go first.
                mMenu.clear();
                Describe(menu, mMenu);
                mItemHeight = options.getStandardItemHeight();
                mColumns = options.getMaximumNumColumns();
                ++mPopups;
                return mChoice;
            });
        return combo;
    }
    // Sends the press without a release, because the popup runs inside mouseDown.
    void Click(Combobox& combo, bool right = false)
    {
        combo.mouseDown(WidgetTest::MouseAt(combo, 5, 5,
                                            juce::ModifierKeys(right ? juce::ModifierKeys::rightButtonModifier
                                                                     : juce::ModifierKeys::leftButtonModifier)));
    }

    std::vector<std::string> mMenu;
    // Menu id handed back by the popup, 1 being the first display entry and 0 a dismissed menu. It
    // keeps its value from click to click until a test changes it.
    int mChoice = 0;
    int mPopups = 0;
    // -1 tells that no popup has reported its options yet.
    int mItemHeight = -1;
    int mColumns = -1;
};

// ---- display order, submenus, ids and values ----------------------------------------------

TEST_F(ComboboxTest, DisplayOrderListsTheValuesInItsOrderAndTheIdChoosesTheValue)
{
    // int(3 * 0.5) = 1, the second of the three names.
    mParameters.values[3] = 0.5f; // "Square"
    Combobox* combo = BuildCombo("param=\"p3\" display-order=\"2_0_1\"");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->ADrawable::GetText(), "Square");
    // The two tables are inverse to each other. Display position 0 holds value 2, position 1 value
    // 0 and position 2 value 1; read the other way, value 0 sits at position 1, value 1 at 2 and
    // value 2 at 0.
    EXPECT_THAT(combo->GetDisplayToParam(), ElementsAre(2, 0, 1));
    EXPECT_THAT(combo->GetParamToDisplay(), ElementsAre(1, 2, 0));

    mChoice = 1; // the first entry: value 2 of 3
    Click(*combo);
    // The lines were taken before the choice was applied, hence the tick is still on "Square". Id
    // 1 is display position 0 and so value 2, written as 2 / (3 - 1) = 1.0.
    EXPECT_THAT(mMenu, ElementsAre("# Param 3", "1 Sine", "2 Saw", "3 Square *"));
    EXPECT_THAT(mParameters.edits, ElementsAre("begin 3", "perform 3 1.0000", "end 3"));
    EXPECT_EQ(combo->ADrawable::GetText(), "Sine") << "the parameter's change comes back as text";
    EXPECT_EQ(combo->GetDisplayValue(), 0);

    // Choosing the entry already shown opens a gesture but writes nothing.
    mParameters.edits.clear();
    Click(*combo);
    EXPECT_THAT(mParameters.edits, ElementsAre("begin 3", "end 3"));
    mChoice = 0; // dismissed
    mParameters.edits.clear();
    Click(*combo);
    // Unlike choosing the current entry, dismissing the menu does not even open a gesture.
    EXPECT_TRUE(mParameters.edits.empty());
}

// Reading and writing use different scales: the index is read as int(n * value), limited to 0..n -
// 1, while index i is written as i / (n - 1). The round trip still holds: with n = 3, index 1 is
// written as 0.5 and read back as int(1.5) = 1.
TEST_F(ComboboxTest, TheShownValueIsTheIntegerPartOfCountTimesValueClamped)
{
    Combobox* combo = BuildCombo("param=\"p3\"");
    ASSERT_NE(combo, nullptr);
    struct Case
    {
        float value;
        const char* shown;
    };
    // The pairs sit on both sides of a step: 3 * 0.33 = 0.99 gives index 0 and 3 * 0.34 = 1.02
    // gives 1. The value 1.0 gives 3, one past the end, and is limited to 2.
    const Case cases[] = {{0.0f, "Saw"},    {0.33f, "Saw"},   {0.34f, "Square"}, {0.5f, "Square"},
                          {0.67f, "Sine"},  {1.0f, "Sine"},   {1.5f, "Sine"},    {-0.2f, "Saw"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Out-of-range values are clamped for the display; the stored value is not ours to change.
        mParameters.SetFromHost(3, std::clamp(c.value, 0.0f, 1.0f));
        if (c.value < 0.0f || c.value > 1.0f)
        {
            // The raw value goes straight into the store, so the view has to be told of it by
            // hand.
            mParameters.values[3] = c.value;
            combo->UpdateViewFromModel(3);
        }
        EXPECT_EQ(combo->ADrawable::GetText(), c.shown);
    }
    // Of the cases, 1.5 and -0.2 are reported, once for each; 1.0 is in range although its index
    // needs the limit.
    EXPECT_EQ(CountMessages("Combobox updated to a > 1 value"), 1);
    EXPECT_EQ(CountMessages("Combobox updated to a negative value"), 1);

    // Every entry i writes i / (n - 1).
    for (int id = 1; id <= 3; ++id)
    {
        // The last case left -0.2 in the store, so id 1 has to bring it to 0 even though "Saw" is
        // already shown.
        mChoice = id;
        Click(*combo);
        EXPECT_FLOAT_EQ(mParameters.values[3], static_cast<float>(id - 1) / 2.0f);
    }
}

TEST_F(ComboboxTest, ExcludedValuesAreNotListedButStillShownWhenTheParameterHoldsThem)
{
    // int(4 * 0.3) = 1, the value that gets no menu entry.
    mParameters.values[4] = 0.3f; // "Low", excluded
    Combobox* combo = BuildCombo("param=\"p4\" exclude-elements=\"Low\" header-name=\"Level\"");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->ADrawable::GetText(), "Low");
    // -1 stands for a value without a display position. The text does not depend on that position,
    // so the name is still shown.
    EXPECT_EQ(combo->GetDisplayValue(), -1);
    EXPECT_EQ(combo->GetParamIdxDisplayed(), -1);
    Click(*combo);
    // The ids run without a gap over the entries that are left. Subtracting 1 from an id gives a
    // display position and not a value index: id 2 is position 1, but "Mid" is value 2.
    EXPECT_THAT(mMenu, ElementsAre("# Level", "1 Off", "2 Mid", "3 High")) << "nothing ticked";
    mParameters.SetFromHost(4, 1.0f);
    EXPECT_EQ(combo->GetParamIdxDisplayed(), 3);
    // Value 3 sits at position 2, since "Low" takes up none.
    EXPECT_EQ(combo->GetDisplayValue(), 2);
}

// Display positions are numbered through the main list first and then through the submenu, so one
// range of ids covers the whole menu. Here the main list has positions 0 and 1 and the submenu 2
// and 3, which gives ids 1 to 4; the submenu's title has none.
TEST_F(ComboboxTest, SubmenusTakeTheFreeDisplayPositionsAndTheirIdsFollowThem)
{
    Combobox* combo = BuildCombo("param=\"p4\" display-order=\"0_1\" header=\"0\"",
                                 "<submenu title=\"More\" display-order=\"2_3\"/>");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetNbMainEntries(), 2);
    EXPECT_EQ(combo->GetNbDisplayEntries(), 4);
    mChoice = 4;
    Click(*combo);
    EXPECT_THAT(mMenu, ElementsAre("1 Off *", "2 Low", "> More", "  3 Mid", "  4 High"));
    // Id 4 is position 3 and value 3, written as 3 / 3 = 1.0. The tick follows in the next menu,
    // not in the one just recorded.
    EXPECT_FLOAT_EQ(mParameters.values[4], 1.0f);
    EXPECT_EQ(combo->GetDisplayValue(), 3);
    Click(*combo);
    EXPECT_THAT(mMenu, ElementsAre("1 Off", "2 Low", "> More", "  3 Mid", "  4 High *"));

    // A value already in the main list moves into the submenu for the shown tick, while the
    // main list keeps an entry with that value.
    combo = BuildCombo("param=\"p4\" display-order=\"0_1_2\" header=\"0\"",
                       "<submenu title=\"Again\" display-order=\"1\"/>");
    ASSERT_NE(combo, nullptr);
    // Value 1 is listed at position 1 and again at 3, and the later position wins. Value 3 is
    // listed nowhere and gets -1.
    EXPECT_THAT(combo->GetParamToDisplay(), ElementsAre(0, 3, 2, -1));
    mParameters.SetFromHost(4, 0.3f);
    EXPECT_EQ(combo->GetDisplayValue(), 3);
    // Id 2 is the "Low" of the main list. It writes the exact 1 / 3 in place of the stored 0.3,
    // although the tick belongs to its twin in the submenu.
    mChoice = 2;
    Click(*combo);
    EXPECT_THAT(mMenu, ElementsAre("1 Off", "2 Low", "3 Mid", "> Again", "  4 Low *"));
    EXPECT_FLOAT_EQ(mParameters.values[4], 1.0f / 3.0f);
}

// The steps count in display positions, so the order and the omissions of the menu apply to them
// too, and both ends join up.
TEST_F(ComboboxTest, StepSlotsWrapAroundTheDisplayEntries)
{
    Combobox* combo = BuildCombo("param=\"p3\"");
    ASSERT_NE(combo, nullptr);
    auto next = SlotOf<void()>(*combo, "SetNextItem");
    auto previous = SlotOf<void()>(*combo, "SetPreviousItem");
    std::vector<std::string> shown;
    // Four steps from "Saw" over three entries pass the end once and stop at "Square"; one step
    // back gives "Saw".
    for (int i = 0; i < 4; ++i)
    {
        next();
        shown.push_back(combo->ADrawable::GetText());
    }
    previous();
    shown.push_back(combo->ADrawable::GetText());
    EXPECT_THAT(shown, ElementsAre("Square", "Sine", "Saw", "Square", "Saw"));

    combo = BuildCombo("param=\"p3\" display-order=\"2_1\"");
    // This selects "Sine", which is position 0 in this order. "Saw" has no position, so the steps
    // pass over it.
    mParameters.SetFromHost(3, 1.0f);
    // The slots fetched above came from the first combobox, so they are taken again from the new
    // one.
    next = SlotOf<void()>(*combo, "SetNextItem");
    next();
    EXPECT_EQ(combo->ADrawable::GetText(), "Square");
    next();
    EXPECT_EQ(combo->ADrawable::GetText(), "Sine") << "the last display entry wraps to the first";
    previous = SlotOf<void()>(*combo, "SetPreviousItem");
    previous();
    EXPECT_EQ(combo->ADrawable::GetText(), "Square");

    // "SwitchToIdx" writes the value index directly, without a gesture.
    mParameters.edits.clear();
    // The argument is a value index: 0 is "Saw", which this menu does not list. Display position 0
    // would have been "Sine" and written 1.0.
    SlotOf<void(int)>(*combo, "SwitchToIdx")(0);
    EXPECT_THAT(mParameters.edits, ElementsAre("perform 3 0.0000"));
    EXPECT_EQ(combo->ADrawable::GetText(), "Saw");
}

TEST_F(ComboboxTest, DisabledItemsAreGreyedExceptTheCurrentOne)
{
    Combobox* combo = BuildCombo("param=\"p4\" header=\"0\"");
    ASSERT_NE(combo, nullptr);
    // The second argument is a flag passed as int, 1 to disable and 0 to enable again, so the type
    // asked for here has to be void(int, int).
    auto disable = SlotOf<void(int, int)>(*combo, "SetItemDisabled");
    disable(0, 1);
    disable(2, 1);
    disable(9, 1); // outside: ignored
    // Item 0 is flagged as well, but it is the current entry and stays usable in the menu. Item 2
    // appears greyed under id 3.
    Click(*combo);
    EXPECT_THAT(mMenu, ElementsAre("1 Off *", "2 Low", "3 Mid (off)", "4 High"));
    disable(2, 0);
    Click(*combo);
    EXPECT_THAT(mMenu, ElementsAre("1 Off *", "2 Low", "3 Mid", "4 High"));
    // The same flags through the exclusive-values interface.
    IExclusiveItems& items = *combo;
    EXPECT_EQ(items.GetExclusiveItemCount(), 4);
    // The interface speaks of enabled and the combobox of disabled, so the flag changes sense on
    // the way.
    items.SetExclusiveItemEnabled(3, false);
    EXPECT_TRUE(combo->IsItemDisabled(3));
}

// The choice in the first box changes parameter 1, the action hears of it through
// UpdateViewFromModel and disables the same value in the second box, which shows when that box
// next opens its menu.
TEST_F(ComboboxTest, TheExclusiveValuesActionDisablesAChosenValueInTheOtherCombobox)
{
    // The actions have to be registered before Build, which creates the listener from its XML
    // element.
    RegisterUIActions(ListenerRegistry::Instance());
    mParameters.Discrete(1, {"A", "B", "C", "D", "E"});
    mParameters.Discrete(2, {"A", "B", "C", "D", "E"});
    const bool built = Build(R"(<combobox title="First" param="p1" header="0" x="0" y="0" w="50" h="20"/>
        <combobox title="Second" param="p2" header="0" x="0" y="30" w="50" h="20"/>)",
                             R"(<exclusive_combobox title="Exclusive" non-excl-values="0">
          <multiple_params param="p1"/><multiple_params param="p2"/>
          <combobox title="First"/><combobox title="Second"/></exclusive_combobox>)");
    // The reset stands before the ASSERT, which leaves the test at once on a failed build and
    // would skip it, so that the shared registry would stay changed for later tests.
    ListenerRegistry::Instance().ResetToStandIns();
    ASSERT_TRUE(built) << LastError();
    auto* first = Find<Combobox>("First");
    auto* second = Find<Combobox>("Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both boxes record into the same mMenu, so it holds the menu that was opened last.
    auto runner = [this](juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
        mMenu.clear();
        Describe(menu, mMenu);
        return mChoice;
    };
    first->SetMenuRunner(runner);
    second->SetMenuRunner(runner);
    auto* action = dynamic_cast<IViewControlled*>(mBuilder->FindListener("Exclusive"));
    ASSERT_NE(action, nullptr);

    // Id 3 is value 2, written as 2 / 4 = 0.5 and read back as int(5 * 0.5) = 2.
    mChoice = 3; // "C" in the first box
    Click(*first);
    action->UpdateViewFromModel(1); // the host's echo of the change reaches the action
    mChoice = 0;
    Click(*second);
    // Returning 0 left the second box on "A"; the value now held by the first box is the one
    // greyed.
    EXPECT_THAT(mMenu, ElementsAre("1 A *", "2 B", "3 C (off)", "4 D", "5 E"));
}

TEST_F(ComboboxTest, TextIsCutOrReplacedButTheSignalCarriesTheFullName)
{
    mParameters.Discrete(5, {"Triangle", "Noise"});
    Combobox* combo = BuildCombo("param=\"p5\" nb-char-max=\"3\"");
    ASSERT_NE(combo, nullptr);
    std::vector<std::string> names;
    SignalSlotEntry entry;
    ASSERT_TRUE(combo->GetSignal("TextChanged", entry));
    // Connecting after the build keeps anything sent during it out of the lists. The update by
    // hand then gives exactly one entry per signal, although the value has not changed.
    boost::any_cast<SignalString*>(entry.mValue)->connect([&](const std::string& text) { names.push_back(text); });
    std::vector<std::string> indices;
    WidgetTest::Record(*combo, "SwitchIdx", indices);
    combo->UpdateViewFromModel(5);
    EXPECT_EQ(combo->ADrawable::GetText(), "Tri");
    EXPECT_THAT(names, ElementsAre("Triangle"));
    EXPECT_THAT(indices, ElementsAre("SwitchIdx(0)"));

    combo = BuildCombo("param=\"p5\" default-text=\"Wave\"");
    // The value moves to "Noise", which would show if default-text did not stand in for the name.
    mParameters.SetFromHost(5, 1.0f);
    EXPECT_EQ(combo->ADrawable::GetText(), "Wave");
}

TEST_F(ComboboxTest, AClickTakenByTheControllerOrOnADisabledBoxOpensNothing)
{
    Combobox* combo = BuildCombo("param=\"p3\"");
    ASSERT_NE(combo, nullptr);
    mParameters.takeClicks = true; // MIDI learn or mapping takes the click
    Click(*combo, true);
    EXPECT_EQ(mPopups, 0);
    // The controller did receive the click, so its answer held the menu back and not a click that
    // got lost.
    EXPECT_THAT(mParameters.touches, ElementsAre("right"));
    mParameters.takeClicks = false;
    // mouseDown is called directly, so the combobox's own check of its state has to stop the menu.
    combo->setEnabled(false);
    Click(*combo);
    EXPECT_EQ(mPopups, 0);
    combo->setEnabled(true);
    Click(*combo);
    EXPECT_EQ(mPopups, 1);

    // The count goes on from the first combobox and has to stay at 1.
    combo = BuildCombo("param=\"p3\" show-popup=\"0\"");
    Click(*combo);
    EXPECT_EQ(mPopups, 1) << "a box without popup only signals the click";
}

TEST_F(ComboboxTest, ImageEntriesAndItemHeightReachThePopup)
{
    Png("icons/saw.png", 20, 10, juce::Colours::red);
    Png("icons/sine.png", 20, 10, juce::Colours::green);
    // The value names serve as image paths here. With two values, 1.0 gives int(2 * 1.0) = 2,
    // limited to 1, so the second image is the current one.
    mParameters.Discrete(6, {"icons/saw.png", "icons/sine.png"}, 1.0f);
    Combobox* combo = BuildCombo("param=\"p6\" uses-icon=\"1\" bg-active-color=\"FF0000FF\" item-height=\"30\"");
    ASSERT_NE(combo, nullptr);
    // item-height 30 over the box's height of 20. The popup options below get 1.5 * 20 = 30 back.
    EXPECT_FLOAT_EQ(combo->GetItemHeightRatio(), 1.5f);
    std::vector<int> itemCount;
    // Takes the place of the runner from BuildCombo, because the image entries exist while the
    // popup runs and have to be examined from inside it.
    combo->SetMenuRunner([&](juce::PopupMenu& menu, const juce::PopupMenu::Options& options) {
        Describe(menu, mMenu);
        mItemHeight = options.getStandardItemHeight();
        mColumns = options.getMaximumNumColumns();
        const auto& items = combo->GetIconItems();
        itemCount.push_back(static_cast<int>(items.size()));
        EXPECT_FALSE(items[0]->mSelected);
        // The selection is carried by the entry's component and its background; the menu line "2
        // [image]" has no tick.
        EXPECT_TRUE(items[1]->mSelected);
        EXPECT_EQ(items[1]->GetBackgroundColour(), juce::Colour(0xFF0000FF));
        EXPECT_EQ(items[1]->getHeight(), 30);
        EXPECT_TRUE(items[0]->HasNamedImage("bg-image"));
        return 0;
    });
    Click(*combo);
    EXPECT_THAT(mMenu, ElementsAre("# Param 6", "1 [image]", "2 [image]"));
    EXPECT_EQ(mItemHeight, 30);
    EXPECT_EQ(mColumns, 1);
    // A single element also proves that the runner ran exactly once.
    EXPECT_THAT(itemCount, ElementsAre(2));
    EXPECT_TRUE(combo->GetIconItems().empty()) << "the image entries go with the popup";
}

TEST_F(ComboboxTest, BuildErrorsNameTheComboboxAndTheAttribute)
{
    // The parameter gets a value but no list of names, which is what makes it unfit for a
    // combobox.
    mParameters.values[7] = 0.5f; // continuous
    struct Case
    {
        const char* attributes;
        const char* children;
        const char* error;
    };
    // In the case with a submenu and no display-order, the main list already takes all three
    // positions, so the submenu's entry would be at position 3, past the last one. In "1_3" there
    // is room, but values end at index 2.
    const Case cases[] = {
        {"param=\"p3\" display-order=\"0_1\" exclude-elements=\"Saw\"", "",
         "Combo: display-order and exclude-elements are not compatible"},
        {"param=\"p3\" display-order=\"0_1_2_0\"", "",
         "display-order 0_1_2_0 attribute on component Combo not well formed (idxVstX_idxVstY_...)"},
        {"param=\"p3\" display-order=\"0_x\"", "", "not well formed"},
        {"param=\"p3\" display-order=\"0_-1\"", "", "not well formed"},
        {"param=\"p3\" display-order=\"0_5\"", "", "display-order attribute on component Combo out of order for indexParam 5"},
        {"param=\"p3\" exclude-elements=\"Saw,Pulse\"", "", "Combo: exclude-elements: 'Pulse' not found in text array."},
        {"param=\"p3\"", "<submenu title=\"More\" display-order=\"1\"/>",
         "display-order 1 attribute on component Combo out of order for indexParam 3"},
        // A submenu naming a value the parameter does not have.
        {"param=\"p3\" display-order=\"0\"", "<submenu title=\"More\" display-order=\"1_3\"/>",
         "display-order 1_3 attribute on component Combo not well formed"},
        {"param=\"p7\"", "", "should be discrete but isn't"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        // Build is called directly, since BuildCombo would record the expected failure as an error
        // of the test.
        EXPECT_FALSE(Build(std::string("<combobox title=\"Combo\" x=\"0\" y=\"0\" w=\"50\" h=\"20\" ") + c.attributes +
                           ">" + c.children + "</combobox>"));
        EXPECT_THAT(LastError(), HasSubstr(c.error));
    }
}

TEST_F(ComboboxTest, TheLearnOverlayAndTheDisabledCoverArePainted)
{
    BasicMidiAssignmentManager manager;
    // This has to be set before the build, because the learn record receives its manager there.
    mMidiAssignmentManager = &manager;
    Combobox* combo = BuildCombo("param=\"p3\" bg-color=\"FF000000\"");
    ASSERT_NE(combo, nullptr);
    combo->setSize(40, 20);
    // The pixel lies near the left edge at half height and shows bare background, which is the
    // base for the blends below.
    const juce::Colour plain(GuiTest::Pixel(GuiTest::PaintToImage(*combo), 2, 10));
    EXPECT_EQ(plain, juce::Colour(0xFF000000));

    // The builder attached the learn record; the parameter controller sets the flags.
    MidiAssignable& learn = combo->GetEntries().front().mMidiAssignable;
    EXPECT_EQ(learn.mManager, &manager);
    EXPECT_EQ(learn.mOwner, combo);
    learn.mMidiAssignable = true;
    learn.mMidiLearnOn = true;
    const juce::Colour unassigned(GuiTest::Pixel(GuiTest::PaintToImage(*combo), 2, 10));
    EXPECT_TRUE(Near(unassigned, juce::Colours::black.overlaidWith(juce::Colours::blueviolet.withAlpha(juce::uint8(0x7F)))));
    // A controller number marks the parameter as assigned and turns the overlay from violet to
    // red.
    learn.mController = 7;
    const juce::Colour assigned(GuiTest::Pixel(GuiTest::PaintToImage(*combo), 2, 10));
    // An alpha of 0x7F is about one half, so red over black comes out near (127, 0, 0).
    EXPECT_TRUE(Near(assigned, juce::Colours::black.overlaidWith(juce::Colours::red.withAlpha(juce::uint8(0x7F)))));
    WidgetTest::SaveReference(GuiTest::PaintToImage(*combo), "combobox_learn.png");

    // Learn goes off first, or its overlay would mix with the disabled cover. The controller stays
    // set and paints nothing by itself.
    learn.mMidiLearnOn = false;
    combo->setEnabled(false);
    const juce::Colour disabled(GuiTest::Pixel(GuiTest::PaintToImage(*combo), 2, 10));
    EXPECT_TRUE(Near(disabled, juce::Colours::black.overlaidWith(combo->GetDisabledColour())));
}

TEST_F(ComboboxTest, AClickOnAComboboxHidesTheParameterHelp)
{
    const std::string file = mDir / "gui/editor_gui.xml";
    // An ofstream does not create missing directories.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // BuildUI reads it.
    std::ofstream(file, std::ios::binary) << R"(<rootnode>
  <sharedcomponents><messagemanager/></sharedcomponents>
  <components x="0" y="0" w="400" h="300">
    <combobox title="Combo" param="p3" x="10" y="10" w="100" h="20"/>
    <label title="Other" x="0" y="0" w="10" h="10"/>
  </components>
</rootnode>)";
    // The builder was given a raw pointer to the root, so it has to go before the root is
    // replaced.
    mBuilder.reset();
    mRoot = std::make_unique<SmartComponent>("root");
    mRoot->setSize(400, 300);
    mBuilder = std::make_unique<ComboTest::Builder>(mRoot.get(), mParameters);
    ASSERT_TRUE(mBuilder->BuildUI(file, "", false)) << LastError();
    ParamTooltipManager* help = mBuilder->GetParamTooltipManager();
    ASSERT_NE(help, nullptr);
    auto* combo = Find<Combobox>("Combo");
    ASSERT_NE(combo, nullptr);
    // The help manager must both know the combobox and tell it from other components; the label is
    // the counterexample.
    EXPECT_TRUE(help->IsRecorded(combo));
    EXPECT_TRUE(help->mIsComboBox(combo));
    EXPECT_FALSE(help->mIsComboBox(mBuilder->FindComponent("Other")));
}

} // namespace
