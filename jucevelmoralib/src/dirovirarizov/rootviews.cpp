/*
 * Runs the editor's root view and its host: drawing the component tree through an OpenGL context,
 * or by JUCE's plain painting when that suits better, and keeping window size, display scale and
 * debug toolbar in step. InheritRootView attaches a context at once, or waits for a paint and a
 * renderer query first; newOpenGLContextCreated then runs on the render thread and posts its
 * findings back to the message thread, which may detach again. The render state and the child tree
 * are shared by both threads under the tree lock, and a frame that cannot get the lock is dropped.
 * BaseView owns the toolbar, whose clicks save bounds or start a delayed rebuild through the
 * builder.
 */
#include "jucevelmoralib/src/dirovirarizov/rootviews.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/componentmover.h"
#include "jucevelmoralib/src/dirovirarizov/glrendererprobe.h"
#include "jucevelmoralib/src/dirovirarizov/glroutines.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/midi/imidiassigndialog.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace Velmora::JuceVelmoraLib {

namespace {

// Contexts attached whose render thread has not created them yet. Mesa's software GLX crashes
// when one context is torn down on the message thread while the shared render thread creates
// another, so a detach waits (a bounded time) until none is being created.
std::atomic<int> sContextsStarting{0};
constexpr auto kStartWaitLimit = std::chrono::milliseconds(750);
// Whether the process's OpenGL is a software rasteriser: -1 not known yet, 0 no, 1 yes.
std::atomic<int> sSoftwareOpenGL{-1};
constexpr int kRendererQueryDelayMs = 250;

// The result can still be null when JUCE reports no display, so both providers below test it and
// use a fixed fallback.
const juce::Displays::Display* DisplayFor(juce::Point<int> point)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (const auto* display = displays.getDisplayForPoint(point))
        return display;
    return displays.getPrimaryDisplay();
}

} // namespace

// ---- ViewComp -------------------------------------------------------------------------------

std::function<juce::Rectangle<int>(juce::Point<int>)>& ViewComp::UserAreaProvider()
{
    // The function is returned by reference, so a caller can put another one in its place for the
    // whole process.
    static std::function<juce::Rectangle<int>(juce::Point<int>)> provider = [](juce::Point<int> point) {
        const auto* display = DisplayFor(point);
        return display != nullptr ? display->userArea : juce::Rectangle<int>(0, 0, 1920, 1080);
    };
    return provider;
}

std::function<float(juce::Point<int>)>& ViewComp::DisplayScaleProvider()
{
    static std::function<float(juce::Point<int>)> provider = [](juce::Point<int> point) {
        const auto* display = DisplayFor(point);
        return display != nullptr ? static_cast<float>(display->scale) : 1.0f;
    };
    return provider;
}

ViewComp::ViewComp(const std::string& name)
    : SmartComponent(name)
    , mRootState(std::make_unique<GLClipStack>())
{
    // The value 0 turns drawing on; any other value makes renderOpenGL() return before it draws.
    RegisterSlotInt("SetOpenGLRendering", [this](int value) { mRenderingEnabled = value == 0; });
    SetRootView(mRootState.get());
    SetBackgroundColour(juce::Colour(0xEE2A2A2Au));
    setOpaque(true);
}

// The context goes first, so no frame can walk the tree while the members behind it are taken
// apart.
ViewComp::~ViewComp()
{
    DetachOpenGLContext();
    // Neither the driver's loading nor a decode may be left running into the module's unloading
    // or the process's exit.
    FinishRendererQuery();
    if (VelmoraImageManager::HasInstance())
        VelmoraImageManager::GetInstance()->FinishPrefetches();
    // The named children go while the render state they point at still exists; other JUCE
    // children (the builder's shared components, a host's toolbar) belong to someone else.
    mChildren.clear();
    SetRootView(nullptr);
}

void ViewComp::ClearTree()
{
    const auto lock = LockTree();
    mChildren.clear();
}

void ViewComp::SetOpenGLPixelFormat()
{
    if (mContext == nullptr)
        return;
    mContext->setMultisamplingEnabled(mMultisampling);
    // In JUCE's order these are 8 bits per colour channel, 8 alpha, 16 depth and 1 stencil. The
    // format must be set before attachTo(), which creates the native context from it.
    juce::OpenGLPixelFormat format(8, 8, 16, 1);
    format.multisamplingLevel = mMultisampling ? 4 : 0;
    mContext->setPixelFormat(format);
}

void ViewComp::DetachOpenGLContext()
{
    if (mContext == nullptr)
        return;
    // The exchange makes sure this context's share of the count is taken back once only, here or
    // in newOpenGLContextCreated(). It has to go before the wait, or the loop would wait for its
    // own context until the limit.
    if (mContextStarting.exchange(false))
        --sContextsStarting;
    const auto giveUp = std::chrono::steady_clock::now() + kStartWaitLimit;
    while (sContextsStarting.load() > 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Detaching waits for the render thread to leave its frame.
    mContext->detach();
    mContext.reset();
    // Taken only after detach(). openGLContextClosing() takes the same lock on the render thread,
    // so holding it while detach() waits for that thread would block both.
    const auto lock = LockTree();
    mRootState->mContext = nullptr;
    mRootState->mHasContext = false;
}

void ViewComp::FinishRendererQuery()
{
    if (!IsSoftwareRendererQueryPending())
        return;
    // An answer of -1 means nothing was learnt, so a result found earlier in the process is not
    // overwritten.
    const int software = TakeSoftwareRendererAnswer();
    if (software != -1)
        sSoftwareOpenGL = software;
}

void ViewComp::PrefetchBackgroundImages()
{
    VelmoraImageManager* images = VelmoraImageManager::GetInstance();
    images->PrefetchImage(GetBackgroundImagePath());
    // Hidden children are left out, so their pictures are not decoded ahead of need.
    for (const ChildEntry& child : GetSmartChildren())
        if (child.mChild != nullptr && child.mChild->isVisible())
            images->PrefetchImage(child.mChild->GetBackgroundImagePath());
}

// Any earlier context is dropped first, then one of three paths is taken. If software OpenGL is to
// be avoided and the renderer is unknown, the decision waits for a paint; if it is known to be
// software, no context is made; in the other cases one is attached at once.
void ViewComp::InheritRootView()
{
    if (mHost == nullptr)
        return;
    DetachOpenGLContext();
    if (mAvoidSoftwareOpenGL && sSoftwareOpenGL.load() == -1)
    {
        // Asked before any context exists (a software rasteriser starts no render thread), but
        // after the first paint, which JUCE's renderer draws meanwhile.
        mRendererAfterPaint = true;
        repaint();
        return;
    }
    // The driver is not loaded on two threads at once.
    FinishRendererQuery();
    if (mAvoidSoftwareOpenGL && sSoftwareOpenGL.load() == 1)
        return;
    AttachOpenGLContext();
}

void ViewComp::PaintOverChildren(juce::Graphics&)
{
    // The exchange clears the request as it reads it, so one request starts one delayed call
    // however many paints follow.
    if (!std::exchange(mRendererAfterPaint, false))
        return;
    // Once the editor has shown (its first paints can come before its pictures are decoded)
    // the driver loads, for about a tenth of a second, once in the process.
    juce::Component::SafePointer<juce::Component> self(this);
    // The view may be deleted during the 250 ms. The SafePointer then gives null, the cast gives
    // null too, and nothing happens.
    juce::Timer::callAfterDelay(kRendererQueryDelayMs, [self] {
        if (auto* view = dynamic_cast<ViewComp*>(self.getComponent()))
            view->AskRendererThenAttach();
    });
}

void ViewComp::AskRendererThenAttach()
{
    // Gone from its window (or given another opening) since the paint.
    if (mHost == nullptr || !isShowing() || mContext != nullptr || mRendererAfterPaint)
        return;
    if (sSoftwareOpenGL.load() == -1)
    {
        FinishRendererQuery();
        const int software = TakeSoftwareRendererAnswer();
        if (software != -1)
            sSoftwareOpenGL = software;
        if (software == 1)
            VLOG("gui", kLogWarning, "OpenGL is a software rasteriser: the editor paints without it");
    }
    // If the query gave no answer the value is still -1 and the context is attached all the same;
    // newOpenGLContextCreated() then judges the real renderer string.
    if (sSoftwareOpenGL.load() == 1)
        return;
    AttachOpenGLContext();
}

void ViewComp::AttachOpenGLContext()
{
    mContext = std::make_unique<juce::OpenGLContext>();
    // Frames are drawn on request only, not in a free-running loop.
    mContext->setContinuousRepainting(false);
    // The size is in bytes: 30 * 1024 * 1024 = 31457280.
    mContext->setImageCacheSize(31457280);
    mContext->setRenderer(this);
    SetOpenGLPixelFormat();
    {
        const auto lock = LockTree();
        mRootState->mRootComponent = this;
        mRootState->mContext = mContext.get();
        mRootState->mHasContext = true;
    }
    // The context becomes current on its render thread only, which then reports the version.
    if (!mContextStarting.exchange(true))
        ++sContextsStarting;
    // Attaching comes last because the render thread may call back at once. The render state must
    // be filled by then, and the starting count already raised: raised afterwards, it would miss
    // its decrement in newOpenGLContextCreated() and later detaches would wait for nothing.
    mContext->attachTo(*static_cast<juce::Component*>(mHost));
}

// Looks for the marker anywhere in the text and in any case, since drivers add further details to
// the renderer name. A null string does not count as software.
bool ViewComp::IsSoftwareRenderer(const char* renderer)
{
    if (renderer == nullptr)
        return false;
    const juce::String text(renderer);
    return text.containsIgnoreCase("llvmpipe") || text.containsIgnoreCase("softpipe") ||
           text.containsIgnoreCase("swrast") || text.containsIgnoreCase("software rasterizer");
}

// Reads one leading digit: "4.6.0" gives 4. A text that starts with a letter, such as "OpenGL ES
// 3.0", gives -1, which OnVersionFound() treats like a missing version.
int ViewComp::ParseMajorVersion(const char* version)
{
    if (version == nullptr || version[0] < '0' || version[0] > '9')
        return -1;
    return version[0] - '0';
}

// Runs on the render thread with the context current, which is why the GL strings are read here
// and not on the message thread.
void ViewComp::newOpenGLContextCreated()
{
    if (mContextStarting.exchange(false))
        --sContextsStarting;
    try
    {
        const auto* version = reinterpret_cast<const char*>(juce::gl::glGetString(juce::gl::GL_VERSION));
        const auto* renderer = reinterpret_cast<const char*>(juce::gl::glGetString(juce::gl::GL_RENDERER));
        const bool software = IsSoftwareRenderer(renderer);
        sSoftwareOpenGL = software ? 1 : 0;
        const int major = ParseMajorVersion(version);
        mFoundVersion = major;
        // The flag stops renderOpenGL() from drawing in the time before the message thread has
        // handled the posted detach.
        const bool avoid = software && mAvoidSoftwareOpenGL;
        if (avoid)
            mLeavingOpenGL = true;
        juce::Component::SafePointer<juce::Component> self(this);
        // Detaching waits for the render thread, so it cannot be done from inside this callback
        // and is posted to the message thread. The view may be gone by the time the call runs.
        juce::MessageManager::callAsync([self, major, avoid] {
            auto* view = dynamic_cast<ViewComp*>(self.getComponent());
            if (view == nullptr)
                return;
            if (avoid)
            {
                VLOG("gui", kLogWarning, "OpenGL is a software rasteriser: the editor paints without it");
                view->DetachOpenGLContext();
                view->repaint();
                return;
            }
            view->OnVersionFound(major);
        });
        // The same limit of 2 as in OnVersionFound(): for a lower version the children create no
        // GL resources, as the context is about to be detached.
        if (major >= 2 && !avoid)
        {
            const auto lock = LockTree();
            OpenGLContextCreated();
        }
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "OpenGL context creation: ", error.what());
    }
}

// Runs on the message thread. An unreadable version or one below 2 drops the context, which leaves
// the painting to JUCE's own renderer.
void ViewComp::OnVersionFound(int major)
{
    if (major < 0)
    {
        CLog::GetInstance()->Log("gui", kLogWarning, "glGetString returned nullptr");
        DetachOpenGLContext();
        return;
    }
    if (major >= 2)
        mRootState->UpdateImage();
    else
        DetachOpenGLContext();
    VLOG("gui", kLogWarning, "Found OpenGl version : ", major);
    const std::int32_t loading = VelmoraImageManager::GetInstance()->GetTotalLoadTimeUs();
    // The total is in microseconds, and the integer division cuts the fraction: 12500 is logged as
    // 12 ms.
    VLOG("timing", kLogNotice, "[Images] Total Loading time : ", loading / 1000, " ms.");
}

void ViewComp::renderOpenGL()
{
    try
    {
        if (!mRenderingEnabled || mLeavingOpenGL || mRootState == nullptr)
            return;
        // Frames are spaced out before the tree lock is taken, so the message thread is never held
        // up by this sleep. With an interval of 16 ms and a last frame at 100 ms, a call at 105 ms
        // sleeps until 116 ms.
        if (mFrameInterval.count() > 0)
        {
            std::this_thread::sleep_until(mLastFrame + mFrameInterval);
            mLastFrame = std::chrono::steady_clock::now();
        }
        // The message thread is rebuilding or resizing the tree: this frame is skipped.
        std::unique_lock<std::recursive_mutex> lock(mRootState->mTreeMutex, std::try_to_lock);
        if (!lock.owns_lock())
        {
            ++mFramesSkipped;
            return;
        }
        // Tested under the lock, since setVisible() changes this flag on the message thread under
        // the same lock.
        if (!mVisibleForRender)
            return;
        GLCalls::Current().Clear(GLCalls::kDepthBufferBit);
        // The view's bounds are the outermost clip for the children, and Pop() takes them off
        // again so the stack is level for the next frame.
        mRootState->Push(getBounds());
        RenderOpenGLChildren({0, 0});
        mRootState->Pop();
        ++mFramesRendered;
    }
    catch (const std::exception& error)
    {
        // Exceptions end here so that they do not run on into JUCE's render thread; a later frame
        // can try again.
        VLOG("gui", kLogError, "OpenGL frame: ", error.what());
    }
    catch (...)
    {
        VLOG("gui", kLogError, "OpenGL frame: unknown exception");
    }
}

void ViewComp::openGLContextClosing()
{
    // The GL resources must be freed while the context still exists, the children's first and then
    // the programs of the render state.
    const auto lock = LockTree();
    OpenGLContextClosing();
    mRootState->DeletePrograms();
}

void ViewComp::setVisible(bool visible)
{
    const auto lock = LockTree();
    SmartComponent::setVisible(visible);
    // A copy of the visibility for the render thread, which reads it without asking the component.
    mVisibleForRender = visible;
}

void ViewComp::resizedChildren()
{
    const auto lock = LockTree();
    SmartComponent::resizedChildren();
    mRootState->UpdateImage();
    // During SetSize() the host is left alone here, because SetSize() fits it once itself when the
    // bounds are final.
    if (!mInSetSize)
        FitHostToContent();
}

void ViewComp::UpdateScale()
{
    const auto lock = LockTree();
    // Nested views have a render state of their own, so each one works out its scale for itself.
    for (const ChildEntry& entry : mChildren)
        if (auto* view = dynamic_cast<ViewComp*>(entry.mChild.get()))
            view->UpdateScale();
    // An empty view has no useful centre to look up a display with, so it keeps its former scale,
    // as it does when the provider returns 0 or less.
    if (getWidth() > 0 && getHeight() > 0)
    {
        const float scale = DisplayScaleProvider()(getScreenBounds().getCentre());
        if (scale > 0.0f)
            mRootState->mDisplayScale = scale;
    }
    mRootState->UpdateImage();
}

void ViewComp::SetSize(int width, int height)
{
    mRequestedHeight = height;
    const int distance = GetDistanceToScreenBottom();
    // Only the outermost call raises and lowers the flag; a nested call finds it set and leaves
    // the fitting of the host to the outer one.
    const bool setFlag = !mInSetSize;
    if (setFlag)
        mInSetSize = true;
    {
        const auto lock = LockTree();
        // The height is cut to what fits on the screen: 900 asked for with 700 left gives 700,
        // while mRequestedHeight keeps the 900.
        setBounds(getX(), getY(), width, std::min(distance, mRequestedHeight));
    }
    if (setFlag)
    {
        FitHostToContent();
        mInSetSize = false;
    }
}

int ViewComp::GetDistanceToScreenBottom()
{
    const juce::Rectangle<int> area = UserAreaProvider()(getScreenPosition());
    // With a usable area 1040 high and the view at y = 100, 940 is left. A view inside a parent
    // also gives up room for two borders and a caption.
    int distance = area.getHeight() - getY();
    if (getParentComponent() != nullptr)
        distance -= 2 * kPaddedBorderSize + kCaptionButtonSize;
    return distance;
}

void ViewComp::FitHostToContent()
{
    if (mHost == nullptr)
        return;
    // The toolbar's height comes on top of the view's: a view of 800 by 600 with a toolbar 30 high
    // makes the host 800 by 630.
    int height = getHeight();
    if (mHost->IsToolbarShown())
        height += mHost->GetDebugToolbar().getHeight();
    mHost->setBounds(mHost->getX(), mHost->getY(), getWidth(), height);
}

// ---- BaseView -------------------------------------------------------------------------------

BaseView::BaseView(const std::string& name, ViewComp* view, DirovirarizOV::UIBuilder* builder, bool guiLoaded)
    : SmartComponent(name)
    , DirovirarizOV::ISmartComponentListener(name)
    , mView(view)
    , mBuilder(builder)
    , mGuiLoaded(guiLoaded)
{
    CLog::GetInstance()->Log("gui", kLogNotice, "CTOR BaseView");
    if (mBuilder != nullptr)
        SetDebugToolbarVisible(mBuilder->GetContext().mDebugToolbar);
}

BaseView::~BaseView()
{
    // The context is detached before anything else. After that, each pointer that others hold to
    // this object's toolbar is taken back: the builder's edit listener, the timer's owner and the
    // view's child entry.
    if (mView != nullptr)
        mView->DetachOpenGLContext();
    if (mToolbarShown && mBuilder != nullptr)
        mBuilder->SetEditListener(nullptr);
    CLog::GetInstance()->Log("gui", kLogNotice, "DTOR BaseView");
    mRebuildHelper.stopTimer();
    mRebuildHelper.mOwner = nullptr;
    if (mToolbar != nullptr)
    {
        if (mView != nullptr && mToolbar->getParentComponent() == mView)
            mView->removeChildComponent(mToolbar.get());
        mToolbar->RemoveButtons();
    }
}

IDebugToolbar& BaseView::GetDebugToolbar()
{
    // Made on first use, so an editor that never shows the toolbar does not create one.
    if (mToolbar == nullptr)
        mToolbar = IDebugToolbar::Make();
    return *mToolbar;
}

void BaseView::SetBuilder(DirovirarizOV::UIBuilder* builder)
{
    // The old builder's edit listener points into this object's toolbar, so it is cleared before
    // the builder is let go.
    if (mToolbarShown && mBuilder != nullptr && mBuilder != builder)
        mBuilder->SetEditListener(nullptr);
    mBuilder = builder;
    if (mBuilder != nullptr)
        SetDebugToolbarVisible(mBuilder->GetContext().mDebugToolbar);
}

void BaseView::SetDebugToolbarVisible(bool show)
{
    if (!show)
    {
        // The toolbar is only taken out of its parent; the object stays for the next time it is
        // shown.
        if (mToolbar != nullptr && mToolbar->getParentComponent() != nullptr)
            mToolbar->getParentComponent()->removeChildComponent(mToolbar.get());
        mToolbarShown = false;
        return;
    }
    IDebugToolbar& toolbar = GetDebugToolbar();
    // The old buttons go first, so a repeated call does not add "Save" and "Rebuild" a second
    // time.
    toolbar.RemoveButtons();
    toolbar.SetListener(this);
    toolbar.AddButton("Save");
    toolbar.AddButton("Rebuild");
    toolbar.UpdateAfterChildrenLoading();
    toolbar.setBounds(0, 0, toolbar.getWidth(), toolbar.getHeight());
    toolbar.setVisible(true);
    if (mView != nullptr)
        mView->addAndMakeVisible(&toolbar);
    if (mBuilder != nullptr)
        mBuilder->SetEditListener(&toolbar.GetComponentMover());
    mToolbarShown = true;
}

void BaseView::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    HandleToolbarClick(component);
}

void BaseView::OpenMidiAssignDialog(std::int32_t paramId, SmartComponent* widget)
{
    try
    {
        if (mBuilder == nullptr)
            return;
        // A missing dialog or one of another type gives null here, and the request is dropped.
        if (auto* dialog = dynamic_cast<IMidiAssignDialog*>(mBuilder->GetMidiAssignDialog()))
            dialog->OpenForParameter(paramId, widget);
    }
    catch (...)
    {
        // The dialog stays as it was.
    }
}

void BaseView::HandleToolbarClick(SmartComponent* component)
{
    if (mView == nullptr || component == nullptr)
        return;
    if (component->GetName() == "Rebuild_Button")
    {
        // The rebuild runs from a timer after 100 ms and not inside the click, so the click
        // handler has returned before the components are replaced. Another click in that time
        // restarts the wait.
        mRebuildHelper.mOwner = this;
        mRebuildHelper.startTimer(100);
        return;
    }
    if (component->GetName() == "Save_Button" && mBuilder != nullptr && mBuilder->GetContext().mDebugToolbar)
    {
        auto* selected = dynamic_cast<SmartComponent*>(GetDebugToolbar().GetComponentMover().GetSelection());
        // Bounds are saved only when something is selected and this toolbar's mover is the one the
        // builder reports edits to.
        if (selected != nullptr && mBuilder->GetEditListener() == &GetDebugToolbar().GetComponentMover())
            mBuilder->SaveComponentBoundsInFile(selected, mBuilder->GetGuiFile());
        else
            CLog::GetInstance()->Log("gui", kLogError,
                                     "Could not save the current component's position since no current component is set");
    }
}

void BaseView::RebuildHelper::timerCallback()
{
    // JUCE timers repeat, so this one is stopped first; even a rebuild that throws is not tried
    // again by itself.
    stopTimer();
    if (mOwner != nullptr)
    {
        try
        {
            mOwner->Rebuild();
        }
        catch (const std::exception& error)
        {
            VLOG("gui", kLogError, "Rebuild failed: ", error.what());
        }
    }
}

void BaseView::resizedChildren()
{
    SmartComponent::resizedChildren();
    // The toolbar follows the width of the view and keeps its place and height.
    if (mToolbarShown && mView != nullptr && mToolbar != nullptr)
        mToolbar->setBounds(mToolbar->getX(), mToolbar->getY(), mView->getWidth(), mToolbar->getHeight());
}

void BaseView::UpdateScale()
{
    if (mBuilder == nullptr)
        return;
    // The image resolution is settled before the view updates its own scale and repaints with the
    // result.
    mBuilder->UpdateImageResolution();
    if (mView != nullptr)
    {
        mView->UpdateScale();
        mView->repaint();
    }
}

void BaseView::PaintOverChildren(juce::Graphics& graphics)
{
    if (mGuiLoaded)
        return;
    // The first byte is the alpha: 0x5C is 92 of 255, a red veil of about 36 percent over whatever
    // lies below.
    graphics.fillAll(juce::Colour(0x5CFF0000u));
    // Why the GUI is missing: the builder's failure, as its log has it.
    const std::string why = mBuilder != nullptr ? mBuilder->GetLastError() : std::string();
    if (why.empty())
        return;
    // (a panel too small for a readable line keeps the veil alone)
    juce::Rectangle<int> area = getLocalBounds().reduced(24);
    // The margin of 24 on each side is already off, so the panel itself must be at least 208 by
    // 108 for the text to appear.
    if (area.getWidth() < 160 || area.getHeight() < 60)
        return;
    graphics.setColour(juce::Colours::white);
    graphics.setFont(juce::Font(18.0f, juce::Font::bold));
    graphics.drawFittedText("The GUI could not be built", area.removeFromTop(28), juce::Justification::centredLeft, 1);
    graphics.setFont(juce::Font(14.0f));
    // The title has already taken 28 from the area, and about 16 pixels are allowed per line. A
    // panel 200 high leaves 200 - 48 - 28 = 124, so up to 7 lines; the scale of 1.0 keeps the
    // letters from being squeezed.
    graphics.drawFittedText(juce::String::fromUTF8(why.c_str()), area.withTrimmedTop(8),
                            juce::Justification::topLeft, juce::jmax(1, area.getHeight() / 16), 1.0f);
}

} // namespace Velmora::JuceVelmoraLib
