#pragma once

// The two roots of a built GUI: ViewComp, the root component into which a description is
// built, which owns the tree's OpenGL context, its shared render state and the OpenGL
// callbacks; and BaseView, which shows a ViewComp in the editor window with the developer
// toolbar ("Save", "Rebuild"), the deferred rebuild and the red veil of a GUI that failed.

#include "jucevelmoralib/src/dirovirarizov/glclipstack.h"
#include "jucevelmoralib/src/dirovirarizov/idebugtoolbar.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class SmartComponentMover;

namespace DirovirarizOV {
class UIBuilder;
}

class BaseView;

class ViewComp : public SmartComponent, public juce::DragAndDropContainer, public juce::OpenGLRenderer
{
public:
    explicit ViewComp(const std::string& name);
    ~ViewComp() override;

    // ---- SmartComponent ----
    // Nothing is drawn over the children; after the first paint of an opening that has not
    // asked the GLX driver yet, asks it (AskRendererThenAttach).
    void PaintOverChildren(juce::Graphics&) override;
    void InheritRootView() override;
    void resizedChildren() override;
    void SetSize(int width, int height) override;
    int GetDistanceToScreenBottom() override;
    void setVisible(bool visible) override;
    virtual void UpdateScale();
    virtual void FitHostToContent();

    // ---- juce::OpenGLRenderer (render thread) ----
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    void SetOpenGLPixelFormat();
    void DetachOpenGLContext();
    juce::OpenGLContext* GetOpenGLContext() const { return mContext.get(); }

    // Holds the render thread off the tree while the message thread changes it (rebuild,
    // resize, image reallocation); the render thread skips frames meanwhile.
    std::unique_lock<std::recursive_mutex> LockTree() { return std::unique_lock<std::recursive_mutex>(mRootState->mTreeMutex); }

    // Deletes the built tree (before a rebuild), with the render thread held off.
    void ClearTree();

    GLClipStack& GetRootState() { return *mRootState; }
    void SetHost(BaseView* host) { mHost = host; }
    BaseView* GetHost() const { return mHost; }
    bool IsOpenGLRenderingEnabled() const { return mRenderingEnabled.load(); }
    void SetMultisampling(bool enabled) { mMultisampling = enabled; }
    // Time the render thread keeps between two frames.
    void SetFrameInterval(std::chrono::milliseconds interval) { mFrameInterval = interval; }
    int GetFramesRendered() const { return mFramesRendered.load(); }
    int GetFramesSkipped() const { return mFramesSkipped.load(); }
    int GetFoundGLVersion() const { return mFoundVersion.load(); }

    // The major version of a GL_VERSION text; -1 without text.
    static int ParseMajorVersion(const char* version);
    // True for a GL_RENDERER text that names a software rasteriser (Mesa's llvmpipe, softpipe,
    // swrast); false without text.
    static bool IsSoftwareRenderer(const char* renderer);
    // With it, a root view whose OpenGL turns out to be a software rasteriser paints with JUCE's
    // own renderer instead, from then on in this process: as fast there, and without the
    // driver's faults when contexts come and go on two threads (an editor opened and closed).
    void SetAvoidSoftwareOpenGL(bool avoid) { mAvoidSoftwareOpenGL = avoid; }
    // Waits for a started query and keeps its answer (nothing when none is under way).
    static void FinishRendererQuery();
    // Starts decoding the background images of the view and of its children (the largest
    // pictures of the first paint) beside the rest of the editor's opening.
    void PrefetchBackgroundImages();
    // The user area of the display holding the point (tests replace it).
    static std::function<juce::Rectangle<int>(juce::Point<int>)>& UserAreaProvider();
    static std::function<float(juce::Point<int>)>& DisplayScaleProvider();

    // Window-frame sizes of the system's theme: the padded border and the caption button.
    static constexpr int kPaddedBorderSize = 4;
    static constexpr int kCaptionButtonSize = 23;

private:
    void OnVersionFound(int major);
    // Asks the driver whether OpenGL is a software rasteriser when the process does not know
    // yet, then attaches a context unless it is one to avoid.
    void AskRendererThenAttach();
    void AttachOpenGLContext();

    std::unique_ptr<juce::OpenGLContext> mContext;
    std::atomic<bool> mRenderingEnabled{true};
    std::atomic<bool> mVisibleForRender{true};
    bool mMultisampling = false;
    BaseView* mHost = nullptr;
    bool mInSetSize = false;
    std::int32_t mRequestedHeight = 0;
    std::unique_ptr<GLClipStack> mRootState;
    std::chrono::milliseconds mFrameInterval{20};
    std::chrono::steady_clock::time_point mLastFrame{};
    std::atomic<int> mFramesRendered{0};
    std::atomic<int> mFramesSkipped{0};
    std::atomic<int> mFoundVersion{0};
    // Attached, and not yet created by the render thread.
    std::atomic<bool> mContextStarting{false};
    bool mAvoidSoftwareOpenGL = false;
    // Loading the driver to ask it takes a while: an opening that must ask paints first.
    bool mRendererAfterPaint = false;
    // Set on the render thread when this view lets a software rasteriser's context go: no frame
    // is drawn until it is gone.
    std::atomic<bool> mLeavingOpenGL{false};
};

class BaseView : public SmartComponent, public DirovirarizOV::ISmartComponentListener
{
public:
    BaseView(const std::string& name, ViewComp* view, DirovirarizOV::UIBuilder* builder, bool guiLoaded);
    ~BaseView() override;

    void SetDebugToolbarVisible(bool show);
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    // The toolbar's button reaction (also what a click runs).
    void HandleToolbarClick(SmartComponent* component);
    virtual void Rebuild() {}
    // Opens the builder's MIDI learn dialog for the parameter beside the widget; nothing when
    // the GUI has none. Never throws.
    void OpenMidiAssignDialog(std::int32_t paramId, SmartComponent* widget);

    void resizedChildren() override;
    virtual void UpdateScale();
    // While the GUI is not loaded: a red veil and, when the builder failed, its reason.
    void PaintOverChildren(juce::Graphics& graphics) override;

    // Made at the first use: its text fields would run JUCE's timers for every view otherwise.
    IDebugToolbar& GetDebugToolbar();
    bool IsToolbarShown() const { return mToolbarShown; }
    ViewComp* GetView() const { return mView; }
    void SetView(ViewComp* view) { mView = view; }
    DirovirarizOV::UIBuilder* GetBuilder() const { return mBuilder; }
    // A rebuilt GUI's builder (null while none); the view shows the toolbar it asks for.
    void SetBuilder(DirovirarizOV::UIBuilder* builder);
    bool IsGuiLoaded() const { return mGuiLoaded; }
    void SetGuiLoaded(bool loaded) { mGuiLoaded = loaded; }
    bool IsRebuildPending() const { return mRebuildHelper.isTimerRunning(); }

    struct RebuildHelper : public juce::Timer
    {
        BaseView* mOwner = nullptr;
        void timerCallback() override;
    };

private:
    ViewComp* mView;
    DirovirarizOV::UIBuilder* mBuilder;
    bool mGuiLoaded;
    bool mToolbarShown = false;
    std::unique_ptr<IDebugToolbar> mToolbar;
    RebuildHelper mRebuildHelper;
};

} // namespace Velmora::JuceVelmoraLib
