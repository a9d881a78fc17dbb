// The hardware cursor on real JUCE category buttons: made-up mouse events of the desktop's
// main mouse source, highlight, enablement and toggle state.

#include "fakebrowserscreen.h"
#include "presetbrowsertestutil.h"

#include "jucevelmoralib/src/presetbrowser/screens/browsercategorybuttonjuce.h"

#include <juce_gui_basics/juce_gui_basics.h>

using namespace BrowserTest;

namespace {

// Stands at both ends of the hover path: the controller reaches it through BrowserCategoryButton,
// and the mouse events those calls send come back in through the ToggleButton overrides. The test
// can so compare what was asked for with what JUCE delivered.
class CategoryButton : public juce::ToggleButton, public BrowserCategoryButton
{
public:
    explicit CategoryButton(const juce::String& name) : juce::ToggleButton(name) {}

    void SetHighlighted(bool on) override { highlighted = on; }
    // The event goes to this same button and has to arrive within the call: the test reads the
    // recorded events straight afterwards, without running a message loop.
    void NotifyMouseEnter() override { SendMadeUpMouseEvent(*this, true); }
    void NotifyMouseExit() override { SendMadeUpMouseEvent(*this, false); }
    void RepaintButton() override
    {
        ++repaints;
        repaint();
    }
    bool GetToggleState() const override { return juce::ToggleButton::getToggleState(); }
    void SetButtonEnabled(bool on) override { setEnabled(on); }

    void mouseEnter(const juce::MouseEvent& event) override
    {
        Record("enter", event);
        // Handing the event on keeps the button's own hover behaviour; recording is only an
        // addition to it.
        juce::ToggleButton::mouseEnter(event);
    }
    void mouseExit(const juce::MouseEvent& event) override
    {
        Record("exit", event);
        juce::ToggleButton::mouseExit(event);
    }

    // Holds copies of the values the checks need, since the juce::MouseEvent itself is only handed
    // over for the length of the callback.
    struct Event
    {
        std::string kind;
        int sourceIndex = -1;
        bool modifiers = false;
        juce::Component* component = nullptr;
    };
    std::vector<Event> events;
    bool highlighted = false;
    int repaints = 0;

private:
    void Record(const std::string& kind, const juce::MouseEvent& event)
    {
        events.push_back({kind, event.source.getIndex(), event.mods.isAnyModifierKeyDown(), event.eventComponent});
    }
};

} // namespace

TEST(CategoryButtonsGui, HardwareCursorHoversRealButtons)
{
    // Declared first so that it is destroyed last: the components and the controller below need
    // JUCE running until they are gone.
    juce::ScopedJuceInitialiser_GUI gui;
    TempDir dir;
    WritePreset(dir.Path(), {"Lead One", "Mine", false, "Lead"});
    WritePreset(dir.Path(), {"Pad One", "Mine", false, "Pad"});
    PresetBrowserController controller(dir / "db.db3", nullptr, Instruments());
    WaitForUpdate(controller);

    // Declared before the buttons, so on exit the buttons go first and leave a parent that still
    // exists.
    juce::Component window;
    window.setBounds(0, 0, 400, 200);
    std::vector<std::unique_ptr<CategoryButton>> buttons;
    FakeScreen screen(nullptr);
    for (const std::string& name : CategoryButtonNames())
    {
        auto& button = buttons.emplace_back(std::make_unique<CategoryButton>(name));
        // The new button is already counted in size(), hence the minus one: the first lands at y
        // 0, the second at 40.
        button->setBounds(0, 40 * static_cast<int>(buttons.size() - 1), 120, 30);
        window.addAndMakeVisible(*button);
        screen.buttons[name] = button.get();
    }
    controller.AttachBrowser(&screen);

    // This product offers only "All": the other category buttons are disabled.
    CategoryButton& all = *buttons[0];
    EXPECT_TRUE(all.isEnabled());
    for (size_t i = 1; i < buttons.size(); ++i)
        EXPECT_FALSE(buttons[i]->isEnabled()) << i;

    // The cursor comes onto "All Sounds": highlight and a made-up mouse-enter.
    FilterItemDescription item = controller.FocusFilterColumns();
    EXPECT_EQ(item.itemName, "All Sounds");
    EXPECT_FALSE(item.selected);
    EXPECT_TRUE(all.highlighted);
    ASSERT_EQ(all.events.size(), 1u);
    EXPECT_EQ(all.events[0].kind, "enter");
    EXPECT_EQ(all.events[0].sourceIndex, juce::Desktop::getInstance().getMainMouseSource().getIndex());
    EXPECT_FALSE(all.events[0].modifiers);
    EXPECT_EQ(all.events[0].component, &all);
    EXPECT_GT(all.repaints, 0);

    // Onto the first type: the button is left.
    item = controller.BrowseFilterItems(1);
    EXPECT_EQ(item.columnTitle, "Types");
    EXPECT_FALSE(all.highlighted);
    ASSERT_EQ(all.events.size(), 2u);
    EXPECT_EQ(all.events[1].kind, "exit");

    // Back on the button: its toggle state is the item's selection; toggling turns it off.
    all.setToggleState(true, juce::dontSendNotification);
    // The state was set without a notification, so no click is simulated. The controller can learn
    // of it only by reading GetToggleState, and that is what the item's selected flag reflects.
    item = controller.BrowseFilterItems(-1);
    EXPECT_TRUE(item.selected);
    item = controller.ToggleFilterItem(true);
    EXPECT_FALSE(item.selected);
    EXPECT_EQ(controller.GetCategory(), 0);
    EXPECT_TRUE(all.highlighted); // highlighted again after the toggle
}
