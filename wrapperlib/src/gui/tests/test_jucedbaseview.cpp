// The editor view's answers to the host without a window: window types, sizes, the size
// updater, the root's signals and slots and the red wash of a GUI that failed to build.
#include "editorviewtestsupport.h"

#include <functional>

namespace {

using namespace EditorViewTest;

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

// Rounds that find nothing changed slow the size updater down to one a second; a size asked for
// or a move of the editor brings it back to ten a second (rounds run by hand: no waiting).
TEST_F(EditorView, TheSizeUpdaterSlowsDownWhileNothingChanges)
{
    MakeView();
    SizeUpdaterTimer* updater = mRoot.GetSizeUpdater();
    ASSERT_NE(updater, nullptr);
    const auto idleRounds = [&] {
        for (int round = 0; round < SizeUpdaterTimer::kRoundsBeforeIdle + 1; ++round)
            updater->timerCallback();
    };
    idleRounds();
    EXPECT_EQ(updater->getTimerInterval(), SizeUpdaterTimer::kIdleIntervalMs);
    idleRounds();
    EXPECT_EQ(updater->getTimerInterval(), SizeUpdaterTimer::kIdleIntervalMs) << "idle rounds keep it slow";

    const struct
    {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"a size asked for", [&] { mRoot.SetSize(800, 640); }},
        {"the editor moved", [&] { mView->setTopLeftPosition(mView->getX() + 30, mView->getY() + 10); }},
        {"a size pending", [&] { mRoot.SetSizePending(true); }},
    };
    for (const auto& row : changes)
    {
        idleRounds();
        ASSERT_EQ(updater->getTimerInterval(), SizeUpdaterTimer::kIdleIntervalMs) << row.change;
        row.make();
        updater->timerCallback();
        EXPECT_EQ(updater->getTimerInterval(), SizeUpdaterTimer::kIntervalMs) << row.change;
    }
    // The pending size was applied on its round.
    EXPECT_FALSE(mRoot.IsSizePending());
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
        juce::File file = juce::File(HALX_TEST_OUTPUT_DIR).getChildFile("editorview_not_loaded.png");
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
