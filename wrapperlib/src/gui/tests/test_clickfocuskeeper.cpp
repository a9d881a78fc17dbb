// The keyboard focus a click gives a field, when the window's own focus-in comes after the click.
#include "wrapperlib/src/gui/clickfocuskeeper.h"

#include <gtest/gtest.h>

#include "src/tests/xdisplay.h"
// Xlib's event name hides JUCE's class.
#undef KeyPress

#include <array>

namespace {

using Velmora::WrapperLib::ClickFocusKeeper;

class Field : public juce::Component
{
public:
    Field() { setWantsKeyboardFocus(true); }
};

// Two fields in a window on the desktop, the keeper watching it.
class FocusWindow : public juce::Component
{
public:
    FocusWindow()
    {
        for (std::size_t i = 0; i < mFields.size(); ++i)
        {
            addAndMakeVisible(mFields[i]);
            mFields[i].setBounds(10, 10 + 40 * static_cast<int>(i), 100, 30);
        }
        setSize(200, 100);
        addToDesktop(0);
        setVisible(true);
    }
    ~FocusWindow() override { removeFromDesktop(); }

    std::array<Field, 2> mFields;
    ClickFocusKeeper mKeeper{*this};
};

void Pump()
{
    for (int i = 0; i < 10; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

// A left-button press and release at the centre of a field, through the window's peer.
void Click(FocusWindow& window, juce::Component& field)
{
    juce::ComponentPeer* peer = window.getPeer();
    const juce::Point<float> at = field.getBounds().getCentre().toFloat();
    const auto now = static_cast<juce::int64>(juce::Time::currentTimeMillis());
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    peer->handleMouseEvent(mouse, at, {}, 0.0f, 0.0f, now);
    peer->handleMouseEvent(mouse, at, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, now + 1);
    peer->handleMouseEvent(mouse, at, {}, 0.0f, 0.0f, now + 2);
}

TEST(ClickFocusKeeper, TheFieldClickedKeepsTheFocusThatTheWindowsFocusInWouldGiveBack)
{
    HALX_SKIP_WITHOUT_X_DISPLAY();
    struct Case
    {
        const char* what;
        bool windowLosesTheFocus; // before the click, with the first field focused
        bool shiftTabAfterTheClick;
        int expectedField;
    };
    const Case cases[] = {
        {"the host had the focus: its focus-in comes after the click", true, false, 1},
        {"a Shift+Tab after the click moves the focus back itself", true, true, 0},
        {"the window kept the focus; the GUI moves it after the click", false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FocusWindow window;
        juce::ComponentPeer* peer = window.getPeer();
        ASSERT_NE(peer, nullptr);
        window.mFields[0].grabKeyboardFocus();
        Pump();
        if (c.windowLosesTheFocus)
            peer->handleFocusLoss();
        Pump();
        Click(window, window.mFields[1]);
        ASSERT_TRUE(window.mFields[1].hasKeyboardFocus(false));
        Pump();
        if (c.shiftTabAfterTheClick)
            peer->handleKeyPress(juce::KeyPress(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
        if (c.windowLosesTheFocus)
            peer->handleFocusGain();
        else
            window.mFields[0].grabKeyboardFocus();
        Pump();
        EXPECT_TRUE(window.mFields[static_cast<std::size_t>(c.expectedField)].hasKeyboardFocus(false));
    }
}

} // namespace
