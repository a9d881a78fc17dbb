// The zoomable view inside a root view with a real OpenGL context (Mesa under Xvfb): the
// OpenGL pass reaches a child of the attached component where the view has scrolled it to.

#include "widgettestsupport.h"

#include "jucevelmoralib/src/dirovirarizov/glclipstack.h"
#include "jucevelmoralib/src/dirovirarizov/rootviews.h"
#include "jucevelmoralib/src/widgets/containers/zoomablecomponent.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <mutex>

namespace {

using namespace Velmora::JuceVelmoraLib;

// An OpenGL child that notes the viewport of every frame it draws.
class ViewportProbe : public SmartComponent
{
public:
    explicit ViewportProbe(const std::string& name)
        : SmartComponent(name)
    {
        SetOpenGLRendered(true);
    }
    // JUCE calls this on its render thread with the context current, which the GL query needs. The
    // test thread reads the results, hence the lock and the atomic counter.
    void RenderOpenGL() override
    {
        std::array<GLint, 4> viewport{};
        juce::gl::glGetIntegerv(juce::gl::GL_VIEWPORT, viewport.data());
        const std::lock_guard<std::mutex> lock(mMutex);
        mViewport = {viewport[0], viewport[1], viewport[2], viewport[3]};
        // Counted after the viewport is stored, so a count above zero means that there is a
        // viewport to read.
        frames.fetch_add(1);
    }
    juce::Rectangle<int> GetViewport()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mViewport;
    }
    std::atomic<int> frames{0};

private:
    std::mutex mMutex;
    juce::Rectangle<int> mViewport;
};

class ZoomableOnMesa : public GuiTest::LoggedTest
{
};

TEST_F(ZoomableOnMesa, AttachedComponentsOpenGLChildDrawsWhereTheViewShowsIt)
{
    // Comes before any window is made, so a machine without a display skips the test.
    GUI_TEST_SKIP_WITHOUT_DESKTOP();
    // Declared before the host that points to it, so it is destroyed after the host.
    ViewComp view("View");
    view.setBounds(0, 0, 200, 150);
    BaseView host("JUCE_BASE_VIEW", &view, nullptr, true);
    host.setBounds(0, 0, 200, 150);
    host.addAndMakeVisible(view);
    host.addToDesktop(0);
    host.setVisible(true);

    ZoomableComponent::Settings settings;
    settings.attachedName = "curve";
    settings.showHorizontal = false;
    settings.showVertical = false;
    auto* zoom = new ZoomableComponent("zoom", settings);
    zoom->setBounds(10, 10, 100, 80);
    view.addAndMakeVisible(zoom);
    // A component takes the root view from its parent, so at each level it is added first and
    // inherits second.
    zoom->InheritRootView();
    view.AddSmartChild(zoom);
    auto* curve = new SmartComponent("curve");
    curve->setBounds(0, 0, 300, 80); // zoomed to three times the view
    zoom->addAndMakeVisible(curve);
    curve->InheritRootView();
    zoom->AddSmartChild(curve);
    auto* probe = new ViewportProbe("probe");
    probe->setBounds(150, 10, 20, 20);
    curve->addAndMakeVisible(probe);
    probe->InheritRootView();
    curve->AddSmartChild(probe);
    // The curve must be a smart child by now, because it is looked up by its name here.
    zoom->UpdateAfterChildrenLoading();
    zoom->GetViewport().setViewPosition(100, 0);
    view.SetHost(&host);

    view.InheritRootView();
    ASSERT_NE(view.GetOpenGLContext(), nullptr);
    // At most 250 rounds of 20 milliseconds, about five seconds, ending early at three frames. The
    // message loop has to run in between for the window and the context to come up.
    for (int i = 0; i < 250 && probe->frames.load() < 3; ++i)
    {
        view.GetOpenGLContext()->triggerRepaint();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    const int frames = probe->frames.load();
    const int rootFrames = view.GetFramesRendered();
    const juce::Rectangle<int> viewport = probe->GetViewport();
    // OpenGL reports physical pixels, so the expected rectangle is multiplied by this scale. It is
    // read, like the other results, before the context goes.
    const float scale = view.GetRootState().mDisplayScale;
    // Detaching comes before the checks, so rendering has ended whichever way the test leaves.
    view.DetachOpenGLContext();
    if (CountMessages("Found OpenGl version : ") == 0)
        GTEST_SKIP() << "no OpenGL context came up on this display";

    ASSERT_GE(frames, 3) << rootFrames << " frames of the root view";
    // At 10 - 100 + 150 = 60 across and 10 + 10 = 20 down in the 150-high root: 110 up.
    EXPECT_EQ(viewport, GLClipStack::ScaleRect({60, 110, 20, 20}, scale));
}

} // namespace
