// The keyboard focus a click gives a field, when the window's own focus-in comes after the click.
#include "wrapperlib/src/gui/clickfocuskeeper.h"

#include <gtest/gtest.h>

#include "src/tests/xdisplay.h"

#include <X11/Xatom.h>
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

// A label that opens its editor when a click on it is released: the editor takes the focus then.
class EditableLabel : public juce::Component
{
public:
    EditableLabel()
    {
        setMouseClickGrabsKeyboardFocus(false);
        addChildComponent(mEditor);
    }
    void resized() override { mEditor.setBounds(getLocalBounds()); }
    void mouseUp(const juce::MouseEvent&) override
    {
        mEditor.setVisible(true);
        mEditor.grabKeyboardFocus();
    }

    Field mEditor;
};

// Two fields and a label in a window on the desktop, the keeper watching it.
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
        addAndMakeVisible(mLabel);
        mLabel.setBounds(10, 90, 100, 30);
        setSize(200, 140);
        addToDesktop(0);
        setVisible(true);
    }
    ~FocusWindow() override { removeFromDesktop(); }

    // Field 0 or 1, or the label (2); and what a click on it focuses: a field, the label's editor.
    juce::Component& ClickedOn(int index)
    {
        return index < 2 ? static_cast<juce::Component&>(mFields[static_cast<std::size_t>(index)]) : mLabel;
    }
    juce::Component& Target(int index) { return index < 2 ? ClickedOn(index) : mLabel.mEditor; }

    std::array<Field, 2> mFields;
    EditableLabel mLabel;
    ClickFocusKeeper mKeeper{*this};
};

void Pump()
{
    for (int i = 0; i < 10; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

// The window takes the X server's focus and its focus-in is handled, which focuses the first
// field (nothing inside had the focus): no focus-in of the server's comes later, only the ones
// the cases make. False when that does not happen within a few seconds.
bool TakeTheServersFocus(FocusWindow& window)
{
    // The tests' own connection, apart from JUCE's.
    static Display* const display = TestDisplay::Open();
    if (display == nullptr)
        return false;
    const auto handle = reinterpret_cast<::Window>(window.getWindowHandle());
    const Atom nudge = XInternAtom(display, "HALX_TEST_NUDGE", 0);
    const juce::uint32 end = juce::Time::getMillisecondCounter() + 5000;
    while (!window.mFields[0].hasKeyboardFocus(false))
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        // Does nothing until the window is mapped.
        window.getPeer()->grabFocus();
        // JUCE's Xlib reads the focus-in with the reply of its own focus query and leaves it
        // queued until another event comes to its connection: a property change on the window
        // brings one.
        XChangeProperty(display, handle, nudge, XA_STRING, 8, PropModeReplace, nullptr, 0);
        XFlush(display);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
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
        int clicked; // the second field (1) or the label (2)
        bool shiftTabAfterTheClick;
        int expected; // a field, or the label's editor (2)
    };
    const Case cases[] = {
        {"the host had the focus: its focus-in comes after the click", true, 1, false, 1},
        {"a Shift+Tab after the click moves the focus back itself", true, 1, true, 0},
        {"the window kept the focus; the GUI moves it after the click", false, 1, false, 0},
        {"the release opened an editor, then the window's focus-in came", true, 2, false, 2},
        {"the window kept the focus; the GUI moves it after the release opened an editor", false, 2, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FocusWindow window;
        juce::ComponentPeer* peer = window.getPeer();
        ASSERT_NE(peer, nullptr);
        ASSERT_TRUE(TakeTheServersFocus(window));
        if (c.windowLosesTheFocus)
            peer->handleFocusLoss();
        Pump();
        Click(window, window.ClickedOn(c.clicked));
        ASSERT_TRUE(window.Target(c.clicked).hasKeyboardFocus(false));
        Pump();
        if (c.shiftTabAfterTheClick)
            peer->handleKeyPress(juce::KeyPress(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
        if (c.windowLosesTheFocus)
            peer->handleFocusGain();
        else
            window.mFields[0].grabKeyboardFocus();
        Pump();
        EXPECT_TRUE(window.Target(c.expected).hasKeyboardFocus(false));
    }
}

} // namespace
