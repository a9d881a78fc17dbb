// The editor view in a host's X11 window: embedding, the host's run loop, and a hundred
// openings. These tests run a real OpenGL context on the system's driver.
#include "editorviewtestsupport.h"
#include "x11hostwindow.h"

#include "jucevelmoralib/src/alookandfeel.h"
#include "jucevelmoralib/src/alookandfeelcaret.h"
#include "src/tests/xdisplay.h"

#include <X11/Xatom.h>

#include <chrono>
#include <functional>

namespace {

using namespace EditorViewTest;

TEST_F(EditorView, AttachedEmbedsIntoTheHostWindowAndRemovedTakesItOut)
{
    HALX_SKIP_WITHOUT_X_DISPLAY();
    GuiTest::X11HostWindow host(800, 600);
    FakeRunLoop loop;
    FakeFrame frame(&loop);
    JucedBaseView& view = MakeView();
    auto* parent = reinterpret_cast<void*>(static_cast<std::uintptr_t>(host.Id()));

    EXPECT_EQ(view.attached(nullptr, "X11EmbedWindowID"), kResultFalse);
    EXPECT_EQ(view.attached(parent, "HWND"), kResultFalse);
    EXPECT_FALSE(view.isOnDesktop());
    EXPECT_EQ(mController->mAttached, 0);

    ASSERT_EQ(view.setFrame(&frame), kResultOk);
    EXPECT_TRUE(mAttachedLoops.empty()); // not before the view has a window
    ASSERT_EQ(view.attached(parent, "X11EmbedWindowID"), kResultOk);
    ASSERT_TRUE(view.isOnDesktop());
    ASSERT_NE(view.getPeer(), nullptr);
    const auto peerWindow = reinterpret_cast<std::uintptr_t>(view.getPeer()->getNativeHandle());
    EXPECT_EQ(host.ParentOf(peerWindow), host.Id());
    EXPECT_EQ(host.ChildCount(), 1);
    EXPECT_EQ(view.GetSystemWindow(), parent);
    EXPECT_TRUE(view.isVisible());
    EXPECT_TRUE(mRoot.isVisible());
    EXPECT_TRUE(mRoot.IsSizePending());
    EXPECT_EQ(mController->mAttached, 1);
    ASSERT_EQ(mAttachedLoops.size(), 1u);
    EXPECT_EQ(mAttachedLoops[0], &loop);
    EXPECT_EQ(view.GetAttachedRunLoop(), &loop);
    EXPECT_EQ(CountMessages("In : "), 1);

    EXPECT_EQ(view.removed(), kResultOk);
    EXPECT_FALSE(view.isOnDesktop());
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(host.ChildCount(), 0);
    EXPECT_EQ(view.GetSystemWindow(), nullptr);
    EXPECT_EQ(mController->mRemoved, 1);
    ASSERT_EQ(mDetachedLoops.size(), 1u);
    EXPECT_EQ(mDetachedLoops[0], &loop);
    EXPECT_EQ(view.GetAttachedRunLoop(), nullptr);
    EXPECT_EQ(loop.mRef, 1u);
}

TEST_F(EditorView, FrameSetAfterAttachedHandsItsRunLoopOverAndAFrameChangeMovesIt)
{
    HALX_SKIP_WITHOUT_X_DISPLAY();
    GuiTest::X11HostWindow host(800, 600);
    FakeRunLoop first, second;
    FakeFrame frameA(&first), frameB(&second), noLoop(nullptr);
    JucedBaseView& view = MakeView();
    ASSERT_EQ(view.attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(host.Id())), "X11EmbedWindowID"),
              kResultOk);
    EXPECT_TRUE(mAttachedLoops.empty());
    view.setFrame(&frameA);
    view.setFrame(&frameA); // the same frame again changes nothing
    view.setFrame(&frameB);
    view.setFrame(&noLoop);
    EXPECT_EQ(mAttachedLoops, (std::vector<Linux::IRunLoop*>{&first, &second}));
    EXPECT_EQ(mDetachedLoops, (std::vector<Linux::IRunLoop*>{&first, &second}));
    EXPECT_EQ(view.GetAttachedRunLoop(), nullptr);
    view.removed();
    EXPECT_EQ(first.mRef, 1u);
    EXPECT_EQ(second.mRef, 1u);
}

TEST_F(EditorView, ARunLoopThatCannotTakeTheDispatchIsLetGo)
{
    HALX_SKIP_WITHOUT_X_DISPLAY();
    // The plug-in's message thread refuses when nothing uses its dispatch.
    JucedBaseView::HostRunLoopLink() = mSavedLink;
    GuiTest::X11HostWindow host(800, 600);
    FakeRunLoop loop;
    FakeFrame frame(&loop);
    JucedBaseView& view = MakeView();
    view.setFrame(&frame);
    ASSERT_EQ(view.attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(host.Id())), "X11EmbedWindowID"),
              kResultOk);
    EXPECT_EQ(view.GetAttachedRunLoop(), nullptr);
    EXPECT_EQ(loop.mRef, 1u);
    EXPECT_EQ(view.removed(), kResultOk);
    EXPECT_EQ(loop.mRef, 1u);
}

// The host's container may take the view's window in at its own size of the moment (a toolkit's
// socket resizes what it embeds to its allocation, 1 x 1 before it knows the view's size): the
// GUI keeps its size, the window gets it back and the host is asked for it.
TEST_F(EditorView, AWindowResizedByTheHostsContainerGetsTheGuisSizeBack)
{
    HALX_SKIP_WITHOUT_X_DISPLAY();
    GuiTest::X11HostWindow host(1000, 800);
    FakeFrame frame(nullptr);
    JucedBaseView& view = MakeView();
    view.setFrame(&frame);
    auto* parent = reinterpret_cast<void*>(static_cast<std::uintptr_t>(host.Id()));
    Display* display = TestDisplay::Open();
    ASSERT_NE(display, nullptr);
    // JUCE reads its X connection when the connection has bytes to read: events that reached
    // its queue during a reply of its own wait for the next. A property changed on the window
    // now and then sends it one.
    const Atom nudge = XInternAtom(display, "HALX_TEST_NUDGE", 0);
    const auto pumpUntil = [&](::Window window, const std::function<bool()>& done) {
        for (int turn = 0; turn < 3000 && !done(); ++turn)
        {
            if (turn % 50 == 49)
            {
                const unsigned char value = 1;
                XChangeProperty(display, window, nudge, XA_CARDINAL, 8, PropModeReplace, &value, 1);
                XFlush(display);
            }
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        }
        return done();
    };

    // Each opening gets a window of its own.
    for (const juce::Point<int> squeezed : {juce::Point<int>(1, 1), juce::Point<int>(419, 600)})
    {
        ASSERT_EQ(view.attached(parent, "X11EmbedWindowID"), kResultOk);
        ASSERT_NE(view.getPeer(), nullptr);
        const auto window = reinterpret_cast<::Window>(view.getPeer()->getNativeHandle());
        const auto windowSize = [&] {
            XWindowAttributes attributes{};
            XGetWindowAttributes(display, window, &attributes);
            return juce::Point<int>(attributes.width, attributes.height);
        };
        // The view's own requests are done first: one still on its way would undo the resize
        // below before the view saw it.
        ASSERT_TRUE(pumpUntil(window, [&] { return windowSize() == juce::Point<int>(800, 600); }));
        for (int turn = 0; turn < 100; ++turn)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        XSync(display, 0);
        frame.mResizes.clear();
        XResizeWindow(display, window, static_cast<unsigned>(squeezed.x), static_cast<unsigned>(squeezed.y));
        XSync(display, 0);
        // The view sees the container's size, then puts its own back.
        EXPECT_TRUE(pumpUntil(window, [&] { return !frame.mResizes.empty() && windowSize() == juce::Point<int>(800, 600); }))
            << squeezed.toString() << ": window " << windowSize().toString();
        EXPECT_EQ(mRoot.getBounds(), juce::Rectangle<int>(0, 0, 800, 600)) << squeezed.toString();
        EXPECT_EQ(view.getBounds().getWidth(), 800) << squeezed.toString();
        EXPECT_EQ(view.getBounds().getHeight(), 600) << squeezed.toString();
        ASSERT_FALSE(frame.mResizes.empty()) << squeezed.toString();
        EXPECT_TRUE(Same(frame.mResizes.back(), ViewRect(0, 0, 800, 600))) << squeezed.toString();
        ViewRect size;
        ASSERT_EQ(view.getSize(&size), kResultOk);
        EXPECT_TRUE(Same(size, ViewRect(0, 0, 800, 600))) << squeezed.toString();
        ASSERT_EQ(view.removed(), kResultOk);
    }
    XCloseDisplay(display);

    // The host's own onSize still moves the view, and the root follows it.
    ViewRect asked(0, 0, 640, 480);
    ASSERT_EQ(view.onSize(&asked), kResultOk);
    EXPECT_EQ(mRoot.getBounds(), juce::Rectangle<int>(0, 0, 640, 480));
}

// An editor attached to the host's window and left alone: its size updater drops to one round a
// second once its rounds find nothing changing (its rounds counted while the message loop runs,
// never timed), the caret of a text field no one types into does not blink, and a size asked
// for brings the updater back to ten rounds a second and reaches the view.
TEST_F(EditorView, AnIdleAttachedEditorSlowsItsTimersAndAChangeWakesThem)
{
    HALX_SKIP_WITHOUT_X_DISPLAY();
    GuiTest::X11HostWindow host(1000, 800);
    FakeFrame frame(nullptr);
    juce::TextEditor field;
    field.setLookAndFeel(Velmora::JuceVelmoraLib::ALookAndFeel::GetInstance());
    field.setBounds(20, 20, 200, 30);
    field.setText("idle");
    mRoot.addAndMakeVisible(field);
    JucedBaseView& view = MakeView();
    view.setFrame(&frame);
    auto* parent = reinterpret_cast<void*>(static_cast<std::uintptr_t>(host.Id()));
    ASSERT_EQ(view.attached(parent, "X11EmbedWindowID"), kResultOk);
    SizeUpdaterTimer* updater = mRoot.GetSizeUpdater();
    ASSERT_NE(updater, nullptr);
    const auto pumpUntil = [](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        return done();
    };

    EXPECT_TRUE(pumpUntil([&] { return updater->getTimerInterval() == SizeUpdaterTimer::kIdleIntervalMs; }))
        << "after " << updater->GetRounds() << " rounds";
    EXPECT_GE(updater->GetRounds(), SizeUpdaterTimer::kRoundsBeforeIdle);
    // The field's caret is somewhere below it.
    const std::function<bool(juce::Component&)> blinking = [&](juce::Component& component) {
        if (auto* caret = dynamic_cast<Velmora::JuceVelmoraLib::ALookAndFeelCaret*>(&component))
            return caret->IsBlinking();
        for (juce::Component* child : component.getChildren())
            if (blinking(*child))
                return true;
        return false;
    };
    const bool caretBlinks = blinking(field);
    EXPECT_FALSE(caretBlinks);

    frame.mResizes.clear();
    mRoot.SetSize(800, 640);
    EXPECT_EQ(updater->getTimerInterval(), SizeUpdaterTimer::kIntervalMs);
    EXPECT_TRUE(pumpUntil([&] { return !frame.mResizes.empty(); })) << "the size asked for never reached the frame";
    EXPECT_EQ(view.getHeight(), 640);
    ASSERT_EQ(view.removed(), kResultOk);
    mRoot.removeChildComponent(&field);
    field.setLookAndFeel(nullptr);
}

TEST_F(EditorView, AttachAndRemoveAHundredTimes)
{
    HALX_SKIP_WITHOUT_X_DISPLAY();
    GuiTest::X11HostWindow host(800, 600);
    FakeRunLoop loop;
    FakeFrame frame(&loop);
    JucedBaseView& view = MakeView();
    view.setFrame(&frame);
    auto* parent = reinterpret_cast<void*>(static_cast<std::uintptr_t>(host.Id()));
    mRoot.SetFrameInterval(std::chrono::milliseconds(0));
    for (int round = 0; round < 100; ++round)
    {
        // Each opening lasts until the root has shown a frame, as an editor a person opens.
        const int frames = mRoot.GetFramesRendered();
        ASSERT_EQ(view.attached(parent, "X11EmbedWindowID"), kResultOk) << round;
        for (int turn = 0; turn < 2000 && mRoot.GetFramesRendered() == frames; ++turn)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        ASSERT_GT(mRoot.GetFramesRendered(), frames) << round;
        ASSERT_EQ(view.removed(), kResultOk) << round;
    }
    EXPECT_EQ(mController->mAttached, 100);
    EXPECT_EQ(mController->mRemoved, 100);
    EXPECT_EQ(mAttachedLoops.size(), 100u);
    EXPECT_EQ(mDetachedLoops.size(), 100u);
    EXPECT_EQ(loop.mRef, 1u);
    EXPECT_EQ(host.ChildCount(), 0);
    EXPECT_FALSE(view.isOnDesktop());
}

} // namespace
