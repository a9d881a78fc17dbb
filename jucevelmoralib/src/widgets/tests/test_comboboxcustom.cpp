/*
 * Checks the combobox whose choices are the buttons of a panel from the same XML instead of
 * entries of a menu. The panel is built first and found by its title; a press on the combobox
 * places and shows it, and a press on an item writes the matching value and starts the timer that
 * hides the panel. The tests call the mouse handlers and timerCallback directly, so they neither
 * wait nor need a real pointer. Expected positions refer to a root of 400 by 300.
 */
#include "comboboxtestsupport.h"

#include "jucevelmoralib/src/widgets/buttons/button.h"
#include "jucevelmoralib/src/widgets/selectors/comboboxcustom.h"

#include <boost/any.hpp>

namespace {

using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using WidgetTest::MouseAt;

// A 4-value parameter and its panel of item buttons.
std::string Panel(int items = 4, int height = 100, bool closeButton = true)
{
    // The buttons are found by title, the panel's own title followed by "_Item" and a number from
    // 1, or by "_Close". Items are 20 high and stacked, so item 4 covers y 60 to 80 and the close
    // button starts right below.
    std::string xml = "<smartcomponent title=\"Panel\" x=\"0\" y=\"0\" w=\"80\" h=\"" + std::to_string(height) + "\">";
    for (int i = 1; i <= items; ++i)
        xml += "<button title=\"Panel_Item" + std::to_string(i) + "\" x=\"0\" y=\"" + std::to_string((i - 1) * 20) +
               "\" w=\"80\" h=\"20\"/>";
    if (closeButton)
        xml += "<button title=\"Panel_Close\" x=\"60\" y=\"80\" w=\"20\" h=\"20\"/>";
    return xml + "</smartcomponent>";
}

class ComboboxCustomTest : public ComboTest::BuildFixture
{
protected:
    void SetUp() override
    {
        BuildFixture::SetUp();
        mParameters.Discrete(4, {"Off", "Low", "Mid", "High"});
    }
    ComboboxCustom* BuildCustom(const std::string& attributes, const std::string& panel = Panel())
    {
        // The panel is put in front of the combobox because the combobox looks it up while it is
        // being built.
        const bool built = Build(panel + "<combobox-custom title=\"Combo\" param=\"p4\" custom-comp=\"Panel\" x=\"60\" "
                                         "y=\"220\" w=\"80\" h=\"20\" " + attributes + "/>");
        EXPECT_TRUE(built) << LastError();
        return built ? Find<ComboboxCustom>("Combo") : nullptr;
    }
    // A press and release on a component, as the user gives it.
    static void Press(SmartComponent& component)
    {
        // No pointer is over the component in a test, so the hover state is forced before the
        // press.
        component.SetForcedHover(true);
        component.mouseDown(MouseAt(component, 2, 2));
        component.mouseUp(MouseAt(component, 2, 2));
    }
    // The states come in the order of GetItems, so at most one true is expected, at the current
    // display position.
    static std::vector<bool> States(ComboboxCustom& combo)
    {
        std::vector<bool> states;
        for (Button* item : combo.GetItems())
            states.push_back(item->GetState());
        return states;
    }
};

TEST_F(ComboboxCustomTest, WithoutAPositionThePanelOpensRightAboveTheCombobox)
{
    ComboboxCustom* combo = BuildCustom("");
    ASSERT_NE(combo, nullptr);
    SmartComponent* panel = combo->GetPopup();
    // Hidden by hand first, so that its being visible later is the click's doing.
    panel->setVisible(false);
    ASSERT_EQ(combo->GetItems().size(), 4u);
    EXPECT_NE(combo->GetCloseButton(), nullptr);
    combo->mouseDown(MouseAt(*combo, 5, 5));
    EXPECT_TRUE(combo->IsPopupOpen());
    EXPECT_TRUE(panel->isVisible());
    // The panel is 100 high, which gives 220 - 100 = 120, and it takes over the combobox's x of
    // 60.
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(60, 120, 80, 100)) << "lower edge on the upper edge";
    EXPECT_THAT(States(*combo), ElementsAre(true, false, false, false));

    // The editor grows: the panel keeps its place as fractions of its parent.
    mRoot->setSize(800, 600);
    // The kept fractions are 60 / 400 = 0.15 and 120 / 300 = 0.4; in 800 by 600 they give 120 and
    // 240.
    combo->resizedChildren();
    EXPECT_EQ(panel->getPosition(), juce::Point<int>(120, 240));
}

TEST_F(ComboboxCustomTest, RelativeAndAbsolutePositions)
{
    ComboboxCustom* combo = BuildCustom("custom-comp-x-rel=\"10\" custom-comp-y-rel=\"-120\"");
    ASSERT_NE(combo, nullptr);
    combo->mouseDown(MouseAt(*combo, 5, 5));
    // The offsets count from the combobox's corner: 60 + 10 = 70 and 220 - 120 = 100.
    EXPECT_EQ(combo->GetPopup()->getPosition(), juce::Point<int>(70, 100));

    combo = BuildCustom("custom-comp-x=\"300\" custom-comp-y=\"10\"");
    ASSERT_NE(combo, nullptr);
    combo->mouseDown(MouseAt(*combo, 5, 5));
    EXPECT_EQ(combo->GetPopup()->getPosition(), juce::Point<int>(300, 10));
    // 300 / 400, the fraction from which the place is found again after a resize.
    EXPECT_FLOAT_EQ(combo->GetPopupFractions().x, 0.75f);
}

TEST_F(ComboboxCustomTest, AClickOnAnItemChoosesItAndThePanelClosesAfterTheDelay)
{
    ComboboxCustom* combo = BuildCustom("");
    ASSERT_NE(combo, nullptr);
    combo->mouseDown(MouseAt(*combo, 5, 5));
    mParameters.edits.clear();
    // Index 2 is the third value, written as 2 / 3 and read back as int(4 * 0.6667) = 2.
    Press(*combo->GetItems()[2]);
    EXPECT_THAT(mParameters.edits, ElementsAre("begin 4", "perform 4 0.6667", "end 4"));
    EXPECT_EQ(combo->ADrawable::GetText(), "Mid");
    // The popup counts as closed at once, while the panel itself stays up until the timer fires.
    EXPECT_FALSE(combo->IsPopupOpen());
    EXPECT_TRUE(combo->GetPopup()->isVisible()) << "still shown while the choice is seen";
    EXPECT_TRUE(combo->isTimerRunning());
    EXPECT_EQ(combo->getTimerInterval(), ComboboxCustom::kCloseDelayMs);
    // Called by hand in place of the wait. It also has to stop the timer, since a JUCE timer
    // repeats until stopped.
    combo->timerCallback();
    EXPECT_FALSE(combo->GetPopup()->isVisible());
    EXPECT_FALSE(combo->isTimerRunning());

    // Reopened, the chosen item is the one switched on.
    combo->mouseDown(MouseAt(*combo, 5, 5));
    EXPECT_THAT(States(*combo), ElementsAre(false, false, true, false));
    // The close button and a click on the panel close it; the slot does too.
    Press(*combo->GetCloseButton());
    // This path has no delay, as there is no choice to let the user see.
    EXPECT_FALSE(combo->GetPopup()->isVisible());
    combo->mouseDown(MouseAt(*combo, 5, 5));
    combo->onSmartComponentClicked(combo->GetPopup(), MouseAt(*combo->GetPopup(), 70, 70));
    EXPECT_FALSE(combo->GetPopup()->isVisible());
    combo->mouseDown(MouseAt(*combo, 5, 5));
    SignalSlotEntry entry;
    ASSERT_TRUE(combo->GetSlot("CloseCustomComp", entry));
    boost::any_cast<std::function<void()>>(entry.mValue)();
    EXPECT_FALSE(combo->GetPopup()->isVisible());
    EXPECT_FALSE(combo->IsPopupOpen());
}

TEST_F(ComboboxCustomTest, WithDoubleClickASingleClickOnlySelects)
{
    ComboboxCustom* combo = BuildCustom("close-on-double-click=\"1\" close-on-click=\"0\"");
    ASSERT_NE(combo, nullptr);
    combo->mouseDown(MouseAt(*combo, 5, 5));
    // The single press already writes the value and moves the switched-on state, but neither
    // closes the panel nor starts the timer.
    Press(*combo->GetItems()[1]);
    EXPECT_FLOAT_EQ(mParameters.values[4], 1.0f / 3.0f);
    EXPECT_TRUE(combo->IsPopupOpen());
    EXPECT_FALSE(combo->isTimerRunning());
    EXPECT_THAT(States(*combo), ElementsAre(false, true, false, false));
    combo->onSmartComponentClicked(combo->GetPopup(), MouseAt(*combo->GetPopup(), 70, 70));
    EXPECT_TRUE(combo->GetPopup()->isVisible()) << "close-on-click off";

    // The double click writes its value as well and then closes by the same delayed path as a
    // single click does by default.
    combo->GetItems()[3]->mouseDoubleClick(MouseAt(*combo->GetItems()[3], 2, 2));
    EXPECT_FLOAT_EQ(mParameters.values[4], 1.0f);
    EXPECT_FALSE(combo->IsPopupOpen());
    ASSERT_TRUE(combo->isTimerRunning());
    combo->timerCallback();
    EXPECT_FALSE(combo->GetPopup()->isVisible());
}

TEST_F(ComboboxCustomTest, DisabledEntriesDisableTheirItemsAndTakenClicksOpenNothing)
{
    ComboboxCustom* combo = BuildCustom("");
    ASSERT_NE(combo, nullptr);
    combo->SetItemDisabled(3, true);
    // Without this, the check after the taken click could see the panel as the build left it.
    combo->GetPopup()->setVisible(false);
    mParameters.takeClicks = true;
    combo->mouseDown(MouseAt(*combo, 5, 5, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)));
    EXPECT_FALSE(combo->GetPopup()->isVisible());
    mParameters.takeClicks = false;
    combo->setEnabled(false);
    combo->mouseDown(MouseAt(*combo, 5, 5));
    EXPECT_FALSE(combo->IsPopupOpen());
    EXPECT_EQ(CountMessages("[LOG] ## isEnabled() = 0"), 1);
    combo->setEnabled(true);
    combo->mouseDown(MouseAt(*combo, 5, 5));
    EXPECT_FALSE(combo->GetItems()[3]->isEnabled());
    EXPECT_TRUE(combo->GetItems()[2]->isEnabled());
}

TEST_F(ComboboxCustomTest, AValueOutsideTheDisplayOrderSwitchesNoItemOn)
{
    mParameters.values[4] = 0.3f; // "Low", not listed
    ComboboxCustom* combo = BuildCustom("exclude-elements=\"Low\"", Panel(4));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetDisplayValue(), -1);
    combo->mouseDown(MouseAt(*combo, 5, 5));
    // The four buttons are all still items although three entries are left, and display position
    // -1 matches none of them.
    EXPECT_THAT(States(*combo), ElementsAre(false, false, false, false));
    // Item i is display entry i: the first item of the shortened list is "Off", the second "Mid".
    Press(*combo->GetItems()[1]);
    // Position 1 is value 2 here, so the second button does not mean the second value.
    EXPECT_EQ(combo->ADrawable::GetText(), "Mid");
}

TEST_F(ComboboxCustomTest, BuildErrorsForThePanelAndItsPlace)
{
    struct Case
    {
        std::string panel;
        std::string attributes;
        const char* error;
    };
    // The panel of 80 by 100 has to lie inside the root: 321 + 80 = 401 is past 400, 201 + 100 =
    // 301 is past 300, and the relative x gives 60 - 61 = -1. Panel(3) lacks the button for the
    // fourth value.
    const Case cases[] = {
        {Panel(), "custom-comp-x=\"321\"", "Custom Component too large - x:321.000000 w:80 pw:400 for component Combo"},
        {Panel(), "custom-comp-x=\"320\" custom-comp-y=\"201\"",
         "Custom Component too high - y:201.000000 h:100 ph:300 for component Combo"},
        {Panel(), "custom-comp-x-rel=\"-61\" custom-comp-y-rel=\"0\"", "Custom Component not well positionned - x:-1.000000"},
        {Panel(3), "", "The item has not been defined Panel_Item4 for component Combo"},
        {"", "", "The custom component Panel has not been found."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        // The label gives the root a child that is already loaded, so the case without a panel
        // ends in the "not been found" message and not in the one about children not yet loaded.
        EXPECT_FALSE(Build("<label title=\"Before\" x=\"0\" y=\"0\" w=\"5\" h=\"5\"/>" + c.panel +
                           "<combobox-custom title=\"Combo\" param=\"p4\" custom-comp=\"Panel\" x=\"60\" y=\"220\" "
                           "w=\"80\" h=\"20\" " + c.attributes + "/>"));
        EXPECT_THAT(LastError(), HasSubstr(c.error));
    }
    EXPECT_FALSE(Build("<combobox-custom title=\"Combo\" param=\"p4\" x=\"60\" y=\"220\" w=\"80\" h=\"20\"/>"));
    EXPECT_THAT(LastError(), HasSubstr("Attribute (custom-comp) required not defined"));
    // With the combobox first, the root has no children yet when the panel is looked up, so the
    // order of the elements matters.
    EXPECT_FALSE(Build("<combobox-custom title=\"Combo\" param=\"p4\" custom-comp=\"Panel\" x=\"60\" y=\"220\" "
                       "w=\"80\" h=\"20\"/>" + Panel()));
    EXPECT_THAT(LastError(), HasSubstr("The RootComponent has not yet loaded its children so the custom component Panel "
                                       "cannot be found."));
    // Exactly at the edge still fits.
    EXPECT_TRUE(Build(Panel() + "<combobox-custom title=\"Combo\" param=\"p4\" custom-comp=\"Panel\" x=\"60\" y=\"220\" "
                                "w=\"80\" h=\"20\" custom-comp-x=\"320\" custom-comp-y=\"200\"/>"))
        << LastError();
}

} // namespace
