#pragma once

// Keeps the keyboard focus where a click gave it (the field pressed, or the editor or question
// that the press or the release opened) when the click also brings the window's focus back from
// the host or the window manager. JUCE's window, once the system's focus-in arrives, gives the focus to the
// component that had it when the window lost it; that focus-in comes after the click and would
// undo it.

#include <juce_gui_basics/juce_gui_basics.h>

namespace Velmora::WrapperLib {

class ClickFocusKeeper : private juce::MouseListener, private juce::KeyListener, private juce::FocusChangeListener
{
public:
    // The window is the component on the desktop; it outlives the keeper.
    explicit ClickFocusKeeper(juce::Component& window);
    ~ClickFocusKeeper() override;

    ClickFocusKeeper(const ClickFocusKeeper&) = delete;
    ClickFocusKeeper& operator=(const ClickFocusKeeper&) = delete;

private:
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    // A key typed meanwhile may move the focus itself (Tab).
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    void globalFocusChanged(juce::Component* focused) override;
    // Remembers the focused component against the window's focus-in, unless that would give it
    // back anyway.
    void Keep(juce::Component* focused);
    void Forget();

    juce::Component& mWindow;
    // The component the last click gave the focus to, and the one the window would give it to.
    juce::WeakReference<juce::Component> mClicked;
    juce::WeakReference<juce::Component> mRestored;
    // The focus once the press was handled: a release that moves it gave it.
    juce::WeakReference<juce::Component> mPressFocus;
    // The focus as the last focus report gave it.
    juce::WeakReference<juce::Component> mReported;
    juce::uint32 mClickTime = 0;
    bool mListening = false; // to the desktop's focus changes
};

} // namespace Velmora::WrapperLib
