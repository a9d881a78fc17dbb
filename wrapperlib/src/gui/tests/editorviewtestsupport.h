/*
 * Runs a JucedBaseView over a JucedViewComp with no real host behind it. SetUp saves three shared
 * hooks (run-loop link, user-area provider, display-scale provider) and replaces the first, a test
 * may replace the others, and TearDown puts all three back. A test calls MakeView, drives the view
 * directly or through signals and slots looked up by name on mRoot, then reads the controller's
 * counters, the two loop lists and the frame's recorded sizes.
 */
#pragma once

// The editor view's test fixture: a controller that counts the view's calls, a host frame with
// its run loop, and the view's run-loop link replaced by a recording one.

#include "jucevelmoralib/src/dirovirarizov/tests/guitestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "wrapperlib/src/gui/jucedbaseview.h"
#include "wrapperlib/src/gui/jucedviewcomp.h"

#include <pluginterfaces/gui/iplugview.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace EditorViewTest {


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

// Accepts registrations but keeps none, so no handler is ever called from here. The count starts
// at 1, and reaching 0 deletes nothing: whoever creates the loop owns it.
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
            // The caller receives a counted reference and has to release it, so the count goes up
            // before the pointer is handed out.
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
        // Only a copy of the size is kept. No onSize follows, so a test that wants the host's
        // answer to a resize must give it itself.
        mResizes.push_back(*size);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        // A frame built with a null loop offers no run loop. Otherwise the loop answers, so the
        // reference taken counts on the loop and not on the frame.
        if (mLoop != nullptr && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop_iid))
            return mLoop->queryInterface(iid, obj);
        *obj = nullptr;
        return kNoInterface;
    }
    // Fixed counts: the frame's lifetime is the test's business, not that of its references.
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

inline bool Same(const ViewRect& a, const ViewRect& b)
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
        // Both callbacks report success and note the loop in call order. They capture this
        // fixture, so they must not stay installed after TearDown.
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
        // The glue is tested with the driver's OpenGL contexts, a software rasteriser too.
        mRoot.SetAvoidSoftwareOpenGL(false);
    }
    // The view goes first, while the controller and the recording link still exist, so what it
    // reports on destruction still reaches them. A test without a view deletes null, which does
    // nothing.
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
    // Call it once per test: TearDown deletes only the view mView points to. A test that destroys
    // the view itself must set mView to null.
    JucedBaseView& MakeView(bool guiLoaded = true, UIBuilder* builder = nullptr)
    {
        mView = new JucedBaseView(mController, nullptr, builder, &mRoot, guiLoaded);
        mRoot.SetBaseView(mView);
        return *mView;
    }
    // The screen offers `below` pixels under the point asked about.
    static void ScreenBelow(int below)
    {
        // The area's bottom moves with the point: with below = 100, a question about y = 50 gets a
        // height of 150.
        ViewComp::UserAreaProvider() = [below](juce::Point<int> at) { return juce::Rectangle<int>(0, 0, 1920, at.y + below); };
    }
    template <class Sig>
    Velmora::JuceVelmoraLib::DirovirarizOV::Signal<Sig>* SignalOf(const std::string& name)
    {
        SignalSlotEntry entry;
        // ASSERT_TRUE needs a void function, hence EXPECT_TRUE. Sig must match the stored signal's
        // signature exactly, or any_cast throws.
        EXPECT_TRUE(mRoot.GetSignal(name, entry)) << name;
        return boost::any_cast<Velmora::JuceVelmoraLib::DirovirarizOV::Signal<Sig>*>(entry.mValue);
    }
    void CallSlot(const std::string& name)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(mRoot.GetSlot(name, entry)) << name;
        // Works only for slots stored as std::function<void()>; any other type makes any_cast
        // throw.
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

} // namespace EditorViewTest
