#include "wrapperlib/src/gui/jucedbaseview.h"

#include "basictools/clog.h"
#include "basictools/platform/plugviewplatform.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "wrapperlib/src/gui/jucedviewcomp.h"
#include "wrapperlib/src/vst3/pluginmessagethread.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/gui/iplugview.h>

#include <stdexcept>

namespace Velmora::WrapperLib {

using namespace Steinberg;

namespace {

template <class Call>
tresult GuardedHostCall(const char* method, tresult failure, Call&& call)
{
    try
    {
        return call();
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, method, ": ", error.what());
    }
    catch (...)
    {
        VLOG("gui", kLogError, method, ": unknown exception");
    }
    return failure;
}

// Whether another editor view of the process lies above the view in the toolkit's order of the
// desktop's windows.
bool CoveredByAnotherEditor(const juce::Component& view)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        const juce::Component* window = desktop.getComponent(i);
        if (window == &view)
            return false;
        if (window != nullptr && window->isVisible() && dynamic_cast<const JucedBaseView*>(window) != nullptr)
            return true;
    }
    return false;
}

} // namespace

JucedBaseView::RunLoopLink& JucedBaseView::HostRunLoopLink()
{
    static RunLoopLink link{&PluginMessageThread::AttachHostRunLoop, &PluginMessageThread::DetachHostRunLoop};
    return link;
}

JucedBaseView::JucedBaseView(Vst::EditController* controller, ViewRect* rect,
                             JuceVelmoraLib::DirovirarizOV::UIBuilder* builder, JuceVelmoraLib::ViewComp* root,
                             bool guiLoaded)
    : EditorView(controller, rect)
    , BaseView(kName, root, builder, guiLoaded)
{
}

JucedBaseView::~JucedBaseView()
{
    try
    {
        // The run loop is handed back outside the lock.
        DetachRunLoop();
        // The host may release the view on any thread; the GUI's timers run on the message thread.
        // The lock stays held while the bases (the GUI's components and timers) are destroyed.
        mHeldLock.emplace();
        if (isOnDesktop())
            removeFromDesktop();
        // The root outlives the view: it must not keep pointing here.
        if (auto* root = GetView(); root != nullptr && root->GetHost() == this)
        {
            if (auto* juced = dynamic_cast<JucedViewComp*>(root))
                juced->SetBaseView(nullptr);
            else
                root->SetHost(nullptr);
            removeChildComponent(root);
        }
    }
    catch (...)
    {
        VLOG("gui", kLogError, "JucedBaseView: destruction failed");
    }
}

void JucedBaseView::MakeGui()
{
    if (!mGuiMaker)
        return;
    const std::function<void()> maker = std::move(mGuiMaker);
    mGuiMaker = nullptr;
    PluginMessageThread::Lock lock;
    maker();
    if (auto* root = GetView())
        rect = ViewRect(0, 0, root->getWidth(), root->getHeight());
}

tresult PLUGIN_API JucedBaseView::isPlatformTypeSupported(FIDString type)
{
    return Platform::IsNativePlugWindowType(type) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API JucedBaseView::attached(void* parent, FIDString type)
{
    return GuardedHostCall("JucedBaseView::attached", kResultFalse, [&]() -> tresult {
        if (parent == nullptr || isPlatformTypeSupported(type) != kResultOk)
            return kResultFalse;
        VLOG_IN("gui", kLogNotice);
        // Dispatch moves onto the host's run loop first: this thread is then the message thread
        // while the window and its GUI are made. Without a run loop the plug-in's own thread
        // keeps dispatching (its timers paint): the work below holds its lock.
        AttachRunLoop();
        MakeGui();
        PluginMessageThread::Lock lock;
        if (isOnDesktop())
            removeFromDesktop();
        setOpaque(true);
        setVisible(false);
        // The host's window is an X11 window id.
        addToDesktop(0, parent);
        systemWindow = parent;
        attachedToParent();
        setVisible(true);
        if (auto* root = GetView())
        {
            root->InheritRootView();
            UpdateScale();
            root->setVisible(true);
            rect = ViewRect(0, 0, getWidth(), getHeight());
            if (auto* juced = dynamic_cast<JucedViewComp*>(root))
                juced->SetSizePending(true);
        }
        VLOG_OUT("gui", kLogNotice);
        // The host's key messages reach JUCE through its own X11 event handling: no hook here.
        return kResultOk;
    });
}

tresult PLUGIN_API JucedBaseView::removed()
{
    return GuardedHostCall("JucedBaseView::removed", kResultOk, [&]() -> tresult {
        {
            // (On the message thread while the host's run loop dispatches; else under its lock.)
            PluginMessageThread::Lock lock;
            if (auto* root = dynamic_cast<JucedViewComp*>(GetView()))
            {
                root->DetachOpenGLContext();
                if (root->isOnDesktop())
                    root->removeFromDesktop();
                root->setVisible(false);
                setVisible(false);
            }
            if (isOnDesktop())
                removeFromDesktop();
        }
        DetachRunLoop();
        systemWindow = nullptr;
        removedFromParent();
        return kResultOk;
    });
}

tresult PLUGIN_API JucedBaseView::onKeyDown(char16, int16, int16)
{
    if (!mKeyConsumed)
        return kResultFalse;
    mKeyConsumed = false;
    return kResultOk;
}

int JucedBaseView::ToolbarHeight()
{
    return IsToolbarShown() ? GetDebugToolbar().getHeight() : 0;
}

tresult PLUGIN_API JucedBaseView::getSize(ViewRect* size)
{
    return GuardedHostCall("JucedBaseView::getSize", kResultFalse, [&]() -> tresult {
        MakeGui();
        auto* root = GetView();
        if (size == nullptr || root == nullptr)
            return kResultFalse;
        *size = ViewRect(0, 0, root->getWidth(), root->getHeight() + ToolbarHeight());
        return kResultOk;
    });
}

tresult PLUGIN_API JucedBaseView::onSize(ViewRect* newSize)
{
    return GuardedHostCall("JucedBaseView::onSize", kResultFalse, [&]() -> tresult {
        if (newSize == nullptr)
            return kResultOk;
        MakeGui();
        rect = *newSize;
        const juce::ScopedValueSetter<bool> fromHost(mSizingFromHost, true);
        const juce::Rectangle<int> bounds(newSize->left, newSize->top, newSize->getWidth(), newSize->getHeight());
        setBounds(bounds);
        // On the desktop the bounds above already moved the view's own window.
        if (!isOnDesktop())
            if (auto* peer = getPeer())
                peer->setBounds(bounds, false);
        return kResultOk;
    });
}

tresult PLUGIN_API JucedBaseView::setFrame(IPlugFrame* frame)
{
    return GuardedHostCall("JucedBaseView::setFrame", kResultFalse, [&]() -> tresult {
        if (frame != plugFrame)
            DetachRunLoop();
        plugFrame = frame;
        if (systemWindow != nullptr)
            AttachRunLoop();
        // (The frame's end hands dispatch back to the plug-in's own thread: its lock then.)
        PluginMessageThread::Lock lock;
        if (auto* root = GetView())
        {
            const juce::ScopedValueSetter<bool> fromHost(mSizingFromHost, true);
            setSize(root->getWidth(), root->getHeight());
            root->resizedChildren();
        }
        return kResultOk;
    });
}

tresult PLUGIN_API JucedBaseView::checkSizeConstraint(ViewRect* constraint)
{
    return GuardedHostCall("JucedBaseView::checkSizeConstraint", kResultFalse, [&]() -> tresult {
        MakeGui();
        auto* root = GetView();
        if (constraint == nullptr || root == nullptr)
            return kResultFalse;
        constraint->right = constraint->left + root->getWidth();
        constraint->bottom = constraint->top + root->getHeight() + ToolbarHeight();
        return kResultOk;
    });
}

void JucedBaseView::AttachRunLoop()
{
    if (mRunLoop != nullptr || plugFrame == nullptr)
        return;
    Linux::IRunLoop* loop = PluginMessageThread::RunLoopOfFrame(plugFrame);
    if (loop == nullptr)
        return;
    const auto& link = HostRunLoopLink();
    if (link.mAttach && link.mAttach(loop))
    {
        mRunLoop = loop;
        return;
    }
    VLOG("gui", kLogWarning, "The host's run loop could not take JUCE's dispatch");
    loop->release();
}

void JucedBaseView::DetachRunLoop()
{
    Linux::IRunLoop* loop = std::exchange(mRunLoop, nullptr);
    if (loop == nullptr)
        return;
    const auto& link = HostRunLoopLink();
    if (link.mDetach)
        link.mDetach(loop);
    loop->release();
}

void JucedBaseView::OpenMidiAssignDialog(std::int32_t paramId, JuceVelmoraLib::SmartComponent* component)
{
    BaseView::OpenMidiAssignDialog(paramId, component);
}

void JucedBaseView::CloseMidiAssignDialog()
{
    try
    {
        if (GetBuilder() != nullptr)
            if (auto* dialog = GetBuilder()->GetMidiAssignDialog())
                dialog->CloseComponent("");
    }
    catch (...)
    {
        VLOG("gui", kLogError, "Closing the MIDI assign dialog failed");
    }
}

void JucedBaseView::OpenAboutBox()
{
    if (GetBuilder() != nullptr)
        GetBuilder()->OpenAboutBox();
}

// JUCE keeps one parent position for every window it embeds in another application's window, so
// the editors of one process seem to it to lie at one place of the screen, and the one it brought
// to the front last (the last one clicked) covers the others: the wheel and the pointer's moves
// over another editor went to the front one's controls. When an event comes to a window, the
// toolkit first asks that window's view whether the pointer lies on it; an editor asked so while
// another editor covers it and the pointer's component is not its own takes the front of the
// order (no window moves), so that the component under the pointer is looked for in its window.
bool JucedBaseView::hitTest(int x, int y)
{
    try
    {
        if (isOnDesktop() && CoveredByAnotherEditor(*this))
        {
            const juce::MouseInputSource mouse = juce::Desktop::getInstance().getMainMouseSource();
            const juce::Component* under = mouse.getComponentUnderMouse();
            if (!mouse.isDragging() && under != this && !isParentOf(under))
                if (auto* peer = getPeer())
                    peer->handleBroughtToFront();
        }
    }
    catch (...)
    {
        VLOG("gui", kLogError, "JucedBaseView::hitTest: the window order could not change");
    }
    return BaseView::hitTest(x, y);
}

void JucedBaseView::resizedChildren()
{
    SmartComponent::resizedChildren();
    if (IsToolbarShown())
    {
        auto& toolbar = GetDebugToolbar();
        toolbar.setBounds(toolbar.getX(), toolbar.getY(), getWidth(), toolbar.getHeight());
    }
    auto* root = GetView();
    if (root == nullptr)
        return;
    if (mResizingFromRoot)
    {
        const juce::Rectangle<int> area = getLocalArea(root, juce::Rectangle<int>(0, 0, root->getWidth(), root->getHeight()));
        setSize(area.getWidth(), area.getHeight());
        if (plugFrame != nullptr)
        {
            ViewRect size(0, 0, getWidth(), getHeight());
            plugFrame->resizeView(this, &size);
        }
        if (juce::PluginHostType().isWavelab())
            setTopLeftPosition(0, 0);
        return;
    }
    // The GUI has a size of its own. Its window resized from outside (the host's container taking
    // the window in at the container's size of the moment, before it knows the view's) gets the
    // GUI's size back and the host is asked for it again, instead of squeezing the GUI.
    const int width = root->getWidth(), height = root->getHeight();
    if (isOnDesktop() && !mSizingFromHost && !IsToolbarShown() && width > 0 && height > 0 &&
        (getWidth() != width || getHeight() != height))
    {
        const juce::ScopedValueSetter<bool> restoring(mSizingFromHost, true);
        setSize(width, height);
        if (plugFrame != nullptr)
        {
            ViewRect size(0, 0, width, height);
            plugFrame->resizeView(this, &size);
        }
        return;
    }
    root->setBounds(0, 0, getWidth(), getHeight());
}

void JucedBaseView::Rebuild()
{
    // A rebuild clears the preset browser's references into the GUI first; until the preset
    // manager carries a browser controller there is none to clear and no rebuild runs.
    throw std::runtime_error("The preset Browser Controller hasn't been created yet");
}

void JucedBaseView::UpdateScale()
{
    SmartComponent::ScaleChanged();
    if (GetBuilder() != nullptr)
    {
        BaseView::UpdateScale();
    }
    else if (auto* root = GetView())
    {
        root->UpdateScale();
        root->repaint();
    }
    repaint();
}

void JucedBaseView::SetStandaloneListener(IStandaloneHostListener* listener)
{
    StandaloneHostNotifier::SetStandaloneListener(listener);
    if (listener != nullptr)
        if (auto* root = dynamic_cast<JucedViewComp*>(GetView()))
            root->NotifyAudioSettingsEnabled(1);
}

bool JucedBaseView::IsInNksHost() const
{
    return GetBuilder() != nullptr && GetBuilder()->GetContext().mNksHost;
}

} // namespace Velmora::WrapperLib
