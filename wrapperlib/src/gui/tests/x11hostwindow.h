#pragma once

// A host's editor window on the test's X display, and a look at the window tree.

namespace GuiTest {

class X11HostWindow
{
public:
    // A mapped top-level window of the size on the default display; throws when the display
    // does not open (a test skips first without one: HALX_SKIP_WITHOUT_X_DISPLAY).
    X11HostWindow(int width, int height);
    ~X11HostWindow();
    X11HostWindow(const X11HostWindow&) = delete;
    X11HostWindow& operator=(const X11HostWindow&) = delete;

    unsigned long Id() const { return mWindow; }
    // The parent of a window as the X server sees it (0 when the window is unknown).
    unsigned long ParentOf(unsigned long window) const;
    // The direct children of this window.
    int ChildCount() const;

private:
    void* mDisplay = nullptr;
    unsigned long mWindow = 0;
};

} // namespace GuiTest
