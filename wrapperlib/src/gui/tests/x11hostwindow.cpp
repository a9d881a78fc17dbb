/*
 * Opens its own X connection, maps a plain black window on it and answers questions about the
 * window tree with XQueryTree. The constructor opens the connection, the queries reuse it, and the
 * destructor destroys the window before closing the connection.
 */
#include "x11hostwindow.h"

#include "src/tests/xdisplay.h"

#include <X11/Xlib.h>

#include <stdexcept>

namespace GuiTest {

namespace {

// Xlib's default handler ends the process on a protocol error; returning instead lets ParentOf
// report an unknown window as 0.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

X11HostWindow::X11HostWindow(int width, int height)
{
    Display* display = TestDisplay::Open();
    if (display == nullptr)
        throw std::runtime_error(TestDisplay::Missing());
    mDisplay = display;
    const int screen = DefaultScreen(display);
    mWindow = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, BlackPixel(display, screen),
                                  BlackPixel(display, screen));
    XMapWindow(display, mWindow);
    XSync(display, False);
}

X11HostWindow::~X11HostWindow()
{
    auto* display = static_cast<Display*>(mDisplay);
    XDestroyWindow(display, mWindow);
    XSync(display, False);
    XCloseDisplay(display);
}

unsigned long X11HostWindow::ParentOf(unsigned long window) const
{
    auto* display = static_cast<Display*>(mDisplay);
    XSync(display, False);
    // The handler is global to the process, so it is swapped in for this query alone. The sync
    // before it leaves earlier errors to the previous handler; the sync after the query collects
    // its own errors before the handler is restored.
    auto* previous = XSetErrorHandler(&IgnoreErrors);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    const Status status = XQueryTree(display, window, &root, &parent, &children, &count);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (children != nullptr)
        XFree(children);
    return status != 0 ? parent : 0;
}

int X11HostWindow::ChildCount() const
{
    auto* display = static_cast<Display*>(mDisplay);
    XSync(display, False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, mWindow, &root, &parent, &children, &count);
    if (children != nullptr)
        XFree(children);
    return static_cast<int>(count);
}

} // namespace GuiTest
