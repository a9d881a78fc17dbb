// The editor view in the host's X11 window: window types, embedding, the host run loop, size
// answers, the size updater and the red wash of a GUI that failed to build.
#include "jucevelmoralib/src/dirovirarizov/tests/guitestsupport.h"
#include "x11hostwindow.h"

#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "wrapperlib/src/gui/jucedbaseview.h"
#include "wrapperlib/src/gui/jucedviewcomp.h"

#include <pluginterfaces/gui/iplugview.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Velmora::WrapperLib;
using Velmora::JuceVelmoraLib::DirovirarizOV::SignalInt;
using Velmora::JuceVelmoraLib::DirovirarizOV::SignalIntInt;
using Velmora::JuceVelmoraLib::DirovirarizOV::SignalSlotEntry;
using Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilder;
using Velmora::JuceVelmoraLib::ViewComp;

// Counts what the view tells its controller.
class RecordingController : public Vst::EditController
{
public:
    void editorAttached(Vst::EditorView*) override { ++mAttached; }
    void editorRemoved(Vst::EditorView*) override { ++mRemoved; }
    void editorDestroyed(Vst::EditorView*) override { ++mDestroyed; }
    int mAttached = 0;
    int mRemoved = 0;
    int mDestroyed = 0;
};

class FakeRunLoop final : public Linux::IRunLoop
{
public:
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override { return kResultOk; }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler*) override { return kResultOk; }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler*, Linux::TimerInterval) override { return kResultOk; }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler*) override { return kResultOk; }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop_iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<Linux::IRunLoop*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRef; }
    uint32 PLUGIN_API release() override { return --mRef; }
    std::atomic<uint32> mRef{1};
};

// The host's frame: offers its run loop and records the resize requests.
class FakeFrame final : public IPlugFrame
{
public:
    explicit FakeFrame(FakeRunLoop* loop) : mLoop(loop) {}
    tresult PLUGIN_API resizeView(IPlugView*, ViewRect* size) override
    {
        mResizes.push_back(*size);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (mLoop != nullptr && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop_iid))
            return mLoop->queryInterface(iid, obj);
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 2; }
    uint32 PLUGIN_API release() override { return 1; }
    FakeRunLoop* mLoop;
    std::vector<ViewRect> mResizes;
};

// A builder without parameters: the view only reads its switches.
class SwitchBuilder : public UIBuilder
{
public:
    Velmora::JuceVelmoraLib::IParameterController* CreateParameterController(
        std::uint32_t id, Velmora::JuceVelmoraLib::SmartComponent*, Velmora::JuceVelmoraLib::IViewControlled* view) override
    {
        return new GuiTest::InertParameterController(id, view);
    }
    void Rebind(Velmora::JuceVelmoraLib::IParameterController*, std::uint32_t) override {}
};

bool Same(const ViewRect& a, const ViewRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class EditorView : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        mSavedLink = JucedBaseView::HostRunLoopLink();
        JucedBaseView::HostRunLoopLink() = {
            [this](Linux::IRunLoop* loop) {
                mAttachedLoops.push_back(loop);
                return true;
            },
            [this](Linux::IRunLoop* loop) {
                mDetachedLoops.push_back(loop);
                return true;
            }};
        mSavedArea = ViewComp::UserAreaProvider();
        mSavedScale = ViewComp::DisplayScaleProvider();
        mController = new RecordingController;
        mRoot.setSize(800, 600);
    }
    void TearDown() override
    {
        delete mView; // a JUCE component here: the host's release ends it the same way
        mView = nullptr;
        mController->release();
        JucedBaseView::HostRunLoopLink() = mSavedLink;
        ViewComp::UserAreaProvider() = mSavedArea;
        ViewComp::DisplayScaleProvider() = mSavedScale;
        LoggedTest::TearDown();
    }
    JucedBaseView& MakeView(bool guiLoaded = true, UIBuilder* builder = nullptr)
    {
        mView = new JucedBaseView(mController, nullptr, builder, &mRoot, guiLoaded);
        mRoot.SetBaseView(mView);
        return *mView;
    }
    // The screen offers `below` pixels under the point asked about.
    static void ScreenBelow(int below)
    {
        ViewComp::UserAreaProvider() = [below](juce::Point<int> at) { return juce::Rectangle<int>(0, 0, 1920, at.y + below); };
    }
    template <class Sig>
    Velmora::JuceVelmoraLib::DirovirarizOV::Signal<Sig>* SignalOf(const std::string& name)
    {
        SignalSlotEntry entry;
        EXPECT_TRUE(mRoot.GetSignal(name, entry)) << name;
        return boost::any_cast<Velmora::JuceVelmoraLib::DirovirarizOV::Signal<Sig>*>(entry.mValue);
    }
    void CallSlot(const std::string& name)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(mRoot.GetSlot(name, entry)) << name;
        boost::any_cast<std::function<void()>>(entry.mValue)();
    }

    JucedBaseView::RunLoopLink mSavedLink;
    std::function<juce::Rectangle<int>(juce::Point<int>)> mSavedArea;
    std::function<float(juce::Point<int>)> mSavedScale;
    std::vector<Linux::IRunLoop*> mAttachedLoops;
    std::vector<Linux::IRunLoop*> mDetachedLoops;
    RecordingController* mController = nullptr;
    JucedViewComp mRoot;
    JucedBaseView* mView = nullptr;
};

TEST_F(EditorView, AcceptsOnlyTheX11WindowType)
{
    JucedBaseView& view = MakeView();
    const struct
    {
        const char* type;
        tresult expected;
    } cases[] = {
        {"X11EmbedWindowID", kResultOk}, {"HWND", kResultFalse},         {"X11EmbedWindowIDs", kResultFalse},
        {"X11EmbedWindowI", kResultFalse}, {"x11embedwindowid", kResultFalse}, {"", kResultFalse},
        {nullptr, kResultFalse},
    };
    for (const auto& row : cases)
        EXPECT_EQ(view.isPlatformTypeSupported(row.type), row.expected) << (row.type ? row.type : "null");
}

TEST_F(EditorView, AttachedEmbedsIntoTheHostWindowAndRemovedTakesItOut)
{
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

TEST_F(EditorView, AttachAndRemoveAHundredTimes)
{
    GuiTest::X11HostWindow host(800, 600);
    FakeRunLoop loop;
    FakeFrame frame(&loop);
    JucedBaseView& view = MakeView();
    view.setFrame(&frame);
    auto* parent = reinterpret_cast<void*>(static_cast<std::uintptr_t>(host.Id()));
    for (int round = 0; round < 100; ++round)
    {
        ASSERT_EQ(view.attached(parent, "X11EmbedWindowID"), kResultOk) << round;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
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

TEST_F(EditorView, SizeAnswersFollowTheRootAndTheDebugToolbar)
{
    ViewRect rect;
    {
        JucedBaseView bare(mController, nullptr, nullptr, nullptr, true);
        EXPECT_EQ(bare.getSize(&rect), kResultFalse);
        EXPECT_EQ(bare.checkSizeConstraint(&rect), kResultFalse);
        EXPECT_EQ(bare.setFrame(nullptr), kResultOk);
    }
    JucedBaseView& view = MakeView();
    EXPECT_EQ(view.getSize(nullptr), kResultFalse);
    EXPECT_EQ(view.checkSizeConstraint(nullptr), kResultFalse);
    ASSERT_EQ(view.getSize(&rect), kResultOk);
    EXPECT_TRUE(Same(rect, ViewRect(0, 0, 800, 600)));
    rect = ViewRect(10, 20, 30, 40);
    ASSERT_EQ(view.checkSizeConstraint(&rect), kResultOk);
    EXPECT_TRUE(Same(rect, ViewRect(10, 20, 810, 620)));
    EXPECT_EQ(view.canResize(), kResultFalse);

    view.SetDebugToolbarVisible(true);
    const int toolbar = view.GetDebugToolbar().getHeight();
    ASSERT_GT(toolbar, 0);
    ASSERT_EQ(view.getSize(&rect), kResultOk);
    EXPECT_TRUE(Same(rect, ViewRect(0, 0, 800, 600 + toolbar)));
    rect = ViewRect(10, 20, 30, 40);
    ASSERT_EQ(view.checkSizeConstraint(&rect), kResultOk);
    EXPECT_TRUE(Same(rect, ViewRect(10, 20, 810, 620 + toolbar)));
}

TEST_F(EditorView, OnSizeMovesTheViewAndTheRootFollows)
{
    JucedBaseView& view = MakeView();
    EXPECT_EQ(view.onSize(nullptr), kResultOk);
    ViewRect size(0, 0, 640, 480);
    ASSERT_EQ(view.onSize(&size), kResultOk);
    EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(0, 0, 640, 480));
    EXPECT_TRUE(Same(view.getRect(), size));
    EXPECT_EQ(mRoot.getBounds(), juce::Rectangle<int>(0, 0, 640, 480));
}

TEST_F(EditorView, RootResizeResizesTheViewAndAsksTheFrame)
{
    FakeFrame frame(nullptr);
    JucedBaseView& view = MakeView();
    view.setFrame(&frame);
    frame.mResizes.clear();
    mRoot.setSize(700, 500);
    EXPECT_EQ(view.getBounds().getWidth(), 700);
    EXPECT_EQ(view.getBounds().getHeight(), 500);
    ASSERT_FALSE(frame.mResizes.empty());
    EXPECT_TRUE(Same(frame.mResizes.back(), ViewRect(0, 0, 700, 500)));
    EXPECT_FALSE(view.IsResizingFromRoot());
}

TEST_F(EditorView, DistanceToScreenBottomKeepsTheScaleFloorOutsideNks)
{
    SwitchBuilder builder;
    JucedBaseView& view = MakeView(true, &builder);
    view.setBounds(0, 100, 800, 900);
    view.setVisible(true);
    mRoot.SetSize(800, 900);
    ScreenBelow(700);

    EXPECT_EQ(mRoot.GetDistanceToScreenBottom(), 1150); // 700 below: the floor wins
    mRoot.SetScale(0.5f);
    EXPECT_EQ(mRoot.GetDistanceToScreenBottom(), 700);
    mRoot.SetScale(1.0f);

    std::vector<int> flags;
    SignalOf<void(int)>("CanOptimizeSize")->connect([&](int flag) { flags.push_back(flag); });
    mRoot.UpdateSize();
    EXPECT_EQ(mRoot.getHeight(), 900);
    EXPECT_TRUE(flags.empty());

    builder.GetContext().mNksHost = true;
    EXPECT_EQ(mRoot.GetDistanceToScreenBottom(), 632);
    mRoot.UpdateSize();
    EXPECT_EQ(mRoot.getHeight(), 632);
    EXPECT_EQ(mRoot.GetLastMaxHeight(), 632);
    ScreenBelow(300);
    EXPECT_EQ(mRoot.GetDistanceToScreenBottom(), 232);
    mRoot.UpdateSize();
    EXPECT_EQ(mRoot.getHeight(), 500); // never below 500 inside NKS
    EXPECT_EQ(mRoot.GetLastMaxHeight(), 500);
}

TEST_F(EditorView, DistanceWithoutABaseViewTakesTheWindowFrame)
{
    ScreenBelow(0);
    ViewComp::UserAreaProvider() = [](juce::Point<int>) { return juce::Rectangle<int>(0, 0, 1920, 1400); };
    mRoot.setTopLeftPosition(0, 50);
    EXPECT_EQ(mRoot.GetDistanceToScreenBottom(), 1350);
    juce::Component frame;
    frame.addChildComponent(mRoot);
    EXPECT_EQ(mRoot.GetDistanceToScreenBottom(), 1350 - 2 * 4 - 23);
    frame.removeChildComponent(&mRoot);
}

TEST_F(EditorView, CanOptimizeSizeIsSignalledOnlyWhenItChanges)
{
    JucedBaseView& view = MakeView();
    view.setBounds(0, 0, 800, 600);
    view.setVisible(true);
    ScreenBelow(2000);
    mRoot.SetSize(800, 900);
    mRoot.setSize(800, 600); // smaller than wanted, as a host might leave it
    std::vector<int> flags;
    SignalOf<void(int)>("CanOptimizeSize")->connect([&](int flag) { flags.push_back(flag); });
    mRoot.UpdateSize();
    mRoot.UpdateSize();
    EXPECT_EQ(flags, std::vector<int>{1});
    EXPECT_EQ(mRoot.getHeight(), 600); // nothing pending: the size stays
    CallSlot("OptimizeSize");
    EXPECT_EQ(mRoot.getHeight(), 900);
    EXPECT_FALSE(mRoot.IsSizePending());
    mRoot.UpdateSize();
    mRoot.UpdateSize();
    EXPECT_EQ(flags, (std::vector<int>{1, 0}));
}

TEST_F(EditorView, SizeUpdaterRunsOnlyInsideAnEditorView)
{
    EXPECT_EQ(mRoot.GetSizeUpdater(), nullptr);
    MakeView();
    ASSERT_NE(mRoot.GetSizeUpdater(), nullptr);
    EXPECT_TRUE(mRoot.GetSizeUpdater()->isTimerRunning());
    EXPECT_EQ(mRoot.GetSizeUpdater()->getTimerInterval(), 100);
    EXPECT_EQ(mRoot.getParentComponent(), mView);
    Velmora::JuceVelmoraLib::BaseView plain("plain", &mRoot, nullptr, true);
    mRoot.SetBaseView(&plain);
    EXPECT_EQ(mRoot.GetSizeUpdater(), nullptr);
    mRoot.SetBaseView(mView);
    EXPECT_NE(mRoot.GetSizeUpdater(), nullptr);
    // The root outlives the view: its end leaves the root without view or updater.
    delete mView;
    mView = nullptr;
    EXPECT_EQ(mRoot.GetHost(), nullptr);
    EXPECT_EQ(mRoot.GetSizeUpdater(), nullptr);
    EXPECT_EQ(mController->mDestroyed, 1);
    mRoot.UpdateSize(); // no view to reach
}

TEST_F(EditorView, SignalsAndSlotsOfTheRoot)
{
    for (const char* name : {"SlotActivated", "OpenGuiSlot", "SlotBuildGuiFailed", "SetAudioSettingsEnabled", "GuiLoaded",
                             "CanOptimizeSize"})
        EXPECT_TRUE(mRoot.HasSignal(name)) << name;
    EXPECT_EQ(mRoot.GetName(), "JUCED_VIEW_COMP");

    std::vector<std::pair<int, int>> activated;
    SignalOf<void(int, int)>("SlotActivated")->connect([&](int flag, int slot) { activated.emplace_back(flag, slot); });
    mRoot.NotifySlotActivated(1, 0);
    mRoot.NotifySlotActivated(0, 1);
    mRoot.NotifySlotActivated(3, 1);
    EXPECT_EQ(activated, (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}, {3, 1}}));
    EXPECT_EQ(mRoot.GetActivatedSlots(), (std::map<int, bool>{{0, true}, {1, true}}));

    struct Shell : IStandaloneHostListener
    {
        void OnOpenAudioSettings(int a, int b) override { calls.emplace_back(a, b); }
        std::vector<std::pair<int, int>> calls;
    } shell;
    CallSlot("OpenAudioSettings"); // no view: nothing
    JucedBaseView& view = MakeView();
    CallSlot("OpenAudioSettings"); // no shell: nothing
    std::vector<int> enabled;
    SignalOf<void(int)>("SetAudioSettingsEnabled")->connect([&](int flag) { enabled.push_back(flag); });
    view.SetStandaloneListener(&shell);
    EXPECT_EQ(enabled, std::vector<int>{1});
    CallSlot("OpenAudioSettings");
    EXPECT_EQ(shell.calls, (std::vector<std::pair<int, int>>{{0, 0}}));
    view.SetStandaloneListener(nullptr);
    CallSlot("OpenAudioSettings");
    EXPECT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(enabled.size(), 1u);
}

TEST_F(EditorView, KeyDownAnswersOnceForAKeyJuceUsed)
{
    JucedBaseView& view = MakeView();
    EXPECT_EQ(view.onKeyDown('a', 0, 0), kResultFalse);
    view.MarkKeyConsumed();
    EXPECT_EQ(view.onKeyDown('a', 0, 0), kResultOk);
    EXPECT_EQ(view.onKeyDown('a', 0, 0), kResultFalse);
    EXPECT_EQ(view.onKeyUp('a', 0, 0), kResultFalse);
}

TEST_F(EditorView, GuiThatFailedToBuildIsWashedRed)
{
    mRoot.setSize(200, 100);
    JucedBaseView& failed = MakeView(false);
    failed.setBounds(0, 0, 200, 100);
    const juce::Image washed = GuiTest::PaintToImage(failed);
    {
        juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile("editorview_not_loaded.png");
        file.deleteFile();
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(stream.openedOk());
        juce::PNGImageFormat().writeImageToStream(washed, stream);
    }
    delete mView;
    mView = nullptr;

    JucedBaseView& loaded = MakeView(true);
    loaded.setBounds(0, 0, 200, 100);
    const juce::Image plain = GuiTest::PaintToImage(loaded);

    const juce::Colour grey(GuiTest::Pixel(plain, 100, 50));
    const juce::Colour red(GuiTest::Pixel(washed, 100, 50));
    EXPECT_EQ(grey.getRed(), grey.getGreen());
    // 0x5c red over the root's grey.
    const auto expected = juce::Colour(grey).overlaidWith(juce::Colour(0x5CFF0000u));
    EXPECT_NEAR(red.getRed(), expected.getRed(), 2);
    EXPECT_NEAR(red.getGreen(), expected.getGreen(), 2);
    EXPECT_GT(red.getRed(), red.getGreen() + 60);
}

} // namespace
